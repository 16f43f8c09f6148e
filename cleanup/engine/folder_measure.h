#pragma once

// Allocated size of everything below a path, for the cleanup engines. Uses the storage walker: regular files
// count st_blocks x 512, hidden entries are included, symbolic links are never followed (a link counts 0),
// folders on another mount are not entered (a move to the Trash leaves them in place), and entries that cannot be
// read are passed over while the rest is still summed.

#include <QString>

namespace tc {

// The sum (saturating) over the regular files below `path` when it is a folder; the allocated size of the
// file itself when it is a regular file; 0 for a symbolic link, a missing path or a folder that cannot be
// opened. Blocks on the file system: call off the main thread. Memory use does not grow with the file count.
qint64 allocatedTreeSize(const QString& path);

}  // namespace tc
