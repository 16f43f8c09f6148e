#pragma once

#include "devapi/devapi_backend.h"
#include "platform/defaults.h"
#include "tests/support/test_support.h"

#include <QDateTime>
#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>
#include <set>

namespace tc::test {

// A backend over a temporary reports folder and defaults file, recording what the actions start.
class FakeBackend : public DevApiBackend {
public:
    FakeBackend();

    const ReportsFolder& reports() const override { return reports_; }
    UserDefaults& defaults() const override { return *defaults_; }
    std::shared_ptr<const std::set<QString>> mountedVolumeIds() const override;
    MachineProfile probeMachine() const override { return machine; }
    TrashMove moveToTrash(const CleanupTarget& target, const TrashOptions& options) const override;
    QString homeDirectory() const override { return home; }
    ToolEnvironment places() const override { return tools ? *tools : DevApiBackend::places(); }
    QDateTime now() const override { return clock; }

    bool scanVolume(const QString& id) override;
    void scanStorage() override { calls << QStringLiteral("scanStorage"); }
    void scanDuplicates() override { calls << QStringLiteral("scanDuplicates"); }
    void scanLeftovers() override { calls << QStringLiteral("scanLeftovers"); }
    void scanWorkflows() override { calls << QStringLiteral("scanWorkflows"); }
    void refreshDashboard() override { calls << QStringLiteral("refreshDashboard"); }
    void refreshNetwork() override { calls << QStringLiteral("refreshNetwork"); }
    void refreshVolumes() override { calls << QStringLiteral("refreshVolumes"); }
    std::optional<std::vector<CleanupTargetGroup>> cleanableGroups() override { return groups; }

    void setMountedVolumes(std::set<QString> ids);
    // Writes `bytes` as the report file `name` (".json" appended, "/" kept as given by the caller).
    void writeReport(const QString& name, const QByteArray& bytes) const;
    QByteArray readReport(const QString& name) const;

    TempDir dir;
    QString home;
    std::optional<ToolEnvironment> tools;  // none: everything at its default below `home`
    QDateTime clock = QDateTime(QDate(2026, 1, 31), QTime(9, 5), Qt::UTC);
    MachineProfile machine;
    QStringList calls;  // main thread only
    std::optional<std::vector<CleanupTargetGroup>> groups;
    // Moves: a path is "trashed" by renaming it into this folder. Paths in refuseTrash are refused.
    QString trashFolder;
    std::set<QString> refuseTrash;
    mutable std::mutex trashMutex;
    mutable QStringList trashed;
    // When set, each Trash move waits for it to be cleared (to keep a cleanup running).
    std::atomic<bool> holdTrash{false};
    // When set, the n-th look-up of the mounted volumes (counted from 1 in volumeLookups) waits until
    // volumeLookupsLet reaches n: a request that names a volume holds the server's worker until the test lets it go.
    std::atomic<bool> holdVolumeLookups{false};
    mutable std::atomic<int> volumeLookups{0};
    std::atomic<int> volumeLookupsLet{0};

private:
    ReportsFolder reports_;
    std::unique_ptr<UserDefaults> defaults_;
    mutable std::mutex idsMutex_;
    std::shared_ptr<const std::set<QString>> ids_ = std::make_shared<const std::set<QString>>();
};

}  // namespace tc::test
