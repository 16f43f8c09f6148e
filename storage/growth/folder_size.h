#pragma once

// Measuring one folder (or file): the size `du` reports, else a walk of our own.

#include "platform/process.h"

#include <QString>

#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <optional>

namespace tc {

// Bytes the folder or file at `path` takes, or none when nothing exists there; what another mount below it holds is
// never counted. With no mount below (hasNoMountBelow), runs "/usr/bin/du -s -k -- path"
// (argument list, no shell, 30 s); its first tab-separated field times 1024 is the answer, 0 included. When du
// cannot be started or prints no number, falls back to recursiveAllocatedSize, where 0 counts as none.
// `cancelled` (empty: never) stops du and the walk; a cancelled measurement answers none.
// Blocks the caller (never the main thread).
std::optional<quint64> folderSize(CommandRunning& runner, const QString& path,
                                  const std::function<bool()>& cancelled = {});

// Sum of st_blocks x 512 of every non-folder item below `path` on the folder's own mount (links counted with their
// own blocks, never followed; a file with several hard links once, as du counts; folders on another mount not
// entered), or of the item itself when it is not a folder; none when nothing can be read at the path or when
// `cancelled` (empty: never) answers true during the walk.
std::optional<qint64> recursiveAllocatedSize(const QString& path, const std::function<bool()>& cancelled = {});

// Measures each distinct folder once for every caller that asks (any thread; a second caller asking for a
// folder being measured waits for that measurement). `cancelled` is passed to every measurement.
class FolderSizes {
public:
    explicit FolderSizes(CommandRunning& runner, std::function<bool()> cancelled = {})
        : runner_(runner), cancelled_(std::move(cancelled))
    {}
    std::optional<quint64> size(const QString& path);
    bool isCancelled() const { return cancelled_ && cancelled_(); }

private:
    CommandRunning& runner_;
    std::function<bool()> cancelled_;
    std::mutex mutex_;
    std::map<QString, std::shared_future<std::optional<quint64>>> sizes_;
};

// True when the mount table says no mount point lies below the item at `path` (its links resolved); false when
// one does or that cannot be told. A folder with a mount below is measured by a walk that does not cross it.
bool hasNoMountBelow(const QByteArray& path);

// The number in du's output: the first tab-separated field of the trimmed text as a non-negative decimal integer
// times 1024; none for anything else (or on overflow).
std::optional<quint64> parseDuOutput(const QString& text);

}  // namespace tc
