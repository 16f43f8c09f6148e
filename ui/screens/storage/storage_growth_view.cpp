#include "ui/screens/storage/storage_growth_view.h"
#include "ui/screens/common/screen_shorthands.h"
#include "ui/screens/storage/storage_growth_rows.h"

#include "core/format.h"
#include "core/l10n.h"
#include "core/logger.h"
#include "monitoring/jobs/job_center.h"
#include "platform/main_executor.h"
#include "platform/reveal.h"
#include "platform/serial_queue.h"
#include "platform/thread_pool.h"
#include "ui/design/controls.h"
#include "ui/design/primitives.h"
#include "ui/design/receipt_toast.h"
#include "ui/design/style/tokens.h"
#include "ui/screens/common/ds_inputs.h"
#include "ui/screens/common/failure_note.h"
#include "ui/screens/common/home_path.h"
#include "ui/screens/common/receipt_presenter.h"
#include "ui/screens/common/receipt_toast_slot.h"
#include "ui/screens/storage/storage_breakdown_model.h"
#include "ui/screens/storage/storage_growth_chart.h"
#include "ui/screens/storage/storage_history_sheet.h"
#include "ui/screens/storage/trash_confirmation.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace tc {

using namespace growth;

namespace {

ScreenBox* card(QWidget* parent, int radius = 8)
{
    auto* box =
        new ScreenBox([radius](const DSColors& c, bool) { return frame(c.surface(), c.border(), radius); }, parent);
    box->setHoverAnimation(-1);
    return box;
}

// One labelled figure of the summary card.
QWidget* makeStat(const char* labelKey, const QString& icon, DSText** value, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* row = makeRow(8);
    w->setLayout(row);
    auto* symbol = new DSSymbol(icon, 12, token(&DSColors::textSecondary), w);
    symbol->setFrameWidth(16);
    row->addWidget(symbol, 0, Qt::AlignVCenter);
    auto* label = makeText(l10n(labelKey), DSFont::caption(), token(&DSColors::textSecondary), w);
    label->setSingleLine();
    row->addWidget(label, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addSpacing(16);
    *value = makeText({}, DSFont::mono(), token(&DSColors::textPrimary), w);
    (*value)->setSingleLine();
    row->addWidget(*value, 0, Qt::AlignVCenter);
    w->setMinimumWidth(220);
    return w;
}

QWidget* sectionColumn(QWidget* parent, QVBoxLayout** layout)
{
    auto* w = new QWidget(parent);
    *layout = makeColumn(12);
    w->setLayout(*layout);
    return w;
}

}  // namespace

// ---- StorageGrowthView ----

StorageGrowthView::StorageGrowthView(const ScreenEnvironment& env, QWidget* parent)
    : ScreenPage(parent), env_(env), growth_(*env.growth), vm_(std::make_unique<StorageGrowthViewModel>(*env.growth)),
      moves_(std::make_shared<SerialQueue>(QStringLiteral("growth.trash"), QoS::userInitiated)),
      presenter_(std::make_unique<ReceiptPresenter>(*env.growth->clock))
{
    setObjectName(QStringLiteral("storageGrowth"));
    addSection(makeHeader());
    addSection(makeSummary());
    addSection(makeChartSection());
    addSection(makeSourcesSection());
    // What went wrong with the last move of a category's file to the Trash, right above the categories.
    failure_ = new FailureNote;
    addSection(failure_);
    addSection(makeCategorySection());
    addSection(makeInsightsSection());
    addSection(makeSuggestionsSection());
    toastSlot_ = std::make_unique<ReceiptToastSlot>(*presenter_, *this);
    connect(vm_.get(), &StorageGrowthViewModel::stateChanged, this, [this] {
        syncReceipt();
        requestRefresh();
    });
    connect(presenter_.get(), &ReceiptPresenter::changed, this, [this] {
        toastSlot_->sync();
        // A tap on the toast takes the receipt away.
        if (!presenter_->current() && vm_->recentReceipt() && shownReceipt_ == vm_->recentReceipt()->id)
            vm_->dismissReceipt();
    });
    // What an Undo put back is measured again.
    connect(presenter_.get(), &ReceiptPresenter::undone, this, [this] { vm_->refresh(); });
    if (growth_.jobs)
        connect(growth_.jobs, &JobCenter::jobsChanged, this, [this] {
            if (vm_->isLoading()) requestRefresh();
        });
    refreshNow();
}

StorageGrowthView::~StorageGrowthView()
{
    if (dialog_) dialog_->deleteLater();
}

QWidget* StorageGrowthView::makeHeader()
{
    auto* w = new QWidget(content());
    auto* column = makeColumn(8);
    w->setLayout(column);
    auto* row = makeRow(8);
    row->addWidget(new DSSymbol(QStringLiteral("chart.line.uptrend.xyaxis"), 24, token(&DSColors::primary), w), 0,
                   Qt::AlignVCenter);
    auto* title = makeText(l10n("storageGrowth.title"), DSFont::title(), token(&DSColors::textPrimary), w);
    title->setSingleLine();
    row->addWidget(title, 0, Qt::AlignVCenter);
    row->addStretch(1);
    // A small bordered button whose label is the history symbol.
    auto* history = new QPushButton(w);
    history->setObjectName(QStringLiteral("historyButton"));
    history->setFixedSize(36, 26);
    auto* historyLayout = makeRow(0);
    history->setLayout(historyLayout);
    auto* historySymbol =
        new DSSymbol(QStringLiteral("clock.arrow.circlepath"), 14, token(&DSColors::textPrimary), history);
    historySymbol->setAttribute(Qt::WA_TransparentForMouseEvents);
    historyLayout->addWidget(historySymbol, 0, Qt::AlignCenter);
    history->setToolTip(l10n("storageGrowth.viewHistory"));
    history->setCursor(Qt::PointingHandCursor);
    connect(history, &QPushButton::clicked, this, [this] { showHistory(); });
    row->addWidget(history, 0, Qt::AlignVCenter);
    range_ = new DSSegmentedControl(
        {l10n("storageGrowth.week"), l10n("storageGrowth.month"), l10n("storageGrowth.year")}, 0,
        [this](int index) { selectRange(static_cast<StorageTimeRange>(index)); }, w);
    range_->setObjectName(QStringLiteral("rangePicker"));
    range_->setFixedWidth(std::max(200, range_->sizeHint().width()));
    row->addWidget(range_, 0, Qt::AlignVCenter);
    column->addLayout(row);
    column->addWidget(makeText(l10n("storageGrowth.subtitle"), DSFont::body(), token(&DSColors::textSecondary), w));
    return w;
}

QWidget* StorageGrowthView::makeSummary()
{
    ScreenBox* box = card(content());
    auto* row = makeRow(24, QMargins(16, 16, 16, 16));
    box->setLayout(row);
    gauge_ = new StorageGauge(box);
    row->addWidget(gauge_, 0, Qt::AlignVCenter);
    auto* line = new Line(true, box);
    line->setFixedHeight(80);
    row->addWidget(line, 0, Qt::AlignVCenter);
    auto* stats = makeColumn(12);
    stats->addWidget(makeStat("storageGrowth.used", QStringLiteral("externaldrive.fill"), &used_, box));
    stats->addWidget(makeStat("storageGrowth.available", QStringLiteral("externaldrive"), &available_, box));
    stats->addWidget(makeStat("storageGrowth.total", QStringLiteral("internaldrive"), &total_, box));
    row->addLayout(stats);
    row->addStretch(1);
    auto* trend = makeColumn(4);
    auto* trendRow = makeRow(4);
    trendArrow_ = new DSSymbol(QStringLiteral("arrow.right"), 16, token(&DSColors::textSecondary), box);
    QFont big = QFont(DSFont::monoFamily());
    big.setPixelSize(24);
    big.setWeight(QFont::DemiBold);
    growthText_ = makeText({}, big, token(&DSColors::textSecondary), box);
    growthText_->setSingleLine();
    growthText_->setObjectName(QStringLiteral("growthText"));
    trendRow->addStretch(1);
    trendRow->addWidget(trendArrow_, 0, Qt::AlignVCenter);
    trendRow->addWidget(growthText_, 0, Qt::AlignVCenter);
    trend->addLayout(trendRow);
    auto* perWeek = makeText(l10n("storageGrowth.perWeek"), DSFont::small(), token(&DSColors::textSecondary), box);
    perWeek->setSingleLine();
    trend->addWidget(perWeek, 0, Qt::AlignRight);
    fullIn_ = makeText({}, DSFont::caption(), token(&DSColors::warning), box);
    fullIn_->setSingleLine();
    fullIn_->setObjectName(QStringLiteral("fullIn"));
    fullIn_->setContentsMargins(0, 4, 0, 0);
    trend->addWidget(fullIn_, 0, Qt::AlignRight);
    row->addLayout(trend);
    return box;
}

QWidget* StorageGrowthView::makeChartSection()
{
    QVBoxLayout* column = nullptr;
    QWidget* w = sectionColumn(content(), &column);
    column->addWidget(
        makeText(l10n("storageGrowth.growthOverTime"), DSFont::subheadline(), token(&DSColors::textPrimary), w));
    ScreenBox* box = card(w);
    auto* inner = makeColumn(12, QMargins(16, 16, 16, 16));
    box->setLayout(inner);
    chart_ = new GrowthChart(box);
    chart_->setFixedHeight(200);
    inner->addWidget(chart_);
    placeholder_ = new QWidget(box);
    auto* ph = makeColumn(8, QMargins(24, 24, 24, 24));
    placeholder_->setLayout(ph);
    auto* spinner = new DSSymbol(QStringLiteral("clock"), 18, token(&DSColors::textSecondary), placeholder_);
    ph->addWidget(spinner, 0, Qt::AlignHCenter);
    auto* collecting = makeText(l10n("storageGrowth.collectingData"), DSFont::caption(),
                                token(&DSColors::textSecondary), placeholder_);
    collecting->setTextAlignment(Qt::AlignHCenter);
    ph->addWidget(collecting);
    inner->addWidget(placeholder_);
    auto* legend = makeRow(16);
    legend->addStretch(1);
    legend->addWidget(new LegendItem(token(&DSColors::primary), l10n("storageGrowth.usedSpace"), false, box));
    legend->addWidget(
        new LegendItem(tokenAt(&DSColors::textSecondary, 0.5), l10n("storageGrowth.trendLine"), true, box));
    legend->addStretch(1);
    inner->addLayout(legend);
    column->addWidget(box);
    return w;
}

QWidget* StorageGrowthView::makeSourcesSection()
{
    QVBoxLayout* column = nullptr;
    QWidget* w = sectionColumn(content(), &column);
    auto* header = makeRow(8);
    header->addWidget(
        makeText(l10n("storageGrowth.topGrowthSources"), DSFont::subheadline(), token(&DSColors::textPrimary), w), 1);
    auto* week = makeText(l10n("storageGrowth.thisWeek"), DSFont::small(), token(&DSColors::textSecondary), w);
    week->setSingleLine();
    header->addWidget(week, 0, Qt::AlignVCenter);
    column->addLayout(header);

    sourcesBox_ = card(w);
    sourcesBox_->setObjectName(QStringLiteral("sourcesList"));
    auto* list = makeColumn(0);
    sourcesBox_->setLayout(list);
    sources_ = std::make_unique<KeyedRows<QString, GrowthSourceRow>>(list);
    column->addWidget(sourcesBox_);

    auto makeNotice = [w](const QString& symbol, ColorRole tint, const char* key) {
        ScreenBox* box = card(w);
        auto* inner = makeColumn(8, QMargins(32, 32, 32, 32));
        box->setLayout(inner);
        inner->addWidget(new DSSymbol(symbol, 24, tint, box), 0, Qt::AlignHCenter);
        auto* text = makeText(l10n(key), DSFont::body(), token(&DSColors::textSecondary), box);
        text->setTextAlignment(Qt::AlignHCenter);
        inner->addWidget(text);
        return box;
    };
    sourcesEmpty_ =
        makeNotice(QStringLiteral("checkmark.circle"), token(&DSColors::success), "storageGrowth.noSignificantGrowth");
    sourcesCollecting_ =
        makeNotice(QStringLiteral("clock"), token(&DSColors::textSecondary), "storageGrowth.collectingData");
    column->addWidget(sourcesEmpty_);
    column->addWidget(sourcesCollecting_);
    return w;
}

QWidget* StorageGrowthView::makeCategorySection()
{
    QVBoxLayout* column = nullptr;
    QWidget* w = sectionColumn(content(), &column);
    auto* header = makeRow(8);
    header->addWidget(
        makeText(l10n("storageGrowth.categoryBreakdown"), DSFont::subheadline(), token(&DSColors::textPrimary), w), 1);
    QStringList labels;
    for (int limit : topFilesLimits()) labels << QString::number(limit);
    limit_ = new DSSegmentedControl(
        labels, 0, [this](int index) { selectTopFilesLimit(topFilesLimits()[std::size_t(index)]); }, w);
    limit_->setObjectName(QStringLiteral("limitPicker"));
    limit_->setFixedWidth(std::max(170, limit_->sizeHint().width()));
    header->addWidget(limit_, 0, Qt::AlignVCenter);
    column->addLayout(header);

    auto* banner = new ScreenBox(
        [](const DSColors& c, bool) { return frame(withOpacity(c.primary(), 0.08), std::nullopt, 6); }, w);
    banner->setHoverAnimation(-1);
    banner->setObjectName(QStringLiteral("scanBanner"));
    auto* bannerRow = makeRow(8, QMargins(12, 8, 12, 8));
    banner->setLayout(bannerRow);
    bannerRow->addWidget(
        new DSSymbol(QStringLiteral("arrow.triangle.2.circlepath"), 10, token(&DSColors::primary), banner), 0,
        Qt::AlignVCenter);
    bannerText_ = makeText({}, DSFont::small(), token(&DSColors::textSecondary), banner, 1);
    bannerRow->addWidget(bannerText_, 1, Qt::AlignVCenter);
    banner_ = banner;
    column->addWidget(banner_);

    ScreenBox* list = card(w);
    list->setObjectName(QStringLiteral("categoryList"));
    auto* rows = makeColumn(0);
    list->setLayout(rows);
    categories_ = std::make_unique<KeyedRows<QString, ExpandableCategoryRow>>(rows);
    column->addWidget(list);
    return w;
}

QWidget* StorageGrowthView::makeInsightsSection()
{
    QVBoxLayout* column = nullptr;
    insightsSection_ = sectionColumn(content(), &column);
    column->addWidget(makeText(l10n("storageGrowth.insights"), DSFont::subheadline(), token(&DSColors::textPrimary),
                               insightsSection_));
    auto* list = makeColumn(12);
    column->addLayout(list);
    insights_ = std::make_unique<KeyedRows<QString, InsightCard>>(list);
    return insightsSection_;
}

QWidget* StorageGrowthView::makeSuggestionsSection()
{
    QVBoxLayout* column = nullptr;
    suggestionsSection_ = sectionColumn(content(), &column);
    auto* header = makeRow(8);
    header->addWidget(makeText(l10n("storageGrowth.cleanupSuggestions"), DSFont::subheadline(),
                               token(&DSColors::textPrimary), suggestionsSection_),
                      1);
    savings_ = makeText({}, DSFont::caption(), token(&DSColors::success), suggestionsSection_);
    savings_->setSingleLine();
    header->addWidget(savings_, 0, Qt::AlignVCenter);
    column->addLayout(header);
    auto* list = makeColumn(12);
    column->addLayout(list);
    suggestions_ = std::make_unique<KeyedRows<QString, CleanupSuggestionCard>>(list);
    return suggestionsSection_;
}

void StorageGrowthView::showEvent(QShowEvent* event)
{
    ScreenPage::showEvent(event);
    // Every time the screen is shown.
    vm_->refresh();
}

void StorageGrowthView::resizeEvent(QResizeEvent* event)
{
    ScreenPage::resizeEvent(event);
    toastSlot_->place();
}

void StorageGrowthView::refresh()
{
    const StorageGrowthViewModel& vm = *vm_;
    range_->setCurrentIndex(static_cast<int>(vm.timeRange()));

    // Summary.
    const double fraction = vm.usedFraction();
    gauge_->setUsedPercent(fraction);
    used_->setText(fmt::byteCount(toInt64Clamped(vm.usedBytes())));
    available_->setText(fmt::byteCount(toInt64Clamped(vm.availableBytes())));
    available_->setColorRole(tokenNamed(gaugeColor(fraction)));
    total_->setText(fmt::byteCount(toInt64Clamped(vm.totalBytes())));
    // Only recorded points count: with fewer than two there is no trend and no amount.
    const std::vector<StorageDataPoint> noSeries;
    const std::vector<StorageDataPoint>& series = vm.isCollectingHistory() ? noSeries : vm.growthData();
    const GrowthTrend trend = tc::growthTrend(series);
    const ColorRole trendColor = tokenNamed(growthTrendColor(trend));
    trendArrow_->setSymbolName(trendSymbol(trend));
    trendArrow_->setColorRole(trendColor);
    growthText_->setText(growthText(series));
    growthText_->setColorRole(trendColor);
    const std::optional<QString> full = fullInText(series, vm.availableBytes(), vm.timeRange());
    fullIn_->setVisible(full.has_value());
    if (full) fullIn_->setText(L10n::format(QStringLiteral("storageGrowth.fullIn"), {L10n::arg(*full)}));

    // Chart.
    chart_->setVisible(!vm.isCollectingHistory());
    placeholder_->setVisible(vm.isCollectingHistory());
    if (!vm.isCollectingHistory())
        chart_->setData(vm.growthData(), vm.trendLineStart(), vm.trendLineEnd(), growthText(vm.growthData()));

    // Growth sources.
    const SourcesState sources = sourcesState(vm.growthSourcesKnown(), vm.topGrowthSources().empty());
    sourcesCollecting_->setVisible(sources == SourcesState::collecting);
    sourcesEmpty_->setVisible(sources == SourcesState::empty);
    sourcesBox_->setVisible(sources == SourcesState::list);
    const auto& list = vm.topGrowthSources();
    const QString lastId = list.empty() ? QString() : list.back().id;
    sources_->sync(
        list, [](const LocalGrowthSource& s) { return s.id; },
        [this](const LocalGrowthSource&) { return new GrowthSourceRow(sourcesBox_); },
        [lastId](GrowthSourceRow* row, const LocalGrowthSource& s, std::size_t) { row->fill(s, s.id != lastId); });

    // Categories.
    limit_->setCurrentIndex(topFilesLimitIndex(vm.topFilesLimit()));
    banner_->setVisible(vm.isLoading());
    if (vm.isLoading()) {
        const std::optional<QString> detail =
            growth_.jobs ? StorageGrowthViewModel::runningScanDetail(*growth_.jobs) : std::nullopt;
        bannerText_->setText(detail && !detail->isEmpty() ? *detail
                                                          : L10n::string(QStringLiteral("storage.growth.scanningBanner")));
    }
    const std::vector<CategoryRow> rows = categoryRows(vm.categories(), vm.categoryTopFiles(), vm.topFilesLimit(),
                                                       vm.expandedCategoryId(), vm.isLoading(), vm.usedBytes());
    const QString lastCategory = rows.empty() ? QString() : rows.back().category.id;
    QWidget* listBox = banner_->parentWidget();
    categories_->sync(
        rows, [](const CategoryRow& r) { return r.category.id; },
        [this, listBox](const CategoryRow&) {
            return new ExpandableCategoryRow(
                [this](const QString& id) { toggleCategory(id); },
                [this](const StorageCategoryFile& f, const QString& id) { requestTrash(f, id); },
                [this](const QString& path) { revealFile(path); }, growth_.home, listBox);
        },
        [lastCategory](ExpandableCategoryRow* row, const CategoryRow& r, std::size_t) {
            row->fill(r, r.category.id != lastCategory);
        });

    // Insights and suggestions.
    insightsSection_->setVisible(!vm.insights().empty());
    insights_->sync(
        vm.insights(), [](const StorageInsight& i) { return i.id; },
        [this](const StorageInsight&) { return new InsightCard(insightsSection_); },
        [](InsightCard* card, const StorageInsight& i, std::size_t) { card->fill(i); });
    suggestionsSection_->setVisible(!vm.cleanupSuggestions().empty());
    savings_->setText(L10n::format(QStringLiteral("storageGrowth.potentialSavings"),
                                   {L10n::arg(totalSavingsText(vm.cleanupSuggestions()))}));
    suggestions_->sync(
        vm.cleanupSuggestions(), [](const CleanupSuggestion& s) { return s.id; },
        [this](const CleanupSuggestion&) {
            return new CleanupSuggestionCard([this](const CleanupSuggestion& s) { clean(s); }, growth_.home,
                                             suggestionsSection_);
        },
        [](CleanupSuggestionCard* card, const CleanupSuggestion& s, std::size_t) { card->fill(s); });
}

void StorageGrowthView::syncReceipt()
{
    const auto& receipt = vm_->recentReceipt();
    if (receipt && shownReceipt_ != receipt->id) {
        shownReceipt_ = receipt->id;
        presenter_->show(*receipt);
    } else if (!receipt && presenter_->current() && presenter_->current()->id == shownReceipt_) {
        // The model's receipt went: its toast goes (an Undo's receipt shown since stays its own time).
        presenter_->tap();
    }
}

QWidget* StorageGrowthView::receiptToast() const { return toastSlot_->toast(); }

QWidget* StorageGrowthView::categoryRow(const QString& id) const { return categories_->widget(id); }

QWidget* StorageGrowthView::suggestionCard(const QString& id) const { return suggestions_->widget(id); }

void StorageGrowthView::selectRange(StorageTimeRange range)
{
    if (range == vm_->timeRange()) return;
    // The chart follows the chosen range at once.
    vm_->setTimeRange(range);
    vm_->generateHistory();
}

void StorageGrowthView::selectTopFilesLimit(int limit) { vm_->setTopFilesLimit(limit); }

void StorageGrowthView::toggleCategory(const QString& id)
{
    vm_->setExpandedCategoryId(toggledCategory(vm_->expandedCategoryId(), id));
}

void StorageGrowthView::clean(const CleanupSuggestion& suggestion)
{
    // The button is enabled only for a safe suggestion: it runs at once.
    if (!suggestion.isSafe || suggestion.userPlace) return;
    vm_->confirmCleanup(suggestion);
}

void StorageGrowthView::revealFile(const QString& path)
{
    FileRevealing* revealer = env_.revealer;
    if (!revealer) return;
    dispatchGlobal(QoS::userInitiated, [revealer, path] { revealer->reveal(path); });
}

void StorageGrowthView::showHistory()
{
    if (history_) {
        history_->raise();
        return;
    }
    if (!growth_.volumeHistory) return;
    StorageHistoryViewModel::Dependencies deps;
    deps.tracker = growth_.volumeHistory;
    deps.home = growth_.home;
    deps.capacity = [fileSystem = growth_.fileSystem](const QString& home) -> std::optional<qint64> {
        const auto capacity = fileSystem ? fileSystem(home) : std::nullopt;
        if (!capacity) return std::nullopt;
        // The space the user can reach (used now plus free now): used then = that less what was free then, as df
        // counts it (blocks reserved for root are neither).
        if (capacity->usedBytes) return *capacity->usedBytes + capacity->freeBytes;
        return capacity->totalBytes;
    };
    auto* sheet = new StorageHistorySheet(std::move(deps), window());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    history_ = sheet;
    sheet->open();
}

void StorageGrowthView::requestTrash(const StorageCategoryFile& file, const QString& categoryId)
{
    pendingDelete_ = std::make_pair(file, categoryId);
    openTrashConfirmation(window(), this, dialog_, QStringLiteral("growthTrashDialog"),
                          {trashTitle(file), trashMessage(file, growth_.home), l10n("common.moveToTrash")},
                          [this](bool confirmed) {
                              if (confirmed)
                                  confirmTrash();
                              else
                                  pendingDelete_.reset();
                          });
}

void StorageGrowthView::cancelTrash()
{
    pendingDelete_.reset();
    if (QMessageBox* box = dialog_) {
        dialog_ = nullptr;
        box->close();
    }
}

void StorageGrowthView::confirmTrash()
{
    auto pending = std::exchange(pendingDelete_, std::nullopt);
    if (QMessageBox* box = dialog_) {
        dialog_ = nullptr;
        box->close();
    }
    if (!pending) return;
    ++pendingMoves_;
    failure_->clear();
    QPointer<StorageGrowthView> guard(this);
    std::shared_ptr<TrashMover> trash = growth_.trash;
    QPointer<JobCenter> jobs(growth_.jobs);
    const QString name = QFileInfo(pending->first.path).fileName();
    const QUuid job = breakdown::beginMoveJob(jobs, name);
    // One serial queue: moves run, and come back, in the order they were confirmed.
    moves_->async([guard, trash, jobs, job, name, pending = *pending, home = growth_.home] {
        const std::optional<ErrorInfo> failure =
            breakdown::moveListedItemToTrash(pending.first.path, home, trash.get(), pending.first.identity);
        if (failure) TesmirLogger::shared().error(LogCategory::disk, QStringLiteral("Failed to trash item"), failure);
        MainExecutor::post([guard, jobs, job, name, pending, failure] {
            breakdown::finishMoveJob(jobs, job, name, failure);
            if (!guard) return;
            // Moved, or found no longer there: either way it leaves the list.
            if (!failure || breakdown::foundGone(*failure)) guard->vm_->removeTopFile(pending.first, pending.second);
            if (failure)
                guard->failure_->showFailure(breakdown::trashFailureTitle(QFileInfo(pending.first.path).fileName()),
                                             breakdown::trashFailureReason(*failure));
            --guard->pendingMoves_;
            emit guard->trashFinished(!failure);
        });
    });
}

}  // namespace tc
