#include "ui/design/style/color.h"
#include "ui/design/style/tokens.h"

#include <QFontInfo>

#include <gtest/gtest.h>

namespace tc {
namespace {

struct HexCase {
    const char16_t* input;
    int r, g, b, a;
};

TEST(ColorFromHex, ReadsThreeSixAndEightDigitForms)
{
    const HexCase cases[] = {
        {u"1565C0", 21, 101, 192, 255},
        {u"#1565C0", 21, 101, 192, 255},
        {u"  #1565C0\n", 21, 101, 192, 255},
        {u"abc", 170, 187, 204, 255},
        {u"AABBCC", 170, 187, 204, 255},
        {u"#FFF", 255, 255, 255, 255},
        {u"80FF0000", 255, 0, 0, 128},
        {u"FF0000", 255, 0, 0, 255},
        {u"12345", 0, 0, 0, 255},
        {u"", 0, 0, 0, 255},
        {u"GGGGGG", 0, 0, 0, 255},
        {u"12ZZZZ", 0, 0, 18, 255},
        {u"0xFFFFFF", 255, 255, 255, 0},     // eight characters: alpha first, and alpha is 0
        {u"0x123456", 0x12, 0x34, 0x56, 0},  // likewise
        {u"GGGGGGGG", 0, 0, 0, 0},           // eight characters, no digit read: transparent black
        {u"--abc--", 170, 187, 204, 255},    // trimming punctuation at both ends
        {u"ab-c", 0, 0, 0, 255},             // inner characters stay: four characters
        {u"\u00e9abc", 0, 0, 0, 255},        // a letter is kept, so four characters and black
    };
    for (const auto& c : cases) {
        const QString input = QString::fromUtf16(c.input);
        const QColor color = Color::fromHex(input);
        SCOPED_TRACE(input.toStdString());
        EXPECT_EQ(color.red(), c.r);
        EXPECT_EQ(color.green(), c.g);
        EXPECT_EQ(color.blue(), c.b);
        EXPECT_EQ(color.alpha(), c.a);
    }
}

TEST(ColorFromHex, CountsUserPerceivedCharacters)
{
    // "abc" followed by a combining accent on the c: still three characters, so the 3-digit layout applies
    // to the digits read before the mark.
    const QColor c = Color::fromHex(QString::fromUtf16(u"abc\u0301"));
    EXPECT_EQ(c.red(), 170);
    EXPECT_EQ(c.green(), 187);
    EXPECT_EQ(c.blue(), 204);
    // A character outside the basic plane is one character, not two.
    const QColor d = Color::fromHex(QString::fromUtf16(u"ab\U0001D7D8"));  // mathematical digit: a "number"
    EXPECT_EQ(d.red(), 0);
    EXPECT_EQ(d.green(), 10 * 17);
    EXPECT_EQ(d.blue(), 11 * 17);
}

TEST(DSColorsTest, LightAndDarkValues)
{
    const DSColors light(ColorScheme::light), dark(ColorScheme::dark);
    struct Row {
        const QColor& (DSColors::*get)() const;
        const char* l;
        const char* d;
    };
    const Row rows[] = {
        {&DSColors::primary, "#1565c0", "#90caf9"},          {&DSColors::accent, "#ff6f00", "#ffb74d"},
        {&DSColors::background, "#f2f2f2", "#121212"},       {&DSColors::surface, "#ffffff", "#1e1e1e"},
        {&DSColors::surfaceSecondary, "#e0e3e3", "#282828"}, {&DSColors::textPrimary, "#0d47a1", "#e0e3e3"},
        {&DSColors::textSecondary, "#455a64", "#cfd8dc"},    {&DSColors::textTertiary, "#90a4ae", "#b0bec5"},
        {&DSColors::onSecondary, "#ffffff", "#263238"},      {&DSColors::outlineBorder, "#607d8b", "#484848"},
        {&DSColors::border, "#d4dbdd", "#484848"},           {&DSColors::success, "#16a34a", "#4ade80"},
        {&DSColors::warning, "#ffc107", "#ffd54f"},          {&DSColors::error, "#b00020", "#cf6679"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ((light.*r.get)().name(), QString::fromLatin1(r.l));
        EXPECT_EQ((dark.*r.get)().name(), QString::fromLatin1(r.d));
        EXPECT_EQ((light.*r.get)().alpha(), 255);
    }
    // One shared object for the dark grey; distinct light values.
    EXPECT_EQ(&dark.border(), &dark.outlineBorder());
    EXPECT_NE(light.border(), light.outlineBorder());
    // Reading a token twice returns the same object.
    EXPECT_EQ(&light.primary(), &DSColors(ColorScheme::light).primary());
    EXPECT_EQ(DSColors::purple().name(), QStringLiteral("#9c27b0"));
    EXPECT_EQ(DSColors::white(), QColor(Qt::white));
    EXPECT_EQ(DSColors::black(), QColor(Qt::black));
}

TEST(DSColorsTest, WithOpacityWorksOnACopy)
{
    const DSColors c(ColorScheme::light);
    const QColor faded = withOpacity(c.success(), 0.15);
    EXPECT_NEAR(faded.alphaF(), 0.15, 0.01);
    EXPECT_EQ(c.success().alpha(), 255);
    EXPECT_EQ(withOpacity(c.success(), std::nan("")).alpha(), 0);
    EXPECT_EQ(withOpacity(c.success(), 7).alpha(), 255);
}

TEST(DSFontTest, TokensHaveTheirSizesAndWeights)
{
    struct Row {
        const QFont& (*get)();
        int px;
        QFont::Weight w;
        bool mono;
    };
    const Row rows[] = {
        {&DSFont::title, 24, QFont::DemiBold, false},       {&DSFont::headline, 20, QFont::DemiBold, false},
        {&DSFont::subheadline, 16, QFont::DemiBold, false}, {&DSFont::bodySemibold, 14, QFont::DemiBold, false},
        {&DSFont::body, 14, QFont::Normal, false},          {&DSFont::bodyMedium, 14, QFont::Medium, false},
        {&DSFont::caption, 12, QFont::Normal, false},       {&DSFont::captionMedium, 12, QFont::Medium, false},
        {&DSFont::small, 11, QFont::Normal, false},         {&DSFont::smallMedium, 11, QFont::Medium, false},
        {&DSFont::mono, 14, QFont::Normal, true},           {&DSFont::monoCaption, 12, QFont::Normal, true},
        {&DSFont::monoSmall, 11, QFont::Normal, true},
    };
    for (const Row& r : rows) {
        const QFont& f = r.get();
        EXPECT_EQ(f.pixelSize(), r.px);
        EXPECT_EQ(f.weight(), r.w);
        EXPECT_EQ(f.family(), r.mono ? QStringLiteral("DejaVu Sans Mono") : QStringLiteral("Inter"));
        EXPECT_EQ(&f, &r.get());
    }
}

TEST(DSFontTest, InstalledFacesResolve)
{
    // The text typeface and its medium and semibold faces really exist on the machine.
    for (const QFont* f : {&DSFont::body(), &DSFont::bodyMedium(), &DSFont::bodySemibold()}) {
        const QFontInfo info(*f);
        EXPECT_EQ(info.family(), QStringLiteral("Inter"));
        EXPECT_EQ(info.weight(), f->weight());
    }
    EXPECT_EQ(QFontInfo(DSFont::mono()).family(), QStringLiteral("DejaVu Sans Mono"));
}

}  // namespace
}  // namespace tc
