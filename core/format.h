#pragma once

// Locale-independent formatting of numbers, dates, identifiers and byte counts for texts the user
// sees and for files we write. Nothing here reads the process locale: the decimal separator is
// always "." and digits are always ASCII.

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

namespace tc::fmt {

// Seconds between 1970-01-01T00:00:00Z and 2001-01-01T00:00:00Z (the reference date).
constexpr qint64 kReferenceEpochOffset = 978307200;

// v with exactly `decimals` digits after "." (like "%.Nf" in the C locale), rounded to nearest.
// decimals below 0 count as 0 and above 100 as 100. NaN gives "nan", infinities "inf" / "-inf".
QString fixed(double v, int decimals);

// "2025-01-31T17:05:09Z": the moment in UTC, whole seconds (milliseconds are dropped).
// An invalid date gives an empty text.
QString isoDate(const QDateTime& dt);

// Reads exactly "YYYY-MM-DDTHH:MM:SSZ" (ASCII digits, upper-case T and Z). Anything else (fractional
// seconds, a numeric offset, no zone, surrounding blanks, an impossible date or time) gives none.
// The result is a UTC date-time.
std::optional<QDateTime> parseIsoDate(const QString& text);

// "2025-01-31 17:05:09 +0000": the moment in UTC, whole seconds. An invalid date gives an empty text.
QString defaultDate(const QDateTime& dt);

// Seconds (with fraction) since 2001-01-01T00:00:00Z; negative before it. An invalid date gives NaN.
double toReferenceSeconds(const QDateTime& dt);

// The UTC moment `seconds` after 2001-01-01T00:00:00Z, to the millisecond (half away from zero).
// NaN, infinities and values beyond what QDateTime can hold give an invalid QDateTime.
QDateTime fromReferenceSeconds(double seconds);

// Upper-case text form of a UUID: 36 characters, no braces ("E621E1F8-C36C-495A-93FC-0C247A3E6E5F").
QString uuidString(const QUuid& uuid);

// Byte-count styles: file counts 1000 bytes to the kilobyte, memory counts 1024.
enum class ByteStyle { file, memory };

// Units a byte count may be shown in (combine with |).
constexpr unsigned kUnitBytes = 1u << 0;
constexpr unsigned kUnitKB = 1u << 1;
constexpr unsigned kUnitMB = 1u << 2;
constexpr unsigned kUnitGB = 1u << 3;
constexpr unsigned kUnitTB = 1u << 4;
constexpr unsigned kUnitPB = 1u << 5;
constexpr unsigned kUnitEB = 1u << 6;
constexpr unsigned kAllUnits = 0x7Fu;

// Byte count for display, e.g. "512 bytes", "1 byte", "12 KB", "1.2 MB", "1.23 GB".
// The unit is the largest allowed unit that the magnitude reaches, else the smallest allowed unit
// (so with MB|GB only, 123 bytes reads "0 MB" and 5 TB reads "5000 GB"). Digits after ".": none for
// bytes and KB, one for MB, two from GB up; trailing zeros are dropped. When rounding reaches a full
// next unit ("1000 KB") and that unit is allowed, the next unit is used ("1 MB").
// Zero reads "0 bytes" whatever the allowed units.
// Negative counts read with a leading "-". A mask with no known unit counts as kAllUnits.
// No thousands separators; "." is the decimal separator.
// The word "bytes" ("byte" for one) is in the interface language, as the screen shows it; the unit symbols are the
// same in every language.
QString byteCount(qint64 bytes, ByteStyle style = ByteStyle::file, unsigned units = kAllUnits);
// byteCount() with the word in English, as the log keeps it.
QString englishByteCount(qint64 bytes, ByteStyle style = ByteStyle::file, unsigned units = kAllUnits);

// Whole part of v (toward zero) as a signed 64-bit integer; none for NaN, infinities and values
// whose whole part does not fit in qint64.
std::optional<qint64> truncToInt64(double v);

// v rounded to the nearest whole number, halves away from zero (2.5 -> 3, -2.5 -> -3); none for NaN,
// infinities and results that do not fit in qint64.
std::optional<qint64> roundToInt64(double v);

}  // namespace tc::fmt
