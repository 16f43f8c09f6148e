#include "platform/path_text.h"

namespace tc {

namespace {

constexpr char16_t kEscapeBase = 0xDC00;  // an escaped byte b (0x80..0xFF) is kEscapeBase + b

bool isContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The length of the valid UTF-8 sequence at s[i], 0 when there is none (overlong forms, surrogates and code
// points above U+10FFFF are not valid).
size_t validSequenceLength(std::string_view s, size_t i)
{
    const auto at = [&s](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = at(i);
    const size_t left = s.size() - i;
    if (b0 < 0x80) return 1;
    if (b0 >= 0xC2 && b0 <= 0xDF) return left >= 2 && isContinuation(at(i + 1)) ? 2 : 0;
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        if (left < 3 || !isContinuation(at(i + 1)) || !isContinuation(at(i + 2))) return 0;
        if (b0 == 0xE0 && at(i + 1) < 0xA0) return 0;  // overlong
        if (b0 == 0xED && at(i + 1) > 0x9F) return 0;  // a surrogate
        return 3;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        if (left < 4 || !isContinuation(at(i + 1)) || !isContinuation(at(i + 2)) || !isContinuation(at(i + 3)))
            return 0;
        if (b0 == 0xF0 && at(i + 1) < 0x90) return 0;  // overlong
        if (b0 == 0xF4 && at(i + 1) > 0x8F) return 0;  // above U+10FFFF
        return 4;
    }
    return 0;
}

void appendUtf8(QByteArray& out, char32_t c)
{
    if (c < 0x80) {
        out.append(char(c));
    } else if (c < 0x800) {
        out.append(char(0xC0 | (c >> 6)));
        out.append(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.append(char(0xE0 | (c >> 12)));
        out.append(char(0x80 | ((c >> 6) & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    } else {
        out.append(char(0xF0 | (c >> 18)));
        out.append(char(0x80 | ((c >> 12) & 0x3F)));
        out.append(char(0x80 | ((c >> 6) & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    }
}

bool isEscapedByte(char16_t c) { return c >= kEscapeBase + 0x80 && c <= kEscapeBase + 0xFF; }

}  // namespace

QString pathText(std::string_view bytes)
{
    QString out;
    out.reserve(static_cast<qsizetype>(bytes.size()));
    size_t i = 0;
    while (i < bytes.size()) {
        // Runs of valid text are decoded in one go.
        size_t end = i;
        for (size_t n; end < bytes.size() && (n = validSequenceLength(bytes, end)) > 0;) end += n;
        if (end > i) out.append(QString::fromUtf8(bytes.data() + i, static_cast<qsizetype>(end - i)));
        if (end < bytes.size()) {
            out.append(QChar(char16_t(kEscapeBase + static_cast<unsigned char>(bytes[end]))));
            ++end;
        }
        i = end;
    }
    return out;
}

QString pathText(const QByteArray& bytes)
{
    return pathText(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

QByteArray pathBytes(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 >= n || !QChar::isLowSurrogate(text.at(i + 1).unicode())) return {};
            appendUtf8(out, QChar::surrogateToUcs4(c, text.at(i + 1).unicode()));
            ++i;
        } else if (QChar::isLowSurrogate(c)) {
            if (!isEscapedByte(c)) return {};
            out.append(char(c - kEscapeBase));
        } else {
            appendUtf8(out, c);
        }
    }
    return out;
}

QString shownPath(const QString& text)
{
    QString out = text;
    const qsizetype n = out.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = out.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(out.at(i + 1).unicode())) {
            ++i;
        } else if (QChar::isSurrogate(c)) {
            out[i] = QChar::ReplacementCharacter;
        }
    }
    return out;
}

}  // namespace tc
