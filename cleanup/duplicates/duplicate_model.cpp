#include "cleanup/duplicates/duplicate_model.h"

#include "core/json_coding.h"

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

qint64 dateKey(const std::optional<QDateTime>& d) {
    return d ? d->toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
}

}  // namespace

QString rawValue(DuplicateScanMode mode) { return json::labelOf(kModes, mode); }
std::optional<DuplicateScanMode> duplicateScanModeFromRaw(const QString& raw) { return json::valueOf(kModes, raw); }
QString rawValue(DuplicateFileType type) { return json::labelOf(kFileTypes, type); }
std::optional<DuplicateFileType> duplicateFileTypeFromRaw(const QString& raw) {
    return json::valueOf(kFileTypes, raw);
}

QStringList duplicateScanRoots(DuplicateScanMode mode, const QString& home) {
    if (mode == DuplicateScanMode::full) return {home};
    return {home + QStringLiteral("/Documents"), home + QStringLiteral("/Desktop"), home + QStringLiteral("/Downloads")};
}

QStringList duplicateScanRoots(DuplicateScanMode mode) {
    QString home = QDir::homePath();
    while (home.size() > 1 && home.endsWith(QLatin1Char('/'))) home.chop(1);
    return duplicateScanRoots(mode, home);
}

// ---- FileSignature

QJsonObject FileSignature::toJson() const {
    return json::Writer().set("size", size).set("headHash", headHash).set("tailHash", tailHash).object();
}

std::optional<FileSignature> FileSignature::fromJson(const QJsonObject& o) {
    json::Reader r(o);
    FileSignature s;
    s.size = r.int64("size");
    s.headHash = r.string("headHash");
    s.tailHash = r.string("tailHash");
    return r.finish(std::move(s));
}

// ---- DuplicateFile

size_t DuplicateFileHash::operator()(const DuplicateFile& f) const noexcept { return qHash(f.id); }

QJsonObject DuplicateFile::toJson() const {
    return json::Writer()
        .set("id", id)
        .set("path", path)
        .set("name", name)
        .set("sizeBytes", sizeBytes)
        .set("modifiedDate", modifiedDate)
        .setRecord("signature", signature)
        .setEnum("fileType", kFileTypes, fileType)
        .object();
}

std::optional<DuplicateFile> DuplicateFile::fromJson(const QJsonObject& o) {
    json::Reader r(o);
    DuplicateFile f;
    f.id = r.string("id");
    f.path = r.string("path");
    f.name = r.string("name");
    f.sizeBytes = r.int64("sizeBytes");
    f.modifiedDate = r.optDate("modifiedDate");
    f.signature = r.record<FileSignature>("signature");
    f.fileType = r.enumeration("fileType", kFileTypes);
    return r.finish(std::move(f));
}

// ---- DuplicateGroup

qint64 DuplicateGroup::potentialSavings() const {
    if (files.size() < 2) return 0;
    qint64 sum = 0;
    for (const DuplicateFile& f : files) sum += f.sizeBytes;
    return sum - files.front().sizeBytes;
}

int DuplicateGroup::keepPriority(const QString& path) {
    if (path.contains(QStringLiteral("/Documents/"))) return 0;
    if (path.contains(QStringLiteral("/Desktop/"))) return 1;
    if (path.contains(QStringLiteral("/Downloads/"))) return 2;
    return 3;
}

bool DuplicateGroup::keepOrder(const DuplicateFile& a, const DuplicateFile& b) {
    const int pa = keepPriority(a.path);
    const int pb = keepPriority(b.path);
    if (pa != pb) return pa < pb;
    return dateKey(a.modifiedDate) > dateKey(b.modifiedDate);
}

std::optional<DuplicateFile> DuplicateGroup::suggestedKeep() const {
    if (files.empty()) return std::nullopt;
    std::vector<DuplicateFile> sorted = files;
    std::stable_sort(sorted.begin(), sorted.end(), &DuplicateGroup::keepOrder);
    return sorted.front();
}

std::vector<DuplicateFile> DuplicateGroup::removalCandidates() const {
    std::vector<DuplicateFile> out;
    const auto keep = suggestedKeep();
    if (!keep) return out;
    for (const DuplicateFile& f : files)
        if (f.id != keep->id && f.fileType == DuplicateFileType::regular) out.push_back(f);
    return out;
}

bool DuplicateGroup::containsNonRegularFiles() const {
    return std::any_of(files.begin(), files.end(),
                       [](const DuplicateFile& f) { return f.fileType != DuplicateFileType::regular; });
}

QJsonObject DuplicateGroup::toJson() const {
    return json::Writer().set("id", id).setRecords("files", files).set("fullHash", fullHash).object();
}

std::optional<DuplicateGroup> DuplicateGroup::fromJson(const QJsonObject& o) {
    json::Reader r(o);
    DuplicateGroup g;
    g.id = r.string("id");
    g.files = r.records<DuplicateFile>("files");
    g.fullHash = r.string("fullHash");
    return r.finish(std::move(g));
}

// ---- DuplicateScanResult

const DuplicateScanResult& DuplicateScanResult::empty() {
    static const DuplicateScanResult instance = [] {
        DuplicateScanResult r;
        r.scanDate = QDateTime::currentDateTimeUtc();
        r.mode = DuplicateScanMode::quick;
        return r;
    }();
    return instance;
}

QJsonObject DuplicateScanResult::toJson() const {
    return json::Writer()
        .setRecords("groups", groups)
        .set("totalDuplicateSize", totalDuplicateSize)
        .set("potentialSavings", potentialSavings)
        .set("filesScanned", filesScanned)
        .set("scanDate", scanDate)
        .setEnum("mode", kModes, mode)
        .set("duration", duration)
        .object();
}

std::optional<DuplicateScanResult> DuplicateScanResult::fromJson(const QJsonObject& o) {
    json::Reader r(o);
    DuplicateScanResult d;
    d.groups = r.records<DuplicateGroup>("groups");
    d.totalDuplicateSize = r.int64("totalDuplicateSize");
    d.potentialSavings = r.int64("potentialSavings");
    d.filesScanned = r.int64("filesScanned");
    d.scanDate = r.date("scanDate");
    d.mode = r.enumeration("mode", kModes);
    d.duration = r.number("duration");
    return r.finish(std::move(d));
}

}  // namespace tc
