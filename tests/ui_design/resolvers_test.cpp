#include "ui/design/style/action_models.h"
#include "ui/design/style/component_styles.h"
#include "ui/design/style/security_models.h"

#include "core/l10n.h"

#include <gtest/gtest.h>

namespace tc {
namespace {

const DSColors kLight(ColorScheme::light);
const DSColors kDark(ColorScheme::dark);

TEST(BadgeStyleTest, VariantTable)
{
    auto light = [](DSBadgeVariant v) { return badgeStyle(v, ColorScheme::light); };
    auto dark = [](DSBadgeVariant v) { return badgeStyle(v, ColorScheme::dark); };
    EXPECT_EQ(light(DSBadgeVariant::defaultVariant).text, QColor(Qt::white));
    EXPECT_EQ(dark(DSBadgeVariant::defaultVariant).text.name(), QStringLiteral("#0d47a1"));
    EXPECT_EQ(dark(DSBadgeVariant::defaultVariant).fill.name(), QStringLiteral("#90caf9"));
    EXPECT_EQ(dark(DSBadgeVariant::secondary).text.name(), QStringLiteral("#263238"));
    EXPECT_EQ(light(DSBadgeVariant::outline).fill.alpha(), 0);
    for (auto v : {DSBadgeVariant::defaultVariant, DSBadgeVariant::secondary, DSBadgeVariant::destructive,
                   DSBadgeVariant::success, DSBadgeVariant::warning}) {
        EXPECT_FALSE(light(v).border.has_value());
        EXPECT_EQ(light(v).fill.alpha(), 255);
    }
    EXPECT_EQ(light(DSBadgeVariant::outline).border->name(), QStringLiteral("#d4dbdd"));
    for (auto s : {ColorScheme::light, ColorScheme::dark})
        EXPECT_EQ(badgeStyle(DSBadgeVariant::warning, s).text, QColor(Qt::black));
    // White where it reads (the deep red of the light appearance), dark on the light fills (white on the dark
    // appearance's green and red, or on the light secondary grey, did not read).
    EXPECT_EQ(light(DSBadgeVariant::destructive).text, QColor(Qt::white));
    EXPECT_EQ(light(DSBadgeVariant::success).text.name(), QStringLiteral("#121212"));
    EXPECT_EQ(light(DSBadgeVariant::secondary).text.name(), QStringLiteral("#121212"));
    EXPECT_EQ(dark(DSBadgeVariant::success).text.name(), QStringLiteral("#121212"));
    EXPECT_EQ(dark(DSBadgeVariant::destructive).text.name(), QStringLiteral("#121212"));
}

TEST(ButtonStyleTest, MetricsBySize)
{
    struct Row {
        DSButtonSize s;
        int h, inset, symbol, spinner;
        double scale;
        bool title;
    };
    const Row rows[] = {{DSButtonSize::sm, 32, 12, 12, 12, 0.6, true},
                        {DSButtonSize::md, 36, 16, 14, 14, 0.7, true},
                        {DSButtonSize::lg, 44, 24, 14, 14, 0.7, true},
                        {DSButtonSize::icon, 36, 8, 14, 14, 0.7, false}};
    for (const Row& r : rows) {
        const ButtonMetrics m = buttonMetrics(r.s);
        EXPECT_EQ(m.height, r.h);
        EXPECT_EQ(m.horizontalInset, r.inset);
        EXPECT_EQ(m.symbolSize, r.symbol);
        EXPECT_EQ(m.spinnerSide, r.spinner);
        EXPECT_DOUBLE_EQ(m.spinnerScale, r.scale);
        EXPECT_EQ(m.showsTitle, r.title);
    }
    EXPECT_EQ(buttonMetrics(DSButtonSize::sm).titleFont.pixelSize(), 12);
    EXPECT_EQ(buttonMetrics(DSButtonSize::lg).titleFont.weight(), QFont::Medium);
}

TEST(ButtonStyleTest, StatesAndHover)
{
    const auto s = [](DSButtonVariant v, bool hovered, bool disabled = false, bool loading = false,
                      ColorScheme sc = ColorScheme::light) {
        return buttonStyle(v, sc, ButtonState{hovered, disabled, loading});
    };
    // Disabled: half opacity, no presses, still the hovered fill.
    EXPECT_DOUBLE_EQ(s(DSButtonVariant::primary, true, true).opacity, 0.5);
    EXPECT_FALSE(s(DSButtonVariant::primary, true, true).enabled);
    EXPECT_NEAR(s(DSButtonVariant::primary, true, true).fill.alphaF(), 0.9, 0.01);
    // Loading: opaque, no presses, spinner.
    EXPECT_DOUBLE_EQ(s(DSButtonVariant::primary, false, false, true).opacity, 1.0);
    EXPECT_FALSE(s(DSButtonVariant::primary, false, false, true).enabled);
    EXPECT_TRUE(s(DSButtonVariant::primary, false, false, true).showsSpinner);
    // Both.
    EXPECT_DOUBLE_EQ(s(DSButtonVariant::primary, false, true, true).opacity, 0.5);
    // Hover fills.
    EXPECT_EQ(s(DSButtonVariant::outline, false).fill.alpha(), 0);
    EXPECT_EQ(s(DSButtonVariant::outline, true).fill, kLight.accent());
    EXPECT_EQ(s(DSButtonVariant::ghost, true).fill, kLight.accent());
    EXPECT_EQ(s(DSButtonVariant::link, true).fill.alpha(), 0);
    EXPECT_NEAR(s(DSButtonVariant::secondary, true).fill.alphaF(), 0.8, 0.01);
    EXPECT_NEAR(s(DSButtonVariant::destructive, true).fill.alphaF(), 0.9, 0.01);
    // Only outline has a border.
    for (auto v : {DSButtonVariant::primary, DSButtonVariant::secondary, DSButtonVariant::ghost,
                   DSButtonVariant::destructive, DSButtonVariant::link})
        EXPECT_FALSE(s(v, false).border.has_value());
    EXPECT_EQ(s(DSButtonVariant::outline, false).border->name(), QStringLiteral("#607d8b"));
    // Text colours.
    EXPECT_EQ(s(DSButtonVariant::primary, false, false, false, ColorScheme::dark).text.name(),
              QStringLiteral("#0d47a1"));
    EXPECT_EQ(s(DSButtonVariant::link, false).text, kLight.primary());
    EXPECT_EQ(s(DSButtonVariant::destructive, false, false, false).text, QColor(Qt::white));
    // Dark text where white did not read: the dark appearance's light red, and the accent fill of a hovered
    // outline or ghost button (whose resting text is the primary text colour).
    EXPECT_EQ(s(DSButtonVariant::destructive, false, false, false, ColorScheme::dark).text.name(),
              QStringLiteral("#121212"));
    EXPECT_EQ(s(DSButtonVariant::ghost, false).text, kLight.textPrimary());
    for (ColorScheme sc : {ColorScheme::light, ColorScheme::dark})
        for (auto v : {DSButtonVariant::ghost, DSButtonVariant::outline})
            EXPECT_EQ(s(v, true, false, false, sc).text.name(), QStringLiteral("#121212"));
}

TEST(BannerStyleTest, LevelsAndRedStyling)
{
    for (bool red : {false, true}) {
        const BannerStyle n = bannerStyle(DSBannerLevel::normal, red, ColorScheme::light);
        EXPECT_EQ(n.symbol, QStringLiteral("checkmark.circle.fill"));
        EXPECT_EQ(n.status, kLight.success());
        const BannerStyle m = bannerStyle(DSBannerLevel::monitoring, red, ColorScheme::dark);
        EXPECT_EQ(m.symbol, QStringLiteral("circle.fill"));
        EXPECT_DOUBLE_EQ(m.fillOpacity, 0.08);
        EXPECT_DOUBLE_EQ(m.borderOpacity, 0.2);
    }
    EXPECT_DOUBLE_EQ(bannerStyle(DSBannerLevel::monitoring, false, ColorScheme::light).fillOpacity, 0.04);
    EXPECT_EQ(bannerStyle(DSBannerLevel::attention, false, ColorScheme::light).status, kLight.warning());
    EXPECT_EQ(bannerStyle(DSBannerLevel::attention, true, ColorScheme::light).status, kLight.error());
    EXPECT_DOUBLE_EQ(bannerStyle(DSBannerLevel::attention, true, ColorScheme::dark).borderOpacity, 0.3);
    EXPECT_DOUBLE_EQ(bannerStyle(DSBannerLevel::attention, false, ColorScheme::light).fillOpacity, 0.05);
}

TEST(SignalStyleTest, LevelTableAndEmphasis)
{
    struct Row {
        DSSignalStateLevel l;
        DSBadgeVariant v;
        const QColor& (DSColors::*c)() const;
    };
    const Row rows[] = {
        {DSSignalStateLevel::normal, DSBadgeVariant::success, &DSColors::success},
        {DSSignalStateLevel::active, DSBadgeVariant::secondary, &DSColors::textSecondary},
        {DSSignalStateLevel::elevated, DSBadgeVariant::warning, &DSColors::warning},
        {DSSignalStateLevel::constrained, DSBadgeVariant::destructive, &DSColors::error},
        {DSSignalStateLevel::quiet, DSBadgeVariant::success, &DSColors::success},
        {DSSignalStateLevel::busy, DSBadgeVariant::warning, &DSColors::warning},
        {DSSignalStateLevel::light, DSBadgeVariant::success, &DSColors::success},
        {DSSignalStateLevel::moderate, DSBadgeVariant::secondary, &DSColors::textSecondary},
        {DSSignalStateLevel::heavy, DSBadgeVariant::warning, &DSColors::warning},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(signalBadgeVariant(r.l), r.v);
        EXPECT_EQ(signalStateColor(r.l, kDark), (kDark.*r.c)());
    }
    // Emphasis wins over hover.
    const auto e1 = signalCardStyle(DSSignalStateLevel::elevated, ColorScheme::light, true, true);
    const auto e2 = signalCardStyle(DSSignalStateLevel::elevated, ColorScheme::light, false, true);
    EXPECT_EQ(e1.background, e2.background);
    EXPECT_NEAR(e1.background.alphaF(), 0.04, 0.01);
    EXPECT_NEAR(e1.stroke.alphaF(), 0.4, 0.01);
    EXPECT_DOUBLE_EQ(e1.strokeWidth, 1.5);
    EXPECT_NEAR(e1.shadow.color.alphaF(), 0.15, 0.01);
    const auto ed = signalCardStyle(DSSignalStateLevel::elevated, ColorScheme::dark, false, true);
    EXPECT_NEAR(ed.background.alphaF(), 0.08, 0.01);
    EXPECT_NEAR(ed.stroke.alphaF(), 0.5, 0.01);
    EXPECT_NEAR(ed.shadow.color.alphaF(), 0.3, 0.01);
    const auto hov = signalCardStyle(DSSignalStateLevel::normal, ColorScheme::dark, true, false);
    const auto rest = signalCardStyle(DSSignalStateLevel::normal, ColorScheme::dark, false, false);
    EXPECT_EQ(hov.background, kDark.surfaceSecondary());
    EXPECT_EQ(hov.stroke, rest.stroke);  // one grey in dark: hover shows only in the fill
    EXPECT_FALSE(rest.shadow.isVisible());
}

TEST(StatStyleTest, BadgesAndFooter)
{
    EXPECT_EQ(statCardFooter(true, true), StatFooter::baseline);
    EXPECT_EQ(statCardFooter(false, true), StatFooter::subtitle);
    EXPECT_EQ(statCardFooter(false, false), StatFooter::none);
    const auto low = baselineBadgeContent(BaselineIndicator::low, kLight);
    EXPECT_EQ(low.color, kLight.primary());
    EXPECT_EQ(low.text, QStringLiteral("Lower than usual"));
    const auto unknown = baselineBadgeContent(BaselineIndicator::unknown, kLight);
    EXPECT_EQ(unknown.text, QStringLiteral("Measuring..."));
    EXPECT_EQ(unknown.symbol, QStringLiteral("chart.line.flattrend.xyaxis"));
    EXPECT_EQ(unknown.color, kLight.textSecondary());
    EXPECT_EQ(baselineBadgeContent(BaselineIndicator::high, kLight).text, QStringLiteral("Much higher than usual"));
    EXPECT_EQ(unknown.spacing, 4);
    const auto neutral = trendBadgeContent(Trend{TrendDirection::neutral, QString()}, kLight);
    EXPECT_EQ(neutral.symbol, QStringLiteral("arrow.right"));
    EXPECT_EQ(neutral.spacing, 2);
    EXPECT_EQ(trendBadgeContent(Trend{TrendDirection::down, "-3%"}, kLight).color, kLight.error());
    EXPECT_EQ(statusTypeColor(StatusType::neutral, kLight), kLight.textSecondary());
}

TEST(SafetyTest, TierTableAndMetrics)
{
    EXPECT_EQ(safetyTierInfo(DSSafetyTier::dangerous, kLight).symbol, QStringLiteral("hand.raised.fill"));
    EXPECT_EQ(safetyTierInfo(DSSafetyTier::dangerous, kLight).labelKey, QStringLiteral("safety.manual"));
    EXPECT_EQ(safetyTierInfo(DSSafetyTier::dangerous, kLight).descriptionKey, QStringLiteral("safety.manual.desc"));
    EXPECT_EQ(safetyTierInfo(DSSafetyTier::dangerous, kLight).tint, kLight.error());
    EXPECT_EQ(safetyTierInfo(DSSafetyTier::review, kLight).symbol, QStringLiteral("eye.fill"));
    EXPECT_EQ(safetyTierInfo(DSSafetyTier::safe, kDark).tint, kDark.success());
    const auto compact = safetyBadgeMetrics(true, ColorScheme::light);
    EXPECT_EQ(compact.symbolSize, 8);
    EXPECT_EQ(compact.horizontalPadding, 4);
    EXPECT_EQ(compact.cornerRadius, 4);
    EXPECT_FALSE(compact.showsLabel);
    EXPECT_DOUBLE_EQ(compact.backgroundOpacity, 0.12);
    EXPECT_DOUBLE_EQ(safetyBadgeMetrics(false, ColorScheme::dark).backgroundOpacity, 0.2);
    const std::vector<DSSafetyTier> tiers{DSSafetyTier::safe, DSSafetyTier::review, DSSafetyTier::dangerous};
    EXPECT_EQ(legendTiers(), tiers);
}

TEST(QuickWinTest, SavingsTestIsStrict)
{
    struct Row {
        DSImpact impact;
        bool shows;
    };
    const Row rows[] = {
        {DSImpact{100'000'000, {}, {}, {}}, false},
        {DSImpact{100'000'001, {}, {}, {}}, true},
        {DSImpact{{}, 500'000'000, {}, {}}, false},
        {DSImpact{{}, 600'000'000, {}, {}}, true},
        {DSImpact{{}, {}, 1, {}}, true},
        {DSImpact{{}, {}, 0, {}}, false},
        {DSImpact{{}, {}, {}, QStringLiteral("note")}, false},
        {DSImpact{}, false},
        {DSImpact{50, 600'000'000, {}, {}}, true},
    };
    for (const Row& r : rows) EXPECT_EQ(showsPotentialSavings(r.impact), r.shows);
}

TEST(QuickWinTest, TapRoutingAndCategories)
{
    EXPECT_EQ(fullCardTapRoute(DSSafetyTier::review, true), TapRoute::preflight);
    EXPECT_EQ(fullCardTapRoute(DSSafetyTier::review, false), TapRoute::nothing);
    EXPECT_EQ(fullCardTapRoute(DSSafetyTier::safe, true), TapRoute::execute);
    EXPECT_EQ(fullCardTapRoute(DSSafetyTier::dangerous, false), TapRoute::execute);
    for (auto t : {DSSafetyTier::safe, DSSafetyTier::review, DSSafetyTier::dangerous})
        EXPECT_EQ(compactTapRoute(t), TapRoute::execute);
    const auto storage = quickWinCategoryInfo(DSQuickWinCategory::storage, kLight);
    EXPECT_EQ(storage.symbol, QStringLiteral("internaldrive"));
    EXPECT_EQ(storage.impactSymbol, QStringLiteral("arrow.down.circle"));
    EXPECT_EQ(storage.tint, kLight.primary());
    const auto cleanup = quickWinCategoryInfo(DSQuickWinCategory::cleanup, kLight);
    EXPECT_EQ(cleanup.symbol, QStringLiteral("trash"));
    EXPECT_EQ(cleanup.impactSymbol, QStringLiteral("sparkles"));
    EXPECT_EQ(cleanup.tint, kLight.textSecondary());
    // The recommended card tints startup and cleanup with textPrimary instead.
    EXPECT_EQ(recommendedAccent(DSQuickWinCategory::startup, kLight).name(), QStringLiteral("#0d47a1"));
    EXPECT_EQ(recommendedAccent(DSQuickWinCategory::cleanup, kDark).name(), QStringLiteral("#e0e3e3"));
    EXPECT_EQ(recommendedAccent(DSQuickWinCategory::memory, kLight), kLight.warning());
    EXPECT_EQ(quickWinTierTint(DSSafetyTier::review, kLight), kLight.warning());
}

TEST(QuickWinTest, RecommendedCardHoverTable)
{
    const auto l0 = recommendedCardStyle(DSQuickWinCategory::storage, ColorScheme::light, false);
    const auto l1 = recommendedCardStyle(DSQuickWinCategory::storage, ColorScheme::light, true);
    const auto d0 = recommendedCardStyle(DSQuickWinCategory::storage, ColorScheme::dark, false);
    const auto d1 = recommendedCardStyle(DSQuickWinCategory::storage, ColorScheme::dark, true);
    EXPECT_NEAR(l0.background.alphaF(), 0.04, 0.01);
    EXPECT_NEAR(l1.background.alphaF(), 0.08, 0.01);
    EXPECT_NEAR(d0.background.alphaF(), 0.08, 0.01);
    EXPECT_NEAR(d1.background.alphaF(), 0.12, 0.01);
    EXPECT_NEAR(l0.border.alphaF(), 0.3, 0.01);
    EXPECT_NEAR(d0.border.alphaF(), 0.4, 0.01);
    EXPECT_DOUBLE_EQ(d0.shadow.radius, 8);
    EXPECT_DOUBLE_EQ(d0.shadow.dy, 2);
    EXPECT_DOUBLE_EQ(d1.shadow.radius, 12);
    EXPECT_DOUBLE_EQ(d1.shadow.dy, 4);
    EXPECT_NEAR(l0.shadow.color.alphaF(), 0.1, 0.01);
    EXPECT_NEAR(d0.shadow.color.alphaF(), 0.2, 0.01);
}

TEST(ReceiptTest, StatusTableAndUndo)
{
    EXPECT_EQ(receiptStatusInfo(DSReceiptStatus::cancelled, kLight).color, kLight.textSecondary());
    EXPECT_EQ(receiptStatusInfo(DSReceiptStatus::failed, kLight).symbol, QStringLiteral("xmark.circle.fill"));
    EXPECT_EQ(receiptStatusInfo(DSReceiptStatus::partialSuccess, kLight).color, kLight.warning());
    const QDateTime now = QDateTime(QDate(2025, 1, 31), QTime(12, 0), Qt::UTC);
    DSReceipt r;
    r.undoAvailable = true;
    EXPECT_TRUE(receiptCanUndo(r, now));
    r.undoExpiresAt = now.addSecs(1);
    EXPECT_TRUE(receiptCanUndo(r, now));
    r.undoExpiresAt = now;
    EXPECT_FALSE(receiptCanUndo(r, now));
    r.undoExpiresAt = now.addSecs(-5);
    EXPECT_FALSE(receiptCanUndo(r, now));
    r.undoAvailable = false;
    r.undoExpiresAt = now.addSecs(100);
    EXPECT_FALSE(receiptCanUndo(r, now));
    EXPECT_EQ(affectedItemSymbol(DSAffectedItemType::cache), QStringLiteral("arrow.triangle.2.circlepath"));
    EXPECT_EQ(affectedItemSymbol(DSAffectedItemType::process), QStringLiteral("gear"));
}

DSSecurityFeature feature(const QString& tech, DSFeatureState state, DSFreshness fresh = DSFreshness::current)
{
    DSSecurityFeature f;
    f.id = tech;
    f.humanName = QStringLiteral("Name");
    f.technicalName = tech;
    f.state = state;
    f.freshness = fresh;
    return f;
}

TEST(SecurityTest, HeaderTable)
{
    EXPECT_EQ(securityHeaderStyle(DSSecurityOverall::protectedStatus, kLight).title, QStringLiteral("Protected"));
    EXPECT_EQ(securityHeaderStyle(DSSecurityOverall::attention, kLight).symbol,
              QStringLiteral("exclamationmark.shield.fill"));
    EXPECT_EQ(securityHeaderStyle(DSSecurityOverall::atRisk, kLight).status, kLight.error());
    const auto unknown = securityHeaderStyle(DSSecurityOverall::unknown, kLight);
    EXPECT_EQ(unknown.title, QStringLiteral("Status Unknown"));
    EXPECT_EQ(unknown.symbol, QStringLiteral("questionmark.circle.fill"));
    EXPECT_EQ(unknown.status, kLight.textSecondary());
}

TEST(SecurityTest, RowColoursByState)
{
    const auto active = securityRowStyle(feature("ClamAV", DSFeatureState::active), kLight);
    EXPECT_EQ(active.statusIndicatorColor, kLight.success());
    EXPECT_EQ(active.stateLabel, QStringLiteral("Up to date"));
    EXPECT_FALSE(active.showsIssueBox);
    const auto activeUnknown =
        securityRowStyle(feature("dm-crypt", DSFeatureState::active, DSFreshness::unknown), kLight);
    EXPECT_EQ(activeUnknown.statusIndicatorColor, kLight.textSecondary());
    EXPECT_EQ(activeUnknown.iconColor, kLight.success());
    const auto inactive = securityRowStyle(feature("Firewall", DSFeatureState::inactive), kLight);
    EXPECT_EQ(inactive.stateLabel, QStringLiteral("Disabled"));
    EXPECT_EQ(inactive.stateSymbol, QStringLiteral("xmark.circle.fill"));
    EXPECT_EQ(inactive.issueColor, kLight.error());
    EXPECT_TRUE(inactive.showsIssueBox);
    // A protection that is absent says so rather than "Disabled".
    auto absent = feature("Malware scanner", DSFeatureState::inactive);
    absent.stateLabel = QStringLiteral("Not installed");
    EXPECT_EQ(securityRowStyle(absent, kLight).stateLabel, QStringLiteral("Not installed"));
    EXPECT_TRUE(securityRowStyle(absent, kLight).showsIssueBox);
    absent.humanName = QStringLiteral("Malware Protection");
    EXPECT_EQ(securityIssueTitle(absent), QStringLiteral("Malware Protection is not installed"));
    const auto unknown = securityRowStyle(feature("Firewall", DSFeatureState::unknown), kLight);
    EXPECT_EQ(unknown.stateLabel, QStringLiteral("Unknown"));
    EXPECT_EQ(unknown.stateSymbol, QStringLiteral("questionmark.circle.fill"));
    EXPECT_EQ(unknown.iconColor, kLight.textSecondary());
    EXPECT_EQ(unknown.statusIndicatorColor, kLight.textSecondary());
    EXPECT_FALSE(unknown.showsIssueBox);
}

TEST(SecurityTest, IssueTextsAndAddresses)
{
    EXPECT_EQ(securityActionTitle("Firewall"), QStringLiteral("Enable Firewall"));
    EXPECT_EQ(securityActionTitle("ClamAV"), QStringLiteral("Open Settings"));
    EXPECT_EQ(securityIssueMessage("ClamAV"), QStringLiteral("This security feature is not active."));
    EXPECT_EQ(securityIssueMessage("firewall"), QStringLiteral("This security feature is not active."));
    EXPECT_EQ(securityIssueTitle("Disk Encryption"), QStringLiteral("Disk Encryption is disabled"));
    // Every protection this system checks has its own explanation, and none speaks of a Mac.
    for (const char* name : {"Firewall", "dm-crypt", "AppArmor", "SELinux", "Mandatory access control", "Secure Boot",
                             "Malware scanner"}) {
        const QString message = securityIssueMessage(QString::fromLatin1(name));
        EXPECT_FALSE(message.contains(QStringLiteral("Mac"))) << name;
        EXPECT_NE(message, QStringLiteral("This security feature is not active.")) << name;
    }
    auto network = feature("ufw", DSFeatureState::active);
    EXPECT_FALSE(securityShowsNetworkLink(network));
    // The row is known by what it checks, not by its name, which is the interface language's.
    network.humanName = QStringLiteral("Netzwerkschutz");
    network.networkProtection = true;
    EXPECT_TRUE(securityShowsNetworkLink(network));
    // On this platform none of the addresses can be opened, and the reason says so.
    // Only the host firewall has a button: it opens our Firewall pane; the others are set up elsewhere.
    EXPECT_EQ(securityActionSettingsPane(network), QStringLiteral("firewall"));
    for (const char* name : {"Secure Boot", "dm-crypt", "AppArmor", "Malware scanner", "ClamAV"})
        EXPECT_FALSE(securityActionSettingsPane(feature(name, DSFeatureState::inactive))) << name;
    EXPECT_TRUE(addressUnavailableReason(QStringLiteral("x-apple.systempreferences:")).has_value());
    EXPECT_TRUE(addressUnavailableReason(std::nullopt).has_value());
    EXPECT_FALSE(addressUnavailableReason(QStringLiteral("https://example.invalid/")).has_value());
    auto f = feature("ClamAV", DSFeatureState::active);
    EXPECT_EQ(securityTechnicalLine(f), QStringLiteral("ClamAV"));
    f.version = QStringLiteral("27500");
    EXPECT_EQ(securityTechnicalLine(f), QStringLiteral("ClamAV v27500"));
    EXPECT_TRUE(securityShowsNetworkLink(feature("Firewall", DSFeatureState::active)));
}

TEST(SecurityTest, GroupsKeepOrder)
{
    DSSecurityStatus s;
    auto a = feature("A", DSFeatureState::active);
    a.category = DSSecurityCategory::systemProtection;
    auto b = feature("B", DSFeatureState::active);
    b.category = DSSecurityCategory::malwareProtection;
    auto c = feature("C", DSFeatureState::active);
    c.category = DSSecurityCategory::systemProtection;
    s.features = {a, b, c};
    ASSERT_EQ(s.systemFeatures().size(), 2u);
    EXPECT_EQ(s.systemFeatures()[0].id, QStringLiteral("A"));
    EXPECT_EQ(s.systemFeatures()[1].id, QStringLiteral("C"));
    EXPECT_EQ(s.malwareFeatures().size(), 1u);
}

TEST(ProfileChipTest, Texts)
{
    const auto none = profileChipTexts(QStringLiteral("Developer"), std::nullopt);
    EXPECT_TRUE(none.nameLine.contains(QStringLiteral("Developer")));
    EXPECT_FALSE(none.evaluationLine.has_value());
    EXPECT_EQ(none.tooltip, L10n::string(QStringLiteral("profile.evaluatedForHelp")));
    const auto with = profileChipTexts(QStringLiteral("Writer"), QStringLiteral("Typical"));
    EXPECT_EQ(with.accessibleName, with.nameLine + QStringLiteral(", Typical"));
}

}  // namespace
}  // namespace tc
