#include "ui/screens/system/performance_model.h"
#include "ui/screens/common/cpu_figure.h"

#include "cleanup/engine/quick_win_engine.h"
#include "core/format.h"
#include "core/l10n.h"
#include "diagnosis/engine/diagnostics_engine.h"
#include "diagnosis/profiles/user_profile.h"
#include "storage/detected_workflow.h"
#include "telemetry/running_application.h"

#include <cmath>

namespace tc {

namespace {

QString t(const char* key) { return L10n::string(QString::fromLatin1(key)); }
const QString kDash = QStringLiteral("—");

template <class T> std::optional<T> payload(const dashboard::SnapshotMap& snapshots, Domain domain)
{
    const auto it = snapshots.find(domain);
    if (it == snapshots.end()) return std::nullopt;
    if (const T* value = std::get_if<T>(&it->second)) return *value;
    return std::nullopt;
}

// printf-style figures with "." in every locale; "—" for values that are not finite.
QString fixed(double v, int decimals) { return std::isfinite(v) ? QString::number(v, 'f', decimals) : kDash; }

}  // namespace

PerformanceInputs PerformanceInputs::from(const dashboard::SnapshotMap& snapshots)
{
    PerformanceInputs in;
    in.memory = payload<MemoryTelemetry>(snapshots, Domain::memory);
    in.cpu = payload<CPUTelemetry>(snapshots, Domain::cpu);
    in.startup = payload<StartupTelemetry>(snapshots, Domain::startup);
    if (auto apps = payload<AppsTelemetry>(snapshots, Domain::apps)) in.runningApps = apps->runningApps;
    in.disk = payload<DiskTelemetry>(snapshots, Domain::disk);
    return in;
}

double perCoreLoad(const CPUTelemetry& cpu)
{
    return cpu.coreCount > 0 ? cpu.load1 / double(cpu.coreCount) : cpu.load1;
}

CPUStateLevel cpuStateOf(const std::optional<CPUTelemetry>& cpu)
{
    if (!cpu) return CPUStateLevel::normal;
    // The processor's one judgement (the CPU report's, which Overview and Insights show): yellow or red is elevated.
    if (cpuLoadStatus(*cpu) != DomainStatus::green) return CPUStateLevel::elevated;
    if (perCoreLoad(*cpu) >= 0.7) return CPUStateLevel::active;
    return CPUStateLevel::normal;
}

MemoryStateLevel memoryStateOf(const std::optional<MemoryTelemetry>& memory)
{
    return memory ? memoryStateFromTelemetry(*memory) : MemoryStateLevel::normal;
}

double backgroundCPUPercent(const std::optional<CPUTelemetry>& cpu)
{
    if (!cpu) return 0;
    double sum = 0;
    for (const ProcessUsage& p : cpu->topProcesses)
        if (p.processType != ProcessType::userApp && p.value && std::isfinite(*p.value)) sum += *p.value;
    return sum;
}

BackgroundLoadLevel backgroundStateOf(double percent)
{
    if (percent > 30) return BackgroundLoadLevel::busy;
    if (percent >= 10) return BackgroundLoadLevel::active;
    return BackgroundLoadLevel::quiet;
}

StartupLoadLevel performanceStartupLoad(const std::optional<StartupTelemetry>& startup)
{
    if (!startup) return StartupLoadLevel::light;
    const qint64 n = countEnabledStartupItems(startup->items);
    if (n > 10) return StartupLoadLevel::heavy;
    if (n > 4) return StartupLoadLevel::moderate;
    return StartupLoadLevel::light;
}

PerformanceStates performanceStates(const PerformanceInputs& in)
{
    PerformanceStates s;
    s.cpu = cpuStateOf(in.cpu);
    s.memory = memoryStateOf(in.memory);
    s.backgroundPercent = backgroundCPUPercent(in.cpu);
    s.background = backgroundStateOf(s.backgroundPercent);
    s.startup = performanceStartupLoad(in.startup);
    s.state = PerformanceState::from(s.cpu, s.memory, s.background);
    // An overloaded processor (red where Overview and Insights judge it) limits performance: never "nothing needs
    // doing" beside their "overloaded".
    if (in.cpu && cpuLoadStatus(*in.cpu) == DomainStatus::red && s.state.kind != PerformanceState::Kind::pressure)
        s.state.kind = PerformanceState::Kind::pressure;
    return s;
}

BannerModel bannerModel(const PerformanceState& state)
{
    BannerModel b;
    b.title = state.title();
    b.subtitle = state.subtitle();
    switch (state.kind) {
    case PerformanceState::Kind::monitoring: b.level = BannerLevelKind::monitoring; break;
    case PerformanceState::Kind::pressure:
        b.level = BannerLevelKind::attention;
        b.useRedStyling = state.constraint.kind == PrimaryConstraint::Kind::multiple;
        break;
    case PerformanceState::Kind::normal: b.level = BannerLevelKind::normal; break;
    }
    return b;
}

namespace {

// The CPU card's figure, the same as the dashboard's and the applications screen's: the busy share ("57%").
QString cpuMetric(const std::optional<CPUTelemetry>& cpu)
{
    const auto percent = cpu ? cpuUsePercent(*cpu) : std::nullopt;
    return percent ? cpuUsePercentText(*percent) : kDash;
}

}  // namespace

std::vector<SignalCardModel> signalCards(const PerformanceInputs& in, const PerformanceStates& s)
{
    const PrimaryConstraint::Kind constraint = s.state.constraint.kind;
    std::vector<SignalCardModel> cards;
    const CardLevel cpuLevel = s.cpu == CPUStateLevel::elevated ? CardLevel::elevated
                               : s.cpu == CPUStateLevel::active ? CardLevel::active
                                                                : CardLevel::normal;
    cards.push_back({SignalCardKind::cpu, QStringLiteral("cpu"), t("performance.cpu"),
                     t(s.cpu == CPUStateLevel::elevated ? "perf.cpu.elevated"
                       : s.cpu == CPUStateLevel::active ? "perf.cpu.active"
                                                        : "perf.cpu.normal"),
                     cpuLevel, cpuMetric(in.cpu), cpuStateDetail(s.cpu), constraint == PrimaryConstraint::Kind::cpu});
    const CardLevel memoryLevel = s.memory == MemoryStateLevel::constrained ? CardLevel::constrained
                                  : s.memory == MemoryStateLevel::elevated  ? CardLevel::elevated
                                                                            : CardLevel::normal;
    cards.push_back(
        {SignalCardKind::memory, QStringLiteral("memorychip"), t("performance.memory"), memoryStateLabel(s.memory),
         memoryLevel,
         in.memory ? fixed(double(in.memory->freeBytes) / double(1LL << 30), 1) + QStringLiteral(" GiB") : kDash,
         memoryStateDetail(s.memory), constraint == PrimaryConstraint::Kind::memory});
    const CardLevel backgroundLevel = s.background == BackgroundLoadLevel::busy     ? CardLevel::busy
                                      : s.background == BackgroundLoadLevel::active ? CardLevel::active
                                                                                    : CardLevel::quiet;
    cards.push_back({SignalCardKind::background, QStringLiteral("square.stack.3d.up"), t("performance.backgroundLoad"),
                     backgroundLoadLabel(s.background), backgroundLevel,
                     std::isfinite(s.backgroundPercent) ? fixed(s.backgroundPercent, 0) + QLatin1Char('%') : kDash,
                     backgroundLoadDetail(s.background), constraint == PrimaryConstraint::Kind::background});
    const CardLevel startupLevel = s.startup == StartupLoadLevel::heavy      ? CardLevel::heavy
                                   : s.startup == StartupLoadLevel::moderate ? CardLevel::moderate
                                                                             : CardLevel::light;
    cards.push_back({SignalCardKind::startup, QStringLiteral("power"), t("system.startupImpact"),
                     startupLoadLabel(s.startup), startupLevel,
                     in.startup ? QString::number(countEnabledStartupItems(in.startup->items)) : kDash,
                     startupLoadDetail(s.startup), false});
    return cards;
}

std::vector<HintModel> actionHints(const PerformanceStates& s, bool monitorAvailable)
{
    std::vector<HintModel> hints;
    if (s.cpu == CPUStateLevel::elevated || s.memory != MemoryStateLevel::normal) {
        const QString subtitle = s.memory != MemoryStateLevel::normal
                                     ? L10n::format(QStringLiteral("performance.memoryIs"),
                                                    {L10n::arg(memoryStateLabel(s.memory).toLower())})
                                     : t("cpu.elevated");
        hints.push_back(
            {t("performance.reviewTopConsumers"), subtitle, QStringLiteral("chart.bar"), HintAction::topConsumers});
    }
    if (s.backgroundPercent > 30)
        hints.push_back({t("performance.checkBackgroundServices"), t("performance.backgroundActivityBusy"),
                         QStringLiteral("square.stack.3d.up"), HintAction::backgroundServices});
    if (s.startup == StartupLoadLevel::heavy)
        hints.push_back({t("performance.reviewStartupItems"), t("performance.manyItemsAtLogin"),
                         QStringLiteral("power"), HintAction::startupItems});
    if (monitorAvailable && s.state.kind == PerformanceState::Kind::pressure && hints.size() <= 2)
        hints.push_back({t("actions.activityMonitor"), t("performance.viewDetailedActivity"),
                         QStringLiteral("gauge.with.dots.needle.bottom.50percent"), HintAction::activityMonitor});
    return hints;
}

std::vector<QuickWin> performanceQuickWins(const PerformanceInputs& in, const QuickWinEngine& engine,
                                           const UserProfile& profile)
{
    std::vector<QuickWin> wins;
    auto append = [&](std::vector<QuickWin> more) { wins.insert(wins.end(), more.begin(), more.end()); };
    if (in.memory) append(engine.memoryQuickWins(*in.memory));
    if (in.cpu) append(engine.cpuQuickWins(*in.cpu));
    if (in.startup) append(engine.startupQuickWins(in.startup->items, profile));
    if (wins.size() > 5) wins.resize(5);
    return wins;
}

std::optional<ProcessBehavior> processBehavior(const ProcessUsage& process)
{
    if (!process.value) return std::nullopt;
    const QString name = process.name.toLower();
    // Compilers, linkers and encoders run in bursts: the words are found anywhere in the name, the short tool
    // names (GCC's cc1 and cc1plus, rustc, the linkers) only as the whole name.
    for (const char* word : {"swift", "clang", "ffmpeg", "handbrake"})
        if (name.contains(QLatin1StringView(word))) return ProcessBehavior::bursty;
    for (const char* tool :
         {"cc1", "cc1plus", "cc1obj", "lto1", "rustc", "ld", "ld.bfd", "ld.gold", "ld.lld", "mold", "collect2"})
        if (name == QLatin1StringView(tool)) return ProcessBehavior::bursty;
    if (process.processType == ProcessType::helper && *process.value > 5.0) return ProcessBehavior::idleHeavy;
    return std::nullopt;
}

std::vector<MemoryDiskCrossSignal> memoryDiskCrossSignals(const PerformanceInputs& in)
{
    std::vector<MemoryDiskCrossSignal> crossSignals;
    if (!in.memory || !in.disk) return crossSignals;
    const auto& processes = in.memory->topProcesses;
    for (std::size_t i = 0; i < processes.size() && i < 10; ++i) {
        const ProcessUsage& p = processes[i];
        if (!p.value || !(*p.value > 500.0)) continue;
        const QString name = p.name.toLower();
        for (const DetectedWorkflowRef& ref : in.disk->detectedWorkflows) {
            if (!ref) continue;
            const QString workflow = ref->workflow.name.toLower();
            const QString firstWord = workflow.section(QLatin1Char(' '), 0, 0);
            if (!workflow.contains(name) && !name.contains(firstWord)) continue;
            if (ref->sources.empty()) continue;
            qint64 total = 0;
            for (const auto& source : ref->sources)
                if (source.sizeBytes > 0)
                    total = total > std::numeric_limits<qint64>::max() - source.sizeBytes
                                ? std::numeric_limits<qint64>::max()
                                : total + source.sizeBytes;
            if (total > 1'073'741'824LL) {
                crossSignals.push_back(
                    {p.name, *p.value, fmt::byteCount(total, fmt::ByteStyle::file, fmt::kUnitMB | fmt::kUnitGB),
                     L10n::format(QStringLiteral("performance.safeToClearWhenClosed"), {L10n::arg(p.name)})});
                break;
            }
        }
        if (crossSignals.size() == 3) break;
    }
    return crossSignals;
}

bool crossSignalMatches(const MemoryDiskCrossSignal& signal, const ProcessUsage& process)
{
    return signal.name.toLower() == process.name.toLower();
}

std::optional<QuickWin> quitQuickWin(const ProcessUsage& process, bool fromMemoryList,
                                     const std::vector<WorkspaceApplication>& running, const OwnApplication& own,
                                     const QDateTime& now)
{
    if (process.processType != ProcessType::userApp || process.pid <= 0 || process.pid == own.pid) return std::nullopt;
    // The running application is found by the row's pid, never by its (localised) name.
    const WorkspaceApplication* app = nullptr;
    for (const WorkspaceApplication& a : running)
        if (a.pid == process.pid) {
            app = &a;
            break;
        }
    if (!app || !app->bundleIdentifier || app->bundleIdentifier->isEmpty() ||
        (own.bundleIdentifier && *app->bundleIdentifier == *own.bundleIdentifier))
        return std::nullopt;
    QuickWin win;
    win.title = L10n::format(QStringLiteral("performance.quitApp"), {L10n::arg(process.name)});
    win.description = t("performance.freeUpResources");
    win.category = QuickWinCategory::performance;
    win.safetyTier = SafetyTier::review;
    win.confidence = QuickWinConfidence::high;
    if (fromMemoryList) {
        const double bytes = process.value.value_or(0) * 1048576.0;
        win.impact.freedMemoryBytes = fmt::truncToInt64(bytes).value_or(0);
    }
    win.impact.note = t("performance.appWillClose");
    win.action = QuickWinAction::quitApp(*app->bundleIdentifier, process.name, process.pid);
    win.createdAt = now;
    AffectedItem item;
    item.name = process.name;
    item.itemType = AffectedItemType::app;
    win.affectedItems.push_back(item);
    return win;
}

BackgroundServices backgroundServices(const std::optional<std::vector<RunningApp>>& apps)
{
    BackgroundServices b;
    if (!apps) return b;
    if (apps->empty()) {
        b.kind = BackgroundServices::Kind::none;
        return b;
    }
    b.kind = BackgroundServices::Kind::list;
    qint64 inactive = 0;
    for (const RunningApp& app : *apps) {
        if (app.isActive) continue;
        ++inactive;
        if (b.rows.size() < 5) b.rows.push_back(app);
    }
    b.more = inactive > 5 ? inactive - 5 : 0;
    return b;
}

QString startupImpactWord(StartupItem::StartupSource source)
{
    switch (source) {
    case StartupItem::StartupSource::loginItem: return t("performance.startupImpact.medium");
    case StartupItem::StartupSource::launchDaemon: return t("performance.startupImpact.high");
    case StartupItem::StartupSource::launchAgent:
    case StartupItem::StartupSource::helperTool: break;
    }
    return t("performance.startupImpact.low");
}

namespace {

bool isDesktopStartupItem(const StartupItem& item)
{
    // Autostart entries and user services that belong to the desktop session itself, by desktop-entry id or unit.
    static const char* const prefixes[] = {"org.gnome.SettingsDaemon.",
                                           "gnome-keyring-",
                                           "at-spi-",
                                           "xdg-user-dirs",
                                           "polkit-",
                                           "org.kde.plasma",
                                           "xfce4-",
                                           "xfsettingsd",
                                           "lxqt-",
                                           "mate-settings-daemon",
                                           "cinnamon-settings-daemon"};
    const QString id = item.bundleIdentifier.value_or(QString());
    for (const char* prefix : prefixes) {
        if (id.startsWith(QLatin1StringView(prefix))) return true;
    }
    // A program of the system's own (the sound server, the settings daemons, ...) whatever the entry is called.
    const QString program = item.path ? item.path->section(u'/', -1) : QString();
    return (!program.isEmpty() && isSystemProcessName(program)) || (!id.isEmpty() && isSystemProcessName(id));
}

}  // namespace

ProcessClassification startupItemClassification(const StartupItem& item)
{
    if (isDesktopStartupItem(item)) return ProcessClassification::essential;
    switch (item.source) {
    case StartupItem::StartupSource::loginItem:
    case StartupItem::StartupSource::launchAgent: return ProcessClassification::optional;
    case StartupItem::StartupSource::launchDaemon:
    case StartupItem::StartupSource::helperTool: break;
    }
    return ProcessClassification::uncommon;
}

}  // namespace tc
