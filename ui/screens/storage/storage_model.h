#pragma once

// What the storage overview shows, worked out as pure functions: the disk state and the profile context, the
// order and focus of the developer workflows, the quick-action chips, the cleanable groups and their tiers,
// the receipts of Trash moves, the texts and colours of a workflow row and its source rows, and the states of
// the command rows. Texts are looked up through L10n (main thread); the views only draw the result.

#include "cleanup/commands/command_records.h"
#include "cleanup/model/action_receipt.h"
#include "cleanup/model/quick_win.h"
#include "platform/trash.h"
#include "storage/detected_workflow.h"
#include "telemetry/records/snapshot_records.h"
#include "ui/design/style/action_models.h"
#include "ui/design/style/tokens.h"
#include "ui/screens/common/home_path.h"

#include <QDateTime>
#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace tc {

struct OptimizationPolicy;
struct UserProfile;

// Which colour token an element takes; `opacity` applies on top.
enum class StorageTone {
    textPrimary,
    textSecondary,
    textTertiary,
    primary,
    success,
    warning,
    error,
    surface,
    surfaceSecondary
};
QColor toneColor(StorageTone tone, const DSColors& colors, double opacity = 1.0);

// ---- Disk state ----

// The disk telemetry of the snapshots' disk entry; none without one.
std::optional<DiskTelemetry> diskTelemetryOf(const std::map<Domain, TelemetrySnapshot>& snapshots);
// Its detected workflows in snapshot order (empty without disk telemetry; missing entries skipped).
std::vector<DetectedWorkflow> detectedWorkflowsOf(const std::optional<DiskTelemetry>& disk);

// What went to the Trash is no longer listed: the paths a receipt moved (its processed items), and the disk payload
// without them until a scan measures again: every workflow source and every listed folder at or below a moved
// path leaves, and a workflow left without sources leaves too.
QStringList movedPaths(const ActionReceipt& receipt);
std::optional<DiskTelemetry> withoutMoved(std::optional<DiskTelemetry> disk, const QStringList& moved);

struct DiskHealth {
    QString labelKey;  // "status.loading", "storage.healthy", "storage.normal", "storage.review"
    StorageTone tone = StorageTone::textSecondary;
};

struct DiskTile {
    QString titleKey;
    QString symbol;
    QString value;                    // byte text (MB and GB only)
    std::optional<QString> subtitle;  // none: the tile has no subtitle line; "" : the line is there, empty
};

struct DiskState {
    DiskHealth health;
    QString statusText;
    std::vector<DiskTile> tiles;  // total, used, free
    double usedFraction = 0;      // always within 0...1
    StorageTone barTone = StorageTone::textSecondary;
    int usedPercent = 0;
    int freePercent = 100;
};

// The share the user can still write, free / (used + free) as df counts it (DiskTelemetry::freeShare); none without
// telemetry or with totalBytes <= 0; a share that is not finite counts as none.
std::optional<double> freeShare(const std::optional<DiskTelemetry>& disk);
DiskState diskState(const std::optional<DiskTelemetry>& disk);

// The profile context line: none without workflows, or when the profile's expected cache size is not a
// finite value within the 64-bit integer range.
std::optional<QString> profileContextText(const std::vector<DetectedWorkflow>& workflows, const UserProfile& profile);

// ---- Developer workflows ----

// "7d", "30d", "6m", "1y" whatever the interface language: a period's name for object names and keys.
QString periodLabel(TimePeriod period);
// The period as shown, in the interface language ("7d", "30d", "6m", "1y" in English).
QString periodShownLabel(TimePeriod period);
// The history days a period needs for a complete baseline (7, 30, 180, 365).
qint64 requiredHistoryDays(TimePeriod period);

// Some entry of the profile's expected processes (lower-cased) is a substring of the workflow's name, or of
// its id, lower-cased.
bool workflowMatchesProfile(const DetectedWorkflow& workflow, const UserProfile& profile);
// Some prioritised id of the policy is a substring of the workflow's id (case-sensitive).
bool isPrioritisedWorkflow(const DetectedWorkflow& workflow, const OptimizationPolicy& policy);
// The list order: prioritised first, then by domain (developer, creative, media, system), then larger first.
std::vector<DetectedWorkflow> orderedWorkflows(std::vector<DetectedWorkflow> workflows,
                                               const OptimizationPolicy& policy);
// The workflow in focus: the largest profile match; else the largest positive growth over the period; else the
// largest workflow; none without workflows. The first one wins ties.
std::optional<QString> mostRelevantWorkflowId(const std::vector<DetectedWorkflow>& workflows, TimePeriod period,
                                              const UserProfile& profile);

// What the right side of the status row shows.
struct ScanStatusLine {
    enum class Kind { scanning, updated, noData } kind = Kind::noData;
    QString text;
    bool showsBaselineNote = false;  // "·" and "storage.collectingBaseline" after the updated text
};
ScanStatusLine scanStatusLine(bool isScanning, const std::optional<QString>& scanStatusText,
                              const std::optional<QString>& lastScanAgeText, qint64 historyDays, TimePeriod period);

// Which content the workflows section shows under its title.
enum class WorkflowsContent { emptyState, scanningCard, list };
WorkflowsContent workflowsContent(bool needsWorkflowScan, bool isScanning, bool hasWorkflows);

// ---- Quick actions ----

// In their own namespace: the dashboard has quick actions of its own.
namespace storage {

struct QuickAction {
    enum class Kind { reviewFocusWorkflow, scanNow, storageSettings, fixMissingPaths } kind = Kind::scanNow;
    std::optional<DetectedWorkflow> workflow;  // reviewFocusWorkflow only
    bool cancelsScan = false;                  // scanNow only: a scan runs, and the chip stops it

    QString id() const;
    QString title() const;
    QString icon() const;
    bool isPrimary() const;
};
// scan-now, storage-settings, then the review of the focus workflow, else fix-paths when overrides exist.
// While a scan runs, scan-now (the same chip, so it keeps its place and focus) cancels it.
std::vector<QuickAction> quickActions(const std::vector<DetectedWorkflow>& workflows,
                                      const std::optional<QString>& mostRelevantId, bool hasSourceOverrides,
                                      bool scanning = false);

}  // namespace storage

// ---- Safe to clean ----

DSSafetyTier dsTier(SafetyTier tier);
// The groups in the category order caches, logs, tempFiles, downloads, devTools, appSupport (stable: the
// engine's order within a category is kept). For display only.
std::vector<CleanableGroup> displayOrderedGroups(std::vector<CleanableGroup> groups);
// The groups of the safe tier, in the given order.
std::vector<CleanableGroup> safeGroups(const std::vector<CleanableGroup>& groups);
// Sum of the sizes of the safe-tier groups' items (saturating).
qint64 safeBytes(const std::vector<CleanableGroup>& groups);
// True when a clean request goes at once (safe tier); false when it asks first.
bool cleansAtOnce(CleanableCategory category);
QString categoryIcon(CleanableCategory category);
QString categoryLabel(CleanableCategory category);
QString categoryDetail(CleanableCategory category);

// The outcome of one attempted move. freedBytes: what the move freed as the move measured it, when that is known
// (an item that was a symbolic link went as the link: only the link's own size, never what was measured through
// it). An item a mount kept in place is skipped; reason: why an item did not move.
struct TrashAttempt {
    CleanableItem item;
    bool moved = false;
    std::optional<qint64> freedBytes = std::nullopt;
    bool skipped = false;
    std::optional<QString> reason = std::nullopt;
    std::optional<TrashRecord> record = std::nullopt;  // where a moved item went in the Trash (the receipt's Undo)
    bool gone = false;                                 // not moved as it was no longer there: the lists drop it
};
// The attempt of a move to the Trash that did `move`.
TrashAttempt trashAttempt(const CleanableItem& item, const TrashMove& move);
// The paths of the attempts that found their item no longer there.
QStringList gonePaths(const std::vector<TrashAttempt>& attempts);
// "Cleaning " + label (group), "Removing " + name (item job title), "Removed " + name (item receipt title).
QString groupJobTitle(CleanableCategory category);
QString itemJobTitle(const CleanableItem& item);
// The receipt's title of an item moved on its own ("Removed <name>").
QString itemReceiptTitle(const CleanableItem& item);
// A receipt of Trash moves: success, failed or partialSuccess (skipped items count as not done, with their reason);
// undo offered for an hour only when at least one item went to the Trash.
ActionReceipt trashReceipt(const QString& title, const std::vector<TrashAttempt>& attempts, const QDateTime& now);
// The item receipt's title is "Removed " + name whatever the outcome.
ActionReceipt itemReceipt(const CleanableItem& item, bool moved, const QDateTime& now);
ActionReceipt itemReceipt(const TrashAttempt& attempt, const QDateTime& now);

// Whether a listed path may go to the Trash, checked right before the move: an absolute path that exists
// (lstat, a link counts as itself) and is not "/", the home folder or a folder above the home folder.
bool trashTargetAllowed(const QString& path, const QString& home);

// Group progress before item i of n: i / max(n, 1).
double groupProgress(std::size_t index, std::size_t count);

// ---- Workflow row ----

QString deltaText(const DetectedWorkflow& workflow, TimePeriod period);
// The seven-day baseline text of a workflow or a source.
QString baselineText(qint64 baseline);
StorageTone rowBackgroundTone(bool hovered, bool mostRelevant);  // opacity 0.03 for primary
int growthStatusCode(WorkflowGrowthStatus status);
QString growthStatusIcon(WorkflowGrowthStatus status);
StorageTone growthStatusColor(WorkflowGrowthStatus status);
StorageTone growthDeltaColor(const DetectedWorkflow& workflow, TimePeriod period);
QString growthStatusLabel(WorkflowGrowthStatus status);

// ---- Source row ----

struct SourceChange {
    QString text;
    StorageTone tone = StorageTone::textSecondary;
};
std::optional<qint64> periodDelta(const DetectedWorkflowSource& source, TimePeriod period);
std::optional<SourceChange> sourceChangeText(const DetectedWorkflowSource& source, TimePeriod period);
// The hint key of a source definition id; none for ids without a hint.
std::optional<QString> sourceHintKey(const QString& definitionId);
QString explanationText(const DetectedWorkflowSource& source);
// Only folders above 100,000,000 bytes offer their subfolders.
bool offersSubfolders(const DetectedWorkflowSource& source);

// The subfolder list of one source row: measured once, kept when closed.
struct SubfolderListState {
    bool expanded = false;
    bool loading = false;
    std::optional<std::vector<Subfolder>> subfolders;

    // Flips the list; true when a measurement must start now.
    bool toggle();
    // A measurement finished (also when the list was closed meanwhile).
    void loaded(std::vector<Subfolder> list);
};

// ---- Guidance and commands ----

// The first "xcode-derived" source of the "xcode" workflow when it is above 100,000,000 bytes.
std::optional<DetectedWorkflowSource> derivedDataSource(const DetectedWorkflow& workflow);

enum class CommandRowState { idle, confirming, running, finished };
CommandRowState commandRowState(bool isRunning, bool hasResult, bool showingConfirmation);
QString commandConfirmationMessage(const QString& name, const QString& description);

// The running command and last result of one workflow row.
struct WorkflowCommandState {
    std::optional<QString> runningCommandId;
    std::optional<CommandResult> commandResult;

    void started(const QString& commandId);
    // A finished command clears the running mark only when it still names that command.
    void finished(const QString& commandId, CommandResult result);
    bool isRunning(const QString& commandId) const;
    std::optional<CommandResult> resultFor(const QString& commandId) const;
};

}  // namespace tc
