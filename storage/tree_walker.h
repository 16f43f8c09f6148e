#pragma once

// The one folder walker of the storage code: reads listings with getdents64 in the order the file system
// returns them (unlike QDir, which sorts), opens each folder relative to its parent with O_NOFOLLOW so that no
// symbolic link below the root is ever followed, and holds a bounded number of open descriptors however deep
// the tree goes (see FolderChain). Paths given and reported as text are path text (platform/path_text.h): a name
// that is not UTF-8 keeps its bytes.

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

enum class DirEntryType : std::uint8_t { directory, regularFile, symlink, other };

// One folder's complete listing, read into one buffer ("." and ".." left out).
class DirListing {
public:
    struct Entry {
        std::string_view name;  // NUL-terminated in the buffer: name.data() may be passed to *at() calls
        unsigned char dType;    // the raw d_type; DT_UNKNOWN when the file system does not say
    };

    // Reads every entry of the open folder dirFd. Returns false when reading fails (the listing is then empty).
    bool read(int dirFd);
    const std::vector<Entry>& entries() const { return entries_; }

private:
    std::vector<char> buffer_;
    std::vector<Entry> entries_;
};

// Opens a folder for walking. followLink false adds O_NOFOLLOW (used below a walk's root). Returns the
// descriptor, or -1 with errno set.
int openDirectoryAt(int parentFd, const char* name, bool followLink);

// The kind of the entry, from d_type, or from fstatat(AT_SYMLINK_NOFOLLOW) when d_type is DT_UNKNOWN.
// Returns nullopt when the entry cannot be examined.
std::optional<DirEntryType> entryType(int dirFd, const DirListing::Entry& entry);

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

// The open folders from a walk's root down to its current folder. It holds the root's descriptor and those of
// the kMaxHeldLevels deepest levels only; a level whose descriptor was let go is opened again when it is needed,
// from the nearest held ancestor one name at a time with O_NOFOLLOW, and accepted only when it is still the same
// folder (device and inode). So a deep tree cannot use up the process's descriptors.
class FolderChain {
public:
    static constexpr size_t kMaxHeldLevels = 24;

    // Takes ownership of rootFd (an open folder).
    explicit FolderChain(int rootFd);
    ~FolderChain();
    FolderChain(const FolderChain&) = delete;
    FolderChain& operator=(const FolderChain&) = delete;

    // Levels below the root on the chain (0: only the root).
    size_t depth() const { return levels_.size() - 1; }
    // The descriptor of the deepest level, opened again when it was let go; -1 (errno set) when it cannot be
    // opened again or is no longer the same folder (ESTALE). Valid until the next call on the chain.
    int current();
    // Opens the folder `name` of the deepest level (never following a link) and makes it the deepest level.
    // False (errno set, chain unchanged) when it cannot be opened. `opened` (may be null) receives its stat.
    bool push(const char* name, struct stat* opened = nullptr);
    // Leaves the deepest level (not the root).
    void pop();
    // The names from the root down to the deepest level, joined with "/" ("" at the root).
    std::string relativePath() const;

private:
    struct Level {
        int fd = -1;
        std::string name;
        dev_t dev = 0;
        ino_t ino = 0;
    };
    std::vector<Level> levels_;
    void letGoOfAncestors();
};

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
