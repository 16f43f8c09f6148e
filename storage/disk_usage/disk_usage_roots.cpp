#include "storage/disk_usage/disk_usage_roots.h"

#include <cmath>

namespace tc {

QStringList diskUsageSystemFolders()
{
    return {QStringLiteral("/usr"), QStringLiteral("/opt"), QStringLiteral("/var/lib/flatpak"),
            QStringLiteral("/var/lib/snapd/snaps")};
}

QStringList diskUsageScanRoots(const QString& home, bool includeSystemFolders, const QStringList& systemFolders)
{
    QStringList roots{home};
    if (includeSystemFolders) roots << systemFolders;
    return roots;
}

VolumeSpace homeVolumeCapacity(const QString& home) { return readVolumeSpace(home).value_or(VolumeSpace{}); }

qint64 expectedScanBytes(qint64 usedBytes) { return usedBytes >= 2 ? usedBytes : 1; }

double scanFraction(qint64 scannedBytes, qint64 expectedBytes)
{
    if (expectedBytes <= 0) expectedBytes = 1;
    const double f = static_cast<double>(scannedBytes) / static_cast<double>(expectedBytes);
    if (!std::isfinite(f) || f < 0) return 0;
    return std::min(f, 1.0);
}

QString lastPathComponent(const QString& path)
{
    QString p = path;
    while (p.size() > 1 && p.endsWith(QLatin1Char('/'))) p.chop(1);
    const qsizetype slash = p.lastIndexOf(QLatin1Char('/'));
    return slash < 0 || p == QLatin1String("/") ? p : p.mid(slash + 1);
}

}  // namespace tc
