#pragma once

// The scheduler's per-user background agent on Linux: a systemd user service that starts the
// application's executable with "--run-scheduled-jobs", and a timer that starts it every hour (not at
// load). Both live in $XDG_CONFIG_HOME/systemd/user, named after the agent label, and are managed with
// "systemctl --user" started with an argument list (never a shell) through the command runner, with a
// 30 s time-out.
//
// install() and remove() block on systemctl: call them off the main thread.

#include "monitoring/scheduler/headless_run.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace tc {

class CommandRunning;

// Whether a user service manager can be reached; reason is a user-readable text when it cannot.
struct AgentAvailability {
    bool available = true;
    QString reason;
};

// How an install or removal ended. On failure errorType names the kind of failure
// ("LaunchAgentError.<case>") and errorDescription says what went wrong.
struct AgentOutcome {
    bool ok = true;
    QString errorType;
    QString errorDescription;

    static AgentOutcome failure(const QString& type, const QString& description)
    {
        return AgentOutcome{false, type, description};
    }
};

class LaunchAgent {
public:
    static constexpr const char* kSystemctl = "/usr/bin/systemctl";
    static constexpr const char* kSystemctlFallback = "/bin/systemctl";
    static constexpr double kCommandTimeoutSeconds = 30.0;

    // Variables the service sets for the headless run ("XDG_CONFIG_HOME" and its folder, ...).
    using Environment = std::vector<std::pair<QString, QString>>;

    // `unitDir`: the systemd user unit folder; `runtimeDir`: $XDG_RUNTIME_DIR (may be empty);
    // `runner` must outlive the object and may be called from any thread; `environment`: what the
    // service sets, so that the headless run reads the same folders as the window that installed it.
    LaunchAgent(QString unitDir, QString runtimeDir, CommandRunning& runner,
                QString label = QString::fromLatin1(kSchedulerAgentLabel), Environment environment = {});

    // kSystemctl when `isExecutable` says so, else kSystemctlFallback when that one is, else kSystemctl.
    // Without `isExecutable` the files themselves are checked.
    static QString systemctlProgram(const std::function<bool(const QString&)>& isExecutable = {});

    QString label() const { return label_; }
    QString serviceName() const { return label_ + QStringLiteral(".service"); }
    QString timerName() const { return label_ + QStringLiteral(".timer"); }
    QString servicePath() const;
    QString timerPath() const;

    // ExecStart value for the executable: the path in double quotes with "\" and '"' escaped by "\",
    // "%" written "%%" and "$" written "$$", then the headless switch. None for an empty or relative
    // path, or one holding a newline or any other control character.
    static std::optional<QString> execStart(const QString& executable);
    // An Environment= value: "NAME=value" in double quotes, "\" and '"' escaped by "\", "%" written "%%".
    // None for a name that is not [A-Za-z_][A-Za-z0-9_]* or a value holding a control character.
    static std::optional<QString> environmentAssignment(const QString& name, const QString& value);
    // The service unit (Type=oneshot, one Environment= line per variable, TimeoutStartSec=300); none when
    // execStart or environmentAssignment refuses a value.
    std::optional<QString> serviceUnit(const QString& executable) const;
    // The timer unit: OnActiveSec=3600, OnUnitActiveSec=3600, no Persistent=, WantedBy=timers.target.
    QString timerUnit() const;

    // Unavailable when there is no runtime folder or user bus ("<runtime>/bus"), or no user service
    // manager ("<runtime>/systemd").
    AgentAvailability availability() const;

    // True when both unit files exist and the service starts exactly `executable`.
    bool isInstalledFor(const QString& executable) const;
    // True when either unit file exists.
    bool hasUnitFiles() const;

    // Writes both units atomically (mode 0644), then runs systemctl --user "disable --now <timer>"
    // (status ignored: the timer is usually not there yet), "daemon-reload" and "enable --now <timer>",
    // each of which must succeed. A missing executable, a refused path, a write failure, an unreachable
    // service manager or a failed command ends the install with a failure (files already written stay).
    AgentOutcome install(const QString& executable) const;

    // Runs "disable --now <timer>", deletes both files (missing is fine) and runs "daemon-reload". A
    // failed disable while the units existed is a failure that keeps the files (the timer may still be
    // enabled, and its unit must stay readable); a failed deletion is a failure. Without a service
    // manager only the files are deleted.
    AgentOutcome remove() const;

    // The argument lists given to systemctl (exposed for checks).
    QStringList disableArguments() const;
    QStringList enableArguments() const;
    static QStringList daemonReloadArguments();

private:
    // Runs systemctl with args; none when it ran and exited 0, otherwise a description of the problem.
    std::optional<QString> systemctl(const QStringList& args) const;

    QString unitDir_;
    QString runtimeDir_;
    CommandRunning& runner_;
    QString label_;
    Environment environment_;
};

}  // namespace tc
