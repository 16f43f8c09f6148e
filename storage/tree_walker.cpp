#include "storage/tree_walker.h"

#include "platform/path_text.h"
#include "platform/thread_pool.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <sched.h>
#include <set>
#include <string>
#include <thread>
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
    const QByteArray encoded = pathBytes(path);
    FdCloser fd(openDirectoryAt(AT_FDCWD, encoded.constData(), true));
    if (fd.get() < 0) return false;
    DirListing listing;
    if (!listing.read(fd.get())) return false;
    for (const auto& e : listing.entries())
        onName(pathText(e.name));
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

namespace {

// statx asked for only what a measuring walk uses.
constexpr unsigned kStatMask = STATX_TYPE | STATX_BLOCKS | STATX_INO | STATX_NLINK;

struct StatResult {
    EntryStat stat;
    DirEntryType type;
};

std::optional<StatResult> statEntry(int dirFd, const char* name) {
    struct statx sx {};
    if (::statx(dirFd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC, kStatMask, &sx) != 0)
        return std::nullopt;
    DirEntryType type = DirEntryType::other;
    if (S_ISDIR(sx.stx_mode)) type = DirEntryType::directory;
    else if (S_ISREG(sx.stx_mode)) type = DirEntryType::regularFile;
    else if (S_ISLNK(sx.stx_mode)) type = DirEntryType::symlink;
    const std::uint64_t device = (std::uint64_t(sx.stx_dev_major) << 32) | sx.stx_dev_minor;
    return StatResult{EntryStat{static_cast<qint64>(sx.stx_blocks) * 512, device, sx.stx_ino, sx.stx_nlink}, type};
}

bool walkSequential(const QString& root, bool statEntries, const std::function<WalkControl(const WalkItem&)>& visit,
                    const std::function<void(const QString& relativePath)>& unreadable) {
    struct Frame {
        DirListing listing;
        size_t next = 0;
    };
    const QByteArray encoded = pathBytes(root);
    const int rootFd = openDirectoryAt(AT_FDCWD, encoded.constData(), true);
    if (rootFd < 0) return false;
    FolderChain chain(rootFd);

    // Frames are kept (not destroyed) when a level is left so that their buffers are reused.
    std::vector<Frame> frames(1);
    size_t depth = 0;  // index of the current frame; equals chain.depth()
    if (!frames[0].listing.read(rootFd)) return false;

    const auto report = [&](const std::string& path) {
        if (unreadable) unreadable(pathText(path));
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
        auto type = entryType(fd, entry);
        if (!type) continue;
        std::optional<StatResult> stat;
        if (statEntries && *type != DirEntryType::directory) {
            stat = statEntry(fd, entry.name.data());
            // An entry replaced since the listing is reported as what it is now.
            if (stat && stat->type == DirEntryType::directory) stat.reset();
            else if (stat) type = stat->type;
        }
        const WalkItem item{fd, entry.name.data(), *type, static_cast<int>(depth) + 1, stat ? &stat->stat : nullptr};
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

}  // namespace

bool walkTree(const QString& root, const std::function<WalkControl(const WalkItem&)>& visit,
              const std::function<void(const QString& relativePath)>& unreadable) {
    return walkSequential(root, false, visit, unreadable);
}

namespace {

// Folders read ahead of the visit (open, listed, not yet visited) at most; every one holds a descriptor.
constexpr int kMaxReadAhead = 256;

// One folder of a parallel walk. Read by a helper or by the caller, visited by the caller.
struct Node {
    enum class State { queued, reading, ready, failed, dropped };

    std::shared_ptr<Node> parent;  // kept until the folder is opened relative to it, which keeps its descriptor open
    std::string name;              // within the parent; the root's path for the root
    // Its place in the visit: the entry positions from the root down to it. The visit is pre-order, so comparing
    // these lexicographically gives the order in which the caller will want the folders.
    std::vector<std::uint32_t> order;
    bool isRoot = false;
    State state = State::queued;
    bool dropped = false;  // the visit skipped it or the walk ended: read nothing more below it
    int fd = -1;
    DirListing listing;

    struct Entry {
        DirEntryType type;
        bool hasStat;
        EntryStat stat;
        std::shared_ptr<Node> child;  // for a folder: the node that reads it
    };
    std::vector<Entry> entries;  // parallel to listing.entries(); kind unreadable entries have no place
    std::vector<size_t> entryIndex;

    ~Node() {
        if (fd >= 0) ::close(fd);
    }
    // Frees the listing. The descriptor stays open until the last folder read relative to it lets go.
    void release() {
        entries.clear();
        entries.shrink_to_fit();
        listing = DirListing();
    }
};

class ParallelWalk {
public:
    ParallelWalk(const WalkOptions& options, const std::function<WalkControl(const WalkItem&)>& visit)
        : options_(options), visit_(visit) {}

    bool run(const QString& root) {
        auto rootNode = std::make_shared<Node>();
        rootNode->isRoot = true;
        rootNode->name = pathBytes(root).toStdString();
        rootNode->state = Node::State::reading;
        read(*rootNode);
        if (rootNode->fd < 0) return false;
        threads_.reserve(static_cast<size_t>(std::max(0, options_.threads - 1)));
        {
            std::lock_guard lock(mutex_);
            publish(rootNode);
            readyAhead_ = 0;  // the root is visited at once
        }
        consume(rootNode);
        {
            std::lock_guard lock(mutex_);
            finished_ = true;
        }
        wake_.notify_all();
        // No helper starts once finished_ is set (helpers start under the lock), so the list no longer changes.
        for (auto& t : threads_) t.join();
        // Queued folders still hold their parents; let go so that every descriptor is closed.
        for (auto& node : queue_) node->parent.reset();
        queue_.clear();
        return true;
    }

private:
    struct Frame {
        std::shared_ptr<Node> node;
        size_t next = 0;
    };

    // Opens and lists one folder and reads its entries. No lock held; touches only the node.
    void read(Node& node) {
        const int parentFd = node.isRoot ? AT_FDCWD : node.parent->fd;
        node.fd = openDirectoryAt(parentFd, node.name.c_str(), node.isRoot);
        if (node.fd >= 0 && !node.listing.read(node.fd)) {
            ::close(node.fd);
            node.fd = -1;
        }
        if (node.fd < 0) return;
        const auto& listed = node.listing.entries();
        node.entries.reserve(listed.size());
        node.entryIndex.reserve(listed.size());
        for (size_t i = 0; i < listed.size(); ++i) {
            auto type = entryType(node.fd, listed[i]);
            if (!type) continue;
            Node::Entry entry{*type, false, {}, nullptr};
            if (*type != DirEntryType::directory && options_.statEntries) {
                if (const auto st = statEntry(node.fd, listed[i].name.data()); st && st->type != DirEntryType::directory) {
                    entry.type = st->type;
                    entry.hasStat = true;
                    entry.stat = st->stat;
                }
            }
            if (entry.type == DirEntryType::directory) {
                entry.child = std::make_shared<Node>();
                entry.child->name.assign(listed[i].name);
                entry.child->order.reserve(node.order.size() + 1);
                entry.child->order = node.order;
                entry.child->order.push_back(static_cast<std::uint32_t>(node.entries.size()));
            }
            node.entries.push_back(std::move(entry));
            node.entryIndex.push_back(i);
        }
    }

    // Under the lock: the node has been read; queue its folders or drop it.
    void publish(const std::shared_ptr<Node>& node) {
        if (!node->isRoot) node->parent.reset();
        if (node->dropped) {
            node->release();
            node->state = Node::State::dropped;
            return;
        }
        if (node->fd < 0) {
            node->state = Node::State::failed;
            return;
        }
        node->state = Node::State::ready;
        ++readyAhead_;
        int queued = 0;
        for (auto& entry : node->entries) {
            if (!entry.child) continue;
            entry.child->parent = node;
            queue_.insert(entry.child);
            ++queued;
        }
        // One waiting helper per new folder (each one re-checks the queue under the lock), unless they wait for room.
        if (!throttled_) {
            for (int i = 0; i < std::min(queued, waiting_); ++i) wake_.notify_one();
        }
        // Helpers start as the work appears, up to the bound: a tree that is narrow at the top and wide below gets
        // all of them, and a folder without subfolders costs no thread.
        while (!finished_ && static_cast<int>(threads_.size()) < options_.threads - 1 &&
               queue_.size() > static_cast<size_t>(waiting_)) {
            threads_.emplace_back([this] { helper(); });
            ++waiting_;  // counted as waiting until it takes its first folder
        }
    }

    // Under the lock: a folder read ahead has been visited or dropped. Helpers that stopped at the read-ahead bound
    // go on only once half of it is free again, all together: waking one helper per visited folder would cost a
    // sleep and a wake-up for every folder.
    void releaseReadAhead() {
        --readyAhead_;
        if (throttled_ && readyAhead_ <= kMaxReadAhead / 2) {
            throttled_ = false;
            wake_.notify_all();
        }
    }

    // Under the lock: nothing below this node is wanted any more.
    void drop(const std::shared_ptr<Node>& node) {
        node->dropped = true;
        switch (node->state) {
        case Node::State::queued:
            queue_.erase(node);
            node->state = Node::State::dropped;
            node->parent.reset();
            break;
        case Node::State::ready:
            releaseReadAhead();
            for (auto& e : node->entries) {
                if (e.child) drop(e.child);
            }
            node->release();
            node->state = Node::State::dropped;
            break;
        case Node::State::reading:  // its reader drops it when done
        case Node::State::failed:
        case Node::State::dropped: break;
        }
    }

    void helper() {
        applyThreadPriority(QoS::utility);
        std::unique_lock lock(mutex_);
        --waiting_;
        for (;;) {
            if (finished_) return;
            if (readyAhead_ >= kMaxReadAhead) throttled_ = true;
            if (queue_.empty() || throttled_) {
                ++waiting_;
                wake_.wait(lock);
                --waiting_;
                continue;
            }
            // The queued folder the visit will want first.
            std::shared_ptr<Node> node = *queue_.begin();
            queue_.erase(queue_.begin());
            node->state = Node::State::reading;
            lock.unlock();
            read(*node);
            lock.lock();
            publish(node);
            if (node.get() == awaited_) done_.notify_one();
        }
    }

    // The folder below an entry, read by now, ready for its visit; null when it could not be read.
    std::shared_ptr<Node> take(std::shared_ptr<Node> child) {
        std::unique_lock lock(mutex_);
        if (child->state == Node::State::queued) {
            // Read here: no helper has got to it. It leaves the queue at once, so that the queue does not keep a
            // visited folder and its descriptor alive.
            child->state = Node::State::reading;
            queue_.erase(child);
            lock.unlock();
            read(*child);
            lock.lock();
            publish(child);
        }
        if (child->state == Node::State::reading) {
            // A helper is reading it: wait for its reader's signal.
            awaited_ = child.get();
            done_.wait(lock, [&] { return child->state != Node::State::reading; });
            awaited_ = nullptr;
        }
        if (child->state != Node::State::ready) return nullptr;
        releaseReadAhead();
        return child;
    }

    void skip(const std::shared_ptr<Node>& child) {
        std::lock_guard lock(mutex_);
        drop(child);
    }

    void consume(const std::shared_ptr<Node>& root) {
        std::vector<Frame> frames;
        frames.push_back(Frame{root, 0});
        bool stopped = false;
        while (!frames.empty() && !stopped) {
            Frame& frame = frames.back();
            Node& node = *frame.node;
            if (frame.next >= node.entries.size()) {
                frames.pop_back();
                continue;
            }
            const size_t index = frame.next++;
            Node::Entry& entry = node.entries[index];
            const char* name = node.listing.entries()[node.entryIndex[index]].name.data();
            const WalkItem item{node.fd, name, entry.type, static_cast<int>(frames.size()),
                                entry.hasStat ? &entry.stat : nullptr};
            const WalkControl control = visit_(item);
            std::shared_ptr<Node> child = std::move(entry.child);
            if (control == WalkControl::stop) {
                stopped = true;
                if (child) skip(child);
                break;
            }
            if (!child) continue;
            if (control == WalkControl::skipChildren) {
                skip(child);
                continue;
            }
            if (auto ready = take(std::move(child))) frames.push_back(Frame{std::move(ready), 0});
        }
        // After a stop: drop what the unvisited rest of every open folder would have read.
        std::lock_guard lock(mutex_);
        for (auto& frame : frames) {
            for (size_t i = frame.next; i < frame.node->entries.size(); ++i) {
                if (auto& child = frame.node->entries[i].child) drop(child);
            }
        }
    }

    const WalkOptions& options_;
    const std::function<WalkControl(const WalkItem&)>& visit_;
    std::mutex mutex_;
    struct VisitOrder {
        bool operator()(const std::shared_ptr<Node>& a, const std::shared_ptr<Node>& b) const {
            return a->order < b->order;
        }
    };

    std::condition_variable wake_;  // helpers: work queued or room to read ahead, or the walk finished
    std::condition_variable done_;  // caller: a folder has been read
    // Folders waiting to be read, in the order the visit will reach them: helpers take the first, so what they read
    // ahead is what the caller needs next, and the read-ahead bound is spent close to the visit.
    std::set<std::shared_ptr<Node>, VisitOrder> queue_;
    std::vector<std::thread> threads_;  // the helpers started so far (at most threads - 1)
    const Node* awaited_ = nullptr;     // the folder the caller sleeps for, if any
    int waiting_ = 0;                   // helpers started that have not taken a folder or wait for one
    int readyAhead_ = 0;
    bool throttled_ = false;  // a helper found the read-ahead bound reached: helpers wait until half of it is free
    bool finished_ = false;
};

}  // namespace

bool walkTree(const QString& root, const WalkOptions& options,
              const std::function<WalkControl(const WalkItem&)>& visit) {
    if (options.threads <= 1) return walkSequential(root, options.statEntries, visit, {});
    ParallelWalk walk(options, visit);
    return walk.run(root);
}

int defaultWalkThreads() {
    cpu_set_t set;
    CPU_ZERO(&set);
    int count = 0;
    if (::sched_getaffinity(0, sizeof(set), &set) == 0) count = CPU_COUNT(&set);
    if (count <= 0) count = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(count, 1, 8);
}

std::optional<qint64> regularFileAllocatedSize(const WalkItem& item) {
    if (item.type != DirEntryType::regularFile) return std::nullopt;
    if (item.stat) return item.stat->allocatedBytes;
    return regularFileAllocatedSize(item.parentFd, item.name);
}

std::optional<qint64> allocatedSizeNoFollow(const WalkItem& item) {
    if (item.stat) return item.stat->allocatedBytes;
    struct stat st {};
    if (::fstatat(item.parentFd, item.name, &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    return static_cast<qint64>(st.st_blocks) * 512;
}

bool HardLinkSet::firstSighting(const EntryStat& stat) {
    if (stat.linkCount <= 1) return true;
    return seen_.insert(Key{stat.device, stat.inode}).second;
}

bool HardLinkSet::firstSighting(const WalkItem& item) {
    if (item.stat) return firstSighting(*item.stat);
    struct stat st {};
    if (::fstatat(item.parentFd, item.name, &st, AT_SYMLINK_NOFOLLOW) != 0) return true;
    return firstSighting(EntryStat{0, static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                                   static_cast<std::uint32_t>(st.st_nlink)});
}

}  // namespace tc
