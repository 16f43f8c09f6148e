#pragma once

// The result of a disk-usage scan and the content of "storage.json" and the per-volume "volume-<id>.json" files.

#include "platform/file_identity.h"
#include "storage/disk_usage/disk_category.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

namespace tc {

// One large item: a file, a folder or a package.
struct DiskUsageEntry {
    QString path;  // absolute, as the file system spells it (path text, platform/path_text.h: a name that is not
                   // UTF-8 keeps its bytes), no trailing separator; also the entry's identity
    QString name;  // last component of path
    qint64 sizeBytes = 0;
    bool isDirectory = false;  // folders and packages
    DiskCategory category = DiskCategory::other;
    // Which file the scan measured (key "identity", left out when unknown): a move to the Trash refuses any other.
    std::optional<FileIdentity> identity = std::nullopt;

    const QString& id() const { return path; }

    // The five keys "category" (raw value), "isDirectory", "name", "path", "sizeBytes", and "identity" when known.
    QJsonObject toJson() const;
    // All five keys required ("identity" optional); an unknown category rejects the entry.
    static std::optional<DiskUsageEntry> fromJson(const QJsonObject& object);

    friend bool operator==(const DiskUsageEntry&, const DiskUsageEntry&) = default;
};

struct DiskUsageReport {
    qint64 totalBytes = 0;
    qint64 freeBytes = 0;  // the space the user can still write
    // The space in use as the volume counts it (its size less its free blocks, as df shows it); absent in reports
    // written before it was kept, and then totalBytes - freeBytes.
    std::optional<qint64> usedBytes;
    qint64 scannedBytes = 0;
    std::map<DiskCategory, qint64> categories;
    std::vector<DiskUsageEntry> topFolders;
    std::vector<DiskUsageEntry> topFiles;
    bool hadFullDiskAccess = false;
    QDateTime finishedAt;
    // The folders the walk could not read (absolute path text, at most kUnreadableListed of them, unreadable start
    // folders first) and how many there were in all; both absent when every folder could be read.
    std::optional<std::vector<QString>> unreadableFolders;
    std::optional<qint64> unreadableCount;
    // The start folders of the scan (the home folder above all) that could not be read: nothing below them was
    // measured. Absent when every start folder was read.
    std::optional<std::vector<QString>> unreadableRoots;
    static constexpr int kUnreadableListed = 20;

    // usedBytes, else totalBytes - freeBytes (0 when negative or overflowing).
    qint64 used() const;

    // The eight keys, all always written; "usedBytes", "unreadableFolders", "unreadableCount" and
    // "unreadableRoots" when present (optional when read). "categories" is an array alternating raw value and byte count.
    QJsonObject toJson() const;
    // Strict: all eight keys and every entry's five keys required; "categories" must have even length with string
    // raw values naming a category and integer counts (a repeated category: the later pair wins).
    static std::optional<DiskUsageReport> fromJson(const QJsonObject& object);

    friend bool operator==(const DiskUsageReport&, const DiskUsageReport&) = default;
};

// Why the scan job of this report failed (interface language): a start folder that could not be read, "Could not read
// /home/ann: nothing in it was measured". None when every start folder was read (folders below one that could not
// be read are named by the report, the scan itself succeeded). The job centre asks it (job_run_detail.h).
std::optional<QString> jobFailureReason(const DiskUsageReport& report);

// The report after `entry` (an item of it, just moved to the Trash) is gone: its size taken from its category
// (entering the map when missing) with every value clamped at 0, added to freeBytes, taken from scannedBytes (not
// below 0); every entry with its path or inside it dropped from both lists, and every listed folder that held it
// smaller by its size (not below 0; the folders stay largest first). Other fields are unchanged. Sums saturate.
DiskUsageReport removingEntry(const DiskUsageReport& report, const DiskUsageEntry& entry);

}  // namespace tc
