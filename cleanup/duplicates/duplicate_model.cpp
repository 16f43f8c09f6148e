#include "cleanup/duplicates/duplicate_model.h"

#include "core/json_fields.h"
#include "storage/tool_environment.h"

#include <QDir>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <limits>

namespace tc {

namespace {

constexpr std::array<json::EnumLabel<DuplicateScanMode>, 2> kModes{{
    {DuplicateScanMode::quick, "quick"},
    {DuplicateScanMode::full, "full"},
}};

constexpr std::array<json::EnumLabel<DuplicateFileType>, 5> kFileTypes{{
    {DuplicateFileType::regular, "regular"},
    {DuplicateFileType::symlink, "symlink"},
    {DuplicateFileType::hardlink, "hardlink"},
    {DuplicateFileType::apfsClone, "apfsClone"},
    {DuplicateFileType::package, "package"},
}};

const auto kFileSignatureFields =
    json::fields(json::field("size", &FileSignature::size), json::field("headHash", &FileSignature::headHash),
                 json::field("tailHash", &FileSignature::tailHash));

const auto kDuplicateFileFields = json::fields(
    json::field("id", &DuplicateFile::id), json::field("path", &DuplicateFile::path),
    json::field("name", &DuplicateFile::name), json::field("sizeBytes", &DuplicateFile::sizeBytes),
    json::field("modifiedDate", &DuplicateFile::modifiedDate), json::field("signature", &DuplicateFile::signature),
    json::field("fileType", &DuplicateFile::fileType, json::enumeration(kFileTypes)));

const auto kDuplicateGroupFields =
    json::fields(json::field("id", &DuplicateGroup::id), json::field("files", &DuplicateGroup::files),
                 json::field("fullHash", &DuplicateGroup::fullHash));

const auto kDuplicateScanResultFields =
    json::fields(json::field("groups", &DuplicateScanResult::groups),
                 json::field("totalDuplicateSize", &DuplicateScanResult::totalDuplicateSize),
                 json::field("potentialSavings", &DuplicateScanResult::potentialSavings),
                 json::field("filesScanned", &DuplicateScanResult::filesScanned),
                 json::field("scanDate", &DuplicateScanResult::scanDate),
                 json::field("mode", &DuplicateScanResult::mode, json::enumeration(kModes)),
                 json::field("duration", &DuplicateScanResult::duration),
                 json::field("filesSkipped", &DuplicateScanResult::filesSkipped).absentAs(0),
                 json::field("foldersSkipped", &DuplicateScanResult::foldersSkipped).absentAs(0));

qint64 dateKey(const std::optional<QDateTime>& d)
{
    return d ? d->toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
}

}  // namespace

QString rawValue(DuplicateScanMode mode) { return json::labelOf(kModes, mode); }
std::optional<DuplicateScanMode> duplicateScanModeFromRaw(const QString& raw) { return json::valueOf(kModes, raw); }
QString rawValue(DuplicateFileType type) { return json::labelOf(kFileTypes, type); }
std::optional<DuplicateFileType> duplicateFileTypeFromRaw(const QString& raw) { return json::valueOf(kFileTypes, raw); }

QStringList duplicateScanRoots(DuplicateScanMode mode, const ToolEnvironment& places)
{
    if (mode == DuplicateScanMode::full) return places.home().isEmpty() ? QStringList{} : QStringList{places.home()};
    QStringList roots;
    for (const char* name : {"XDG_DOCUMENTS_DIR", "XDG_DESKTOP_DIR", "XDG_DOWNLOAD_DIR"}) {
        const QString dir = places.userDir(QString::fromLatin1(name));
        if (!dir.isEmpty() && !roots.contains(dir)) roots << dir;
    }
    return roots;
}

QStringList duplicateScanRoots(DuplicateScanMode mode) { return duplicateScanRoots(mode, ToolEnvironment::system()); }

// ---- FileSignature

QJsonObject FileSignature::toJson() const { return json::encodeFields(*this, kFileSignatureFields); }

std::optional<FileSignature> FileSignature::fromJson(const QJsonObject& o)
{
    return json::decodeFields<FileSignature>(o, kFileSignatureFields);
}

// ---- DuplicateFile

size_t DuplicateFileHash::operator()(const DuplicateFile& f) const noexcept { return qHash(f.id); }

QJsonObject DuplicateFile::toJson() const { return json::encodeFields(*this, kDuplicateFileFields); }

std::optional<DuplicateFile> DuplicateFile::fromJson(const QJsonObject& o)
{
    return json::decodeFields<DuplicateFile>(o, kDuplicateFileFields);
}

// ---- Keep places and copy markers

namespace {

bool containsFolderName(const QString& path, const QStringList& names)
{
    return std::any_of(names.begin(), names.end(), [&path](const QString& name) {
        return path.contains(QLatin1Char('/') + name + QLatin1Char('/'));
    });
}

bool liesBelow(const QString& path, const QStringList& folders)
{
    return std::any_of(folders.begin(), folders.end(), [&path](const QString& folder) {
        return !folder.isEmpty() && path.startsWith(folder + QLatin1Char('/'));
    });
}

QString fileNameOf(const DuplicateFile& f) { return f.name.isEmpty() ? f.path.section(QLatin1Char('/'), -1) : f.name; }

}  // namespace

KeepPlaces KeepPlaces::standard()
{
    KeepPlaces p;
    p.ownNames = {QStringLiteral("Documents"), QStringLiteral("Desktop"), QStringLiteral("Pictures"),
                  QStringLiteral("Music"), QStringLiteral("Videos")};
    p.downloadNames = {QStringLiteral("Downloads")};
    return p;
}

KeepPlaces KeepPlaces::withUserDirs(const std::function<QString(const QString&)>& userDir)
{
    KeepPlaces p = standard();
    for (const char* key :
         {"XDG_DOCUMENTS_DIR", "XDG_DESKTOP_DIR", "XDG_PICTURES_DIR", "XDG_MUSIC_DIR", "XDG_VIDEOS_DIR"}) {
        const QString dir = userDir(QString::fromLatin1(key));
        if (dir.startsWith(QLatin1Char('/'))) p.ownFolders.append(dir);
    }
    const QString downloads = userDir(QStringLiteral("XDG_DOWNLOAD_DIR"));
    if (downloads.startsWith(QLatin1Char('/'))) p.downloadFolders.append(downloads);
    return p;
}

const KeepPlaces& KeepPlaces::system()
{
    static const KeepPlaces& places =
        *new KeepPlaces(withUserDirs([](const QString& key) { return ToolEnvironment::system().userDir(key); }));
    return places;
}

bool KeepPlaces::isOwn(const QString& path) const
{
    return containsFolderName(path, ownNames) || liesBelow(path, ownFolders);
}

bool KeepPlaces::isDownload(const QString& path) const
{
    return containsFolderName(path, downloadNames) || liesBelow(path, downloadFolders);
}

bool hasCopyMarker(const QString& fileName)
{
    static const QRegularExpression& prefix = *new QRegularExpression(QStringLiteral("^copy (\\(\\d{1,3}\\) )?of "),
                                                                      QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression& suffix = *new QRegularExpression(
        QStringLiteral("( \\(\\d{1,3}\\)| \\((copy|another copy|\\d{1,3}(st|nd|rd|th) copy)( \\d{1,3})?\\)"
                       "|( -)? copy( \\(?\\d{1,3}\\)?)?)$"),
        QRegularExpression::CaseInsensitiveOption);
    if (prefix.match(fileName).hasMatch()) return true;
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? fileName.left(dot) : fileName;
    return suffix.match(stem).hasMatch();
}

// ---- DuplicateGroup

qint64 DuplicateGroup::potentialSavings() const
{
    if (files.size() < 2) return 0;
    qint64 sum = 0;
    for (const DuplicateFile& f : files) sum += f.sizeBytes;
    return sum - files.front().sizeBytes;
}

int DuplicateGroup::keepPriority(const QString& path, const KeepPlaces& places)
{
    if (places.isOwn(path)) return 0;
    if (places.isDownload(path)) return 1;
    return 2;
}

bool DuplicateGroup::keepOrder(const DuplicateFile& a, const DuplicateFile& b, const KeepPlaces& places)
{
    const int pa = keepPriority(a.path, places);
    const int pb = keepPriority(b.path, places);
    if (pa != pb) return pa < pb;
    const bool ca = hasCopyMarker(fileNameOf(a));
    const bool cb = hasCopyMarker(fileNameOf(b));
    if (ca != cb) return cb;
    return dateKey(a.modifiedDate) > dateKey(b.modifiedDate);
}

std::optional<DuplicateFile> DuplicateGroup::suggestedKeep(const KeepPlaces& places) const
{
    if (files.empty()) return std::nullopt;
    std::vector<DuplicateFile> sorted = files;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&places](const DuplicateFile& a, const DuplicateFile& b) { return keepOrder(a, b, places); });
    return sorted.front();
}

std::vector<DuplicateFile> DuplicateGroup::removalCandidates(const KeepPlaces& places) const
{
    std::vector<DuplicateFile> out;
    const auto keep = suggestedKeep(places);
    if (!keep) return out;
    for (const DuplicateFile& f : files)
        if (f.id != keep->id && f.fileType == DuplicateFileType::regular) out.push_back(f);
    return out;
}

bool DuplicateGroup::containsNonRegularFiles() const
{
    return std::any_of(files.begin(), files.end(),
                       [](const DuplicateFile& f) { return f.fileType != DuplicateFileType::regular; });
}

QJsonObject DuplicateGroup::toJson() const { return json::encodeFields(*this, kDuplicateGroupFields); }

std::optional<DuplicateGroup> DuplicateGroup::fromJson(const QJsonObject& o)
{
    return json::decodeFields<DuplicateGroup>(o, kDuplicateGroupFields);
}

// ---- DuplicateScanResult

const DuplicateScanResult& DuplicateScanResult::empty()
{
    static const DuplicateScanResult instance = [] {
        DuplicateScanResult r;
        r.scanDate = QDateTime::currentDateTimeUtc();
        r.mode = DuplicateScanMode::quick;
        return r;
    }();
    return instance;
}

QJsonObject DuplicateScanResult::toJson() const { return json::encodeFields(*this, kDuplicateScanResultFields); }

std::optional<DuplicateScanResult> DuplicateScanResult::fromJson(const QJsonObject& o)
{
    return json::decodeFields<DuplicateScanResult>(o, kDuplicateScanResultFields);
}

}  // namespace tc
