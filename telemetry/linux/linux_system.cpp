#include "telemetry/linux/linux_system.h"

#include "platform/path_text.h"
#include "platform/error_text.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <limits.h>
#include <unistd.h>

namespace tc {

LinuxSystemInfo LinuxSystemInfo::current()
{
    LinuxSystemInfo info;
    const long page = sysconf(_SC_PAGESIZE);
    if (page > 0) info.pageSize = page;
    const long ticks = sysconf(_SC_CLK_TCK);
    if (ticks > 0) info.clockTicksPerSecond = ticks;
    const long pages = sysconf(_SC_PHYS_PAGES);
    if (pages > 0 && qint64(pages) <= std::numeric_limits<qint64>::max() / info.pageSize)
        info.physicalMemoryBytes = qint64(pages) * info.pageSize;
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    if (cores > 0) info.onlineCores = cores;
    info.uid = getuid();
    return info;
}

ProcessorIdentity processorOf(const LinuxRoots& roots)
{
    const LinuxRoots system;
    if (roots.proc == system.proc && roots.sys == system.sys) return thisProcessor();
    ProcessorSources sources;
    sources.proc = roots.proc;
    sources.sys = roots.sys;
    const QFileInfo proc(roots.proc);
    const QFileInfo sys(roots.sys);
    if (proc.fileName() == QLatin1String("proc") && sys.fileName() == QLatin1String("sys") &&
        proc.absolutePath() == sys.absolutePath()) {
        sources.lscpuSysroot = proc.absolutePath();
    } else {
        sources.lscpu.clear();
    }
    return readProcessorIdentity(sources);
}

std::optional<QString> readLinkTarget(const QString& path)
{
    const QByteArray native = pathBytes(path);
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink(native.constData(), buffer, sizeof buffer);
    if (n <= 0 || size_t(n) >= sizeof buffer) return std::nullopt;
    return pathText(QByteArray(buffer, int(n)));
}

QString errorDescription(int errorNumber) { return errnoDescription(errorNumber); }

}  // namespace tc
