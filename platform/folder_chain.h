#pragma once

// Reading folders by descriptor: a folder's whole listing with getdents64 (in the order the file system returns
// it), folders opened relative to their parent with O_NOFOLLOW, and the chain of open folders of a walk that holds
// a bounded number of descriptors however deep the tree goes. The storage walker, the removal of build folders and
// the Trash's look below a folder it moves all read folders this way.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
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

// Reads every getdents64 record of the open folder into buffer (its first `used` bytes); false when reading fails.
bool readDirectoryRecords(int dirFd, std::vector<char>& buffer, size_t& used);

// The layout the kernel writes for getdents64.
struct LinuxDirent64 {
    ino64_t d_ino;
    off64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[];
};

// Calls fn(name, d_type) for every record of a getdents64 listing but "." and "..". Names are NUL-terminated.
template <class Fn> void forEachDirectoryRecord(const char* data, size_t used, Fn&& fn)
{
    size_t offset = 0;
    while (offset < used) {
        const auto* d = reinterpret_cast<const LinuxDirent64*>(data + offset);
        if (d->d_reclen == 0) break;
        const char* name = d->d_name;
        const size_t len = ::strnlen(name, d->d_reclen - offsetof(LinuxDirent64, d_name));
        const bool dot = (len == 1 && name[0] == '.') || (len == 2 && name[0] == '.' && name[1] == '.');
        if (!dot) fn(std::string_view(name, len), d->d_type);
        offset += d->d_reclen;
    }
}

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

}  // namespace tc
