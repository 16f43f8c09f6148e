#include "ui/screens/startup/startup_model.h"
#include "ui/screens/common/screen_shorthands.h"

#include "core/l10n.h"
#include "platform/main_executor.h"
#include "platform/process.h"
#include "platform/system_uptime.h"
#include "platform/thread_pool.h"
#include "platform/workspace.h"
#include "telemetry/startup/startup_sources.h"
#include "telemetry/workspace/desktop_workspace.h"

#include <QPointer>

#include <algorithm>
#include <cmath>
#include <set>

namespace tc::startup {

namespace {

std::optional<bool> boolValue(const startup_keys::Dictionary& d, const char* key)
{
    const auto it = d.find(QString::fromLatin1(key));
    if (it == d.end() || it->second.kind != startup_keys::Value::Kind::boolean) return std::nullopt;
    return it->second.boolean;
}

std::optional<QString> textValue(const startup_keys::Dictionary& d, const char* key)
{
    const auto it = d.find(QString::fromLatin1(key));
    if (it == d.end() || it->second.kind != startup_keys::Value::Kind::text) return std::nullopt;
    return it->second.text;
}

}  // namespace

QString impactLabel(StartupImpact impact)
{
    switch (impact) {
    case StartupImpact::low: return l10n("startup.impactLow");
    case StartupImpact::medium: return l10n("startup.impactMedium");
    case StartupImpact::high: return l10n("startup.impactHigh");
    case StartupImpact::unknown: break;
    }
    return l10n("startup.impactUnknown");
}

StartupTint impactTint(StartupImpact impact)
{
    switch (impact) {
    case StartupImpact::low: return StartupTint::success;
    case StartupImpact::medium: return StartupTint::warning;
    case StartupImpact::high: return StartupTint::error;
    case StartupImpact::unknown: break;
    }
    return StartupTint::textSecondary;
}

StartupImpact estimateImpact(const startup_keys::Dictionary& dictionary)
{
    const bool runsAtLoad = boolValue(dictionary, "RunAtLoad").value_or(false);
    const bool alwaysOn = boolValue(dictionary, "KeepAlive").value_or(false);
    if (runsAtLoad && alwaysOn) return StartupImpact::high;
    if (runsAtLoad) return StartupImpact::medium;
    return StartupImpact::low;
}

bool isLoginHelper(const QString& bundleIdentifier)
{
    const QString lower = bundleIdentifier.toLower();
    for (const char* word : {"helper", "agent", "launcher", "startup"}) {
        if (lower.contains(QLatin1String(word))) return true;
    }
    return false;
}

std::optional<QString> bundleIdentifierFromLabel(const QString& label)
{
    if (label.contains(QLatin1Char('.')) && label.split(QLatin1Char('.')).size() >= 3) return label;
    return std::nullopt;
}

QString displayNameForLabel(const QString& label)
{
    QString last = label.split(QLatin1Char('.')).last();
    last.replace(QLatin1Char('-'), QLatin1Char(' '));
    last.replace(QLatin1Char('_'), QLatin1Char(' '));
    QStringList words = last.split(QLatin1Char(' '));
    for (QString& w : words) {
        if (!w.isEmpty()) w = w.left(1).toUpper() + w.mid(1).toLower();
    }
    return words.join(QLatin1Char(' '));
}

double sanitizedUptime(double seconds) { return std::isfinite(seconds) && seconds > 0 ? seconds : 0; }

QString formatDuration(double seconds)
{
    // Whole seconds; anything not representable (negative, NaN, infinite, beyond a few million years) is 0.
    const double clean = sanitizedUptime(seconds);
    const qint64 s = clean < 1e14 ? qint64(clean) : 0;
    if (s >= 86400)
        return L10n::format(QStringLiteral("startup.uptime.daysHours"),
                            {L10n::arg(s / 86400), L10n::arg((s % 86400) / 3600)});
    if (s >= 3600)
        return L10n::format(QStringLiteral("startup.uptime.hoursMinutes"),
                            {L10n::arg(s / 3600), L10n::arg((s % 3600) / 60)});
    return L10n::format(QStringLiteral("startup.uptime.minutes"), {L10n::arg((s % 3600) / 60)});
}

std::shared_ptr<const StartupProbes> StartupProbes::system()
{
    auto probes = std::make_shared<StartupProbes>();
    probes->uptime = std::shared_ptr<const UptimeSource>(&UptimeSource::system(), [](const UptimeSource*) {});
    probes->source = std::make_shared<LinuxStartupSource>(LinuxStartupFolders::system());
    probes->agentState = std::make_shared<SystemdUserUnitState>(systemCommandRunner());
    probes->workspace = std::shared_ptr<const Workspace>(&DesktopWorkspace::shared(), [](const Workspace*) {});
    return probes;
}

double loadUptime(const UptimeSource& uptime) { return sanitizedUptime(uptime.uptimeSeconds()); }

std::vector<LoginItem> loadLoginItems(const StartupSource& source, const Workspace* workspace)
{
    std::vector<LoginItem> items;
    std::set<QString> ids;
    for (const StartupFile& file : source.loginItemFiles()) {
        const auto label = textValue(file.dictionary, "Label");
        if (!label) continue;
        LoginItem item;
        item.id = *label;
        // The entry's own name, as the desktop shows it; a name made from the label only where it has none.
        const auto name = textValue(file.dictionary, "Name");
        item.name = name && !name->trimmed().isEmpty() ? *name : displayNameForLabel(*label);
        item.path = file.path;
        item.isEnabled = !boolValue(file.dictionary, "Disabled").value_or(false);
        item.impact = estimateImpact(file.dictionary);
        ids.insert(item.id);
        items.push_back(std::move(item));
    }
    if (!workspace) return items;
    for (const WorkspaceApplication& app : workspace->runningApplications()) {
        if (app.activationPolicy != WorkspaceActivationPolicy::regular || !app.bundleIdentifier) continue;
        const QString& id = *app.bundleIdentifier;
        if (ids.count(id) || !isLoginHelper(id)) continue;
        LoginItem item;
        item.id = id;
        item.name = app.localizedName.value_or(id);
        if (const auto installed = workspace->applicationForBundleIdentifier(id)) item.icon = installed->icon;
        item.impact = StartupImpact::unknown;
        ids.insert(id);
        items.push_back(std::move(item));
    }
    return items;
}

std::vector<LaunchAgent> readLaunchAgents(const StartupSource& source, bool isSystem, const AgentStateQuery& state,
                                          const std::function<bool()>& isCancelled)
{
    std::vector<LaunchAgent> agents;
    for (const StartupFile& file : source.agentFiles(isSystem)) {
        LaunchAgent agent;
        if (const auto label = textValue(file.dictionary, "Label")) {
            agent.label = *label;
        } else {
            agent.label = file.fileName;
            if (const qsizetype dot = agent.label.lastIndexOf(QLatin1Char('.')); dot > 0) agent.label.truncate(dot);
        }
        agent.id = agent.label;
        agent.runAtLoad = boolValue(file.dictionary, "RunAtLoad").value_or(false);
        agent.bundleIdentifier = bundleIdentifierFromLabel(agent.label);
        if (const auto program = textValue(file.dictionary, "Program")) {
            agent.path = *program;
        } else if (const auto args = startup_keys::stringArrayValue(file.dictionary, QStringLiteral("ProgramArguments"));
                   args && !args->isEmpty()) {
            agent.path = args->first();
        } else {
            agent.path = file.path;
        }
        agent.isSystem = isSystem;
        agent.isRunning = !(isCancelled && isCancelled()) && state.isRunning(agent.label);
        agents.push_back(std::move(agent));
    }
    return agents;
}

std::vector<LaunchAgent> loadLaunchAgents(const StartupSource& source, const AgentStateQuery& state,
                                          const std::function<bool()>& isCancelled)
{
    std::vector<LaunchAgent> agents = readLaunchAgents(source, false, state, isCancelled);
    std::vector<LaunchAgent> system = readLaunchAgents(source, true, state, isCancelled);
    agents.insert(agents.end(), std::make_move_iterator(system.begin()), std::make_move_iterator(system.end()));
    std::stable_sort(agents.begin(), agents.end(),
                     [](const LaunchAgent& a, const LaunchAgent& b) { return a.label.toUtf8() < b.label.toUtf8(); });
    return agents;
}

std::vector<StartupRecommendation> generateRecommendations(const std::vector<LoginItem>& items,
                                                           std::function<void()> review)
{
    std::vector<StartupRecommendation> recs;
    const auto high =
        std::count_if(items.begin(), items.end(), [](const LoginItem& i) { return i.impact == StartupImpact::high; });
    if (high >= 1) {
        recs.push_back({QStringLiteral("high-impact"), QStringLiteral("exclamationmark.triangle"),
                        l10n("startup.recHighImpactTitle"),
                        L10n::format(QStringLiteral("startup.recHighImpactDesc"), {L10n::arg(qint64(high))}),
                        std::nullopt});
    }
    if (items.size() > 10) {
        recs.push_back({QStringLiteral("too-many"), QStringLiteral("list.bullet"), l10n("startup.recTooManyTitle"),
                        L10n::format(QStringLiteral("startup.recTooManyDesc"), {L10n::arg(qint64(items.size()))}),
                        RecommendationAction{l10n("startup.review"), std::move(review)}});
    }
    return recs;
}

std::vector<LaunchAgent> filteredAgents(const std::vector<LaunchAgent>& agents, AgentFilter filter)
{
    if (filter == AgentFilter::all) return agents;
    std::vector<LaunchAgent> kept;
    for (const LaunchAgent& a : agents) {
        if (a.isSystem == (filter == AgentFilter::system)) kept.push_back(a);
    }
    return kept;
}

StartupResult computeStartup(const StartupProbes& probes, const std::function<bool()>& isCancelled)
{
    StartupResult r;
    r.lastBootDuration = loadUptime(*probes.uptime);
    r.loginItems = loadLoginItems(*probes.source, probes.workspace.get());
    r.launchAgents = loadLaunchAgents(*probes.source, *probes.agentState, isCancelled);
    return r;
}

// ---------------------------------------------------------------------------------------------------------------

StartupViewModel::StartupViewModel(std::shared_ptr<const StartupProbes> probes,
                                   std::function<void(const QString&)> openAddress, QObject* parent)
    : QObject(parent), probes_(std::move(probes)), openAddress_(std::move(openAddress))
{}

StartupViewModel::~StartupViewModel()
{
    if (cancelled_) cancelled_->store(true);  // the running refresh stops asking for agent states
}

QString StartupViewModel::loginItemsSettingsAddress()
{
    return QStringLiteral("x-apple.systempreferences:com.apple.LoginItems-Settings.extension");
}

void StartupViewModel::setAgentFilter(AgentFilter filter)
{
    if (filter == agentFilter_) return;
    agentFilter_ = filter;
    emit filterChanged();
}

void StartupViewModel::openLoginItemsSettings()
{
    if (openAddress_) openAddress_(loginItemsSettingsAddress());
}

std::vector<StartupRecommendation> StartupViewModel::recommendationsFor(const std::vector<LoginItem>& items)
{
    QPointer<StartupViewModel> weak(this);
    return generateRecommendations(items, [weak] {
        if (weak) weak->openLoginItemsSettings();
    });
}

void StartupViewModel::refresh()
{
    if (running_) {
        pending_ = true;
        return;
    }
    start();
}

void StartupViewModel::start()
{
    running_ = true;
    pending_ = false;
    cancelled_ = std::make_shared<std::atomic<bool>>(false);
    QPointer<StartupViewModel> self(this);
    dispatchGlobal(QoS::userInitiated, [self, probes = probes_, cancelled = cancelled_] {
        auto result =
            std::make_shared<StartupResult>(computeStartup(*probes, [cancelled] { return cancelled->load(); }));
        MainExecutor::post([self, result] {
            if (self) self->publish(std::move(*result));
        });
    });
}

void StartupViewModel::publish(StartupResult result)
{
    lastBootDuration_ = result.lastBootDuration;
    loginItems_ = std::move(result.loginItems);
    launchAgents_ = std::move(result.launchAgents);
    recommendations_ = recommendationsFor(loginItems_);
    running_ = false;
    emit published();
    if (pending_) start();
}

}  // namespace tc::startup
