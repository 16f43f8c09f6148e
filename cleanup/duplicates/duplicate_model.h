#pragma once

// The records of one duplicate-file scan and the report file duplicates.json that holds one of them.
//
// Every field name is also the record's JSON key. Sizes are bytes; hashes are SHA-256 digests as 64 lower-case
// hexadecimal characters. Dates are written as ISO 8601 UTC text with "Z"; an absent modification date is left
// out. Decoding is strict: a missing key (other than "modifiedDate"), a wrong type or an unknown raw value of
// "mode" or "fileType" makes the whole record unreadable.

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace tc {

class ToolEnvironment;

enum class DuplicateScanMode { quick, full };

QString rawValue(DuplicateScanMode mode);
std::optional<DuplicateScanMode> duplicateScanModeFromRaw(const QString& raw);
// The start folders of a mode: quick gives the user's documents, desktop and download folders (xdg-user-dirs,
// localised names included; a folder switched off is left out) in that order; full gives the home folder alone.
QStringList duplicateScanRoots(DuplicateScanMode mode, const ToolEnvironment& places);
// The same for the current user (ToolEnvironment::system()).
QStringList duplicateScanRoots(DuplicateScanMode mode);

enum class DuplicateFileType { regular, symlink, hardlink, apfsClone, package };

QString rawValue(DuplicateFileType type);
std::optional<DuplicateFileType> duplicateFileTypeFromRaw(const QString& raw);

struct FileSignature {
    qint64 size = 0;
    QString headHash;
    QString tailHash;

    QJsonObject toJson() const;
    static std::optional<FileSignature> fromJson(const QJsonObject& o);
    friend bool operator==(const FileSignature&, const FileSignature&) = default;
};

// What a scan saw of a file when it read its content: its identity (device, inode), size and change times.
struct ScannedFileState {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;  // st_mtim
    qint64 changedNs = 0;   // st_ctim: moves with every write, and no tool can set it back
    friend bool operator==(const ScannedFileState&, const ScannedFileState&) = default;
};

// One file of a group. Equality (and the hash below) use `id` alone.
struct DuplicateFile {
    QString id;    // the absolute path, as path text (platform/path_text.h): a name that is not UTF-8 keeps its bytes
    QString path;  // the same value
    QString name;  // last component, path text
    qint64 sizeBytes = 0;
    std::optional<QDateTime> modifiedDate;
    FileSignature signature;
    DuplicateFileType fileType = DuplicateFileType::regular;
    // The state of the file whose content was hashed, kept in memory only: the report does not store it, so a
    // record read back from a report has none (and a Move to Trash then reads the file again before it moves it).
    std::optional<ScannedFileState> scanned;

    QJsonObject toJson() const;
    static std::optional<DuplicateFile> fromJson(const QJsonObject& o);
    friend bool operator==(const DuplicateFile& a, const DuplicateFile& b) { return a.id == b.id; }
};

struct DuplicateFileHash {
    size_t operator()(const DuplicateFile& f) const noexcept;
};

// Where the user keeps their own files, as the keep rule of a group ranks them: at or below one of the user's own
// folders (Documents, Desktop, Pictures, Music, Videos as user-dirs.dirs names them, and by their default names
// below the home folder), then at or below the Downloads folder. A path lies in such a folder when it lies below it
// as written, or when a folder above it is that very folder (the same device and inode, reached through a link or a
// bind mount). A folder that only bears the name elsewhere (~/Downloads/Music, /media/usb/Pictures) is not one.
struct KeepPlaces {
    QStringList ownFolders;  // absolute
    QStringList downloadFolders;

    // The default folders below `home` ("/h/Documents", ..., "/h/Downloads"); none without a home.
    static KeepPlaces standard(const QString& home);
    // The user folders `userDir` names ("XDG_MUSIC_DIR" -> absolute path, empty when unset), and the default
    // folders below `home` (a renamed folder leaves what the default name holds the user's all the same).
    static KeepPlaces withUserDirs(const std::function<QString(const QString&)>& userDir, const QString& home = {});
    // This user's user-dirs.dirs and home folder, read once.
    static const KeepPlaces& system();

    bool isOwn(const QString& path) const;
    bool isDownload(const QString& path) const;

private:
    using Identity = std::pair<quint64, quint64>;
    void identify();  // the folders' identities, as they are when the places are made
    std::vector<Identity> ownIdentities_;
    std::vector<Identity> downloadIdentities_;
};

// True when a file name carries a copy marker: a stem ending in " (1)" (1 to 3 digits), " (copy)", " (copy 2)",
// " (another copy)", " (3rd copy)", " copy", " copy 2", " - Copy", " - Copy (2)", or a name starting with
// "Copy of " or "Copy (2) of " (letter case ignored).
bool hasCopyMarker(const QString& fileName);

struct DuplicateGroup {
    QString id;  // fullHash + "-" + number of files
    std::vector<DuplicateFile> files;
    QString fullHash;

    // 0 under two files; otherwise the sum of the sizes minus the first file's size.
    qint64 potentialSavings() const;
    // 0 for a path in one of the user's own folders (Documents, Desktop, Pictures, Music, Videos), 1 in Downloads,
    // else 2.
    static int keepPriority(const QString& path, const KeepPlaces& places = KeepPlaces::system());
    // True when a should be kept before b: lower priority first, then a name without a copy marker, then the later
    // modification date.
    static bool keepOrder(const DuplicateFile& a, const DuplicateFile& b,
                          const KeepPlaces& places = KeepPlaces::system());
    // The first file after a stable sort by keepOrder; none without files.
    std::optional<DuplicateFile> suggestedKeep(const KeepPlaces& places = KeepPlaces::system()) const;
    // Regular files other than the suggested keep.
    std::vector<DuplicateFile> removalCandidates(const KeepPlaces& places = KeepPlaces::system()) const;
    bool containsNonRegularFiles() const;

    QJsonObject toJson() const;
    static std::optional<DuplicateGroup> fromJson(const QJsonObject& o);
};

struct DuplicateScanResult {
    std::vector<DuplicateGroup> groups;
    qint64 totalDuplicateSize = 0;
    qint64 potentialSavings = 0;
    qint64 filesScanned = 0;
    QDateTime scanDate;
    DuplicateScanMode mode = DuplicateScanMode::quick;
    double duration = 0;
    // What the scan could not read and so could not judge: candidate files (opened or read in vain) and folders
    // (not listed). Left out of the file when 0.
    qint64 filesSkipped = 0;
    qint64 foldersSkipped = 0;

    // The one shared empty result of the process: made on first use (scanDate = that moment), mode quick.
    static const DuplicateScanResult& empty();

    QJsonObject toJson() const;
    static std::optional<DuplicateScanResult> fromJson(const QJsonObject& o);
};

}  // namespace tc
