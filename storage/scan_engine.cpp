#include "storage/scan_engine.h"

#include "core/format.h"
#include "core/logger.h"
#include "platform/clock.h"
#include "platform/file_identity.h"
#include "platform/path_text.h"
#include "platform/paths.h"
#include "storage/scan_persistence.h"
#include "storage/storage_growth_tracker.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QUuid>

#include <algorithm>
#include <future>
#include <limits>
#include <mutex>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace tc {
namespace {

QString scanKey() { return QStringLiteral("scanId"); }

void logScan(LogLevel level, const QString& message, LogMetadata metadata)
{
    TesmirLogger::shared().log(level, LogCategory::scan, message, std::move(metadata));
}

double secondsSince(const QDateTime& start, const QDateTime& now)
{
    return static_cast<double>(now.toMSecsSinceEpoch() - start.toMSecsSinceEpoch()) / 1000.0;
}

bool isExistingDirectory(const QString& path)
{
    struct stat st {};
    const QByteArray encoded = pathBytes(path);
    return ::stat(encoded.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Whether a catalogue folder below the home folder really lies there once links are resolved: a folder that
// is (or passes through) a link leading out of the home folder is not this user's build data and is never
// walked (a "~/.cargo" linked to "/" would otherwise walk the whole machine).
bool resolvesInsideHome(const QString& path, const QString& home)
{
    const QString realHome = QFileInfo(home).canonicalFilePath();
    const QString realPath = QFileInfo(path).canonicalFilePath();
    if (realHome.isEmpty() || realPath.isEmpty()) return false;
    return realPath.startsWith(realHome + QLatin1Char('/'));
}

bool isBelow(const QString& path, const QString& home)
{
    return !home.isEmpty() && path.startsWith(home + QLatin1Char('/'));
}

std::optional<qint64> sizeAt(const std::optional<StorageHistory>& entry, const QString& path)
{
    if (!entry) return std::nullopt;
    const auto it = entry->folderSizes.constFind(path);
    if (it == entry->folderSizes.constEnd()) return std::nullopt;
    return it.value();
}

void sortBySizeDescending(std::vector<DetectedWorkflowSource>& sources)
{
    std::stable_sort(
        sources.begin(), sources.end(),
        [](const DetectedWorkflowSource& a, const DetectedWorkflowSource& b) { return a.sizeBytes > b.sizeBytes; });
}

}  // namespace

struct ScanEngine::Impl {
    Impl(ToolEnvironment e, ScanPersistence& p, SourceRegistry& r, StorageGrowthTracker& t, const Clock& c,
         WorkflowScanner s)
        : tools(std::move(e)), home(tools.home()), persistence(p), registry(r), tracker(t), clock(c), scanner(s)
    {}

    const ToolEnvironment tools;
    const QString home;
    ScanPersistence& persistence;
    SourceRegistry& registry;
    StorageGrowthTracker& tracker;
    const Clock& clock;
    const WorkflowScanner scanner;
    SerialQueue queue{QStringLiteral("com.tesmircontrol.scanengine"), QoS::defaultQoS};
    State state;  // on `queue` only
    // The store steps of completed scans, one after another in the order the scans completed. Declared last:
    // destroyed first, it still runs what is queued while everything it uses exists.
    SerialQueue storeQueue{QStringLiteral("com.tesmircontrol.scanengine.store"), QoS::userInitiated};

    mutable std::mutex hookMutex;
    PhaseHook hook;
    CompletionHook completionHook;  // main thread only

    void runHook(const QString& scanId, ScanPhase phase) const
    {
        PhaseHook h;
        {
            std::lock_guard lock(hookMutex);
            h = hook;
        }
        if (h) h(scanId, phase);
    }
};

ScanEngine::ScanEngine(QString home, ScanPersistence& persistence, SourceRegistry& registry,
                       StorageGrowthTracker& tracker, const Clock& clock, WorkflowScanner scanner)
    : ScanEngine(ToolEnvironment::forHome(home), persistence, registry, tracker, clock, scanner)
{}

ScanEngine::ScanEngine(ToolEnvironment tools, ScanPersistence& persistence, SourceRegistry& registry,
                       StorageGrowthTracker& tracker, const Clock& clock, WorkflowScanner scanner)
    : d_(std::make_unique<Impl>(std::move(tools), persistence, registry, tracker, clock, scanner))
{}

ScanEngine::~ScanEngine() = default;

ScanEngine& ScanEngine::shared()
{
    static ScanEngine* engine =
        new ScanEngine(ToolEnvironment::system(), ScanPersistence::shared(), SourceRegistry::shared(),
                       StorageGrowthTracker::shared(), Clock::system());
    return *engine;
}

ScanEngine::State ScanEngine::state() const
{
    return d_->queue.sync([this] { return d_->state; });
}

void ScanEngine::setPhaseHook(PhaseHook hook)
{
    std::lock_guard lock(d_->hookMutex);
    d_->hook = std::move(hook);
}

void ScanEngine::setCompletionHook(CompletionHook hook) { d_->completionHook = std::move(hook); }

// ---- state operations, each one synchronous step on the engine's queue ----

void ScanEngine::beginScan(const QString& scanId)
{
    d_->queue.sync([&] {
        State& s = d_->state;
        if (s.isScanning) {
            logScan(LogLevel::info, QStringLiteral("Cancelling previous scan for new scan"),
                    {{QStringLiteral("previousScanId"), s.activeScanId.value_or(QStringLiteral("unknown"))},
                     {QStringLiteral("newScanId"), scanId}});
        }
        s.isScanning = true;
        s.activeScanId = scanId;
        s.scanCancelled = false;
    });
}

bool ScanEngine::isScanActive(const QString& scanId) const
{
    return d_->queue.sync([&] {
        const State& s = d_->state;
        return !s.scanCancelled && s.activeScanId && *s.activeScanId == scanId;
    });
}

void ScanEngine::finishScan(const QString& scanId)
{
    d_->queue.sync([&] {
        State& s = d_->state;
        if (s.activeScanId && *s.activeScanId == scanId) s.isScanning = false;
    });
}

void ScanEngine::markScanCompleted(const QString& scanId)
{
    d_->queue.sync([&] {
        State& s = d_->state;
        s.lastDeepScanTime = d_->clock.now();
        // Only the scan that owns the engine releases it: a newer scan that began meanwhile keeps running.
        if (s.activeScanId && *s.activeScanId == scanId) {
            s.isScanning = false;
            s.activeScanId.reset();
        }
    });
}

void ScanEngine::cancelScan()
{
    d_->queue.sync([&] {
        State& s = d_->state;
        if (!s.isScanning) return;
        s.scanCancelled = true;
        logScan(LogLevel::info, QStringLiteral("Scan cancelled"),
                {{scanKey(), s.activeScanId.value_or(QStringLiteral("unknown"))}});
    });
}

// ---- the scan ----

Task<void> ScanEngine::progressiveScan(bool force, EventSink onEvent)
{
    const QString scanId = fmt::uuidString(QUuid::createUuid());

    if (!force) {
        const auto last = d_->queue.sync([this] { return d_->state.lastDeepScanTime; });
        if (last && secondsSince(*last, d_->clock.now()) < kDeepScanThrottleSeconds) {
            ScanPersistence* persistence = &d_->persistence;
            auto loadWork = [persistence](const CancelProbe&) { return persistence->loadSnapshot(); };
            std::optional<WorkflowSnapshot> stored =
                co_await runOffMainCancellable(QoS::userInitiated, std::move(loadWork));
            if (stored) {
                ScanResult result{{}, std::move(stored), true, 0, ScanPhase::complete, std::nullopt};
                Task<void> delivered = onEvent(ScanEvent{scanId, std::move(result), d_->clock.now()});
                co_await std::move(delivered);
                co_return;
            }
        }
    }

    beginScan(scanId);
    const QDateTime startedAt = d_->clock.now();
    logScan(LogLevel::info, QStringLiteral("Starting progressive scan"), {{scanKey(), scanId}});

    // Works are named locals, not temporaries of the co_await expression: g++ 12 mishandles the lifetime of
    // such temporaries when they own memory.
    auto fastWork = [this, scanId](const CancelProbe&) {
        d_->runHook(scanId, ScanPhase::fast);
        return detectWorkflows();
    };
    std::vector<DetectedWorkflow> fast = co_await runOffMainCancellable(QoS::userInitiated, std::move(fastWork));

    if (!isScanActive(scanId)) {
        logScan(LogLevel::info, QStringLiteral("Scan cancelled after fast phase"), {{scanKey(), scanId}});
        finishScan(scanId);
        co_return;
    }

    const double fastDuration = secondsSince(startedAt, d_->clock.now());
    logScan(LogLevel::debug, QStringLiteral("Fast phase completed"),
            {{scanKey(), scanId}, {QStringLiteral("duration"), fmt::fixed(fastDuration, 2)}});
    WorkflowSnapshot quick = d_->persistence.makeSnapshot(fast, ScanMode::quick);
    {
        ScanResult result{fast, std::move(quick), false, fastDuration, ScanPhase::fast, std::nullopt};
        Task<void> delivered = onEvent(ScanEvent{scanId, std::move(result), d_->clock.now()});
        co_await std::move(delivered);
    }

    auto deepInput = std::make_shared<std::vector<DetectedWorkflow>>(std::move(fast));
    auto deepWork = [this, scanId, deepInput](const CancelProbe&) {
        d_->runHook(scanId, ScanPhase::deep);
        return refineTopSubfolders(std::move(*deepInput), scanId);
    };
    std::vector<DetectedWorkflow> refined = co_await runOffMainCancellable(QoS::userInitiated, std::move(deepWork));

    if (!isScanActive(scanId)) {
        logScan(LogLevel::info, QStringLiteral("Scan cancelled after deep phase"), {{scanKey(), scanId}});
        finishScan(scanId);
        co_return;
    }

    const double totalDuration = secondsSince(startedAt, d_->clock.now());
    logScan(LogLevel::info, QStringLiteral("Progressive scan completed"),
            {{scanKey(), scanId}, {QStringLiteral("duration"), fmt::fixed(totalDuration, 2)}});
    if (d_->completionHook) {
        Task<void> hooked = d_->completionHook(scanId);
        co_await std::move(hooked);
    }
    markScanCompleted(scanId);

    // Storing encodes the whole history: done off the main thread before the last event, on one serial queue so
    // that the store steps of overlapping scans neither interleave nor change order.
    auto finalList = std::make_shared<const std::vector<DetectedWorkflow>>(std::move(refined));
    auto stored = std::make_shared<std::promise<WorkflowSnapshot>>();
    auto storedFuture = std::make_shared<std::future<WorkflowSnapshot>>(stored->get_future());
    d_->storeQueue.async([this, scanId, totalDuration, finalList, stored] {
        try {
            d_->runHook(scanId, ScanPhase::complete);
            stored->set_value(storeCompletedScan(*finalList, totalDuration, scanId));
        } catch (...) {
            stored->set_exception(std::current_exception());
        }
    });
    auto storeWork = [storedFuture](const CancelProbe&) { return storedFuture->get(); };
    WorkflowSnapshot deep = co_await runOffMainCancellable(QoS::userInitiated, std::move(storeWork));

    ScanResult result{*finalList, std::move(deep), false, totalDuration, ScanPhase::complete, std::nullopt};
    Task<void> delivered = onEvent(ScanEvent{scanId, std::move(result), d_->clock.now()});
    co_await std::move(delivered);
}

WorkflowSnapshot ScanEngine::storeCompletedScan(const std::vector<DetectedWorkflow>& refined, double duration,
                                                const QString& scanId)
{
    ScanPersistence& persistence = d_->persistence;
    const std::optional<WorkflowSnapshot> previous = persistence.loadSnapshot();
    WorkflowSnapshot snapshot = persistence.makeSnapshot(refined, ScanMode::deep);
    persistence.saveSnapshot(snapshot);
    ScanRun run;
    run.changes = ScanPersistence::detectChanges(previous, snapshot);
    run.id = fmt::uuidString(QUuid::createUuid());
    run.timestamp = d_->clock.now();
    run.duration = duration;
    run.mode = ScanMode::deep;
    run.scope = ScanScope::all;
    run.workflowCount = static_cast<qint64>(refined.size());
    for (const auto& w : refined) run.sourceCount += static_cast<qint64>(w.sources.size());
    run.totalSizeBytes = snapshot.totalSizeBytes;
    persistence.recordRun(run);
    logScan(LogLevel::debug, QStringLiteral("History recorded"),
            {{scanKey(), scanId}, {QStringLiteral("phase"), QStringLiteral("complete")}});
    recordGrowthHistory(refined);
    return snapshot;
}

std::vector<DetectedWorkflow> ScanEngine::detectWorkflows() const
{
    std::vector<DetectedWorkflow> detected;
    for (const auto& workflow : DeveloperWorkflow::catalogue()) {
        auto sources = measureWorkflowSources(workflow);
        if (!sources.empty()) detected.push_back(DetectedWorkflow{workflow.id, workflow, std::move(sources)});
    }

    const auto custom = d_->registry.loadCustomSources();
    if (!custom.empty()) {
        QSet<QString> usedIds;
        for (const auto& [group, members] : groupCustomSources(custom)) {
            auto sources = customSourceWorkflows(members);
            if (sources.empty()) continue;
            // Groups whose names differ only in case or spacing would share an id; later ones get "-2", "-3"...
            const QString baseId =
                QStringLiteral("custom-") + group.toLower().replace(QLatin1Char(' '), QLatin1Char('-'));
            QString id = baseId;
            for (int n = 2; usedIds.contains(id); ++n) id = baseId + QLatin1Char('-') + QString::number(n);
            usedIds.insert(id);
            DeveloperWorkflow workflow{id,
                                       group,
                                       QStringLiteral("folder.badge.person.crop"),
                                       WorkflowDomain::system,
                                       {},
                                       QStringLiteral("Custom: ") + group};
            detected.push_back(DetectedWorkflow{id, std::move(workflow), std::move(sources)});
        }
    }

    std::stable_sort(detected.begin(), detected.end(), [](const DetectedWorkflow& a, const DetectedWorkflow& b) {
        return a.totalSizeBytes() > b.totalSizeBytes();
    });
    return detected;
}

std::vector<DetectedWorkflowSource> ScanEngine::measureWorkflowSources(const DeveloperWorkflow& workflow) const
{
    const UserPlaces places(d_->tools);
    std::vector<DetectedWorkflowSource> sources;
    for (const auto& definition : workflow.sources) {
        if (d_->registry.isSourceDisabled(definition.id)) continue;
        QStringList candidates = definition.resolvedPaths(d_->tools);
        // An override replaces every candidate; measuring it once per candidate would count it several times.
        const auto overridePath = d_->registry.overridePath(definition.id);
        if (overridePath) candidates = QStringList{*overridePath};
        if (candidates.isEmpty()) continue;

        for (const QString& path : candidates) {
            if (!isExistingDirectory(path)) continue;
            // The user's own choice (an override, or a tool variable or XDG folder set outside the home folder) is
            // measured wherever it leads; a catalogue folder below home must stay there.
            const bool mustStayInHome = !overridePath && isBelow(path, d_->home);
            if (mustStayInHome && !resolvesInsideHome(path, d_->home)) continue;
            const qint64 size = d_->scanner.folderSize(path);
            if (size <= 0) continue;
            DetectedWorkflowSource source;
            source.id = catalogueSourceId(workflow.id, definition.id, path);
            source.definition = definition;
            source.path = path;
            source.sizeBytes = size;
            source.identity = identityOfPath(pathBytes(path));
            source.lastModified = lastModifiedDate(path);
            fillPastSizes(source);
            // A cache that is one of the user's own places (a variable naming Documents, an override) is shown with
            // the reason and never offered; an override is the user's path, named by no row.
            if (definition.semantics == SourceSemantics::regenerable)
                source.userPlace =
                    places.reachedByCachePlace(path, overridePath ? QStringList() : definition.linuxPlaces);
            sources.push_back(std::move(source));
        }
    }
    sortBySizeDescending(sources);
    return sources;
}

std::vector<DetectedWorkflowSource> ScanEngine::customSourceWorkflows(const std::vector<CustomSource>& custom) const
{
    std::vector<DetectedWorkflowSource> sources;
    for (const auto& c : custom) {
        if (!c.isEnabled) continue;
        if (!isExistingDirectory(c.path)) continue;
        const qint64 size = d_->scanner.folderSize(c.path);
        if (size <= 0) continue;
        DetectedWorkflowSource source;
        source.id = c.id;
        source.definition = WorkflowSourceDefinition{c.id,
                                                     c.name,
                                                     c.path,
                                                     true,
                                                     c.notes,  // the user's own notes; the screen says "custom folder" when there are none
                                                     SourceSemantics::mixed,
                                                     {},
                                                     false};
        source.path = c.path;
        source.sizeBytes = size;
        source.identity = identityOfPath(pathBytes(c.path));
        source.lastModified = lastModifiedDate(c.path);
        fillPastSizes(source);
        sources.push_back(std::move(source));
    }
    sortBySizeDescending(sources);
    return sources;
}

void ScanEngine::fillPastSizes(DetectedWorkflowSource& source) const
{
    StorageGrowthTracker& tracker = d_->tracker;
    source.previousSizeBytes = sizeAt(tracker.previousEntry(), source.path);
    source.size7DaysAgo = sizeAt(tracker.entryDaysAgo(7), source.path);
    source.size30DaysAgo = sizeAt(tracker.entryDaysAgo(30), source.path);
    source.size6MonthsAgo = sizeAt(tracker.entryDaysAgo(180), source.path);
    source.size1YearAgo = sizeAt(tracker.entryDaysAgo(365), source.path);
    source.averageBaseline7Days = tracker.averageWeeklyGrowth(30, source.path);
}

std::vector<DetectedWorkflow> ScanEngine::refineTopSubfolders(std::vector<DetectedWorkflow> workflows,
                                                              const QString& scanId) const
{
    for (auto& workflow : workflows) {
        if (!isScanActive(scanId)) {
            // The phase body runs on a pool thread, outside the scan's task, so it never sees that task cancelled.
            logScan(LogLevel::debug, QStringLiteral("Deep scan stopped"),
                    {{QStringLiteral("taskCancelled"), QStringLiteral("false")}});
            return workflows;
        }
        for (auto& source : workflow.sources) {
            if (source.sizeBytes > kDeepScanMinimumBytes)
                source.topSubfolders = d_->scanner.topSubfolders(source.path, kTopSubfolderLimit);
        }
    }
    return workflows;
}

void ScanEngine::recordGrowthHistory(const std::vector<DetectedWorkflow>& workflows)
{
    QMap<QString, qint64> sizes;
    for (const auto& w : workflows) {
        for (const auto& s : w.sources) sizes.insert(s.path, s.sizeBytes);
    }
    d_->tracker.record(freeBytes(d_->home), sizes);
}

std::vector<std::pair<QString, std::vector<CustomSource>>>
ScanEngine::groupCustomSources(const std::vector<CustomSource>& sources)
{
    std::vector<std::pair<QString, std::vector<CustomSource>>> groups;
    for (const auto& s : sources) {
        auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == s.groupName; });
        if (it == groups.end()) {
            groups.emplace_back(s.groupName, std::vector<CustomSource>{});
            it = groups.end() - 1;
        }
        it->second.push_back(s);
    }
    return groups;
}

QString ScanEngine::catalogueSourceId(const QString& workflowId, const QString& definitionId, const QString& path)
{
    quint64 hash = 14695981039346656037ULL;
    for (const char byte : path.toUtf8()) {
        hash ^= static_cast<unsigned char>(byte);
        hash *= 1099511628211ULL;
    }
    return workflowId + QLatin1Char('-') + definitionId + QLatin1Char('-') + QString::number(static_cast<qint64>(hash));
}

std::optional<QDateTime> ScanEngine::lastModifiedDate(const QString& path)
{
    struct stat st {};
    const QByteArray encoded = pathBytes(path);
    if (::lstat(encoded.constData(), &st) != 0) return std::nullopt;
    const qint64 ms = static_cast<qint64>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1'000'000;
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

qint64 ScanEngine::freeBytes(const QString& path)
{
    struct statvfs vfs {};
    const QByteArray encoded = pathBytes(path);
    if (path.isEmpty() || ::statvfs(encoded.constData(), &vfs) != 0) return 0;
    unsigned long long bytes = 0;
    if (__builtin_mul_overflow(static_cast<unsigned long long>(vfs.f_bavail),
                               static_cast<unsigned long long>(vfs.f_frsize), &bytes))
        return std::numeric_limits<qint64>::max();
    return bytes > static_cast<unsigned long long>(std::numeric_limits<qint64>::max())
               ? std::numeric_limits<qint64>::max()
               : static_cast<qint64>(bytes);
}

}  // namespace tc
