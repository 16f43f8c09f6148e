#include "core/reports.h"

#include "core/json_coding.h"
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tc {

namespace {

const QString kJsonExtension = QStringLiteral("json");
const QString kDupPrefix = QStringLiteral("volume-dup-");
const QString kVolumePrefix = QStringLiteral("volume-");

// The volume identifier of a per-volume report file name, or none when the name is not one.
std::optional<QString> volumeIdOf(const QString& fileName) {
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

const ReportsFolder& ReportsFolder::system() {
    static const ReportsFolder folder = [] {
        ReportsFolder f(Paths::system().reportsDir());
        f.ensureExists();  // a failure is dropped; every write tries again
        return f;
    }();
    return folder;
}

bool ReportsFolder::ensureExists() const { return Paths::ensurePrivateDir(directory_); }

QString ReportsFolder::fileURL(const QString& name) const {
    QString safe = name;
    safe.replace(QLatin1Char('/'), QLatin1Char('_'));
    return directory_ + QLatin1Char('/') + safe + QStringLiteral(".json");
}

bool ReportsFolder::write(const QString& path, const QJsonValue& root) const {
    const auto bytes = json::encode(root, json::Layout::pretty);
    if (!bytes) return false;
    ensureExists();
    // A path outside this folder gets its own parent folder created too (default attributes).
    const QString parent = QDir::cleanPath(QFileInfo(path).absolutePath());
    if (parent != QDir::cleanPath(QFileInfo(directory_).absoluteFilePath()) && !QDir().mkpath(parent)) return false;
    return writeFileAtomically(path, *bytes);
}

std::optional<QJsonDocument> ReportsFolder::read(const QString& path) const {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    const auto value = json::decode(bytes);
    if (!value) return std::nullopt;
    return value->isObject() ? QJsonDocument(value->toObject()) : QJsonDocument(value->toArray());
}

void ReportsFolder::pruneVolumeReports(const std::set<QString>& keep) const {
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
