#include "ui/screens/system/system_view.h"

#include "cleanup/engine/quick_win_engine.h"
#include "core/l10n.h"
#include "core/security/security_checks.h"
#include "cleanup/performance/performance_signals.h"
#include "diagnosis/profiles/profile_manager.h"
#include "platform/clock.h"
#include "platform/main_executor.h"
#include "platform/thread_pool.h"
#include "core/processor_identity.h"
#include "platform/process.h"
#include "ui/design/badge.h"
#include "ui/design/button.h"
#include "ui/design/painting.h"
#include "ui/design/containers.h"
#include "ui/design/profile_chip.h"
#include "ui/design/quick_wins.h"
#include "ui/design/security_section.h"
#include "ui/screens/common/ds_inputs.h"
#include "ui/screens/common/host_firewall_inputs.h"
#include "ui/screens/common/security_inputs.h"
#include "ui/screens/system/battery_widgets.h"
#include "ui/screens/system/system_view_parts.h"

#include <QPainter>
#include <QPointer>

namespace tc {
using namespace system_parts;

SecurityRunner systemSecurityRunner()
{
    return [](std::function<void(SecurityStatus)> done) {
        std::shared_ptr<const SecurityChecking> checks = systemSecurityChecks(Clock::system());
        auto run = [](std::shared_ptr<const SecurityChecking> checks,
                      std::function<void(SecurityStatus)> done) -> Task<void> {
            Task<SecurityStatus> pending = runSecurityChecks(checks);
            SecurityStatus status = co_await std::move(pending);
            done(std::move(status));
        };
        spawn(run(std::move(checks), std::move(done)));
    };
}

SystemView::SystemView(const ScreenEnvironment& env, QWidget* parent)
    : SystemView(env, systemSecurityRunner(), QString(), parent)
{
    // The processor of the fallback card comes from /proc/cpuinfo: read off the UI thread.
    QPointer<SystemView> self(this);
    dispatchGlobal(QoS::utility, [self] {
        const QString name = thisProcessor().displayName();
        MainExecutor::post([self, name] {
            if (!self) return;
            self->processorName_ = name;
            self->requestRefresh();
        });
    });
}

SystemView::SystemView(const ScreenEnvironment& env, SecurityRunner security, QString processorName, QWidget* parent)
    : ScreenPage(parent), env_(env), security_(std::move(security)), processorName_(std::move(processorName)),
      engine_(env.quickWins)
{
    setObjectName(QStringLiteral("systemScreen"));
    if (!engine_) engine_ = std::make_shared<QuickWinEngine>();
    if (env_.profiles && env_.data) chipSource_ = new ScreenProfileChipSource(*env_.profiles, *env_.data, this);
    addSection(makeHeader());
    addSection(makeActions());
    addSection(makeQuickWin());
    addSection(makeOverview());
    addSection(makeBatteryDetails());
    addSection(makeSecurity());
    addSection(makeStartup());
    addSection(makeEnergy());
    if (env_.data) connect(env_.data, &ScreenData::changed, this, &ScreenPage::requestRefresh);
    if (env_.profiles)
        connect(env_.profiles, &ProfileManager::currentProfileChanged, this, &ScreenPage::requestRefresh);
    refreshNow();
}

SystemView::~SystemView() = default;

QWidget* SystemView::makeHeader()
{
    auto* column = makeColumn(8);
    auto* header = box(column, content());
    auto* title = makeRow(12);
    pill_ = new ScreenBox({}, header);
    pill_->setHoverAnimation(-1);
    pill_->setObjectName(QStringLiteral("statusPill"));
    auto* pillRow = makeRow(4, QMargins(8, 4, 8, 4));
    pill_->setLayout(pillRow);
    pillDot_ = makeDot(8, token(&DSColors::success), pill_);
    pillText_ = makeText({}, DSFont::small(), token(&DSColors::success), pill_);
    pillText_->setSingleLine();
    pillText_->setObjectName(QStringLiteral("statusText"));
    pillRow->addWidget(pillDot_, 0, Qt::AlignVCenter);
    pillRow->addWidget(pillText_);
    title->addWidget(pill_, 0, Qt::AlignVCenter);
    title->addWidget(makeText(t("system.title"), DSFont::title(), token(&DSColors::textPrimary), header), 1);
    column->addLayout(title);
    summary_ = makeText({}, DSFont::body(), token(&DSColors::textPrimary), header);
    summary_->setObjectName(QStringLiteral("summary"));
    column->addWidget(summary_);
    auto* description = makeText(t("system.description"), DSFont::small(), token(&DSColors::textSecondary), header);
    description->setContentsMargins(0, 2, 0, 0);
    column->addWidget(description);
    if (chipSource_) {
        auto* chipRow = makeRow(0, QMargins(0, 2, 0, 0));
        chipRow->addWidget(new DSProfileChip(std::nullopt, chipSource_, header));
        chipRow->addStretch(1);
        column->addLayout(chipRow);
    }
    return header;
}

QWidget* SystemView::makeActions()
{
    auto* row = makeRow(8);
    auto* actions = box(row, content());
    const QuickWinEngine& engine = *engine_;
    auto* battery = new DSButton(
        t("system.batterySettings"), QStringLiteral("battery.100"), DSButtonVariant::secondary, DSButtonSize::sm,
        [engine = engine_] { engine->openBatterySettings(); }, actions);
    battery->setObjectName(QStringLiteral("batterySettings"));
    auto* monitor = new DSButton(
        t("actions.activityMonitor"), QStringLiteral("chart.bar"), DSButtonVariant::secondary, DSButtonSize::sm,
        [engine = engine_] { engine->openActivityMonitor(); }, actions);
    monitor->setObjectName(QStringLiteral("activityMonitor"));
    // The desktop's power settings and system monitor; drawn disabled with the reason where none is installed.
    if (!engine.canOpenBatterySettings()) {
        battery->setDisabledState(true);
        battery->setToolTip(t("system.settingsUnavailable"));
    }
    if (!engine.canOpenActivityMonitor()) {
        monitor->setDisabledState(true);
        monitor->setToolTip(t("apps.activityMonitorUnavailable"));
    }
    row->addWidget(battery);
    row->addWidget(monitor);
    row->addStretch(1);
    return actions;
}

QWidget* SystemView::makeQuickWin()
{
    auto* column = makeColumn(12);
    quickWinSection_ = box(column, content());
    quickWinSection_->setObjectName(QStringLiteral("startupQuickWin"));
    auto* header = makeRow(8);
    header->addWidget(new DSSymbol(QStringLiteral("sparkles"), 14, token(&DSColors::warning), quickWinSection_));
    header->addWidget(
        makeText(t("quickWins.title"), DSFont::bodySemibold(), token(&DSColors::textPrimary), quickWinSection_), 1);
    column->addLayout(header);
    auto* rows = makeColumn(0);
    column->addLayout(rows);
    quickWinRows_ = std::make_unique<KeyedRows<QString>>(rows);
    return quickWinSection_;
}

QWidget* SystemView::makeOverview()
{
    auto* row = makeRow(12);
    auto* overview = box(row, content());
    overview->setObjectName(QStringLiteral("overviewCards"));
    overviewRows_ = std::make_unique<KeyedRows<QString>>(row, 0, 1);
    return overview;
}
QWidget* SystemView::makeSecurity()
{
    auto* outer = makeColumn(12);
    auto* section = box(outer, content());
    section->setObjectName(QStringLiteral("securitySection"));
    outer->addWidget(sectionTitle("system.builtInSecurity", section));
    auto* row = makeRow(8);
    row->addStretch(1);
    row->addWidget(new DSSpinner(20, 0.8, token(&DSColors::textSecondary), section));
    auto* loadingText =
        makeText(t("system.loadingSecurityStatus"), DSFont::caption(), token(&DSColors::textSecondary), section);
    loadingText->setSingleLine();
    row->addWidget(loadingText);
    row->addStretch(1);
    securityLoading_ = sectionCard(row, section);
    securityLoading_->setObjectName(QStringLiteral("securityLoading"));
    outer->addWidget(securityLoading_);
    auto* holderLayout = makeColumn(0);
    securityHolder_ = box(holderLayout, section);
    outer->addWidget(securityHolder_);
    return section;
}
void SystemView::refresh()
{
    const dashboard::SnapshotMap empty;
    const dashboard::SnapshotMap& snapshots = env_.data ? env_.data->snapshots() : empty;
    const auto battery = batteryOf(snapshots);
    const auto energy = energyOf(snapshots);
    const auto startup = startupOf(snapshots);
    const ThermalLevel thermal = screenThermalLevel(energy);

    const std::optional<SecurityOverallStatus> security =
        securityStatus_ ? std::optional(securityStatus_->overallStatus) : std::nullopt;
    const ColorRole status = tintRole(systemStatusTint(thermal, battery, security));
    pillText_->setText(systemStatusText(thermal, battery, security));
    pillText_->setColorRole(status);
    tintDot(pillDot_, status);
    pill_->setFrame(
        [status](const DSColors& c, bool) { return frame(withOpacity(status(c), 0.15), std::nullopt, -1); });
    summary_->setText(systemSummaryText(battery, security));

    // The startup quick win opens the Startup Items screen, where the items are reviewed and switched off.
    std::vector<QuickWin> wins;
    if (startup && env_.profiles) wins = engine_->startupQuickWins(startup->items, env_.profiles->currentProfile());
    if (wins.size() > 1) wins.resize(1);
    quickWinSection_->setVisible(!wins.empty());
    quickWinRows_->sync(
        wins, [](const QuickWin& w) { return w.title; },
        [this](const QuickWin& w) -> QWidget* {
            auto* holder = new QWidget(quickWinSection_);
            auto* layout = makeColumn(0);
            holder->setLayout(layout);
            auto* card = new DSRecommendedActionCompact(
                toDSQuickWin(w), [this] { env_.navigate(SidebarItem::startup); }, holder);
            layout->addWidget(card);
            return holder;
        },
        [](QWidget*, const QuickWin&, std::size_t) {});

    overviewRows_->sync(
        overviewCards(battery, energy), [](const OverviewCard& c) { return c.id; },
        [this](const OverviewCard&) -> QWidget* {
            auto* column = makeColumn(4);
            auto* card = sectionCard(column, content(), 6, 12);
            auto* header = makeRow(4);
            auto* symbol = new DSSymbol(QString(), 12, token(&DSColors::success), card);
            symbol->setObjectName(QStringLiteral("cardSymbol"));
            auto* title = makeText({}, DSFont::small(), token(&DSColors::textSecondary), card, 1);
            title->setObjectName(QStringLiteral("cardTitle"));
            header->addWidget(symbol);
            header->addWidget(title, 1);
            column->addLayout(header);
            auto* value = makeText({}, DSFont::subheadline(), token(&DSColors::textPrimary), card, 1);
            value->setObjectName(QStringLiteral("cardValue"));
            auto* subtitle = makeText({}, DSFont::small(), token(&DSColors::textTertiary), card, 1);
            subtitle->setObjectName(QStringLiteral("cardSubtitle"));
            column->addWidget(value);
            column->addWidget(subtitle);
            return card;
        },
        [](QWidget* card, const OverviewCard& c, std::size_t) {
            card->setObjectName(QStringLiteral("overview_") + c.id);
            auto* symbol = card->findChild<DSSymbol*>(QStringLiteral("cardSymbol"));
            symbol->setSymbolName(c.symbol);
            symbol->setColorRole(tintRole(c.tint));
            card->findChild<DSText*>(QStringLiteral("cardTitle"))->setText(c.title);
            card->findChild<DSText*>(QStringLiteral("cardValue"))->setText(c.value);
            card->findChild<DSText*>(QStringLiteral("cardSubtitle"))->setText(c.subtitle);
        });

    refreshBattery(battery);
    securityLoading_->setVisible(!securityStatus_);
    securityHolder_->setVisible(securityStatus_.has_value());
    if (securityStatus_) {
        const DSSecurityStatus ds =
            toDSSecurityStatus(*securityStatus_, env_.clock ? env_.clock->now() : QDateTime::currentDateTimeUtc());
        if (!securitySection_) {
            securitySection_ = new DSSecuritySection(ds, securityHolder_);
            securitySection_->setObjectName(QStringLiteral("securityResult"));
            securityHolder_->layout()->addWidget(securitySection_);
        } else {
            securitySection_->setStatus(ds);
        }
    }
    refreshStartup(startup);
    refreshEnergy(energy);
}
void SystemView::showEvent(QShowEvent* event)
{
    ScreenPage::showEvent(event);
    runSecurity();
}

void SystemView::runSecurity()
{
    // Once per screen: a re-render with new snapshots keeps the status; a new screen runs the checks again.
    if (securityStarted_ || securityStatus_ || !security_) return;
    securityStarted_ = true;
    ++securityRuns_;
    QPointer<SystemView> self(this);
    security_([self](SecurityStatus status) {
        if (!self) return;
        self->securityStatus_ = std::move(status);
        self->requestRefresh();
    });
}

}  // namespace tc
