#include "cleanup/duplicates/duplicate_model.h"

#include "core/json_fields.h"
#include "storage/tool_environment.h"

#include <QDir>
#include <QHash>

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

// ---- DuplicateGroup

qint64 DuplicateGroup::potentialSavings() const
{
    if (files.size() < 2) return 0;
    qint64 sum = 0;
    for (const DuplicateFile& f : files) sum += f.sizeBytes;
    return sum - files.front().sizeBytes;
}

int DuplicateGroup::keepPriority(const QString& path, const ToolEnvironment& places)
{
    static constexpr std::array<std::pair<const char*, const char*>, 3> kFolders{{
        {"XDG_DOCUMENTS_DIR", "/Documents/"},
        {"XDG_DESKTOP_DIR", "/Desktop/"},
        {"XDG_DOWNLOAD_DIR", "/Downloads/"},
    }};
    for (size_t i = 0; i < kFolders.size(); ++i) {
        const QString dir = places.userDir(QString::fromLatin1(kFolders[i].first));
        if ((!dir.isEmpty() && path.startsWith(dir + QLatin1Char('/'))) ||
            path.contains(QLatin1String(kFolders[i].second)))
            return int(i);
    }
    return 3;
}

int DuplicateGroup::keepPriority(const QString& path) { return keepPriority(path, ToolEnvironment::system()); }

bool DuplicateGroup::keepOrder(const DuplicateFile& a, const DuplicateFile& b)
{
    const int pa = keepPriority(a.path);
    const int pb = keepPriority(b.path);
    if (pa != pb) return pa < pb;
    return dateKey(a.modifiedDate) > dateKey(b.modifiedDate);
}

std::optional<DuplicateFile> DuplicateGroup::suggestedKeep() const
{
    if (files.empty()) return std::nullopt;
    std::vector<DuplicateFile> sorted = files;
    std::stable_sort(sorted.begin(), sorted.end(), &DuplicateGroup::keepOrder);
    return sorted.front();
}

std::vector<DuplicateFile> DuplicateGroup::removalCandidates() const
{
    std::vector<DuplicateFile> out;
    const auto keep = suggestedKeep();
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
