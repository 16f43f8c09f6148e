#include "tests/support/isolated_process.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tc::test {

namespace {

// Everything below runs in the forked child before exec: system calls only, no allocation.

bool writeFile(const char* path, const char* text, size_t length)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::write(fd, text, length) == ssize_t(length);
    ::close(fd);
    return ok;
}

// "0 <id> 1\n" into buf; returns its length.
size_t mapLine(char* buf, unsigned id)
{
    char digits[16];
    size_t n = 0;
    do {
        digits[n++] = char('0' + id % 10);
        id /= 10;
    } while (id != 0);
    size_t len = 0;
    buf[len++] = '0';
    buf[len++] = ' ';
    while (n > 0) buf[len++] = digits[--n];
    buf[len++] = ' ';
    buf[len++] = '1';
    buf[len++] = '\n';
    return len;
}

// Makes a fresh network namespace for the calling process (directly when privileged, otherwise inside a fresh user
// namespace mapping the caller to root) and brings its loopback up. Returns 0 or the failing errno.
int enterFreshNetwork(unsigned uid, unsigned gid)
{
    if (::unshare(CLONE_NEWNET) != 0) {
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) return errno ? errno : EPERM;
        char line[32];
        if (!writeFile("/proc/self/setgroups", "deny", 4)) return errno ? errno : EPERM;
        if (!writeFile("/proc/self/uid_map", line, mapLine(line, uid))) return errno ? errno : EPERM;
        if (!writeFile("/proc/self/gid_map", line, mapLine(line, gid))) return errno ? errno : EPERM;
    }
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return errno ? errno : EPERM;
    ifreq request;
    std::memset(&request, 0, sizeof request);
    std::memcpy(request.ifr_name, "lo", 3);
    int result = ::ioctl(fd, SIOCGIFFLAGS, &request);
    if (result == 0) {
        request.ifr_flags = short(request.ifr_flags | IFF_UP | IFF_RUNNING);
        result = ::ioctl(fd, SIOCSIFFLAGS, &request);
    }
    const int error = result == 0 ? 0 : (errno ? errno : EPERM);
    ::close(fd);
    return error;
}

void prepare(QProcess& process)
{
    const unsigned uid = ::getuid();
    const unsigned gid = ::getgid();
    process.setChildProcessModifier([uid, gid] {
        if (const int error = enterFreshNetwork(uid, gid); error != 0) {
            static const char message[] = "tc test: could not make a fresh network namespace: ";
            [[maybe_unused]] ssize_t ignored = ::write(STDERR_FILENO, message, sizeof message - 1);
            const char* reason = std::strerror(error);
            ignored = ::write(STDERR_FILENO, reason, std::strlen(reason));
            ignored = ::write(STDERR_FILENO, "\n", 1);
            ::_exit(kIsolationFailedExitCode);
        }
    });
}

QString probe()
{
    QProcess process;
    prepare(process);
    process.start(QStringLiteral("/bin/true"), {});
    if (!process.waitForStarted(10000) || !process.waitForFinished(10000))
        return QStringLiteral("the namespace probe did not run");
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QString why = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        return why.isEmpty() ? QStringLiteral("the namespace probe failed") : why;
    }
    return QString();
}

}  // namespace

QString networkIsolationUnavailableReason()
{
    static const QString reason = probe();
    return reason;
}

void startIsolated(QProcess& process, const QString& program, const QStringList& arguments)
{
    prepare(process);
    process.start(program, arguments);
}

}  // namespace tc::test
