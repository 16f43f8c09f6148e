#include "storage/tree_walker.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tc {
namespace {

// The layout the kernel writes for getdents64.
struct LinuxDirent64 {
    ino64_t d_ino;
    off64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[];
};

constexpr size_t kInitialBuffer = 32 * 1024;
constexpr size_t kReadChunk = 32 * 1024;

class FdCloser {
public:
    explicit FdCloser(int fd) : fd_(fd) {}
    ~FdCloser() {
        if (fd_ >= 0) ::close(fd_);
    }
    FdCloser(const FdCloser&) = delete;
    FdCloser& operator=(const FdCloser&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

bool DirListing::read(int dirFd) {
    entries_.clear();
    if (buffer_.capacity() < kInitialBuffer) buffer_.reserve(kInitialBuffer);
    buffer_.clear();
    size_t used = 0;
    for (;;) {
        if (buffer_.size() < used + kReadChunk) buffer_.resize(used + kReadChunk);
        const long n = ::syscall(SYS_getdents64, dirFd, buffer_.data() + used, kReadChunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            buffer_.clear();
            return false;
        }
        if (n == 0) break;
        used += static_cast<size_t>(n);
    }
    buffer_.resize(used);
    // Entries point into the buffer, so they are collected only once it no longer moves.
    size_t offset = 0;
    while (offset < used) {
        const auto* d = reinterpret_cast<const LinuxDirent64*>(buffer_.data() + offset);
        if (d->d_reclen == 0) break;
        const char* name = d->d_name;
        const size_t len = ::strnlen(name, d->d_reclen - offsetof(LinuxDirent64, d_name));
        const bool dot = (len == 1 && name[0] == '.') || (len == 2 && name[0] == '.' && name[1] == '.');
        if (!dot) entries_.push_back(Entry{std::string_view(name, len), d->d_type});
        offset += d->d_reclen;
    }
    return true;
}

int openDirectoryAt(int parentFd, const char* name, bool followLink) {
    int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    if (!followLink) flags |= O_NOFOLLOW;
    for (;;) {
        const int fd = ::openat(parentFd, name, flags);
        if (fd >= 0 || errno != EINTR) return fd;
    }
}

std::optional<DirEntryType> entryType(int dirFd, const DirListing::Entry& entry) {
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

std::optional<qint64> regularFileAllocatedSize(int dirFd, const char* name) {
    struct stat st {};
    if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    if (!S_ISREG(st.st_mode)) return std::nullopt;
    return static_cast<qint64>(st.st_blocks) * 512;
}

bool listDirectoryNames(const QString& path, const std::function<void(const QString& name)>& onName) {
    const QByteArray encoded = QFile::encodeName(path);
    FdCloser fd(openDirectoryAt(AT_FDCWD, encoded.constData(), true));
    if (fd.get() < 0) return false;
    DirListing listing;
    if (!listing.read(fd.get())) return false;
    for (const auto& e : listing.entries())
        onName(QFile::decodeName(QByteArray::fromRawData(e.name.data(), static_cast<qsizetype>(e.name.size()))));
    return true;
}

FolderChain::FolderChain(int rootFd) {
    Level root;
    root.fd = rootFd;
    struct stat st {};
    if (rootFd >= 0 && ::fstat(rootFd, &st) == 0) {
        root.dev = st.st_dev;
        root.ino = st.st_ino;
    }
    levels_.push_back(std::move(root));
}

FolderChain::~FolderChain() {
    for (Level& level : levels_) {
        if (level.fd >= 0) ::close(level.fd);
    }
}

void FolderChain::letGoOfAncestors() {
    // Every level above the deepest kMaxHeldLevels lets go of its descriptor (the root keeps its own).
    if (levels_.size() <= kMaxHeldLevels + 1) return;
    for (size_t i = 1; i + kMaxHeldLevels < levels_.size(); ++i) {
        if (levels_[i].fd >= 0) {
            ::close(levels_[i].fd);
            levels_[i].fd = -1;
        }
    }
}

int FolderChain::current() {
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

bool FolderChain::push(const char* name, struct stat* opened) {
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

void FolderChain::pop() {
    if (levels_.size() <= 1) return;
    if (levels_.back().fd >= 0) ::close(levels_.back().fd);
    levels_.pop_back();
}

std::string FolderChain::relativePath() const {
    std::string out;
    for (size_t i = 1; i < levels_.size(); ++i) {
        if (i > 1) out += '/';
        out += levels_[i].name;
    }
    return out;
}

bool walkTree(const QString& root, const std::function<WalkControl(const WalkItem&)>& visit,
              const std::function<void(const QString& relativePath)>& unreadable) {
    struct Frame {
        DirListing listing;
        size_t next = 0;
    };
    const QByteArray encoded = QFile::encodeName(root);
    const int rootFd = openDirectoryAt(AT_FDCWD, encoded.constData(), true);
    if (rootFd < 0) return false;
    FolderChain chain(rootFd);

    // Frames are kept (not destroyed) when a level is left so that their buffers are reused.
    std::vector<Frame> frames(1);
    size_t depth = 0;  // index of the current frame; equals chain.depth()
    if (!frames[0].listing.read(rootFd)) return false;

    const auto report = [&](const std::string& path) {
        if (unreadable) unreadable(QFile::decodeName(QByteArray::fromStdString(path)));
    };
    for (;;) {
        Frame& frame = frames[depth];
        if (frame.next >= frame.listing.entries().size()) {
            if (depth == 0) break;
            chain.pop();
            --depth;
            continue;
        }
        const int fd = chain.current();
        if (fd < 0) {
            report(chain.relativePath());
            frame.next = frame.listing.entries().size();
            continue;
        }
        const DirListing::Entry& entry = frame.listing.entries()[frame.next++];
        const auto type = entryType(fd, entry);
        if (!type) continue;
        const WalkItem item{fd, entry.name.data(), *type, static_cast<int>(depth) + 1};
        const WalkControl control = visit(item);
        if (control == WalkControl::stop) break;
        if (*type != DirEntryType::directory || control == WalkControl::skipChildren) continue;
        if (!chain.push(entry.name.data())) {
            if (unreadable)
                report(depth == 0 ? std::string(entry.name) : chain.relativePath() + '/' + std::string(entry.name));
            continue;
        }
        if (frames.size() <= depth + 1) frames.emplace_back();
        Frame& child = frames[depth + 1];
        child.next = 0;
        if (!child.listing.read(chain.current())) {
            if (unreadable) report(chain.relativePath());
            chain.pop();
            continue;
        }
        ++depth;
    }
    return true;
}

}  // namespace tc
