#include "tests/support/mount_namespace.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tc::test {

namespace {

constexpr char kSkipMark[] = "\x01skip:";

void writeAllTo(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += n;
    }
}

}  // namespace

NamespaceRun runInPrivateMountNamespace(const std::function<int(QByteArray& out)>& work)
{
    NamespaceRun run;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        run.skipReason = QStringLiteral("pipe: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return run;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        run.skipReason = QStringLiteral("fork: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        ::close(fds[0]);
        ::close(fds[1]);
        return run;
    }
    if (pid == 0) {
        ::close(fds[0]);
        if (::unshare(CLONE_NEWNS) != 0) {
            writeAllTo(fds[1], QByteArray(kSkipMark) + "unshare(CLONE_NEWNS): " + std::strerror(errno));
            ::_exit(0);
        }
        if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            writeAllTo(fds[1], QByteArray(kSkipMark) + "making / private: " + std::strerror(errno));
            ::_exit(0);
        }
        QByteArray out;
        const int answer = work(out);
        writeAllTo(fds[1], out);
        ::_exit(answer & 0xFF);
    }
    ::close(fds[1]);
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        run.output.append(buf, n);
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    if (run.output.startsWith(kSkipMark)) {
        run.skipReason = QString::fromLocal8Bit(run.output.mid(int(sizeof kSkipMark) - 1));
        run.output.clear();
        return run;
    }
    if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    return run;
}

bool bindMount(const QString& from, const QString& to)
{
    return ::mount(QFile::encodeName(from).constData(), QFile::encodeName(to).constData(), nullptr, MS_BIND, nullptr) ==
           0;
}

bool mountTmpfs(const QString& at)
{
    return ::mount("tmpfs", QFile::encodeName(at).constData(), "tmpfs", 0, "size=16m,mode=0755") == 0;
}

}  // namespace tc::test
