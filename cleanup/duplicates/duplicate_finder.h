#pragma once

// The duplicate finder: files with identical content under a list of start folders, found in three passes
// (equal size, equal head and tail fingerprint, equal full SHA-256), and the Move to Trash of chosen copies.
//
// One scan at a time: the busy and cancel flags change only on the finder's serial queue; a second caller is
// refused at once. The scanning thread polls the (atomic) cancel flag.
//
// One identity per file: the start folders are resolved to their real paths and a folder inside another is walked
// once, and paths that name one file (same device and inode: hard links, a bind mount, a folder reached twice)
// count once whatever the link count; the first path found stays a candidate. Files are read only through
// descriptors opened without following a link and without waiting (O_NONBLOCK), and only when fstat says they are
// regular files, so a FIFO or device never holds a scan. Paths travel as bytes and become path text
// (platform/path_text.h) in the records.

#include "cleanup/duplicates/duplicate_model.h"
#include "cleanup/model/trash_outcome.h"
#include "platform/async_task.h"
#include "platform/trash.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tc {

class ScanGate;

class SerialQueue;
class TesmirLogger;
class TrashMover;

class DuplicateFinder {
public:
    using Progress = std::function<void(qint64 processed, qint64 total)>;

    static constexpr qint64 minFileSize = 1024;
    static constexpr qint64 signatureChunkSize = 65536;
    static constexpr qint64 fullHashChunkSize = 1048576;

    // The folder names the walk never enters (besides every hidden entry and every folder holding a cache
    // directory tag).
    static const QStringList& excludedDirectoryNames();

    // `logger` and `trash` must outlive the finder. `hashWorkers` (at least 1) threads read files in the
    // fingerprint and full-hash passes; results are merged in the order the files were found.
    DuplicateFinder(TesmirLogger& logger, TrashMover& trash, int hashWorkers = defaultHashWorkers());
    ~DuplicateFinder();
    DuplicateFinder(const DuplicateFinder&) = delete;
    DuplicateFinder& operator=(const DuplicateFinder&) = delete;

    // The one finder of the process (application logger, desktop Trash).
    static DuplicateFinder& shared();
    static int defaultHashWorkers();

    bool tryBeginScan();
    void endScan();
    // Asks the running scan to stop at its next check. Any thread.
    void cancel();
    // Read through the finder's queue.
    bool isScanning() const;

    // The scan, off the main thread at user-initiated priority; none when another scan holds the finder
    // (which is then left undisturbed). Cancelling the awaiting task cancels the scan. `roots` empty: the
    // mode's own folders.
    // `ignoredFolders`: folder names (the current profile's, compared case-insensitively) not entered below the start
    // folders, except the user's own documents, desktop and download folders.
    Task<std::optional<DuplicateScanResult>> tryScan(DuplicateScanMode mode, QStringList roots, Progress progress,
                                                     QStringList ignoredFolders = {});
    // As tryScan, with DuplicateScanResult::empty() for a refused start.
    Task<DuplicateScanResult> scan(DuplicateScanMode mode, QStringList roots, Progress progress,
                                   QStringList ignoredFolders = {});

    // The synchronous scan core (see the .cpp). Never fails.
    DuplicateScanResult findDuplicates(DuplicateScanMode mode, const QStringList& roots, const Progress& progress,
                                       const QStringList& ignoredFolders = {});

    // Moves each file to the Trash in order, on the calling thread (never the main thread). Each file must belong
    // to one of `groups`, and a group never loses its last copy: the group's suggested keep is never moved, and
    // nothing of a group moves unless its kept copy is still there with the group's content. Before a move the
    // file must still be the file that was hashed (device, inode, size, modification and change times, from
    // DuplicateFile::scanned); when any differs, or the record came from a report, its content is hashed again and
    // must still be the group's. It must not be the kept copy's own file either. A file that fails a check is
    // skipped and counts as failed; nothing is moved by a path that was not checked (the move is made relative to
    // the folder that was opened for the check). Logs each outcome. Answers how many moved and each file (by path) that
    // did not, with why.
    // `control` follows and stops the moves (a cancel stops before the next file); the answer counts what was tried.
    // `keep` says where the user's own folders are, for each group's suggested keep.
    TrashRunOutcome trash(const std::vector<DuplicateFile>& files, const std::vector<DuplicateGroup>& groups,
                          const TrashRunControl& control = {}, const KeepPlaces& keep = KeepPlaces::system());

    // SHA-256 of at most 64 KiB at the head and at the tail of the file (the tail starts at size - 65536; files
    // of at most 128 KiB are read once). None when the file cannot be opened, is not a regular file (a FIFO or
    // device is refused, never waited on), no longer has the recorded size, or the head reads nothing.
    static std::optional<FileSignature> signature(const QString& path, qint64 recordedSize);
    // SHA-256 of the whole file in 1 MiB reads, none when it cannot be opened, is not a regular file, changed while
    // it was read, cannot be read, or `stop` answers true after a chunk.
    static std::optional<QString> fullHash(const QString& path, const std::function<bool()>& stop = {});

private:
    std::shared_ptr<ScanGate> gate_;
    TesmirLogger& logger_;
    TrashMover& trash_;
    int hashWorkers_;
};

}  // namespace tc
