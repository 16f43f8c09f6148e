#pragma once

// Services for the settings panes of the network and system categories, over temporary folders: a developer
// API backend, a device database, a GeoIP service, a permissions manager with a switchable probe and a
// recording folder picker, and an opener that records what it was asked to open.

#include "core/logger.h"
#include "core/permissions/permissions_manager.h"
#include "devapi/devapi_backend.h"
#include "devapi/devapi_server.h"
#include "lan/device_database_manager.h"
#include "lan/device_db.h"
#include "monitoring/jobs/job_center.h"
#include "network/geo/geoip_service.h"
#include "platform/clock.h"
#include "platform/defaults.h"
#include "tests/support/manual_clock.h"
#include "ui/design/security_section.h"

#include "tests/support/test_support.h"

#include <QDir>
#include <QTcpServer>

#include <atomic>
#include <memory>

namespace tc::test {

// The developer API over an empty reports folder; actions start nothing.
class PaneDevApiBackend final : public DevApiBackend {
public:
    PaneDevApiBackend()
        : reports_(dir.file(QStringLiteral("reports"))),
          defaults_(std::make_unique<UserDefaults>(dir.file(QStringLiteral("defaults.json"))))
    {}
    const ReportsFolder& reports() const override { return reports_; }
    UserDefaults& defaults() const override { return *defaults_; }
    std::shared_ptr<const std::set<QString>> mountedVolumeIds() const override
    {
        return std::make_shared<const std::set<QString>>();
    }
    MachineProfile probeMachine() const override { return {}; }
    TrashMove moveToTrash(const CleanupTarget&, const TrashOptions&) const override { return {}; }
    QString homeDirectory() const override { return dir.path(); }
    QDateTime now() const override { return QDateTime(QDate(2026, 1, 31), QTime(9, 5), Qt::UTC); }
    bool scanVolume(const QString&) override { return false; }
    void scanStorage() override {}
    void scanDuplicates() override {}
    void scanLeftovers() override {}
    void scanWorkflows() override {}
    void refreshDashboard() override {}
    void refreshNetwork() override {}
    void refreshVolumes() override {}
    std::optional<std::vector<CleanupTargetGroup>> cleanableGroups() override { return std::nullopt; }

    TempDir dir;

private:
    ReportsFolder reports_;
    std::unique_ptr<UserDefaults> defaults_;
};

// A loopback port that was free a moment ago.
inline quint16 freeLoopbackPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

class SwitchableProbe final : public FullDiskAccessProbe {
public:
    bool probe() const override { return granted.load(); }
    std::atomic<bool> granted{false};
};

class RecordingPicker final : public FolderPicker {
public:
    void pickFolder(const Request& request, std::function<void(std::optional<QString>)> completion) override
    {
        requests.push_back(request);
        this->completion = std::move(completion);
    }
    std::vector<Request> requests;
    std::function<void(std::optional<QString>)> completion;
};

class RecordingOpener final : public DSUrlOpening {
public:
    void open(const QString& address) override { opened.push_back(address); }
    std::vector<QString> opened;
};

// Every service the five panes use, each over its own temporary folder.
struct SystemPaneWorld {
    TempDir dir;
    ManualClock clock{QDateTime(QDate(2026, 1, 5), QTime(12, 0), Qt::UTC)};
    UserDefaults defaults{dir.file(QStringLiteral("defaults.json"))};
    TesmirLogger logger{QString(), clock};
    RecordingOpener opener;

    // Device database.
    DeviceDB db;
    std::shared_ptr<JobCenter> jobs = JobCenter::create(clock);
    std::unique_ptr<DeviceDatabaseManager> deviceDB;

    // GeoIP: nothing shipped, imports in geo/.
    std::unique_ptr<GeoIPService> geo;

    // Permissions.
    std::shared_ptr<SwitchableProbe> probe = std::make_shared<SwitchableProbe>();
    std::shared_ptr<RecordingPicker> picker = std::make_shared<RecordingPicker>();
    std::shared_ptr<PermissionsManager> permissions;

    // Developer API.
    PaneDevApiBackend backend;
    std::unique_ptr<DevAPIServer> server;

    SystemPaneWorld()
    {
        DeviceDatabaseLocations locations;
        locations.folder = dir.file(QStringLiteral("data/DeviceDB"));
        deviceDB = std::make_unique<DeviceDatabaseManager>(db, *jobs, clock, locations);
        geo = std::make_unique<GeoIPService>(dir.file(QStringLiteral("geo")), dir.file(QStringLiteral("shipped")));
        QDir().mkpath(dir.file(QStringLiteral("home/Downloads")));
        QDir().mkpath(dir.file(QStringLiteral("cache")));
        PermissionsManager::Dependencies d;
        d.home = dir.file(QStringLiteral("home"));
        d.cacheHome = dir.file(QStringLiteral("cache"));
        d.dataHome = dir.file(QStringLiteral("data"));
        d.downloads = dir.file(QStringLiteral("home/Downloads"));
        d.defaults = &defaults;
        d.clock = &clock;
        d.logger = &logger;
        d.probe = probe;
        d.bookmarks = std::make_shared<PathBookmarks>();
        permissions = PermissionsManager::create(std::move(d));
        server = std::make_unique<DevAPIServer>(backend);
    }

    // The manager's passes hold it and read the clock and defaults: let every one end before they go.
    ~SystemPaneWorld()
    {
        settlePermissions();
        pumpFor(20);
        settlePermissions();
    }

    // Waits until the permission pass running now has written every row.
    bool settlePermissions()
    {
        return pumpUntil([&] {
            if (permissions->isChecking()) return false;
            for (const auto& p : permissions->permissions())
                if (!p.lastChecked) return false;
            return true;
        });
    }
};

}  // namespace tc::test
