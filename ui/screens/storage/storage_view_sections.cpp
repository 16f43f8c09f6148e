// The storage screen's sections: made once, drawn on every refresh.

#include "ui/screens/storage/storage_view.h"
#include "ui/screens/common/screen_shorthands.h"
#include "ui/screens/storage/storage_view_parts.h"

#include "core/format.h"
#include "core/l10n.h"
#include "diagnosis/policy/optimization_policy.h"
#include "diagnosis/profiles/profile_manager.h"
#include "monitoring/jobs/job_center.h"
#include "platform/async.h"
#include "platform/clock.h"
#include "platform/thread_pool.h"
#include "ui/design/badge.h"
#include "ui/design/button.h"
#include "ui/design/containers.h"
#include "ui/design/painting.h"
#include "ui/design/preflight_view.h"
#include "ui/design/primitives.h"
#include "ui/design/quick_wins.h"
#include "ui/design/receipt_toast.h"
#include "ui/design/safety.h"
#include "ui/screens/common/ds_inputs.h"
#include "ui/screens/common/receipt_toast_slot.h"
#include "ui/screens/storage/storage_breakdown_view.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tc {

using namespace tc::fmt;
using namespace storage_view_parts;

namespace storage_view_parts {

QString sizeMBGB(qint64 bytes) { return byteCount(bytes, ByteStyle::file, kUnitMB | kUnitGB); }

// A scroll area that shows what is behind it.
void clearBackground(QScrollArea* scroll)
{
    for (QWidget* w : {static_cast<QWidget*>(scroll), scroll->viewport()}) {
        QPalette p = w->palette();
        p.setColor(QPalette::Window, Qt::transparent);
        p.setColor(QPalette::Base, Qt::transparent);
        w->setPalette(p);
        w->setAutoFillBackground(false);
    }
}

}  // namespace storage_view_parts

namespace {
ColorRole role(StorageTone tone, double opacity = 1.0)
{
    return [tone, opacity](const DSColors& c) { return toneColor(tone, c, opacity); };
}

QWidget* column(QWidget* parent, QVBoxLayout** layout, int spacing)
{
    auto* w = new QWidget(parent);
    *layout = makeColumn(spacing);
    w->setLayout(*layout);
    return w;
}

// A card frame: surface, border, radius 8.
ScreenBox* cardFrame(QWidget* parent)
{
    auto* box = new ScreenBox([](const DSColors& c, bool) { return frame(c.surface(), c.border(), 8); }, parent);
    box->setHoverAnimation(-1);
    return box;
}

Task<void> runCommandTask(std::function<Task<CommandResult>(ApprovedCommand)> run, ApprovedCommand command,
                          std::function<void(CommandResult)> done)
{
    Task<CommandResult> pending = run(std::move(command));
    CommandResult result = co_await std::move(pending);
    done(std::move(result));
}
}  // namespace

// The usage bar: a track and a fill of the used fraction.
class UsageBarView : public DSWidget {
public:
    explicit UsageBarView(QWidget* parent) : DSWidget(parent)
    {
        setFixedHeight(8);
        setObjectName(QStringLiteral("usageBar"));
    }
    double fraction() const { return fraction_; }
    StorageTone tone() const { return tone_; }
    void setValue(double fraction, StorageTone tone)
    {
        fraction_ = std::clamp(std::isfinite(fraction) ? fraction : 0.0, 0.0, 1.0);
        tone_ = tone;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const DSColors c = colors();
        paintFrame(p, QRectF(rect()), frame(c.surfaceSecondary(), std::nullopt, 4));
        const double w = width() * fraction_;
        if (w > 0) paintFrame(p, QRectF(0, 0, w, height()), frame(toneColor(tone_, c), std::nullopt, 4));
    }

private:
    double fraction_ = 0;
    StorageTone tone_ = StorageTone::textSecondary;
};

// ---- Sections ----

QWidget* StorageView::makeHeader()
{
    QVBoxLayout* layout = nullptr;
    QWidget* section = named(column(content(), &layout, 8), "storageHeader");
    auto* titleRow = makeRow(12);
    pill_ = named(new ScreenBox({}, section), "healthPill");
    pill_->setHoverAnimation(-1);
    auto* pillRow = makeRow(4, QMargins(8, 4, 8, 4));
    pill_->setLayout(pillRow);
    pillDot_ = new ScreenBox({}, pill_);
    pillDot_->setHoverAnimation(-1);
    pillDot_->setFixedSize(8, 8);
    pillRow->addWidget(pillDot_);
    pillText_ = makeText({}, DSFont::small(), token(&DSColors::textSecondary), pill_, 1);
    pillRow->addWidget(pillText_);
    pill_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    titleRow->addWidget(pill_);
    titleRow->addWidget(makeText(l10n("storage.title"), DSFont::title(), token(&DSColors::textPrimary), section, 1), 1);
    layout->addLayout(titleRow);
    statusLine_ = named(makeText({}, DSFont::body(), token(&DSColors::textPrimary), section), "diskStatus");
    layout->addWidget(statusLine_);
    contextLine_ = named(makeText({}, DSFont::small(), token(&DSColors::textSecondary), section), "profileContext");
    contextLine_->setContentsMargins(0, 2, 0, 0);
    layout->addWidget(contextLine_);
    return section;
}

QWidget* StorageView::makeQuickWins()
{
    QVBoxLayout* layout = nullptr;
    quickWinsSection_ = named(column(content(), &layout, 12), "storageQuickWins");
    auto* header = makeRow(8);
    header->addWidget(new DSSymbol(QStringLiteral("sparkles"), 14, token(&DSColors::warning), quickWinsSection_));
    header->addWidget(
        makeText(l10n("quickWins.title"), DSFont::subheadline(), token(&DSColors::textPrimary), quickWinsSection_, 1));
    quickWinCount_ = new DSBadge(QStringLiteral("0"), DSBadgeVariant::secondary, std::nullopt, quickWinsSection_);
    header->addWidget(quickWinCount_);
    header->addStretch(1);
    layout->addLayout(header);
    layout->addWidget(
        makeText(l10n("storage.quickWinsDesc"), DSFont::caption(), token(&DSColors::textSecondary), quickWinsSection_));
    quickWinBody_ = new QWidget(quickWinsSection_);
    quickWinBody_->setLayout(makeColumn(12));
    layout->addWidget(quickWinBody_);
    quickWinsSection_->hide();
    return quickWinsSection_;
}

QWidget* StorageView::makeDiskHeader()
{
    QVBoxLayout* layout = nullptr;
    QWidget* section = named(column(content(), &layout, 12), "diskHeader");
    auto* tiles = makeRow(12);
    const DiskState empty = diskState(std::nullopt);
    for (const DiskTile& t : empty.tiles) {
        auto* tile =
            named(new ScreenBox([](const DSColors& c, bool) { return frame(c.surface(), c.border(), 6); }, section),
                  "diskTile");
        tile->setHoverAnimation(-1);
        auto* col = makeColumn(4, QMargins(12, 12, 12, 12));
        tile->setLayout(col);
        auto* titleRow = makeRow(4);
        titleRow->addWidget(new DSSymbol(t.symbol, 12, token(&DSColors::textSecondary), tile));
        titleRow->addWidget(
            makeText(L10n::string(t.titleKey), DSFont::small(), token(&DSColors::textSecondary), tile, 1), 1);
        col->addLayout(titleRow);
        Tile shown;
        shown.value = makeText(t.value, DSFont::subheadline(), token(&DSColors::textPrimary), tile, 1);
        col->addWidget(shown.value);
        if (t.subtitle) {
            shown.subtitle = makeText(QStringLiteral(" "), DSFont::small(), token(&DSColors::textTertiary), tile, 1);
            col->addWidget(shown.subtitle);
        } else {
            col->addStretch(1);
        }
        tiles->addWidget(tile, 1);
        tiles_.push_back(shown);
    }
    layout->addLayout(tiles);
    usageBar_ = new UsageBarView(section);
    layout->addWidget(usageBar_);
    return section;
}

QWidget* StorageView::makeBreakdown()
{
    if (env_.diskUsage)
        return new StorageBreakdownView(
            {env_.diskUsage, env_.diskAccess, services_.trash, services_.revealer, services_.home, services_.jobs},
            content());
    auto* card = named(cardFrame(content()), "storageBreakdown");
    auto* layout = makeColumn(0, QMargins(16, 16, 16, 16));
    card->setLayout(layout);
    layout->addWidget(new DSEmptyState(QStringLiteral("chart.pie"), l10n("storage.breakdownPending"),
                                       l10n("storage.breakdownPendingDesc"), card));
    return card;
}

QWidget* StorageView::makeChipRow()
{
    auto* section = named(new QWidget(content()), "quickActions");
    auto* row = makeRow(8);
    section->setLayout(row);
    row->addStretch(1);
    chipRows_ = std::make_unique<KeyedRows<QString, QuickActionChipView>>(row);
    return section;
}

QWidget* StorageView::makeStatusRow()
{
    auto* section = named(new QWidget(content()), "statusRow");
    auto* row = makeRow(6);
    section->setLayout(row);
    auto* picker =
        named(new ScreenBox([](const DSColors& c, bool) { return frame(c.surface(), c.border(), 4); }, section),
              "periodPicker");
    picker->setHoverAnimation(-1);
    auto* pickerRow = makeRow(0, QMargins(1, 1, 1, 1));
    picker->setLayout(pickerRow);
    for (TimePeriod period : allTimePeriods()) {
        auto* button = new ScreenBox({}, picker);
        button->setObjectName(QStringLiteral("period-") + periodLabel(period));
        button->setHoverAnimation(-1);
        auto* inner = makeRow(0, QMargins(8, 4, 8, 4));
        button->setLayout(inner);
        inner->addWidget(makeText(periodShownLabel(period), DSFont::small(), token(&DSColors::textTertiary), button, 1));
        button->setOnClick([this, period] {
            animatePeriod_ = true;  // a click fades the picker to the new period
            setSelectedPeriod(period);
            animatePeriod_ = false;
        });
        pickerRow->addWidget(button);
        periodButtons_.push_back(button);
    }
    periodFade_ = new SelectionFade(kSelectionFadeMs, picker);
    connect(periodFade_, &SelectionFade::changed, this, [this] { paintPeriodPicker(); });
    picker->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(picker);
    row->addStretch(1);
    scanSpinner_ = new DSSpinner(10, 0.5, token(&DSColors::textTertiary), section);
    row->addWidget(scanSpinner_);
    scanText_ = named(makeText({}, DSFont::small(), token(&DSColors::textTertiary), section, 1), "scanStatus");
    row->addWidget(scanText_);
    baselineDot_ = makeText(QStringLiteral("·"), DSFont::small(), token(&DSColors::textTertiary), section, 1);
    row->addWidget(baselineDot_);
    baselineNote_ = named(
        makeText(l10n("storage.collectingBaseline"), DSFont::small(), tokenAt(&DSColors::warning, 0.8), section, 1),
        "baselineNote");
    row->addWidget(baselineNote_);
    return section;
}

QWidget* StorageView::makeSafeToClean()
{
    QVBoxLayout* layout = nullptr;
    safeSection_ = named(column(content(), &layout, 12), "safeToClean");
    auto* header = makeRow(8);
    header->addWidget(new DSSymbol(QStringLiteral("checkmark.shield"), 14, token(&DSColors::success), safeSection_));
    header->addWidget(
        makeText(l10n("storage.safeToClean"), DSFont::subheadline(), token(&DSColors::textPrimary), safeSection_, 1));
    header->addStretch(1);
    safeTotal_ = named(makeText({}, DSFont::bodyMedium(), token(&DSColors::success), safeSection_, 1), "safeTotal");
    header->addWidget(safeTotal_);
    layout->addLayout(header);
    layout->addWidget(
        makeText(l10n("storage.safeToCleanDesc"), DSFont::caption(), token(&DSColors::textSecondary), safeSection_));

    banner_ = named(new ScreenBox(
                        [](const DSColors& c, bool) {
                            const bool dark = DSAppearance::shared().scheme() == ColorScheme::dark;
                            return frame(withOpacity(c.success(), dark ? 0.1 : 0.05), withOpacity(c.success(), 0.3), 8);
                        },
                        safeSection_),
                    "cleanAllBanner");
    banner_->setHoverAnimation(-1);
    auto* bannerRow = makeRow(12, QMargins(16, 16, 16, 16));
    banner_->setLayout(bannerRow);
    auto* circle = new ScreenBox(
        [](const DSColors& c, bool) { return frame(withOpacity(c.success(), 0.15), std::nullopt, -1); }, banner_);
    circle->setHoverAnimation(-1);
    circle->setFixedSize(44, 44);
    auto* circleLayout = makeRow(0);
    circle->setLayout(circleLayout);
    bannerIcon_ = new DSSymbol(QStringLiteral("sparkles"), 18, token(&DSColors::success), circle);
    bannerSpinner_ = new DSSpinner(20, 0.8, token(&DSColors::success), circle);
    circleLayout->addWidget(bannerIcon_, 0, Qt::AlignCenter);
    circleLayout->addWidget(bannerSpinner_, 0, Qt::AlignCenter);
    bannerSpinner_->hide();
    bannerRow->addWidget(circle);
    auto* bannerTexts = makeColumn(2);
    bannerTexts->addWidget(
        makeText(l10n("storage.cleanAllSafe"), DSFont::bodySemibold(), token(&DSColors::textPrimary), banner_, 1));
    bannerSubtitle_ = makeText({}, DSFont::caption(), token(&DSColors::textSecondary), banner_, 1);
    bannerTexts->addWidget(bannerSubtitle_);
    bannerRow->addLayout(bannerTexts, 1);
    bannerRow->addWidget(
        new DSSymbol(QStringLiteral("arrow.right.circle.fill"), 24, token(&DSColors::success), banner_));
    banner_->setOnClick([this] { openCleanAllSheet(); });
    layout->addWidget(banner_);

    auto* groups = new QWidget(safeSection_);
    auto* groupsLayout = makeColumn(12);
    groups->setLayout(groupsLayout);
    layout->addWidget(groups);
    groupRows_ = std::make_unique<KeyedRows<QUuid, CleanableGroupRowView>>(groupsLayout);
    auto* legend = new DSSafetyLegend(safeSection_);
    legend->setContentsMargins(0, 8, 0, 0);
    layout->addWidget(legend);
    safeSection_->hide();
    return safeSection_;
}

QWidget* StorageView::makeWorkflows()
{
    QVBoxLayout* layout = nullptr;
    QWidget* section = named(column(content(), &layout, 12), "developerWorkflows");
    layout->addWidget(
        makeText(l10n("storage.activeWorkflows"), DSFont::bodySemibold(), token(&DSColors::textPrimary), section));

    auto* empty = named(cardFrame(section), "workflowsEmpty");
    auto* emptyLayout = makeColumn(12, QMargins(24, 24, 24, 24));
    empty->setLayout(emptyLayout);
    emptyLayout->addWidget(
        new DSSymbol(QStringLiteral("folder.badge.gearshape"), 32, token(&DSColors::textTertiary), empty), 0,
        Qt::AlignHCenter);
    emptyLayout->addWidget(
        makeText(l10n("storage.noWorkflows"), DSFont::bodyMedium(), token(&DSColors::textPrimary), empty, 1), 0,
        Qt::AlignHCenter);
    auto* emptyDesc =
        makeText(l10n("storage.noWorkflowsDesc"), DSFont::small(), token(&DSColors::textSecondary), empty);
    emptyDesc->setTextAlignment(Qt::AlignHCenter);
    emptyLayout->addWidget(emptyDesc);
    auto* scan = new DSButton(
        l10n("actions.scan"), QStringLiteral("arrow.triangle.2.circlepath"), DSButtonVariant::secondary,
        DSButtonSize::sm,
        [this] {
            if (services_.scan) services_.scan->startWorkflowScan(true);
        },
        empty);
    scan->setObjectName(QStringLiteral("workflowsScan"));
    emptyLayout->addWidget(scan, 0, Qt::AlignHCenter);
    layout->addWidget(empty);
    emptyWorkflows_ = empty;

    auto* scanning = named(cardFrame(section), "workflowsScanning");
    auto* scanningLayout = makeColumn(12, QMargins(24, 24, 24, 24));
    scanning->setLayout(scanningLayout);
    auto* pill = new ScreenBox(
        [](const DSColors& c, bool) { return frame(withOpacity(c.primary(), 0.1), std::nullopt, 4); }, scanning);
    pill->setHoverAnimation(-1);
    auto* pillRow = makeRow(8, QMargins(8, 8, 8, 8));
    pill->setLayout(pillRow);
    pillRow->addWidget(new DSSpinner(16, 0.8, token(&DSColors::textSecondary), pill));
    pillRow->addWidget(
        makeText(l10n("storage.scanningWorkflows"), DSFont::small(), token(&DSColors::textSecondary), pill, 1));
    scanningLayout->addWidget(pill, 0, Qt::AlignHCenter);
    scanningLayout->addWidget(
        new DSSymbol(QStringLiteral("magnifyingglass"), 32, token(&DSColors::textTertiary), scanning), 0,
        Qt::AlignHCenter);
    scanningLayout->addWidget(
        makeText(l10n("status.scanning"), DSFont::bodyMedium(), token(&DSColors::textPrimary), scanning, 1), 0,
        Qt::AlignHCenter);
    auto* scanningDesc =
        makeText(l10n("storage.scanningDesc"), DSFont::small(), token(&DSColors::textSecondary), scanning);
    scanningDesc->setTextAlignment(Qt::AlignHCenter);
    scanningLayout->addWidget(scanningDesc);
    layout->addWidget(scanning);
    scanningCard_ = scanning;

    auto* body = new QWidget();
    auto* bodyLayout = makeColumn(0);
    body->setLayout(bodyLayout);
    workflowTable_ = named(new DSTable(body, std::nullopt, section), "workflowList");
    layout->addWidget(workflowTable_);
    workflowRows_ = std::make_unique<KeyedRows<QString, DetectedWorkflowRowView>>(bodyLayout);
    return section;
}

void StorageView::drawHeader()
{
    const DiskState s = diskState(disk_);
    const StorageTone tone = s.health.tone;
    pill_->setFrame([tone](const DSColors& c, bool) { return frame(toneColor(tone, c, 0.15), std::nullopt, -1); });
    pillDot_->setFrame([tone](const DSColors& c, bool) { return frame(toneColor(tone, c), std::nullopt, -1); });
    pillText_->setText(L10n::string(s.health.labelKey));
    pillText_->setColorRole(role(tone));
    statusLine_->setText(s.statusText);
    const UserProfile profile = env_.profiles ? env_.profiles->currentProfile() : UserProfile::general();
    const std::optional<QString> context = profileContextText(workflows_, profile);
    contextLine_->setVisible(context.has_value());
    contextLine_->setText(context.value_or(QString()));
    for (std::size_t i = 0; i < tiles_.size() && i < s.tiles.size(); ++i) {
        tiles_[i].value->setText(s.tiles[i].value);
        if (tiles_[i].subtitle)
            tiles_[i].subtitle->setText(s.tiles[i].subtitle->isEmpty() ? QStringLiteral(" ") : *s.tiles[i].subtitle);
    }
    usageBar_->setValue(s.usedFraction, s.barTone);
}

void StorageView::drawQuickWins()
{
    const std::vector<QuickWin> wins = disk_ ? quickWins_ : std::vector<QuickWin>{};
    quickWinsSection_->setVisible(!wins.empty());
    quickWinCount_->setText(QString::number(wins.size()));
    // A quick win's card has nothing to refresh: a changed text gets a new card. Cards are made again only
    // when what they show changed.
    QStringList keys;
    for (const QuickWin& win : wins) {
        const DSQuickWin shown = toDSQuickWin(win);
        keys << shown.title + QLatin1Char('\n') + shown.description + QLatin1Char('\n') + shown.impactText;
    }
    if (keys == shownQuickWinKeys_) return;
    shownQuickWinKeys_ = keys;
    auto* layout = static_cast<QVBoxLayout*>(quickWinBody_->layout());
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    if (wins.empty()) return;
    // A click runs the quick win of its position as it is at the time of the click.
    const auto winAt = [this](std::size_t i) -> std::optional<QuickWin> {
        if (i < quickWins_.size()) return quickWins_[i];
        return std::nullopt;
    };
    auto* recommended = new DSRecommendedAction(
        toDSQuickWin(wins.front()),
        [this, winAt] {
            if (auto w = winAt(0)) executeQuickWin(*w);
        },
        [this, winAt] {
            if (auto w = winAt(0)) showPreflight(*w);
        },
        quickWinBody_);
    recommended->setObjectName(QStringLiteral("recommendedAction"));
    layout->addWidget(recommended);
    if (wins.size() < 2) return;
    auto* scroll = new QScrollArea(quickWinBody_);
    scroll->setObjectName(QStringLiteral("quickWinCards"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    clearBackground(scroll);
    auto* strip = new QWidget();
    strip->setAutoFillBackground(false);
    auto* row = makeRow(12);
    strip->setLayout(row);
    for (std::size_t i = 1; i < wins.size(); ++i) {
        auto* card = new DSQuickWinCard(
            toDSQuickWin(wins[i]),
            [this, winAt, i] {
                if (auto w = winAt(i)) executeQuickWin(*w);
            },
            [this, winAt, i] {
                if (auto w = winAt(i)) showPreflight(*w);
            },
            strip);
        card->setFixedWidth(240);
        row->addWidget(card);
    }
    row->addStretch(1);
    // Cards of one height, the strip exactly as high (no scroll indicators: it scrolls sideways by wheel).
    int cardHeight = 0;
    for (DSQuickWinCard* card : strip->findChildren<DSQuickWinCard*>())
        cardHeight =
            std::max(cardHeight, card->hasHeightForWidth() ? card->heightForWidth(240) : card->sizeHint().height());
    for (DSQuickWinCard* card : strip->findChildren<DSQuickWinCard*>()) card->setFixedHeight(cardHeight);
    scroll->setWidget(strip);
    scroll->setFixedHeight(cardHeight);
    layout->addWidget(scroll);
}

void StorageView::drawChips()
{
    chipRows_->sync(
        quickActions(), [](const storage::QuickAction& a) { return a.id(); },
        [this](const storage::QuickAction&) { return new QuickActionChipView(content()); },
        [this](QuickActionChipView* chip, const storage::QuickAction& action, std::size_t) {
            chip->fill(action, [this, action] { performQuickAction(action); });
        });
}

void StorageView::paintPeriodPicker()
{
    for (std::size_t i = 0; i < periodButtons_.size(); ++i) {
        const double w = periodFade_->weight(periodLabel(allTimePeriods()[i]));
        periodButtons_[i]->setFrame([w](const DSColors& c, bool) {
            return frame(mixColors(QColor(Qt::transparent), c.surfaceSecondary(), w), std::nullopt, 3);
        });
        if (auto* label = periodButtons_[i]->findChild<DSText*>())
            label->setColorRole([w](const DSColors& c) { return mixColors(c.textTertiary(), c.textPrimary(), w); });
    }
}

void StorageView::drawStatusRow()
{
    periodFade_->select(periodLabel(selectedPeriod_), animatePeriod_);
    paintPeriodPicker();
    WorkflowScanSource* scan = services_.scan;
    const ScanStatusLine line =
        scanStatusLine(scan && scan->isScanningWorkflows(), scan ? scan->scanStatusText() : std::nullopt,
                       scan ? scan->lastScanAgeText() : std::nullopt, historyDays_, selectedPeriod_);
    scanSpinner_->setVisible(line.kind == ScanStatusLine::Kind::scanning);
    scanText_->setText(line.text);
    baselineDot_->setVisible(line.showsBaselineNote);
    baselineNote_->setVisible(line.showsBaselineNote);
}

void StorageView::drawSafeToClean()
{
    const std::vector<CleanableGroup> shown = shownGroups();
    const bool visible = disk_ && !shown.empty();
    safeSection_->setVisible(visible);
    if (!visible) {
        // The dialogs belong to this section: gone with it.
        closeGroupDialogs();
    }
    const qint64 safe = safeBytes(groups_);
    const std::vector<CleanableGroup> safeList = safeGroups(groups_);
    safeTotal_->setVisible(safe >= 1);
    safeTotal_->setText(sizeMBGB(safe));
    banner_->setVisible(safe >= 1 && !safeList.empty());
    bannerSubtitle_->setText(L10n::format(QStringLiteral("storage.freeInstantly"), {L10n::arg(sizeMBGB(safe))}));
    banner_->setClickEnabled(!isCleaningAllSafe_);
    bannerSpinner_->setVisible(isCleaningAllSafe_);
    bannerIcon_->setVisible(!isCleaningAllSafe_);
    groupRows_->sync(
        visible ? shown : std::vector<CleanableGroup>{}, [](const CleanableGroup& g) { return g.id; },
        [this](const CleanableGroup&) {
            return new CleanableGroupRowView([this](const QString& path) { revealPath(path); }, safeSection_);
        },
        [this](CleanableGroupRowView* row, const CleanableGroup& group, std::size_t) {
            row->fill(
                group, [this, group] { requestCleanGroup(CleanableGroup(group)); },
                [this](const CleanableItem& item) { requestDeleteItem(item); });
        });
}

void StorageView::drawWorkflows()
{
    WorkflowScanSource* scan = services_.scan;
    const bool scanning = scan && scan->isScanningWorkflows();
    const WorkflowsContent shown = workflowsContent(scan && scan->needsWorkflowScan(), scanning, !workflows_.empty());
    emptyWorkflows_->setVisible(shown == WorkflowsContent::emptyState);
    scanningCard_->setVisible(shown == WorkflowsContent::scanningCard);
    const bool list = shown == WorkflowsContent::list && !workflows_.empty();
    workflowTable_->setVisible(list);
    const OptimizationPolicy policy = env_.profiles ? OptimizationPolicy::forCurrentProfile(*env_.profiles)
                                                    : OptimizationPolicy::forProfileId(UserProfile::general().id);
    const std::vector<DetectedWorkflow> ordered =
        list ? orderedWorkflows(workflows_, policy) : std::vector<DetectedWorkflow>{};
    const std::optional<QString> focus = mostRelevantWorkflowId();
    const bool refining = scan && scan->isRefining();
    const std::size_t count = ordered.size();
    workflowRows_->sync(
        ordered, [](const DetectedWorkflow& w) { return w.id; },
        [this](const DetectedWorkflow&) {
            WorkflowRowServices rs;
            rs.home = services_.home;
            rs.reveal = [this](const QString& path) { revealPath(path); };
            rs.measureSubfolders = [measure = services_.topSubfolders](
                                       const QString& path, std::function<void(std::vector<Subfolder>)> done) {
                dispatchGlobal(QoS::userInitiated, [measure, path, done = std::move(done)] {
                    std::vector<Subfolder> list = measure ? measure(path) : std::vector<Subfolder>{};
                    MainExecutor::post([done, list = std::move(list)]() mutable { done(std::move(list)); });
                });
            };
            rs.runCommand = [this](const ApprovedCommand& command, std::function<void(CommandResult)> done) {
                if (!services_.runCommand) return;
                QPointer<StorageView> guard(this);
                spawn(runCommandTask(services_.runCommand, command,
                                     [guard, done = std::move(done)](CommandResult result) {
                                         const bool ran = result.success;
                                         done(std::move(result));
                                         if (guard && ran) guard->measureWorkflowsAgain();
                                     }));
            };
            rs.cleanDerivedData = [this](const QString& path) { confirmDerivedDataCleanup(path); };
            return new DetectedWorkflowRowView(std::move(rs), workflowTable_);
        },
        [this, focus, refining, count](DetectedWorkflowRowView* row, const DetectedWorkflow& w, std::size_t index) {
            DetectedWorkflowRowView::Inputs in;
            in.workflow = w;
            in.period = selectedPeriod_;
            in.isExpanded = expandedWorkflow_ == w.id;
            in.isMostRelevant = focus == w.id;
            in.isRefining = refining;
            in.showDivider = index + 1 < count;
            const QString id = w.id;
            row->fill(
                in, [this, id] { toggleWorkflow(id); }, animateWorkflows_);
        });
}

}  // namespace tc
