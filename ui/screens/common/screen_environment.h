#pragma once

// What every screen reads and calls: the dashboard store's current reports, snapshots and scan state (with
// change signals), the profile manager and detector, user defaults, the clock, the shell's services
// (navigation, appearance, login item, updates, relaunch, tray mode), the serial queue of its writes, the
// quick-win engine, the workspace (icons) and this application's identity. Screens never include the
// application shell: what they need of it comes through here.

#include "diagnosis/dashboard/dashboard_changes.h"
#include "storage/scan_result.h"
#include "ui/design/profile_chip.h"
#include "ui/screens/contracts/shell_services.h"
#include "ui/screens/common/own_application.h"

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

namespace tc {

class Clock;
class DashboardStore;
class DSUrlOpening;
struct PrivacyProbes;
namespace startup {
struct StartupProbes;
}
struct NetworkDetailServices;
class DuplicateStore;
class FileRevealing;
class LeftoverStore;
class DiskUsageStore;
class FullDiskAccessGate;
struct GrowthEnvironment;
class VolumeScanController;
class VolumeStore;
class QuickWinEngine;
class SerialQueue;
class ProfileDetectionEngine;
class ProfileManager;
class UserDefaults;
class Workspace;
class DeviceDatabaseManager;
class GeoIPService;
class DevAPIServer;
class PermissionsManager;
class FolderPicker;

// The dashboard store as screens see it: `changed` follows every publication of reports and snapshots,
// `scanChanged` every change of the workflow scan's state.
class ScreenData : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual const std::vector<DomainReport>& reports() const = 0;
    virtual const dashboard::SnapshotMap& snapshots() const = 0;
    virtual const StorageScanState& scanState() const = 0;
    virtual bool isScanningWorkflows() const = 0;
    // Asks for a fresh pass over every domain; the answer arrives through changed().
    virtual void requestRefresh() = 0;
    // Asks for a workflow (storage) scan; `force` scans even when the cached result is fresh.
    virtual void requestWorkflowScan(bool force) = 0;

signals:
    void changed();
    void scanChanged();
};

// The dashboard store's data.
class StoreScreenData final : public ScreenData {
    Q_OBJECT
public:
    explicit StoreScreenData(DashboardStore& store, QObject* parent = nullptr);
    const std::vector<DomainReport>& reports() const override;
    const dashboard::SnapshotMap& snapshots() const override;
    const StorageScanState& scanState() const override;
    bool isScanningWorkflows() const override;
    void requestRefresh() override;
    void requestWorkflowScan(bool force) override;

private:
    DashboardStore& store_;
};

// The profile chip's source over the profile manager and the screen data.
class ScreenProfileChipSource final : public DSProfileChipSource {
    Q_OBJECT
public:
    ScreenProfileChipSource(ProfileManager& profiles, ScreenData& data, QObject* parent = nullptr);
    QString profileIcon() const override;
    QString profileDisplayName() const override;
    std::optional<QString> evaluation(const QString& domain) const override;

private:
    ProfileManager& profiles_;
    ScreenData& data_;
};

// Where a screen's writes (user defaults, files) go: one queue, in order, never on the UI thread.
class ScreenWriter {
public:
    virtual ~ScreenWriter();
    virtual void write(std::function<void()> work) = 0;
};

// The application's writer: one serial queue, shared by every screen.
class SerialScreenWriter final : public ScreenWriter {
public:
    SerialScreenWriter();
    ~SerialScreenWriter() override;
    void write(std::function<void()> work) override;
    static SerialScreenWriter& shared();

private:
    std::shared_ptr<SerialQueue> queue_;
};

// Everything a screen is built from. The pointed-to objects must outlive the screen.
struct ScreenEnvironment {
    ScreenData* data = nullptr;
    ProfileManager* profiles = nullptr;
    ProfileDetectionEngine* detector = nullptr;  // may be null: no suggestion banner
    UserDefaults* defaults = nullptr;
    ScreenWriter* writes = nullptr;  // null writes nothing
    Clock* clock = nullptr;
    // Navigation, appearance, login item, updates, relaunch, tray mode; each may be null.
    ShellServices shell;
    // The applications screen's engine; null makes one on the machine's services. Its reads (/proc) run
    // off the UI thread.
    std::shared_ptr<QuickWinEngine> quickWins;
    const Workspace* workspace = nullptr;  // icon lookups; null: no icons
    OwnApplication own;
    // The privacy and startup screens' probes (null: this machine's, made by the screen) and the opener of
    // settings addresses (null: the design system's standard opener).
    std::shared_ptr<const PrivacyProbes> privacy;
    std::shared_ptr<const startup::StartupProbes> startup;
    DSUrlOpening* urlOpener = nullptr;
    // The network detail sheets' and history section's services; null: they load and export nothing.
    const NetworkDetailServices* networkDetails = nullptr;
    // The leftovers and duplicate finder screens' stores and the file manager's reveal (called off the UI
    // thread); the screens show nothing without their store.
    LeftoverStore* leftovers = nullptr;
    DuplicateStore* duplicates = nullptr;
    FileRevealing* revealer = nullptr;

    // Storage subsystem stores (main thread); each may be null: the screen that needs it shows without it.
    DiskUsageStore* diskUsage = nullptr;
    FullDiskAccessGate* diskAccess = nullptr;
    // The growth screen's environment (job centre, trackers, category cache), the mounted volumes and their
    // scans; each may be null: the growth and volumes tabs then show their placeholders.
    GrowthEnvironment* growth = nullptr;
    VolumeStore* volumes = nullptr;
    VolumeScanController* volumeScans = nullptr;

    // The settings window's device database, location database, developer API and permissions panes; each
    // may be null: its pane shows that it is unavailable. `folderPicker` answers the folder rows' "Select"
    // (null: a folder dialog over the pane's window).
    DeviceDatabaseManager* deviceDatabase = nullptr;
    GeoIPService* geoIP = nullptr;
    DevAPIServer* devApi = nullptr;
    PermissionsManager* permissions = nullptr;
    std::shared_ptr<FolderPicker> folderPicker;

    // Shows `item` through the shell's navigation; nothing without one.
    void navigate(SidebarItem item) const;

    // The application's shared services (profile manager, detector, standard defaults, the shared writer,
    // system clock, desktop workspace, own desktop-entry id and pid) over `data` and the shell's services.
    static ScreenEnvironment system(ScreenData& data, ShellServices shell);
};

}  // namespace tc
