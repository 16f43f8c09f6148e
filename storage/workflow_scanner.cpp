#include "storage/workflow_scanner.h"

#include "platform/path_text.h"
#include "core/logger.h"
#include "storage/tree_walker.h"

#include <QFile>

#include <algorithm>
#include <fcntl.h>
#include <limits>
#include <string>
#include <unistd.h>

namespace tc {
namespace {

qint64 saturatingAdd(qint64 a, qint64 b)
{
    qint64 sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) return std::numeric_limits<qint64>::max();
    return sum;
}

}  // namespace

qint64 WorkflowScanner::folderSize(const QString& path) const { return folderSize(path, path); }

qint64 WorkflowScanner::folderSize(const QString& walkPath, const QString& path) const
{
    qint64 total = 0;
    qint64 count = 0;
    bool capped = false;
    WalkOptions walk;
    walk.threads = defaultWalkThreads();
    walk.stayOnMount = true;  // what another mount holds is not this folder's to clean
    const bool opened = walkTree(walkPath, walk, [&](const WalkItem& item) {
        ++count;
        if (count >= itemCap_) {
            capped = true;
            return WalkControl::stop;
        }
        if (item.type == DirEntryType::regularFile) {
            if (const auto size = regularFileAllocatedSize(item)) total = saturatingAdd(total, *size);
        }
        return WalkControl::proceed;
    });
    if (!opened) {
        TesmirLogger::shared().error(LogCategory::scan, QStringLiteral("Failed to create enumerator"), std::nullopt,
                                     LogMetadata{{QStringLiteral("path"), path}});
        return 0;
    }
    if (capped) {
        TesmirLogger::shared().debug(LogCategory::scan, QStringLiteral("Hit file limit, estimating total"),
                                     LogMetadata{{QStringLiteral("fileCount"), QString::number(itemCap_)}});
        return cappedEstimate(total);
    }
    return total;
}

qint64 WorkflowScanner::cappedEstimate(qint64 total) { return saturatingAdd(total, (total / 100'000) * 10'000); }

qint64 WorkflowScanner::subfolderSize(const QString& path) const
{
    const QByteArray encoded = pathBytes(path);
    const int fd = openDirectoryAt(AT_FDCWD, encoded.constData(), true);
    if (fd < 0) return 0;
    const qint64 size = subfolderSize(fd, path);
    ::close(fd);
    return size;
}

qint64 WorkflowScanner::subfolderSize(int fd, const QString& path) const
{
    DirListing listing;
    const bool read = listing.read(fd);
    qint64 direct = 0;
    if (read) {
        for (const auto& entry : listing.entries()) {
            const auto type = entryType(fd, entry);
            if (type != DirEntryType::regularFile) continue;
            if (const auto size = regularFileAllocatedSize(fd, entry.name.data()))
                direct = saturatingAdd(direct, *size);
        }
    }
    if (!read) return 0;
    if (direct > kDirectFilesLimit) return direct;
    // The walk starts at the open folder itself (its /proc/self/fd entry), never at a path that could have been
    // swapped for a link since.
    return folderSize(QStringLiteral("/proc/self/fd/") + QString::number(fd), path);
}

std::vector<Subfolder> WorkflowScanner::topSubfolders(const QString& path, int limit) const
{
    std::vector<Subfolder> result;
    const QByteArray encoded = pathBytes(path);
    const int fd = openDirectoryAt(AT_FDCWD, encoded.constData(), true);
    if (fd < 0) return result;
    DirListing listing;
    const bool read = listing.read(fd);
    std::vector<QString> names;
    std::vector<std::string> rawNames;
    if (read) {
        for (const auto& entry : listing.entries()) {
            if (entry.name.empty() || entry.name.front() == '.') continue;
            if (entryType(fd, entry) != DirEntryType::directory) continue;
            rawNames.emplace_back(entry.name);
        }
    }
    if (afterListing_) afterListing_();
    const QString base = path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
    for (const std::string& raw : rawNames) {
        // Opened relative to the listed folder without following a link: a child replaced by a link after the
        // listing is not measured.
        const int childFd = openDirectoryAt(fd, raw.c_str(), false);
        if (childFd < 0) continue;
        const QString name = pathText(QByteArray(raw.data(), static_cast<qsizetype>(raw.size())));
        const QString childPath = base + name;
        result.push_back(Subfolder{childPath, name, childPath, subfolderSize(childFd, childPath)});
        ::close(childFd);
    }
    ::close(fd);
    std::stable_sort(result.begin(), result.end(),
                     [](const Subfolder& a, const Subfolder& b) { return a.sizeBytes > b.sizeBytes; });
    const size_t keep = static_cast<size_t>(std::max(limit, 0));
    if (result.size() > keep) result.resize(keep);
    return result;
}

}  // namespace tc
