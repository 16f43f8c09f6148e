#pragma once

// Helpers of the duplicate and leftover tests: files with chosen bytes and dates, a Trash that records what it
// was asked to move, Linux fixture homes for the leftover scan, and running a task to its end.

#include "cleanup/leftovers/orphan_scanner.h"
#include "cleanup/model/trash_outcome.h"
#include "platform/async_task.h"
#include "platform/path_text.h"
#include "storage/growth/growth_cleanup.h"
#include "tests/support/test_support.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <mutex>
#include <optional>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#include <optional>

namespace tc::test {

// (moved, failed) of a Move to Trash.
inline std::pair<int, int> counts(const TrashRunOutcome& outcome)
{
    return {outcome.moved, int(outcome.failed.size())};
}

inline void writeBytes(const QString& path, const QByteArray& bytes, std::optional<QDateTime> modified = {})
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
    f.close();
    if (modified) {
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(*modified, QFileDevice::FileModificationTime));
    }
}

// A file's or folder's modification date, set without following a link.
inline void setModified(const QString& path, const QDateTime& when)
{
    const timespec times[2] = {{time_t(when.toSecsSinceEpoch()), 0}, {time_t(when.toSecsSinceEpoch()), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0)
        << path.toStdString();
}

// A file by its path bytes (a name that is not UTF-8 cannot pass through QFile), with its folder made first.
inline void writeBytesAt(const QByteArray& path, const QByteArray& bytes)
{
    for (qsizetype slash = path.indexOf('/', 1); slash > 0; slash = path.indexOf('/', slash + 1))
        ::mkdir(path.left(slash).constData(), 0700);  // an existing folder answers EEXIST
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0) << path.constData();
    ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
    ::close(fd);
}

// Bytes that differ from file to file: `seed` picks the pattern.
inline QByteArray patterned(qint64 size, int seed)
{
    QByteArray b(size, '\0');
    quint32 x = 2654435761u * quint32(seed + 1);
    for (qint64 i = 0; i < size; ++i) {
        x = x * 1664525u + 1013904223u;
        b[i] = char(x >> 24);
    }
    return b;
}

// Moves items into a folder of its own (so the item is gone from its place), by bytes and relative to the folder
// that was checked, as the desktop Trash does, and records each path (as path text).
class RecordingTrash final : public TrashMover {
public:
    explicit RecordingTrash(QString folder) : folder_(std::move(folder)) { QDir().mkpath(folder_); }
    bool moveToTrash(int parentFd, const QByteArray& parentPath, const QByteArray& name) override
    {
        std::lock_guard lock(mutex_);
        const QByteArray target = QFile::encodeName(folder_) + '/' + QByteArray::number(moved_.size()) + '-' + name;
        if (::renameat(parentFd, name.constData(), AT_FDCWD, target.constData()) != 0) return false;
        moved_.push_back(pathText(parentPath + '/' + name));
        return true;
    }
    QStringList moved() const
    {
        std::lock_guard lock(mutex_);
        return moved_;
    }

private:
    mutable std::mutex mutex_;
    QString folder_;
    QStringList moved_;
};

// Where a Linux program keeps each kind of leftover below `home`: the data, config and cache homes at their
// defaults and Flatpak's per-application folders. The other kinds are only read from older reports: they have no
// place here.
inline QString leftoverFolder(LeftoverLocationType type, const QString& home)
{
    switch (type) {
    case LeftoverLocationType::applicationSupport: return home + QStringLiteral("/.local/share");
    case LeftoverLocationType::preferences: return home + QStringLiteral("/.config");
    case LeftoverLocationType::caches: return home + QStringLiteral("/.cache");
    case LeftoverLocationType::containers: return home + QStringLiteral("/.var/app");
    default: ADD_FAILURE() << "no Linux place for " << rawValue(type).toStdString(); return {};
    }
}

// A Linux fixture home for the leftover scan: the XDG folders at their defaults below `home`, ~/.var/app and ~/snap,
// and the package systems' records below `root`. Nothing is written: every package system stays unreadable until a
// test writes its records (writeDpkgRecords, makePackageSystemsReadable).
inline void useLinuxFixtureHome(OrphanScannerEnvironment& env, const QString& home, const QString& root)
{
    env.home = home;
    env.xdgDataFolder = home + QStringLiteral("/.local/share");
    env.xdgConfigFolder = home + QStringLiteral("/.config");
    env.xdgCacheFolder = home + QStringLiteral("/.cache");
    env.flatpakDataFolder = home + QStringLiteral("/.var/app");
    env.snapDataFolder = home + QStringLiteral("/snap");
    env.packages = PackageSystemRoots{};
    env.packages.dpkgStatus = root + QStringLiteral("/var/lib/dpkg/status");
    env.packages.dpkgLogFolder = root + QStringLiteral("/var/log");
    env.packages.snapMountFolder = root + QStringLiteral("/snap");
    env.packages.snapdSnapsFolder = root + QStringLiteral("/var/lib/snapd/snaps");
    env.packages.flatpakUserInstallation = root + QStringLiteral("/flatpak-user");
    env.packages.flatpakSystemInstallation = root + QStringLiteral("/var/lib/flatpak");
    env.packages.flatpakInstallationsConf = root + QStringLiteral("/etc/flatpak/installations.d");
}

// dpkg's installed list and its log, as dpkg writes them.
inline void writeDpkgRecords(const OrphanScannerEnvironment& env, const QByteArray& status, const QByteArray& log)
{
    writeBytes(env.packages.dpkgStatus, status);
    writeBytes(env.packages.dpkgLogFolder + QStringLiteral("/dpkg.log"), log);
}

// Every package system readable, with nothing installed or removed unless `installedFlatpaks` names applications.
inline void makePackageSystemsReadable(const OrphanScannerEnvironment& env, const QStringList& installedFlatpaks = {})
{
    if (!QFile::exists(env.packages.dpkgStatus)) writeDpkgRecords(env, {}, {});
    QDir().mkpath(env.packages.flatpakUserInstallation + QStringLiteral("/app"));
    for (const QString& id : installedFlatpaks)
        QDir().mkpath(env.packages.flatpakUserInstallation + QStringLiteral("/app/") + id);
    QDir().mkpath(env.packages.snapdSnapsFolder);
}

template <class T> std::optional<T> runTask(Task<T> task, int timeoutMs = 20000)
{
    auto handle = spawn(std::move(task));
    pumpUntil([&handle] { return handle.isDone(); }, timeoutMs);
    return handle.result();
}

inline bool runVoidTask(Task<void> task, int timeoutMs = 20000)
{
    auto handle = spawn(std::move(task));
    return pumpUntil([&handle] { return handle.isDone(); }, timeoutMs);
}

inline bool waitDone(const TaskHandle<void>& handle, int timeoutMs = 20000)
{
    return pumpUntil([&handle] { return handle.isDone(); }, timeoutMs);
}

}  // namespace tc::test
