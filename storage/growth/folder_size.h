#pragma once

// Measuring one folder (or file): the size `du` reports, else a walk of our own.

#include "platform/process.h"

#include <QString>

#include <optional>

namespace tc {

// Bytes the folder or file at `path` takes, or none when nothing exists there. Runs "/usr/bin/du -s -k -- path"
// (argument list, no shell, 30 s); its first tab-separated field times 1024 is the answer, 0 included. When du
// cannot be started or prints no number, falls back to recursiveAllocatedSize, where 0 counts as none.
// Blocks the caller (never the main thread).
std::optional<quint64> folderSize(CommandRunning& runner, const QString& path);

// Sum of st_blocks x 512 of every non-folder item below `path` (links counted with their own blocks, never
// followed; a file with several hard links once, as du counts), or of the item itself when it is not a folder; none
// when nothing can be read at the path.
std::optional<qint64> recursiveAllocatedSize(const QString& path);

// The number in du's output: the first tab-separated field of the trimmed text as a non-negative decimal integer
// times 1024; none for anything else (or on overflow).
std::optional<quint64> parseDuOutput(const QString& text);

}  // namespace tc
