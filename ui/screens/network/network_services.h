#pragma once

// What the network screen needs beyond the common screen environment:
// - the network store as the screen sees it (published data, loop start and stop, manual scan);
// - the firewall rules as an in-memory snapshot, with block toggles run off the main thread;
// - the executable behind a process (for the application name the filter matches), resolved off the main
//   thread;
// - the row actions: copy, open a URL, start the ping terminal, and whether a terminal exists;
// - the host firewall's reader (the same as the security checks'), or on the Mac the firewall tool's runner.
// `system()` fills it with the application's services; tests and screenshots give fakes.

#include "network/firewall/filter_rule.h"
#include "network/firewall/filter_rule_store.h"
#include "ui/screens/network/model/firewall_status.h"
#include "ui/screens/network/model/network_model.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace tc {

class NetworkStore;

// The network store as the screen reads and drives it; `changed` follows every publication.
class NetworkScreenSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual const NetworkConnectionData& connectionData() const = 0;
    virtual const LANDiscoveryData& lanData() const = 0;
    virtual bool isLoadingConnections() const = 0;
    virtual bool isScanningLAN() const = 0;
    virtual qint64 refreshCount() const = 0;
    virtual BaselineStatuses baseline() const = 0;
    virtual void startRefresh(double intervalSeconds) = 0;
    virtual void stopRefresh() = 0;
    virtual void scanLAN() = 0;
    // Stops a running scan; what was listed before it stays.
    virtual void cancelLANScan() = 0;

signals:
    void changed();
};

// Over a network store and its baseline; without a store (none made yet) it shows empty data and its
// calls do nothing.
class StoreNetworkSource final : public NetworkScreenSource {
    Q_OBJECT
public:
    StoreNetworkSource(NetworkStore* store, NetworkBaseline* baseline, QObject* parent = nullptr);
    const NetworkConnectionData& connectionData() const override;
    const LANDiscoveryData& lanData() const override;
    bool isLoadingConnections() const override;
    bool isScanningLAN() const override;
    qint64 refreshCount() const override;
    BaselineStatuses baseline() const override;
    void startRefresh(double intervalSeconds) override;
    void stopRefresh() override;
    void scanLAN() override;
    void cancelLANScan() override;

private:
    QPointer<NetworkStore> store_;
    QPointer<NetworkBaseline> baseline_;
};

// The firewall rules as the screen sees them: blocked states from the last loaded snapshot (never a file
// read on the main thread), toggles and reloads on the rule store's queue, answers on the main thread.
class NetworkRuleAccess : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Why block buttons cannot work (the filter is not installed), or none.
    virtual std::optional<QString> unavailableReason() const = 0;
    virtual bool isAppBlocked(const QString& appName) const = 0;
    virtual bool isHostBlocked(const QString& host) const = 0;
    // The rules of the last loaded snapshot, in file order.
    virtual std::vector<FilterRule> rules() const = 0;
    // Loads the rules anew; `changed` follows.
    virtual void reload() = 0;
    // Toggles and saves; `done` gets the save's result on the main thread (after the snapshot is updated).
    virtual void toggleApp(const QString& appName, std::function<void(RuleSaveResult)> done) = 0;
    virtual void toggleHost(const QString& host, std::function<void(RuleSaveResult)> done) = 0;

signals:
    void changed();
};

// Over a rule store (the shared one, or one on a temporary folder in tests).
class StoreRuleAccess final : public NetworkRuleAccess {
    Q_OBJECT
public:
    explicit StoreRuleAccess(FilterRuleStore& store, QObject* parent = nullptr);
    std::optional<QString> unavailableReason() const override;
    bool isAppBlocked(const QString& appName) const override;
    bool isHostBlocked(const QString& host) const override;
    std::vector<FilterRule> rules() const override { return snapshot_.rules; }
    void reload() override;
    void toggleApp(const QString& appName, std::function<void(RuleSaveResult)> done) override;
    void toggleHost(const QString& host, std::function<void(RuleSaveResult)> done) override;

private:
    struct Snapshot {
        std::vector<FilterRule> rules;
        bool folderExists = false;
    };
    void toggle(std::function<RuleSaveResult(FilterRuleStore&)> work, std::function<void(RuleSaveResult)> done);
    void take(Snapshot snapshot);

    FilterRuleStore& store_;
    Snapshot snapshot_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Whether a block rule in `rules` names the application (or the host) alone, as the rule store tests it.
bool rulesBlockApp(const std::vector<FilterRule>& rules, const QString& appName);
bool rulesBlockHost(const std::vector<FilterRule>& rules, const QString& host);

// The application name a rule for this executable must carry, as the filter names flows: the bundle name
// before the first ".app/", else the last path component; a deleted executable's suffix is dropped.
QString ruleAppNameForExecutable(const QString& executablePath);

// One process's executable, with the start time that tells a reused pid.
struct ProcessExecutable {
    quint64 startTime = 0;
    std::optional<QString> path;  // none: unreadable (another user's process, gone)
};
// Reads /proc/<pid>/stat and /proc/<pid>/exe (blocking: call off the main thread).
using ExecutableLookup = std::function<ProcessExecutable(qint32 pid)>;
ProcessExecutable procExecutableOf(qint32 pid);

// The device row's actions.
class NetworkRowActions {
public:
    virtual ~NetworkRowActions() = default;
    virtual void copyText(const QString& text) = 0;
    virtual void openUrl(const QUrl& url) = 0;
    // Starts a program detached (argument list, no shell); answers whether it started.
    virtual bool startDetached(const QStringList& argv) = 0;
    // Whether the ping terminal exists (blocking: call off the main thread).
    virtual bool terminalAvailable() const = 0;
};

// The clipboard, the desktop's URL opener, posix_spawn and /usr/bin/x-terminal-emulator.
class SystemRowActions final : public NetworkRowActions {
public:
    void copyText(const QString& text) override;
    void openUrl(const QUrl& url) override;
    bool startDetached(const QStringList& argv) override;
    bool terminalAvailable() const override;
};

struct NetworkScreenServices {
    NetworkScreenSource* source = nullptr;
    NetworkRuleAccess* rules = nullptr;  // null: block buttons disabled
    ExecutableLookup executableOf;       // empty: application block buttons disabled
    NetworkRowActions* actions = nullptr;
    // The host firewall (blocking: the screen calls it off the main thread); empty: nothing to read.
    std::function<HostFirewallState()> hostFirewall;
    std::vector<std::shared_ptr<QObject>> owned;  // what system() made for this screen

    // The application's services: the shared network store when it has been made, the shared rule store,
    // /proc, the system's row actions, and this machine's host firewall. The objects live until the process ends.
    static NetworkScreenServices system();
};

}  // namespace tc
