#include "cleanup/engine/app_termination.h"

#include <csignal>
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
};

}  // namespace

ApplicationTerminating& systemApplicationTerminator()
{
    static SystemTerminator terminator;
    return terminator;
}

}  // namespace tc
