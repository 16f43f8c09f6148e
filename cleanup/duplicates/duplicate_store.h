#pragma once

// The state behind the duplicate-files screen: starts and cancels duplicate scans as job-centre jobs (kind
// duplicates), forwards the finder's progress, keeps the last result as duplicates.json (a ScanSession: restarts,
// cancellation, a busy finder and the report file behave as scan_session.h says), and holds the scan mode, the
// selection and the opened group.
//
// Main thread only.

#include "cleanup/duplicates/duplicate_model.h"
#include "cleanup/engine/scan_session.h"
#include "core/reports.h"
#include "platform/async_task.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <unordered_set>
#include <vector>

namespace tc {

class Clock;
class DuplicateFinder;
class JobCenter;
class ReportsFolder;
class TesmirLogger;

struct DuplicateStoreEnvironment {
    JobCenter* jobs = nullptr;
    const ReportsFolder* reports = nullptr;
    DuplicateFinder* finder = nullptr;
    TesmirLogger* logger = nullptr;
    const Clock* clock = nullptr;
    QStringList roots;  // start folders; empty: the scan mode's own folders
    // The folder names the scan does not enter (the current profile's ignored folders), read as a scan starts.
    std::function<QStringList()> ignoredFolders;
    // Where the user keeps their own files (the keep rule of every group): this user's folders by default.
    KeepPlaces keep = KeepPlaces::system();

    static DuplicateStoreEnvironment system();
};

class DuplicateStore : public QObject {
    Q_OBJECT
public:
    using FileSet = std::unordered_set<DuplicateFile, DuplicateFileHash>;

    // The scan job's title, and why a scan is refused while another one runs (interface language).
    static QString jobTitle();
    static QString busyError();

    // Every pointer of `env` must outlive the store and its scans. Starts loading the saved report.
    explicit DuplicateStore(DuplicateStoreEnvironment env, QObject* parent = nullptr);
    ~DuplicateStore() override;

    // The application's store, made on first use and kept until the process ends.
    static DuplicateStore& shared();

    const std::optional<DuplicateScanResult>& scanResult() const { return session_.result(); }
    // The keep rule's places, the same for the selection, the screens and the move.
    const KeepPlaces& keepPlaces() const { return env_.keep; }
    bool isScanning() const { return session_.isScanning(); }
    DuplicateScanMode scanMode() const { return scanMode_; }
    void setScanMode(DuplicateScanMode mode);
    double progress() const { return session_.progress(); }
    const std::optional<QDateTime>& lastScanDate() const { return session_.lastScanDate(); }
    const std::optional<QString>& expandedGroupId() const { return expandedGroupId_; }
    const FileSet& selectedFiles() const { return selectedFiles_; }
    // Sets the selection, leaving out every group's suggested keep: the copy a group keeps is never selected.
    void setSelectedFiles(FileSet files);
    // The busy text of the last scan request refused because another caller held the finder; cleared when the
    // next scan starts.
    const std::optional<QString>& lastScanError() const { return session_.lastScanError(); }
    // Each file the last deletion did not move to the Trash, with why (empty when all moved); cleared when the
    // next scan starts (the rescan a partly successful deletion starts itself keeps it).
    const std::vector<TrashFailure>& lastTrashFailures() const { return session_.lastTrashFailures(); }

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
    TaskHandle<void> scanTask() const { return session_.scanTask(); }
    TaskHandle<void> deletionTask() const { return deletionTask_; }
    // True once the saved report has been read (whatever it held).
    bool reportLoadFinished() const { return session_.reportLoadFinished(); }
    QString reportPath() const { return session_.reportPath(); }

signals:
    void changed();

private:
    static Task<void> runDeletion(QPointer<DuplicateStore> self, DuplicateFinder* finder,
                                  std::vector<DuplicateFile> files, std::vector<DuplicateGroup> groups);
    void scanApplied();

    DuplicateStoreEnvironment env_;
    ScanSession<DuplicateScanResult> session_;
    DuplicateScanMode scanMode_ = DuplicateScanMode::quick;
    std::optional<QString> expandedGroupId_;
    FileSet selectedFiles_;
    TaskHandle<void> deletionTask_;
};

}  // namespace tc
