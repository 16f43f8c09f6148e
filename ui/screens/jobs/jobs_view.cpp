#include "ui/screens/jobs/jobs_view.h"

#include "ui/design/painting.h"
#include "ui/screens/common/screen_shorthands.h"

#include "core/l10n.h"
#include "core/permissions/permission_platform.h"
#include "core/permissions/permissions_manager.h"
#include "monitoring/jobs/job_center.h"
#include "monitoring/scheduler/job_scheduler.h"
#include "platform/clock.h"
#include "platform/main_executor.h"
#include "platform/thread_pool.h"
#include "ui/design/style/tokens.h"
#include "ui/design/switch_control.h"
#include "ui/screens/common/row_alignment.h"
#include "ui/screens/common/tab_bar.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>

namespace tc {

namespace {

ColorRole toneRole(jobs::Tone tone)
{
    switch (tone) {
    case jobs::Tone::success: return token(&DSColors::success);
    case jobs::Tone::error: return token(&DSColors::error);
    case jobs::Tone::secondary: break;
    }
    return token(&DSColors::textSecondary);
}

// A capsule badge: small text on DSColors.surfaceSecondary.
DSBox* makeBadge(DSText*& text, const QFont& font, const QMargins& padding, QWidget* parent)
{
    auto* badge = new DSBox(token(&DSColors::surfaceSecondary), std::nullopt, -1, parent);
    auto* row = makeRow(0, padding);
    badge->setLayout(row);
    text = makeText({}, font, token(&DSColors::textSecondary), badge, 1);
    row->addWidget(text);
    badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return badge;
}

// The running job's bar: a 4 high track, the fill share or the indeterminate fill.
class JobProgressBar : public QWidget {
public:
    explicit JobProgressBar(QWidget* parent) : QWidget(parent) { setFixedHeight(4); }
    void setFill(std::optional<double> fill)
    {
        fill_ = fill;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const DSColors c = DSAppearance::shared().colors();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(c.surfaceSecondary());
        p.drawRoundedRect(QRectF(rect()), 2, 2);
        QColor fill = c.primary();
        double share = 1;
        if (fill_)
            share = *fill_;
        else
            fill.setAlphaF(0.4);
        if (share > 0) {
            p.setBrush(fill);
            // Fills from the leading edge: from the right in a right-to-left layout.
            p.drawRoundedRect(visualRectF(layoutDirection(), QRectF(rect()), QRectF(0, 0, width() * share, 4)), 2, 2);
        }
    }

private:
    std::optional<double> fill_;
};

}  // namespace

// ---------------------------------------------------------------------------------------------------------------

JobRowView::JobRowView(QWidget* parent) : QWidget(parent)
{
    auto* column = makeColumn(0);
    setLayout(column);
    auto* main = makeRow(12, QMargins(12, 12, 12, 12));
    column->addLayout(main);

    auto* iconBox = new QWidget(this);
    iconBox->setFixedWidth(22);
    auto* iconRow = makeRow(0);
    iconBox->setLayout(iconRow);
    icon_ = new DSSymbol({}, 14, token(&DSColors::textSecondary), iconBox);
    iconRow->addWidget(icon_, 0, Qt::AlignCenter);
    spinner_ = new DSSpinner(16, 0.6, token(&DSColors::textSecondary), iconBox);
    iconRow->addWidget(spinner_, 0, Qt::AlignCenter);
    main->addWidget(iconBox);

    auto* texts = makeColumn(3);
    auto* titleRow = makeRow(4);
    title_ = makeText({}, DSFont::bodyMedium(), token(&DSColors::textPrimary), this, 1);
    title_->setObjectName(QStringLiteral("jobTitle"));
    title_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);  // shrinks (elided) for long titles
    titleRow->addWidget(title_);
    titleRow->addWidget(makeBadge(badge_, DSFont::system(9, QFont::Medium), QMargins(6, 1, 6, 1), this));
    titleRow->addStretch(1);
    texts->addLayout(titleRow);
    status_ = makeText({}, DSFont::small(), token(&DSColors::textSecondary), this);
    status_->setObjectName(QStringLiteral("jobStatus"));
    status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(status_);
    main->addLayout(texts, 1);

    percent_ = makeText({}, DSFont::monoCaption(), token(&DSColors::textSecondary), this, 1);
    percent_->setObjectName(QStringLiteral("jobPercent"));
    main->addWidget(percent_);
    cancel_ = new ScreenBox({}, this);
    cancel_->setObjectName(QStringLiteral("jobCancel"));
    cancel_->setToolTip(l10n("common.cancel"));
    cancel_->setCursor(Qt::PointingHandCursor);
    auto* c = makeRow(0);
    cancel_->setLayout(c);
    c->addWidget(new DSSymbol(QStringLiteral("xmark.circle.fill"), 16, token(&DSColors::textSecondary), cancel_));
    cancel_->setOnClick([this] {
        if (onCancel_) onCancel_();
    });
    main->addWidget(cancel_);

    auto* barHolder = makeRow(0, QMargins(12, 0, 12, 12));
    bar_ = new JobProgressBar(this);
    barHolder->addWidget(bar_);
    column->addLayout(barHolder);
    centerRowItems(this);
}

void JobRowView::fill(const Job& job, const QDateTime& now, std::function<void()> onCancel)
{
    setObjectName(QStringLiteral("jobRow.") + job.id.toString(QUuid::WithoutBraces));
    onCancel_ = std::move(onCancel);
    const auto symbol = jobs::stateSymbol(job.state);
    icon_->setVisible(symbol.has_value());
    spinner_->setVisible(!symbol);
    if (symbol) {
        icon_->setSymbolName(*symbol);
        icon_->setColorRole(toneRole(jobs::stateTone(job.state)));
    }
    title_->setText(job.title);
    badge_->setText(jobs::kindLabel(job.kind));
    const jobs::StatusLine line = jobs::statusLine(job, now);
    detail_ = line.isDetail;
    fullDetail_ = line.text;
    status_->setColorRole(toneRole(line.tone));
    status_->setMaxLines(line.isDetail ? 1 : 0);
    elide();
    const auto percent = jobs::percentText(job);
    percent_->setVisible(percent.has_value());
    percent_->setText(percent.value_or(QString()));
    cancel_->setVisible(bool(onCancel_));
    bar_->setVisible(jobs::showsProgressBar(job));
    static_cast<JobProgressBar*>(bar_)->setFill(jobs::progressFill(job));
}

void JobRowView::elide()
{
    if (!detail_) {
        status_->setText(fullDetail_);
        return;
    }
    // A path or file name keeps its start and end: cut in the middle.
    const int width = std::max(40, status_->width());
    status_->setText(QFontMetrics(DSFont::small()).elidedText(fullDetail_, Qt::ElideMiddle, width));
}

void JobRowView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    elide();
}

// ---------------------------------------------------------------------------------------------------------------

CenterJobsSource::CenterJobsSource(JobCenter& center, QObject* parent) : JobsSource(parent), center_(center)
{
    connect(&center_, &JobCenter::jobsChanged, this, &JobsSource::changed);
}

std::vector<Job> CenterJobsSource::jobs() const { return center_.jobs(); }

void CenterJobsSource::cancel(const QUuid& id) { center_.cancel(id); }

void CenterJobsSource::clearFinished() { center_.clearFinished(); }

JobsActivityPage::JobsActivityPage(JobsSource& source, Clock& clock, QWidget* parent)
    : ScreenPage(parent), source_(source), clock_(clock)
{
    setObjectName(QStringLiteral("jobsActivity"));
    if (auto* layout = qobject_cast<QBoxLayout*>(content()->layout())) {
        layout->setContentsMargins(16, 16, 16, 16);
        layout->setSpacing(16);
    }
    auto* header = new QWidget(content());
    auto* headerRow = makeRow(8);
    header->setLayout(headerRow);
    headerRow->addWidget(makeText(l10n("jobs.headerDesc"), DSFont::body(), token(&DSColors::textSecondary), header), 1);
    clear_ = new QPushButton(l10n("jobs.clearFinished"), header);
    clear_->setObjectName(QStringLiteral("jobsClearFinished"));
    clear_->setFont(DSFont::caption());
    connect(clear_, &QPushButton::clicked, this, [this] { source_.clearFinished(); });
    headerRow->addWidget(clear_);
    addSection(header);

    empty_ = new QWidget(content());
    empty_->setObjectName(QStringLiteral("jobsEmpty"));
    auto* emptyColumn = makeColumn(12, QMargins(0, 48, 0, 48));
    empty_->setLayout(emptyColumn);
    emptyColumn->addWidget(new DSSymbol(QStringLiteral("checkmark.circle"), 36, token(&DSColors::success), empty_), 0,
                           Qt::AlignHCenter);
    auto* t1 = makeText(l10n("jobs.nothingRunning"), DSFont::subheadline(), token(&DSColors::textPrimary), empty_);
    t1->setTextAlignment(Qt::AlignHCenter);
    emptyColumn->addWidget(t1);
    auto* t2 = makeText(l10n("jobs.nothingRunningDesc"), DSFont::caption(), token(&DSColors::textSecondary), empty_);
    t2->setTextAlignment(Qt::AlignHCenter);
    emptyColumn->addWidget(t2);
    addSection(empty_);

    active_ = makeSection(L10n::string(QStringLiteral("jobs.section.active")), QStringLiteral("jobsActive"));
    recent_ = makeSection(L10n::string(QStringLiteral("jobs.section.recent")), QStringLiteral("jobsRecent"));
    centerRowItems(content());
    connect(&source_, &JobsSource::changed, this, &JobsActivityPage::requestRefresh);
    refreshNow();
}

JobsActivityPage::Section JobsActivityPage::makeSection(const QString& title, const QString& objectName)
{
    Section s;
    s.box = new QWidget(content());
    s.box->setObjectName(objectName);
    auto* column = makeColumn(12);
    s.box->setLayout(column);
    auto* heading = makeRow(4);
    heading->addWidget(makeText(title, DSFont::subheadline(), token(&DSColors::textPrimary), s.box, 1));
    heading->addWidget(makeBadge(s.count, DSFont::small(), QMargins(7, 1, 7, 1), s.box));
    heading->addStretch(1);
    column->addLayout(heading);
    auto* card = new ScreenBox(
        [](const DSColors& c, bool) { return frame(c.surface(), c.border(), 8, blackShadow(c, 0.04, 0.2, 3, 1)); },
        s.box);
    card->setShadowMargins(QMargins(3, 2, 3, 4));
    card->setHoverAnimation(-1);
    auto* rows = makeColumn(0, QMargins(3, 2, 3, 4));
    card->setLayout(rows);
    s.rows = std::make_unique<KeyedRows<QUuid, JobRowView>>(rows);
    column->addWidget(card);
    addSection(s.box);
    return s;
}

JobRowView* JobsActivityPage::row(const QUuid& id) const
{
    if (JobRowView* r = active_.rows->widget(id)) return r;
    return recent_.rows->widget(id);
}

void JobsActivityPage::refresh()
{
    const std::vector<Job> all = source_.jobs();
    const auto active = jobs::activeJobs(all);
    const auto finished = jobs::finishedJobs(all);
    const QDateTime now = clock_.now();
    clear_->setVisible(!finished.empty());
    empty_->setVisible(active.empty() && finished.empty());
    active_.box->setVisible(!active.empty());
    recent_.box->setVisible(!finished.empty());
    active_.count->setText(QString::number(qint64(active.size())));
    recent_.count->setText(QString::number(qint64(finished.size())));
    JobsSource* center = &source_;
    const auto keyOf = [](const Job& job) { return job.id; };
    active_.rows->sync(
        active, keyOf, [this](const Job&) { return new JobRowView(active_.box); },
        [&](JobRowView* row, const Job& job, std::size_t) {
            row->fill(job, now, [center, id = job.id] { center->cancel(id); });
        });
    recent_.rows->sync(
        finished, keyOf, [this](const Job&) { return new JobRowView(recent_.box); },
        [&](JobRowView* row, const Job& job, std::size_t) { row->fill(job, now, {}); });
}

// ---------------------------------------------------------------------------------------------------------------

ScheduledTaskCard::ScheduledTaskCard(ScheduledTaskKind kind, JobScheduler& scheduler, QWidget* parent)
    : DSBox(token(&DSColors::surface), token(&DSColors::border), 8, parent), kind_(kind), scheduler_(scheduler)
{
    setObjectName(QStringLiteral("taskCard.") + rawValue(kind));
    auto* column = makeColumn(12, QMargins(16, 16, 16, 16));
    setLayout(column);

    auto* header = makeRow(8);
    auto* icon = new DSSymbol(jobs::taskIcon(kind), 16, token(&DSColors::primary), this);
    icon->setFrameWidth(22);
    header->addWidget(icon);
    auto* texts = makeColumn(2);
    texts->addWidget(makeText(jobs::taskTitle(kind), DSFont::bodyMedium(), token(&DSColors::textPrimary), this, 1));
    texts->addWidget(makeText(summary(kind), DSFont::small(), token(&DSColors::textSecondary), this));
    header->addLayout(texts, 1);
    auto* runNow = new QPushButton(l10n("jobs.runNow"), this);
    runNow->setObjectName(QStringLiteral("taskRunNow"));
    runNow->setFont(DSFont::caption());
    connect(runNow, &QPushButton::clicked, this, [this] { scheduler_.runNow(kind_); });
    header->addWidget(runNow);
    column->addLayout(header);
    auto* line = new DSBox(token(&DSColors::border), std::nullopt, 0, this);
    line->setFixedHeight(1);
    column->addWidget(line);

    auto* controls = makeColumn(8);
    controls->addWidget(makeText(l10n("jobs.runsWhen"), DSFont::small(), token(&DSColors::textSecondary), this));
    for (const QString& trigger : triggerText(kind)) {
        auto* bullet = makeRow(8);
        auto* dot = new DSSymbol(QStringLiteral("circle.fill"), 4, token(&DSColors::textSecondary), this);
        dot->setFrameWidth(16);
        bullet->addWidget(dot, 0, Qt::AlignTop);
        bullet->addWidget(makeText(trigger, DSFont::small(), token(&DSColors::textSecondary), this), 1);
        controls->addLayout(bullet);
    }
    auto* launchRow = makeRow(8);
    auto* bolt = new DSSymbol(QStringLiteral("bolt"), 11, token(&DSColors::textSecondary), this);
    bolt->setFrameWidth(16);
    launchRow->addWidget(bolt);
    launchRow->addWidget(makeText(l10n("jobs.onLaunch"), DSFont::small(), token(&DSColors::textPrimary), this, 1), 1);
    onLaunch_ = new DSSettingSwitch(true, this);
    onLaunch_->setObjectName(QStringLiteral("taskOnLaunch"));
    connect(onLaunch_, &QAbstractButton::toggled, this, [this](bool on) { scheduler_.setRunOnLaunch(kind_, on); });
    launchRow->addWidget(onLaunch_);
    controls->addLayout(launchRow);
    auto* intervalRow = makeRow(8);
    auto* clock = new DSSymbol(QStringLiteral("clock"), 11, token(&DSColors::textSecondary), this);
    clock->setFrameWidth(16);
    intervalRow->addWidget(clock);
    intervalRow->addWidget(
        makeText(l10n("jobs.scheduleLabel"), DSFont::small(), token(&DSColors::textPrimary), this, 1), 1);
    interval_ = new QComboBox(this);
    interval_->setObjectName(QStringLiteral("taskInterval"));
    interval_->setFixedWidth(150);
    for (ScheduleInterval interval : kAllScheduleIntervals) interval_->addItem(title(interval), rawValue(interval));
    connect(interval_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < int(kAllScheduleIntervals.size()))
            scheduler_.setInterval(kind_, kAllScheduleIntervals[std::size_t(index)]);
    });
    intervalRow->addWidget(interval_);
    controls->addLayout(intervalRow);
    next_ = makeText({}, DSFont::small(), token(&DSColors::textSecondary), this, 1);
    next_->setObjectName(QStringLiteral("taskNextRun"));
    auto* nextRow = makeRow(0, QMargins(24, 0, 0, 0));  // in line with the row labels
    nextRow->addWidget(next_, 1);
    controls->addLayout(nextRow);
    column->addLayout(controls);

    auto* footer = makeRow(12);
    if (needsFullDiskAccess(kind)) {
        auto* requirement = makeRow(4);
        requirementIcon_ = new DSSymbol({}, 11, token(&DSColors::warning), this);
        requirementIcon_->setObjectName(QStringLiteral("taskRequirementIcon"));
        requirement->addWidget(requirementIcon_);
        requirement->addWidget(
            makeText(L10n::format(QStringLiteral("jobs.requires"), {L10n::arg(l10n("jobs.req.fda"))}), DSFont::small(),
                     token(&DSColors::textSecondary), this, 1));
        footer->addLayout(requirement);
    }
    footer->addStretch(1);
    last_ = makeText({}, DSFont::small(), token(&DSColors::textSecondary), this, 1);
    last_->setObjectName(QStringLiteral("taskLastRun"));
    footer->addWidget(last_);
    column->addLayout(footer);
    centerRowItems(this);
}

void ScheduledTaskCard::fill(const QDateTime& now, std::optional<bool> fullDiskAccess)
{
    const TaskScheduleConfig config = jobs::cardConfig(scheduler_.configs(), kind_);
    onLaunch_->setCheckedSilently(config.runOnLaunch);
    {
        const QSignalBlocker block(interval_);
        interval_->setCurrentIndex(int(config.interval));
    }
    const auto next = jobs::nextRunText(scheduler_.nextRun(kind_), now);
    next_->setVisible(next.has_value());
    next_->setText(next.value_or(QString()));
    const auto last = jobs::lastRunText(scheduler_.lastScanDate(kind_), now);
    last_->setVisible(last.has_value());
    last_->setText(last.value_or(QString()));
    if (requirementIcon_) {
        // Until the probe answers, the requirement shows its text alone.
        requirementIcon_->setVisible(fullDiskAccess.has_value());
        const bool granted = fullDiskAccess.value_or(false);
        requirementIcon_->setSymbolName(granted ? QStringLiteral("checkmark.circle.fill")
                                                : QStringLiteral("exclamationmark.triangle.fill"));
        requirementIcon_->setColorRole(granted ? token(&DSColors::success) : token(&DSColors::warning));
    }
}

// ---------------------------------------------------------------------------------------------------------------

ScheduledTasksView::ScheduledTasksView(JobScheduler& scheduler, PermissionsManager* permissions, Clock& clock,
                                       QWidget* parent)
    : ScreenPage(parent), scheduler_(scheduler), permissions_(permissions), clock_(clock)
{
    setObjectName(QStringLiteral("jobsScheduled"));
    if (auto* layout = qobject_cast<QBoxLayout*>(content()->layout())) {
        layout->setContentsMargins(16, 16, 16, 16);
        layout->setSpacing(16);
    }
    addSection(makeText(l10n("jobs.scheduleDesc"), DSFont::body(), token(&DSColors::textSecondary), content()));
    for (ScheduledTaskKind kind : kAllScheduledTaskKinds) {
        auto* card = new ScheduledTaskCard(kind, scheduler_, content());
        cards_.emplace_back(kind, card);
        addSection(card);
    }
    auto* background = new DSBox(token(&DSColors::surface), token(&DSColors::border), 8, content());
    background->setObjectName(QStringLiteral("backgroundCard"));
    auto* bgColumn = makeColumn(8, QMargins(16, 16, 16, 16));
    background->setLayout(bgColumn);
    auto* bgRow = makeRow(8);
    auto* moon = new DSSymbol(QStringLiteral("moon.zzz"), 16, token(&DSColors::primary), background);
    moon->setFrameWidth(22);
    bgRow->addWidget(moon);
    auto* texts = makeColumn(2);
    texts->addWidget(
        makeText(l10n("jobs.background.title"), DSFont::bodyMedium(), token(&DSColors::textPrimary), background, 1));
    texts->addWidget(
        makeText(l10n("jobs.background.desc"), DSFont::small(), token(&DSColors::textSecondary), background));
    bgRow->addLayout(texts, 1);
    background_ = new DSSettingSwitch(true, background);
    background_->setObjectName(QStringLiteral("backgroundSwitch"));
    const AgentAvailability availability = scheduler_.backgroundAvailability();
    if (!availability.available) {
        background_->setEnabled(false);
        background_->setToolTip(availability.reason);
    }
    connect(background_, &QAbstractButton::toggled, this, [this](bool on) {
        requestedOn_ = on;
        scheduler_.setBackgroundWhenClosed(on);
        requestRefresh();
    });
    bgRow->addWidget(background_);
    bgColumn->addLayout(bgRow);
    backgroundFailed_ = makeText(l10n("jobs.background.failed"), DSFont::small(), token(&DSColors::error), background);
    backgroundFailed_->setObjectName(QStringLiteral("backgroundFailed"));
    bgColumn->addWidget(backgroundFailed_);
    addSection(background);
    addSection(makeText(l10n("jobs.scheduleFootnote"), DSFont::small(), token(&DSColors::textSecondary), content()));

    centerRowItems(background);
    connect(&scheduler_, &JobScheduler::configsChanged, this, &ScheduledTasksView::requestRefresh);
    connect(&scheduler_, &JobScheduler::backgroundWhenClosedChanged, this, &ScheduledTasksView::requestRefresh);
    connect(&scheduler_, &JobScheduler::agentWorkFinished, this, &ScheduledTasksView::requestRefresh);
    if (permissions_)
        connect(permissions_, &PermissionsManager::permissionsChanged, this, &ScheduledTasksView::requestRefresh);
    refreshNow();
}

ScheduledTaskCard* ScheduledTasksView::card(ScheduledTaskKind kind) const
{
    for (const auto& [k, c] : cards_)
        if (k == kind) return c;
    return nullptr;
}

void ScheduledTasksView::refresh()
{
    std::optional<bool> access = permissions_ ? permissions_->cachedFullDiskAccess() : std::optional<bool>(false);
    if (!access) access = probed_;  // the last answer of our own probe, when the manager could not keep it
    if (!access && permissions_ && !probing_ && !probed_) {
        // The probe lists a folder: off the UI thread, answer handed back to the permissions manager.
        probing_ = true;
        QPointer<ScheduledTasksView> guard(this);
        std::weak_ptr<PermissionsManager> weak = permissions_->weak_from_this();
        dispatchGlobal(QoS::userInitiated, [probe = permissions_->fullDiskAccessProbe(), guard, weak] {
            const bool granted = probe && probe->probe();
            MainExecutor::post([guard, weak, granted] {
                if (auto manager = weak.lock()) manager->applyFullDiskAccess(granted);
                if (guard) {
                    guard->probing_ = false;
                    guard->probed_ = granted;
                    guard->requestRefresh();
                }
            });
        });
    }
    const QDateTime now = clock_.now();
    for (const auto& [kind, card] : cards_) card->fill(now, access);
    const bool published = scheduler_.backgroundWhenClosed();
    background_->setCheckedSilently(published);
    backgroundFailed_->setVisible(jobs::backgroundFailed(requestedOn_, scheduler_.isAgentWorkPending(), published));
}

// ---------------------------------------------------------------------------------------------------------------

JobsView::JobsView(JobCenter& center, JobScheduler& scheduler, PermissionsManager* permissions, Clock& clock,
                   QWidget* parent)
    : QWidget(parent)
{
    build(*new CenterJobsSource(center, this), scheduler, permissions, clock);
}

JobsView::JobsView(JobsSource& source, JobScheduler& scheduler, PermissionsManager* permissions, Clock& clock,
                   QWidget* parent)
    : QWidget(parent)
{
    build(source, scheduler, permissions, clock);
}

void JobsView::build(JobsSource& source, JobScheduler& scheduler, PermissionsManager* permissions, Clock& clock)
{
    setObjectName(QStringLiteral("jobsView"));
    setAutoFillBackground(true);
    auto* root = makeColumn(0);
    setLayout(root);

    std::vector<ScreenTabBar::Tab> tabs;
    for (jobs::JobsTab tab : {jobs::JobsTab::activity, jobs::JobsTab::scheduled})
        tabs.push_back(
            {int(tab), QStringLiteral("jobsTab.") + jobs::rawValue(tab), jobs::tabSymbol(tab), jobs::tabTitle(tab)});
    tabBar_ = new ScreenTabBar(std::move(tabs), this);
    connect(tabBar_, &ScreenTabBar::tabClicked, this, [this](int id) { selectTab(jobs::JobsTab(id)); });
    root->addWidget(tabBar_);

    stack_ = new QStackedWidget(this);
    activity_ = new JobsActivityPage(source, clock, stack_);
    scheduled_ = new ScheduledTasksView(scheduler, permissions, clock, stack_);
    stack_->addWidget(activity_);
    stack_->addWidget(scheduled_);
    root->addWidget(stack_, 1);
    tabBar_->setSelected(int(tab_), false);
}

void JobsView::selectTab(jobs::JobsTab tab)
{
    tab_ = tab;
    stack_->setCurrentIndex(tab == jobs::JobsTab::activity ? 0 : 1);
    tabBar_->setSelected(int(tab), true);
}

}  // namespace tc
