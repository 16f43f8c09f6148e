#include "compatibility/model_spec.h"

#include <QChar>
#include <QStringView>

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <string>

namespace tc {

namespace {

// A character with the Unicode numeric property (decimal digits, other digits, letter-like numerals, ...).
bool isNumeric(char32_t c) { return QChar::isNumber(c); }

// The buffer parsed as a C-locale decimal number; none unless the whole buffer is one ASCII number such as "7",
// "3.8" or ".5" (other numeric characters never parse).
std::optional<double> parseDecimal(const std::u32string& buffer)
{
    std::string ascii;
    bool digit = false;
    int dots = 0;
    for (char32_t c : buffer) {
        if (c == U'.') {
            ++dots;
        } else if (c >= U'0' && c <= U'9') {
            digit = true;
        } else {
            return std::nullopt;
        }
        ascii.push_back(static_cast<char>(c));
    }
    if (!digit || dots > 1) return std::nullopt;
    // strtod follows the process locale's decimal point; parse by hand to stay in the C locale.
    double value = 0;
    double scale = 1;
    bool fraction = false;
    for (char c : ascii) {
        if (c == '.') {
            fraction = true;
            continue;
        }
        const int d = c - '0';
        if (fraction) {
            scale /= 10;
            value += d * scale;
        } else {
            value = value * 10 + d;
        }
    }
    return value;
}

// A base-10 integer of ASCII digits only (an optional leading sign is not produced by the tokeniser); none when
// empty, not all ASCII digits or out of the 64-bit range.
std::optional<qint64> parseInteger(const std::u32string& token)
{
    if (token.empty()) return std::nullopt;
    qint64 value = 0;
    for (char32_t c : token) {
        if (c < U'0' || c > U'9') return std::nullopt;
        const int d = static_cast<int>(c - U'0');
        if (value > (std::numeric_limits<qint64>::max() - d) / 10) return std::nullopt;
        value = value * 10 + d;
    }
    return value;
}

std::u32string toUtf32(const QString& text)
{
    const QList<uint> ucs4 = text.toUcs4();
    return std::u32string(ucs4.begin(), ucs4.end());
}

}  // namespace

std::optional<LLMModelSpec> parseLLMModelSpec(const QString& name)
{
    const QString lower = name.toLower();
    const std::optional<double> params = parseParamsBillions(lower);
    if (!params) return std::nullopt;
    LLMModelSpec model;
    model.paramsBillions = *params;
    model.quant = detectLLMQuant(lower);
    model.contextLength = parseContextLength(lower).value_or(8192);
    // Only spaces and tabs are trimmed here; the callers trim line breaks themselves.
    qsizetype begin = 0;
    qsizetype end = name.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (begin < end && blank(name.at(begin))) ++begin;
    while (end > begin && blank(name.at(end - 1))) --end;
    model.name = name.mid(begin, end - begin);
    return model;
}

std::optional<double> parseParamsBillions(const QString& lowerCasedName)
{
    QString text = lowerCasedName;
    text.remove(QLatin1Char(' '));
    std::u32string buffer;
    for (char32_t c : toUtf32(text)) {
        if (isNumeric(c) || c == U'.') {
            buffer.push_back(c);
        } else if (c == U'b' && !buffer.empty()) {
            const std::optional<double> value = parseDecimal(buffer);
            if (value && *value >= 0.5 && *value <= 2000) return value;
            buffer.clear();
        } else {
            buffer.clear();
        }
    }
    return std::nullopt;
}

LLMQuant detectLLMQuant(const QString& lowerCasedName)
{
    if (lowerCasedName.contains(QLatin1String("fp16"))) return LLMQuant::FP16;
    if (lowerCasedName.contains(QLatin1String("f16"))) return LLMQuant::FP16;
    if (lowerCasedName.contains(QLatin1String("q8"))) return LLMQuant::Q8;
    if (lowerCasedName.contains(QLatin1String("q6"))) return LLMQuant::Q6;
    if (lowerCasedName.contains(QLatin1String("q5"))) return LLMQuant::Q5;
    return LLMQuant::Q4;
}

std::optional<qint64> parseContextLength(const QString& lowerCasedName)
{
    std::u32string token;
    auto take = [](std::u32string t) -> std::optional<qint64> {
        // Only a thousands figure counts: the token must end in "k".
        if (t.empty() || t.back() != U'k') return std::nullopt;
        t.pop_back();
        const std::optional<qint64> figure = parseInteger(t);
        if (!figure) return std::nullopt;
        // A figure whose product with 1024 does not fit is skipped like a token that does not parse.
        if (*figure > std::numeric_limits<qint64>::max() / 1024) return std::nullopt;
        return *figure * 1024;
    };
    for (char32_t c : toUtf32(lowerCasedName)) {
        if (isNumeric(c) || c == U'k') {
            token.push_back(c);
            continue;
        }
        if (const auto n = take(std::move(token))) return n;
        token.clear();
    }
    return take(std::move(token));
}

QString normalizeSoftwareName(const QString& name)
{
    const QString lower = name.toLower();
    QString out;
    out.reserve(lower.size());
    for (char32_t c : toUtf32(lower)) {
        if (QChar::isSpace(c)) continue;
        out.append(QString::fromUcs4(&c, 1));
    }
    return out;
}

}  // namespace tc
