#include "core/l10n.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

namespace {

using tc::L10n;
using Kind = L10n::SpecKind;

QString text(const char* s) { return QString::fromUtf8(s); }

L10n::Arg str(const char* s) { return L10n::Arg(QString::fromUtf8(s)); }

L10n::Arg num(qint64 v) { return L10n::Arg(v); }

L10n::Arg real(double v) { return L10n::Arg(v); }

TEST(L10nSpecKind, FollowsTheConversionTable)
{
    for (char32_t c : std::u32string(U"@sSp")) EXPECT_EQ(L10n::specKind(c), Kind::object);
    for (char32_t c : std::u32string(U"dioxXcC")) EXPECT_EQ(L10n::specKind(c), Kind::integer);
    for (char32_t c : std::u32string(U"eEfFgGaA")) EXPECT_EQ(L10n::specKind(c), Kind::real);
    for (char32_t c : std::u32string(U"k%*$nDUOb é")) EXPECT_EQ(L10n::specKind(c), std::nullopt);
}

TEST(L10nParse, ReadsIndicesAndKinds)
{
    using Specs = std::vector<L10n::Specifier>;
    struct Case {
        const char* tmpl;
        std::optional<Specs> expected;
    };
    const Case cases[] = {
        {"no specifiers", Specs{}},
        {"100%%", Specs{}},
        {"Freed %@ in %d files", Specs{{0, Kind::object}, {1, Kind::integer}}},
        {"%2$@ %1$d", Specs{{1, Kind::object}, {0, Kind::integer}}},
        {"%1$@ %@", Specs{{0, Kind::object}, {0, Kind::object}}},
        {"%@ %1$d %@", Specs{{0, Kind::object}, {0, Kind::integer}, {1, Kind::object}}},
        {"%0$@", Specs{{-1, Kind::object}}},
        {"%99999999999999999999$@", Specs{{-1, Kind::object}}},  // too large for an integer
        {"%١$@", Specs{{-1, Kind::object}}},                     // Arabic-Indic one: a digit, not ASCII
        {"%.1f%%", Specs{{0, Kind::real}}},
        {"%lld %hhd %qd %jd %zu %td %Lf", Specs{{0, Kind::integer},
                                                {1, Kind::integer},
                                                {2, Kind::integer},
                                                {3, Kind::integer},
                                                {4, Kind::integer},
                                                {5, Kind::integer},
                                                {6, Kind::real}}},
        {"%-+0# 12.3ld", Specs{{0, Kind::integer}}},
        {"%٣d", Specs{{0, Kind::integer}}},  // a width of other digits
        {"%5$", std::nullopt},               // positional, then the text ends
        {"%*d", std::nullopt},
        {"50%", std::nullopt},
        {"%1$", std::nullopt},
        {"%-", std::nullopt},
        {"%.", std::nullopt},
        {"%12", std::nullopt},
        {"%ll", std::nullopt},
        {"%k", std::nullopt},
        {"ok %d then %k", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(L10n::parseSpecifiers(text(c.tmpl)), c.expected) << c.tmpl;
}

TEST(L10nArgumentsMatch, ChecksIndexAndKind)
{
    struct Case {
        const char* tmpl;
        L10n::Args args;
        bool matches;
    };
    const Case cases[] = {
        {"Freed %@ in %d files", {str("2 GB"), num(3)}, true},
        {"Freed %@ in %d files", {num(2), num(3)}, false},
        {"Freed %@ in %d files", {str("2 GB")}, false},  // second argument missing
        {"%2$@ %1$d", {num(1), str("x")}, true},
        {"%2$@ %1$d", {str("x"), num(1)}, false},
        {"%1$@ %@", {str("a")}, true},
        {"%0$@", {str("a")}, false},
        {"%.1f%%", {real(12.5)}, true},
        {"%.1f%%", {num(12)}, false},
        {"%lld", {num(1)}, true},
        {"%hhd", {num(1)}, true},
        {"%*d", {num(1), num(2)}, false},
        {"%d", {str("1")}, false},
        {"%@", {num(1)}, false},
        {"%@", {real(1.0)}, false},
        {"%s %S %p", {str("a"), str("b"), str("c")}, true},
        {"no specifiers", {num(1), str("x")}, true},
        {"100%%", {num(1)}, true},
        {"%d", {num(1), str("unused")}, true},
        {"50%", {num(1)}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(L10n::argumentsMatch(text(c.tmpl), c.args), c.matches) << c.tmpl;
}

TEST(L10nStrip, RemovesSpecifiersKeepsBlanks)
{
    struct Case {
        const char* tmpl;
        const char* expected;
    };
    const Case cases[] = {
        {"Freed %@ in %d files", "Freed  in  files"},
        {"100%%", "100%"},
        {"%.1f%%", "%"},
        {"50%", "50"},
        {"a %1$", "a "},
        {"a %-", "a "},
        {"a %.", "a "},
        {"a %12.3ll", "a "},
        {"%k", "k"},
        {"%1$k and %5k", "k and k"},
        {"%2$@ %1$d!", " !"},
        {"Größe %k %@", "Größe k "},
        {"plain", "plain"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(L10n::stripSpecifiers(text(c.tmpl)), text(c.expected)) << c.tmpl;
}

TEST(L10nRender, FollowsPrintfConventions)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* tmpl;
        L10n::Args args;
        const char* expected;
    };
    const Case cases[] = {
        // texts
        {"Freed %@ in %d files", {str("2 GB"), num(3)}, "Freed 2 GB in 3 files"},
        {"%2$@ %1$d", {num(5), str("x")}, "x 5"},
        {"%1$@ %@", {str("a")}, "a a"},
        {"100%%", {num(1)}, "100%"},
        {"[%5@][%-5@][%.1s]", {str("Hi"), str("Hi"), str("Hi")}, "[   Hi][Hi   ][H]"},
        {"%@ and %@", {str("Ünïcødé 日本"), str("")}, "Ünïcødé 日本 and "},
        {"%3@|", {str("日本")}, " 日本|"},
        // integers
        {"[%5d][%-5d][%05d]", {num(42), num(42), num(-42)}, "[   42][42   ][-0042]"},
        {"[%+d][% d][%.3d][%.0d]", {num(5), num(5), num(7), num(0)}, "[+5][ 5][007][]"},
        {"[% 05d][%+05d][%-+6d]", {num(7), num(7), num(7)}, "[ 0007][+0007][+7    ]"},
        {"[%x][%#X][%#o][%o][%#x]", {num(255), num(255), num(8), num(8), num(0)}, "[ff][0XFF][010][10][0]"},
        {"%u", {num(-1)}, "18446744073709551615"},
        {"[%hhd][%hd][%hhu]", {num(300), num(70000), num(-1)}, "[44][4464][255]"},
        {"[%d][%lld][%i]", {num(5'000'000'000), num(-5'000'000'000), num(0)}, "[5000000000][-5000000000][0]"},
        {"%lld", {num(std::numeric_limits<qint64>::min())}, "-9223372036854775808"},
        {"[%c][%C][%3c]", {num(65), num(0x263A), num(0x1F600)}, "[A][☺][  😀]"},
        // reals
        {"%f", {real(3.14159)}, "3.141590"},
        {"[%.2f][%.0f][%.1f%%]", {real(2.345), real(2.5), real(99.95)}, "[2.35][2][100.0%]"},
        {"[%e][%E]", {real(12345.678), real(12345.678)}, "[1.234568e+04][1.234568E+04]"},
        {"[%g][%g][%g][%g][%g]",
         {real(0.0001), real(1.234e-05), real(123456789.0), real(100000.0), real(1e6)},
         "[0.0001][1.234e-05][1.23457e+08][100000][1e+06]"},
        {"[%#g][%.3g][%g][%G][%#.3g][%.10g][%g]",
         {real(1.5), real(3.14159), real(0.0), real(1e-10), real(1.0), real(1.0 / 3), real(1e100)},
         "[1.50000][3.14][0][1E-10][1.00][0.3333333333][1e+100]"},
        {"[%08.2f][%+.1f][%#.0f][%.0e][%#.0e]",
         {real(-3.5), real(2.0), real(3.0), real(12345.0), real(12345.0)},
         "[-0003.50][+2.0][3.][1e+04][1.e+04]"},
        {"[%10.3e][%-10.1f][%f]", {real(-0.000123), real(2.25), real(-0.0)}, "[-1.230e-04][2.2       ][-0.000000]"},
        {"[%5.1f][%F][%+f][%010f]",
         {real(std::nan("")), real(-inf), real(inf), real(inf)},
         "[  nan][-INF][+inf][       inf]"},
        {"[%a][%A][%a][%.2a][%a][%#.0a][%a]",
         {real(1.0), real(1.5), real(0.1), real(1.0), real(0.0), real(1.0), real(-2.5)},
         "[0x1p+0][0X1.8P+0][0x1.999999999999ap-4][0x1.00p+0][0x0p+0][0x1.p+0][-0x1.4p+1]"},
        {"%.1f", {real(1e300)}, nullptr},  // only checked not to crash: 301 digits
        // a width of other digits, and arguments nobody names
        {"[%٣d]", {num(5), str("unused")}, "[  5]"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(L10n::argumentsMatch(text(c.tmpl), c.args)) << c.tmpl;
        const QString rendered = L10n::render(text(c.tmpl), c.args);
        if (c.expected)
            EXPECT_EQ(rendered, text(c.expected)) << c.tmpl;
        else
            EXPECT_FALSE(rendered.isEmpty());
    }
}

TEST(L10nRender, HugeWidthIsHeld)
{
    const QString rendered = L10n::render(QStringLiteral("%99999999999d"), {num(1)});
    EXPECT_EQ(rendered.size(), 4096);
    EXPECT_TRUE(rendered.endsWith(QLatin1Char('1')));
}

TEST(L10nRender, KeepsPointUnderGermanLocale)
{
    const char* current = std::setlocale(LC_ALL, nullptr);
    const std::string saved = current ? current : "C";
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 locale is not installed";
    const QString rendered =
        L10n::render(QStringLiteral("%.1f%% %e %g %a"), {real(12.5), real(1.5), real(0.25), real(0.5)});
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(rendered, QStringLiteral("12.5% 1.500000e+00 0.25 0x1p-1"));
}

TEST(L10nArg, WrapsValuesByKind)
{
    EXPECT_TRUE(std::holds_alternative<qint64>(L10n::arg(3)));
    EXPECT_TRUE(std::holds_alternative<qint64>(L10n::arg(quint16(3))));
    EXPECT_TRUE(std::holds_alternative<double>(L10n::arg(1.5f)));
    EXPECT_TRUE(std::holds_alternative<QString>(L10n::arg("x")));
    EXPECT_TRUE(std::holds_alternative<QString>(L10n::arg(QStringLiteral("x"))));
}

}  // namespace
