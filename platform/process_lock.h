#pragma once

// A lock shared by every process of this user: an exclusive flock on a file in a private folder. The lock is
// released when the object goes (or the process ends, however it ends). Two locks on the same file exclude
// each other also within one process.

#include <QString>

namespace tc {

class ProcessLock {
public:
    ProcessLock() = default;
    ~ProcessLock();
    ProcessLock(ProcessLock&& other) noexcept;
    ProcessLock& operator=(ProcessLock&& other) noexcept;
    ProcessLock(const ProcessLock&) = delete;
    ProcessLock& operator=(const ProcessLock&) = delete;

    // Takes the lock on `name` in `folder` without waiting. The folder is made (0700) when missing; a folder that
    // is not a private folder of ours (Paths::makePrivateDir: a link, another user's), or a lock file that is a
    // symbolic link, is refused. Returns a lock that is not held when another holder
    // has it or it could not be taken.
    static ProcessLock tryTake(const QString& folder, const QString& name);

    bool isHeld() const { return fd_ >= 0; }
    void release();

private:
    explicit ProcessLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

}  // namespace tc
