#include "tests/support/fake_workspace.h"

namespace tc {

void FakeWorkspace::setRunningApplications(std::vector<WorkspaceApplication> apps)
{
    std::lock_guard lock(mutex_);
    running_ = std::move(apps);
}

void FakeWorkspace::addInstalledApplication(InstalledApplication app)
{
    std::lock_guard lock(mutex_);
    installed_.insert(app.bundleIdentifier, std::move(app));
}

std::vector<WorkspaceApplication> FakeWorkspace::runningApplications() const
{
    std::lock_guard lock(mutex_);
    return running_;
}

std::optional<InstalledApplication> FakeWorkspace::applicationForBundleIdentifier(const QString& bundleId) const
{
    std::lock_guard lock(mutex_);
    const auto it = installed_.constFind(bundleId);
    if (it == installed_.constEnd()) return std::nullopt;
    return *it;
}

}  // namespace tc
