#pragma once

#include "storage/disk_usage/disk_usage_roots.h"

// The disk-usage scanner: walks root folders depth-first (never following a symbolic link, crossing mount points),
// adds up the allocated size (st_blocks x 512) of every file and package (a file with several hard links once),
// sorts the bytes into the disk categories and collects the folders, packages and files that pass a size threshold.

#include "platform/async.h"
#include "storage/disk_usage/disk_usage_report.h"
#include "storage/disk_usage/user_folders.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <string_view>

namespace tc {

inline constexpr qint64 kLargeFolderThreshold = 209'715'200;  // 200 MiB
inline constexpr qint64 kLargeFileThreshold = 104'857'600;    // 100 MiB
inline constexpr int kTopEntryLimit = 50;
inline constexpr double kProgressReportIntervalSeconds = 0.4;

// Called with the bytes counted so far and a path: at most once per 0.4 s from inside the walk (a leaf's path) and
// once after every root (the root's path). Must return quickly: it runs on the scanning thread.
using DiskUsageProgress = std::function<void(qint64 scannedBytes, const QString& path)>;

// True for a folder name that ends, ASCII case-insensitively, with ".app", ".bundle", ".framework", ".plugin",
// ".photoslibrary" or ".rtfd": such a folder is counted whole, as one item.
bool isPackageName(std::string_view name);

struct DiskScanOptions {
    qint64 folderThreshold = kLargeFolderThreshold;        // inclusive
    qint64 fileThreshold = kLargeFileThreshold;            // inclusive
    QString home;                                          // the user's home; empty: the process's home folder
    // The user's folders (pictures, documents, ...: any language, moved ones too). Empty: the process's user's
    // (UserFolders::system()) for the process's home folder, else the default names below `home`.
    std::shared_ptr<const UserFolders> userFolders;
    std::function<bool(std::string_view name)> isPackage;  // empty: isPackageName
    int threads = 0;                                       // threads reading folders; 0: defaultWalkThreads()
    // The places of installed applications and the system measured besides the home with Full Disk Access.
    QStringList systemFolders = diskUsageSystemFolders();
};

// Walks the roots in order and returns the report: the given totalBytes, freeBytes and hadFullDiskAccess, the
// counted bytes per category, the 50 largest candidates of each list (stable sort, largest first) and
// finishedAt now. A folder that cannot be read counts 0 and is named in unreadableFolders (a start folder that is
// there but cannot be read in unreadableRoots too; one that is not there is no loss); a child whose kind or size
// cannot be read is skipped.
// The probe is asked before every root and every item; once it answers true the walk unwinds and the partial
// report is returned. Never fails. Runs on the caller's thread.
DiskUsageReport scanDiskUsage(const CancelProbe& probe, const QStringList& roots, qint64 totalBytes, qint64 freeBytes,
                              bool hadFullDiskAccess, const DiskUsageProgress& progress,
                              const DiskScanOptions& options = {});

// The disk-scan self-test's form: the same walk with the given thresholds, run off the main thread; its probe is
// the cancelled state of the awaiting task, and each progress call is posted to the main thread. Main thread.
Task<DiskUsageReport> scanDiskUsageAsync(QStringList roots, qint64 totalBytes, qint64 freeBytes, bool hadFullDiskAccess,
                                         DiskUsageProgress progress, qint64 folderThreshold, qint64 fileThreshold);

}  // namespace tc
