#include "telemetry/workspace/desktop_workspace.h"

#include "telemetry/linux/apps_collector.h"
#include "telemetry/linux/process_table.h"

namespace tc {

DesktopWorkspace::DesktopWorkspace(LiveTelemetryConfig config)
    : config_(std::move(config)), catalogue_(std::make_unique<DesktopEntryCatalogue>(config_.dataFolders)),
      processes_(std::make_unique<ProcessTableReader>(config_.roots, config_.info.uid))
{}

DesktopWorkspace::~DesktopWorkspace() = default;

DesktopWorkspace& DesktopWorkspace::shared()
{
    static DesktopWorkspace* const instance = new DesktopWorkspace();
    return *instance;
}

std::vector<WorkspaceApplication> DesktopWorkspace::runningApplications() const
{
    const ProcessTable table = processes_->read();
    const RunningApplications apps =
        matchRunningApplications(table, catalogue_->entries(), config_.roots, config_.info, config_.language);
    std::vector<WorkspaceApplication> out;
    out.reserve(apps.size());
    for (const RunningApplication& app : apps) {
        const bool regular = app.activationPolicy == RunningApplication::ActivationPolicy::regular;
        out.push_back({app.pid, app.localizedName, app.bundleIdentifier, app.launchDate,
                       regular ? WorkspaceActivationPolicy::regular : WorkspaceActivationPolicy::background});
    }
    return out;
}

std::optional<InstalledApplication> DesktopWorkspace::applicationForBundleIdentifier(const QString& bundleId) const
{
    if (bundleId.isEmpty()) return std::nullopt;
    for (const DesktopEntry& entry : catalogue_->entries()) {
        if (entry.id != bundleId) continue;
        return InstalledApplication{entry.id, entry.localizedName(config_.language),
                                    entry.value(QStringLiteral("Icon"))};
    }
    return std::nullopt;
}

}  // namespace tc
