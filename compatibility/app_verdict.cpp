#include "compatibility/app_verdict.h"

#include "compatibility/llm_fit.h"
#include "compatibility/machine_probe.h"
#include "compatibility/model_spec.h"
#include "compatibility/software_catalog.h"
#include "core/l10n.h"

#include <algorithm>

namespace tc {

namespace {

constexpr double kMemoryTolerance = 0.5;
constexpr qint64 kStrongGPUCores = 10;
// A graphics device with at least this much memory of its own counts as a strong GPU (integrated graphics share the
// system memory or keep a small carve-out of it).
constexpr double kStrongGPUMemoryGB = 4;

QString text(const char* key, const std::vector<QString>& args = {})
{
    L10n::Args list;
    for (const QString& a : args) list.push_back(L10n::arg(a));
    return L10n::format(QString::fromLatin1(key), list);
}

enum class Level { yellow, red };

struct Finding {
    Level level;
    QString text;
    RunBottleneck bottleneck;
    std::optional<QString> lever;
};

QString macOSRequired(const SoftwareRequirements& r)
{
    if (r.minMacOSLabel) return *r.minMacOSLabel;
    return QStringLiteral("macOS ") + QString::number(*r.minMacOSMajor);
}

// The platforms joined for a text: "macOS, Windows".
QString platformList(const std::vector<SoftwarePlatform>& platforms)
{
    QStringList names;
    for (SoftwarePlatform p : platforms) names << rawValue(p);
    return names.join(QStringLiteral(", "));
}

bool publishedFor(const SoftwareRequirements& r, SoftwarePlatform platform)
{
    return std::find(r.platforms->begin(), r.platforms->end(), platform) != r.platforms->end();
}

// Whether the system row is judged by published platforms (a machine that is not a Mac, with the platforms
// known) rather than by the macOS version.
bool judgedByPlatform(const SoftwareRequirements& r, const MachineProfile& m)
{
    return m.platform != SoftwarePlatform::macOS && r.platforms.has_value();
}

// Trims white space and line breaks at both ends (every Unicode white-space character).
QString trimmed(const QString& s) { return s.trimmed(); }

// The most memory of its own that one of the machine's graphics devices has, in GB; none when no device says.
std::optional<double> largestGPUMemoryGB(const MachineProfile& m)
{
    std::optional<double> largest;
    for (const GPUDevice& g : m.gpus) {
        if (g.memoryBytes && *g.memoryBytes > 0) largest = std::max(largest.value_or(0), bytesToGB(*g.memoryBytes));
    }
    return largest;
}

// Whether a graphics device's own memory could not be read (nothing answered for it).
bool hasUnknownGPUMemory(const MachineProfile& m)
{
    return std::any_of(m.gpus.begin(), m.gpus.end(),
                       [](const GPUDevice& g) { return g.memoryUnknown.value_or(false); });
}

// A strong GPU: on Apple silicon a known count above 10 cores; elsewhere a graphics device with at least 4 GB of
// memory of its own. None (not judged) when no device is known to be strong and one's memory is unknown: an
// unknown figure is never judged weak.
std::optional<bool> strongGPU(const MachineProfile& m)
{
    if (m.arch == MachineArch::appleSilicon) return m.gpuCores && *m.gpuCores > kStrongGPUCores;
    const auto memory = largestGPUMemoryGB(m);
    if (memory && *memory >= kStrongGPUMemoryGB) return true;
    if (hasUnknownGPUMemory(m)) return std::nullopt;
    return false;
}

}  // namespace

RunVerdict compatibilityVerdict(const QString& name, const MachineProfile& machine)
{
    const QString query = trimmed(name);
    if (const auto model = parseLLMModelSpec(query)) return llmVerdict(*model, machine);
    if (const auto row = lookupSoftwareRequirements(query)) return appVerdict(*row, machine);
    return unknownSoftwareVerdict(query);
}

RunVerdict appVerdict(const SoftwareRequirements& r, const MachineProfile& machine)
{
    const double memory = bytesToGB(machine.memoryBytes);
    const double freeDisk = bytesToGB(machine.diskFreeBytes);
    std::vector<Finding> findings;

    // The architecture requirements describe the macOS build; where the published platforms decide the system
    // row they do not apply.
    const bool macBuildRules = !judgedByPlatform(r, machine);
    bool archFailed = false;
    if (macBuildRules && r.requiresAppleSilicon.value_or(false) && machine.arch != MachineArch::appleSilicon) {
        findings.push_back(
            {Level::red, text("compat.app.arch.redNeedsAS"), RunBottleneck::arch, text("compat.app.lever.lighter")});
        archFailed = true;
    }
    if (macBuildRules && !archFailed && r.intelOnly.value_or(false) && machine.arch == MachineArch::appleSilicon) {
        findings.push_back({Level::yellow, text("compat.app.arch.red"), RunBottleneck::arch, std::nullopt});
    }
    if (judgedByPlatform(r, machine)) {
        if (!publishedFor(r, machine.platform)) {
            const QString published = platformList(*r.platforms);
            findings.push_back({Level::red, text("compat.app.platform.red", {published, rawValue(machine.platform)}),
                                RunBottleneck::macOS, text("compat.app.lever.platform")});
        }
    } else if (machine.platform == SoftwarePlatform::macOS && r.minMacOSMajor &&
               machine.macOSMajor < *r.minMacOSMajor) {
        findings.push_back({Level::red, text("compat.app.macOS.red", {macOSRequired(r), machine.macOSVersion}),
                            RunBottleneck::macOS, text("compat.app.lever.updateMacOS")});
    }
    bool ramFailed = false;
    if (r.minRAMGB && *r.minRAMGB > memory + kMemoryTolerance) {
        findings.push_back({Level::red,
                            text("compat.app.ram.red", {formatGigabytes(memory), formatGigabytes(*r.minRAMGB)}),
                            RunBottleneck::ram, text("compat.app.lever.lighter")});
        ramFailed = true;
    }
    if (!ramFailed && r.recommendedRAMGB && *r.recommendedRAMGB > memory + kMemoryTolerance) {
        findings.push_back(
            {Level::yellow,
             text("compat.app.ram.yellow", {formatGigabytes(memory), formatGigabytes(*r.recommendedRAMGB)}),
             RunBottleneck::ram, text("compat.app.lever.freeRAM")});
    }
    if (r.diskGB && *r.diskGB > freeDisk) {
        findings.push_back({Level::red,
                            text("compat.app.disk.red", {formatGigabytes(freeDisk), formatGigabytes(*r.diskGB)}),
                            RunBottleneck::disk, text("compat.app.lever.freeDisk")});
    }
    if (r.needsStrongGPU.value_or(false) && strongGPU(machine) == false) {
        findings.push_back(
            {Level::yellow, text("compat.app.gpu.yellow"), RunBottleneck::gpu, text("compat.app.lever.proxies")});
    }
    if (r.needsProRes.value_or(false) && !machine.hasProResHardware) {
        findings.push_back({Level::yellow, text("compat.app.prores.yellow"), RunBottleneck::gpu,
                            text("compat.app.lever.lowerSettings")});
    }

    const auto firstRed =
        std::find_if(findings.begin(), findings.end(), [](const Finding& f) { return f.level == Level::red; });
    const Finding* deciding = nullptr;
    if (firstRed != findings.end()) {
        deciding = &*firstRed;
    } else if (!findings.empty()) {
        deciding = &findings.front();
    }

    RunVerdict v;
    v.id = newVerdictId();
    v.software = r.name;
    if (r.category) {
        v.category = r.category;
    } else if (r.categoryKind) {
        v.category = displayName(*r.categoryKind);
    }
    if (!deciding) {
        v.tierRaw = QStringLiteral("green");
        v.headline = text("compat.app.head.green");
        v.interpretation = text("compat.app.green");
        v.bottleneck = RunBottleneck::none;
        if (r.needsStrongGPU.value_or(false)) v.levers.push_back(text("compat.app.lever.proxies"));
    } else {
        const bool red = deciding->level == Level::red;
        v.tierRaw = red ? QStringLiteral("red") : QStringLiteral("yellow");
        v.headline = red ? text("compat.app.head.red") : text("compat.app.head.yellow");
        v.interpretation = deciding->text;
        v.bottleneck = deciding->bottleneck;
        for (const Finding& f : findings) {
            if (f.lever && std::find(v.levers.begin(), v.levers.end(), *f.lever) == v.levers.end()) {
                v.levers.push_back(*f.lever);
            }
        }
    }
    QString chip = machine.chipName;
    if (machine.arch == MachineArch::appleSilicon) chip.remove(QStringLiteral("Apple "));
    v.observation = text("compat.app.obs", {r.name, chip, formatGigabytes(memory), machine.systemDisplayName()});
    // The catalogue's notes and expected performance describe the published builds; for a program not published
    // for this system the cause is the platform, and no performance is to be expected.
    const bool notForThisSystem = judgedByPlatform(r, machine) && !publishedFor(r, machine.platform);
    if (!notForThisSystem) v.possibleCause = r.notes;
    v.certainty = r.source == RequirementProvenance::catalog ? VerdictCertainty::high : VerdictCertainty::medium;
    v.source = r.source;
    v.checkedAtISO = currentISOTime();
    v.requirements = appRequirementChecks(r, machine);
    if (!notForThisSystem) v.expected = r.expected;
    v.sourceURL = r.sourceURL;
    return v;
}

std::vector<RequirementCheck> appRequirementChecks(const SoftwareRequirements& r, const MachineProfile& machine)
{
    const double memory = bytesToGB(machine.memoryBytes);
    const double freeDisk = bytesToGB(machine.diskFreeBytes);
    const QString green = QStringLiteral("green");
    const QString yellow = QStringLiteral("yellow");
    const QString red = QStringLiteral("red");
    std::vector<RequirementCheck> rows;

    if (r.minRAMGB || r.recommendedRAMGB) {
        QStringList parts;
        if (r.minRAMGB) parts << text("compat.req.min", {formatGigabytes(*r.minRAMGB)});
        if (r.recommendedRAMGB) parts << text("compat.req.rec", {formatGigabytes(*r.recommendedRAMGB)});
        QString status = green;
        if (r.minRAMGB && *r.minRAMGB > memory + kMemoryTolerance) {
            status = red;
        } else if (r.recommendedRAMGB && *r.recommendedRAMGB > memory + kMemoryTolerance) {
            status = yellow;
        }
        rows.push_back(
            {text("compat.req.memory"), parts.join(QStringLiteral(" \u00B7 ")), formatGigabytes(memory), status});
    }
    if (judgedByPlatform(r, machine)) {
        rows.push_back({text("compat.req.macOS"), platformList(*r.platforms), machine.systemDisplayName(),
                        publishedFor(r, machine.platform) ? green : red});
    } else if (machine.platform == SoftwarePlatform::macOS && r.minMacOSMajor) {
        rows.push_back({text("compat.req.macOS"), macOSRequired(r), QStringLiteral("macOS ") + machine.macOSVersion,
                        machine.macOSMajor < *r.minMacOSMajor ? red : green});
    }
    if (r.needsStrongGPU.value_or(false)) {
        QStringList gpuNames;
        for (const GPUDevice& g : machine.gpus) {
            gpuNames << (g.memoryBytes && *g.memoryBytes > 0
                             ? g.name + QStringLiteral(" (") + formatGigabytes(bytesToGB(*g.memoryBytes)) + u')'
                         : g.memoryUnknown.value_or(false)
                             ? g.name + QStringLiteral(" (") + text("compat.req.memoryUnknown") + u')'
                             : g.name);
        }
        // A Mac's graphics are its chip's; elsewhere a machine without a graphics device found shows none.
        const QString yours = machine.gpuCores      ? text("compat.req.gpuCores", {QString::number(*machine.gpuCores)})
                              : !gpuNames.isEmpty() ? gpuNames.join(QStringLiteral(", "))
                              : machine.platform == SoftwarePlatform::macOS ? machine.chipName
                                                                            : QStringLiteral("\u2014");
        rows.push_back({text("compat.req.gpu"), text("compat.req.strongGPU"), yours,
                        strongGPU(machine) == false ? yellow : green});
    }
    if (r.recommendedVRAMGB) {
        const QString required = text("compat.req.rec", {formatGigabytes(*r.recommendedVRAMGB)});
        // A graphics device with memory of its own is judged by that memory; shared graphics by the system memory.
        const auto gpuMemory = machine.arch == MachineArch::appleSilicon ? std::nullopt : largestGPUMemoryGB(machine);
        if (gpuMemory) {
            rows.push_back({text("compat.req.vram"), required, formatGigabytes(*gpuMemory),
                            *gpuMemory + kMemoryTolerance >= *r.recommendedVRAMGB ? green : yellow});
        } else if (machine.arch != MachineArch::appleSilicon && hasUnknownGPUMemory(machine)) {
            // Nothing told the graphics memory: shown as unknown, never judged weak.
            rows.push_back({text("compat.req.vram"), required, text("compat.req.memoryUnknown"), green});
        } else {
            const QString yours = machine.arch == MachineArch::appleSilicon
                                      ? text("compat.req.shared", {formatGigabytes(memory)})
                                      : QStringLiteral("\u2014");
            rows.push_back(
                {text("compat.req.vram"), required, yours, memory >= 2 * *r.recommendedVRAMGB ? green : yellow});
        }
    }
    if (r.diskGB) {
        rows.push_back({text("compat.req.disk"), formatGigabytes(*r.diskGB),
                        text("compat.req.free", {formatGigabytes(freeDisk)}), freeDisk >= *r.diskGB ? green : red});
    }
    return rows;
}

RunVerdict unknownSoftwareVerdict(const QString& name)
{
    RunVerdict v;
    v.id = newVerdictId();
    v.software = name;
    v.category = std::nullopt;
    v.tierRaw = QStringLiteral("unknown");
    v.bottleneck = RunBottleneck::unknown;
    v.headline = text("compat.unknown.head");
    v.observation = text("compat.unknown.obs", {name, softwareCatalogDate});
    v.interpretation = text("compat.unknown.interp");
    v.certainty = VerdictCertainty::low;
    v.levers = {text("compat.unknown.lever.api")};
    v.source = RequirementProvenance::unknown;
    v.checkedAtISO = currentISOTime();
    return v;
}

}  // namespace tc
