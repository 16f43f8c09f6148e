#pragma once

// A Workspace for tests: the running list and the installed applications are set by the test.

#include "platform/workspace.h"

#include <QMap>

#include <mutex>

namespace tc {

class FakeWorkspace final : public Workspace {
public:
    void setRunningApplications(std::vector<WorkspaceApplication> apps);
    void addInstalledApplication(InstalledApplication app);

    std::vector<WorkspaceApplication> runningApplications() const override;
    std::optional<InstalledApplication> applicationForBundleIdentifier(const QString& bundleId) const override;

private:
    mutable std::mutex mutex_;
    std::vector<WorkspaceApplication> running_;
    QMap<QString, InstalledApplication> installed_;
};

}  // namespace tc
