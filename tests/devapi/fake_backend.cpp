#include "tests/devapi/fake_backend.h"

#include "platform/path_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <fcntl.h>
#include <cstdio>

namespace tc::test {

FakeBackend::FakeBackend()
    : home(dir.file(QStringLiteral("home"))), trashFolder(dir.file(QStringLiteral("trash"))),
      reports_(dir.file(QStringLiteral("reports"))),
      defaults_(std::make_unique<UserDefaults>(dir.file(QStringLiteral("defaults/defaults.json"))))
{
    QDir().mkpath(home);
    QDir().mkpath(trashFolder);
    reports_.ensureExists();
    machine.chipName = QStringLiteral("Test CPU");
    machine.totalCores = 8;
    machine.performanceCores = 8;
    machine.memoryBytes = 16LL << 30;
    machine.freeMemoryBytes = 8LL << 30;
    machine.diskFreeBytes = 100LL << 30;
    machine.diskTotalBytes = 500LL << 30;
}

std::shared_ptr<const std::set<QString>> FakeBackend::mountedVolumeIds() const
{
    if (holdVolumeLookups.load()) {
        const int n = ++volumeLookups;
        while (volumeLookupsLet.load() < n) QThread::msleep(2);
    }
    std::lock_guard lock(idsMutex_);
    return ids_;
}

void FakeBackend::setMountedVolumes(std::set<QString> ids)
{
    std::lock_guard lock(idsMutex_);
    ids_ = std::make_shared<const std::set<QString>>(std::move(ids));
}

TrashMove FakeBackend::moveToTrash(const CleanupTarget& item, const TrashOptions& options) const
{
    while (holdTrash.load()) QThread::msleep(5);
    const QString path = item.path;
    if (refuseTrash.contains(path) || !QFileInfo::exists(path)) return {};
    // The Trash's own rule (mounts, identity, no link on the way), with a rename into the fixture's folder.
    const TrashPlacer place = [this](int parentFd, const QByteArray&, const QByteArray& name, const FileIdentity&,
                                     TrashMove&) {
        const QByteArray target = pathBytes(trashFolder) + '/' + name;
        return ::renameat(parentFd, name.constData(), AT_FDCWD, target.constData()) == 0;
    };
    const TrashMove move =
        moveItemThrough({pathBytes(path), "/"}, options,
                        [&place](int fd, const QByteArray& parent, const QByteArray& name, const TrashOptions& o) {
                            return moveCheckedAt(fd, parent, name, o, place);
                        });
    if (move) {
        std::lock_guard lock(trashMutex);
        trashed << path;
    }
    return move;
}

bool FakeBackend::scanVolume(const QString& id)
{
    if (!mountedVolumeIds()->contains(id)) return false;
    calls << QStringLiteral("scanVolume:") + id;
    return true;
}

void FakeBackend::writeReport(const QString& name, const QByteArray& bytes) const
{
    QFile file(reports_.directory() + QLatin1Char('/') + name + QStringLiteral(".json"));
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
}

QByteArray FakeBackend::readReport(const QString& name) const
{
    QFile file(reports_.fileURL(name));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

}  // namespace tc::test
