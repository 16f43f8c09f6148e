#include "core/reports.h"

#include "core/json_coding.h"
#include "core/logger.h"
#include "core/small_file.h"
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

namespace tc {

namespace {

const QString kJsonExtension = QStringLiteral("json");
const QString kDupPrefix = QStringLiteral("volume-dup-");
const QString kVolumePrefix = QStringLiteral("volume-");

// The volume identifier of a per-volume report file name, or none when the name is not one.
std::optional<QString> volumeIdOf(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0) return std::nullopt;  // no extension (a leading dot only names a hidden file)
    if (fileName.mid(dot + 1) != kJsonExtension) return std::nullopt;
    const QString stem = fileName.left(dot);
    if (stem.startsWith(kDupPrefix)) return stem.mid(kDupPrefix.size());
    if (stem.startsWith(kVolumePrefix)) return stem.mid(kVolumePrefix.size());
    return std::nullopt;
}

}  // namespace

ReportsFolder::ReportsFolder(QString directory) : directory_(std::move(directory)) {}

const ReportsFolder& ReportsFolder::system()
{
    static const ReportsFolder folder = [] {
        ReportsFolder f(Paths::system().reportsDir());
        if (f.directory().isEmpty()) qWarning("No home or data folder is known: reports are not kept on disk");
        f.ensureExists();  // a failure is dropped; every write tries again
        // Temporary files of report writes that a killed run left behind.
        if (!f.directory().isEmpty()) sweepStaleTemporaryFiles(f.directory(), {});
        return f;
    }();
    return folder;
}

bool ReportsFolder::ensureExists() const { return Paths::ensurePrivateDir(directory_); }

QString ReportsFolder::fileURL(const QString& name) const
{
    if (!QDir::isAbsolutePath(directory_)) return {};  // no folder: no place for any report
    // A NUL would end the name at the system call ("storage\0" would open "storage" without ".json").
    if (name.contains(QChar(u'\0'))) return {};
    QString safe = name;
    safe.replace(QLatin1Char('/'), QLatin1Char('_'));
    return directory_ + QLatin1Char('/') + safe + QStringLiteral(".json");
}

bool ReportsFolder::write(const QString& path, const QJsonValue& root) const
{
    const auto bytes = json::encode(root, json::Layout::pretty);
    if (!bytes || !QDir::isAbsolutePath(path)) return false;
    // A path outside this folder gets its own parent folder created too (default attributes); our own folder
    // must be a real folder of ours (a link in its place is refused, never written through).
    const QString parent = QDir::cleanPath(QFileInfo(path).absolutePath());
    const bool ours = QDir::isAbsolutePath(directory_) && parent == QDir::cleanPath(directory_);
    // A failure is logged with its reason (never the content).
    const auto failed = [&path](const QString& reason) {
        TesmirLogger::shared().error(LogCategory::app, QStringLiteral("Report write failed"), std::nullopt,
                                     LogMetadata{{QStringLiteral("path"), path}, {QStringLiteral("reason"), reason}});
        return false;
    };
    errno = 0;
    if (ours ? !ensureExists() : !QDir().mkpath(parent)) {
        const QString why = errno != 0 ? QString::fromLocal8Bit(std::strerror(errno)) : QString();
        return failed(QStringLiteral("could not create the folder %1%2")
                          .arg(parent, why.isEmpty() ? QString() : QStringLiteral(": ") + why));
    }
    if (!writeFileAtomically(path, *bytes)) return failed(QString::fromLocal8Bit(std::strerror(errno)));
    return true;
}

std::optional<QJsonDocument> ReportsFolder::read(const QString& path) const
{
    // Never blocks on a FIFO or device and never reads without bound.
    const auto bytes = readSmallRegularFile(path, kReportReadCap);
    if (!bytes) return std::nullopt;
    const auto value = json::decode(*bytes);
    if (!value) return std::nullopt;
    return value->isObject() ? QJsonDocument(value->toObject()) : QJsonDocument(value->toArray());
}

void ReportsFolder::pruneVolumeReports(const std::set<QString>& keep) const
{
    const QDir dir(directory_);
    if (!dir.exists()) return;
    const QStringList entries =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString& name : entries) {
        const auto id = volumeIdOf(name);
        if (!id || keep.count(*id) != 0) continue;
        const QString path = dir.filePath(name);
        const QFileInfo info(path);
        if (info.isDir() && !info.isSymLink()) continue;  // only report files are removed, never a folder
        QFile::remove(path);                              // a symlink is removed itself, not its target
    }
}

QString reportsDirectory() { return ReportsFolder::system().directory(); }

QString reportFileURL(const QString& name) { return ReportsFolder::system().fileURL(name); }

bool writeReport(const QString& path, const QJsonValue& root) { return ReportsFolder::system().write(path, root); }

std::optional<QJsonDocument> readReport(const QString& path) { return ReportsFolder::system().read(path); }

void pruneVolumeReports(const std::set<QString>& keep) { ReportsFolder::system().pruneVolumeReports(keep); }

}  // namespace tc
