#pragma once

// Which process holds a socket, by the socket's inode, without walking every process's descriptors for each
// new flow.
//
// The index remembers where each socket inode was last seen (process and descriptor number) and checks a
// remembered place with one readlink before trusting it. A socket it has not seen is looked for where new
// sockets usually appear first: the processes that owned the latest flows, then processes that appeared since
// the last listing of /proc, then processes of the socket's owner uid, then every other process. Each
// process's descriptors are read in ascending order (the kernel hands out the lowest free number) and the read
// stops at the wanted socket; every socket passed on the way is remembered.

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <sys/types.h>
#include <unordered_map>
#include <vector>

namespace tc::filter {

class ProcessSocketIndex {
public:
    static constexpr std::size_t kRecentOwners = 8;
    static constexpr std::size_t kMaxRemembered = 65536;

    // `procRoot`: the folder holding the numbered process folders (tests pass a fixture).
    explicit ProcessSocketIndex(QByteArray procRoot = "/proc");

    // The process holding the socket, or none when no process does (or it cannot be read).
    // `ownerUid`: the socket's owner uid when known, to look among that user's processes first.
    std::optional<pid_t> ownerOf(std::uint64_t inode, std::optional<uid_t> ownerUid = std::nullopt);

    // How many descriptors were read (readlink) since the index was made: what a lookup cost.
    std::uint64_t descriptorsRead() const { return descriptorsRead_; }

private:
    struct Place {
        pid_t pid;
        int fd;
    };
    struct Process {
        std::optional<uid_t> uid;
    };

    // Reads the process's descriptors in order, remembering sockets, until `wanted` is found: its descriptor.
    std::optional<int> scan(pid_t pid, std::uint64_t wanted);
    bool stillHolds(const Place& place, std::uint64_t inode);
    // Lists the process folders: processes not seen before, highest pid first; forgets processes that ended.
    std::vector<pid_t> relist();
    void remember(std::uint64_t inode, Place place);
    void noteOwner(pid_t pid);

    QByteArray root_;
    std::unordered_map<std::uint64_t, Place> byInode_;
    std::unordered_map<pid_t, Process> processes_;
    std::vector<pid_t> recentOwners_;  // latest first
    std::uint64_t descriptorsRead_ = 0;
};

}  // namespace tc::filter
