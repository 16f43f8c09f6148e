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

// The kind of a process, first rule that applies:
//  1. a regular application of `apps` has this pid: userApp;
//  2. the lowercased name contains "com.apple", "launchd", "kernel", "mds", "spotlight",
//     "coreaudio", "windowserver", "dock" or "finder": systemDaemon;
//  3. it contains "helper", "agent", "daemon" or "service": helper;
//  4. any application of `apps` has this pid: userApp;
//  5. unknown.
// `apps` is one snapshot taken per pass, not re-read per call.
ProcessType classifyProcess(const QString& name, qint32 pid, const RunningApplications& apps);

}  // namespace tc
