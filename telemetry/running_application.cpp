#include "telemetry/running_application.h"

namespace tc {

ProcessType classifyProcess(const QString& name, qint32 pid, const RunningApplications& apps)
{
    for (const auto& app : apps) {
        if (app.pid == pid && app.activationPolicy == RunningApplication::ActivationPolicy::regular)
            return ProcessType::userApp;
    }
    const QString lower = name.toLower();
    static const char* const systemTexts[] = {"com.apple", "launchd",      "kernel", "mds",   "spotlight",
                                              "coreaudio", "windowserver", "dock",   "finder"};
    for (const char* text : systemTexts) {
        if (lower.contains(QLatin1StringView(text))) return ProcessType::systemDaemon;
    }
    static const char* const helperTexts[] = {"helper", "agent", "daemon", "service"};
    for (const char* text : helperTexts) {
        if (lower.contains(QLatin1StringView(text))) return ProcessType::helper;
    }
    for (const auto& app : apps) {
        if (app.pid == pid) return ProcessType::userApp;
    }
    return ProcessType::unknown;
}

}  // namespace tc
