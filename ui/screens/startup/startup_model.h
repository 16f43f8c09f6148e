#pragma once

// What the startup screen shows, worked out without widgets: the time since boot, the login items (startup
// files of the user, then running helper applications), the agents of the user's and the machine's folders
// with whether each runs, and the recommendations drawn from the login items.
//
// The reads (folders, files, one state query per agent) block: `computeStartup` runs them off the main
// thread and `StartupViewModel` publishes the result on the main thread. Every source is injected.

#include "telemetry/startup/startup_keys.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tc {

class AgentStateQuery;
class StartupSource;
class UptimeSource;
class Workspace;

// The startup screen's records and rules (their own namespace: the scheduler has a LaunchAgent of its own).
namespace startup {

enum class StartupImpact { low, medium, high, unknown };
enum class AgentFilter { all, user, system };
enum class StartupTint { success, warning, error, textSecondary };

QString impactLabel(StartupImpact impact);
StartupTint impactTint(StartupImpact impact);

struct LaunchAgent {
    QString id;
    QString label;
    std::optional<QString> bundleIdentifier;
    QString path;
    bool isSystem = false;
    bool runAtLoad = false;
    bool isRunning = false;
};

struct LoginItem {
    QString id;
    QString name;
    std::optional<QString> path;
    std::optional<QString> icon;  // an icon-theme name or a file path (running applications only)
    bool isEnabled = true;
    StartupImpact impact = StartupImpact::unknown;
};

struct RecommendationAction {
    QString label;
    std::function<void()> handler;
};

struct StartupRecommendation {
    QString id;
    QString icon;
    QString title;
    QString description;
    std::optional<RecommendationAction> action;
};

// Helpers of the steps.
StartupImpact estimateImpact(const startup_keys::Dictionary& dictionary);
bool isLoginHelper(const QString& bundleIdentifier);
std::optional<QString> bundleIdentifierFromLabel(const QString& label);
// Last dot part, "-" then "_" to spaces, each word capitalised with the rest lower case.
QString displayNameForLabel(const QString& label);
// "2d 5h", "3h 12m", "45m"; negative or not finite: "0m" (English; in the interface language).
QString formatDuration(double seconds);
// A usable uptime: 0 for negative or non-finite seconds.
double sanitizedUptime(double seconds);

struct StartupProbes {
    std::shared_ptr<const UptimeSource> uptime;
    std::shared_ptr<const StartupSource> source;
    std::shared_ptr<const AgentStateQuery> agentState;
    std::shared_ptr<const Workspace> workspace;  // running applications; may be null

    // This machine: /proc/uptime, XDG autostart and systemd user units, `systemctl --user is-active`, the
    // desktop workspace.
    static std::shared_ptr<const StartupProbes> system();
};

// The steps (blocking).
double loadUptime(const UptimeSource& uptime);
std::vector<LoginItem> loadLoginItems(const StartupSource& source, const Workspace* workspace);
// Agents of one folder set, in listing order; `isCancelled` stops the state queries early (not running).
std::vector<LaunchAgent> readLaunchAgents(const StartupSource& source, bool isSystem, const AgentStateQuery& state,
                                          const std::function<bool()>& isCancelled = {});
// User then system agents, stable-sorted by label (byte order).
std::vector<LaunchAgent> loadLaunchAgents(const StartupSource& source, const AgentStateQuery& state,
                                          const std::function<bool()>& isCancelled = {});
// "high-impact" (count of high items) then "too-many" (more than 10 items, with `review` as its action).
std::vector<StartupRecommendation> generateRecommendations(const std::vector<LoginItem>& items,
                                                           std::function<void()> review);
std::vector<LaunchAgent> filteredAgents(const std::vector<LaunchAgent>& agents, AgentFilter filter);

struct StartupResult {
    double lastBootDuration = 0;
    std::vector<LoginItem> loginItems;
    std::vector<LaunchAgent> launchAgents;
};
StartupResult computeStartup(const StartupProbes& probes, const std::function<bool()>& isCancelled = {});

// The screen's model: runs a refresh off the main thread and publishes lastBootDuration, loginItems,
// launchAgents and recommendations, in this order, on the main thread. A refresh asked for while one runs
// waits for it, then runs once. The agent filter survives refreshes.
class StartupViewModel : public QObject {
    Q_OBJECT
public:
    StartupViewModel(std::shared_ptr<const StartupProbes> probes, std::function<void(const QString&)> openAddress,
                     QObject* parent = nullptr);
    ~StartupViewModel() override;

    double lastBootDuration() const { return lastBootDuration_; }
    const std::vector<LoginItem>& loginItems() const { return loginItems_; }
    const std::vector<LaunchAgent>& launchAgents() const { return launchAgents_; }
    const std::vector<StartupRecommendation>& recommendations() const { return recommendations_; }
    AgentFilter agentFilter() const { return agentFilter_; }
    void setAgentFilter(AgentFilter filter);
    std::vector<LaunchAgent> filteredAgents() const { return startup::filteredAgents(launchAgents_, agentFilter_); }
    bool isRefreshing() const { return running_; }

    void refresh();
    // Opens the Login Items settings address.
    void openLoginItemsSettings();
    // Builds the recommendations from `items` (the review action holds this model weakly).
    std::vector<StartupRecommendation> recommendationsFor(const std::vector<LoginItem>& items);

    static QString loginItemsSettingsAddress();

signals:
    void published();
    void filterChanged();

private:
    void start();
    void publish(StartupResult result);

    std::shared_ptr<const StartupProbes> probes_;
    std::function<void(const QString&)> openAddress_;
    double lastBootDuration_ = 0;
    std::vector<LoginItem> loginItems_;
    std::vector<LaunchAgent> launchAgents_;
    std::vector<StartupRecommendation> recommendations_;
    AgentFilter agentFilter_ = AgentFilter::all;
    bool running_ = false;
    bool pending_ = false;
    std::shared_ptr<std::atomic<bool>> cancelled_;
};

}  // namespace startup
}  // namespace tc
