// Contrast of the design system: the ratios of every token pair its components use, in both appearances, and
// the inks texts and symbols are drawn in.

#include "ui/design/button.h"
#include "ui/design/controls.h"
#include "ui/design/ds_widget.h"
#include "ui/design/preflight_view.h"
#include "ui/design/primitives.h"
#include "ui/design/quick_wins.h"
#include "ui/design/safety.h"
#include "ui/design/security_section.h"
#include "ui/design/switch_control.h"
#include "ui/design/style/component_styles.h"
#include "ui/design/style/contrast.h"
#include "tests/support/contrast_audit.h"

#include <QImage>
#include <QVBoxLayout>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace tc {
namespace {

const char* nameOf(ColorScheme scheme) { return scheme == ColorScheme::dark ? "dark" : "light"; }

TEST(ContrastTest, RatiosAsTheReadabilityRulesMeasureThem)
{
    EXPECT_NEAR(contrastRatio(Qt::black, Qt::white), 21.0, 0.01);
    EXPECT_NEAR(contrastRatio(Qt::white, Qt::white), 1.0, 0.001);
    // The pairs that did not read: white on the dark appearance's primary, white on the warning yellow.
    EXPECT_NEAR(contrastRatio(Qt::white, QColor(0x90, 0xCA, 0xF9)), 1.75, 0.01);
    EXPECT_NEAR(contrastRatio(Qt::white, QColor(0xFF, 0xD5, 0x4F)), 1.41, 0.01);
    // A half-transparent ink counts as laid over its backdrop.
    EXPECT_NEAR(contrastRatio(QColor(0, 0, 0, 128), Qt::white), contrastRatio(QColor(127, 127, 127), Qt::white), 0.05);

    QFont f;
    const struct {
        int px;
        QFont::Weight weight;
        bool large;
    } sizes[] = {{24, QFont::Normal, true},
                 {23, QFont::Normal, false},
                 {19, QFont::DemiBold, true},
                 {18, QFont::Bold, false},
                 {14, QFont::Bold, false}};
    for (const auto& s : sizes) {
        f.setPixelSize(s.px);
        f.setWeight(s.weight);
        EXPECT_EQ(isLargeText(f), s.large) << s.px;
        EXPECT_EQ(textContrastBound(f), s.large ? kLargeTextContrast : kTextContrast) << s.px;
    }
}

// An ink that reads stays as it is; one that does not becomes the nearest shade of its hue that does, on its own
// side of the backdrop, or the other side when its own cannot reach the ratio.
TEST(ContrastTest, ReadableInkKeepsTheHueAndMovesOnlyAsFarAsNeeded)
{
    const std::vector<QColor> light = pageBackdrops(DSColors(ColorScheme::light));
    const QColor primary = DSColors(ColorScheme::light).textPrimary();
    EXPECT_EQ(readableInk(primary, light, kTextContrast), primary);
    const QColor warning = DSColors(ColorScheme::light).warning();
    const QColor deeper = readableInk(warning, light, kTextContrast);
    for (const QColor& b : light) EXPECT_GE(contrastRatio(deeper, b), kTextContrast);
    EXPECT_LT(contrastRatio(deeper, light[2]), kTextContrast + 0.1) << "no darker than it needs to be";
    EXPECT_LT(deeper.lightnessF(), warning.lightnessF());
    EXPECT_NEAR(deeper.hslHueF(), warning.hslHueF(), 0.02);

    const std::vector<QColor> dark = pageBackdrops(DSColors(ColorScheme::dark));
    const QColor error = DSColors(ColorScheme::dark).error();
    const QColor lighter = readableInk(error, dark, kTextContrast);
    EXPECT_GT(lighter.lightnessF(), error.lightnessF());
    for (const QColor& b : dark) EXPECT_GE(contrastRatio(lighter, b), kTextContrast);

    // White on a light fill cannot get lighter: it goes dark.
    const QColor onLight = readableInk(Qt::white, {QColor(0x90, 0xCA, 0xF9)}, kTextContrast);
    EXPECT_GE(contrastRatio(onLight, QColor(0x90, 0xCA, 0xF9)), kTextContrast);
    EXPECT_TRUE(readableInk(Qt::white, {}, kTextContrast) == QColor(Qt::white));

    EXPECT_EQ(inkOn(QColor(0x15, 0x65, 0xC0)), QColor(Qt::white));
    EXPECT_EQ(inkOn(QColor(0x90, 0xCA, 0xF9)).name(), QStringLiteral("#121212"));
}

// Every foreground the components use on every background they use it on reaches its bound in both appearances:
// the text tokens as text draws them, the platform widgets' palette, badges, buttons at rest and hovered, the
// selected settings row and the action sheet's confirming button.
TEST(ContrastTest, EveryPairTheDesignSystemUsesReadsInBothAppearances)
{
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        const std::vector<ContrastPair> pairs = designContrastPairs(scheme);
        EXPECT_GT(pairs.size(), 40u);
        for (const ContrastPair& p : pairs) {
            EXPECT_GE(contrastRatio(p.ink, p.backdrop), p.bound)
                << nameOf(scheme) << ": " << p.name.toStdString() << " " << p.ink.name(QColor::HexArgb).toStdString()
                << " on " << p.backdrop.name().toStdString();
        }
    }
}

// A text in a colour that does not read on its backdrop is drawn in a shade that does: on the page, and on a
// coloured fill of a box it stands in (white on the dark appearance's light blue).
TEST(ContrastTest, TextAndSymbolsDrawAReadableShadeOnWhatTheyStandOn)
{
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        DSAppearance::shared().setScheme(scheme);
        const DSColors c(scheme);
        QWidget page;  // a plain widget: its texts are judged against every backdrop of the page
        QPalette palette = page.palette();
        palette.setColor(QPalette::Window, c.background());
        page.setPalette(palette);
        page.setAutoFillBackground(true);
        auto* column = new QVBoxLayout(&page);
        auto* plain = new DSText(QStringLiteral("Collecting a baseline"), DSFont::small(), token(&DSColors::warning));
        auto* tertiary =
            new DSText(QStringLiteral("Updated 2 min ago"), DSFont::small(), token(&DSColors::textTertiary));
        auto* box = new DSBox(token(&DSColors::primary), std::nullopt, 6, &page);
        auto* boxColumn = new QVBoxLayout(box);
        auto* onFill = new DSText(QStringLiteral("General"), DSFont::bodyMedium(), fixedColor(Qt::white), box);
        auto* symbol = new DSSymbol(QStringLiteral("gearshape"), 13, fixedColor(Qt::white), box);
        boxColumn->addWidget(onFill);
        boxColumn->addWidget(symbol);
        column->addWidget(plain);
        column->addWidget(tertiary);
        column->addWidget(box);
        for (const QColor& b : pageBackdrops(c)) {
            EXPECT_GE(contrastRatio(plain->paintedColor(), b), kTextContrast) << nameOf(scheme);
            EXPECT_GE(contrastRatio(tertiary->paintedColor(), b), kTextContrast) << nameOf(scheme);
        }
        EXPECT_EQ(plain->color(), c.warning()) << "the role's colour is still what was asked";
        EXPECT_GE(contrastRatio(onFill->paintedColor(), c.primary()), kTextContrast) << nameOf(scheme);
        EXPECT_GE(contrastRatio(symbol->paintedColor(), c.primary()), kLargeTextContrast) << nameOf(scheme);
        if (scheme == ColorScheme::light) {
            EXPECT_EQ(onFill->paintedColor(), QColor(Qt::white)) << "it read already";
        }
        page.resize(300, 200);
        page.show();
        for (const QString& line : test::unreadableTexts(&page))
            ADD_FAILURE() << nameOf(scheme) << ": " << line.toStdString();
    }
    DSAppearance::shared().setScheme(ColorScheme::light);
}

// Tinted and translucent things read on what is really drawn behind them: the safety badges' labels and symbols
// on their tint (the review tier's yellow on pale yellow was 1.6:1), and the texts and symbols of the
// recommended-action card, whose shadow showed through its faint tint (primary text at 4.2:1, the green impact
// symbol at 2.6:1, the memory symbol at 2.9:1).
TEST(ContrastTest, TintedBadgesAndTranslucentCardsReadOnWhatIsDrawnBehindThem)
{
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        DSAppearance::shared().setScheme(scheme);
        const DSColors c(scheme);
        DSBox page(token(&DSColors::background), std::nullopt, 0, nullptr);
        auto* column = new QVBoxLayout(&page);
        column->setContentsMargins(24, 24, 24, 24);
        std::vector<DSSafetyBadge*> badges;
        for (DSSafetyTier tier : legendTiers()) {
            badges.push_back(new DSSafetyBadge(tier, false, &page));
            column->addWidget(badges.back());
        }
        for (DSQuickWinCategory category : {DSQuickWinCategory::storage, DSQuickWinCategory::memory}) {
            DSQuickWin qw;
            qw.title = QStringLiteral("Clean build output");
            qw.description = QStringLiteral("Build artifacts generated during compilation");
            qw.category = category;
            qw.impactText = QStringLiteral("3.1 GB");
            qw.actionLabel = QStringLiteral("Clean");
            column->addWidget(new DSRecommendedAction(
                qw, [] {}, {}, &page));
        }
        page.resize(640, 480);
        page.show();
        for (DSSafetyBadge* badge : badges) {
            const QColor fill =
                composite(withOpacity(badge->info().tint, badge->metrics().backgroundOpacity), c.background());
            EXPECT_GE(contrastRatio(badge->labelInk(), fill), kTextContrast)
                << nameOf(scheme) << " " << int(badge->tier());
            EXPECT_GE(contrastRatio(badge->symbolInk(), fill), kLargeTextContrast) << nameOf(scheme);
        }
        for (const QString& line : test::unreadableTexts(&page))
            ADD_FAILURE() << nameOf(scheme) << ": " << line.toStdString();
    }
    DSAppearance::shared().setScheme(ColorScheme::light);
}

// The action sheet (the quit sheet is one): its confirming button's label reads on its warning fill.
TEST(ContrastTest, TheActionSheetReadsInBothAppearances)
{
    DSActionPreflight pf;
    pf.actionTitle = QStringLiteral("Quit Browser");
    pf.description = QStringLiteral("Frees memory now.");
    pf.warnings = {QStringLiteral("Unsaved work in Browser may be lost")};
    DSAffectedItem item;
    item.name = QStringLiteral("Browser");
    pf.itemsToProcess.push_back(item);
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        DSAppearance::shared().setScheme(scheme);
        DSPreflightView view(
            pf, [] {}, [] {});
        view.resize(420, 420);
        view.show();
        const auto* label = view.proceedButton()->findChild<DSText*>();
        ASSERT_TRUE(label);
        EXPECT_GE(contrastRatio(label->paintedColor(), DSColors(scheme).warning()), kTextContrast) << nameOf(scheme);
        for (const QString& line : test::unreadableTexts(&view))
            ADD_FAILURE() << nameOf(scheme) << ": " << line.toStdString();
    }
    DSAppearance::shared().setScheme(ColorScheme::light);
}

// An on/off switch stands out as a control: its knob from its track and its track from the page by 3:1, on and
// off, in both appearances, on every backdrop of the page (the dark appearance's off switch had a knob of the
// card's colour on a track of the raised surface's, 1.13:1, and a border of 1.4:1; the settings switch a white knob
// on light grey, 1.9:1). Measured on the pixels each switch paints: the knob's centre and the centre of the
// track's free end.
TEST(ContrastTest, SwitchesStandOutFromTheirTrackAndThePageOnAndOff)
{
    const struct {
        const char* name;
        std::function<std::unique_ptr<QWidget>(bool on)> make;
    } kinds[] = {
        {"switch", [](bool on) { return std::make_unique<DSSwitch>(on); }},
        {"setting switch",
         [](bool on) {
             auto s = std::make_unique<DSSettingSwitch>(false);
             s->setCheckedSilently(on);
             return s;
         }},
        {"small setting switch",
         [](bool on) {
             auto s = std::make_unique<DSSettingSwitch>(true);
             s->setCheckedSilently(on);
             return s;
         }},
    };
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        DSAppearance::shared().setScheme(scheme);
        for (const auto& kind : kinds) {
            for (bool on : {false, true}) {
                const std::unique_ptr<QWidget> w = kind.make(on);
                w->resize(w->sizeHint());
                const int h = w->height();
                const QPoint knobCentre(on ? w->width() - h / 2 : h / 2, h / 2);
                const QPoint freeEnd(on ? h / 2 : w->width() - h / 2, h / 2);
                for (const QColor& backdrop : pageBackdrops(DSColors(scheme))) {
                    QImage image(w->size(), QImage::Format_ARGB32);
                    image.fill(backdrop);
                    w->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
                    const QColor knob = image.pixelColor(knobCentre);
                    const QColor track = image.pixelColor(freeEnd);
                    const std::string where = std::string(nameOf(scheme)) + " " + kind.name + (on ? " on" : " off") +
                                              " over " + backdrop.name().toStdString();
                    EXPECT_GE(contrastRatio(knob, track), kLargeTextContrast)
                        << where << ": knob " << knob.name().toStdString() << " on track "
                        << track.name().toStdString();
                    EXPECT_GE(contrastRatio(track, backdrop), kLargeTextContrast)
                        << where << ": track " << track.name().toStdString();
                }
            }
        }
    }
    DSAppearance::shared().setScheme(ColorScheme::light);
}

// Every button's title reads on what is painted behind it in every state it is clicked in, at rest and hovered, in
// both appearances, on the page and on a card (a hovered outline button kept its resting ink on the accent fill,
// 3.09:1); and the security section's action button reads on its own red ("Enable Firewall").
TEST(ContrastTest, ButtonsReadAtRestAndHoveredOnThePageAndOnACard)
{
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        DSAppearance::shared().setScheme(scheme);
        for (const auto& under : {&DSColors::background, &DSColors::surface, &DSColors::surfaceSecondary}) {
            for (bool hovered : {false, true}) {
                DSBox page(token(under), std::nullopt, 0, nullptr);
                auto* column = new QVBoxLayout(&page);
                std::vector<DSButton*> buttons;
                for (DSButtonVariant v :
                     {DSButtonVariant::primary, DSButtonVariant::secondary, DSButtonVariant::outline,
                      DSButtonVariant::ghost, DSButtonVariant::destructive, DSButtonVariant::link}) {
                    for (DSButtonSize size : {DSButtonSize::sm, DSButtonSize::md, DSButtonSize::icon}) {
                        auto* b = new DSButton(
                            QStringLiteral("Enable %1").arg(int(v)), QStringLiteral("gear"), v, size, [] {}, &page);
                        b->setObjectName(QStringLiteral("variant %1 size %2").arg(int(v)).arg(int(size)));
                        column->addWidget(b);
                        buttons.push_back(b);
                    }
                }
                page.resize(300, 700);
                page.show();
                for (DSButton* b : buttons) {
                    b->setHovered(hovered);
                    b->finishAnimations();
                }
                for (const QString& line : test::unreadableTexts(&page))
                    ADD_FAILURE() << nameOf(scheme) << (hovered ? " hovered: " : " at rest: ") << line.toStdString();
            }
        }

        DSSecurityStatus status;
        DSSecurityFeature firewall;
        firewall.id = QStringLiteral("firewall");
        firewall.humanName = QStringLiteral("Network Protection");
        firewall.humanDescription = QStringLiteral("Blocks unwanted incoming connections");
        firewall.technicalName = QStringLiteral("Firewall");
        firewall.category = DSSecurityCategory::systemProtection;
        firewall.icon = QStringLiteral("shield.fill");
        firewall.state = DSFeatureState::inactive;
        status.features.push_back(firewall);
        status.overallStatus = DSSecurityOverall::attention;
        status.summaryText = QStringLiteral("1 security feature needs attention.");
        DSBox page(token(&DSColors::background), std::nullopt, 0, nullptr);
        auto* column = new QVBoxLayout(&page);
        auto* section = new DSSecuritySection(status, &page);
        column->addWidget(section);
        page.resize(640, 600);
        page.show();
        ASSERT_EQ(section->rows().size(), 1);
        section->rows()[0]->setExpanded(true);
        ASSERT_TRUE(section->rows()[0]->actionButton());
        for (DSClickable* action : {section->rows()[0]->actionButton(), section->rows()[0]->networkLink()}) {
            for (bool hovered : {false, true}) {
                action->setHovered(hovered);
                action->finishAnimations();
                for (const QString& line : test::unreadableTexts(&page))
                    ADD_FAILURE() << nameOf(scheme) << " security section: " << line.toStdString();
            }
        }
    }
    DSAppearance::shared().setScheme(ColorScheme::light);
}

}  // namespace
}  // namespace tc
