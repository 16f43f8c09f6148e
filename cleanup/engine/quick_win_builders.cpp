// The suggestion builders of the quick-win engine.

#include "cleanup/engine/quick_win_engine.h"

#include "cleanup/engine/quick_win_tables.h"
#include "cleanup/model/saturating.h"
#include "cleanup/policy/policy_rules.h"
#include "core/format.h"
#include "core/l10n.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <map>

namespace tc {

namespace {

// Empty policies' categories gate: ignored wins over enabled.
bool categoryAllowed(const OptimizationPolicy& policy, QuickWinCategory category)
{
    if (policy.ignoredAlertCategories.count(category)) return false;
    return policy.enabledQuickWinCategories.count(category) > 0;
}

QString lastComponent(const QString& path) { return QFileInfo(path).fileName(); }

// Whether a workflow source may be offered as a cache: regenerable, and not one of the user's own places (as the
// scan found it, and again now, with the row's own places).
bool offeredAsCache(const DetectedWorkflowSource& source, const UserPlaces& places)
{
    if (source.definition.semantics != SourceSemantics::regenerable || source.userPlace) return false;
    return !places.reachedByCachePlace(source.path, source.definition.linuxPlaces);
}

QString text(const char* key) { return L10n::string(QString::fromLatin1(key)); }
QString textWith(const char* key, const L10n::Arg& arg) { return L10n::format(QString::fromLatin1(key), {arg}); }

bool titleIsPrioritised(const QuickWin& win, const QStringList& targets)
{
    for (const QString& t : targets)
        if (win.title.contains(t, Qt::CaseInsensitive)) return true;
    return false;
}

// The whole part of a finite figure that fits 64 bits; none otherwise.
std::optional<qint64> wholePart(const std::optional<double>& value)
{
    if (!value) return std::nullopt;
    return fmt::truncToInt64(*value);
}

}  // namespace

std::vector<WorkspaceApplication> QuickWinEngine::runningApps() const
{
    if (!services_.workspace) return {};
    return services_.workspace->runningApplications();
}

bool QuickWinEngine::isOwnBundleId(const QString& bundleId) const
{
    return services_.ownBundleId && *services_.ownBundleId == bundleId;
}

bool QuickWinEngine::isOwnPid(qint64 pid) const { return isOwnProcess(services_, pid); }

namespace {

// True when `id` is the desktop-entry id of a program named `name`: the id itself ("code") or its last
// reverse-domain part ("com.slack.Slack"), compared case-insensitively.
bool desktopIdNames(const QString& id, const QString& name)
{
    if (id.compare(name, Qt::CaseInsensitive) == 0) return true;
    const qsizetype dot = id.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 && QStringView(id).mid(dot + 1).compare(name, Qt::CaseInsensitive) == 0;
}

}  // namespace

std::optional<QString> QuickWinEngine::bundleIdFor(const QString& name, qint32 pid,
                                                   const std::vector<WorkspaceApplication>& running) const
{
    if (pid > 0) {
        for (const auto& app : running)
            if (app.pid == pid && app.bundleIdentifier) return app.bundleIdentifier;
    }
    for (const auto& app : running)
        if (app.localizedName && *app.localizedName == name && app.bundleIdentifier) return app.bundleIdentifier;
    if (name.isEmpty()) return std::nullopt;
    for (const auto& app : running)
        if (app.bundleIdentifier && desktopIdNames(*app.bundleIdentifier, name)) return app.bundleIdentifier;
    return std::nullopt;
}

std::optional<QString> QuickWinEngine::bundleIdentifierForApp(const QString& name) const
{
    return bundleIdFor(name, 0, runningApps());
}

std::vector<QuickWin> QuickWinEngine::storageQuickWins(const DiskTelemetry& disk,
                                                       const std::vector<DetectedWorkflow>& workflows,
                                                       const std::optional<OptimizationPolicy>& policyArg) const
{
    const OptimizationPolicy policy = policyArg.value_or(defaultOptimizationPolicy());
    if (!categoryAllowed(policy, QuickWinCategory::storage)) return {};
    const QDateTime now = services_.clock ? services_.clock->now() : QDateTime::currentDateTimeUtc();

    const UserPlaces places(toolEnvironment());
    std::vector<QuickWin> wins;
    for (const auto& workflow : workflows) {
        for (const auto& source : workflow.sources) {
            if (source.sizeBytes < kCacheSuggestionBytes) continue;
            if (!offeredAsCache(source, places)) continue;
            const auto tool = toolIdForSource(source.definition.id);  // source.id is the scan's own id
            if (!tool) continue;
            QuickWin win;
            win.title = textWith("quickwin.cleanItem", L10n::arg(source.definition.name));
            win.description = source.definition.explanation;
            win.category = QuickWinCategory::storage;
            win.safetyTier = SafetyTier::safe;
            win.confidence =
                policy.prioritizedWorkflowIDs.contains(*tool) ? QuickWinConfidence::high : QuickWinConfidence::medium;
            win.impact.freedBytes = source.sizeBytes;
            win.impact.note = text("quickwin.regeneratesAuto");
            win.action = QuickWinAction::cleanCache(*tool);
            win.createdAt = now;
            win.affectedItems.push_back(AffectedItem{QUuid::createUuid(), source.definition.name, source.path,
                                                     source.sizeBytes, AffectedItemType::cache});
            wins.push_back(std::move(win));
        }
    }
    for (const auto& folder : disk.folders(FolderCategory::cache)) {
        if (folder.sizeBytes < kCacheSuggestionBytes) continue;
        if (places.reachedByCachePlace(folder.path)) continue;
        const QString name = lastComponent(folder.path);
        QuickWin win;
        win.title = textWith("quickwin.reviewItem", L10n::arg(name));
        win.description = text("quickwin.largeCacheDesc");
        win.category = QuickWinCategory::storage;
        win.safetyTier = SafetyTier::review;
        win.confidence = QuickWinConfidence::medium;
        win.impact.freedBytes = folder.sizeBytes;
        win.impact.note = text("quickwin.reviewBeforeCleaning");
        win.action = QuickWinAction::revealInFinder(folder.path);
        win.createdAt = now;
        win.affectedItems.push_back(
            AffectedItem{QUuid::createUuid(), name, folder.path, folder.sizeBytes, AffectedItemType::folder});
        wins.push_back(std::move(win));
    }

    std::vector<std::pair<bool, QuickWin>> keyed;
    keyed.reserve(wins.size());
    for (auto& w : wins) {
        const bool prioritised = titleIsPrioritised(w, policy.prioritizedCleanTargets);
        keyed.emplace_back(prioritised, std::move(w));
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first;
        return a.second.impact.freedBytes.value_or(0) > b.second.impact.freedBytes.value_or(0);
    });
    std::vector<QuickWin> result;
    result.reserve(keyed.size());
    for (auto& k : keyed) result.push_back(std::move(k.second));
    return result;
}

std::vector<QuickWin> QuickWinEngine::memoryQuickWins(const MemoryTelemetry& memory,
                                                      const std::optional<OptimizationPolicy>& policyArg) const
{
    const OptimizationPolicy policy = policyArg.value_or(defaultOptimizationPolicy());
    if (!categoryAllowed(policy, QuickWinCategory::memory)) return {};

    qint64 used = 0;
    if (memory.totalBytes > 0) {
        const double fraction = double(memory.freeBytes) / double(memory.totalBytes);
        used = fmt::truncToInt64((1.0 - fraction) * 100.0).value_or(0);
    }
    const MemoryPressureLevel pressure = memory.effectivePressure();
    if (used < policy.memoryPressureThreshold && pressure == MemoryPressureLevel::nominal) return {};

    const QDateTime now = services_.clock ? services_.clock->now() : QDateTime::currentDateTimeUtc();
    const auto running = runningApps();
    std::vector<QuickWin> wins;
    for (const auto& process : memory.topProcesses) {
        if (!process.value || !std::isfinite(*process.value)) continue;
        if (*process.value < double(policy.resourceHeavyThresholdMB)) continue;
        if (process.processType != ProcessType::userApp) continue;
        if (ignoresProcess(policy, process.name)) continue;
        const auto bundleId = bundleIdFor(process.name, process.pid, running);
        if (!bundleId || isOwnBundleId(*bundleId) || isOwnPid(process.pid)) continue;
        const auto bytes = fmt::truncToInt64(*process.value * 1048576.0);
        if (!bytes) continue;  // beyond the 64-bit range: no usable figure

        QuickWin win;
        win.title = textWith("quickwin.quitApp", L10n::arg(process.name));
        win.description = text("quickwin.memoryConstrained");
        win.category = QuickWinCategory::memory;
        win.safetyTier = SafetyTier::review;
        win.confidence =
            pressure == MemoryPressureLevel::critical ? QuickWinConfidence::high : QuickWinConfidence::medium;
        win.impact.freedMemoryBytes = *bytes;
        win.impact.note = textWith("quickwin.freeMemory", L10n::arg(fmt::byteCount(*bytes, fmt::ByteStyle::file)));
        win.action = QuickWinAction::quitApp(*bundleId, process.name, processPid(process.pid));
        win.createdAt = now;
        win.affectedItems.push_back(
            AffectedItem{QUuid::createUuid(), process.name, std::nullopt, *bytes, AffectedItemType::app});
        wins.push_back(std::move(win));
    }
    return wins;
}

std::vector<QuickWin> QuickWinEngine::cpuQuickWins(const CPUTelemetry& cpu,
                                                   const std::optional<OptimizationPolicy>& policyArg) const
{
    const OptimizationPolicy policy = policyArg.value_or(defaultOptimizationPolicy());
    if (!categoryAllowed(policy, QuickWinCategory::performance)) return {};

    const double threshold = cpuThresholdPercent(policy.cpuSpikeTolerance);
    double l1 = cpu.load1;
    double l5 = cpu.load5;
    if (cpu.coreCount > 0) {
        l1 = cpu.load1 / double(cpu.coreCount);
        l5 = cpu.load5 / double(cpu.coreCount);
    }
    if (!((l5 > 1.2 && l1 > 1.5) || l1 > threshold / 100.0)) return {};

    const QDateTime now = services_.clock ? services_.clock->now() : QDateTime::currentDateTimeUtc();
    const auto running = runningApps();
    std::vector<QuickWin> wins;
    for (const auto& process : cpu.topProcesses) {
        const auto whole = wholePart(process.value);
        if (!whole) continue;  // absent, not finite or out of range
        if (!(*process.value > threshold * 0.5)) continue;
        if (process.processType != ProcessType::userApp) continue;
        if (ignoresProcess(policy, process.name)) continue;
        const auto bundleId = bundleIdFor(process.name, process.pid, running);
        if (!bundleId || isOwnBundleId(*bundleId) || isOwnPid(process.pid)) continue;

        QuickWin win;
        win.title = textWith("quickwin.quitApp", L10n::arg(process.name));
        win.description = textWith("quickwin.usingCPU", L10n::arg(*whole));
        win.category = QuickWinCategory::performance;
        win.safetyTier = SafetyTier::review;
        win.confidence = QuickWinConfidence::medium;
        win.impact.note = text("quickwin.reduceCPU");
        win.action = QuickWinAction::quitApp(*bundleId, process.name, processPid(process.pid));
        win.createdAt = now;
        win.affectedItems.push_back(
            AffectedItem{QUuid::createUuid(), process.name, std::nullopt, std::nullopt, AffectedItemType::app});
        wins.push_back(std::move(win));
    }
    return wins;
}

std::vector<QuickWin> QuickWinEngine::startupQuickWins(const std::vector<StartupItem>& items,
                                                       const UserProfile& profile) const
{
    qint64 expected = profile.expectedStartupItemCount.value_or(4);
    if (expected < 2) expected = 1;
    const qint64 enabled = countEnabledStartupItems(items);
    if (expected >= enabled) return {};

    QuickWin win;
    win.title = text("quickwin.reviewStartup");
    win.description = textWith("quickwin.startupItemsCount", L10n::arg(enabled));
    win.category = QuickWinCategory::startup;
    win.safetyTier = SafetyTier::safe;
    win.confidence = enabled > 2 * expected ? QuickWinConfidence::high : QuickWinConfidence::medium;
    win.impact.reducedStartupItems = enabled;
    win.impact.note = text("quickwin.startupNote");
    win.action = QuickWinAction::openSystemPreference(QString::fromLatin1(kLoginItemsSettingsUrl));
    win.createdAt = services_.clock ? services_.clock->now() : QDateTime::currentDateTimeUtc();
    for (const auto& item : items)
        win.affectedItems.push_back(
            AffectedItem{QUuid::createUuid(), item.name, item.path, std::nullopt, AffectedItemType::app});
    return {win};
}

std::vector<CleanableGroup> QuickWinEngine::cleanableGroups(const DiskTelemetry& disk,
                                                            const std::vector<DetectedWorkflow>& workflows) const
{
    std::map<CleanableCategory, std::vector<CleanableItem>> lists;
    QSet<QString> seenPaths;
    const QString home = QDir::cleanPath(services_.home);
    const UserPlaces places(toolEnvironment());
    auto add = [&lists, &seenPaths, &home](CleanableItem item) {
        // Folders a tool variable or a custom place puts outside the home folder are measured, never cleaned here.
        if (home.isEmpty() || !QDir::cleanPath(item.path).startsWith(home + QLatin1Char('/'))) return;
        if (seenPaths.contains(item.path)) return;  // one item per folder, so totals count it once
        seenPaths.insert(item.path);
        lists[item.category].push_back(std::move(item));
    };
    for (const auto& workflow : workflows) {
        for (const auto& source : workflow.sources) {
            if (source.sizeBytes <= kCleanableItemBytes) continue;
            if (!offeredAsCache(source, places)) continue;
            CleanableItem item;
            item.name = workflow.workflow.name + QStringLiteral(" - ") + source.definition.name;
            item.path = source.path;
            item.sizeBytes = source.sizeBytes;
            item.identity = source.identity;
            item.category = workflow.workflow.domain == WorkflowDomain::developer ? CleanableCategory::devTools
                                                                                  : CleanableCategory::caches;
            // Backups are marked regenerable but are the user's work: never in the safe tier, always confirmed.
            if (source.definition.holdsUserWork) item.category = CleanableCategory::appSupport;
            item.lastAccessed = source.lastModified;
            item.appName = workflow.workflow.name;
            add(std::move(item));
        }
    }
    for (const auto& folder : disk.folders(FolderCategory::cache)) {
        if (folder.sizeBytes <= kCleanableItemBytes) continue;
        if (places.reachedByCachePlace(folder.path)) continue;
        CleanableItem item;
        item.name = lastComponent(folder.path);
        item.path = folder.path;
        item.sizeBytes = folder.sizeBytes;
        item.identity = folder.identity;
        item.category = CleanableCategory::caches;
        item.lastAccessed = folder.lastModified;
        add(std::move(item));
    }

    std::vector<CleanableGroup> groups;
    for (CleanableCategory category : allCleanableCategories()) {
        auto it = lists.find(category);
        if (it == lists.end() || it->second.empty()) continue;
        std::stable_sort(it->second.begin(), it->second.end(),
                         [](const CleanableItem& a, const CleanableItem& b) { return a.sizeBytes > b.sizeBytes; });
        CleanableGroup group;
        group.category = category;
        group.items = std::move(it->second);
        groups.push_back(std::move(group));
    }
    std::stable_sort(groups.begin(), groups.end(),
                     [](const CleanableGroup& a, const CleanableGroup& b) { return a.totalBytes() > b.totalBytes(); });
    return groups;
}

qint64 QuickWinEngine::safeCleanableGroups(const std::vector<CleanableGroup>& groups)
{
    qint64 total = 0;
    for (const auto& group : groups) {
        if (safetyTier(group.category) != SafetyTier::safe) continue;
        for (const auto& item : group.items) total = saturatingAdd(total, item.sizeBytes);
    }
    return total;
}

}  // namespace tc
