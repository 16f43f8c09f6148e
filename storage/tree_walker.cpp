#include "storage/tree_walker.h"

#include "platform/path_text.h"
#include "platform/thread_pool.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <sched.h>
#include <string>
#include <thread>
#include <utility>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tc {
namespace {

class FdCloser {
public:
    explicit FdCloser(int fd) : fd_(fd) {}
    ~FdCloser()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    FdCloser(const FdCloser&) = delete;
    FdCloser& operator=(const FdCloser&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

std::optional<qint64> regularFileAllocatedSize(int dirFd, const char* name)
{
    struct stat st {};
    if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    if (!S_ISREG(st.st_mode)) return std::nullopt;
    return static_cast<qint64>(st.st_blocks) * 512;
}

bool listDirectoryNames(const QString& path, const std::function<void(const QString& name)>& onName)
{
    const QByteArray encoded = pathBytes(path);
    FdCloser fd(openDirectoryAt(AT_FDCWD, encoded.constData(), true));
    if (fd.get() < 0) return false;
    DirListing listing;
    if (!listing.read(fd.get())) return false;
    for (const auto& e : listing.entries()) onName(pathText(e.name));
    return true;
}

namespace {

// statx asked for only what a measuring walk uses.
constexpr unsigned kStatMask = STATX_TYPE | STATX_BLOCKS | STATX_INO | STATX_NLINK;

struct StatResult {
    EntryStat stat;
    DirEntryType type;
};

std::optional<StatResult> statEntry(int dirFd, const char* name)
{
    struct statx sx {};
    if (::statx(dirFd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC, kStatMask, &sx) != 0)
        return std::nullopt;
    DirEntryType type = DirEntryType::other;
    if (S_ISDIR(sx.stx_mode))
        type = DirEntryType::directory;
    else if (S_ISREG(sx.stx_mode))
        type = DirEntryType::regularFile;
    else if (S_ISLNK(sx.stx_mode))
        type = DirEntryType::symlink;
    const std::uint64_t device = (std::uint64_t(sx.stx_dev_major) << 32) | sx.stx_dev_minor;
    return StatResult{EntryStat{static_cast<qint64>(sx.stx_blocks) * 512, device, sx.stx_ino, sx.stx_nlink}, type};
}

bool walkSequential(const QString& root, bool statEntries, const std::function<WalkControl(const WalkItem&)>& visit,
                    const std::function<void(const QString& relativePath)>& unreadable)
{
    // A level's listing, copied out of the walk's one read buffer: only its names, so that a deep tree costs
    // what its listings hold and not a read buffer per level.
    struct Frame {
        std::vector<char> names;
        std::vector<DirListing::Entry> entries;  // names point into `names`
        size_t next = 0;

        bool read(int fd, std::vector<char>& buffer)
        {
            entries.clear();
            names.clear();
            next = 0;
            size_t used = 0;
            if (!readDirectoryRecords(fd, buffer, used)) return false;
            size_t bytes = 0;
            forEachDirectoryRecord(buffer.data(), used,
                                   [&](std::string_view name, unsigned char) { bytes += name.size() + 1; });
            names.reserve(bytes);  // filled without moving, so the names stay where the entries point
            forEachDirectoryRecord(buffer.data(), used, [&](std::string_view name, unsigned char dType) {
                const size_t offset = names.size();
                names.insert(names.end(), name.begin(), name.end());
                names.push_back('\0');
                entries.push_back(DirListing::Entry{std::string_view(names.data() + offset, name.size()), dType});
            });
            return true;
        }
    };
    const QByteArray encoded = pathBytes(root);
    const int rootFd = openDirectoryAt(AT_FDCWD, encoded.constData(), true);
    if (rootFd < 0) return false;
    FolderChain chain(rootFd);

    // Frames are kept (not destroyed) when a level is left so that their storage is reused.
    std::vector<char> buffer;
    std::vector<Frame> frames(1);
    size_t depth = 0;  // index of the current frame; equals chain.depth()
    if (!frames[0].read(rootFd, buffer)) return false;

    const auto report = [&](const std::string& path) {
        if (unreadable) unreadable(pathText(path));
    };
    for (;;) {
        Frame& frame = frames[depth];
        if (frame.next >= frame.entries.size()) {
            if (depth == 0) break;
            chain.pop();
            --depth;
            continue;
        }
        const int fd = chain.current();
        if (fd < 0) {
            report(chain.relativePath());
            frame.next = frame.entries.size();
            continue;
        }
        const DirListing::Entry& entry = frame.entries[frame.next++];
        auto type = entryType(fd, entry);
        if (!type) continue;
        std::optional<StatResult> stat;
        if (statEntries && *type != DirEntryType::directory) {
            stat = statEntry(fd, entry.name.data());
            // An entry replaced since the listing is reported as what it is now.
            if (stat && stat->type == DirEntryType::directory)
                stat.reset();
            else if (stat)
                type = stat->type;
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
        if (!child.read(chain.current(), buffer)) {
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
              const std::function<void(const QString& relativePath)>& unreadable)
{
    return walkSequential(root, false, visit, unreadable);
}

namespace {

// Folders read ahead of the visit (open, listed, not yet visited) at most; every one holds a descriptor.
constexpr int kMaxReadAhead = 256;
// The fewest read-ahead folders helpers keep to after running out of descriptors.
constexpr int kLeastReadAhead = 16;
// A recycled folder record keeps its entry storage only up to this many entries, so that one huge folder does not
// leave its storage with the walk.
constexpr size_t kKeptEntries = 4096;
constexpr size_t kRecordsPerChunk = 256;
// Levels the visit left that wait to be finished (and their descriptors closed) at most.
constexpr size_t kMostPopped = 16;
// A folder of more entries than twice this has their stats read in slices of this many, by every thread that is
// free: one thread reading a folder of thousands of files would hold up the visit while the others wait.
constexpr size_t kSliceEntries = 256;

// One folder of a parallel walk. Read by a helper or by the caller, visited by the caller. Records come from the
// walk's pool and go back to it once neither the walk nor a subfolder needs them.
struct Node {
    enum class State : std::uint8_t {
        queued,    // on the read queue
        parked,    // waiting for the caller: its parent's descriptor was let go, or helpers ran out of descriptors
        reading,   // being opened and listed (still on the queue, holding the place of its subfolders)
        ready,     // read, waiting for its visit
        failed,    // could not be opened or read
        visiting,  // a level of the visit
        done,
    };
    struct Entry {
        std::uint32_t nameOffset;  // in names
        DirEntryType type;
        bool hasStat;
        EntryStat stat;
        Node* child;  // for a folder: the record that reads it, until the visit takes or skips it
    };

    Node* parent = nullptr;
    const char* name = nullptr;  // in the parent's names; the root's path for the root
    Node* prev = nullptr;        // the read queue
    Node* next = nullptr;
    State state = State::queued;
    bool inQueue = false;
    bool queuedRead = false;     // taken from the queue with nextToRead (not the caller's read of what it visits)
    bool dropped = false;        // skipped while being read: its reader finishes it
    bool closeWhenIdle = false;  // close fd once no reader opens a subfolder relative to it
    // Set and read by the caller only: a level of the visit or a folder read ahead whose descriptor was let go, and
    // whether subfolders were parked when it was.
    bool letGo = false;
    bool hasParked = false;
    int fd = -1;
    int error = 0;
    int pins = 0;        // readers opening a subfolder relative to fd right now
    int slicesLeft = 0;  // slices of its entries' stats not read yet
    int holds = 0;       // 1 while the walk needs it, plus one per subfolder record alive
    dev_t dev = 0;       // its identity, taken when its descriptor is let go
    ino_t ino = 0;
    std::vector<Entry> entries;
    std::vector<char> names;  // every entry's name, NUL-terminated

    const char* entryName(const Entry& e) const { return names.data() + e.nameOffset; }
};

bool outOfDescriptors(int error) { return error == EMFILE || error == ENFILE; }

// A thread's listing buffer: reused for every folder the thread reads.
struct Reader {
    std::vector<char> buffer;
};

class ParallelWalk {
public:
    ParallelWalk(const WalkOptions& options, int helpers, const std::function<WalkControl(const WalkItem&)>& visit,
                 const std::function<void(const QString&)>& unreadable)
        : options_(options), helperLimit_(static_cast<size_t>(std::max(0, helpers))), visit_(visit),
          unreadable_(unreadable)
    {}

    ~ParallelWalk()
    {
        // Nothing should be open by now; never leave a descriptor behind if something was.
        for (size_t c = 0; c < chunks_.size(); ++c) {
            const size_t used = c + 1 == chunks_.size() ? chunkUsed_ : kRecordsPerChunk;
            for (size_t i = 0; i < used; ++i) {
                if (chunks_[c][i].fd >= 0) ::close(chunks_[c][i].fd);
            }
        }
    }

    bool run(const QString& root)
    {
        rootPath_ = pathBytes(root).toStdString();
        Node* rootNode = allocNode();
        rootNode->name = rootPath_.c_str();
        rootNode->holds = 1;
        rootNode->state = Node::State::reading;
        listNode(*rootNode, AT_FDCWD, callerReader_);
        if (rootNode->fd < 0) return false;
        threads_.reserve(helperLimit_);
        {
            std::unique_lock lock(mutex_);
            if (needsSlices(*rootNode)) {
                addSlices(rootNode);
                while (rootNode->state == Node::State::reading) {
                    if (runSlice(lock)) continue;
                    awaited_ = rootNode;
                    done_.wait(lock, [&] { return rootNode->state != Node::State::reading; });
                    awaited_ = nullptr;
                }
            } else {
                lock.unlock();
                statRange(*rootNode, 0, rootNode->entries.size());
                lock.lock();
                finishRead(rootNode);
            }
            releaseReadAhead();
            rootNode->state = Node::State::visiting;
        }
        consume(rootNode);
        {
            std::lock_guard lock(mutex_);
            finishPopped();
            finished_ = true;
        }
        wake_.notify_all();
        // No helper starts once finished_ is set (helpers start under the lock), so the list no longer changes.
        for (auto& t : threads_) t.join();
        return true;
    }

private:
    struct Frame {
        Node* node;
        size_t next = 0;
    };

    // --- records and the read queue (under the lock) ---

    Node* allocNode()
    {
        if (!free_.empty()) {
            Node* n = free_.back();
            free_.pop_back();
            return n;
        }
        if (chunks_.empty() || chunkUsed_ == kRecordsPerChunk) {
            chunks_.push_back(std::make_unique<Node[]>(kRecordsPerChunk));
            chunkUsed_ = 0;
        }
        return &chunks_.back()[chunkUsed_++];
    }

    void recycle(Node* n)
    {
        n->entries.clear();
        if (n->entries.capacity() > kKeptEntries) std::vector<Node::Entry>().swap(n->entries);
        n->names.clear();
        if (n->names.capacity() > kKeptEntries * 32) std::vector<char>().swap(n->names);
        n->parent = nullptr;
        n->name = nullptr;
        n->prev = n->next = nullptr;
        n->state = Node::State::queued;
        n->inQueue = n->queuedRead = n->dropped = n->closeWhenIdle = n->letGo = n->hasParked = false;
        n->fd = -1;
        n->error = n->pins = n->holds = n->slicesLeft = 0;
        n->dev = 0;
        n->ino = 0;
        free_.push_back(n);
    }

    // Inserts n after `after` (at the head when null).
    void insertAfter(Node* after, Node* n)
    {
        n->prev = after;
        n->next = after ? after->next : head_;
        if (n->next) n->next->prev = n;
        if (after)
            after->next = n;
        else
            head_ = n;
        n->inQueue = true;
    }

    void unlink(Node* n)
    {
        if (!n->inQueue) return;
        if (n->prev)
            n->prev->next = n->next;
        else
            head_ = n->next;
        if (n->next) n->next->prev = n->prev;
        n->prev = n->next = nullptr;
        n->inQueue = false;
    }

    void closeFd(Node* n)
    {
        if (n->fd < 0) return;
        if (n->pins > 0) {
            n->closeWhenIdle = true;
            return;
        }
        ::close(n->fd);
        n->fd = -1;
        n->closeWhenIdle = false;
    }

    void unpin(Node* n)
    {
        if (--n->pins == 0 && n->closeWhenIdle) closeFd(n);
    }

    // Lets go of one hold; a record no longer held goes back to the pool, and lets go of its parent's hold.
    void unhold(Node* n)
    {
        while (n && --n->holds == 0) {
            Node* parent = n->parent;
            recycle(n);
            n = parent;
        }
    }

    // The walk needs the record no more.
    void finish(Node* n)
    {
        n->state = Node::State::done;
        closeFd(n);
        unhold(n);
    }

    void finishPopped()
    {
        for (Node* n : popped_) finish(n);
        popped_.clear();
    }

    // The read folder's subfolders join the queue at its place: the visit reaches them right after it and before
    // anything that follows it, so the queue stays in visit order without being sorted.
    void queueSubfolders(Node* node)
    {
        Node* after = node->inQueue ? node : nullptr;
        int queued = 0;
        for (auto& e : node->entries) {
            if (e.type != DirEntryType::directory) continue;
            Node* child = allocNode();
            child->parent = node;
            child->name = node->entryName(e);
            child->holds = 1;
            ++node->holds;
            e.child = child;
            insertAfter(after, child);
            after = child;
            ++queued;
        }
        if (queued == 0) return;
        queuedCount_ += queued;
        workAppeared(queued);
    }

    void workAppeared(int queued)
    {
        // One waiting helper per new folder (each one re-checks the queue under the lock), unless they wait for room.
        if (!throttled_) {
            for (int i = 0; i < std::min(queued, waiting_); ++i) wake_.notify_one();
        }
        startHelpers();
    }

    // Helpers start as the work appears, up to the bound: a folder without subfolders costs no thread, and no
    // helper starts while the ones there are wait for work.
    void startHelpers()
    {
        while (!finished_ && threads_.size() < helperLimit_ &&
               std::max(queuedCount_, static_cast<int>(slices_.size())) > waiting_) {
            threads_.emplace_back([this] { helper(); });
            ++waiting_;  // counted as waiting until it takes its first work
        }
    }

    // The stats of a large folder's entries, for every free thread to read a slice of. Its read ends with the
    // last slice. The read-ahead bound does not hold slices back: they finish a read already under way.
    void addSlices(Node* node)
    {
        const size_t count = node->entries.size();
        int added = 0;
        for (size_t begin = 0; begin < count; begin += kSliceEntries, ++added)
            slices_.push_back(Slice{node, begin, std::min(count, begin + kSliceEntries)});
        node->slicesLeft = added;
        for (int i = 0; i < std::min(added, waiting_); ++i) wake_.notify_one();
        startHelpers();
    }

    // Reads the first slice waiting (taken under the lock, read without it); false when there is none.
    bool runSlice(std::unique_lock<std::mutex>& lock)
    {
        if (slices_.empty()) return false;
        const Slice slice = slices_.front();
        slices_.pop_front();
        const bool wanted = !slice.node->dropped;
        lock.unlock();
        if (wanted) statRange(*slice.node, slice.begin, slice.end);
        lock.lock();
        if (--slice.node->slicesLeft == 0) finishRead(slice.node);
        return true;
    }

    // The first queued folder in visit order, marked as being read, its parent pinned; null when there is none or
    // the read-ahead bound is reached.
    Node* nextToRead()
    {
        if (helpersStopped_) return nullptr;
        if (readyAhead_ >= readAheadLimit_) {
            throttled_ = true;
            return nullptr;
        }
        // Folders being read stay in the queue; there are at most as many as threads.
        for (Node* n = head_; n; n = n->next) {
            if (n->state != Node::State::queued) continue;
            n->state = Node::State::reading;
            n->queuedRead = true;
            --queuedCount_;
            ++n->parent->pins;
            ++helperReads_;
            return n;
        }
        return nullptr;
    }

    // A read has ended: one taken with nextToRead, or the caller's own read of the folder it visits next.
    void finishRead(Node* node)
    {
        const bool mayPark = node->queuedRead;
        if (node == awaited_) done_.notify_one();
        if (node->parent) unpin(node->parent);
        if (mayPark && --helperReads_ == 0 && helpersStopped_) done_.notify_all();
        if (node->dropped) {
            unlink(node);
            finish(node);
            return;
        }
        if (node->fd < 0) {
            unlink(node);
            if (mayPark && outOfDescriptors(node->error)) {
                // Out of descriptors: the caller reads it when the visit gets there, and helpers keep fewer open.
                node->state = Node::State::parked;
                readAheadLimit_ = std::max(kLeastReadAhead, std::min(readAheadLimit_, readyAhead_) / 2);
                return;
            }
            node->state = Node::State::failed;
            return;
        }
        node->state = Node::State::ready;
        ++readyAhead_;
        queueSubfolders(node);
        unlink(node);
    }

    // A folder read ahead has been visited or dropped. Helpers that stopped at the read-ahead bound go on only once
    // half of it is free again, all together: waking one helper per visited folder would cost a sleep and a
    // wake-up for every folder.
    void releaseReadAhead()
    {
        --readyAhead_;
        if (throttled_ && readyAhead_ <= readAheadLimit_ / 2) {
            throttled_ = false;
            wake_.notify_all();
        }
    }

    // Nothing below this folder is wanted any more.
    void drop(Node* n)
    {
        switch (n->state) {
        case Node::State::queued:
            unlink(n);
            --queuedCount_;
            finish(n);
            break;
        case Node::State::parked:
        case Node::State::failed: finish(n); break;
        case Node::State::reading: n->dropped = true; break;  // its reader finishes it
        case Node::State::ready:
            releaseReadAhead();
            for (auto& e : n->entries) {
                if (e.child) drop(std::exchange(e.child, nullptr));
            }
            finish(n);
            break;
        case Node::State::visiting:
            // Taken but not entered (it could not be opened again): only what it read ahead goes.
            for (auto& e : n->entries) {
                if (e.child) drop(std::exchange(e.child, nullptr));
            }
            break;
        case Node::State::done: break;
        }
    }

    // --- reading (no lock: the record is the reader's alone) ---

    // Opens and lists the folder: every entry with its kind (read with fstatat only where the listing does not say
    // it), no stat yet. fd < 0 and error set when it cannot be read.
    void listNode(Node& node, int parentFd, Reader& reader)
    {
        // A folder may be listed again after a failed try (out of descriptors).
        node.error = 0;
        node.entries.clear();
        node.names.clear();
        node.fd = openDirectoryAt(parentFd, node.name, node.parent == nullptr);
        if (node.fd < 0) {
            node.error = errno;
            return;
        }
        size_t used = 0;
        if (!readDirectoryRecords(node.fd, reader.buffer, used)) {
            node.error = errno;
            ::close(node.fd);
            node.fd = -1;
            return;
        }
        forEachDirectoryRecord(reader.buffer.data(), used, [&](std::string_view name, unsigned char dType) {
            const auto type = entryType(node.fd, DirListing::Entry{name, dType});
            if (!type) return;
            node.entries.push_back(
                Node::Entry{static_cast<std::uint32_t>(node.names.size()), *type, false, {}, nullptr});
            node.names.insert(node.names.end(), name.begin(), name.end());
            node.names.push_back('\0');
        });
    }

    // Reads the kind, size, device and inode of entries [begin, end) that are not folders, when the walk was asked
    // to. An entry replaced by a folder since the listing keeps its listed kind and has no stat.
    void statRange(Node& node, size_t begin, size_t end)
    {
        if (!options_.statEntries) return;
        for (size_t i = begin; i < end; ++i) {
            Node::Entry& entry = node.entries[i];
            if (entry.type == DirEntryType::directory) continue;
            if (const auto st = statEntry(node.fd, node.entryName(entry)); st && st->type != DirEntryType::directory) {
                entry.type = st->type;
                entry.hasStat = true;
                entry.stat = st->stat;
            }
        }
    }

    bool needsSlices(const Node& node) const
    {
        return node.fd >= 0 && options_.statEntries && node.entries.size() > 2 * kSliceEntries;
    }

    // The rest of a read once the folder is listed (the lock not held on entry, held on return): its entries'
    // stats, read here or handed out in slices.
    void statAndFinish(std::unique_lock<std::mutex>& lock, Node* node)
    {
        const bool split = needsSlices(*node);
        if (!split) statRange(*node, 0, node->entries.size());
        lock.lock();
        if (split)
            addSlices(node);
        else
            finishRead(node);
    }

    // Reads a folder taken with nextToRead (under the lock on entry and return).
    void readQueued(std::unique_lock<std::mutex>& lock, Node* node, Reader& reader)
    {
        const int parentFd = node->parent->fd;
        lock.unlock();
        listNode(*node, parentFd, reader);
        statAndFinish(lock, node);
    }

    void helper()
    {
        // Helpers keep the caller's priority (a new thread inherits its creator's): a helper preempted while it
        // reads the folder the visit needs next would stall the visit.
        Reader reader;
        std::unique_lock lock(mutex_);
        --waiting_;
        for (;;) {
            if (finished_) return;
            if (runSlice(lock)) continue;
            Node* node = throttled_ ? nullptr : nextToRead();
            if (!node) {
                ++waiting_;
                wake_.wait(lock);
                --waiting_;
                continue;
            }
            readQueued(lock, node, reader);
        }
    }

    // --- the visit (the caller's thread) ---

    // The folder below an entry, read by now and ready for its visit; null (errno set) when it could not be read.
    Node* take(Node* child)
    {
        std::unique_lock lock(mutex_);
        finishPopped();
        for (;;) {
            switch (child->state) {
            case Node::State::queued:
            case Node::State::parked: {
                // No helper has got to it: read it here.
                if (child->state == Node::State::queued) --queuedCount_;
                child->state = Node::State::reading;
                child->queuedRead = false;
                ++child->parent->pins;
                const int parentFd = child->parent->fd;
                lock.unlock();
                listNode(*child, parentFd, callerReader_);
                for (int attempt = 0; attempt < 2 && outOfDescriptors(child->error); ++attempt) {
                    lock.lock();
                    relieve(lock, attempt);
                    lock.unlock();
                    listNode(*child, parentFd, callerReader_);
                }
                statAndFinish(lock, child);
                continue;
            }
            case Node::State::reading: {
                // Being read. Rather than sleep, read a slice of a large folder or the next queued folder meanwhile.
                if (runSlice(lock)) continue;
                if (Node* other = nextToRead()) {
                    readQueued(lock, other, callerReader_);
                    continue;
                }
                awaited_ = child;
                done_.wait(lock, [&] { return child->state != Node::State::reading; });
                awaited_ = nullptr;
                continue;
            }
            case Node::State::ready: {
                releaseReadAhead();
                child->state = Node::State::visiting;
                bool opened = !child->letGo || reopenTaken(child);
                for (int attempt = 0; !opened && attempt < 2 && outOfDescriptors(errno); ++attempt) {
                    relieve(lock, attempt);
                    opened = reopenTaken(child);
                }
                if (!opened) {
                    const int error = errno;
                    drop(child);
                    finish(child);
                    errno = error;
                    return nullptr;
                }
                return child;
            }
            case Node::State::failed: {
                const int error = child->error;
                finish(child);
                errno = error;
                return nullptr;
            }
            case Node::State::visiting:
            case Node::State::done: break;
            }
            errno = EINVAL;
            return nullptr;
        }
    }

    // A folder read ahead whose descriptor was let go, opened again relative to its parent (the deepest level of
    // the visit, which holds its own) and accepted only when it is still the same folder. Under the lock.
    bool reopenTaken(Node* n)
    {
        const int fd = openDirectoryAt(n->parent->fd, n->name, false);
        if (fd < 0) return false;
        struct stat st {};
        if (::fstat(fd, &st) != 0 || st.st_dev != n->dev || st.st_ino != n->ino) {
            ::close(fd);
            errno = ESTALE;
            return false;
        }
        n->fd = fd;
        n->letGo = false;
        return true;
    }

    void skip(Node* child)
    {
        std::lock_guard lock(mutex_);
        finishPopped();
        drop(child);
    }

    // The names from the root down to the level `depth` of the visit (and `name` below it), joined with "/".
    std::string relativePath(size_t depth, const char* name = nullptr) const
    {
        std::string out;
        for (size_t i = 1; i <= depth && i < frames_.size(); ++i) {
            if (!out.empty()) out += '/';
            out += frames_[i].node->name;
        }
        if (name) {
            if (!out.empty()) out += '/';
            out += name;
        }
        return out;
    }

    void report(const std::string& path)
    {
        if (unreadable_) unreadable_(pathText(QByteArray::fromStdString(path)));
    }

    // A new level: only the deepest kMaxHeldLevels levels below the root keep their descriptors, as in FolderChain.
    void enter(Node* node)
    {
        frames_.push_back(Frame{node, 0});
        if (frames_.size() > FolderChain::kMaxHeldLevels + 1) {
            const size_t level = frames_.size() - 1 - FolderChain::kMaxHeldLevels;
            if (!frames_[level].node->letGo) letGo(frames_[level].node);
        }
        unpark(frames_.back());
    }

    // Lets go of a level's descriptor. Its queued subfolders are parked first (no helper may open them relative
    // to it any more); the caller reads them, or queues them again, when the visit is back at this level.
    void letGo(Node* n)
    {
        std::lock_guard lock(mutex_);
        letGoLocked(n);
    }

    void letGoLocked(Node* n)
    {
        struct stat st {};
        if (::fstat(n->fd, &st) == 0) {
            n->dev = st.st_dev;
            n->ino = st.st_ino;
        }
        for (auto& e : n->entries) {
            if (!e.child || e.child->state != Node::State::queued) continue;
            unlink(e.child);
            --queuedCount_;
            e.child->state = Node::State::parked;
            n->hasParked = true;
        }
        closeFd(n);
        n->letGo = true;
    }

    // Frees descriptors for the caller when the process has run out (under the lock): the first time those the
    // read-ahead holds; the second time the helpers also stop for the rest of the walk, after their reads in hand,
    // so that the walk then needs no more descriptors than the one-thread walk does.
    void relieve(std::unique_lock<std::mutex>& lock, int attempt)
    {
        if (attempt > 0) {
            helpersStopped_ = true;
            while (helperReads_ > 0) {
                if (!runSlice(lock)) done_.wait(lock);
            }
        }
        finishPopped();
        shedReadAhead();
    }

    // The process is out of descriptors: every folder read ahead lets go of its own (it is opened again by name
    // from its parent when the visit takes it), and helpers keep to the least read-ahead from now on.
    void shedReadAhead()
    {
        for (size_t c = 0; c < chunks_.size(); ++c) {
            const size_t used = c + 1 == chunks_.size() ? chunkUsed_ : kRecordsPerChunk;
            for (size_t i = 0; i < used; ++i) {
                Node* n = &chunks_[c][i];
                if (n->state == Node::State::ready && n->fd >= 0 && n->pins == 0 && !n->letGo) letGoLocked(n);
            }
        }
        readAheadLimit_ = kLeastReadAhead;
    }

    // Opens the levels from the nearest one holding its descriptor down to `level` again, each relative to the
    // one above without following a link, and accepts each only when it is still the same folder. Keeps the
    // deepest kMaxHeldLevels of them. False (errno set) when a level cannot be opened again.
    bool reopen(size_t level)
    {
        size_t held = level;
        {
            std::lock_guard lock(mutex_);
            // A level let go while a reader still opened a subfolder relative to it is still open: keep it.
            while (held > 0 && frames_[held].node->letGo && frames_[held].node->fd < 0) --held;
            for (size_t i = held; i <= level; ++i) {
                Node* n = frames_[i].node;
                if (n->fd >= 0) {
                    n->closeWhenIdle = false;
                    n->letGo = false;
                }
            }
        }
        if (held == level) return true;
        // On failure the levels opened here are let go again, so that a failed try leaves nothing more held.
        const auto fail = [&](size_t upTo, int error) {
            for (size_t i = held + 1; i < upTo; ++i) {
                Node* n = frames_[i].node;
                if (n->fd >= 0) ::close(n->fd);
                n->fd = -1;
                n->letGo = true;
            }
            errno = error;
            return false;
        };
        for (size_t i = held + 1; i <= level; ++i) {
            Node* n = frames_[i].node;
            // Its subfolders are parked, so no helper uses this record's descriptor while it is opened again.
            const int fd = openDirectoryAt(frames_[i - 1].node->fd, n->name, false);
            if (fd < 0) return fail(i, errno);
            struct stat st {};
            if (::fstat(fd, &st) != 0 || st.st_dev != n->dev || st.st_ino != n->ino) {
                ::close(fd);
                return fail(i, ESTALE);
            }
            n->fd = fd;
            n->letGo = false;
            // Never more held than the bound while the way down is opened again.
            if (i > FolderChain::kMaxHeldLevels && i - FolderChain::kMaxHeldLevels > held) {
                Node* above = frames_[i - FolderChain::kMaxHeldLevels].node;
                ::close(above->fd);
                above->fd = -1;
                above->letGo = true;
            }
        }
        return true;
    }

    // The visit is back at the deepest level after leaving one below it.
    void returnTo(Frame& frame)
    {
        Node* n = frame.node;
        bool opened = !n->letGo || reopen(frames_.size() - 1);
        for (int attempt = 0; !opened && attempt < 2 && outOfDescriptors(errno); ++attempt) {
            {
                std::unique_lock lock(mutex_);
                relieve(lock, attempt);
            }
            opened = reopen(frames_.size() - 1);
        }
        if (!opened) {
            report(relativePath(frames_.size() - 1));
            std::lock_guard lock(mutex_);
            for (size_t i = frame.next; i < n->entries.size(); ++i) {
                if (auto& child = n->entries[i].child) drop(std::exchange(child, nullptr));
            }
            frame.next = n->entries.size();
            return;
        }
        unpark(frame);
    }

    // The deepest level's parked subfolders come next in the visit: back to the head of the queue, for the helpers.
    void unpark(Frame& frame)
    {
        Node* n = frame.node;
        if (!n->hasParked) return;
        std::lock_guard lock(mutex_);
        Node* after = nullptr;
        int queued = 0;
        for (size_t i = frame.next; i < n->entries.size(); ++i) {
            Node* child = n->entries[i].child;
            if (!child || child->state != Node::State::parked) continue;
            child->state = Node::State::queued;
            insertAfter(after, child);
            after = child;
            ++queued;
        }
        n->hasParked = false;
        queuedCount_ += queued;
        if (queued) workAppeared(queued);
    }

    void consume(Node* root)
    {
        frames_.push_back(Frame{root, 0});
        while (!frames_.empty()) {
            Frame& frame = frames_.back();
            Node& node = *frame.node;
            if (frame.next >= node.entries.size()) {
                // Finished at the next look at the queue, or now when many wait: they may hold descriptors.
                popped_.push_back(frame.node);
                if (popped_.size() >= kMostPopped) {
                    std::lock_guard lock(mutex_);
                    finishPopped();
                }
                frames_.pop_back();
                if (!frames_.empty()) returnTo(frames_.back());
                continue;
            }
            const size_t index = frame.next++;
            Node::Entry& entry = node.entries[index];
            const WalkItem item{node.fd, node.entryName(entry), entry.type, static_cast<int>(frames_.size()),
                                entry.hasStat ? &entry.stat : nullptr};
            const WalkControl control = visit_(item);
            Node* child = std::exchange(entry.child, nullptr);
            if (control == WalkControl::stop) {
                if (child) skip(child);
                break;
            }
            if (!child) continue;
            if (control == WalkControl::skipChildren) {
                skip(child);
                continue;
            }
            if (Node* ready = take(child)) {
                enter(ready);
            } else if (unreadable_) {
                report(relativePath(frames_.size() - 1, node.entryName(entry)));
            }
        }
        // After a stop: drop what the unvisited rest of every open level would have read.
        std::lock_guard lock(mutex_);
        for (auto it = frames_.rbegin(); it != frames_.rend(); ++it) {
            for (size_t i = it->next; i < it->node->entries.size(); ++i) {
                if (auto& child = it->node->entries[i].child) drop(std::exchange(child, nullptr));
            }
            popped_.push_back(it->node);
        }
        frames_.clear();
        finishPopped();
    }

    const WalkOptions& options_;
    const size_t helperLimit_;
    const std::function<WalkControl(const WalkItem&)>& visit_;
    const std::function<void(const QString&)>& unreadable_;
    std::string rootPath_;
    Reader callerReader_;
    std::vector<Frame> frames_;  // the visit's levels, the root first (the caller's own)
    std::vector<Node*> popped_;  // levels the visit left, finished at its next look at the queue

    std::mutex mutex_;
    std::condition_variable wake_;                 // helpers: work queued or room to read ahead, or the walk finished
    std::condition_variable done_;                 // caller: a folder has been read
    std::vector<std::unique_ptr<Node[]>> chunks_;  // every record of the walk, freed together at its end
    size_t chunkUsed_ = 0;
    std::vector<Node*> free_;
    struct Slice {
        Node* node;
        size_t begin;
        size_t end;
    };
    std::deque<Slice> slices_;  // slices of large folders' stats waiting for a thread
    // Folders waiting to be read, and those being read, in the order the visit will reach them: helpers take the
    // first, so what they read ahead is what the caller needs next.
    Node* head_ = nullptr;
    int queuedCount_ = 0;
    std::vector<std::thread> threads_;  // the helpers started so far
    const Node* awaited_ = nullptr;     // the folder the caller sleeps for, if any
    int waiting_ = 0;                   // helpers started that have not taken a folder or wait for one
    int readyAhead_ = 0;
    int readAheadLimit_ = kMaxReadAhead;
    bool throttled_ = false;  // the read-ahead bound was reached: helpers wait until half of it is free
    bool finished_ = false;
    int helperReads_ = 0;          // reads taken with nextToRead and not finished
    bool helpersStopped_ = false;  // out of descriptors even after the read-ahead let go of its own: no more reads
                                   // but the caller's
};

// The runnable threads of the machine (the reader included), from /proc/loadavg; -1 when unknown.
int runnableThreads()
{
    const int fd = ::open("/proc/loadavg", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    char text[128];
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0) return -1;
    text[n] = '\0';
    // "0.50 0.40 0.30 3/512 12345": the fourth field is running/total.
    int running = -1, total = 0;
    if (std::sscanf(text, "%*f %*f %*f %d/%d", &running, &total) != 2) return -1;
    return running;
}

int allowedProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    int count = 0;
    if (::sched_getaffinity(0, sizeof(set), &set) == 0) count = CPU_COUNT(&set);
    if (count <= 0) count = static_cast<int>(std::thread::hardware_concurrency());
    return std::max(count, 1);
}

}  // namespace

int walkHelpersFor(int wanted, int allowedCpus, int onlineCpus, int runnable)
{
    if (wanted <= 0) return 0;
    if (runnable < 0) return wanted;  // the load is unknown
    const int others = std::max(0, runnable - 1);
    const int idle = std::min(allowedCpus, onlineCpus - others) - 1;  // the caller keeps one
    return std::clamp(idle, 0, wanted);
}

bool walkTree(const QString& root, const WalkOptions& options, const std::function<WalkControl(const WalkItem&)>& visit,
              const std::function<void(const QString& relativePath)>& unreadable)
{
    if (options.stayOnMount) {
        struct statx top {};
        if (::statx(AT_FDCWD, pathBytes(root).constData(), AT_NO_AUTOMOUNT, STATX_MNT_ID, &top) != 0) return false;
        WalkOptions inner = options;
        inner.stayOnMount = false;
        const auto fenced = [&visit, &top](const WalkItem& item) {
            const WalkControl control = visit(item);
            if (control != WalkControl::proceed || item.type != DirEntryType::directory) return control;
            struct statx here {};
            if (::statx(item.parentFd, item.name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_MNT_ID, &here) != 0)
                return WalkControl::skipChildren;
            const bool sameDevice = here.stx_dev_major == top.stx_dev_major && here.stx_dev_minor == top.stx_dev_minor;
            const bool mountsKnown = (here.stx_mask & STATX_MNT_ID) && (top.stx_mask & STATX_MNT_ID);
            if (!sameDevice || (mountsKnown && here.stx_mnt_id != top.stx_mnt_id)) return WalkControl::skipChildren;
            return control;
        };
        return walkTree(root, inner, fenced, unreadable);
    }
    if (options.threads <= 1) return walkSequential(root, options.statEntries, visit, unreadable);
    ParallelWalk walk(options, options.threads - 1, visit, unreadable);
    return walk.run(root);
}

int defaultWalkThreads()
{
    constexpr int kMostThreads = 8;
    const int allowed = allowedProcessors();
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    return 1 + walkHelpersFor(std::min(allowed, kMostThreads) - 1, allowed,
                              online > 0 ? static_cast<int>(online) : allowed, runnableThreads());
}

std::optional<qint64> regularFileAllocatedSize(const WalkItem& item)
{
    if (item.type != DirEntryType::regularFile) return std::nullopt;
    if (item.stat) return item.stat->allocatedBytes;
    return regularFileAllocatedSize(item.parentFd, item.name);
}

std::optional<qint64> allocatedSizeNoFollow(const WalkItem& item)
{
    if (item.stat) return item.stat->allocatedBytes;
    struct stat st {};
    if (::fstatat(item.parentFd, item.name, &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    return static_cast<qint64>(st.st_blocks) * 512;
}

bool HardLinkSet::firstSighting(const EntryStat& stat)
{
    if (stat.linkCount <= 1) return true;
    return seen_.insert(Key{stat.device, stat.inode}).second;
}

bool HardLinkSet::firstSighting(const WalkItem& item)
{
    if (item.stat) return firstSighting(*item.stat);
    struct stat st {};
    if (::fstatat(item.parentFd, item.name, &st, AT_SYMLINK_NOFOLLOW) != 0) return true;
    return firstSighting(EntryStat{0, static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                                   static_cast<std::uint32_t>(st.st_nlink)});
}

}  // namespace tc
