#pragma once

// The one folder walker of the storage code: reads listings with getdents64 in the order the file system
// returns them (unlike QDir, which sorts), opens each folder relative to its parent with O_NOFOLLOW so that no
// symbolic link below the root is ever followed, and holds a bounded number of open descriptors however deep
// the tree goes (see FolderChain). Paths given and reported as text are path text (platform/path_text.h): a name
// that is not UTF-8 keeps its bytes.

#include "platform/folder_chain.h"

#include <QString>

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace tc {

// The allocated size of a regular file (st_blocks x 512), read with fstatat(AT_SYMLINK_NOFOLLOW); nullopt when the
// entry cannot be read or is not a regular file.
std::optional<qint64> regularFileAllocatedSize(int dirFd, const char* name);

// Lists one folder's entry names in file-system order, hidden ones included. Follows a link at the path
// itself. Returns false (and calls nothing) when the folder cannot be opened or read.
bool listDirectoryNames(const QString& path, const std::function<void(const QString& name)>& onName);

// What a walk read of an entry that is not a folder (read without following a link).
struct EntryStat {
    qint64 allocatedBytes;  // st_blocks x 512
    std::uint64_t device;
    std::uint64_t inode;
    std::uint32_t linkCount;
};

struct WalkItem {
    int parentFd;      // the open folder holding the item
    const char* name;  // its name within that folder
    DirEntryType type;
    int depth;                        // 1 for the root's own entries
    const EntryStat* stat = nullptr;  // set for a non-folder entry when the walk was asked to read it and could
};

enum class WalkControl { proceed, skipChildren, stop };

// Walks everything below root (the root itself is not reported), pre-order: each folder is reported before its
// contents, entries in listing order. The root is opened following a link; nothing below it is followed.
// Entries whose kind cannot be read are passed over; a folder below the root that cannot be opened or read is
// reported but contributes no children, and `unreadable` (may be empty) gets its path relative to the root
// (also for a folder that could not be opened again, or was replaced, after the walker let go of it).
// Returns false only when the root itself cannot be opened or read.
bool walkTree(const QString& root, const std::function<WalkControl(const WalkItem&)>& visit,
              const std::function<void(const QString& relativePath)>& unreadable = {});

struct WalkOptions {
    // Threads reading folders, the caller included. 1 reads everything on the caller's thread, as walkTree does;
    // more start up to threads - 1 helpers, at the caller's priority, that read folders ahead of the visit.
    int threads = 1;
    // Read the kind, allocated size, device and inode of every entry that is not a folder before it is visited.
    bool statEntries = true;
    // Never enter a folder on another mount than the root's (a file system of its own or a bind mount, told apart
    // by statx's mount ids): the folder is visited, its contents are not. For walks that measure what a cleanup
    // would move, which never moves what another mount holds.
    bool stayOnMount = false;
};

// The walk of walkTree (same items, same order, same answers to the visit, which always runs on the caller's
// thread, and the same folders reported to `unreadable`), with folders read ahead by helper threads. Helpers may
// read a folder the visit then skips or the walk never reaches (after stop); they only read, so this form is for
// walks that measure. A folder's descriptor is held while it waits for its visit and while it is one of the
// kMaxHeldLevels deepest levels of the visit; a level let go is opened again by name as FolderChain does, so
// open descriptors stay bounded (the read-ahead bound plus those levels, about 300) however deep the tree goes.
// When the process runs out of descriptors all the same, the folders read ahead let go of theirs and then the
// helpers stop, so the walk needs no more than the one-thread walk. The folders read ahead of the visit are
// bounded too, so memory does not grow with the size of the tree.
bool walkTree(const QString& root, const WalkOptions& options, const std::function<WalkControl(const WalkItem&)>& visit,
              const std::function<void(const QString& relativePath)>& unreadable = {});

// The number of threads a measuring walk uses now, the caller included: one, plus a helper for every processor
// this process may run on that the machine's load leaves idle (walkHelpersFor), at most 8 in all. On a busy
// machine helpers would only wait for a processor while the visit waits for them, so it is 1 there.
int defaultWalkThreads();

// The helpers for a walk of at most `wanted` helpers when `runnable` threads of the machine are running or waiting
// to run (the caller among them) and `allowedCpus` of its `onlineCpus` processors are this process's: one per
// processor that neither the others nor the caller use. A negative runnable (load unknown) gives `wanted`.
int walkHelpersFor(int wanted, int allowedCpus, int onlineCpus, int runnable);

// The allocated size of the item when it is a regular file (from item.stat when the walk read it), else none.
std::optional<qint64> regularFileAllocatedSize(const WalkItem& item);
// The allocated size of any item that is not a folder, link or not (from item.stat when the walk read it).
std::optional<qint64> allocatedSizeNoFollow(const WalkItem& item);

// Remembers the files with more than one link that a walk has counted, so that every (device, inode) is counted
// once in a total, as du does. Files with one link are never stored.
class HardLinkSet {
public:
    // True when the item should be counted: it has a single link, or this is the first time its inode is seen.
    bool firstSighting(const EntryStat& stat);
    bool firstSighting(const WalkItem& item);

private:
    struct Key {
        std::uint64_t device;
        std::uint64_t inode;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const { return std::hash<std::uint64_t>()(k.inode * 31 + k.device); }
    };
    std::unordered_set<Key, KeyHash> seen_;
};

}  // namespace tc
