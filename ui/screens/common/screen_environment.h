#pragma once

// What every screen reads and calls: the store's current reports and snapshots (with a change signal), the
// profile manager and detector, user defaults, the clock, the navigation callback, the serial queue of its
// writes, the quick-win engine, the workspace (icons) and this application's identity. Screens never include
// the application shell: what they need of it comes through here.

#include "diagnosis/dashboard/dashboard_changes.h"
#include "ui/design/profile_chip.h"
#include "ui/screens/common/own_application.h"

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

namespace tc {

class Clock;
class DashboardStore;
class QuickWinEngine;
class SerialQueue;
class ProfileDetectionEngine;
class ProfileManager;
class UserDefaults;
class Workspace;

// The data the screens show; `changed` follows every publication.
class ScreenData : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual const std::vector<DomainReport>& reports() const = 0;
    virtual const dashboard::SnapshotMap& snapshots() const = 0;

signals:
    void changed();
};

// The dashboard store's data.
class StoreScreenData final : public ScreenData {
    Q_OBJECT
public:
    explicit StoreScreenData(DashboardStore& store, QObject* parent = nullptr);
    const std::vector<DomainReport>& reports() const override;
    const dashboard::SnapshotMap& snapshots() const override;

private:
    DashboardStore& store_;
};

// Data set by hand (tests, screenshots).
class FixedScreenData final : public ScreenData {
    Q_OBJECT
public:
    using ScreenData::ScreenData;
    const std::vector<DomainReport>& reports() const override { return reports_; }
    const dashboard::SnapshotMap& snapshots() const override { return snapshots_; }
    // Both replace the data and emit changed().
    void setReports(std::vector<DomainReport> reports);
    void setSnapshots(dashboard::SnapshotMap snapshots);

private:
    std::vector<DomainReport> reports_;
    dashboard::SnapshotMap snapshots_;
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

// For tests: keeps the writes until flush() runs them (on the calling thread).
class ManualScreenWriter final : public ScreenWriter {
public:
    void write(std::function<void()> work) override { pending_.push_back(std::move(work)); }
    std::size_t pendingCount() const { return pending_.size(); }
    void flush();

private:
    std::vector<std::function<void()>> pending_;
};

// Everything a screen is built from. The pointed-to objects must outlive the screen.
struct ScreenEnvironment {
    ScreenData* data = nullptr;
    ProfileManager* profiles = nullptr;
    ProfileDetectionEngine* detector = nullptr;  // may be null: no suggestion banner
    UserDefaults* defaults = nullptr;
    ScreenWriter* writes = nullptr;  // null writes nothing
    Clock* clock = nullptr;
    // Navigation request with a sidebar item's raw value.
    std::function<void(const QString& sidebarItem)> onSelect;
    // The applications screen's engine; null makes one on the machine's services. Its reads (/proc) run
    // off the UI thread.
    std::shared_ptr<QuickWinEngine> quickWins;
    const Workspace* workspace = nullptr;  // icon lookups; null: no icons
    OwnApplication own;

    // The application's shared services (store, profile manager, detector, standard defaults, the shared
    // writer, system clock, desktop workspace, own desktop-entry id and pid) with the given navigation callback.
    static ScreenEnvironment system(ScreenData& data, std::function<void(const QString&)> onSelect);
};

}  // namespace tc
