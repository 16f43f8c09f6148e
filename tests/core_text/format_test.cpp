#include "core/format.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

namespace {

using namespace tc::fmt;

// Switches the C locale to German for the scope (numbers would print "1,5" through printf there).
class GermanCLocale {
public:
    GermanCLocale()
    {
        const char* current = std::setlocale(LC_ALL, nullptr);
        saved_ = current ? current : "C";
        active_ = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    }
    ~GermanCLocale() { std::setlocale(LC_ALL, saved_.c_str()); }
    bool active() const { return active_; }

private:
    std::string saved_;
    bool active_ = false;
};

TEST(FormatFixed, UsesPointAndRoundsLikePrintf)
{
    struct Case {
        double value;
        int decimals;
        const char* expected;
    };
    const Case cases[] = {
        {1.5, 1, "1.5"},
        {2.345, 2, "2.35"},
        {-0.04, 1, "-0.0"},
        {1234567.891, 0, "1234568"},
        {0.1, 3, "0.100"},
        {1e21, 0, "1000000000000000000000"},
        {3.0, -2, "3"},
        {std::nan(""), 2, "nan"},
        {std::numeric_limits<double>::infinity(), 1, "inf"},
        {-std::numeric_limits<double>::infinity(), 1, "-inf"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fixed(c.value, c.decimals), QString::fromLatin1(c.expected)) << c.value << " " << c.decimals;
}

TEST(FormatFixed, KeepsPointUnderGermanLocale)
{
    GermanCLocale german;
    if (!german.active()) GTEST_SKIP() << "de_DE.UTF-8 locale is not installed";
    char probe[32];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    ASSERT_STREQ(probe, "1,5");  // the locale really is in effect
    EXPECT_EQ(fixed(1.5, 1), QStringLiteral("1.5"));
    EXPECT_EQ(byteCount(1'500'000), QStringLiteral("1.5 MB"));
}

TEST(FormatIsoDate, PrintsUtcWholeSeconds)
{
    const QDateTime utc(QDate(2025, 1, 31), QTime(17, 5, 9, 750), QTimeZone::utc());
    EXPECT_EQ(isoDate(utc), QStringLiteral("2025-01-31T17:05:09Z"));
    EXPECT_EQ(defaultDate(utc), QStringLiteral("2025-01-31 17:05:09 +0000"));

    const QDateTime plusTwo(QDate(2025, 1, 31), QTime(19, 5, 9), QTimeZone(2 * 3600));
    EXPECT_EQ(isoDate(plusTwo), QStringLiteral("2025-01-31T17:05:09Z"));
    EXPECT_EQ(defaultDate(plusTwo), QStringLiteral("2025-01-31 17:05:09 +0000"));

    EXPECT_EQ(isoDate(QDateTime()), QString());
    EXPECT_EQ(defaultDate(QDateTime()), QString());
}

TEST(FormatIsoDate, ParsesOnlyTheStrictForm)
{
    const auto parsed = parseIsoDate(QStringLiteral("2024-02-29T23:59:59Z"));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed, QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59), QTimeZone::utc()));
    EXPECT_EQ(parsed->timeSpec(), Qt::UTC);
    EXPECT_EQ(isoDate(*parsed), QStringLiteral("2024-02-29T23:59:59Z"));

    const char* rejected[] = {
        "2025-01-31T17:05:09.123Z",   // fractional seconds
        "2025-01-31T17:05:09",        // no zone
        "2025-01-31T17:05:09+00:00",  // numeric offset
        "2025-01-31 17:05:09Z",       // blank instead of T
        "2025-01-31t17:05:09z",       // lower case
        " 2025-01-31T17:05:09Z",      // surrounding blank
        "2025-01-31T17:05:09Z ",
        "2023-02-29T00:00:00Z",  // no such day
        "2025-13-01T00:00:00Z",
        "2025-01-31T24:00:00Z",
        "2025-01-31T23:60:00Z",
        "2025-01-31T23:59:60Z",
        "2025-1-31T17:05:09Z",
        "+025-01-31T17:05:09Z",
        "",
    };
    for (const char* text : rejected) EXPECT_FALSE(parseIsoDate(QString::fromLatin1(text))) << text;
    // Non-ASCII digits are not accepted either.
    EXPECT_FALSE(parseIsoDate(QStringLiteral("٢٠٢٥-01-31T17:05:09Z")));
}

TEST(FormatReferenceDate, ConvertsAroundTheEpochOf2001)
{
    const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    EXPECT_EQ(toReferenceSeconds(reference), 0.0);
    EXPECT_EQ(reference.toSecsSinceEpoch(), kReferenceEpochOffset);
    EXPECT_EQ(toReferenceSeconds(QDateTime::fromSecsSinceEpoch(0, QTimeZone::utc())), -978307200.0);

    const QDateTime later(QDate(2025, 1, 31), QTime(17, 5, 9, 500), QTimeZone::utc());
    const double secs = toReferenceSeconds(later);
    EXPECT_DOUBLE_EQ(secs, double(later.toSecsSinceEpoch() - kReferenceEpochOffset) + 0.5);
    EXPECT_EQ(fromReferenceSeconds(secs), later);
    EXPECT_EQ(fromReferenceSeconds(-0.0005), reference.addMSecs(-1));  // half a millisecond, away from zero

    EXPECT_TRUE(std::isnan(toReferenceSeconds(QDateTime())));
    EXPECT_FALSE(fromReferenceSeconds(std::nan("")).isValid());
    EXPECT_FALSE(fromReferenceSeconds(std::numeric_limits<double>::infinity()).isValid());
    EXPECT_FALSE(fromReferenceSeconds(1e300).isValid());
}

TEST(FormatUuid, IsUpperCaseWithoutBraces)
{
    const QUuid id(QStringLiteral("{e621e1f8-c36c-495a-93fc-0c247a3e6e5f}"));
    EXPECT_EQ(uuidString(id), QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"));
}

TEST(FormatByteCount, PicksUnitsAndDigits)
{
    struct Case {
        qint64 bytes;
        ByteStyle style;
        unsigned units;
        const char* expected;
    };
    const Case cases[] = {
        // file style, every unit allowed
        {0, ByteStyle::file, kAllUnits, "0 bytes"},
        {1, ByteStyle::file, kAllUnits, "1 byte"},
        {512, ByteStyle::file, kAllUnits, "512 bytes"},
        {999, ByteStyle::file, kAllUnits, "999 bytes"},
        {1000, ByteStyle::file, kAllUnits, "1 KB"},
        {12'345, ByteStyle::file, kAllUnits, "12 KB"},
        {999'999, ByteStyle::file, kAllUnits, "1 MB"},  // rounding reaches the next unit
        {1'000'000, ByteStyle::file, kAllUnits, "1 MB"},
        {1'234'567, ByteStyle::file, kAllUnits, "1.2 MB"},
        {1'234'567'890, ByteStyle::file, kAllUnits, "1.23 GB"},
        {2'500'000'000, ByteStyle::file, kAllUnits, "2.5 GB"},
        {3'000'000'000'000, ByteStyle::file, kAllUnits, "3 TB"},
        {-1'500'000, ByteStyle::file, kAllUnits, "-1.5 MB"},
        {std::numeric_limits<qint64>::min(), ByteStyle::file, kAllUnits, "-9.22 EB"},
        {std::numeric_limits<qint64>::max(), ByteStyle::file, kAllUnits, "9.22 EB"},
        // memory style counts 1024
        {1024, ByteStyle::memory, kAllUnits, "1 KB"},
        {1000, ByteStyle::memory, kAllUnits, "1000 bytes"},
        {1'048'575, ByteStyle::memory, kAllUnits, "1 MB"},
        {8'589'934'592, ByteStyle::memory, kAllUnits, "8 GB"},
        {1'610'612'736, ByteStyle::memory, kAllUnits, "1.5 GB"},
        {0, ByteStyle::memory, kAllUnits, "0 bytes"},
        // restricted units
        {123, ByteStyle::file, kUnitMB | kUnitGB, "0 MB"},
        {50'001, ByteStyle::file, kUnitMB | kUnitGB, "0.1 MB"},
        {0, ByteStyle::file, kUnitMB | kUnitGB, "0 bytes"},  // never "Zero MB"
        {5'000'000'000'000, ByteStyle::file, kUnitMB | kUnitGB, "5000 GB"},
        {999'960'000, ByteStyle::file, kUnitMB | kUnitGB, "1 GB"},
        {2048, ByteStyle::file, kUnitKB | kUnitMB, "2 KB"},
        {0, ByteStyle::file, kUnitBytes, "0 bytes"},
        {5'000'000, ByteStyle::file, kUnitBytes, "5000000 bytes"},
        {1000, ByteStyle::file, 0, "1 KB"},  // no unit at all counts as all units
    };
    for (const Case& c : cases)
        EXPECT_EQ(byteCount(c.bytes, c.style, c.units), QString::fromLatin1(c.expected)) << c.bytes;
}

TEST(FormatIntegerConversion, GuardsNonFiniteAndOutOfRange)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double two63 = 9223372036854775808.0;
    struct Case {
        double value;
        std::optional<qint64> truncated;
        std::optional<qint64> rounded;
    };
    const Case cases[] = {
        {2.5, 2, 3},
        {-2.5, -2, -3},
        {2.4999, 2, 2},
        {-0.5, 0, -1},
        {0.0, 0, 0},
        {1e15 + 0.5, qint64(1e15), qint64(1e15) + 1},
        {-two63, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::min()},
        {two63, std::nullopt, std::nullopt},
        {std::nextafter(two63, 0.0), qint64(9223372036854774784), qint64(9223372036854774784)},
        {-two63 * 2, std::nullopt, std::nullopt},
        {1e300, std::nullopt, std::nullopt},
        {std::nan(""), std::nullopt, std::nullopt},
        {inf, std::nullopt, std::nullopt},
        {-inf, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(truncToInt64(c.value), c.truncated) << c.value;
        EXPECT_EQ(roundToInt64(c.value), c.rounded) << c.value;
    }
}

}  // namespace
