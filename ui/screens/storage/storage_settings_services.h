#pragma once

// What the storage settings sheet works on: the source registry and scan persistence (their calls run on a
// worker, in call order, never on the UI thread), the cached workflow snapshot of the dashboard store, the
// logger, the folder chooser, the home folder and the existence test that detection uses.

#include "storage/workflow_snapshot.h"
#include "ui/screens/storage/storage_settings_model.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace tc {

class DashboardStore;
class FolderPicker;
class ScanPersistence;
class SerialQueue;
class SourceRegistry;
class TesmirLogger;

// The dashboard store's cached workflow snapshot as the sheet sees it; `changed` follows its changes.
class CachedSnapshotSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual std::optional<WorkflowSnapshot> lastSnapshot() const = 0;
    // Removes the cached snapshot (the store logs it); `done` runs on the main thread afterwards.
    virtual void clearCachedSnapshot(std::function<void()> done) = 0;

signals:
    void changed();
};

class StoreCachedSnapshot final : public CachedSnapshotSource {
    Q_OBJECT
public:
    explicit StoreCachedSnapshot(DashboardStore& store, QObject* parent = nullptr);
    std::optional<WorkflowSnapshot> lastSnapshot() const override;
    void clearCachedSnapshot(std::function<void()> done) override;

private:
    DashboardStore& store_;
};

struct StorageSettingsServices {
    SourceRegistry* registry = nullptr;
    ScanPersistence* persistence = nullptr;
    TesmirLogger* logger = nullptr;            // null: nothing logged
    CachedSnapshotSource* snapshot = nullptr;  // null: no snapshot row actions
    FolderPicker* picker = nullptr;            // null: a dialog over the sheet
    QString home;
    std::optional<ToolEnvironment> tools;  // where the tools keep their data; none: defaults below home
    storage::PathExists exists;            // called off the UI thread; default: a file or folder is there

    // The shared registry, persistence, logger and dashboard store, the home folder, the file system.
    static StorageSettingsServices system();
};

// Runs the sheet's registry and persistence work on one worker queue, in call order, and hands each result to
// the main thread in the same order. Results for a receiver that has gone are dropped.
class StorageSettingsWorker {
public:
    StorageSettingsWorker();
    ~StorageSettingsWorker();

    template <class R> void run(QObject* receiver, std::function<R()> work, std::function<void(R)> apply)
    {
        QPointer<QObject> guard(receiver);
        enqueue([guard, work = std::move(work), apply = std::move(apply)]() mutable {
            auto result = std::make_shared<R>(work());
            post([guard, apply, result] {
                if (guard) apply(std::move(*result));
            });
        });
    }

private:
    void enqueue(std::function<void()> work);
    static void post(std::function<void()> fn);
    std::shared_ptr<SerialQueue> queue_;
};

}  // namespace tc
