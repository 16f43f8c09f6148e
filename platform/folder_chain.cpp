#include "platform/folder_chain.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tc {

namespace {

constexpr size_t kInitialBuffer = 32 * 1024;
// The least room left in a listing buffer before getdents64 is called: more than one record of the longest name.
constexpr size_t kMinListingRoom = 4096;

}  // namespace

// Reads every getdents64 record of the open folder into buffer (its first `used` bytes).
bool readDirectoryRecords(int dirFd, std::vector<char>& buffer, size_t& used)
{
    used = 0;
    if (buffer.size() < kInitialBuffer) buffer.resize(kInitialBuffer);
    for (;;) {
        // Grown only when full: an empty folder or a small one costs no allocation once the buffer exists.
        if (buffer.size() - used < kMinListingRoom) buffer.resize(buffer.size() * 2);
        const long n = ::syscall(SYS_getdents64, dirFd, buffer.data() + used, buffer.size() - used);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return true;
        used += static_cast<size_t>(n);
    }
}

bool DirListing::read(int dirFd)
{
    entries_.clear();
    size_t used = 0;
    if (!readDirectoryRecords(dirFd, buffer_, used)) return false;
    // Entries point into the buffer, so they are collected only once it no longer moves.
    forEachDirectoryRecord(buffer_.data(), used, [&](std::string_view name, unsigned char dType) {
        entries_.push_back(Entry{name, dType});
    });
    return true;
}

int openDirectoryAt(int parentFd, const char* name, bool followLink)
{
    int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    if (!followLink) flags |= O_NOFOLLOW;
    for (;;) {
        const int fd = ::openat(parentFd, name, flags);
        if (fd >= 0 || errno != EINTR) return fd;
    }
}

std::optional<DirEntryType> entryType(int dirFd, const DirListing::Entry& entry)
{
    switch (entry.dType) {
    case DT_DIR: return DirEntryType::directory;
    case DT_REG: return DirEntryType::regularFile;
    case DT_LNK: return DirEntryType::symlink;
    case DT_UNKNOWN: break;
    default: return DirEntryType::other;
    }
    struct stat st {};
    if (::fstatat(dirFd, entry.name.data(), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    if (S_ISDIR(st.st_mode)) return DirEntryType::directory;
    if (S_ISREG(st.st_mode)) return DirEntryType::regularFile;
    if (S_ISLNK(st.st_mode)) return DirEntryType::symlink;
    return DirEntryType::other;
}

FolderChain::FolderChain(int rootFd)
{
    Level root;
    root.fd = rootFd;
    struct stat st {};
    if (rootFd >= 0 && ::fstat(rootFd, &st) == 0) {
        root.dev = st.st_dev;
        root.ino = st.st_ino;
    }
    levels_.push_back(std::move(root));
}

FolderChain::~FolderChain()
{
    for (Level& level : levels_) {
        if (level.fd >= 0) ::close(level.fd);
    }
}

void FolderChain::letGoOfAncestors()
{
    // Every level above the deepest kMaxHeldLevels lets go of its descriptor (the root keeps its own).
    if (levels_.size() <= kMaxHeldLevels + 1) return;
    for (size_t i = 1; i + kMaxHeldLevels < levels_.size(); ++i) {
        if (levels_[i].fd >= 0) {
            ::close(levels_[i].fd);
            levels_[i].fd = -1;
        }
    }
}

int FolderChain::current()
{
    if (levels_.back().fd >= 0) return levels_.back().fd;
    if (levels_.front().fd < 0) {
        errno = EBADF;
        return -1;
    }
    size_t held = levels_.size() - 1;
    while (levels_[held].fd < 0) --held;  // the root is always held
    for (size_t i = held + 1; i < levels_.size(); ++i) {
        Level& level = levels_[i];
        const int fd = openDirectoryAt(levels_[i - 1].fd, level.name.c_str(), false);
        if (fd < 0) return -1;
        struct stat st {};
        if (::fstat(fd, &st) != 0 || st.st_dev != level.dev || st.st_ino != level.ino) {
            ::close(fd);
            errno = ESTALE;
            return -1;
        }
        level.fd = fd;
        // Never more held than the bound while the way down is opened again.
        if (i > kMaxHeldLevels && levels_[i - kMaxHeldLevels].fd >= 0) {
            ::close(levels_[i - kMaxHeldLevels].fd);
            levels_[i - kMaxHeldLevels].fd = -1;
        }
    }
    letGoOfAncestors();
    return levels_.back().fd;
}

bool FolderChain::push(const char* name, struct stat* opened)
{
    const int parent = current();
    if (parent < 0) return false;
    const int fd = openDirectoryAt(parent, name, false);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        errno = err;
        return false;
    }
    if (opened) *opened = st;
    levels_.push_back(Level{fd, std::string(name), st.st_dev, st.st_ino});
    letGoOfAncestors();
    return true;
}

void FolderChain::pop()
{
    if (levels_.size() <= 1) return;
    if (levels_.back().fd >= 0) ::close(levels_.back().fd);
    levels_.pop_back();
}

std::string FolderChain::relativePath() const
{
    std::string out;
    for (size_t i = 1; i < levels_.size(); ++i) {
        if (i > 1) out += '/';
        out += levels_[i].name;
    }
    return out;
}

}  // namespace tc
