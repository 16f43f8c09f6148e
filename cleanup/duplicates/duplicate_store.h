#pragma once

// The state behind the duplicate-files screen: starts and cancels duplicate scans as job-centre jobs (kind
// duplicates, listed running at once outside the lanes), forwards the finder's progress, keeps the last result and
// writes it as duplicates.json, loads that report at creation, and holds the selection and the opened group.
//
// Main thread only. Report reads and writes run on one serial queue of the store, off the main thread, so they
// land in order; a report load that finishes after a scan never replaces that scan's result.
//
// Starting a scan while one runs cancels the running one, waits until its task has ended and then scans; only the
// newest request's result is applied and written. A busy finder (another caller's scan) is no result: the job ends
// failed with an error text and the current result stays. A cancelled scan leaves the result, the report and
// lastScanDate as they were; its job ends cancelled.

#include "cleanup/duplicates/duplicate_model.h"
#include "core/reports.h"
#include "platform/async_task.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

namespace tc {

class Clock;
class DuplicateFinder;
class JobCenter;
class ReportsFolder;
class SerialQueue;
class TesmirLogger;

struct DuplicateStoreEnvironment {
    JobCenter* jobs = nullptr;
    const ReportsFolder* reports = nullptr;
    DuplicateFinder* finder = nullptr;
    TesmirLogger* logger = nullptr;
    const Clock* clock = nullptr;
    QStringList roots;  // start folders; empty: the scan mode's own folders

    static DuplicateStoreEnvironment system();
};

class DuplicateStore : public QObject {
    Q_OBJECT
public:
    using FileSet = std::unordered_set<DuplicateFile, DuplicateFileHash>;

    static constexpr const char* jobTitle = "Finding duplicate files";
    static constexpr const char* busyError = "Another duplicate scan is running \u2014 try again when it finishes.";

    // Every pointer of `env` must outlive the store and its scans. Starts loading the saved report.
    explicit DuplicateStore(DuplicateStoreEnvironment env, QObject* parent = nullptr);
    ~DuplicateStore() override;

    // The application's store, made on first use and kept until the process ends.
    static DuplicateStore& shared();

    const std::optional<DuplicateScanResult>& scanResult() const { return scanResult_; }
    bool isScanning() const { return isScanning_; }
    DuplicateScanMode scanMode() const { return scanMode_; }
    void setScanMode(DuplicateScanMode mode);
    double progress() const { return progress_; }
    const std::optional<QDateTime>& lastScanDate() const { return lastScanDate_; }
    const std::optional<QString>& expandedGroupId() const { return expandedGroupId_; }
    const FileSet& selectedFiles() const { return selectedFiles_; }
    // Sets the selection, leaving out every group's suggested keep: the copy a group keeps is never selected.
    void setSelectedFiles(FileSet files);
    // The busy text of the last scan request refused because another caller held the finder; cleared when the
    // next scan starts.
    const std::optional<QString>& lastScanError() const { return lastScanError_; }
    // How many files the last deletion failed to move to the Trash (none when all moved); cleared when the
    // next scan starts (the rescan a partly successful deletion starts itself keeps it).
    const std::optional<int>& lastTrashFailures() const { return lastTrashFailures_; }

    // Starts a scan in the current mode and returns at once. The entry point of the screen, the scheduler and
    // the developer API.
    void startScan();
    // Stops the running scan (the screen's Cancel); nothing when none runs.
    void cancelScan();

    std::vector<DuplicateGroup> groups() const;
    QString formattedSavings() const;
    int duplicateFileCount() const;
    std::optional<QString> lastScanText() const;

    void toggleExpanded(const QString& id);
    // Adds every group's removal candidates to the selection.
    void selectAllButKept();
    // With a selection, starts deleteSelected() in a task of its own.
    void requestDeletion();
    // Moves the selection to the Trash (off the main thread) through DuplicateFinder::trash with the current groups,
    // which checks every file and every group's kept copy again first; clears the selection, and scans again when
    // anything moved.
    Task<void> deleteSelected();

    // The running (or last) scan and deletion tasks; for tests and orderly shutdown.
    TaskHandle<void> scanTask() const { return scanTask_; }
    TaskHandle<void> deletionTask() const { return deletionTask_; }
    // True once the saved report has been read (whatever it held).
    bool reportLoadFinished() const { return reportLoadFinished_; }
    QString reportPath() const;

signals:
    void changed();

private:
    static Task<void> runScan(QPointer<DuplicateStore> self, DuplicateStoreEnvironment env, QUuid jobId, quint64 generation,
                              TaskHandle<void> previous);
    static Task<void> loadReport(QPointer<DuplicateStore> self, std::shared_ptr<SerialQueue> queue, ReportsFolder folder,
                                 QString path);
    static Task<void> runDeletion(QPointer<DuplicateStore> self, DuplicateFinder* finder, std::vector<DuplicateFile> files,
                                  std::vector<DuplicateGroup> groups);
    void cancelFromJobCenter(const TaskHandle<void>& task, quint64 generation);
    void finishScan(const QUuid& jobId, quint64 generation, std::optional<DuplicateScanResult> result, bool cancelled);

    DuplicateStoreEnvironment env_;
    std::shared_ptr<SerialQueue> reportQueue_;
    std::optional<DuplicateScanResult> scanResult_;
    bool isScanning_ = false;
    DuplicateScanMode scanMode_ = DuplicateScanMode::quick;
    double progress_ = 0.0;
    std::optional<QDateTime> lastScanDate_;
    std::optional<QString> expandedGroupId_;
    FileSet selectedFiles_;
    std::optional<QString> lastScanError_;
    std::optional<int> lastTrashFailures_;
    TaskHandle<void> scanTask_;
    TaskHandle<void> deletionTask_;
    quint64 generation_ = 0;
    QUuid scanJobId_;  // the job of the newest scan
    bool resultFromScan_ = false;
    bool reportLoadFinished_ = false;
};

}  // namespace tc
