#include "core/format.h"

#include "core/l10n.h"
#include "core/language_manager.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <vector>

namespace tc::fmt {

namespace {

constexpr int kMaxDecimals = 100;

// Two-digit (or wider) zero-padded decimal of a small non-negative number.
QString padded(int value, int width) { return QString::number(value).rightJustified(width, QLatin1Char('0')); }

bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Reads `count` ASCII digits at text[pos...]; -1 when any is not an ASCII digit.
int readDigits(const QString& text, int pos, int count)
{
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const QChar c = text.at(pos + i);
        if (!isAsciiDigit(c)) return -1;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

// The UTC date-time truncated to whole seconds, or an invalid one.
QDateTime utcWholeSeconds(const QDateTime& dt)
{
    if (!dt.isValid()) return {};
    QDateTime utc = dt.toUTC();
    const QTime t = utc.time();
    utc.setTime(QTime(t.hour(), t.minute(), t.second()));
    return utc;
}

QString datePart(const QDateTime& utc)
{
    const QDate d = utc.date();
    const QString year = d.year() < 0 ? QStringLiteral("-") + padded(-d.year(), 4) : padded(d.year(), 4);
    return year + QLatin1Char('-') + padded(d.month(), 2) + QLatin1Char('-') + padded(d.day(), 2);
}

QString timePart(const QDateTime& utc)
{
    const QTime t = utc.time();
    return padded(t.hour(), 2) + QLatin1Char(':') + padded(t.minute(), 2) + QLatin1Char(':') + padded(t.second(), 2);
}

// Number with up to `decimals` digits after ".", trailing zeros (and a bare ".") removed.
QString trimmedDecimal(double v, int decimals)
{
    QString s = fixed(v, decimals);
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0'))) s.chop(1);
        if (s.endsWith(QLatin1Char('.'))) s.chop(1);
    }
    if (s == QLatin1String("-0")) s = QStringLiteral("0");
    return s;
}

struct ByteUnitInfo {
    unsigned mask;
    const char* label;
    int decimals;
};

constexpr std::array<ByteUnitInfo, 7> kByteUnits{{
    {kUnitBytes, "bytes", 0},
    {kUnitKB, "KB", 0},
    {kUnitMB, "MB", 1},
    {kUnitGB, "GB", 2},
    {kUnitTB, "TB", 2},
    {kUnitPB, "PB", 2},
    {kUnitEB, "EB", 2},
}};

}  // namespace

QString fixed(double v, int decimals)
{
    decimals = std::clamp(decimals, 0, kMaxDecimals);
    if (std::isnan(v)) return QStringLiteral("nan");
    if (std::isinf(v)) return v < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    // 309 integer digits + sign + "." + 100 decimals fit comfortably.
    std::array<char, 512> buf{};
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed, decimals);
    if (res.ec != std::errc()) return {};
    return QString::fromLatin1(buf.data(), int(res.ptr - buf.data()));
}

QString isoDate(const QDateTime& dt)
{
    const QDateTime utc = utcWholeSeconds(dt);
    if (!utc.isValid()) return {};
    return datePart(utc) + QLatin1Char('T') + timePart(utc) + QLatin1Char('Z');
}

std::optional<QDateTime> parseIsoDate(const QString& text)
{
    // YYYY-MM-DDTHH:MM:SSZ
    if (text.size() != 20) return std::nullopt;
    const auto at = [&](int i, char c) { return text.at(i) == QLatin1Char(c); };
    if (!at(4, '-') || !at(7, '-') || !at(10, 'T') || !at(13, ':') || !at(16, ':') || !at(19, 'Z')) return std::nullopt;
    const int year = readDigits(text, 0, 4);
    const int month = readDigits(text, 5, 2);
    const int day = readDigits(text, 8, 2);
    const int hour = readDigits(text, 11, 2);
    const int minute = readDigits(text, 14, 2);
    const int second = readDigits(text, 17, 2);
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0) return std::nullopt;
    if (!QDate::isValid(year, month, day) || !QTime::isValid(hour, minute, second)) return std::nullopt;
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC);
}

QString defaultDate(const QDateTime& dt)
{
    const QDateTime utc = utcWholeSeconds(dt);
    if (!utc.isValid()) return {};
    return datePart(utc) + QLatin1Char(' ') + timePart(utc) + QStringLiteral(" +0000");
}

double toReferenceSeconds(const QDateTime& dt)
{
    if (!dt.isValid()) return std::nan("");
    return double(dt.toMSecsSinceEpoch()) / 1000.0 - double(kReferenceEpochOffset);
}

QDateTime fromReferenceSeconds(double seconds)
{
    const auto sinceReference = roundToInt64(seconds * 1000.0);
    qint64 msecs = 0;
    if (!sinceReference || __builtin_add_overflow(*sinceReference, kReferenceEpochOffset * 1000, &msecs)) return {};
    QDateTime dt = QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
    return dt.isValid() ? dt : QDateTime();
}

QString uuidString(const QUuid& uuid) { return uuid.toString(QUuid::WithoutBraces).toUpper(); }

namespace {

// A count of bytes in words: "%lld bytes", "%lld byte" for one.
QString bytesInWords(qint64 bytes, bool english)
{
    const QString key = QStringLiteral("format.byteCount");
    const L10n::Args args{L10n::arg(bytes)};
    return english ? L10n::englishFormat(LanguageManager::shared(), key, args) : L10n::format(key, args);
}

QString byteCountIn(qint64 bytes, ByteStyle style, unsigned units, bool english)
{
    units &= kAllUnits;
    if (units == 0) units = kAllUnits;
    const double base = style == ByteStyle::memory ? 1024.0 : 1000.0;

    // Allowed units, smallest first, with the size of each in bytes.
    struct Allowed {
        const ByteUnitInfo* info;
        double size;
    };
    std::vector<Allowed> allowed;
    double size = 1.0;
    for (const ByteUnitInfo& u : kByteUnits) {
        if (units & u.mask) allowed.push_back({&u, size});
        size *= base;
    }

    // Nothing is nothing in any unit.
    if (bytes == 0) return bytesInWords(0, english);

    const bool negative = bytes < 0;
    // The magnitude as a double: exact enough for display, and safe for the most negative qint64.
    const double magnitude = negative ? -double(bytes) : double(bytes);

    size_t chosen = 0;
    for (size_t i = 0; i < allowed.size(); ++i) {
        if (magnitude >= allowed[i].size) chosen = i;
    }

    QString number;
    for (;;) {
        const Allowed& a = allowed[chosen];
        const double value = magnitude / a.size;
        number = trimmedDecimal(value, a.info->decimals);
        // Rounding may reach a whole next unit ("1000 KB"): show it in that unit when allowed.
        if (chosen + 1 >= allowed.size()) break;
        const double scale = std::pow(10.0, a.info->decimals);
        const double nextInThisUnit = allowed[chosen + 1].size / a.size;
        if (std::round(value * scale) / scale < nextInThisUnit) break;
        ++chosen;
    }

    const ByteUnitInfo* unit = allowed[chosen].info;
    // Whole bytes: the count itself, in words.
    if (unit->mask == kUnitBytes) return bytesInWords(bytes, english);
    return (negative && number != QLatin1String("0") ? QStringLiteral("-") : QString()) + number + QLatin1Char(' ') +
           QLatin1String(unit->label);
}

}  // namespace

QString byteCount(qint64 bytes, ByteStyle style, unsigned units) { return byteCountIn(bytes, style, units, false); }

QString englishByteCount(qint64 bytes, ByteStyle style, unsigned units)
{
    return byteCountIn(bytes, style, units, true);
}

std::optional<qint64> truncToInt64(double v)
{
    if (!std::isfinite(v)) return std::nullopt;
    const double t = std::trunc(v);
    // -2^63 is representable exactly; 2^63 is the first value that does not fit.
    constexpr double kLimit = 9223372036854775808.0;
    if (t < -kLimit || t >= kLimit) return std::nullopt;
    return static_cast<qint64>(t);
}

std::optional<qint64> roundToInt64(double v)
{
    if (!std::isfinite(v)) return std::nullopt;
    return truncToInt64(std::round(v));
}

}  // namespace tc::fmt
