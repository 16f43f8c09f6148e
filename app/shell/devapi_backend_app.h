#pragma once

// The developer API over the application's stores, and its start at launch.

#include "devapi/devapi_backend.h"

namespace tc {

class DevAPIServer;

class AppDevApiBackend final : public DevApiBackend {
public:
    const ReportsFolder& reports() const override;
    UserDefaults& defaults() const override;
    std::shared_ptr<const std::set<QString>> mountedVolumeIds() const override;
    MachineProfile probeMachine() const override;
    TrashMove moveToTrash(const CleanupTarget& target, const TrashOptions& options) const override;
    void makeMovesDurable() const override;
    QString homeDirectory() const override;
    ToolEnvironment places() const override;
    QDateTime now() const override;

    bool scanVolume(const QString& id) override;
    void scanStorage() override;
    void scanDuplicates() override;
    void scanLeftovers() override;
    void scanWorkflows() override;
    void refreshDashboard() override;
    void refreshNetwork() override;
    void refreshVolumes() override;
    std::optional<std::vector<CleanupTargetGroup>> cleanableGroups() override;
};

// The application's one server (made on first use on the main thread, kept until exit).
DevAPIServer& developerAPIServer();

// Starts the server when its enabled setting is on. Main thread; windowed runs only.
void startDeveloperAPIIfEnabled();

}  // namespace tc
