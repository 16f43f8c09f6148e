#pragma once

// Folder measurement for the workflow scan: whole-tree sizes with an item cap, a quick subfolder size and the
// largest immediate subfolders. Sizes are allocated sizes (st_blocks x 512) of regular files; links below a
// measured folder are never followed; a hard-linked file counts each time it is met.

#include "storage/detected_workflow.h"

#include <QString>

#include <functional>
#include <vector>

namespace tc {

class WorkflowScanner {
public:
    // The walk of folderSize stops at this item (which is not measured).
    static constexpr qint64 kItemCap = 100'000;
    // subfolderSize returns the direct files alone above this many bytes.
    static constexpr qint64 kDirectFilesLimit = 999'999;

    // itemCap exists for tests; the scan always uses kItemCap.
    explicit WorkflowScanner(qint64 itemCap = kItemCap) : itemCap_(itemCap) {}

    // Size of everything below the folder. Every item (folder, file, link, other) counts toward the cap; at the
    // cap the walk stops, logs DEBUG "Hit file limit, estimating total" and returns total + (total / 100,000) x
    // 10,000. A folder that cannot be opened gives 0 and logs ERROR "Failed to create enumerator" with its path.
    // Unreadable items below the folder are passed over. Blocks on the file system; any thread.
    qint64 folderSize(const QString& path) const;

    // The size of the folder's own regular files when that exceeds 999,999 bytes, else folderSize(path).
    // 0 without a log when the folder cannot be opened.
    qint64 subfolderSize(const QString& path) const;

    // The folder's largest immediate subfolders (hidden names and links skipped), measured with subfolderSize,
    // largest first with ties in listing order, at most limit of them. Empty when the folder cannot be listed.
    // Each child is opened relative to the listed folder without following a link (a child that is no longer a
    // folder is left out), and measured through that descriptor.
    std::vector<Subfolder> topSubfolders(const QString& path, int limit) const;

    // Tests: called by topSubfolders between listing the folder and measuring its children.
    void setAfterListingHook(std::function<void()> hook) { afterListing_ = std::move(hook); }

    // The total reported at the cap: total + (total / 100,000) x 10,000 in integer arithmetic (saturating).
    static qint64 cappedEstimate(qint64 total);

private:
    // folderSize walking `walkPath` (the path or an open folder's /proc/self/fd entry); logs show `path`.
    qint64 folderSize(const QString& walkPath, const QString& path) const;
    // subfolderSize of the open folder `fd`.
    qint64 subfolderSize(int fd, const QString& path) const;

    qint64 itemCap_;
    std::function<void()> afterListing_;
};

}  // namespace tc
