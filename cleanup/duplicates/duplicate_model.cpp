#include "cleanup/duplicates/duplicate_model.h"

#include "core/json_fields.h"
#include "platform/path_text.h"
#include "storage/tool_environment.h"

#include <QDir>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <limits>

#include <sys/stat.h>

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

bool liesBelow(const QString& path, const QStringList& folders)
{
    return std::any_of(folders.begin(), folders.end(), [&path](const QString& folder) {
        return !folder.isEmpty() && (folder == QLatin1String("/") ? path.size() > 1 && path.startsWith(folder)
                                                                 : path.startsWith(folder + QLatin1Char('/')));
    });
}

std::optional<std::pair<quint64, quint64>> folderIdentity(const QString& path)
{
    struct stat st {};
    if (::stat(pathBytes(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
    return std::pair<quint64, quint64>{quint64(st.st_dev), quint64(st.st_ino)};
}

// Whether the cleaned absolute `path` lies below one of `folders` as written, or a folder above it has one of
// `identities`.
bool inFolders(const QString& rawPath, const QStringList& folders,
               const std::vector<std::pair<quint64, quint64>>& identities)
{
    if (!rawPath.startsWith(QLatin1Char('/'))) return false;
    const QString path = QDir::cleanPath(rawPath);
    if (liesBelow(path, folders)) return true;
    if (identities.empty()) return false;
    for (QString above = path; above.size() > 1;) {
        const qsizetype slash = above.lastIndexOf(QLatin1Char('/'));
        above = slash <= 0 ? QStringLiteral("/") : above.left(slash);
        const auto id = folderIdentity(above);
        if (id && std::find(identities.begin(), identities.end(), *id) != identities.end()) return true;
    }
    return false;
}

QString fileNameOf(const DuplicateFile& f) { return f.name.isEmpty() ? f.path.section(QLatin1Char('/'), -1) : f.name; }

}  // namespace

namespace {

constexpr std::array<std::pair<const char*, const char*>, 5> kOwnFolders{{
    {"XDG_DOCUMENTS_DIR", "Documents"},
    {"XDG_DESKTOP_DIR", "Desktop"},
    {"XDG_PICTURES_DIR", "Pictures"},
    {"XDG_MUSIC_DIR", "Music"},
    {"XDG_VIDEOS_DIR", "Videos"},
}};

void addFolder(QStringList& folders, const QString& folder)
{
    if (!folder.startsWith(QLatin1Char('/'))) return;
    const QString clean = QDir::cleanPath(folder);
    if (!folders.contains(clean)) folders.append(clean);
}

}  // namespace

void KeepPlaces::identify()
{
    ownIdentities_.clear();
    downloadIdentities_.clear();
    for (const QString& folder : ownFolders)
        if (const auto id = folderIdentity(folder)) ownIdentities_.push_back(*id);
    for (const QString& folder : downloadFolders)
        if (const auto id = folderIdentity(folder)) downloadIdentities_.push_back(*id);
}

KeepPlaces KeepPlaces::standard(const QString& home)
{
    return withUserDirs([](const QString&) { return QString(); }, home);
}

KeepPlaces KeepPlaces::withUserDirs(const std::function<QString(const QString&)>& userDir, const QString& home)
{
    KeepPlaces p;
    const bool hasHome = home.startsWith(QLatin1Char('/'));
    const QString base = hasHome ? QDir::cleanPath(home) : QString();
    for (const auto& [key, name] : kOwnFolders) {
        addFolder(p.ownFolders, userDir(QString::fromLatin1(key)));
        if (hasHome) addFolder(p.ownFolders, base + QLatin1Char('/') + QLatin1String(name));
    }
    addFolder(p.downloadFolders, userDir(QStringLiteral("XDG_DOWNLOAD_DIR")));
    if (hasHome) addFolder(p.downloadFolders, base + QStringLiteral("/Downloads"));
    // The home folder itself never stands in for one of them (a folder switched off in user-dirs.dirs).
    if (hasHome) {
        p.ownFolders.removeAll(base);
        p.downloadFolders.removeAll(base);
    }
    p.identify();
    return p;
}

const KeepPlaces& KeepPlaces::system()
{
    static const KeepPlaces& places =
        *new KeepPlaces(withUserDirs([](const QString& key) { return ToolEnvironment::system().userDir(key); },
                                     ToolEnvironment::system().home()));
    return places;
}

bool KeepPlaces::isOwn(const QString& path) const { return inFolders(path, ownFolders, ownIdentities_); }

bool KeepPlaces::isDownload(const QString& path) const
{
    return inFolders(path, downloadFolders, downloadIdentities_);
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
    // The first of the best, as a stable sort would put it.
    return *std::min_element(files.begin(), files.end(), [&places](const DuplicateFile& a, const DuplicateFile& b) {
        return keepOrder(a, b, places);
    });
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
