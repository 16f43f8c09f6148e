#include "filter-extension/daemon/process_sockets.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

namespace tc::filter {

namespace {

// The pid of a process folder's name, or none for any other entry.
std::optional<pid_t> pidOfName(const char* name)
{
    if (*name < '1' || *name > '9') return std::nullopt;
    long value = 0;
    for (const char* p = name; *p; ++p) {
        if (*p < '0' || *p > '9') return std::nullopt;
        value = value * 10 + (*p - '0');
        if (value > 0x3fffffff) return std::nullopt;
    }
    return pid_t(value);
}

// The inode of a "socket:[N]" link target, or none for any other target.
std::optional<std::uint64_t> socketInodeOf(const char* target, std::size_t size)
{
    static constexpr char prefix[] = "socket:[";
    constexpr std::size_t prefixSize = sizeof prefix - 1;
    if (size < prefixSize + 2 || std::memcmp(target, prefix, prefixSize) != 0 || target[size - 1] != ']')
        return std::nullopt;
    std::uint64_t value = 0;
    for (std::size_t i = prefixSize; i + 1 < size; ++i) {
        if (target[i] < '0' || target[i] > '9') return std::nullopt;
        value = value * 10 + std::uint64_t(target[i] - '0');
    }
    return value;
}

}  // namespace

ProcessSocketIndex::ProcessSocketIndex(QByteArray procRoot) : root_(std::move(procRoot)) {}

void ProcessSocketIndex::remember(std::uint64_t inode, Place place)
{
    if (byInode_.size() >= kMaxRemembered && !byInode_.contains(inode)) {
        // Forget the sockets of processes that ended; if that frees too little, start afresh.
        std::erase_if(byInode_, [this](const auto& entry) { return !processes_.contains(entry.second.pid); });
        if (byInode_.size() >= kMaxRemembered / 2) byInode_.clear();
    }
    byInode_[inode] = place;
}

void ProcessSocketIndex::noteOwner(pid_t pid)
{
    std::erase(recentOwners_, pid);
    recentOwners_.insert(recentOwners_.begin(), pid);
    if (recentOwners_.size() > kRecentOwners) recentOwners_.pop_back();
}

std::optional<int> ProcessSocketIndex::scan(pid_t pid, std::uint64_t wanted)
{
    const QByteArray folder = root_ + '/' + QByteArray::number(pid) + "/fd";
    const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return std::nullopt;
    DIR* dir = fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return std::nullopt;
    }
    std::optional<int> found;
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        char target[64];
        const ssize_t n = readlinkat(dirFd, e->d_name, target, sizeof target);
        ++descriptorsRead_;
        if (n <= 0) continue;
        const std::optional<std::uint64_t> inode = socketInodeOf(target, std::size_t(n));
        if (!inode) continue;
        const int fd = std::atoi(e->d_name);
        remember(*inode, {pid, fd});
        if (*inode == wanted) {
            found = fd;
            break;
        }
    }
    closedir(dir);
    return found;
}

bool ProcessSocketIndex::stillHolds(const Place& place, std::uint64_t inode)
{
    const QByteArray link = root_ + '/' + QByteArray::number(place.pid) + "/fd/" + QByteArray::number(place.fd);
    char target[64];
    const ssize_t n = readlink(link.constData(), target, sizeof target);
    ++descriptorsRead_;
    return n > 0 && socketInodeOf(target, std::size_t(n)) == inode;
}

std::vector<pid_t> ProcessSocketIndex::relist()
{
    std::vector<pid_t> fresh;
    const int dirFd = ::open(root_.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return fresh;
    DIR* dir = fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return fresh;
    }
    std::unordered_map<pid_t, Process> listed;
    listed.reserve(processes_.size() + 64);
    while (dirent* e = readdir(dir)) {
        const std::optional<pid_t> pid = pidOfName(e->d_name);
        if (!pid) continue;
        if (auto known = processes_.find(*pid); known != processes_.end()) {
            listed.emplace(*pid, known->second);
            continue;
        }
        Process p;
        struct stat st {};
        if (fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) p.uid = st.st_uid;
        listed.emplace(*pid, p);
        fresh.push_back(*pid);
    }
    closedir(dir);
    processes_ = std::move(listed);
    std::erase_if(recentOwners_, [this](pid_t pid) { return !processes_.contains(pid); });
    std::sort(fresh.begin(), fresh.end(), std::greater<>());
    return fresh;
}

std::optional<pid_t> ProcessSocketIndex::ownerOf(std::uint64_t inode, std::optional<uid_t> ownerUid)
{
    if (inode == 0) return std::nullopt;
    if (auto it = byInode_.find(inode); it != byInode_.end()) {
        const Place place = it->second;
        if (stillHolds(place, inode)) {
            noteOwner(place.pid);
            return place.pid;
        }
        byInode_.erase(it);
    }

    std::unordered_set<pid_t> searched;
    auto found = [&](pid_t pid) {
        if (!searched.insert(pid).second || !scan(pid, inode)) return false;
        noteOwner(pid);
        return true;
    };
    for (const pid_t pid : std::vector<pid_t>(recentOwners_))
        if (found(pid)) return pid;
    for (const pid_t pid : relist())
        if (found(pid)) return pid;
    // Every other process, newest first, the socket owner's own before the others.
    std::vector<pid_t> rest;
    rest.reserve(processes_.size());
    for (const auto& [pid, process] : processes_)
        if (!searched.contains(pid)) rest.push_back(pid);
    std::sort(rest.begin(), rest.end(), std::greater<>());
    std::stable_partition(rest.begin(), rest.end(),
                          [&](pid_t pid) { return ownerUid && processes_[pid].uid == ownerUid; });
    for (const pid_t pid : rest)
        if (found(pid)) return pid;
    return std::nullopt;
}

}  // namespace tc::filter
