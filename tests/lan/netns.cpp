#include "netns.h"

#include <QProcess>
#include <QStringList>

#include <cstring>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tc::test {

bool inIsolatedNetwork()
{
    struct if_nameindex* names = ::if_nameindex();
    if (!names) return false;
    bool onlyLoopback = true;
    for (struct if_nameindex* n = names; n->if_index != 0; ++n)
        if (std::strcmp(n->if_name, "lo") != 0) onlyLoopback = false;
    ::if_freenameindex(names);
    return onlyLoopback;
}

bool bringLoopbackUp()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    ifreq req{};
    std::strncpy(req.ifr_name, "lo", IFNAMSIZ - 1);
    bool ok = ::ioctl(fd, SIOCGIFFLAGS, &req) == 0;
    if (ok && !(req.ifr_flags & IFF_UP)) {
        req.ifr_flags |= IFF_UP;
        ok = ::ioctl(fd, SIOCSIFFLAGS, &req) == 0;
    }
    ::close(fd);
    return ok;
}

IsolatedRun runIsolated(const QString& gtestFilter)
{
    QProcess probe;
    probe.start(QStringLiteral("unshare"), {QStringLiteral("-rn"), QStringLiteral("true")});
    if (!probe.waitForFinished(10000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        return IsolatedRun::unavailable;

    char self[4096] = {};
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return IsolatedRun::failed;
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QStringLiteral("unshare"), {QStringLiteral("-rn"), QString::fromLocal8Bit(self, int(n)),
                                            QStringLiteral("--gtest_filter=") + gtestFilter});
    if (!child.waitForFinished(120000)) return IsolatedRun::failed;
    return child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 ? IsolatedRun::passed
                                                                               : IsolatedRun::failed;
}

}  // namespace tc::test
