#pragma once

// The real Workspace on Linux: the user's processes matched to installed desktop entries (through the telemetry
// matcher), and installed applications looked up by desktop-entry id.

#include "platform/workspace.h"
#include "telemetry/linux/desktop_entry.h"
#include "telemetry/live_telemetry_provider.h"

#include <memory>

namespace tc {

class ProcessTableReader;

class DesktopWorkspace final : public Workspace {
public:
    // Reads the machine and folders described by `config` (roots, system info, data folders, language).
    explicit DesktopWorkspace(LiveTelemetryConfig config = LiveTelemetryConfig::system());
    ~DesktopWorkspace() override;

    // The workspace of this process, made on first use and kept until exit. Thread-safe.
    static DesktopWorkspace& shared();

    // Each matched application once, earliest launch first: name = localised Name, bundle id = entry id, launch
    // date = the process start time.
    std::vector<WorkspaceApplication> runningApplications() const override;
    // The installed entry with this id: its localised Name and its Icon.
    std::optional<InstalledApplication> applicationForBundleIdentifier(const QString& bundleId) const override;

private:
    LiveTelemetryConfig config_;
    std::unique_ptr<DesktopEntryCatalogue> catalogue_;  // thread-safe, re-reads changed folders
    std::unique_ptr<ProcessTableReader> processes_;     // thread-safe, remembers each process's identity
};

}  // namespace tc
