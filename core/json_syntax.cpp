#include "core/json_syntax.h"

namespace tc::json {

namespace {

bool isSpace(unsigned char b) { return b == ' ' || b == '\t' || b == '\n' || b == '\r'; }
bool isDigit(unsigned char b) { return b >= '0' && b <= '9'; }
bool isHex(unsigned char b) { return isDigit(b) || (b >= 'a' && b <= 'f') || (b >= 'A' && b <= 'F'); }

}  // namespace

void SyntaxCheck::fail(const QString& problem)
{
    if (!problem_) problem_ = problem;
    state_ = State::failed;
}

void SyntaxCheck::failAt(unsigned char byte)
{
    fail(QStringLiteral("unexpected byte 0x%1 at offset %2")
             .arg(QString::number(byte, 16).rightJustified(2, QLatin1Char('0')))
             .arg(offset_));
}

bool SyntaxCheck::numberEnds() const
{
    return state_ == State::zero || state_ == State::integer || state_ == State::fraction ||
           state_ == State::exponentDigits;
}

void SyntaxCheck::feed(const char* data, std::size_t size)
{
    for (std::size_t i = 0; i < size && state_ != State::failed; ++i, ++offset_)
        step(static_cast<unsigned char>(data[i]));
}

void SyntaxCheck::startValue(unsigned char byte)
{
    switch (byte) {
    case '{':
    case '[':
        if (open_.size() >= kMaxDepth) return fail(QStringLiteral("nested deeper than %1 levels").arg(kMaxDepth));
        open_.push_back(static_cast<char>(byte));
        state_ = byte == '{' ? State::keyOrClose : State::valueOrClose;
        return;
    case '"':
        stringIsKey_ = false;
        state_ = State::string;
        return;
    case '-': state_ = State::minus; return;
    case '0': state_ = State::zero; return;
    case 't': literal_ = "rue"; break;
    case 'f': literal_ = "alse"; break;
    case 'n': literal_ = "ull"; break;
    default:
        if (byte >= '1' && byte <= '9') {
            state_ = State::integer;
            return;
        }
        return failAt(byte);
    }
    state_ = State::literal;
}

void SyntaxCheck::step(unsigned char b)
{
    switch (state_) {
    case State::failed: return;
    case State::start:
        if (isSpace(b)) return;
        if (b != '{' && b != '[') return fail(QStringLiteral("the text is not a JSON object or array"));
        return startValue(b);
    case State::value:
        if (isSpace(b)) return;
        return startValue(b);
    case State::valueOrClose:
        if (isSpace(b)) return;
        if (b == ']') {
            open_.pop_back();
            return endValue();
        }
        return startValue(b);
    case State::keyOrClose:
    case State::key:
        if (isSpace(b)) return;
        if (b == '}' && state_ == State::keyOrClose) {
            open_.pop_back();
            return endValue();
        }
        if (b != '"') return failAt(b);
        stringIsKey_ = true;
        state_ = State::string;
        return;
    case State::colon:
        if (isSpace(b)) return;
        if (b != ':') return failAt(b);
        state_ = State::value;
        return;
    case State::afterValue:
        if (isSpace(b)) return;
        if (open_.empty()) return failAt(b);  // something after the one top-level value
        if (b == ',') {
            state_ = open_.back() == '{' ? State::key : State::value;
            return;
        }
        if ((b == '}' && open_.back() == '{') || (b == ']' && open_.back() == '[')) {
            open_.pop_back();
            return;
        }
        return failAt(b);
    case State::string:
        if (utf8Left_ > 0) {
            if (b < utf8Low_ || b > utf8High_) return fail(QStringLiteral("invalid UTF-8 at offset %1").arg(offset_));
            --utf8Left_;
            utf8Low_ = 0x80;
            utf8High_ = 0xbf;
            return;
        }
        if (b == '"') {
            state_ = stringIsKey_ ? State::colon : State::afterValue;
            return;
        }
        if (b == '\\') {
            state_ = State::escape;
            return;
        }
        if (b < 0x20) return fail(QStringLiteral("a control character inside a string at offset %1").arg(offset_));
        if (b < 0x80) return;
        // The first byte of a multi-byte sequence: how many follow, and the range of the next one (no overlong
        // forms, no surrogates, nothing above U+10FFFF).
        if (b >= 0xc2 && b <= 0xdf) {
            utf8Left_ = 1;
        } else if (b >= 0xe0 && b <= 0xef) {
            utf8Left_ = 2;
            if (b == 0xe0) utf8Low_ = 0xa0;
            if (b == 0xed) utf8High_ = 0x9f;
        } else if (b >= 0xf0 && b <= 0xf4) {
            utf8Left_ = 3;
            if (b == 0xf0) utf8Low_ = 0x90;
            if (b == 0xf4) utf8High_ = 0x8f;
        } else {
            return fail(QStringLiteral("invalid UTF-8 at offset %1").arg(offset_));
        }
        return;
    case State::escape:
        if (b == 'u') {
            hexLeft_ = 4;
            state_ = State::hex;
            return;
        }
        if (b == '"' || b == '\\' || b == '/' || b == 'b' || b == 'f' || b == 'n' || b == 'r' || b == 't') {
            state_ = State::string;
            return;
        }
        return failAt(b);
    case State::hex:
        if (!isHex(b)) return failAt(b);
        if (--hexLeft_ == 0) state_ = State::string;
        return;
    case State::minus:
        if (b == '0') {
            state_ = State::zero;
            return;
        }
        if (b >= '1' && b <= '9') {
            state_ = State::integer;
            return;
        }
        return failAt(b);
    case State::zero:
    case State::integer:
    case State::fraction:
        if (isDigit(b) && state_ != State::zero) return;
        if (b == '.' && state_ != State::fraction) {
            state_ = State::dot;
            return;
        }
        if (b == 'e' || b == 'E') {
            state_ = State::exponent;
            return;
        }
        endValue();
        return step(b);
    case State::dot:
        if (!isDigit(b)) return failAt(b);
        state_ = State::fraction;
        return;
    case State::exponent:
        if (b == '+' || b == '-') {
            state_ = State::exponentSign;
            return;
        }
        [[fallthrough]];
    case State::exponentSign:
        if (!isDigit(b)) return failAt(b);
        state_ = State::exponentDigits;
        return;
    case State::exponentDigits:
        if (isDigit(b)) return;
        endValue();
        return step(b);
    case State::literal:
        if (static_cast<unsigned char>(*literal_) != b) return failAt(b);
        if (*++literal_ == '\0') endValue();
        return;
    }
}

std::optional<QString> SyntaxCheck::finish()
{
    if (state_ == State::failed) return problem_;
    if (numberEnds()) endValue();
    if (state_ == State::start) return QStringLiteral("the file is empty");
    if (state_ == State::string || state_ == State::escape || state_ == State::hex)
        return QStringLiteral("the text ends inside a string");
    if (state_ != State::afterValue || !open_.empty())
        return QStringLiteral("the text ends before the JSON is complete");
    return std::nullopt;
}

std::optional<QString> syntaxProblem(const QByteArray& bytes)
{
    SyntaxCheck check;
    check.feed(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return check.finish();
}

}  // namespace tc::json
