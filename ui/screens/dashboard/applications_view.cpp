#include "ui/screens/dashboard/applications_view.h"
#include "ui/screens/common/screen_shorthands.h"

#include "core/l10n.h"
#include "diagnosis/profiles/profile_manager.h"
#include "platform/async.h"
#include "platform/clock.h"
#include "platform/thread_pool.h"
#include "ui/design/badge.h"
#include "ui/design/button.h"
#include "ui/design/confirmation.h"
#include "ui/design/containers.h"
#include "ui/design/preflight_view.h"
#include "ui/design/profile_chip.h"
#include "ui/design/quick_wins.h"
#include "ui/design/receipt_toast.h"
#include "ui/design/reveal.h"
#include "ui/screens/common/app_icons.h"
#include "ui/screens/common/ds_inputs.h"
#include "ui/screens/common/receipt_toast_slot.h"

#include <QDialog>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QVBoxLayout>

#include <algorithm>
#include <set>
#include <type_traits>
#include <variant>

namespace tc {

namespace {
ColorRole tinted(StatusTint tint, double opacity = 1.0)
{
    return [tint, opacity](const DSColors& c) { return withOpacity(tintColor(tint, c), opacity); };
}

}  // namespace

// The memory bar: a track and a fill of the given fraction in the given tint.
class MemoryBarView : public DSWidget {
public:
    explicit MemoryBarView(QWidget* parent) : DSWidget(parent)
    {
        setFixedHeight(8);
        setObjectName(QStringLiteral("memoryBar"));
    }
    double fraction() const { return fraction_; }
    void setValue(double fraction, StatusTint tint)
    {
        fraction_ = fraction;
        tint_ = tint;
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
        if (w > 0) paintFrame(p, QRectF(0, 0, w, height()), frame(tintColor(tint_, c), std::nullopt, 4));
    }

private:
    double fraction_ = 0;
    StatusTint tint_ = StatusTint::success;
};

namespace {
QWidget* sectionHolder(QWidget* parent, QVBoxLayout** column, int spacing = 12)
{
    auto* holder = new QWidget(parent);
    *column = makeColumn(spacing);
    holder->setLayout(*column);
    return holder;
}

// A table whose body column is returned in `column` (rows are kept there).
QWidget* emptyTable(QWidget* parent, QVBoxLayout** column)
{
    auto* body = new QWidget();
    *column = makeColumn(0);
    body->setLayout(*column);
    return new DSTable(body, std::nullopt, parent);
}

Task<void> openQuickWinSheet(QPointer<ApplicationsView> view, std::shared_ptr<QuickWinEngine> engine, QuickWin win)
{
    Task<ActionPreflight> pending = engine->preflight(win);
    ActionPreflight preflight = co_await std::move(pending);
    if (view) view->presentQuickWinSheet(win, toDSPreflight(preflight));
}

Task<void> runQuickWin(QPointer<ApplicationsView> view, std::shared_ptr<QuickWinEngine> engine, QuickWin win)
{
    Task<ActionReceipt> pending = engine->execute(win);
    ActionReceipt receipt = co_await std::move(pending);
    if (!view) co_return;
    view->showQuickWinReceipt(receipt);
    if (const auto* quit = std::get_if<QuickWinAction::QuitApp>(&win.action.payload))
        if (quit->pid && receipt.status == ActionReceiptStatus::success) view->watchQuit(*quit->pid);
}
}  // namespace

DSActionPreflight quitPreflight(const std::vector<AppUsageRow>& rows)
{
    DSActionPreflight p;
    p.actionTitle = l10n("apps.quitConfirmTitle");
    p.description = l10n("apps.quitConfirmMessage");
    p.safetyTier = DSSafetyTier::review;
    for (const AppUsageRow& row : rows)
        p.itemsToProcess.push_back(
            {row.id, row.name, row.bundleIdentifier.value_or(QString()), std::nullopt, DSAffectedItemType::app});
    p.warnings << l10n("apps.quitConfirmWarning");
    return p;
}

ApplicationsView::ApplicationsView(ScreenEnvironment env, QWidget* parent)
    : ScreenPage(parent), env_(std::move(env)), engine_(env_.quickWins)
{
    setObjectName(QStringLiteral("applicationsScreen"));
    if (!engine_) engine_ = std::make_shared<QuickWinEngine>();
    icons_ = new AppIconCache(env_.workspace, this);
    if (env_.profiles) chipSource_ = new ScreenProfileChipSource(*env_.profiles, *env_.data, this);
    receipts_ = new ReceiptPresenter(env_.clock ? *env_.clock : Clock::system(), this);
    toastSlot_.emplace(*receipts_, *this);
    connect(receipts_, &ReceiptPresenter::changed, this, &ApplicationsView::syncToast);
    backgroundAnimator_ = new DSRevealAnimator(200, showBackgroundServices_, this);
    // A list that finished closing goes away, as a closed list is never kept.
    connect(backgroundAnimator_, &DSRevealAnimator::shownChanged, this, [this](bool shown) {
        DSReveal* reveal = backgroundAnimator_->reveal();
        if (shown || !reveal) return;
        backgroundAnimator_->setReveal(nullptr);
        processRows_.reset();
        noProcesses_ = nullptr;
        processTable_ = nullptr;
        reveal->hide();
        reveal->deleteLater();
    });
    addSection(makeHeader());
    addSection(makeActions());
    addSection(makeQuickWins());
    addSection(makeResourceSummary());
    addSection(makeMemoryBar());
    addSection(makeHeavySection());
    addSection(makeAppsList());
    addSection(makeBackgroundServices());
    connect(env_.data, &ScreenData::changed, this, &ScreenPage::requestRefresh);
    if (env_.profiles)
        connect(env_.profiles, &ProfileManager::currentProfileChanged, this, &ScreenPage::requestRefresh);
    refreshNow();
}

ApplicationsView::~ApplicationsView()
{
    if (sheet_) delete sheet_.data();
}

QuitRequest ApplicationsView::quitFor(const AppUsageRow& row)
{
    if (!canOfferQuit(row, env_.own)) return {};
    return [this](const AppUsageRow& r) { confirmQuit({r}); };
}

void ApplicationsView::refresh()
{
    ApplicationsInput input = ApplicationsInput::fromSnapshots(env_.data->snapshots());
    input.profile = env_.profiles ? env_.profiles->currentProfile() : UserProfile::general();
    input.policy = env_.profiles ? OptimizationPolicy::forCurrentProfile(*env_.profiles)
                                 : OptimizationPolicy::forProfileId(input.profile.id);
    input.now = env_.clock ? env_.clock->now() : QDateTime::currentDateTimeUtc();
    input.own = env_.own;
    // A process seen ending stays out until the snapshots no longer hold it (a fresh pass has run).
    ended_.prune(
        [&input](qint32 pid) {
            return input.runningApps && std::any_of(input.runningApps->begin(), input.runningApps->end(),
                                                    [pid](const RunningApp& app) { return app.pid == pid; });
        },
        input.now);
    input.dropEnded(ended_.pids());
    model_ = ApplicationsModel::build(input);

    // Header.
    const StatusTint tint = model_.appCountTint;
    countBadge_->setFrame(
        [tint](const DSColors& c, bool) { return frame(withOpacity(tintColor(tint, c), 0.15), std::nullopt, -1); });
    countDot_->setFrame([tint](const DSColors& c, bool) { return frame(tintColor(tint, c), std::nullopt, -1); });
    countLabel_->setText(model_.appCountLabel);
    countLabel_->setColorRole(tinted(tint));
    runningSummary_->setText(model_.runningSummaryText);
    quitUnused_->setVisible(!model_.idleAppRows.empty());

    // Resource summary and memory bar.
    memoryCard_.icon->setColorRole(tinted(model_.appCountTint));
    memoryCard_.value->setText(model_.memoryValueText);
    memoryCard_.subtitle->setText(model_.memoryDetailText);
    const bool cpuMissing = model_.cpuValueText == QStringLiteral("—");
    cpuCard_.icon->setColorRole(tinted(model_.cpuLoadTint));
    cpuCard_.value->setText(model_.cpuValueText);
    cpuCard_.value->setColorRole(cpuMissing ? token(&DSColors::textSecondary) : token(&DSColors::textPrimary));
    energyCard_.icon->setColorRole(tinted(model_.energyLevelTint));
    energyCard_.value->setText(model_.energyLevelText);
    memoryBar_->setValue(model_.memoryFraction, model_.appCountTint);

    // Heavy applications.
    heavySection_->setVisible(!model_.heavyAppRows.empty());
    heavyCount_->setText(QString::number(model_.heavyAppRows.size()));
    heavyTotal_->setText(model_.heavyAppsUsageText);
    const auto& heavy = model_.heavyAppRows;
    heavyRows_->sync(
        heavy, appRowKey, [this](const AppUsageRow& row) { return new AppRowView(row, true, icons_, heavySection_); },
        [this, &heavy](AppRowView* view, const AppUsageRow& row, std::size_t i) {
            view->fill(row, i + 1 < heavy.size(), quitFor(row));
        });

    // Other applications.
    const auto& normal = model_.normalApps;
    normalCount_->setText(L10n::format(QStringLiteral("apps.normalCount"), {L10n::arg(qint64(normal.size()))}));
    noApps_->setVisible(normal.empty() && heavy.empty());
    normalTable_->setVisible(!normal.empty());
    normalRows_->sync(
        normal, appRowKey, [this](const AppUsageRow& row) { return new AppRowView(row, false, icons_, normalTable_); },
        [this, &normal](AppRowView* view, const AppUsageRow& row, std::size_t i) {
            view->fill(row, i + 1 < normal.size(), quitFor(row));
        });

    // Background services.
    backgroundCount_->setText(QString::number(model_.backgroundProcessRows.size()));
    syncBackgroundList();

    refreshQuickWins();
}

void ApplicationsView::refreshQuickWins()
{
    const ApplicationsInput input = ApplicationsInput::fromSnapshots(env_.data->snapshots());
    const OptimizationPolicy policy = env_.profiles ? OptimizationPolicy::forCurrentProfile(*env_.profiles)
                                                    : OptimizationPolicy::forProfileId(UserProfile::general().id);
    const int generation = ++quickWinGeneration_;
    if (!input.memory && !input.cpu) {
        applyQuickWins(generation, {});
        return;
    }
    quickWinsPending_ = true;
    // The engine reads the process table (/proc): never on the UI thread.
    QPointer<ApplicationsView> guard(this);
    dispatchGlobal(QoS::userInitiated,
                   [guard, generation, engine = engine_, memory = input.memory, cpu = input.cpu, policy] {
                       std::vector<QuickWin> memoryWins;
                       std::vector<QuickWin> cpuWins;
                       if (memory) memoryWins = engine->memoryQuickWins(*memory, policy);
                       if (cpu) cpuWins = engine->cpuQuickWins(*cpu, policy);
                       auto wins = limitQuickWins(std::move(memoryWins), cpuWins);
                       MainExecutor::post([guard, generation, wins = std::move(wins)]() mutable {
                           if (guard) guard->applyQuickWins(generation, std::move(wins));
                       });
                   });
}

// What a quick win is about: its category, the action's case and its first payload field (the action's own
// equality), so a memory and a processor suggestion for one application keep a row each.
static QString quickWinKey(const QuickWin& win)
{
    const QString target = std::visit(
        [](const auto& p) -> QString {
            using P = std::decay_t<decltype(p)>;
            if constexpr (std::is_same_v<P, QuickWinAction::MoveToTrash>)
                return p.paths.join(QLatin1Char('\n'));
            else if constexpr (std::is_same_v<P, QuickWinAction::QuitApp>)
                return p.bundleId;
            else if constexpr (std::is_same_v<P, QuickWinAction::RevealInFinder>)
                return p.path;
            else if constexpr (std::is_same_v<P, QuickWinAction::OpenSystemPreference>)
                return p.pane;
            else if constexpr (std::is_same_v<P, QuickWinAction::CleanCache>)
                return p.toolId;
            else
                return p.id;
        },
        win.action.payload);
    return QString::number(int(win.category)) + QLatin1Char('\n') + QString::number(win.action.payload.index()) +
           QLatin1Char('\n') + target;
}

void ApplicationsView::applyQuickWins(int generation, std::vector<QuickWin> wins)
{
    if (generation != quickWinGeneration_) return;  // a later evaluation is on its way
    quickWinsPending_ = false;
    quickWins_ = std::move(wins);
    quickWinsSection_->setVisible(!quickWins_.empty());
    quickWinCount_->setText(QString::number(quickWins_.size()));
    // Rows are keyed by what the win acts on (its id changes with every evaluation) and show a changed text or
    // figure in place. A click runs the win of the row's key as it is now.
    quickWinRows_->sync(
        quickWins_, quickWinKey,
        [this](const QuickWin& win) {
            auto* row = new DSQuickWinCompact(
                toDSQuickWin(win),
                [this, key = quickWinKey(win)] {
                    for (const QuickWin& current : quickWins_)
                        if (quickWinKey(current) == key) {
                            executeQuickWin(current);
                            return;
                        }
                },
                quickWinsSection_);
            row->setObjectName(QStringLiteral("quickWinRow"));
            return row;
        },
        [](QWidget* row, const QuickWin& win, std::size_t) {
            static_cast<DSQuickWinCompact*>(row)->setQuickWin(toDSQuickWin(win));
        });
}

void ApplicationsView::syncBackgroundList()
{
    auto* column = static_cast<QVBoxLayout*>(backgroundSection_->layout());
    // The list exists while open and, after a close, until its closing animation ends.
    if (!showBackgroundServices_ && !backgroundAnimator_->isShown()) {
        if (DSReveal* old = backgroundAnimator_->reveal()) {
            backgroundAnimator_->setReveal(nullptr);
            processRows_.reset();
            old->hide();
            old->deleteLater();
        }
        return;
    }
    if (!backgroundAnimator_->reveal()) {
        auto* list = new QWidget();
        auto* listColumn = makeColumn(0);
        list->setLayout(listColumn);
        noProcesses_ = new DSEmptyState(QStringLiteral("gearshape"), l10n("apps.noProcessesTitle"),
                                        l10n("apps.noProcessesMessage"), list);
        listColumn->addWidget(noProcesses_);
        QVBoxLayout* rows = nullptr;
        processTable_ = emptyTable(list, &rows);
        listColumn->addWidget(processTable_);
        processRows_ = std::make_unique<KeyedRows<qint32, ProcessRowView>>(rows);
        auto* reveal = named(new DSReveal(list, backgroundSection_), "backgroundList");
        column->addWidget(reveal);
        backgroundAnimator_->setReveal(reveal);
    }
    const auto& processes = model_.backgroundProcessRows;
    noProcesses_->setVisible(processes.empty());
    processTable_->setVisible(!processes.empty());
    processRows_->sync(
        processes, [](const ProcessUsageRow& p) { return p.pid; },
        [this](const ProcessUsageRow&) { return new ProcessRowView(processTable_); },
        [&processes](ProcessRowView* view, const ProcessUsageRow& p, std::size_t i) {
            view->fill(p, i + 1 < processes.size());
        });
}

QWidget* ApplicationsView::makeHeader()
{
    QVBoxLayout* column = nullptr;
    QWidget* header = named(sectionHolder(content(), &column, 8), "appsHeader");
    auto* top = makeRow(12);
    countBadge_ = named(new ScreenBox({}, header), "appCountBadge");
    auto* badgeRow = makeRow(4, QMargins(8, 4, 8, 4));
    countBadge_->setLayout(badgeRow);
    countDot_ = new ScreenBox({}, countBadge_);
    countDot_->setFixedSize(8, 8);
    badgeRow->addWidget(countDot_, 0, Qt::AlignVCenter);
    countLabel_ = makeText({}, DSFont::small(), token(&DSColors::textSecondary), countBadge_);
    countLabel_->setSingleLine();
    badgeRow->addWidget(countLabel_);
    top->addWidget(countBadge_, 0, Qt::AlignVCenter);
    top->addWidget(makeText(l10n("apps.title"), DSFont::title(), token(&DSColors::textPrimary), header));
    top->addStretch(1);
    column->addLayout(top);
    runningSummary_ = named(makeText({}, DSFont::body(), token(&DSColors::textPrimary), header), "runningSummary");
    column->addWidget(runningSummary_);
    auto* description = makeText(l10n("apps.description"), DSFont::small(), token(&DSColors::textSecondary), header);
    description->setContentsMargins(0, 2, 0, 0);
    column->addWidget(description);
    if (chipSource_) {
        auto* chipRow = makeRow(0, QMargins(0, 2, 0, 0));
        chipRow->addWidget(new DSProfileChip(QStringLiteral("apps"), chipSource_, header));
        chipRow->addStretch(1);
        column->addLayout(chipRow);
    }
    return header;
}

QWidget* ApplicationsView::makeActions()
{
    auto* holder = new QWidget(content());
    auto* row = makeRow(8);
    holder->setLayout(row);
    quitUnused_ = named(new DSButton(
                            l10n("actions.quitUnused"), QStringLiteral("xmark.circle"), DSButtonVariant::secondary,
                            DSButtonSize::sm, [this] { confirmQuit(model_.idleAppRows); }, holder),
                        "quitUnused");
    row->addWidget(quitUnused_);
    auto* monitor = named(new DSButton(
                              l10n("actions.activityMonitor"), QStringLiteral("chart.bar"), DSButtonVariant::secondary,
                              DSButtonSize::sm, [engine = engine_] { engine->openActivityMonitor(); }, holder),
                          "activityMonitor");
    // The desktop's system monitor; drawn disabled with the reason where none is installed.
    if (!engine_->canOpenActivityMonitor()) {
        monitor->setDisabledState(true);
        monitor->setToolTip(l10n("apps.activityMonitorUnavailable"));
    }
    row->addWidget(monitor);
    row->addStretch(1);
    return holder;
}

QWidget* ApplicationsView::makeQuickWins()
{
    QVBoxLayout* column = nullptr;
    quickWinsSection_ = named(sectionHolder(content(), &column), "quickWinsSection");
    auto* header = makeRow(8);
    header->addWidget(new DSSymbol(QStringLiteral("sparkles"), 14, token(&DSColors::warning), quickWinsSection_));
    header->addWidget(
        makeText(l10n("quickWins.title"), DSFont::subheadline(), token(&DSColors::textPrimary), quickWinsSection_));
    quickWinCount_ = new DSBadge(QStringLiteral("0"), DSBadgeVariant::secondary, std::nullopt, quickWinsSection_);
    header->addWidget(quickWinCount_);
    header->addStretch(1);
    column->addLayout(header);
    column->addWidget(
        makeText(l10n("quickWins.appsDesc"), DSFont::caption(), token(&DSColors::textSecondary), quickWinsSection_));
    quickWinRows_ = std::make_unique<KeyedRows<QString>>(column, 2);
    quickWinsSection_->hide();
    return quickWinsSection_;
}

QWidget* ApplicationsView::makeResourceSummary()
{
    auto* holder = new QWidget(content());
    auto* row = makeRow(12);
    holder->setLayout(row);
    const auto card = [&](const char* name, const QString& icon, const char* titleKey, SummaryCard& parts) {
        auto* box = named(
            new ScreenBox([](const DSColors& c, bool) { return frame(c.surface(), c.border(), 6); }, holder), name);
        auto* column = makeColumn(4, QMargins(12, 12, 12, 12));
        box->setLayout(column);
        auto* top = makeRow(4);
        parts.icon = new DSSymbol(icon, 12, token(&DSColors::textSecondary), box);
        top->addWidget(parts.icon);
        top->addWidget(makeText(l10n(titleKey), DSFont::small(), token(&DSColors::textSecondary), box, 1), 1);
        column->addLayout(top);
        parts.value = named(makeText({}, DSFont::subheadline(), token(&DSColors::textPrimary), box, 1), "cardValue");
        column->addWidget(parts.value);
        parts.subtitle = makeText({}, DSFont::small(), token(&DSColors::textTertiary), box, 1);
        column->addWidget(parts.subtitle);
        row->addWidget(box, 1);
    };
    card("memoryCard", QStringLiteral("memorychip"), "resource.memory", memoryCard_);
    card("cpuCard", QStringLiteral("cpu"), "resource.cpu", cpuCard_);
    card("energyCard", QStringLiteral("bolt.fill"), "resource.energy", energyCard_);
    cpuCard_.subtitle->setText(l10n("apps.busyShare"));
    energyCard_.subtitle->setText(l10n("common.estimated"));
    return holder;
}

QWidget* ApplicationsView::makeMemoryBar()
{
    QVBoxLayout* column = nullptr;
    QWidget* holder = sectionHolder(content(), &column, 4);
    memoryBar_ = new MemoryBarView(holder);
    column->addWidget(memoryBar_);
    return holder;
}

QWidget* ApplicationsView::makeHeavySection()
{
    QVBoxLayout* column = nullptr;
    heavySection_ = named(sectionHolder(content(), &column), "heavySection");
    auto* header = makeRow(8);
    header->addWidget(new DSSymbol(QStringLiteral("flame.fill"), 14, token(&DSColors::warning), heavySection_));
    header->addWidget(
        makeText(l10n("apps.heavy"), DSFont::bodySemibold(), token(&DSColors::textPrimary), heavySection_));
    heavyCount_ = new DSBadge(QStringLiteral("0"), DSBadgeVariant::warning, std::nullopt, heavySection_);
    header->addWidget(heavyCount_);
    header->addStretch(1);
    heavyTotal_ = makeText({}, DSFont::small(), token(&DSColors::textSecondary), heavySection_);
    heavyTotal_->setSingleLine();
    header->addWidget(heavyTotal_);
    column->addLayout(header);
    column->addWidget(
        makeText(l10n("apps.heavyDesc"), DSFont::caption(), token(&DSColors::textSecondary), heavySection_));
    QVBoxLayout* rows = nullptr;
    column->addWidget(emptyTable(heavySection_, &rows));
    heavyRows_ = std::make_unique<KeyedRows<QString, AppRowView>>(rows);
    return heavySection_;
}

QWidget* ApplicationsView::makeAppsList()
{
    QVBoxLayout* column = nullptr;
    QWidget* section = named(sectionHolder(content(), &column), "appsListSection");
    auto* header = makeRow(8);
    header->addWidget(makeText(l10n("apps.normal"), DSFont::bodySemibold(), token(&DSColors::textPrimary), section));
    header->addStretch(1);
    normalCount_ = makeText({}, DSFont::small(), token(&DSColors::textSecondary), section);
    normalCount_->setSingleLine();
    header->addWidget(normalCount_);
    column->addLayout(header);
    noApps_ = new DSEmptyState(QStringLiteral("app"), l10n("apps.noAppsTitle"), l10n("apps.noAppsMessage"), section);
    column->addWidget(noApps_);
    QVBoxLayout* rows = nullptr;
    normalTable_ = emptyTable(section, &rows);
    column->addWidget(normalTable_);
    normalRows_ = std::make_unique<KeyedRows<QString, AppRowView>>(rows);
    return section;
}

QWidget* ApplicationsView::makeBackgroundServices()
{
    QVBoxLayout* column = nullptr;
    backgroundSection_ = named(sectionHolder(content(), &column), "backgroundSection");
    auto* toggle = named(new ScreenBox({}, backgroundSection_), "backgroundToggle");
    auto* row = makeRow(8);
    toggle->setLayout(row);
    row->addWidget(new DSSymbol(QStringLiteral("gearshape.2"), 14, token(&DSColors::textSecondary), toggle));
    row->addWidget(
        makeText(l10n("apps.backgroundServices"), DSFont::bodySemibold(), token(&DSColors::textPrimary), toggle));
    backgroundCount_ = named(makeText({}, DSFont::small(), token(&DSColors::textSecondary), toggle), "backgroundCount");
    backgroundCount_->setSingleLine();
    row->addWidget(backgroundCount_);
    row->addStretch(1);
    backgroundChevron_ = new DSSymbol(QStringLiteral("chevron.down"), 12, token(&DSColors::textSecondary), toggle);
    row->addWidget(backgroundChevron_);
    toggle->setOnClick([this] { toggleBackgroundServices(); });
    column->addWidget(toggle);
    column->addWidget(makeText(l10n("apps.backgroundServicesDesc"), DSFont::caption(), token(&DSColors::textSecondary),
                               backgroundSection_));
    return backgroundSection_;
}

void ApplicationsView::toggleBackgroundServices()
{
    showBackgroundServices_ = !showBackgroundServices_;
    backgroundAnimator_->setOpen(showBackgroundServices_, isVisible());
    backgroundChevron_->setSymbolName(showBackgroundServices_ ? QStringLiteral("chevron.up")
                                                              : QStringLiteral("chevron.down"));
    syncBackgroundList();
}

void ApplicationsView::setBackgroundServicesAnimationDuration(int ms) { backgroundAnimator_->setDuration(ms); }

QVariantAnimation* ApplicationsView::backgroundServicesAnimation() const { return backgroundAnimator_->animation(); }

DSReveal* ApplicationsView::backgroundServicesReveal() const { return backgroundAnimator_->reveal(); }

void ApplicationsView::executeQuickWin(const QuickWin& win)
{
    if (std::holds_alternative<QuickWinAction::QuitApp>(win.action.payload)) {
        showingPreflight_ = win;
        spawn(openQuickWinSheet(QPointer<ApplicationsView>(this), engine_, win));
        return;
    }
    spawn(runQuickWin(QPointer<ApplicationsView>(this), engine_, win));
}

void ApplicationsView::presentQuickWinSheet(const QuickWin& win, const DSActionPreflight& preflight)
{
    if (!showingPreflight_ || showingPreflight_->id != win.id) return;
    openSheet(
        preflight, [this, win] { confirmPreflight(win); }, [this] { cancelPreflight(); });
}

void ApplicationsView::confirmPreflight(const QuickWin& win)
{
    showingPreflight_.reset();
    closeSheet();
    spawn(runQuickWin(QPointer<ApplicationsView>(this), engine_, win));
}

void ApplicationsView::cancelPreflight()
{
    showingPreflight_.reset();
    closeSheet();
}

void ApplicationsView::showQuickWinReceipt(const ActionReceipt& receipt) { receipts_->show(receipt); }

void ApplicationsView::confirmQuit(const std::vector<AppUsageRow>& rows)
{
    std::vector<AppUsageRow> targets;
    for (const AppUsageRow& row : rows)
        if (canOfferQuit(row, env_.own)) targets.push_back(row);
    if (targets.empty()) return;
    showingPreflight_.reset();
    openSheet(
        quitPreflight(targets),
        [this, targets] {
            closeSheet();
            QStringList ids;
            for (const AppUsageRow& row : targets) ids << *row.bundleIdentifier;
            // The requests read /proc and signal processes: off the main thread, in order. Each goes to the
            // pid of the row that was confirmed (re-checked there), never to another instance.
            QPointer<ApplicationsView> guard(this);
            dispatchGlobal(QoS::userInitiated, [guard, engine = engine_, targets] {
                for (const AppUsageRow& row : targets) {
                    if (!engine->quitApp(*row.bundleIdentifier, row.pid) || !row.pid) continue;
                    MainExecutor::post([guard, pid = *row.pid] {
                        if (guard) guard->watchQuit(pid);
                    });
                }
            });
            emit quitRequested(ids);
        },
        [this] { closeSheet(); });
}

void ApplicationsView::watchQuit(qint32 pid)
{
    whenProcessEnds(this, engine_, pid, [this, pid] {
        ended_.add(pid, env_.clock ? env_.clock->now() : QDateTime::currentDateTimeUtc());
        requestRefresh();
        if (env_.data) env_.data->requestRefresh();
    });
}

void ApplicationsView::openSheet(const DSActionPreflight& preflight, std::function<void()> onConfirm,
                                 std::function<void()> onCancel)
{
    closeSheet();
    auto* dialog = new QDialog(window());
    dialog->setObjectName(QStringLiteral("preflightSheet"));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = makeColumn(0, QMargins(16, 16, 16, 16));
    layout->setSizeConstraint(QLayout::SetFixedSize);
    dialog->setLayout(layout);
    auto* view = new DSPreflightView(preflight, std::move(onConfirm), std::move(onCancel), dialog);
    view->setFixedWidth(500);
    layout->addWidget(view);
    // The sheet's own background follows the scheme while it is open.
    const auto paintBackground = [dialog] {
        QPalette palette = dialog->palette();
        palette.setColor(QPalette::Window, DSAppearance::shared().colors().background());
        dialog->setPalette(palette);
    };
    paintBackground();
    connect(&DSAppearance::shared(), &DSAppearance::schemeChanged, dialog, paintBackground);
    dialog->setAutoFillBackground(true);
    // Closing the sheet any other way only forgets the quick win.
    connect(dialog, &QDialog::rejected, this, [this] { showingPreflight_.reset(); });
    guardConfirmationSheet(dialog, view->cancelButton(), view->proceedButton());
    sheet_ = dialog;
    sheetView_ = view;
    dialog->open();
}

void ApplicationsView::closeSheet()
{
    if (!sheet_) return;
    QDialog* dialog = sheet_.data();
    sheet_ = nullptr;
    sheetView_ = nullptr;
    dialog->disconnect(this);
    dialog->hide();
    dialog->deleteLater();
}

void ApplicationsView::syncToast()
{
    if (toastSlot_) toastSlot_->sync();
}

void ApplicationsView::placeToast()
{
    if (toastSlot_) toastSlot_->place();
}

void ApplicationsView::resizeEvent(QResizeEvent* event)
{
    ScreenPage::resizeEvent(event);
    placeToast();
}

}  // namespace tc
