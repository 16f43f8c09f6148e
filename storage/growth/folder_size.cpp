#include "storage/growth/folder_size.h"

#include "platform/mount_points.h"
#include "platform/path_text.h"
#include "storage/tree_walker.h"

#include <QFile>

#include <fcntl.h>
#include <cstdlib>
#include <limits>
#include <sys/stat.h>

namespace tc {
namespace {

constexpr double kDuTimeoutSeconds = 30.0;

}  // namespace

bool hasNoMountBelow(const QByteArray& path)
{
    char* resolved = ::realpath(path.constData(), nullptr);
    if (!resolved) return false;
    const QByteArray real(resolved);
    ::free(resolved);
    const std::optional<bool> below = mountBelow(real);
    return below && !*below;
}

std::optional<quint64> parseDuOutput(const QString& text)
{
    const QString trimmed = text.trimmed();
    const QString field = trimmed.section(QLatin1Char('\t'), 0, 0);
    if (field.isEmpty()) return std::nullopt;
    for (const QChar c : field) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    }
    bool ok = false;
    const quint64 kib = field.toULongLong(&ok);
    if (!ok) return std::nullopt;
    quint64 bytes = 0;
    if (__builtin_mul_overflow(kib, quint64(1024), &bytes)) return std::nullopt;
    return bytes;
}

std::optional<qint64> recursiveAllocatedSize(const QString& path, const std::function<bool()>& cancelled)
{
    struct stat st {};
    const QByteArray encoded = pathBytes(path);
    if (encoded.isEmpty() || ::lstat(encoded.constData(), &st) != 0) return std::nullopt;
    if (!S_ISDIR(st.st_mode)) return static_cast<qint64>(st.st_blocks) * 512;
    qint64 sum = 0;
    bool stopped = false;
    HardLinkSet links;  // as du counts: a file with several links once
    WalkOptions walk;
    walk.threads = defaultWalkThreads();
    walk.stayOnMount = true;  // what another mount holds never moves with the folder
    const bool listed = walkTree(path, walk, [&](const WalkItem& item) {
        if (cancelled && cancelled()) {
            stopped = true;
            return WalkControl::stop;
        }
        if (item.type == DirEntryType::directory) return WalkControl::proceed;
        if (const auto size = allocatedSizeNoFollow(item); size && links.firstSighting(item)) {
            if (__builtin_add_overflow(sum, *size, &sum)) sum = std::numeric_limits<qint64>::max();
        }
        return WalkControl::proceed;
    });
    if (!listed || stopped) return std::nullopt;
    return sum;
}

std::optional<quint64> folderSize(CommandRunning& runner, const QString& path, const std::function<bool()>& cancelled)
{
    struct stat st {};
    const QByteArray encoded = pathBytes(path);
    if (encoded.isEmpty() || ::lstat(encoded.constData(), &st) != 0) return std::nullopt;
    if (cancelled && cancelled()) return std::nullopt;
    // du counts what a bind mount below the folder holds (-x tells file systems apart, not mounts of one): with any
    // mount below, or when that cannot be told, the folder is walked without crossing mounts instead.
    if (!hasNoMountBelow(encoded)) {
        const auto walked = recursiveAllocatedSize(path, cancelled);
        if (!walked || *walked <= 0) return std::nullopt;
        return static_cast<quint64>(*walked);
    }
    ProcessSpec proc;
    proc.executable = QStringLiteral("/usr/bin/du");
    proc.arguments = {QStringLiteral("-s"), QStringLiteral("-k"), QStringLiteral("--"), path};
    ProcessStop stop = ProcessStop::none;
    const auto result = cancelled ? runner.runProcessCancellable(proc, kDuTimeoutSeconds, cancelled, &stop)
                                  : runner.runProcess(proc, kDuTimeoutSeconds);
    if (stop == ProcessStop::cancelled || (cancelled && cancelled())) return std::nullopt;
    if (result) {
        if (const auto bytes = parseDuOutput(result->stdoutText)) return bytes;
    }
    const auto walked = recursiveAllocatedSize(path, cancelled);
    if (!walked || *walked <= 0) return std::nullopt;
    return static_cast<quint64>(*walked);
}

std::optional<quint64> FolderSizes::size(const QString& path)
{
    std::promise<std::optional<quint64>> mine;
    std::shared_future<std::optional<quint64>> pending;
    {
        std::lock_guard lock(mutex_);
        const auto it = sizes_.find(path);
        if (it != sizes_.end()) {
            pending = it->second;
        } else {
            sizes_.emplace(path, mine.get_future().share());
        }
    }
    if (pending.valid()) return pending.get();
    const std::optional<quint64> measured = folderSize(runner_, path, cancelled_);
    mine.set_value(measured);
    return measured;
}

}  // namespace tc
