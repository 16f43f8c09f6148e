#include "cleanup/engine/app_termination.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

namespace tc {

ApplicationTerminating::~ApplicationTerminating() = default;

namespace {

class SystemTerminator final : public ApplicationTerminating {
public:
    bool requestTermination(qint32 pid, const std::function<bool()>& stillSame) override
    {
        if (pid <= 0) return false;
        // The handle pins the process: once it is open, the pid cannot name another process for it.
        const int fd = int(::syscall(SYS_pidfd_open, pid_t(pid), 0u));
        if (fd < 0) return false;
        bool sent = false;
        if (!stillSame || stillSame()) sent = ::syscall(SYS_pidfd_send_signal, fd, SIGTERM, nullptr, 0u) == 0;
        ::close(fd);
        return sent;
    }

    bool waitForEnd(qint32 pid, int timeoutMs) override
    {
        if (pid <= 0) return false;
        const int fd = int(::syscall(SYS_pidfd_open, pid_t(pid), 0u));
        if (fd < 0) return errno == ESRCH;  // no such process: it has ended
        pollfd ready{fd, POLLIN, 0};
        int n = 0;
        do {
            n = ::poll(&ready, 1, std::max(0, timeoutMs));
        } while (n < 0 && errno == EINTR);
        ::close(fd);
        return n > 0;  // readable once the process has ended
    }
};

}  // namespace

ApplicationTerminating& systemApplicationTerminator()
{
    static SystemTerminator terminator;
    return terminator;
}

}  // namespace tc
