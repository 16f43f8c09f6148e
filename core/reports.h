#pragma once

// The reports folder: every report file of the application lives here and is written with one coding
// (pretty-printed JSON, sorted keys, ISO 8601 dates, no non-finite numbers; see core/json_coding.h).
//
// Write discipline: encode the whole record; if encoding fails nothing is written and the previous file stays;
// otherwise the bytes replace the file atomically, so a reader sees either the old or the new complete file.
// Read discipline: a missing, unreadable or undecodable file counts as no report.
// No operation here reports an error beyond its boolean/optional answer.

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>
#include <set>

namespace tc {

// One reports folder. The application uses system(); tests build their own on a temporary folder.
// Safe to use from several threads at once (it holds only its path).
class ReportsFolder {
public:
    // A folder at `directory`; nothing is created until the first write (or ensureExists()).
    explicit ReportsFolder(QString directory);

    // The folder of this user: "<data home>/TesmirControl/reports", created (0700) at the first use.
    static const ReportsFolder& system();

    const QString& directory() const { return directory_; }

    // Creates the folder (0700) with missing parents. True when it exists afterwards.
    bool ensureExists() const;

    // Path of the report `name`: the folder joined with `name` in which every "/" becomes "_", plus ".json".
    // The name "a/b" gives "<folder>/a_b.json", always directly inside the folder. Empty when the folder is
    // empty or relative (no home folder known), or when `name` holds a NUL: such a file is never on disk.
    QString fileURL(const QString& name) const;

    // Encodes `root` (object or array) pretty-printed with sorted keys and replaces `path` atomically.
    // The folder is (re)created first, so a folder removed while running comes back. Returns false when encoding
    // fails (a non-finite number, a scalar root), the path is not absolute, this folder is a link or cannot be
    // made, or the write fails; the previous file then stays untouched.
    bool write(const QString& path, const QJsonValue& root) const;

    // The largest report file read back.
    static constexpr qint64 kReportReadCap = 32 * 1024 * 1024;

    // The decoded document at `path`; none when the file is missing, unreadable, not JSON, not a regular file
    // (a FIFO or device is never waited on) or larger than kReportReadCap.
    std::optional<QJsonDocument> read(const QString& path) const;

    // Deletes each per-volume report whose volume identifier is not in `keep`. An entry counts when its name ends
    // in exactly ".json" (capitals do not count) and, without that extension, begins with "volume-dup-" (the id
    // is the rest) or else "volume-" (the id is the rest); "volumes.json" therefore never counts. Sub-folders are
    // left alone. A listing or deletion failure is dropped (the file waits for the next pruning).
    void pruneVolumeReports(const std::set<QString>& keep) const;

private:
    QString directory_;
};

// The system folder's operations (ReportsFolder::system()).
QString reportsDirectory();
QString reportFileURL(const QString& name);
bool writeReport(const QString& path, const QJsonValue& root);
std::optional<QJsonDocument> readReport(const QString& path);
void pruneVolumeReports(const std::set<QString>& keep);

// Record helpers: T has `QJsonObject toJson() const` and `static std::optional<T> fromJson(const QJsonObject&)`.
// writeRecord returns false (writing nothing) when the encode or the write fails; readRecord gives none when the
// file is missing, unreadable, not an object or not a valid T.
template <class T> bool writeRecord(const ReportsFolder& folder, const QString& path, const T& record)
{
    return folder.write(path, record.toJson());
}
template <class T> std::optional<T> readRecord(const ReportsFolder& folder, const QString& path)
{
    const auto doc = folder.read(path);
    if (!doc || !doc->isObject()) return std::nullopt;
    return T::fromJson(doc->object());
}

}  // namespace tc
