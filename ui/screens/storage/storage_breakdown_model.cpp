#include "ui/screens/storage/storage_breakdown_model.h"

#include "core/format.h"
#include "core/l10n.h"
#include "cleanup/model/trash_outcome.h"
#include "monitoring/jobs/job_center.h"
#include "platform/path_text.h"
#include "storage/growth/growth_cleanup.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace tc::breakdown {

namespace {

QString lookup(const Text& text, const QString& key) { return text ? text(key) : L10n::string(key); }

qint64 saturatingSub(qint64 a, qint64 b)
{
    qint64 out = 0;
    if (__builtin_sub_overflow(a, b, &out))
        return b > 0 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    return out;
}

// Why a move that passed the checks did not happen: the Trash's own reason when it refused the item, else as far as
// the folder that holds the item tells.
ErrorInfo trashRefusal(const QString& path, const TrashMove& move)
{
    switch (move.refusal) {
    case TrashRefusal::mountPoint:
    case TrashRefusal::holdsMount: return {QStringLiteral("MountKept"), move.reason()};
    case TrashRefusal::changed:
    case TrashRefusal::linkOnTheWay: return {QStringLiteral("ItemChanged"), move.reason()};
    case TrashRefusal::unreadable: return {QStringLiteral("Unreadable"), move.reason()};
    case TrashRefusal::missing: return {QStringLiteral("NoSuchFile"), move.reason()};
    default: break;
    }
    const QByteArray bytes = pathBytes(path);
    const qsizetype slash = bytes.lastIndexOf('/');
    const QByteArray parent = slash > 0 ? bytes.left(slash) : QByteArrayLiteral("/");
    struct statvfs volume {};
    if (::statvfs(parent.constData(), &volume) == 0 && (volume.f_flag & ST_RDONLY))
        return {QStringLiteral("ReadOnlyVolume"), QStringLiteral("The item is on a read-only file system")};
    if (::access(parent.constData(), W_OK | X_OK) != 0)
        return {QStringLiteral("PermissionDenied"), QStringLiteral("The folder that holds the item cannot be changed")};
    return {QStringLiteral("TrashMoveError"), QStringLiteral("The item could not be moved to the Trash")};
}

}  // namespace

std::vector<BarSegment> breakdownSegments(const DiskUsageReport& report, const Text& text)
{
    std::vector<BarSegment> out;
    // The map iterates in the categories' declaration order; the stable sort keeps it for equal sizes.
    for (const auto& [category, bytes] : report.categories) {
        if (bytes <= 0) continue;
        out.push_back({rawValue(category), lookup(text, diskCategoryNameKey(category)), bytes, SegmentTint::category,
                       diskCategoryColor(category)});
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const BarSegment& a, const BarSegment& b) { return a.bytes > b.bytes; });

    const qint64 used = report.used();
    const qint64 systemOther = saturatingSub(used, report.scannedBytes);
    if (systemOther > 0)
        out.push_back({QStringLiteral("systemOther"),
                       lookup(text, QStringLiteral("storage.cat.systemOther")),
                       systemOther,
                       SegmentTint::systemOther,
                       {}});
    if (report.freeBytes > 0)
        out.push_back({QStringLiteral("free"),
                       lookup(text, QStringLiteral("storage.cat.free")),
                       report.freeBytes,
                       SegmentTint::free,
                       {}});
    return out;
}

std::optional<QString> unreadableHint(const DiskUsageReport& report, const Text& text)
{
    if (report.unreadableRoots && !report.unreadableRoots->empty()) {
        const QStringList roots(report.unreadableRoots->begin(), report.unreadableRoots->end());
        return L10n::format(QStringLiteral("storage.breakdown.rootUnreadable"),
                            {L10n::arg(roots.join(QStringLiteral(", ")))});
    }
    if (report.unreadableCount && *report.unreadableCount > 0) {
        const std::vector<QString> listed = report.unreadableFolders.value_or(std::vector<QString>());
        const QStringList folders(listed.begin(), listed.end());
        QString names = folders.mid(0, 3).join(QStringLiteral(", "));
        if (*report.unreadableCount > 3) names += QStringLiteral(", …");
        return L10n::format(QStringLiteral("storage.breakdown.foldersUnreadable"),
                            {L10n::arg(*report.unreadableCount), L10n::arg(names)});
    }
    if (!report.hadFullDiskAccess) return lookup(text, QStringLiteral("storage.breakdown.fdaHint"));
    return std::nullopt;
}

std::vector<double> categoryBarWidths(const std::vector<BarSegment>& segments, double width)
{
    double total = 0;
    for (const BarSegment& s : segments) total += double(s.bytes);
    if (total < 2) total = 1;
    std::vector<double> out;
    out.reserve(segments.size());
    for (const BarSegment& s : segments) {
        const double w = width * double(s.bytes) / total;
        out.push_back(std::isfinite(w) && w > 0 ? w : 0.0);
    }
    return out;
}

std::size_t visibleRowCount(std::size_t count, bool expanded)
{
    return expanded || count <= kCollapsedRows ? count : kCollapsedRows;
}

bool hasExpandButton(std::size_t count) { return count > kCollapsedRows; }

QString expandButtonTitle(std::size_t count, bool expanded)
{
    if (expanded) return L10n::string(QStringLiteral("storage.breakdown.showLess"));
    return L10n::format(QStringLiteral("storage.breakdown.showAll"), {L10n::arg(qint64(count))});
}

QString breakdownSizeText(qint64 bytes)
{
    return fmt::byteCount(bytes, fmt::ByteStyle::file, fmt::kUnitMB | fmt::kUnitGB);
}

BodyState bodyState(bool isScanning, bool hasReport)
{
    if (isScanning) return BodyState::scanning;
    return hasReport ? BodyState::report : BodyState::empty;
}

QString headerButtonKey(BodyState state)
{
    switch (state) {
    case BodyState::scanning: return QStringLiteral("common.cancel");
    case BodyState::empty: return QStringLiteral("storage.breakdown.scan");
    case BodyState::report: break;
    }
    return QStringLiteral("storage.breakdown.rescan");
}

QString trashConfirmTitle(const DiskUsageEntry& entry)
{
    return L10n::format(QStringLiteral("storage.breakdown.trashConfirm"), {L10n::arg(entry.name)});
}

QString trashConfirmMessage(const DiskUsageEntry& entry, const QString& home)
{
    return L10n::format(QStringLiteral("storage.breakdown.trashMessage"),
                        {L10n::arg(displayPath(entry.path, home)), L10n::arg(breakdownSizeText(entry.sizeBytes))});
}

QString trashFailureTitle(const QString& name)
{
    return L10n::format(QStringLiteral("storage.trashFailed.title"), {L10n::arg(name)});
}

QString trashFailureReason(const ErrorInfo& failure)
{
    const QString key = QStringLiteral("storage.trashFailed.") + failure.typeName;
    const QString text = L10n::string(key);
    return text == key ? failure.description : text;
}

bool foundGone(const ErrorInfo& failure) { return failure.typeName == QLatin1String("NoSuchFile"); }

QUuid beginMoveJob(JobCenter* jobs, const QString& name)
{
    if (!jobs) return {};
    return jobs->beginExternalJob(JobKind::cleanup,
                                  L10n::format(QStringLiteral("jobs.title.trashItem"), {L10n::arg(name)}), {});
}

void finishMoveJob(JobCenter* jobs, const QUuid& job, const QString& name, const std::optional<ErrorInfo>& failure)
{
    if (!jobs || job.isNull()) return;
    if (!failure) {
        jobs->finish(job, JobState::completed);
        return;
    }
    jobs->finish(job, JobState::failed, failureReasonText(1, 1, {{name, trashFailureReason(*failure)}}));
}

QString safetyColorCode(DiskCategorySafety safety)
{
    switch (safety) {
    case DiskCategorySafety::safe: return QStringLiteral("16A34A");
    case DiskCategorySafety::userReview: return QStringLiteral("F59E0B");
    case DiskCategorySafety::system: break;
    }
    return QStringLiteral("78909C");
}

QString lowercasedHome(const QString& home)
{
    QString h = QDir::cleanPath(home).toLower();
    while (h.size() > 1 && h.endsWith(QLatin1Char('/'))) h.chop(1);
    return h;
}

TrashCheck checkTrashTarget(const QString& path, const QString& home)
{
    if (!path.startsWith(QLatin1Char('/'))) return TrashCheck::notAbsolute;
    const QString target = QDir::cleanPath(path);
    const QString root = QDir::cleanPath(home);
    // "/", the home folder and every folder above it hold everything else.
    if (target == QLatin1String("/") || target == root || root.startsWith(target + QLatin1Char('/')))
        return TrashCheck::protectedFolder;
    // Nor the Trash, what is in it, or the folders that hold every application's settings and data as a whole.
    if (!mayOfferForTrash(target, lowercasedHome(root))) return TrashCheck::protectedFolder;
    struct stat st {};
    const QByteArray bytes = pathBytes(target);
    if (bytes.isEmpty() || ::lstat(bytes.constData(), &st) != 0) return TrashCheck::missing;
    return TrashCheck::ok;
}

std::optional<ErrorInfo> moveListedItemToTrash(const QString& path, const QString& home, TrashMover* trash,
                                               const std::optional<FileIdentity>& identity)
{
    std::optional<ErrorInfo> failure;
    switch (checkTrashTarget(path, home)) {
    case TrashCheck::ok:
        if (!trash) {
            failure = ErrorInfo{QStringLiteral("TrashUnavailable"), QStringLiteral("No Trash is available")};
        } else {
            const QByteArray bytes = pathBytes(path);
            TrashOptions options;
            options.expected = identity;
            const TrashMove move = trash->moveItemToTrash({bytes, trashStartFor(bytes, pathBytes(home))}, options);
            if (!move) failure = trashRefusal(path, move);
        }
        break;
    case TrashCheck::notAbsolute:
    case TrashCheck::missing:
        failure = ErrorInfo{QStringLiteral("NoSuchFile"), QStringLiteral("The item no longer exists")};
        break;
    case TrashCheck::protectedFolder:
        failure = ErrorInfo{QStringLiteral("ProtectedFolder"), QStringLiteral("The folder holds the home folder")};
        break;
    }
    return failure;
}

}  // namespace tc::breakdown
