#include "ui/screens/storage/storage_model.h"

#include "core/format.h"
#include "core/l10n.h"
#include "core/language_manager.h"
#include "core/trash_texts.h"
#include "diagnosis/policy/optimization_policy.h"
#include "diagnosis/profiles/user_profile.h"
#include "platform/path_text.h"

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tc {

using namespace tc::fmt;

namespace {
QString tr(const char* key) { return L10n::string(QString::fromLatin1(key)); }

constexpr unsigned kMBGB = kUnitMB | kUnitGB;
QString sizeText(qint64 bytes) { return byteCount(bytes, ByteStyle::file, kMBGB); }

qint64 saturatingAdd(qint64 a, qint64 b)
{
    qint64 out = 0;
    if (__builtin_add_overflow(a, b, &out))
        return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return out;
}

qint64 absolute(qint64 v)
{
    return v == std::numeric_limits<qint64>::min() ? std::numeric_limits<qint64>::max() : std::abs(v);
}
}  // namespace

QColor toneColor(StorageTone tone, const DSColors& c, double opacity)
{
    QColor color;
    switch (tone) {
    case StorageTone::textPrimary: color = c.textPrimary(); break;
    case StorageTone::textSecondary: color = c.textSecondary(); break;
    case StorageTone::textTertiary: color = c.textTertiary(); break;
    case StorageTone::primary: color = c.primary(); break;
    case StorageTone::success: color = c.success(); break;
    case StorageTone::warning: color = c.warning(); break;
    case StorageTone::error: color = c.error(); break;
    case StorageTone::surface: color = c.surface(); break;
    case StorageTone::surfaceSecondary: color = c.surfaceSecondary(); break;
    }
    color.setAlphaF(color.alphaF() * opacity);
    return color;
}

// ---- Disk state ----

std::optional<DiskTelemetry> diskTelemetryOf(const std::map<Domain, TelemetrySnapshot>& snapshots)
{
    const auto found = snapshots.find(Domain::disk);
    if (found == snapshots.end()) return std::nullopt;
    if (const auto* disk = std::get_if<DiskTelemetry>(&found->second)) return *disk;
    return std::nullopt;
}

std::vector<DetectedWorkflow> detectedWorkflowsOf(const std::optional<DiskTelemetry>& disk)
{
    std::vector<DetectedWorkflow> out;
    if (!disk) return out;
    for (const auto& ref : disk->detectedWorkflows)
        if (ref) out.push_back(*ref);
    return out;
}

QStringList movedPaths(const ActionReceipt& receipt)
{
    QStringList out;
    for (const ReceiptItem& item : receipt.itemsAffected)
        if (item.status == ReceiptItemStatus::processed && item.path && !item.path->isEmpty()) out << *item.path;
    return out;
}

QStringList gonePaths(const std::vector<TrashAttempt>& attempts)
{
    QStringList out;
    for (const TrashAttempt& a : attempts)
        if (a.gone && !a.item.path.isEmpty()) out << a.item.path;
    return out;
}

std::optional<DiskTelemetry> withoutMoved(std::optional<DiskTelemetry> disk, const QStringList& moved)
{
    if (!disk || moved.isEmpty()) return disk;
    const auto gone = [&moved](const QString& path) {
        return std::any_of(moved.begin(), moved.end(),
                           [&path](const QString& m) { return path == m || path.startsWith(m + QLatin1Char('/')); });
    };
    const auto keepFolders = [&gone](std::vector<FolderSize>& folders) {
        folders.erase(
            std::remove_if(folders.begin(), folders.end(), [&gone](const FolderSize& f) { return gone(f.path); }),
            folders.end());
    };
    keepFolders(disk->largestFolders);
    for (auto& [category, folders] : disk->categorizedFolders) keepFolders(folders);
    std::vector<DetectedWorkflowRef> workflows;
    for (const DetectedWorkflowRef& ref : disk->detectedWorkflows) {
        if (!ref) continue;
        const bool touched = std::any_of(ref->sources.begin(), ref->sources.end(),
                                         [&gone](const DetectedWorkflowSource& s) { return gone(s.path); });
        if (!touched) {
            workflows.push_back(ref);
            continue;
        }
        auto copy = std::make_shared<DetectedWorkflow>(*ref);
        copy->sources.erase(std::remove_if(copy->sources.begin(), copy->sources.end(),
                                           [&gone](const DetectedWorkflowSource& s) { return gone(s.path); }),
                            copy->sources.end());
        if (!copy->sources.empty()) workflows.push_back(std::move(copy));
    }
    disk->detectedWorkflows = std::move(workflows);
    return disk;
}

std::optional<double> freeShare(const std::optional<DiskTelemetry>& disk)
{
    if (!disk || disk->totalBytes <= 0) return std::nullopt;
    const double share = disk->freeShare();
    if (!std::isfinite(share)) return std::nullopt;
    return share;
}

namespace {
int truncatedPercent(double v)
{
    if (!std::isfinite(v)) return 0;
    return int(std::clamp(std::trunc(v), -1.0e9, 1.0e9));
}
}  // namespace

DiskState diskState(const std::optional<DiskTelemetry>& disk)
{
    DiskState s;
    const std::optional<double> share = freeShare(disk);
    if (!disk) {
        s.health = {QStringLiteral("status.loading"), StorageTone::textSecondary};
        s.statusText = tr("storage.loading");
        s.barTone = StorageTone::textSecondary;
    } else {
        if (!share || *share > 0.2)
            s.health = {QStringLiteral("storage.healthy"), StorageTone::success};
        else if (*share > 0.1)
            s.health = {QStringLiteral("storage.normal"), StorageTone::primary};
        else
            s.health = {QStringLiteral("storage.review"), StorageTone::warning};
        // The telemetry's own text; an unreadable volume (total <= 0) reads as healthy here.
        s.statusText = disk->totalBytes <= 0 ? tr("storage.statusHealthy") : disk->statusText();
        s.barTone = (!share || *share > 0.1) ? StorageTone::primary : StorageTone::warning;
        if (share) {
            s.usedPercent = truncatedPercent((1.0 - *share) * 100.0);
            s.freePercent = truncatedPercent(*share * 100.0);
            s.usedFraction = std::clamp(1.0 - *share, 0.0, 1.0);
        }
    }
    const qint64 total = disk ? disk->totalBytes : 0;
    const qint64 free = disk ? disk->freeBytes : 0;
    const qint64 used = disk ? disk->used() : 0;
    // Blocks the file system keeps for the system (root) are neither used nor available to the user: said where the
    // available space is, so the three figures add up to the total.
    const qint64 reserved = disk && disk->usedBytes ? std::max<qint64>(0, total - used - free) : 0;
    const QString availableText =
        !disk ? QString()
        : reserved > 0
            ? L10n::format(QStringLiteral("storage.percentAvailableReserved"),
                           {L10n::arg(s.freePercent), L10n::arg(sizeText(reserved))})
            : L10n::format(QStringLiteral("storage.percentAvailable"), {L10n::arg(s.freePercent)});
    s.tiles = {
        {QStringLiteral("storage.total"), QStringLiteral("internaldrive"), sizeText(total), std::nullopt},
        {QStringLiteral("storage.used"), QStringLiteral("chart.pie"), sizeText(used),
         disk ? L10n::format(QStringLiteral("storage.ofTotal"), {L10n::arg(s.usedPercent)}) : QString()},
        {QStringLiteral("storage.free"), QStringLiteral("checkmark.circle"), sizeText(free), availableText},
    };
    return s;
}

std::optional<QString> profileContextText(const std::vector<DetectedWorkflow>& workflows, const UserProfile& profile)
{
    if (workflows.empty()) return std::nullopt;
    qint64 total = 0;
    for (const DetectedWorkflow& w : workflows) total = saturatingAdd(total, w.totalSizeBytes());
    const double expected = profile.expectedCacheSizeGB;
    const std::optional<qint64> expectedInt = truncToInt64(expected);
    if (!std::isfinite(expected) || !expectedInt) return std::nullopt;
    const double sizeGB = double(total) / 1073741824.0;
    if (sizeGB <= expected)
        return L10n::format(QStringLiteral("storage.contextProfileOK"),
                            {L10n::arg(profile.displayName()), L10n::arg(*expectedInt)});
    return L10n::format(
        QStringLiteral("storage.contextProfileHigh"),
        {L10n::arg(truncToInt64(sizeGB).value_or(0)), L10n::arg(*expectedInt), L10n::arg(profile.displayName())});
}

// ---- Developer workflows ----

QString periodLabel(TimePeriod period)
{
    switch (period) {
    case TimePeriod::sevenDays: return QStringLiteral("7d");
    case TimePeriod::thirtyDays: return QStringLiteral("30d");
    case TimePeriod::sixMonths: return QStringLiteral("6m");
    case TimePeriod::oneYear: return QStringLiteral("1y");
    }
    return {};
}

QString periodShownLabel(TimePeriod period)
{
    switch (period) {
    case TimePeriod::sevenDays: return L10n::format(QStringLiteral("storage.period.days"), {L10n::arg(7)});
    case TimePeriod::thirtyDays: return L10n::format(QStringLiteral("storage.period.days"), {L10n::arg(30)});
    case TimePeriod::sixMonths: return L10n::string(QStringLiteral("storage.period.sixMonths"));
    case TimePeriod::oneYear: return L10n::string(QStringLiteral("storage.period.oneYear"));
    }
    return {};
}

qint64 requiredHistoryDays(TimePeriod period)
{
    switch (period) {
    case TimePeriod::sevenDays: return 7;
    case TimePeriod::thirtyDays: return 30;
    case TimePeriod::sixMonths: return 180;
    case TimePeriod::oneYear: return 365;
    }
    return 7;
}

namespace {
bool matchesExpected(const UserProfile& profile, const QString& text)
{
    const QString lower = text.toLower();
    for (const QString& entry : profile.expectedProcesses)
        if (lower.contains(entry.toLower())) return true;
    return false;
}
}  // namespace

bool workflowMatchesProfile(const DetectedWorkflow& workflow, const UserProfile& profile)
{
    return matchesExpected(profile, workflow.workflow.name) || matchesExpected(profile, workflow.id);
}

bool isPrioritisedWorkflow(const DetectedWorkflow& workflow, const OptimizationPolicy& policy)
{
    for (const QString& id : policy.prioritizedWorkflowIDs)
        if (workflow.id.contains(id, Qt::CaseSensitive)) return true;
    return false;
}

std::vector<DetectedWorkflow> orderedWorkflows(std::vector<DetectedWorkflow> workflows,
                                               const OptimizationPolicy& policy)
{
    std::stable_sort(workflows.begin(), workflows.end(),
                     [&policy](const DetectedWorkflow& a, const DetectedWorkflow& b) {
                         const bool pa = isPrioritisedWorkflow(a, policy);
                         const bool pb = isPrioritisedWorkflow(b, policy);
                         if (pa != pb) return pa;
                         if (a.workflow.domain != b.workflow.domain)
                             return int(a.workflow.domain) < int(b.workflow.domain);
                         return a.totalSizeBytes() > b.totalSizeBytes();
                     });
    return workflows;
}

std::optional<QString> mostRelevantWorkflowId(const std::vector<DetectedWorkflow>& workflows, TimePeriod period,
                                              const UserProfile& profile)
{
    const DetectedWorkflow* best = nullptr;
    for (const DetectedWorkflow& w : workflows)
        if (workflowMatchesProfile(w, profile) && (!best || w.totalSizeBytes() > best->totalSizeBytes())) best = &w;
    if (best) return best->id;
    std::optional<qint64> bestGrowth;
    for (const DetectedWorkflow& w : workflows) {
        const std::optional<qint64> growth = w.delta(period);
        if (!growth || *growth <= 0) continue;
        if (!bestGrowth || *growth > *bestGrowth) {
            bestGrowth = growth;
            best = &w;
        }
    }
    if (best) return best->id;
    for (const DetectedWorkflow& w : workflows)
        if (!best || w.totalSizeBytes() > best->totalSizeBytes()) best = &w;
    return best ? std::optional<QString>(best->id) : std::nullopt;
}

ScanStatusLine scanStatusLine(bool isScanning, const std::optional<QString>& scanStatusText,
                              const std::optional<QString>& lastScanAgeText, qint64 historyDays, TimePeriod period)
{
    ScanStatusLine line;
    if (isScanning) {
        line.kind = ScanStatusLine::Kind::scanning;
        line.text = scanStatusText.value_or(tr("status.scanning"));
    } else if (lastScanAgeText) {
        line.kind = ScanStatusLine::Kind::updated;
        line.text = L10n::format(QStringLiteral("domain.updated"), {L10n::arg(*lastScanAgeText)});
        line.showsBaselineNote = historyDays < requiredHistoryDays(period);
    } else {
        line.kind = ScanStatusLine::Kind::noData;
        line.text = tr("status.noData");
    }
    return line;
}

WorkflowsContent workflowsContent(bool needsWorkflowScan, bool isScanning, bool hasWorkflows)
{
    if (needsWorkflowScan) return WorkflowsContent::emptyState;
    if (!hasWorkflows && isScanning) return WorkflowsContent::scanningCard;
    return WorkflowsContent::list;
}

// ---- Quick actions ----

namespace storage {

QString QuickAction::id() const
{
    switch (kind) {
    case Kind::reviewFocusWorkflow: return QStringLiteral("review-") + (workflow ? workflow->id : QString());
    case Kind::scanNow: return QStringLiteral("scan-now");
    case Kind::storageSettings: return QStringLiteral("storage-settings");
    case Kind::fixMissingPaths: return QStringLiteral("fix-paths");
    }
    return {};
}

QString QuickAction::title() const
{
    switch (kind) {
    case Kind::reviewFocusWorkflow:
        return tr("status.review") + QLatin1Char(' ') + (workflow ? workflow->workflow.name : QString());
    case Kind::scanNow: return tr(cancelsScan ? "actions.cancel" : "actions.scan");
    case Kind::storageSettings: return tr("actions.settings");
    case Kind::fixMissingPaths: return tr("actions.fixPaths");
    }
    return {};
}

QString QuickAction::icon() const
{
    switch (kind) {
    case Kind::reviewFocusWorkflow: return workflow ? workflow->workflow.icon : QString();
    case Kind::scanNow: return cancelsScan ? QStringLiteral("xmark") : QStringLiteral("arrow.clockwise");
    case Kind::storageSettings: return QStringLiteral("gearshape");
    case Kind::fixMissingPaths: return QStringLiteral("exclamationmark.triangle");
    }
    return {};
}

bool QuickAction::isPrimary() const { return kind == Kind::reviewFocusWorkflow || kind == Kind::fixMissingPaths; }

std::vector<QuickAction> quickActions(const std::vector<DetectedWorkflow>& workflows,
                                      const std::optional<QString>& mostRelevantId, bool hasSourceOverrides,
                                      bool scanning)
{
    std::vector<QuickAction> out{{QuickAction::Kind::scanNow, std::nullopt, scanning},
                                 {QuickAction::Kind::storageSettings, std::nullopt}};
    std::optional<DetectedWorkflow> focus;
    if (mostRelevantId) {
        const auto it = std::find_if(workflows.begin(), workflows.end(),
                                     [&](const DetectedWorkflow& w) { return w.id == *mostRelevantId; });
        if (it != workflows.end()) focus = *it;
    }
    if (focus)
        out.push_back({QuickAction::Kind::reviewFocusWorkflow, focus});
    else if (hasSourceOverrides)
        out.push_back({QuickAction::Kind::fixMissingPaths, std::nullopt});
    if (out.size() > 3) out.resize(3);
    return out;
}

}  // namespace storage

// ---- Safe to clean ----

DSSafetyTier dsTier(SafetyTier tier)
{
    switch (tier) {
    case SafetyTier::safe: return DSSafetyTier::safe;
    case SafetyTier::review: return DSSafetyTier::review;
    case SafetyTier::dangerous: return DSSafetyTier::dangerous;
    }
    return DSSafetyTier::review;
}

std::vector<CleanableGroup> displayOrderedGroups(std::vector<CleanableGroup> groups)
{
    std::stable_sort(groups.begin(), groups.end(), [](const CleanableGroup& a, const CleanableGroup& b) {
        return int(a.category) < int(b.category);
    });
    return groups;
}

std::vector<CleanableGroup> safeGroups(const std::vector<CleanableGroup>& groups)
{
    std::vector<CleanableGroup> out;
    for (const CleanableGroup& g : groups)
        if (safetyTier(g.category) == SafetyTier::safe) out.push_back(g);
    return out;
}

qint64 safeBytes(const std::vector<CleanableGroup>& groups)
{
    qint64 total = 0;
    for (const CleanableGroup& g : groups)
        if (safetyTier(g.category) == SafetyTier::safe)
            for (const CleanableItem& item : g.items) total = saturatingAdd(total, item.sizeBytes);
    return total;
}

bool cleansAtOnce(CleanableCategory category) { return safetyTier(category) == SafetyTier::safe; }

QString categoryIcon(CleanableCategory category)
{
    switch (category) {
    case CleanableCategory::caches: return QStringLiteral("arrow.triangle.2.circlepath");
    case CleanableCategory::logs: return QStringLiteral("doc.text");
    case CleanableCategory::tempFiles: return QStringLiteral("clock.arrow.circlepath");
    case CleanableCategory::downloads: return QStringLiteral("arrow.down.circle");
    case CleanableCategory::devTools: return QStringLiteral("hammer");
    case CleanableCategory::appSupport: return QStringLiteral("app.badge");
    }
    return {};
}

QString categoryLabel(CleanableCategory category) { return label(category); }
QString categoryDetail(CleanableCategory category) { return descriptionText(category); }

QString groupJobTitle(CleanableCategory category)
{
    return L10n::format(QStringLiteral("jobs.title.cleanGroup"), {L10n::arg(label(category))});
}
QString itemJobTitle(const CleanableItem& item)
{
    return L10n::format(QStringLiteral("jobs.title.removeItem"), {L10n::arg(item.name)});
}
QString itemReceiptTitle(const CleanableItem& item)
{
    return L10n::format(QStringLiteral("receipt.removedTitle"), {L10n::arg(item.name)});
}

ActionReceipt trashReceipt(const QString& title, const std::vector<TrashAttempt>& attempts, const QDateTime& now)
{
    ActionReceipt r;
    r.actionTitle = title;
    r.executedAt = now;
    qint64 moved = 0, failed = 0, skipped = 0, freed = 0;
    for (const TrashAttempt& a : attempts) {
        ReceiptItem item;
        item.name = a.item.name;
        item.path = a.item.path;
        item.sizeBytes = a.moved ? a.freedBytes.value_or(a.item.sizeBytes) : a.item.sizeBytes;
        item.status = a.moved ? ReceiptItemStatus::processed
                              : (a.skipped ? ReceiptItemStatus::skipped : ReceiptItemStatus::failed);
        if (!a.moved) item.reason = a.reason;
        r.itemsAffected.push_back(item);
        if (a.moved) {
            appendTrashed(r.trashed, a.item.name, a.record);
            ++moved;
            freed = saturatingAdd(freed, *item.sizeBytes);
        } else if (a.skipped) {
            ++skipped;
        } else {
            ++failed;
        }
    }
    r.status = failed == 0 && skipped == 0
                   ? ActionReceiptStatus::success
                   : (moved == 0 ? ActionReceiptStatus::failed : ActionReceiptStatus::partialSuccess);
    r.totalImpact.bytesFreed = freed;
    r.totalImpact.itemsProcessed = moved;
    r.totalImpact.itemsSkipped = skipped;
    r.totalImpact.itemsFailed = failed;
    // Undo is only offered when something is in the Trash to put back.
    r.undoAvailable = moved > 0;
    if (r.undoAvailable) r.undoExpiresAt = now.addSecs(3600);
    return r;
}

ActionReceipt itemReceipt(const CleanableItem& item, bool moved, const QDateTime& now)
{
    return itemReceipt(TrashAttempt{item, moved, std::nullopt}, now);
}

ActionReceipt itemReceipt(const TrashAttempt& attempt, const QDateTime& now)
{
    return trashReceipt(itemReceiptTitle(attempt.item), {attempt}, now);
}

TrashAttempt trashAttempt(const CleanableItem& item, const TrashMove& move)
{
    TrashAttempt a{item, move.moved, std::nullopt};
    if (move.moved) a.freedBytes = move.movedLink ? std::optional<qint64>(move.linkBytes) : move.bytes;
    a.skipped = move.keptForMount();
    if (!move.moved) a.reason = shownReason(move);
    a.record = move.record;
    a.gone = !move.moved && move.refusal == TrashRefusal::missing;
    return a;
}

bool trashTargetAllowed(const QString& path, const QString& home)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path)) return false;
    const QString clean = QDir::cleanPath(path);
    if (clean == QLatin1String("/")) return false;
    const QString cleanHome = home.isEmpty() ? QString() : QDir::cleanPath(home);
    if (!cleanHome.isEmpty()) {
        // The home folder itself and every folder above it stay.
        if (clean == cleanHome || cleanHome.startsWith(clean + QLatin1Char('/'))) return false;
    }
    struct stat st {};
    const QByteArray bytes = pathBytes(clean);
    return !bytes.isEmpty() && ::lstat(bytes.constData(), &st) == 0;
}

double groupProgress(std::size_t index, std::size_t count)
{
    return double(index) / double(std::max<std::size_t>(count, 1));
}

// ---- Workflow row ----

QString deltaText(const DetectedWorkflow& workflow, TimePeriod period)
{
    const std::optional<qint64> d = workflow.delta(period);
    if (!d) return QString(QChar(0x2014));
    if (absolute(*d) <= 999'999) return tr("storage.stable");
    return (*d >= 0 ? QStringLiteral("+") : QString()) + sizeText(absolute(*d)) + QStringLiteral(" / ") +
           periodShownLabel(period);
}

QString baselineText(qint64 v)
{
    if (absolute(v) > 999'999)
        return L10n::format(QStringLiteral("baseline.format"),
                            {L10n::arg(v >= 0 ? QStringLiteral("+") : QString()), L10n::arg(sizeText(absolute(v)))});
    return tr("baseline.stable");
}

StorageTone rowBackgroundTone(bool hovered, bool mostRelevant)
{
    if (hovered) return StorageTone::surfaceSecondary;
    return mostRelevant ? StorageTone::primary : StorageTone::surface;
}

int growthStatusCode(WorkflowGrowthStatus status)
{
    switch (status) {
    case WorkflowGrowthStatus::expected: return 0;
    case WorkflowGrowthStatus::faster: return 1;
    case WorkflowGrowthStatus::fasterThanBaseline: return 2;
    case WorkflowGrowthStatus::stable: return 3;
    case WorkflowGrowthStatus::shrinking: return 4;
    case WorkflowGrowthStatus::collectingBaseline: return 5;
    }
    return 5;
}

QString growthStatusIcon(WorkflowGrowthStatus status)
{
    switch (status) {
    case WorkflowGrowthStatus::expected: return QStringLiteral("arrow.up.right");
    case WorkflowGrowthStatus::faster:
    case WorkflowGrowthStatus::fasterThanBaseline: return QStringLiteral("arrow.up.right.circle");
    case WorkflowGrowthStatus::stable: return QStringLiteral("minus");
    case WorkflowGrowthStatus::shrinking: return QStringLiteral("arrow.down.right");
    case WorkflowGrowthStatus::collectingBaseline: return QStringLiteral("clock");
    }
    return QStringLiteral("clock");
}

StorageTone growthStatusColor(WorkflowGrowthStatus status)
{
    switch (status) {
    case WorkflowGrowthStatus::expected: return StorageTone::textSecondary;
    case WorkflowGrowthStatus::faster:
    case WorkflowGrowthStatus::fasterThanBaseline: return StorageTone::primary;
    case WorkflowGrowthStatus::stable:
    case WorkflowGrowthStatus::collectingBaseline: return StorageTone::textTertiary;
    case WorkflowGrowthStatus::shrinking: return StorageTone::success;
    }
    return StorageTone::textTertiary;
}

QString growthStatusLabel(WorkflowGrowthStatus status)
{
    switch (status) {
    case WorkflowGrowthStatus::expected: return L10n::string(QStringLiteral("storage.growthStatus.expected"));
    case WorkflowGrowthStatus::faster: return L10n::string(QStringLiteral("storage.growthStatus.faster"));
    case WorkflowGrowthStatus::fasterThanBaseline:
        return L10n::string(QStringLiteral("storage.growthStatus.fasterThanBaseline"));
    case WorkflowGrowthStatus::stable: return L10n::string(QStringLiteral("storage.growthStatus.stable"));
    case WorkflowGrowthStatus::shrinking: return L10n::string(QStringLiteral("storage.growthStatus.shrinking"));
    case WorkflowGrowthStatus::collectingBaseline: return L10n::string(QStringLiteral("storage.collectingBaseline"));
    }
    return {};
}

StorageTone growthDeltaColor(const DetectedWorkflow& workflow, TimePeriod period)
{
    const std::optional<qint64> d = workflow.delta(period);
    if (!d) return StorageTone::textTertiary;
    if (*d <= 10'000'000 && *d >= -10'000'000) return StorageTone::textSecondary;
    if (*d < -10'000'000) return StorageTone::success;
    return workflow.growthStatus(period) == WorkflowGrowthStatus::fasterThanBaseline
               ? StorageTone::primary
               : StorageTone::textPrimary;
}

// ---- Source row ----

std::optional<qint64> periodDelta(const DetectedWorkflowSource& source, TimePeriod period)
{
    const std::optional<qint64> start = source.pastSize(period);
    if (!start) return std::nullopt;
    qint64 d = 0;
    if (__builtin_sub_overflow(source.sizeBytes, *start, &d)) return std::nullopt;
    return d;
}

std::optional<SourceChange> sourceChangeText(const DetectedWorkflowSource& source, TimePeriod period)
{
    const std::optional<qint64> d = periodDelta(source, period);
    if (!d || absolute(*d) <= 1'000'000) return std::nullopt;
    return SourceChange{(*d > 0 ? QStringLiteral("+") : QString()) + sizeText(absolute(*d)),
                        *d < 0 ? StorageTone::success : StorageTone::textSecondary};
}

std::optional<QString> sourceHintKey(const QString& id)
{
    static const std::map<QString, QString> hints = {
        {QStringLiteral("xcode-derived"), QStringLiteral("storage.hintXcodeDerived")},
        {QStringLiteral("xcode-simulators"), QStringLiteral("storage.hintXcodeSimulators")},
        {QStringLiteral("xcode-archives"), QStringLiteral("storage.hintXcodeArchives")},
        {QStringLiteral("gradle-caches"), QStringLiteral("storage.hintGradleCaches")},
        {QStringLiteral("gradle-wrapper"), QStringLiteral("storage.hintGradleCaches")},
        {QStringLiteral("docker-data"), QStringLiteral("storage.hintDockerData")},
        {QStringLiteral("npm-cache"), QStringLiteral("storage.hintPackageCacheSafe")},
        {QStringLiteral("yarn-cache"), QStringLiteral("storage.hintPackageCacheSafe")},
        {QStringLiteral("pnpm-store"), QStringLiteral("storage.hintPackageCacheSafe")},
        {QStringLiteral("pip-cache"), QStringLiteral("storage.hintPackageCacheSafe")},
        {QStringLiteral("brew-cellar-arm"), QStringLiteral("storage.hintBrewCellar")},
        {QStringLiteral("brew-cellar-intel"), QStringLiteral("storage.hintBrewCellar")},
        {QStringLiteral("brew-caches"), QStringLiteral("storage.hintBrewCaches")},
        {QStringLiteral("cargo-cache"), QStringLiteral("storage.hintCargoCache")},
        {QStringLiteral("cocoapods-cache"), QStringLiteral("storage.hintCocoapodsCaches")},
        {QStringLiteral("cocoapods-repos"), QStringLiteral("storage.hintCocoapodsCaches")},
    };
    const auto it = hints.find(id);
    if (it == hints.end()) return std::nullopt;
    return it->second;
}

QString explanationText(const DetectedWorkflowSource& source)
{
    const QString key = QStringLiteral("workflow.source.") + source.definition.id;
    // A folder the user added has no text in the tables: its notes, else that it is a custom folder.
    if (!L10n::englishTemplate(LanguageManager::shared(), key)) {
        return source.definition.explanation.isEmpty() ? L10n::string(QStringLiteral("storage.customFolder"))
                                                       : source.definition.explanation;
    }
    QString text = L10n::string(key);
    if (const auto hint = sourceHintKey(source.definition.id)) text += QStringLiteral(". ") + L10n::string(*hint);
    return text;
}

bool offersSubfolders(const DetectedWorkflowSource& source) { return source.sizeBytes > 100'000'000; }

bool SubfolderListState::toggle()
{
    expanded = !expanded;
    if (expanded && !subfolders) {
        loading = true;
        return true;
    }
    return false;
}

void SubfolderListState::loaded(std::vector<Subfolder> list)
{
    subfolders = std::move(list);
    loading = false;
}

// ---- Guidance and commands ----

std::optional<DetectedWorkflowSource> derivedDataSource(const DetectedWorkflow& workflow)
{
    if (workflow.id != QLatin1String("xcode")) return std::nullopt;
    for (const DetectedWorkflowSource& s : workflow.sources)
        if (s.definition.id == QLatin1String("xcode-derived"))
            return s.sizeBytes > 100'000'000 ? std::optional<DetectedWorkflowSource>(s) : std::nullopt;
    return std::nullopt;
}

CommandRowState commandRowState(bool isRunning, bool hasResult, bool showingConfirmation)
{
    if (isRunning) return CommandRowState::running;
    if (hasResult) return CommandRowState::finished;
    return showingConfirmation ? CommandRowState::confirming : CommandRowState::idle;
}

QString commandConfirmationMessage(const QString& name, const QString& description)
{
    return name + QStringLiteral("\n\n") + description + QStringLiteral("\n\n") + tr("storage.actionMayTakeMoment");
}

void WorkflowCommandState::started(const QString& commandId) { runningCommandId = commandId; }

void WorkflowCommandState::finished(const QString& commandId, CommandResult result)
{
    commandResult = std::move(result);
    if (runningCommandId == commandId) runningCommandId.reset();
}

bool WorkflowCommandState::isRunning(const QString& commandId) const { return runningCommandId == commandId; }

std::optional<CommandResult> WorkflowCommandState::resultFor(const QString& commandId) const
{
    if (commandResult && commandResult->commandId == commandId) return commandResult;
    return std::nullopt;
}

}  // namespace tc
