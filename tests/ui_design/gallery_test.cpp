// Renders every component in light and dark to /tmp/ds-gallery-light.png and /tmp/ds-gallery-dark.png
// when TC_WRITE_GALLERY is set (a visual check, not a pixel comparison). Without the variable it still
// builds the gallery and renders it once, so every component paints at least once under the sanitizers.

#include "ui/design/action_hints.h"
#include "ui/design/badge.h"
#include "ui/design/button.h"
#include "ui/design/cards.h"
#include "ui/design/collapsible_section.h"
#include "ui/design/containers.h"
#include "ui/design/controls.h"
#include "ui/design/preflight_view.h"
#include "ui/design/profile_chip.h"
#include "ui/design/quick_wins.h"
#include "ui/design/receipt_toast.h"
#include "ui/design/safety.h"
#include "ui/design/security_section.h"
#include "ui/design/switch_control.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace tc {
namespace {

class GalleryChipSource : public DSProfileChipSource {
public:
    QString profileIcon() const override { return QStringLiteral("person.crop.circle"); }
    QString profileDisplayName() const override { return QStringLiteral("Developer"); }
    std::optional<QString> evaluation(const QString&) const override
    {
        return QStringLiteral("Memory pressure is typical for heavy development work.");
    }
};

class Page : public DSWidget {
public:
    Page() { setAutoFillBackground(false); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), colors().background());
    }
};

DSQuickWin sample(DSSafetyTier tier, DSQuickWinCategory cat, const QString& title, qint64 bytes)
{
    DSQuickWin q;
    q.title = title;
    q.description = QStringLiteral("Regenerated automatically the next time the tools need them.");
    q.category = cat;
    q.safetyTier = tier;
    q.impact.freedBytes = bytes;
    q.impactText = bytes > 0 ? QStringLiteral("%1 GB").arg(double(bytes) / 1e9, 0, 'f', 1) : QString();
    q.actionLabel = tier == DSSafetyTier::review ? QStringLiteral("Review") : QStringLiteral("Clean");
    return q;
}

DSSecurityStatus sampleSecurity()
{
    DSSecurityStatus s;
    auto add = [&](const char* name, const char* desc, const char* tech, DSSecurityCategory cat, const char* icon,
                   DSFeatureState state) {
        DSSecurityFeature f;
        f.id = QString::fromLatin1(tech);
        f.humanName = QString::fromLatin1(name);
        f.humanDescription = QString::fromLatin1(desc);
        f.technicalName = QString::fromLatin1(tech);
        f.category = cat;
        f.icon = QString::fromLatin1(icon);
        f.state = state;
        s.features.push_back(f);
    };
    add("Malware Protection", "Scans for known malware", "ClamAV", DSSecurityCategory::malwareProtection,
        "shield.fill", DSFeatureState::active);
    add("App Verification", "Checks apps before they open", "AppArmor", DSSecurityCategory::malwareProtection,
        "checkmark.seal.fill", DSFeatureState::unknown);
    add("Disk Encryption", "Encrypts the startup disk", "dm-crypt", DSSecurityCategory::systemProtection, "lock.fill",
        DSFeatureState::active);
    add("Network Protection", "Blocks incoming connections", "Firewall", DSSecurityCategory::systemProtection,
        "flame.fill", DSFeatureState::inactive);
    s.features[0].version = QStringLiteral("5272");
    s.features[0].lastUpdatedRelative = QStringLiteral("2 days ago");
    s.overallStatus = DSSecurityOverall::attention;
    s.summaryText = QStringLiteral("1 security feature needs attention.");
    return s;
}

// Builds one page holding every component.
std::unique_ptr<QWidget> buildGallery(GalleryChipSource* chipSource, DSBoolBinding* open, DSBoolBinding* closed)
{
    auto page = std::make_unique<Page>();
    auto* grid = new QGridLayout(page.get());
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(16);

    // Column 0: tokens-level components.
    auto* c0 = new QVBoxLayout();
    c0->setSpacing(12);
    auto* badges = new QHBoxLayout();
    badges->setSpacing(6);
    badges->addWidget(new DSBadge("Default", DSBadgeVariant::defaultVariant, QStringLiteral("checkmark.circle.fill")));
    badges->addWidget(new DSBadge("Secondary", DSBadgeVariant::secondary));
    badges->addWidget(new DSBadge("Outline", DSBadgeVariant::outline));
    badges->addWidget(new DSBadge("Destructive", DSBadgeVariant::destructive));
    badges->addWidget(new DSBadge("Success", DSBadgeVariant::success));
    badges->addWidget(new DSBadge("Warning", DSBadgeVariant::warning));
    badges->addStretch(1);
    c0->addLayout(badges);
    c0->addWidget(new DSEstimatedNote(QStringLiteral("Energy use is estimated from processor time and may differ "
                                                     "from what the battery reports.")));
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(6);
    buttons->addWidget(
        new DSButton("Primary", QStringLiteral("sparkles"), DSButtonVariant::primary, DSButtonSize::md, {}));
    buttons->addWidget(new DSButton("Secondary", std::nullopt, DSButtonVariant::secondary, DSButtonSize::sm, {}));
    buttons->addWidget(new DSButton("Outline", std::nullopt, DSButtonVariant::outline, DSButtonSize::md, {}));
    auto* hovered = new DSButton("Hovered", std::nullopt, DSButtonVariant::ghost, DSButtonSize::md, {});
    buttons->addWidget(hovered);
    buttons->addStretch(1);
    c0->addLayout(buttons);
    auto* buttons2 = new QHBoxLayout();
    buttons2->setSpacing(6);
    auto* loading =
        new DSButton("Loading", QStringLiteral("trash"), DSButtonVariant::destructive, DSButtonSize::lg, {});
    loading->setLoading(true);
    buttons2->addWidget(loading);
    auto* disabled = new DSButton("Disabled", QStringLiteral("trash"), DSButtonVariant::primary, DSButtonSize::lg, {});
    disabled->setDisabledState(true);
    buttons2->addWidget(disabled);
    buttons2->addWidget(new DSButton("Link", std::nullopt, DSButtonVariant::link, DSButtonSize::sm, {}));
    buttons2->addWidget(
        new DSButton("Settings", QStringLiteral("gear"), DSButtonVariant::outline, DSButtonSize::icon, {}));
    buttons2->addStretch(1);
    c0->addLayout(buttons2);
    c0->addWidget(new DSSystemBanner(DSBannerLevel::normal, "System is running smoothly", "No issues detected"));
    c0->addWidget(new DSSystemBanner(DSBannerLevel::monitoring, "Keeping an eye on memory", "Pressure rose recently"));
    c0->addWidget(new DSSystemBanner(DSBannerLevel::attention, "Needs your attention", "Disk almost full", true));
    std::vector<ActionHintItem> hints(2);
    hints[0].title = QStringLiteral("Open processes");
    hints[0].icon = QStringLiteral("chart.bar");
    hints[1].title = QStringLiteral("Startup items");
    hints[1].icon = QStringLiteral("power");
    hints[1].subtitle = QStringLiteral("3 enabled");
    c0->addWidget(new DSActionHintsBar(hints));
    auto* cardContent =
        new DSText(QStringLiteral("A plain card with 16 of padding."), DSFont::body(), token(&DSColors::textPrimary));
    c0->addWidget(new DSCard(cardContent, 16));
    QList<QWidget*> signalCards;
    signalCards << new DSSignalCard("cpu", "Processor", "Normal", DSSignalStateLevel::normal, "12%",
                                    "Plenty of headroom for your work right now.", false);
    signalCards << new DSSignalCard("memorychip", "Memory", "Elevated", DSSignalStateLevel::elevated, "78%",
                                    "Several large apps are holding memory; closing one would help a lot.", true);
    c0->addWidget(new DSSignalCardRow(signalCards));
    auto* stats = new QHBoxLayout();
    stats->addWidget(new DSStatCard("Download", "1.2 MB/s", std::nullopt, Trend{TrendDirection::up, "+4%"},
                                    QStringLiteral("arrow.down.circle"), StatusType::success,
                                    BaselineIndicator::normal));
    stats->addWidget(new DSStatCard("Upload", "84 KB/s", QStringLiteral("Steady over the last hour"),
                                    Trend{TrendDirection::neutral, ""}, QStringLiteral("arrow.up.circle"),
                                    StatusType::neutral));
    c0->addLayout(stats);
    c0->addWidget(
        new DSCollapsibleSection(open, "Top processes", QStringLiteral("By processor use"), QStringLiteral("cpu"),
                                 new DSText("Compiler   38%", DSFont::mono(), token(&DSColors::textPrimary))));
    auto* controls = new QHBoxLayout();
    controls->setSpacing(12);
    controls->addWidget(new DSSwitch(true));
    controls->addWidget(new DSSwitch(false));
    auto* offDisabled = new DSSwitch(true);
    offDisabled->setEnabled(false);
    controls->addWidget(offDisabled);
    controls->addWidget(new DSSegmentedControl({"Hour", "Day", "Week", "Month"}, 1));
    controls->addStretch(1);
    c0->addLayout(controls);
    auto* flowHost = new QWidget();
    auto* flow = new DSFlowLayout(flowHost, 6, 6);
    for (const char* tag : {"Development", "Video editing", "Music", "Gaming", "Office", "Photography", "Science",
                            "Streaming", "\U0001F1E9\U0001F1EA Germany", "\U0001F1EF\U0001F1F5 Japan"})
        flow->addWidget(new DSBadge(QString::fromUtf8(tag), DSBadgeVariant::outline));
    flowHost->setFixedWidth(420);
    flowHost->setFixedHeight(flow->heightForWidth(420));
    c0->addWidget(flowHost);
    c0->addWidget(new DSCollapsibleSection(closed, "Background services", std::nullopt, std::nullopt, new QWidget()));
    c0->addStretch(1);
    grid->addLayout(c0, 0, 0);

    // Column 1: action components.
    auto* c1 = new QVBoxLayout();
    c1->setSpacing(12);
    auto* safety = new QHBoxLayout();
    safety->addWidget(new DSSafetyBadge(DSSafetyTier::safe, false));
    safety->addWidget(new DSSafetyBadge(DSSafetyTier::review, false));
    safety->addWidget(new DSSafetyBadge(DSSafetyTier::dangerous, false));
    safety->addWidget(new DSSafetyBadge(DSSafetyTier::safe, true));
    safety->addWidget(new DSSafetyBadge(DSSafetyTier::review, true));
    safety->addWidget(new DSSafetyBadge(DSSafetyTier::dangerous, true));
    safety->addStretch(1);
    c1->addLayout(safety);
    c1->addWidget(new DSSafetyLegend());
    auto* qwRow = new QHBoxLayout();
    qwRow->addWidget(new DSQuickWinCard(
        sample(DSSafetyTier::review, DSQuickWinCategory::storage, "Clear developer caches", 2'400'000'000), {}, [] {}));
    auto* hoveredCard = new DSQuickWinCard(
        sample(DSSafetyTier::safe, DSQuickWinCategory::cleanup, "Empty old logs and temporary files", 50'000'000), {});
    qwRow->addWidget(hoveredCard);
    c1->addLayout(qwRow);
    c1->addWidget(new DSQuickWinCompact(
        sample(DSSafetyTier::dangerous, DSQuickWinCategory::memory, "Quit a heavy application", 0), {}));
    c1->addWidget(new DSRecommendedAction(
        sample(DSSafetyTier::safe, DSQuickWinCategory::storage, "Clear package manager caches", 1'800'000'000), {}));
    c1->addWidget(new DSRecommendedAction(
        sample(DSSafetyTier::review, DSQuickWinCategory::startup, "Review login items", 0), {}));
    c1->addWidget(new DSRecommendedActionCompact(
        sample(DSSafetyTier::safe, DSQuickWinCategory::performance, "Reduce background work", 0), {}));
    DSReceipt receipt;
    receipt.actionTitle = QStringLiteral("Cleaned developer caches");
    receipt.summaryText = QStringLiteral("2.4 GB moved to the Trash, 14 items cleaned");
    receipt.undoAvailable = true;
    c1->addWidget(new DSReceiptToast(receipt, {}, {}, nullptr, [] {}));
    receipt.status = DSReceiptStatus::failed;
    receipt.undoAvailable = false;
    receipt.summaryText = QStringLiteral("No changes");
    c1->addWidget(new DSReceiptToast(receipt, {}));
    auto* chipRow = new QHBoxLayout();
    chipRow->addWidget(new DSProfileChip(QStringLiteral("memory"), chipSource));
    chipRow->addWidget(new DSProfileChip(std::nullopt, chipSource));
    auto* switchOn = new DSSettingSwitch();
    switchOn->setChecked(true);
    chipRow->addWidget(switchOn);
    chipRow->addWidget(new DSSettingSwitch(true));
    auto* segments = new DSSettingSegments({{QStringLiteral("Above"), {}}, {QStringLiteral("Below"), {}}}, 150);
    segments->setCurrentIndexSilently(0);
    chipRow->addWidget(segments);
    chipRow->addStretch(1);
    c1->addLayout(chipRow);
    c1->addStretch(1);
    grid->addLayout(c1, 0, 1);

    // Column 2: pre-flight, empty state, table and security.
    auto* c2 = new QVBoxLayout();
    c2->setSpacing(12);
    DSActionPreflight pf;
    pf.actionTitle = QStringLiteral("Move 5 caches to the Trash");
    pf.description = QStringLiteral("These folders are rebuilt automatically. Applications may start a little "
                                    "slower the first time.");
    pf.safetyTier = DSSafetyTier::review;
    pf.impactText = QStringLiteral("2.4 GB");
    const DSAffectedItemType types[] = {DSAffectedItemType::cache, DSAffectedItemType::folder, DSAffectedItemType::file,
                                        DSAffectedItemType::app, DSAffectedItemType::process};
    for (int i = 0; i < 5; ++i) {
        DSAffectedItem item;
        item.id = QUuid::createUuid();
        item.name = QStringLiteral("~/.cache/tool-%1/a-rather-long-folder-name-that-gets-cut").arg(i);
        if (i != 2) item.sizeBytes = 480'000'000 + i;
        item.itemType = types[i];
        pf.itemsToProcess.push_back(item);
    }
    pf.warnings = {QStringLiteral("Close the editor before cleaning."),
                   QStringLiteral("Builds will take longer once.")};
    auto* preflight = new DSPreflightView(pf, {}, {});
    preflight->setFixedWidth(468);
    c2->addWidget(preflight);
    c2->addWidget(new DSTable(new DSEmptyState(QStringLiteral("app"), QStringLiteral("No applications"),
                                               QStringLiteral("Nothing is running that the system reports.")),
                              QStringLiteral("Applications")));
    auto* security = new DSSecuritySection(sampleSecurity());
    security->rows()[3]->setExpanded(true);
    security->rows()[0]->setExpanded(true);
    c2->addWidget(security);
    c2->addStretch(1);
    grid->addLayout(c2, 0, 2);

    for (QWidget* w : {static_cast<QWidget*>(hovered), static_cast<QWidget*>(hoveredCard)}) {
        static_cast<DSWidget*>(w)->setHovered(true);
        static_cast<DSWidget*>(w)->finishAnimations();
    }
    return page;
}

TEST(Gallery, RendersEveryComponentInBothAppearances)
{
    GalleryChipSource source;
    DSBoolBinding open(true), closed(false);
    auto page = buildGallery(&source, &open, &closed);
    page->resize(page->sizeHint().expandedTo(QSize(1500, 1500)));
    page->show();
    const bool write = qEnvironmentVariableIsSet("TC_WRITE_GALLERY");
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        DSAppearance::shared().setScheme(scheme);
        QImage img(page->size(), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        page->render(&img);
        EXPECT_FALSE(img.isNull());
        if (write) {
            const QString path = scheme == ColorScheme::dark ? QStringLiteral("/tmp/ds-gallery-dark.png")
                                                             : QStringLiteral("/tmp/ds-gallery-light.png");
            EXPECT_TRUE(img.save(path));
        }
    }
    DSAppearance::shared().setScheme(ColorScheme::light);
}

}  // namespace
}  // namespace tc
