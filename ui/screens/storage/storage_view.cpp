#include "ui/screens/storage/storage_view.h"
#include "ui/screens/common/screen_shorthands.h"
#include "ui/screens/storage/storage_settings_view.h"

#include "core/format.h"
#include "core/l10n.h"
#include "diagnosis/policy/optimization_policy.h"
#include "diagnosis/profiles/profile_manager.h"
#include "monitoring/jobs/job_center.h"
#include "platform/async.h"
#include "platform/clock.h"
#include "platform/path_text.h"
#include "platform/reveal.h"
#include "platform/thread_pool.h"
#include "storage/growth/growth_cleanup.h"
#include "ui/design/badge.h"
#include "ui/design/button.h"
#include "ui/design/confirmation.h"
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

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace tc {

using namespace tc::fmt;

namespace {
QString sizeMBGB(qint64 bytes) { return byteCount(bytes, ByteStyle::file, kUnitMB | kUnitGB); }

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

// A card frame: surface, border, radius 8.
ScreenBox* cardFrame(QWidget* parent)
{
    auto* box = new ScreenBox([](const DSColors& c, bool) { return frame(c.surface(), c.border(), 8); }, parent);
    box->setHoverAnimation(-1);
    return box;
}

// The moves of one run, in order, off the UI thread. Each listed path is checked right before its move.
TrashMove moveListed(TrashMover* trash, const QString& path, const QString& home)
{
    if (!trash || !trashTargetAllowed(path, home))
        return {};
    return trash->moveItemToTrash(pathBytes(path));
}

Task<void> runQuickWin(QPointer<StorageView> view, std::shared_ptr<QuickWinEngine> engine, QuickWin win)
{
    Task<ActionReceipt> pending = engine->execute(win);
    ActionReceipt receipt = co_await std::move(pending);
    if (view)
        view->showReceipt(receipt);
}

Task<void> loadPreflight(QPointer<StorageView> view, std::shared_ptr<QuickWinEngine> engine, QuickWin win,
                         std::function<void(const ActionPreflight&)> open)
{
    Task<ActionPreflight> pending = engine->preflight(win);
    ActionPreflight preflight = co_await std::move(pending);
    if (view)
        open(preflight);
}

Task<void> runReceiptJob(QPointer<StorageView> view, JobCenter* jobs, QString title, JobBody<ActionReceipt> body)
{
    Task<std::optional<ActionReceipt>> pending = jobs->runReceiptJob(JobKind::cleanup, std::move(title), std::move(body));
    std::optional<ActionReceipt> receipt = co_await std::move(pending);
    if (view && receipt)
        view->showReceipt(*receipt);
}

Task<void> runCommandTask(std::function<Task<CommandResult>(ApprovedCommand)> run, ApprovedCommand command,
                          std::function<void(CommandResult)> done)
{
    Task<CommandResult> pending = run(std::move(command));
    CommandResult result = co_await std::move(pending);
    done(std::move(result));
}

Task<void> deleteDirectoryTask(std::function<Task<CommandResult>(QString)> remove, QString path,
                               std::function<void(CommandResult)> done)
{
    Task<CommandResult> pending = remove(std::move(path));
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
        if (w > 0)
            paintFrame(p, QRectF(0, 0, w, height()), frame(toneColor(tone_, c), std::nullopt, 4));
    }

private:
    double fraction_ = 0;
    StorageTone tone_ = StorageTone::textSecondary;
};

StorageView::StorageView(ScreenEnvironment env, StorageServices services, QWidget* parent)
    : ScreenPage(parent), env_(std::move(env)), services_(std::move(services)), engine_(env_.quickWins),
      inFlight_(std::make_shared<InFlight>())
{
    setObjectName(QStringLiteral("storageScreen"));
    if (!engine_)
        engine_ = std::make_shared<QuickWinEngine>();
    if (!services_.jobs)
        services_.jobs = &JobCenter::shared();
    receipts_ = new ReceiptPresenter(env_.clock ? *env_.clock : Clock::system(), this);
    toastSlot_.emplace(*receipts_, *this);
    connect(receipts_, &ReceiptPresenter::changed, this, [this] {
        syncToast();
        // Every redraw derives the groups again (new ids, so expanded group rows close).
        requestRefresh();
    });

    addSection(makeHeader());
    addSection(makeQuickWins());
    addSection(makeDiskHeader());
    addSection(makeBreakdown());
    addSection(makeChipRow());
    addSection(makeStatusRow());
    addSection(makeSafeToClean());
    addSection(makeWorkflows());

    if (env_.data)
        connect(env_.data, &ScreenData::changed, this, &ScreenPage::requestRefresh);
    if (env_.profiles)
        connect(env_.profiles, &ProfileManager::currentProfileChanged, this, &ScreenPage::requestRefresh);
    if (services_.scan)
        connect(services_.scan, &WorkflowScanSource::changed, this, &ScreenPage::requestRefresh);
    refreshNow();
}

struct StorageView::InFlight {
    std::mutex mutex;
    std::condition_variable done;
    int count = 0;
};

StorageView::~StorageView()
{
    std::unique_lock lock(inFlight_->mutex);
    inFlight_->done.wait_for(lock, std::chrono::seconds(10), [this] { return inFlight_->count == 0; });
}

double StorageView::usedFraction() const { return diskState(disk_).usedFraction; }

std::optional<QString> StorageView::mostRelevantWorkflowId() const
{
    const UserProfile profile = env_.profiles ? env_.profiles->currentProfile() : UserProfile::general();
    return tc::mostRelevantWorkflowId(workflows_, selectedPeriod_, profile);
}

std::vector<storage::QuickAction> StorageView::quickActions() const
{
    return storage::quickActions(workflows_, mostRelevantWorkflowId(), hasOverrides_,
                                 services_.scan && services_.scan->isScanningWorkflows());
}

CleanableGroupRowView* StorageView::groupRow(CleanableCategory category) const
{
    for (const CleanableGroup& g : groups_)
        if (g.category == category)
            return groupRows_->widget(g.id);
    return nullptr;
}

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
    header->addWidget(makeText(l10n("quickWins.title"), DSFont::subheadline(), token(&DSColors::textPrimary), quickWinsSection_, 1));
    quickWinCount_ = new DSBadge(QStringLiteral("0"), DSBadgeVariant::secondary, std::nullopt, quickWinsSection_);
    header->addWidget(quickWinCount_);
    header->addStretch(1);
    layout->addLayout(header);
    layout->addWidget(makeText(l10n("storage.quickWinsDesc"), DSFont::caption(), token(&DSColors::textSecondary), quickWinsSection_));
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
        auto* tile = named(new ScreenBox([](const DSColors& c, bool) { return frame(c.surface(), c.border(), 6); }, section), "diskTile");
        tile->setHoverAnimation(-1);
        auto* col = makeColumn(4, QMargins(12, 12, 12, 12));
        tile->setLayout(col);
        auto* titleRow = makeRow(4);
        titleRow->addWidget(new DSSymbol(t.symbol, 12, token(&DSColors::textSecondary), tile));
        titleRow->addWidget(makeText(L10n::string(t.titleKey), DSFont::small(), token(&DSColors::textSecondary), tile, 1), 1);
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
        return new StorageBreakdownView({env_.diskUsage, env_.diskAccess, services_.trash, services_.revealer, services_.home},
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
    auto* picker = named(new ScreenBox([](const DSColors& c, bool) { return frame(c.surface(), c.border(), 4); }, section), "periodPicker");
    picker->setHoverAnimation(-1);
    auto* pickerRow = makeRow(0, QMargins(1, 1, 1, 1));
    picker->setLayout(pickerRow);
    for (TimePeriod period : allTimePeriods()) {
        auto* button = new ScreenBox({}, picker);
        button->setObjectName(QStringLiteral("period-") + periodLabel(period));
        button->setHoverAnimation(-1);
        auto* inner = makeRow(0, QMargins(8, 4, 8, 4));
        button->setLayout(inner);
        inner->addWidget(makeText(periodLabel(period), DSFont::small(), token(&DSColors::textTertiary), button, 1));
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
    baselineNote_ = named(makeText(l10n("storage.collectingBaseline"), DSFont::small(), tokenAt(&DSColors::warning, 0.8), section, 1),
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
    header->addWidget(makeText(l10n("storage.safeToClean"), DSFont::subheadline(), token(&DSColors::textPrimary), safeSection_, 1));
    header->addStretch(1);
    safeTotal_ = named(makeText({}, DSFont::bodyMedium(), token(&DSColors::success), safeSection_, 1), "safeTotal");
    header->addWidget(safeTotal_);
    layout->addLayout(header);
    layout->addWidget(makeText(l10n("storage.safeToCleanDesc"), DSFont::caption(), token(&DSColors::textSecondary), safeSection_));

    banner_ = named(new ScreenBox([](const DSColors& c, bool) {
                        const bool dark = DSAppearance::shared().scheme() == ColorScheme::dark;
                        return frame(withOpacity(c.success(), dark ? 0.1 : 0.05), withOpacity(c.success(), 0.3), 8);
                    }, safeSection_),
                    "cleanAllBanner");
    banner_->setHoverAnimation(-1);
    auto* bannerRow = makeRow(12, QMargins(16, 16, 16, 16));
    banner_->setLayout(bannerRow);
    auto* circle = new ScreenBox([](const DSColors& c, bool) { return frame(withOpacity(c.success(), 0.15), std::nullopt, -1); }, banner_);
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
    bannerTexts->addWidget(makeText(l10n("storage.cleanAllSafe"), DSFont::bodySemibold(), token(&DSColors::textPrimary), banner_, 1));
    bannerSubtitle_ = makeText({}, DSFont::caption(), token(&DSColors::textSecondary), banner_, 1);
    bannerTexts->addWidget(bannerSubtitle_);
    bannerRow->addLayout(bannerTexts, 1);
    bannerRow->addWidget(new DSSymbol(QStringLiteral("arrow.right.circle.fill"), 24, token(&DSColors::success), banner_));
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
    layout->addWidget(makeText(l10n("storage.activeWorkflows"), DSFont::bodySemibold(), token(&DSColors::textPrimary), section));

    auto* empty = named(cardFrame(section), "workflowsEmpty");
    auto* emptyLayout = makeColumn(12, QMargins(24, 24, 24, 24));
    empty->setLayout(emptyLayout);
    emptyLayout->addWidget(new DSSymbol(QStringLiteral("folder.badge.gearshape"), 32, token(&DSColors::textTertiary), empty), 0, Qt::AlignHCenter);
    emptyLayout->addWidget(makeText(l10n("storage.noWorkflows"), DSFont::bodyMedium(), token(&DSColors::textPrimary), empty, 1), 0, Qt::AlignHCenter);
    auto* emptyDesc = makeText(l10n("storage.noWorkflowsDesc"), DSFont::small(), token(&DSColors::textSecondary), empty);
    emptyDesc->setTextAlignment(Qt::AlignHCenter);
    emptyLayout->addWidget(emptyDesc);
    auto* scan = new DSButton(l10n("actions.scan"), QStringLiteral("arrow.triangle.2.circlepath"), DSButtonVariant::secondary,
                              DSButtonSize::sm, [this] {
                                  if (services_.scan)
                                      services_.scan->startWorkflowScan(true);
                              }, empty);
    scan->setObjectName(QStringLiteral("workflowsScan"));
    emptyLayout->addWidget(scan, 0, Qt::AlignHCenter);
    layout->addWidget(empty);
    emptyWorkflows_ = empty;

    auto* scanning = named(cardFrame(section), "workflowsScanning");
    auto* scanningLayout = makeColumn(12, QMargins(24, 24, 24, 24));
    scanning->setLayout(scanningLayout);
    auto* pill = new ScreenBox([](const DSColors& c, bool) { return frame(withOpacity(c.primary(), 0.1), std::nullopt, 4); }, scanning);
    pill->setHoverAnimation(-1);
    auto* pillRow = makeRow(8, QMargins(8, 8, 8, 8));
    pill->setLayout(pillRow);
    pillRow->addWidget(new DSSpinner(16, 0.8, token(&DSColors::textSecondary), pill));
    pillRow->addWidget(makeText(l10n("storage.scanningWorkflows"), DSFont::small(), token(&DSColors::textSecondary), pill, 1));
    scanningLayout->addWidget(pill, 0, Qt::AlignHCenter);
    scanningLayout->addWidget(new DSSymbol(QStringLiteral("magnifyingglass"), 32, token(&DSColors::textTertiary), scanning), 0, Qt::AlignHCenter);
    scanningLayout->addWidget(makeText(l10n("status.scanning"), DSFont::bodyMedium(), token(&DSColors::textPrimary), scanning, 1), 0, Qt::AlignHCenter);
    auto* scanningDesc = makeText(l10n("storage.scanningDesc"), DSFont::small(), token(&DSColors::textSecondary), scanning);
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

// ---- Refresh ----

void StorageView::refresh()
{
    disk_ = diskTelemetryOf(env_.data ? env_.data->snapshots() : dashboard::SnapshotMap{});
    workflows_ = detectedWorkflowsOf(disk_);
    draw();
    derive();
}

void StorageView::derive()
{
    const int generation = ++generation_;
    derivationPending_ = true;
    const OptimizationPolicy policy = env_.profiles ? OptimizationPolicy::forCurrentProfile(*env_.profiles)
                                                    : OptimizationPolicy::forProfileId(UserProfile::general().id);
    QPointer<StorageView> guard(this);
    // The engine reads the running applications; the history and the overrides are read on their stores'
    // own queues: all off the UI thread.
    {
        std::lock_guard lock(inFlight_->mutex);
        ++inFlight_->count;
    }
    dispatchGlobal(QoS::userInitiated, [guard, generation, engine = engine_, disk = disk_, workflows = workflows_, policy,
                                        historyDays = services_.historyDays, loadOverrides = services_.loadOverrides,
                                        inFlight = inFlight_] {
        Derivation d;
        if (disk) {
            d.quickWins = engine->storageQuickWins(*disk, workflows, policy);
            d.groups = engine->cleanableGroups(*disk, workflows);
        }
        d.historyDays = historyDays ? historyDays() : 0;
        d.hasOverrides = loadOverrides ? !loadOverrides().empty() : false;
        {
            std::lock_guard lock(inFlight->mutex);
            --inFlight->count;
        }
        inFlight->done.notify_all();
        MainExecutor::post([guard, generation, d = std::move(d)]() mutable {
            if (guard)
                guard->apply(generation, std::move(d));
        });
    });
}

void StorageView::apply(int generation, Derivation derivation)
{
    if (generation != generation_)
        return;  // a newer publication is on its way
    derivationPending_ = false;
    quickWins_ = std::move(derivation.quickWins);
    groups_ = std::move(derivation.groups);
    historyDays_ = derivation.historyDays;
    hasOverrides_ = derivation.hasOverrides;
    draw();
    emit derived();
}

void StorageView::draw()
{
    drawHeader();
    drawQuickWins();
    drawChips();
    drawStatusRow();
    drawSafeToClean();
    drawWorkflows();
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
    if (keys == shownQuickWinKeys_)
        return;
    shownQuickWinKeys_ = keys;
    auto* layout = static_cast<QVBoxLayout*>(quickWinBody_->layout());
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    if (wins.empty())
        return;
    // A click runs the quick win of its position as it is at the time of the click.
    const auto winAt = [this](std::size_t i) -> std::optional<QuickWin> {
        if (i < quickWins_.size())
            return quickWins_[i];
        return std::nullopt;
    };
    auto* recommended = new DSRecommendedAction(
        toDSQuickWin(wins.front()),
        [this, winAt] {
            if (auto w = winAt(0))
                executeQuickWin(*w);
        },
        [this, winAt] {
            if (auto w = winAt(0))
                showPreflight(*w);
        },
        quickWinBody_);
    recommended->setObjectName(QStringLiteral("recommendedAction"));
    layout->addWidget(recommended);
    if (wins.size() < 2)
        return;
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
                if (auto w = winAt(i))
                    executeQuickWin(*w);
            },
            [this, winAt, i] {
                if (auto w = winAt(i))
                    showPreflight(*w);
            },
            strip);
        card->setFixedWidth(240);
        row->addWidget(card);
    }
    row->addStretch(1);
    // Cards of one height, the strip exactly as high (no scroll indicators: it scrolls sideways by wheel).
    int cardHeight = 0;
    for (DSQuickWinCard* card : strip->findChildren<DSQuickWinCard*>())
        cardHeight = std::max(cardHeight, card->hasHeightForWidth() ? card->heightForWidth(240) : card->sizeHint().height());
    for (DSQuickWinCard* card : strip->findChildren<DSQuickWinCard*>())
        card->setFixedHeight(cardHeight);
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
    const ScanStatusLine line = scanStatusLine(scan && scan->isScanningWorkflows(), scan ? scan->scanStatusText() : std::nullopt,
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
            row->fill(group, [this, group] { requestCleanGroup(CleanableGroup(group)); },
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
    const std::vector<DetectedWorkflow> ordered = list ? orderedWorkflows(workflows_, policy) : std::vector<DetectedWorkflow>{};
    const std::optional<QString> focus = mostRelevantWorkflowId();
    const bool refining = scan && scan->isRefining();
    const std::size_t count = ordered.size();
    workflowRows_->sync(
        ordered, [](const DetectedWorkflow& w) { return w.id; },
        [this](const DetectedWorkflow&) {
            WorkflowRowServices rs;
            rs.home = services_.home;
            rs.reveal = [this](const QString& path) { revealPath(path); };
            rs.measureSubfolders = [measure = services_.topSubfolders](const QString& path,
                                                                        std::function<void(std::vector<Subfolder>)> done) {
                dispatchGlobal(QoS::userInitiated, [measure, path, done = std::move(done)] {
                    std::vector<Subfolder> list = measure ? measure(path) : std::vector<Subfolder>{};
                    MainExecutor::post([done, list = std::move(list)]() mutable { done(std::move(list)); });
                });
            };
            rs.runCommand = [run = services_.runCommand](const ApprovedCommand& command, std::function<void(CommandResult)> done) {
                if (run)
                    spawn(runCommandTask(run, command, std::move(done)));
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
            row->fill(in, [this, id] { toggleWorkflow(id); }, animateWorkflows_);
        });
}

// ---- Actions ----

void StorageView::setSelectedPeriod(TimePeriod period)
{
    selectedPeriod_ = period;
    draw();
}

void StorageView::toggleWorkflow(const QString& id)
{
    expandedWorkflow_ = expandedWorkflow_ == id ? std::nullopt : std::optional<QString>(id);
    animateWorkflows_ = true;  // the rows that open or close slide over 0.2 s
    drawWorkflows();
    animateWorkflows_ = false;
}

void StorageView::performQuickAction(const storage::QuickAction& action)
{
    switch (action.kind) {
    case storage::QuickAction::Kind::scanNow:
        // Asked at the click, as the chip may show a state a moment old.
        if (services_.scan && services_.scan->isScanningWorkflows())
            services_.scan->cancelWorkflowScan();
        else if (services_.scan)
            services_.scan->startWorkflowScan(true);
        return;
    case storage::QuickAction::Kind::storageSettings:
    case storage::QuickAction::Kind::fixMissingPaths: {
        if (settingsSheet_)
            return;
        showingSettings_ = true;
        auto* dialog = new StorageSettingsView(env_, services_.settings, window());
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(dialog, &QDialog::finished, this, [this] { showingSettings_ = false; });
        settingsSheet_ = dialog;
        dialog->open();
        return;
    }
    case storage::QuickAction::Kind::reviewFocusWorkflow:
        if (action.workflow) {
            expandedWorkflow_ = action.workflow->id;
            animateWorkflows_ = true;
            drawWorkflows();
            animateWorkflows_ = false;
        }
        return;
    }
}

void StorageView::executeQuickWin(const QuickWin& win)
{
    spawn(runQuickWin(QPointer<StorageView>(this), engine_, win));
}

void StorageView::showPreflight(const QuickWin& win)
{
    showingPreflight_ = win;
    QPointer<StorageView> guard(this);
    // The pre-flight measures folders on the engine's queue: the sheet opens when it arrives.
    spawn(loadPreflight(guard, engine_, win, [guard, win](const ActionPreflight& preflight) {
        if (guard && guard->showingPreflight_ && guard->showingPreflight_->id == win.id)
            guard->openPreflightSheet(win, preflight);
    }));
}

void StorageView::openPreflightSheet(const QuickWin& win, const ActionPreflight& preflight)
{
    if (preflightSheet_)
        preflightSheet_->close();
    auto* dialog = new QDialog(window());
    dialog->setObjectName(QStringLiteral("preflightSheet"));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = makeColumn(0, QMargins(16, 16, 16, 16));
    layout->setSizeConstraint(QLayout::SetFixedSize);
    dialog->setLayout(layout);
    QPointer<QDialog> guard(dialog);
    auto* view = new DSPreflightView(
        toDSPreflight(preflight),
        [this, guard, win] {
            showingPreflight_.reset();
            if (guard) {
                guard->disconnect(this);
                guard->close();
            }
            executeQuickWin(win);
        },
        [this, guard] {
            showingPreflight_.reset();
            if (guard)
                guard->close();
        },
        dialog);
    view->setFixedWidth(500);
    layout->addWidget(view);
    QPalette palette = dialog->palette();
    palette.setColor(QPalette::Window, DSAppearance::shared().colors().background());
    dialog->setPalette(palette);
    dialog->setAutoFillBackground(true);
    connect(dialog, &QDialog::finished, this, [this] { showingPreflight_.reset(); });
    guardConfirmationSheet(dialog, view->cancelButton(), view->proceedButton());
    preflightSheet_ = dialog;
    dialog->open();
}

QMessageBox* StorageView::makeConfirmation(const QString& title, const std::optional<QString>& message,
                                           const QString& destructive, const char* name)
{
    return tc::makeConfirmation(window(), QString::fromLatin1(name),
                                {title, message.value_or(QString()), destructive, l10n("common.cancel")});
}

void StorageView::requestCleanGroup(const CleanableGroup& given)
{
    const CleanableGroup group = given;  // a redraw may drop the row that holds `given`
    if (cleansAtOnce(group.category)) {
        cleanGroup(group);
        return;
    }
    closeGroupDialogs();
    pendingCleanGroup_ = group;
    QMessageBox* box = makeConfirmation(
        L10n::format(QStringLiteral("storage.clean.confirmGroupTitle"), {L10n::arg(categoryLabel(group.category))}),
        L10n::format(QStringLiteral("storage.clean.confirmGroupMessage"), {L10n::arg(qint64(group.items.size()))}),
        L10n::format(QStringLiteral("storage.clean.moveToTrash"), {L10n::arg(group.formattedSize())}), "groupDialog");
    connect(box, &QMessageBox::finished, this, [this, box] {
        const bool confirmed = isConfirmed(box);
        const std::optional<CleanableGroup> pending = std::move(pendingCleanGroup_);
        pendingCleanGroup_.reset();
        if (confirmed && pending)
            cleanGroup(*pending);
    });
    groupDialog_ = box;
    box->open();
}

void StorageView::requestDeleteItem(const CleanableItem& given)
{
    const CleanableItem item = given;
    if (cleansAtOnce(item.category)) {
        deleteItem(item);
        return;
    }
    closeGroupDialogs();
    pendingDeleteItem_ = item;
    QMessageBox* box = makeConfirmation(
        L10n::format(QStringLiteral("storage.clean.confirmItemTitle"), {L10n::arg(item.name)}), std::nullopt,
        L10n::format(QStringLiteral("storage.clean.moveToTrash"), {L10n::arg(byteCount(item.sizeBytes, ByteStyle::file))}),
        "itemDialog");
    connect(box, &QMessageBox::finished, this, [this, box] {
        const bool confirmed = isConfirmed(box);
        const std::optional<CleanableItem> pending = std::move(pendingDeleteItem_);
        pendingDeleteItem_.reset();
        if (confirmed && pending)
            deleteItem(*pending);
    });
    itemDialog_ = box;
    box->open();
}

void StorageView::closeGroupDialogs()
{
    for (QMessageBox* box : {groupDialog_.data(), itemDialog_.data()}) {
        if (box) {
            box->disconnect(this);
            box->close();
        }
    }
    groupDialog_ = nullptr;
    itemDialog_ = nullptr;
    pendingCleanGroup_.reset();
    pendingDeleteItem_.reset();
}

void StorageView::cleanGroup(const CleanableGroup& group)
{
    const QString title = groupJobTitle(group.category);
    TrashMover* trash = services_.trash;
    const Clock* clock = env_.clock ? env_.clock : &Clock::system();
    JobBody<ActionReceipt> body = [group, title, trash, clock, home = services_.home](const ProgressHandle& handle,
                                                                                      const CancelProbe& isCancelled) {
        std::vector<TrashAttempt> attempts;
        const std::size_t n = group.items.size();
        for (std::size_t i = 0; i < n; ++i) {
            if (isCancelled && isCancelled())
                break;
            const CleanableItem& item = group.items[i];
            handle.report(groupProgress(i, n), QStringLiteral("Removing ") + item.name);
            attempts.push_back(trashAttempt(item, moveListed(trash, item.path, home)));
        }
        return trashReceipt(title, attempts, clock->now());
    };
    spawn(runReceiptJob(QPointer<StorageView>(this), services_.jobs, title, std::move(body)));
}

void StorageView::deleteItem(const CleanableItem& item)
{
    TrashMover* trash = services_.trash;
    const Clock* clock = env_.clock ? env_.clock : &Clock::system();
    JobBody<ActionReceipt> body = [item, trash, clock, home = services_.home](const ProgressHandle& handle, const CancelProbe&) {
        handle.report(0.3, item.name);
        return itemReceipt(trashAttempt(item, moveListed(trash, item.path, home)), clock->now());
    };
    spawn(runReceiptJob(QPointer<StorageView>(this), services_.jobs, itemJobTitle(item), std::move(body)));
}

void StorageView::openCleanAllSheet()
{
    if (isCleaningAllSafe_ || cleanAllSheet_)
        return;
    const std::vector<CleanableGroup> groups = safeGroups(groups_);
    const qint64 total = safeBytes(groups_);
    if (groups.empty() || total < 1)
        return;
    auto* dialog = new QDialog(window());
    dialog->setObjectName(QStringLiteral("cleanAllSheet"));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPalette palette = dialog->palette();
    palette.setColor(QPalette::Window, DSAppearance::shared().colors().background());
    dialog->setPalette(palette);
    dialog->setAutoFillBackground(true);
    auto* layout = makeColumn(24, QMargins(24, 24, 24, 24));
    dialog->setLayout(layout);
    dialog->setFixedWidth(550);
    auto* header = makeRow(12);
    header->addWidget(new DSSymbol(QStringLiteral("checkmark.shield.fill"), 28, token(&DSColors::success), dialog));
    auto* titles = makeColumn(2);
    titles->addWidget(makeText(l10n("storage.cleanAllSafe"), DSFont::headline(), token(&DSColors::textPrimary), dialog));
    titles->addWidget(makeText(l10n("storage.cleanAllDesc"), DSFont::caption(), token(&DSColors::textSecondary), dialog));
    header->addLayout(titles, 1);
    layout->addLayout(header);
    const auto divider = [dialog] {
        auto* line = new ScreenBox([](const DSColors& c, bool) { return frame(c.border(), std::nullopt, 0); }, dialog);
        line->setHoverAnimation(-1);
        line->setFixedHeight(1);
        return line;
    };
    layout->addWidget(divider());
    auto* scroll = new QScrollArea(dialog);
    scroll->setObjectName(QStringLiteral("cleanAllList"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget();
    list->setAutoFillBackground(false);
    auto* listLayout = makeColumn(12);
    list->setLayout(listLayout);
    for (const CleanableGroup& g : groups) {
        auto* block = new ScreenBox([](const DSColors& c, bool) { return frame(withOpacity(c.surfaceSecondary(), 0.3), std::nullopt, 6); }, list);
        block->setHoverAnimation(-1);
        auto* blockLayout = makeColumn(8, QMargins(12, 12, 12, 12));
        block->setLayout(blockLayout);
        auto* line = makeRow(6);
        line->addWidget(new DSSymbol(categoryIcon(g.category), 12, token(&DSColors::textSecondary), block));
        line->addWidget(makeText(categoryLabel(g.category), DSFont::bodyMedium(), token(&DSColors::textPrimary), block, 1), 1);
        line->addWidget(makeText(g.formattedSize(), DSFont::mono(), token(&DSColors::success), block, 1));
        blockLayout->addLayout(line);
        for (const CleanableItem& item : g.items) {
            auto* itemRow = makeRow(8, QMargins(16, 0, 0, 0));
            itemRow->addWidget(new DSSymbol(QStringLiteral("folder"), 10, token(&DSColors::textTertiary), block));
            itemRow->addWidget(makeText(item.name, DSFont::caption(), token(&DSColors::textSecondary), block, 1), 1);
            itemRow->addWidget(makeText(byteCount(item.sizeBytes, ByteStyle::file), DSFont::small(), token(&DSColors::textTertiary), block, 1));
            blockLayout->addLayout(itemRow);
        }
        listLayout->addWidget(block);
    }
    listLayout->addStretch(1);
    scroll->setWidget(list);
    clearBackground(scroll);
    scroll->setMaximumHeight(300);
    scroll->setMinimumHeight(std::min(300, list->sizeHint().height()));
    layout->addWidget(scroll);
    layout->addWidget(divider());
    auto* footer = makeRow(6);
    auto* totals = makeColumn(2);
    totals->addWidget(makeText(l10n("storage.totalToFree"), DSFont::caption(), token(&DSColors::textSecondary), dialog, 1));
    totals->addWidget(named(makeText(sizeMBGB(total), DSFont::subheadline(), token(&DSColors::success), dialog, 1), "cleanAllTotal"));
    footer->addLayout(totals);
    footer->addStretch(1);
    auto* buttons = makeRow(12);
    QPointer<QDialog> guard(dialog);
    auto* cancel = new DSButton(l10n("actions.cancel"), std::nullopt, DSButtonVariant::secondary, DSButtonSize::md, [guard] {
        if (guard)
            guard->reject();
    }, dialog);
    cancel->setObjectName(QStringLiteral("cleanAllCancel"));
    auto* confirm = new DSButton(l10n("storage.cleanAllSafe"), QStringLiteral("sparkles"), DSButtonVariant::primary, DSButtonSize::md,
                                 [this, guard, groups] {
                                     if (guard)
                                         guard->accept();
                                     cleanAllSafe(groups);
                                 }, dialog);
    confirm->setObjectName(QStringLiteral("cleanAllConfirm"));
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    footer->addLayout(buttons);
    layout->addLayout(footer);
    guardConfirmationSheet(dialog, cancel, confirm);
    cleanAllSheet_ = dialog;
    dialog->open();
}

void StorageView::cleanAllSafe(const std::vector<CleanableGroup>& groups)
{
    if (isCleaningAllSafe_)
        return;
    isCleaningAllSafe_ = true;
    drawSafeToClean();
    TrashMover* trash = services_.trash;
    const Clock* clock = env_.clock ? env_.clock : &Clock::system();
    QPointer<StorageView> guard(this);
    const QString title = l10n("storage.cleanAllSafe");
    // Every item in order on one worker: no job, no progress, no cancellation; the banner stays busy until the
    // receipt is set.
    dispatchGlobal(QoS::utility, [guard, groups, trash, clock, title, home = services_.home] {
        std::vector<TrashAttempt> attempts;
        for (const CleanableGroup& g : groups)
            for (const CleanableItem& item : g.items)
                attempts.push_back(trashAttempt(item, moveListed(trash, item.path, home)));
        ActionReceipt receipt = trashReceipt(title, attempts, clock->now());
        MainExecutor::post([guard, receipt = std::move(receipt)] {
            if (!guard)
                return;
            guard->isCleaningAllSafe_ = false;
            guard->drawSafeToClean();
            guard->showReceipt(receipt);
        });
    });
}

void StorageView::showReceipt(const ActionReceipt& receipt) { receipts_->show(receipt); }

void StorageView::revealPath(const QString& path)
{
    FileRevealing* revealer = services_.revealer;
    if (!revealer)
        return;
    // The file manager may take seconds to answer.
    dispatchGlobal(QoS::userInitiated, [revealer, path] { revealer->reveal(path); });
}

void StorageView::confirmDerivedDataCleanup(const QString& path)
{
    if (derivedAlert_)
        return;
    // The exact folder, and that it does not go to the Trash.
    QMessageBox* box = tc::makeConfirmation(
        window(), QStringLiteral("derivedDataConfirm"),
        {l10n("storage.cleanDerivedDataQ"),
         l10n("storage.cleanDerivedDataMsg") + QStringLiteral("\n\n") +
             L10n::format(QStringLiteral("storage.derivedDataPermanent"), {L10n::arg(displayPath(path, services_.home))}),
         l10n("storageGrowth.cleanDerivedData"), {}});
    QPointer<StorageView> guard(this);
    connect(box, &QMessageBox::finished, this, [this, box, path, guard] {
        derivedAlert_ = nullptr;
        if (!isConfirmed(box) || !services_.deleteDirectory)
            return;
        spawn(deleteDirectoryTask(services_.deleteDirectory, path, [guard](CommandResult result) {
            if (!guard)
                return;
            auto* done = new QMessageBox(guard->window());
            done->setObjectName(QStringLiteral("derivedDataResult"));
            done->setAttribute(Qt::WA_DeleteOnClose);
            done->setWindowModality(Qt::WindowModal);
            done->setIcon(result.success ? QMessageBox::Information : QMessageBox::Critical);
            const QString title = l10n(result.success ? "storage.derivedDataCleaned" : "storage.derivedDataCleanFailed");
            done->setWindowTitle(title);
            done->setText(title);
            // A failure says why, in the words of the removal itself when it gave any.
            const QString why = result.stderrText.trimmed();
            done->setInformativeText(result.success ? l10n("storage.derivedDataCleanedDesc")
                                     : why.isEmpty()  ? l10n("storage.derivedDataCleanFailedDesc")
                                                      : why);
            done->setStandardButtons(QMessageBox::Ok);
            guard->derivedAlert_ = done;
            done->open();
        }));
    });
    derivedAlert_ = box;
    box->open();
}

// ---- Toast ----

void StorageView::syncToast()
{
    if (toastSlot_) toastSlot_->sync();
}

void StorageView::placeToast()
{
    if (toastSlot_) toastSlot_->place();
}

void StorageView::resizeEvent(QResizeEvent* event)
{
    ScreenPage::resizeEvent(event);
    placeToast();
}

}  // namespace tc
