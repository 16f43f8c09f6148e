#include "core/l10n_template.h"

#include <QChar>
#include <QList>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace tc::l10n_detail {

namespace {

constexpr int kMaxFieldNumber = 4096;
// Digits after "." are rendered up to this many; more would only repeat zeros of the exact value.
constexpr int kMaxRenderedPrecision = 100;

bool isFlag(char32_t c) { return c == U'-' || c == U'+' || c == U'0' || c == U'#' || c == U' '; }

bool isLengthModifier(char32_t c)
{
    return c == U'h' || c == U'l' || c == U'L' || c == U'q' || c == U'j' || c == U'z' || c == U't';
}

// The 0-based index named by a positional run: the run read as a decimal of ASCII digits, minus 1.
// A run with other number characters, or too large for qint64, reads as 0 (index -1).
qint64 positionalIndex(const std::u32string& t, size_t from, size_t to)
{
    qint64 value = 0;
    for (size_t i = from; i < to; ++i) {
        const char32_t c = t[i];
        if (c < U'0' || c > U'9') return -1;
        const int d = int(c - U'0');
        if (value > (std::numeric_limits<qint64>::max() - d) / 10) return -1;
        value = value * 10 + d;
    }
    return value - 1;
}

// Width or precision from a run of number characters; characters without a decimal digit value
// count as 0. Held at kMaxFieldNumber.
int fieldNumber(const std::u32string& t, size_t from, size_t to)
{
    int value = 0;
    for (size_t i = from; i < to; ++i) {
        const int d = std::max(0, QChar::digitValue(t[i]));
        value = std::min(kMaxFieldNumber, value * 10 + d);
    }
    return value;
}

QString padded(const QString& body, const ScannedSpec& parsed, qsizetype zeroInsertAt)
{
    const qsizetype length = body.toUcs4().size();
    if (parsed.width <= length) return body;
    const qsizetype fill = parsed.width - length;
    if (parsed.minus) return body + QString(fill, QLatin1Char(' '));
    if (zeroInsertAt >= 0) {
        QString s = body;
        s.insert(zeroInsertAt, QString(fill, QLatin1Char('0')));
        return s;
    }
    return QString(fill, QLatin1Char(' ')) + body;
}

bool hasModifier(const ScannedSpec& parsed, const char32_t* mod)
{
    return parsed.lengthModifiers.find(mod) != std::u32string::npos;
}

QString renderCharacter(const ScannedSpec& parsed, qint64 value)
{
    char32_t cp = static_cast<char32_t>(value);
    if (value <= 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) cp = value == 0 ? 0 : 0xFFFD;
    const QString body = cp == 0 ? QString() : fromUtf32(std::u32string(1, cp));
    return padded(body, parsed, -1);
}

QString renderInteger(const ScannedSpec& parsed, qint64 value)
{
    const char32_t conv = parsed.conversion;
    if (conv == U'c' || conv == U'C') return renderCharacter(parsed, value);

    const bool isSigned = conv == U'd' || conv == U'i';
    const bool hh = hasModifier(parsed, U"hh");
    const bool h = !hh && hasModifier(parsed, U"h");
    bool negative = false;
    quint64 magnitude = 0;
    if (isSigned) {
        qint64 v = value;
        if (hh)
            v = static_cast<qint8>(v);
        else if (h)
            v = static_cast<qint16>(v);
        negative = v < 0;
        magnitude = negative ? quint64(0) - quint64(v) : quint64(v);
    } else {
        quint64 v = static_cast<quint64>(value);
        if (hh)
            v = static_cast<quint8>(v);
        else if (h)
            v = static_cast<quint16>(v);
        magnitude = v;
    }

    const int base = (conv == U'o') ? 8 : (conv == U'x' || conv == U'X') ? 16 : 10;
    std::array<char, 72> buf{};
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), magnitude, base);
    QString digits = QString::fromLatin1(buf.data(), int(res.ptr - buf.data()));
    if (conv == U'X') digits = digits.toUpper();

    if (parsed.precision >= 0) {
        if (parsed.precision == 0 && magnitude == 0)
            digits.clear();
        else if (digits.size() < parsed.precision)
            digits = QString(parsed.precision - digits.size(), QLatin1Char('0')) + digits;
    }
    QString prefix;
    if (isSigned) {
        if (negative)
            prefix = QStringLiteral("-");
        else if (parsed.plus)
            prefix = QStringLiteral("+");
        else if (parsed.space)
            prefix = QStringLiteral(" ");
    } else if (parsed.hash) {
        if (conv == U'o' && !digits.startsWith(QLatin1Char('0')))
            digits.prepend(QLatin1Char('0'));
        else if (conv == U'x' && magnitude != 0)
            prefix = QStringLiteral("0x");
        else if (conv == U'X' && magnitude != 0)
            prefix = QStringLiteral("0X");
    }
    const bool zeroPad = parsed.zero && !parsed.minus && parsed.precision < 0;
    return padded(prefix + digits, parsed, zeroPad ? prefix.size() : -1);
}

QString charsOf(double v, std::chars_format format, int precision)
{
    std::array<char, 512> buf{};
    const auto res = precision < 0 ? std::to_chars(buf.data(), buf.data() + buf.size(), v, format)
                                   : std::to_chars(buf.data(), buf.data() + buf.size(), v, format, precision);
    if (res.ec != std::errc()) return {};
    return QString::fromLatin1(buf.data(), int(res.ptr - buf.data()));
}

// Drops trailing zeros of the fraction (and a bare "."), leaving any exponent in place.
QString withoutTrailingZeros(const QString& s, QChar exponentMark)
{
    const qsizetype e = s.indexOf(exponentMark);
    QString mantissa = e < 0 ? s : s.left(e);
    const QString exponent = e < 0 ? QString() : s.mid(e);
    if (mantissa.contains(QLatin1Char('.'))) {
        while (mantissa.endsWith(QLatin1Char('0'))) mantissa.chop(1);
        if (mantissa.endsWith(QLatin1Char('.'))) mantissa.chop(1);
    }
    return mantissa + exponent;
}

// Makes sure the number has a "." (the "#" flag), before any exponent.
QString withPoint(const QString& s, QChar exponentMark)
{
    if (s.contains(QLatin1Char('.'))) return s;
    const qsizetype e = s.indexOf(exponentMark);
    QString r = s;
    r.insert(e < 0 ? r.size() : e, QLatin1Char('.'));
    return r;
}

// %g: fixed or scientific by the exponent, as printf chooses.
QString generalDigits(double magnitude, int precision, bool keepZeros)
{
    const int p = precision < 0 ? 6 : std::max(precision, 1);
    const QString sci = charsOf(magnitude, std::chars_format::scientific, p - 1);
    const qsizetype e = sci.indexOf(QLatin1Char('e'));
    const int exponent = e < 0 ? 0 : sci.mid(e + 1).toInt();
    QString s = (exponent >= -4 && exponent < p) ? charsOf(magnitude, std::chars_format::fixed, p - 1 - exponent) : sci;
    return keepZeros ? withPoint(s, QLatin1Char('e')) : withoutTrailingZeros(s, QLatin1Char('e'));
}

QString renderReal(const ScannedSpec& parsed, double value)
{
    const char32_t conv = parsed.conversion;
    const bool upper = conv == U'F' || conv == U'E' || conv == U'G' || conv == U'A';
    const char32_t lower = upper ? conv + (U'a' - U'A') : conv;
    const int precision = std::min(parsed.precision, kMaxRenderedPrecision);

    QString prefix;
    if (std::signbit(value))
        prefix = QStringLiteral("-");
    else if (parsed.plus)
        prefix = QStringLiteral("+");
    else if (parsed.space)
        prefix = QStringLiteral(" ");
    const double magnitude = std::fabs(value);

    if (!std::isfinite(value)) {
        QString body = std::isnan(value) ? QStringLiteral("nan") : QStringLiteral("inf");
        if (upper) body = body.toUpper();
        return padded(prefix + body, parsed, -1);
    }

    QString body;
    switch (lower) {
    case U'f':
        body = charsOf(magnitude, std::chars_format::fixed, precision < 0 ? 6 : precision);
        if (parsed.hash) body = withPoint(body, QLatin1Char('e'));
        break;
    case U'e':
        body = charsOf(magnitude, std::chars_format::scientific, precision < 0 ? 6 : precision);
        if (parsed.hash) body = withPoint(body, QLatin1Char('e'));
        break;
    case U'g': body = generalDigits(magnitude, precision, parsed.hash); break;
    default:  // 'a'
        body = charsOf(magnitude, std::chars_format::hex, precision);
        if (parsed.hash) body = withPoint(body, QLatin1Char('p'));
        prefix += QStringLiteral("0x");
        break;
    }
    if (upper) {
        body = body.toUpper();
        prefix = prefix.toUpper();
    }
    const bool zeroPad = parsed.zero && !parsed.minus;
    return padded(prefix + body, parsed, zeroPad ? prefix.size() : -1);
}

QString renderObject(const ScannedSpec& parsed, const QString& text)
{
    QString body = text;
    if (parsed.precision >= 0) {
        const std::u32string chars = toUtf32(text);
        if (chars.size() > size_t(parsed.precision)) body = fromUtf32(chars.substr(0, size_t(parsed.precision)));
    }
    return padded(body, parsed, -1);
}

}  // namespace

bool isDigitChar(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other: return true;
    default: return false;
    }
}

bool kindOf(char32_t c, Kind* kind)
{
    switch (c) {
    case U'@':
    case U's':
    case U'S':
    case U'p': *kind = Kind::object; return true;
    case U'd':
    case U'i':
    case U'o':
    case U'u':
    case U'x':
    case U'X':
    case U'c':
    case U'C': *kind = Kind::integer; return true;
    case U'e':
    case U'E':
    case U'f':
    case U'F':
    case U'g':
    case U'G':
    case U'a':
    case U'A': *kind = Kind::real; return true;
    default: return false;
    }
}

ScannedSpec scanSpecifier(const std::u32string& t, size_t start)
{
    ScannedSpec s;
    size_t i = start;

    size_t run = i;
    while (run < t.size() && isDigitChar(t[run])) ++run;
    if (run > i && run < t.size() && t[run] == U'$') {
        s.positional = true;
        s.position = positionalIndex(t, i, run);
        i = run + 1;
    }

    for (; i < t.size() && isFlag(t[i]); ++i) {
        switch (t[i]) {
        case U'-': s.minus = true; break;
        case U'+': s.plus = true; break;
        case U'0': s.zero = true; break;
        case U'#': s.hash = true; break;
        default: s.space = true; break;
        }
    }

    const size_t widthStart = i;
    while (i < t.size() && isDigitChar(t[i])) ++i;
    if (i > widthStart) s.width = fieldNumber(t, widthStart, i);

    if (i < t.size() && t[i] == U'.') {
        ++i;
        const size_t precisionStart = i;
        while (i < t.size() && isDigitChar(t[i])) ++i;
        s.precision = fieldNumber(t, precisionStart, i);
    }

    while (i < t.size() && isLengthModifier(t[i])) s.lengthModifiers.push_back(t[i++]);

    if (i >= t.size()) {
        s.status = ScanStatus::endOfText;
        s.end = t.size();
        return s;
    }
    if (!kindOf(t[i], &s.kind)) {
        s.status = ScanStatus::invalidConversion;
        s.end = i;
        return s;
    }
    s.conversion = t[i];
    s.status = ScanStatus::specifier;
    s.end = i + 1;
    return s;
}

QString renderSpecifier(const ScannedSpec& parsed, const Arg& arg)
{
    switch (parsed.kind) {
    case Kind::object:
        if (const auto* text = std::get_if<QString>(&arg)) return renderObject(parsed, *text);
        return {};
    case Kind::integer:
        if (const auto* number = std::get_if<qint64>(&arg)) return renderInteger(parsed, *number);
        return {};
    case Kind::real:
        if (const auto* number = std::get_if<double>(&arg)) return renderReal(parsed, *number);
        return {};
    }
    return {};
}

std::u32string toUtf32(const QString& s)
{
    const QList<uint> ucs4 = s.toUcs4();
    return std::u32string(ucs4.begin(), ucs4.end());
}

QString fromUtf32(const std::u32string& s) { return QString::fromUcs4(s.data(), qsizetype(s.size())); }

}  // namespace tc::l10n_detail
