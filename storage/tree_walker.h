#pragma once

// The one folder walker of the storage code: reads listings with getdents64 in the order the file system
// returns them (unlike QDir, which sorts), opens each folder relative to its parent with O_NOFOLLOW so that no
// symbolic link below the root is ever followed, and holds a bounded number of open descriptors however deep
// the tree goes (see FolderChain).

#include <QString>

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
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

struct WalkItem {
    int parentFd;           // the open folder holding the item
    const char* name;       // its name within that folder
    DirEntryType type;
    int depth;              // 1 for the root's own entries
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

}  // namespace tc
