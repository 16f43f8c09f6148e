// Pre-flight, execution and the platform actions of the quick-win engine.

#include "cleanup/engine/quick_win_engine.h"

#include "cleanup/engine/folder_measure.h"
#include "cleanup/engine/quick_win_tables.h"
#include "cleanup/model/saturating.h"
#include "core/l10n.h"
#include "core/trash_texts.h"
#include "monitoring/jobs/job_center.h"
#include "platform/path_safety.h"
#include "platform/path_text.h"
#include "platform/paths.h"
#include "platform/serial_offload.h"
#include "platform/serial_queue.h"
#include "platform/trash.h"
#include "platform/unique_fd.h"
#include "storage/tree_walker.h"
#include "telemetry/workspace/desktop_tools.h"
#include "telemetry/workspace/desktop_workspace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tc {

namespace {

// This application's desktop-entry id (its bundle identifier on this platform).
constexpr const char* kOwnDesktopId = "com.morvavandel.TesmirControl";

QString lastComponent(const QString& path) { return QFileInfo(path).fileName(); }

QDateTime nowOf(const QuickWinServices& s) { return s.clock ? s.clock->now() : QDateTime::currentDateTimeUtc(); }

ToolEnvironment toolsOf(const QuickWinServices& s) { return s.tools ? *s.tools : ToolEnvironment::forHome(s.home); }

bool isDirectoryNoFollow(const QString& path)
{
    struct stat st {};
    return ::lstat(pathBytes(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Whether `path` lies strictly inside `home`, as written and once links are resolved.
bool isInsideHome(const QString& path, const QString& home)
{
    if (home.isEmpty() || !path.startsWith(home + QLatin1Char('/'))) return false;
    const QString realHome = QFileInfo(home).canonicalFilePath();
    const QString realPath = resolvedAsFarAsItExists(path);
    return !realHome.isEmpty() && realPath.startsWith(realHome + QLatin1Char('/'));
}

QString cacheFolderOf(const QuickWinServices& s, const QString& toolId)
{
    const auto folder = cacheFolderForTool(toolId);
    if (!folder || s.home.isEmpty() || folder->linuxPlace.isEmpty()) return {};
    const ToolEnvironment tools = toolsOf(s);
    const QString path = tools.resolve(folder->linuxPlace);
    // What a quick win empties into the Trash stays inside the home folder, wherever a variable points the tool, and
    // is never one of the user's own places (a variable naming Documents, the data home, the home folder itself).
    if (!isInsideHome(path, QDir::cleanPath(s.home))) return {};
    if (UserPlaces(tools).reachedByCachePlace(path, {folder->linuxPlace})) return {};
    return path;
}

CacheInfo cacheInfoOf(const QuickWinServices& s, const QString& toolId)
{
    const QString folder = cacheFolderOf(s, toolId);
    if (folder.isEmpty() || !isDirectoryNoFollow(folder)) return {};
    CacheInfo info;
    info.bytes = allocatedTreeSize(folder);
    qint64 count = 0;
    if (listDirectoryNames(folder, [&count](const QString&) { ++count; })) info.entryCount = count;
    return info;
}

// The folder every path a quick win moves lies below: the Trash reaches the item from it, never through a link.
QByteArray homeStart(const QuickWinServices& s) { return pathBytes(QDir::cleanPath(s.home)); }

// Moves the item at `path` to the Trash through the one Trash helper: its folder is opened from the home folder one
// name at a time, the item is checked there (without following a link at it) and moved relative to that descriptor.
TrashMove trashPath(const QuickWinServices& s, const QString& path)
{
    if (s.home.isEmpty()) return {};
    return DesktopTrash::system().moveItem({pathBytes(path), homeStart(s)});
}

// `name` is what the receipt's Undo calls the item, `path` what a failure names.
void countMove(CacheCleanOutcome& outcome, const TrashMove& move, const QString& name, const QString& path)
{
    if (move.moved) {
        appendTrashed(outcome.trashed, name, move.record);
        outcome.bytesMoved = saturatingAdd(outcome.bytesMoved, move.bytes.value_or(0));
        ++outcome.movedCount;
    } else if (move.keptForMount()) {
        ++outcome.skippedCount;
        if (outcome.firstReason.isEmpty()) outcome.firstReason = shownReason(move);
    } else {
        ++outcome.failedCount;
        if (outcome.firstReason.isEmpty()) outcome.firstReason = shownReason(move);
        outcome.failures.push_back({path, shownReason(move)});
    }
}

CacheCleanOutcome cleanCacheOf(const QuickWinServices& s, const QString& toolId)
{
    const auto definition = cacheFolderForTool(toolId);
    const QString folder = cacheFolderOf(s, toolId);
    if (!definition || folder.isEmpty() || hasControlCharacter(folder) || !isDirectoryNoFollow(folder)) return {};
    // Emptied entry by entry, a user's place inside the folder (a data home set below it) stays where it is.
    if (!definition->removeFolderItself)
        return moveCacheEntriesToTrash(folder, s.home, KeptFolders(UserPlaces(toolsOf(s))));
    CacheCleanOutcome outcome;
    countMove(outcome, trashPath(s, folder), lastComponent(folder), folder);
    return outcome;
}

bool runsAs(const Workspace& workspace, qint32 pid, const QString& bundleId)
{
    for (const auto& app : workspace.runningApplications())
        if (app.pid == pid && app.bundleIdentifier && *app.bundleIdentifier == bundleId) return true;
    return false;
}

bool quitAppWith(const QuickWinServices& s, const QString& bundleId, std::optional<qint32> pid)
{
    if (!s.workspace || !s.terminator || bundleId.isEmpty() || hasControlCharacter(bundleId)) return false;
    if (s.ownBundleId && *s.ownBundleId == bundleId) return false;
    if (pid && (*pid <= 0 || isOwnProcess(s, *pid))) return false;
    std::optional<qint32> target;
    for (const auto& app : s.workspace->runningApplications()) {
        if (!app.bundleIdentifier || *app.bundleIdentifier != bundleId) continue;
        if (pid && app.pid != *pid) continue;
        if (isOwnProcess(s, app.pid)) continue;
        target = app.pid;  // without a pid only the first instance is asked
        break;
    }
    if (!target) return false;
    // Checked again once the process handle is held: the pid may have been reused since the table was read.
    const Workspace* workspace = s.workspace;
    return s.terminator->requestTermination(
        *target, [workspace, t = *target, bundleId] { return runsAs(*workspace, t, bundleId); });
}

// A settings pane opens the desktop's page that stands for it, where one is installed; other panes do not
// exist here and nothing is opened.
bool openSettingsUrl(const QuickWinServices& s, const QString& url)
{
    const auto tool = desktopToolForAddress(url);
    return tool && s.desktopTools && s.desktopTools->open(*tool);
}

// The settings quick win's item, named after what it opens here: the desktop's network or power settings page,
// else its settings as a whole (which nothing opens for panes without a page of their own).
QString settingsItemName(const QString& pane)
{
    const std::optional<DesktopTool> tool = desktopToolForAddress(settingsPaneUrl(pane));
    if (tool == DesktopTool::networkSettings) return QStringLiteral("Network Settings");
    if (tool == DesktopTool::powerSettings) return QStringLiteral("Power Settings");
    if (tool == DesktopTool::systemMonitor) return QStringLiteral("System Monitor");
    if (tool == DesktopTool::firewallSettings) return QStringLiteral("Firewall Settings");
    return QStringLiteral("Settings");
}

bool canOpenTool(const QuickWinServices& s, DesktopTool tool)
{
    return s.desktopTools && s.desktopTools->isAvailable(tool);
}

bool runCustom(const QuickWinServices& s, const QString& id)
{
    if (id == QLatin1String("open_activity_monitor"))
        return s.desktopTools && s.desktopTools->open(DesktopTool::systemMonitor);
    if (id == QLatin1String("open_storage_management"))
        return openSettingsUrl(s, QString::fromLatin1(kStorageSettingsUrl));
    return false;
}

struct PreflightParts {
    std::vector<AffectedItem> items;
    QStringList warnings;
};

PreflightParts preflightParts(const QuickWinServices& s, const QuickWinAction& action)
{
    PreflightParts p;
    const auto item = [](QString name, std::optional<QString> path, std::optional<qint64> size, AffectedItemType type) {
        return AffectedItem{QUuid::createUuid(), std::move(name), std::move(path), size, type};
    };
    std::visit(
        [&](const auto& a) {
            using T = std::decay_t<decltype(a)>;
            if constexpr (std::is_same_v<T, QuickWinAction::MoveToTrash>) {
                for (const QString& path : a.paths)
                    p.items.push_back(
                        item(lastComponent(path), path, allocatedTreeSize(path),
                             isDirectoryNoFollow(path) ? AffectedItemType::folder : AffectedItemType::file));
                if (a.paths.size() > 10)
                    p.warnings << L10n::format(QStringLiteral("preflight.warning.manyItems"),
                                               {L10n::arg(qint64(a.paths.size()))});
            } else if constexpr (std::is_same_v<T, QuickWinAction::QuitApp>) {
                p.items.push_back(item(a.name, std::nullopt, std::nullopt, AffectedItemType::app));
                p.warnings << L10n::format(QStringLiteral("preflight.warning.unsavedWork"), {L10n::arg(a.name)});
            } else if constexpr (std::is_same_v<T, QuickWinAction::RevealInFinder>) {
                p.items.push_back(item(lastComponent(a.path), a.path, std::nullopt, AffectedItemType::folder));
            } else if constexpr (std::is_same_v<T, QuickWinAction::OpenSystemPreference>) {
                p.items.push_back(item(settingsItemName(a.pane), std::nullopt, std::nullopt, AffectedItemType::app));
            } else if constexpr (std::is_same_v<T, QuickWinAction::CleanCache>) {
                const CacheInfo info = cacheInfoOf(s, a.toolId);
                p.items.push_back(item(a.toolId, std::nullopt, info.bytes, AffectedItemType::cache));
                if (info.entryCount > 100)
                    p.warnings << L10n::format(QStringLiteral("preflight.warning.manyCachedFiles"),
                                               {L10n::arg(qint64(info.entryCount))});
            } else {
                p.items.push_back(item(a.id, std::nullopt, std::nullopt, AffectedItemType::folder));
            }
        },
        action.payload);
    return p;
}

struct ActionOutcome {
    ActionReceiptStatus status = ActionReceiptStatus::success;
    std::vector<ReceiptItem> items;
    ReceiptImpact impact;
    bool movedToTrash = false;  // at least one item went to the Trash
    std::vector<TrashedItem> trashed;  // what went there, with where each went
};

ReceiptItem receiptItem(QString name, std::optional<QString> path, std::optional<qint64> size, ReceiptItemStatus st,
                        std::optional<QString> reason = std::nullopt)
{
    return ReceiptItem{QUuid::createUuid(), std::move(name), std::move(path), size, st, std::move(reason)};
}

// One handled item without a path or size: processed on success, failed otherwise.
void singleOutcome(ActionOutcome& o, const QString& name, std::optional<QString> path, bool ok)
{
    o.items.push_back(receiptItem(name, std::move(path), std::nullopt,
                                  ok ? ReceiptItemStatus::processed : ReceiptItemStatus::failed));
    (ok ? o.impact.itemsProcessed : o.impact.itemsFailed) = 1;
    o.status = ok ? ActionReceiptStatus::success : ActionReceiptStatus::failed;
}

ActionOutcome runAction(const QuickWinServices& s, const QuickWinAction& action)
{
    ActionOutcome o;
    std::visit(
        [&](const auto& a) {
            using T = std::decay_t<decltype(a)>;
            if constexpr (std::is_same_v<T, QuickWinAction::MoveToTrash>) {
                for (const QString& path : a.paths) {
                    const qint64 measured = allocatedTreeSize(path);
                    const TrashMove move = trashPath(s, path);
                    const bool moved = move.moved;
                    // What moved is what the move measured on its way (a link: the link alone, never what it
                    // points to); an item left in place keeps the size measured before.
                    const qint64 size = moved ? move.bytes.value_or(measured) : measured;
                    ReceiptItem entry = receiptItem(lastComponent(path), path, size,
                                                    moved                 ? ReceiptItemStatus::processed
                                                    : move.keptForMount() ? ReceiptItemStatus::skipped
                                                                          : ReceiptItemStatus::failed);
                    if (!moved) entry.reason = shownReason(move);
                    o.items.push_back(std::move(entry));
                    if (moved) {
                        appendTrashed(o.trashed, lastComponent(path), move.record);
                        ++o.impact.itemsProcessed;
                        o.impact.bytesFreed = saturatingAdd(o.impact.bytesFreed, size);
                    } else if (move.keptForMount()) {
                        ++o.impact.itemsSkipped;
                    } else {
                        ++o.impact.itemsFailed;
                    }
                }
                o.movedToTrash = o.impact.itemsProcessed > 0;
                if (o.impact.itemsFailed == 0 && o.impact.itemsSkipped == 0)
                    o.status = ActionReceiptStatus::success;
                else if (o.impact.itemsProcessed > 0)
                    o.status = ActionReceiptStatus::partialSuccess;
                else
                    o.status = ActionReceiptStatus::failed;
            } else if constexpr (std::is_same_v<T, QuickWinAction::QuitApp>) {
                singleOutcome(o, a.name, std::nullopt, quitAppWith(s, a.bundleId, a.pid));
            } else if constexpr (std::is_same_v<T, QuickWinAction::RevealInFinder>) {
                const bool shown = s.revealer && s.revealer->reveal(a.path);
                singleOutcome(o, lastComponent(a.path), a.path, shown);
            } else if constexpr (std::is_same_v<T, QuickWinAction::OpenSystemPreference>) {
                singleOutcome(o, settingsItemName(a.pane), std::nullopt, openSettingsUrl(s, settingsPaneUrl(a.pane)));
            } else if constexpr (std::is_same_v<T, QuickWinAction::CleanCache>) {
                const CacheCleanOutcome clean = cleanCacheOf(s, a.toolId);
                if (clean.movedCount > 0) {
                    ReceiptItem entry =
                        receiptItem(a.toolId, std::nullopt, clean.bytesMoved, ReceiptItemStatus::processed);
                    if (!clean.firstReason.isEmpty()) entry.reason = clean.firstReason;
                    o.items.push_back(std::move(entry));
                    o.impact.bytesFreed = clean.bytesMoved;
                    o.trashed = clean.trashed;
                    o.impact.itemsProcessed = 1;
                    o.impact.itemsFailed = clean.failedCount;
                    o.impact.itemsSkipped = clean.skippedCount;
                    o.movedToTrash = true;
                    // Each entry that stayed is named with why, so the job and the receipt can say which.
                    for (const TrashFailure& f : clean.failures) {
                        ReceiptItem failed = receiptItem(lastComponent(f.name), f.name, qint64(0),
                                                         ReceiptItemStatus::failed);
                        failed.reason = f.reason;
                        o.items.push_back(std::move(failed));
                    }
                    o.status = clean.failedCount == 0 && clean.skippedCount == 0 ? ActionReceiptStatus::success
                                                                                 : ActionReceiptStatus::partialSuccess;
                } else {
                    ReceiptItem entry = receiptItem(a.toolId, std::nullopt, qint64(0), ReceiptItemStatus::skipped);
                    if (!clean.firstReason.isEmpty()) entry.reason = clean.firstReason;
                    o.items.push_back(std::move(entry));
                    for (const TrashFailure& f : clean.failures) {
                        ReceiptItem failed = receiptItem(lastComponent(f.name), f.name, qint64(0),
                                                         ReceiptItemStatus::failed);
                        failed.reason = f.reason;
                        o.items.push_back(std::move(failed));
                    }
                    o.impact.itemsFailed = clean.failedCount;
                    o.impact.itemsSkipped = 1;
                    o.status = ActionReceiptStatus::failed;
                }
            } else {
                singleOutcome(o, a.id, std::nullopt, runCustom(s, a.id));
            }
        },
        action.payload);
    return o;
}

Task<ActionPreflight> preflightTask(QuickWinServices services, std::shared_ptr<SerialQueue> queue, QuickWin win)
{
    auto work = [services, action = win.action] { return preflightParts(services, action); };
    PreflightParts parts = co_await onSerialQueue(queue, std::move(work));
    ActionPreflight preflight;
    preflight.actionTitle = win.title;
    preflight.description = win.description;
    preflight.safetyTier = win.safetyTier;
    preflight.estimatedImpact = win.impact;
    preflight.itemsToProcess = std::move(parts.items);
    preflight.warnings = std::move(parts.warnings);
    co_return preflight;
}

Task<ActionReceipt> executeTask(QuickWinServices services, std::shared_ptr<SerialQueue> queue, QuickWin win)
{
    const QDateTime started = nowOf(services);
    const bool trashKind = std::holds_alternative<QuickWinAction::MoveToTrash>(win.action.payload) ||
                           std::holds_alternative<QuickWinAction::CleanCache>(win.action.payload);
    // A move to the Trash is listed in the job centre and ends there as its receipt says (failed, naming the items
    // and why, when any did not move).
    const QUuid jobId =
        trashKind && services.jobs ? services.jobs->beginExternalJob(JobKind::cleanup, win.title, {}) : QUuid();
    auto work = [services, action = win.action] { return runAction(services, action); };
    ActionOutcome outcome = co_await onSerialQueue(queue, std::move(work));
    const QDateTime ended = nowOf(services);

    ActionReceipt receipt;
    receipt.actionTitle = win.title;
    receipt.executedAt = started;
    receipt.status = outcome.status;
    receipt.itemsAffected = std::move(outcome.items);
    receipt.totalImpact = outcome.impact;
    receipt.totalImpact.memoryFreed = 0;
    if (!jobId.isNull()) {
        const std::optional<QString> failure = jobFailureReason(receipt);
        services.jobs->finish(jobId, failure ? JobState::failed : JobState::completed, failure);
    }
    // Undo means restoring from the Trash: offered only when something went there.
    if (trashKind && outcome.movedToTrash) {
        receipt.trashed = std::move(outcome.trashed);
        receipt.undoAvailable = true;
        receipt.undoExpiresAt = ended.addSecs(QuickWinEngine::kUndoSeconds);
    }
    co_return receipt;
}

template <class T> Task<T> queued(std::shared_ptr<SerialQueue> queue, std::function<T()> work)
{
    T value = co_await onSerialQueue(queue, std::move(work));
    co_return value;
}

}  // namespace

CacheCleanOutcome moveCacheEntriesToTrash(const QString& folder, const QString& home, const KeptFolders& keep)
{
    CacheCleanOutcome outcome;
    if (home.isEmpty()) return outcome;
    // The entries are listed and moved through one descriptor of the checked folder, names as bytes.
    const QByteArray folderBytes = pathBytes(folder);
    TrashRefusal why = TrashRefusal::none;
    const UniqueFd dir = openFolderToEmpty(folderBytes, pathBytes(QDir::cleanPath(home)), &why);
    if (dir.get() < 0) {
        outcome.firstReason = shownTrashRefusal(why);
        return outcome;
    }
    DirListing listing;
    if (!listing.read(dir.get())) return outcome;
    TrashOptions options;
    options.deferDurability = true;
    for (const auto& entry : listing.entries()) {
        const QByteArray name(entry.name.data(), static_cast<qsizetype>(entry.name.size()));
        struct stat st {};
        if (!keep.empty() && ::fstatat(dir.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISDIR(st.st_mode) && keep.keeps(st.st_dev, st.st_ino)) {
            ++outcome.keptCount;
            continue;
        }
        countMove(outcome, DesktopTrash::system().moveAt(dir.get(), folderBytes, name, options), pathText(name),
                  folder + QLatin1Char('/') + pathText(name));
    }
    DesktopTrash::system().makeDurable();
    return outcome;
}

QuickWinServices QuickWinServices::system()
{
    QuickWinServices s;
    s.workspace = &DesktopWorkspace::shared();
    s.terminator = &systemApplicationTerminator();
    s.revealer = &systemFileRevealer();
    s.clock = &Clock::system();
    s.home = Paths::system().home();
    s.tools = ToolEnvironment::system();
    s.ownBundleId = QString::fromLatin1(kOwnDesktopId);
    s.ownPid = ::getpid();
    s.desktopTools = &DesktopTools::system();
    s.jobs = &JobCenter::shared();
    return s;
}

QuickWinEngine::QuickWinEngine(QuickWinServices services)
    : services_(std::move(services)),
      queue_(std::make_shared<SerialQueue>(QStringLiteral("com.tesmircontrol.quickwins"), QoS::userInitiated))
{}

QuickWinEngine::~QuickWinEngine() = default;

ToolEnvironment QuickWinEngine::toolEnvironment() const { return toolsOf(services_); }

Task<ActionPreflight> QuickWinEngine::preflight(QuickWin win) const
{
    return preflightTask(services_, queue_, std::move(win));
}

Task<ActionReceipt> QuickWinEngine::execute(QuickWin win) const
{
    return executeTask(services_, queue_, std::move(win));
}

bool QuickWinEngine::quitApp(const QString& bundleId, std::optional<qint32> pid) const
{
    return quitAppWith(services_, bundleId, pid);
}

bool QuickWinEngine::waitForAppEnd(qint32 pid, int timeoutMs) const
{
    return services_.terminator && services_.terminator->waitForEnd(pid, timeoutMs);
}

bool isOwnProcess(const QuickWinServices& services, qint64 pid)
{
    return pid > 0 && (pid == qint64(::getpid()) || pid == services.ownPid);
}

std::optional<qint32> processPid(qint32 pid)
{
    if (pid <= 0) return std::nullopt;
    return pid;
}

bool QuickWinEngine::openSystemSettingsPane(const QString& pane) const
{
    return openSettingsUrl(services_, settingsPaneUrl(pane));
}
bool QuickWinEngine::openActivityMonitor() const
{
    return runCustom(services_, QStringLiteral("open_activity_monitor"));
}
bool QuickWinEngine::openBatterySettings() const
{
    return openSettingsUrl(services_, QString::fromLatin1(kBatterySettingsUrl));
}
bool QuickWinEngine::openNetworkSettings() const
{
    return openSettingsUrl(services_, QString::fromLatin1(kNetworkSettingsUrl));
}
bool QuickWinEngine::openStorageManagement() const
{
    return runCustom(services_, QStringLiteral("open_storage_management"));
}
bool QuickWinEngine::canOpenActivityMonitor() const { return canOpenTool(services_, DesktopTool::systemMonitor); }
bool QuickWinEngine::canOpenBatterySettings() const { return canOpenTool(services_, DesktopTool::powerSettings); }
bool QuickWinEngine::canOpenNetworkSettings() const { return canOpenTool(services_, DesktopTool::networkSettings); }
bool QuickWinEngine::canOpenSettingsAddress(const QString& address) const
{
    const std::optional<DesktopTool> tool = desktopToolForAddress(address);
    return tool && canOpenTool(services_, *tool);
}

qint64 QuickWinEngine::directorySize(const QString& path) { return allocatedTreeSize(path); }

CacheInfo QuickWinEngine::cacheInfoNow(const QString& toolId) const { return cacheInfoOf(services_, toolId); }

CacheCleanOutcome QuickWinEngine::cleanCacheNow(const QString& toolId) const { return cleanCacheOf(services_, toolId); }

Task<CacheInfo> QuickWinEngine::cacheInfo(QString toolId) const
{
    const QuickWinServices s = services_;
    std::function<CacheInfo()> work = [s, toolId] { return cacheInfoOf(s, toolId); };
    return queued<CacheInfo>(queue_, std::move(work));
}

Task<qint64> QuickWinEngine::cleanCache(QString toolId) const
{
    const QuickWinServices s = services_;
    std::function<qint64()> work = [s, toolId] { return cleanCacheOf(s, toolId).bytesMoved; };
    return queued<qint64>(queue_, std::move(work));
}

QString QuickWinEngine::cacheFolderPath(const QString& toolId) const { return cacheFolderOf(services_, toolId); }

}  // namespace tc
