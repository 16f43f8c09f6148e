#pragma once

// The machine's running applications as one pass sees them (the "workspace" list), and the
// classification of a process against that list.

#include "telemetry/records/process_records.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace tc {

struct RunningApplication {
    enum class ActivationPolicy { regular, accessory, prohibited };

    qint32 pid = 0;
    // Every process counted as this application, `pid` included; empty means `pid` alone.
    std::vector<qint32> pids;
    ActivationPolicy activationPolicy = ActivationPolicy::regular;
    std::optional<QString> localizedName;
    std::optional<QString> bundleIdentifier;
    std::optional<QDateTime> launchDate;
    bool isActive = false;
};

using RunningApplications = std::vector<RunningApplication>;

// What the kernel tells of a process besides its name.
struct ProcessOrigin {
    bool kernelThread = false;   // a kernel thread (flagged so, or a child of kthreadd)
    bool systemService = false;  // in the init system's tree of system services (system.slice, init.scope)
};

// Whether a process name is `tableName`: the same text, or the kernel's short name of it (the first 15 bytes that
// /proc/<pid>/comm keeps of a longer name).
bool isProcessName(const QString& name, QLatin1StringView tableName);

// The system's own processes by name: the init system and its services (systemd and every "systemd-" program,
// D-Bus, polkit, NetworkManager, ...), the display servers (Xorg, Xwayland, Wayland compositors), the sound servers
// (PipeWire, WirePlumber, PulseAudio) and the desktop shells (gnome-shell, plasmashell, xfce4-panel, ...).
bool isSystemProcessName(const QString& name);

// The kind of a process, first rule that applies:
//  1. a regular application of `apps` has this pid: userApp;
//  2. the first processes (pid 0 and 1), a kernel thread or a system service (`origin`), or a name of
//     isSystemProcessName (compared in lower case): systemDaemon;
//  3. a word of the name is "helper", "agent", "daemon" or "service" (words are split at every character that is not
//     a letter or digit and where a lower-case letter meets an upper-case one, so "syncHelper" has the word
//     "helper" and "Docker Desktop" none of them): helper;
//  4. any application of `apps` has this pid: userApp;
//  5. unknown.
// `apps` is one snapshot taken per pass, not re-read per call.
ProcessType classifyProcess(const QString& name, qint32 pid, const RunningApplications& apps,
                            const ProcessOrigin& origin = {});

}  // namespace tc
