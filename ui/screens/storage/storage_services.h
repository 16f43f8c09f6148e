#pragma once

// What the storage overview needs beyond the common screen environment: the workflow scan's state and start
// (a narrow view of the dashboard store), the job centre, the Trash, the file manager's reveal, the growth
// history depth and the stored source-path overrides (both blocking reads, called off the UI thread), the
// subfolder measure, and the approved-command runner. `system()` fills it with the application's services;
// tests give fakes.

#include "cleanup/commands/approved_command.h"
#include "cleanup/commands/command_records.h"
#include "platform/async_task.h"
#include "storage/detected_workflow.h"
#include "ui/screens/storage/storage_settings_services.h"

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace tc {

class DashboardStore;
class FileRevealing;
class JobCenter;
class TrashMover;

// The workflow scan as the storage overview sees it; `changed` follows every change of its state.
class WorkflowScanSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual bool isScanningWorkflows() const = 0;
    virtual bool needsWorkflowScan() const = 0;
    virtual bool isRefining() const = 0;
    virtual std::optional<QString> scanStatusText() const = 0;
    virtual std::optional<QString> lastScanAgeText() const = 0;
    // Starts a scan (cancelling a running one); returns at once.
    virtual void startWorkflowScan(bool force) = 0;
    // Stops the running scan; what it found so far stays.
    virtual void cancelWorkflowScan() = 0;

signals:
    void changed();
};

// Over the dashboard store.
class StoreWorkflowScan final : public WorkflowScanSource {
    Q_OBJECT
public:
    explicit StoreWorkflowScan(DashboardStore& store, QObject* parent = nullptr);
    bool isScanningWorkflows() const override;
    bool needsWorkflowScan() const override;
    bool isRefining() const override;
    std::optional<QString> scanStatusText() const override;
    std::optional<QString> lastScanAgeText() const override;
    void startWorkflowScan(bool force) override;
    void cancelWorkflowScan() override;

private:
    DashboardStore& store_;
};

struct StorageServices {
    WorkflowScanSource* scan = nullptr;  // null: no scan state, nothing to start
    JobCenter* jobs = nullptr;           // null: the environment's growth job centre; with neither, nothing is cleaned
    TrashMover* trash = nullptr;         // must be thread-safe: the moves run on workers
    FileRevealing* revealer = nullptr;   // blocking; called off the UI thread
    QString home;                        // the user's home folder
    // Blocking reads, called on a pool thread.
    std::function<qint64()> historyDays;
    std::function<std::map<QString, QString>()> loadOverrides;
    std::function<std::vector<Subfolder>(const QString& path)> topSubfolders;
    // Started on the main thread.
    std::function<Task<CommandResult>(ApprovedCommand)> runCommand;
    std::function<Task<CommandResult>(QString path)> deleteDirectory;
    // What the storage settings sheet works on.
    StorageSettingsServices settings;

    // The application's: the shared dashboard store's scan, the shared job centre, the desktop Trash, the
    // desktop's revealer, the home folder, the shared growth tracker and source registry, the command runner.
    static StorageServices system();
};

}  // namespace tc
