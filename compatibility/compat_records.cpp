#include "compatibility/compat_records.h"

#include "core/format.h"
#include "core/json_coding.h"
#include "core/l10n.h"

#include <QDateTime>
#include <QUuid>

#include <array>
#include <cmath>
#include <limits>

namespace tc {

namespace {

constexpr std::array<json::EnumLabel<RequirementProvenance>, 4> kProvenanceLabels{{
    {RequirementProvenance::computed, "computed"},
    {RequirementProvenance::catalog, "catalog"},
    {RequirementProvenance::ai, "ai"},
    {RequirementProvenance::unknown, "unknown"},
}};

constexpr std::array<json::EnumLabel<VerdictCertainty>, 3> kCertaintyLabels{{
    {VerdictCertainty::high, "high"},
    {VerdictCertainty::medium, "medium"},
    {VerdictCertainty::low, "low"},
}};

constexpr std::array<json::EnumLabel<RunBottleneck>, 8> kBottleneckLabels{{
    {RunBottleneck::none, "none"},
    {RunBottleneck::ram, "ram"},
    {RunBottleneck::gpu, "gpu"},
    {RunBottleneck::vram, "vram"},
    {RunBottleneck::disk, "disk"},
    {RunBottleneck::macOS, "macOS"},
    {RunBottleneck::arch, "arch"},
    {RunBottleneck::unknown, "unknown"},
}};

constexpr std::array<json::EnumLabel<MachineArch>, 3> kArchLabels{{
    {MachineArch::appleSilicon, "appleSilicon"},
    {MachineArch::intel, "intel"},
    {MachineArch::unknown, "unknown"},
}};

constexpr std::array<json::EnumLabel<LLMQuant>, 5> kQuantLabels{{
    {LLMQuant::Q4, "Q4"},
    {LLMQuant::Q5, "Q5"},
    {LLMQuant::Q6, "Q6"},
    {LLMQuant::Q8, "Q8"},
    {LLMQuant::FP16, "FP16"},
}};

constexpr std::array<json::EnumLabel<SoftwareCategory>, 7> kCategoryLabels{{
    {SoftwareCategory::video, "video"},
    {SoftwareCategory::photo, "photo"},
    {SoftwareCategory::threeD, "threeD"},
    {SoftwareCategory::audio, "audio"},
    {SoftwareCategory::dev, "dev"},
    {SoftwareCategory::games, "games"},
    {SoftwareCategory::productivity, "productivity"},
}};

constexpr std::array<json::EnumLabel<SoftwarePlatform>, 3> kPlatformLabels{{
    {SoftwarePlatform::macOS, "macOS"},
    {SoftwarePlatform::windows, "Windows"},
    {SoftwarePlatform::linuxOS, "Linux"},
}};

std::optional<std::vector<SoftwarePlatform>> platformsOf(const QJsonValue& v) {
    return json::toList(v, [](const QJsonValue& e) -> std::optional<SoftwarePlatform> {
        if (!e.isString()) return std::nullopt;
        return json::valueOf(kPlatformLabels, e.toString());
    });
}

QJsonArray platformArray(const std::vector<SoftwarePlatform>& platforms) {
    QJsonArray array;
    for (SoftwarePlatform p : platforms) array.append(json::labelOf(kPlatformLabels, p));
    return array;
}

template <class T>
std::optional<T> finishWith(const json::Reader& r, T value, QString* failedKey) {
    if (!r.ok() && failedKey) *failedKey = r.failedKey();
    return r.finish(std::move(value));
}

// The nested record decoder that the Reader's record getters need (T::fromJson with one argument).
template <class T>
std::optional<T> recordOf(const QJsonValue& v) {
    if (!v.isObject()) return std::nullopt;
    return T::fromJson(v.toObject());
}

template <class T>
std::optional<std::vector<T>> recordsOf(const QJsonValue& v) {
    return json::toList(v, recordOf<T>);
}

template <class T>
QJsonArray arrayOf(const std::vector<T>& records) {
    QJsonArray array;
    for (const T& r : records) array.append(r.toJson());
    return array;
}

}  // namespace

QString rawValue(RequirementProvenance value) { return json::labelOf(kProvenanceLabels, value); }
QString rawValue(VerdictCertainty value) { return json::labelOf(kCertaintyLabels, value); }
QString rawValue(RunBottleneck value) { return json::labelOf(kBottleneckLabels, value); }
QString rawValue(MachineArch value) { return json::labelOf(kArchLabels, value); }
QString rawValue(LLMQuant value) { return json::labelOf(kQuantLabels, value); }
QString rawValue(SoftwareCategory value) { return json::labelOf(kCategoryLabels, value); }
QString rawValue(SoftwarePlatform value) { return json::labelOf(kPlatformLabels, value); }

std::optional<RequirementProvenance> requirementProvenanceFromRawValue(const QString& text) {
    return json::valueOf(kProvenanceLabels, text);
}
std::optional<VerdictCertainty> verdictCertaintyFromRawValue(const QString& text) {
    return json::valueOf(kCertaintyLabels, text);
}
std::optional<RunBottleneck> runBottleneckFromRawValue(const QString& text) {
    return json::valueOf(kBottleneckLabels, text);
}
std::optional<MachineArch> machineArchFromRawValue(const QString& text) { return json::valueOf(kArchLabels, text); }
std::optional<LLMQuant> llmQuantFromRawValue(const QString& text) { return json::valueOf(kQuantLabels, text); }
std::optional<SoftwareCategory> softwareCategoryFromRawValue(const QString& text) {
    return json::valueOf(kCategoryLabels, text);
}
std::optional<SoftwarePlatform> softwarePlatformFromRawValue(const QString& text) {
    return json::valueOf(kPlatformLabels, text);
}

const std::vector<LLMQuant>& allLLMQuants() {
    static const std::vector<LLMQuant> all{LLMQuant::Q4, LLMQuant::Q5, LLMQuant::Q6, LLMQuant::Q8, LLMQuant::FP16};
    return all;
}

const std::vector<SoftwareCategory>& allSoftwareCategories() {
    static const std::vector<SoftwareCategory> all{SoftwareCategory::video, SoftwareCategory::photo,
                                                   SoftwareCategory::threeD, SoftwareCategory::audio,
                                                   SoftwareCategory::dev, SoftwareCategory::games,
                                                   SoftwareCategory::productivity};
    return all;
}

QString displayName(SoftwareCategory value) {
    const QString key = QStringLiteral("compat.cat.") + rawValue(value);
    return L10n::format(key, {});
}

QString displayName(RunBottleneck value) {
    const QString key = QStringLiteral("compat.bottleneck.") + rawValue(value);
    return L10n::format(key, {});
}

// ---------------------------------------------------------------------------------------------------------------

QJsonObject GPUDevice::toJson() const {
    return json::Writer().set("name", name).set("memoryBytes", memoryBytes).object();
}

std::optional<GPUDevice> GPUDevice::fromJson(const QJsonObject& o, QString* failedKey) {
    json::Reader r(o);
    GPUDevice g;
    g.name = r.string("name");
    g.memoryBytes = r.optInt64("memoryBytes");
    return finishWith(r, std::move(g), failedKey);
}

QString MachineProfile::systemDisplayName() const {
    if (systemName) return *systemName;
    return QStringLiteral("macOS ") + macOSVersion;
}

QJsonObject MachineProfile::toJson() const {
    json::Writer w;
    w
        .set("chipName", chipName)
        .setEnum("arch", kArchLabels, arch)
        .set("performanceCores", performanceCores)
        .set("efficiencyCores", efficiencyCores)
        .set("totalCores", totalCores)
        .set("gpuCores", gpuCores)
        .set("memoryBytes", memoryBytes)
        .set("freeMemoryBytes", freeMemoryBytes)
        .set("memoryBandwidthGBs", memoryBandwidthGBs)
        .set("hasProResHardware", hasProResHardware)
        .set("hasHardwareH265Decode", hasHardwareH265Decode)
        .set("diskFreeBytes", diskFreeBytes)
        .set("diskTotalBytes", diskTotalBytes)
        .set("macOSVersion", macOSVersion)
        .set("macOSMajor", macOSMajor)
        .setEnum("platform", kPlatformLabels, platform)
        .set("systemName", systemName)
        .set("kernelVersion", kernelVersion);
    if (!gpus.empty()) w.setRecords("gpus", gpus);
    return w.object();
}

std::optional<MachineProfile> MachineProfile::fromJson(const QJsonObject& o, QString* failedKey) {
    json::Reader r(o);
    MachineProfile p;
    p.chipName = r.string("chipName");
    p.arch = r.enumeration("arch", kArchLabels);
    p.performanceCores = r.int64("performanceCores");
    p.efficiencyCores = r.int64("efficiencyCores");
    p.totalCores = r.int64("totalCores");
    p.gpuCores = r.optInt64("gpuCores");
    p.memoryBytes = r.int64("memoryBytes");
    p.freeMemoryBytes = r.int64("freeMemoryBytes");
    p.memoryBandwidthGBs = r.optNumber("memoryBandwidthGBs");
    p.hasProResHardware = r.boolean("hasProResHardware");
    p.hasHardwareH265Decode = r.boolean("hasHardwareH265Decode");
    p.diskFreeBytes = r.int64("diskFreeBytes");
    p.diskTotalBytes = r.int64("diskTotalBytes");
    p.macOSVersion = r.string("macOSVersion");
    p.macOSMajor = r.int64("macOSMajor");
    p.platform = r.optEnumeration("platform", kPlatformLabels).value_or(SoftwarePlatform::macOS);
    p.systemName = r.optString("systemName");
    p.kernelVersion = r.optString("kernelVersion");
    p.gpus = r.optValue("gpus", recordsOf<GPUDevice>).value_or(std::vector<GPUDevice>{});
    return finishWith(r, std::move(p), failedKey);
}

QJsonObject RequirementCheck::toJson() const {
    return json::Writer()
        .set("label", label)
        .set("required", required)
        .set("yours", yours)
        .set("statusRaw", statusRaw)
        .object();
}

std::optional<RequirementCheck> RequirementCheck::fromJson(const QJsonObject& o, QString* failedKey) {
    json::Reader r(o);
    RequirementCheck c;
    c.label = r.string("label");
    c.required = r.string("required");
    c.yours = r.string("yours");
    c.statusRaw = r.string("statusRaw");
    return finishWith(r, std::move(c), failedKey);
}

QJsonObject LLMFit::toJson() const {
    json::Writer w;
    w.set("weightsGB", weightsGB)
        .set("kvCacheGB", kvCacheGB)
        .set("overheadGB", overheadGB)
        .set("requiredGB", requiredGB)
        .set("usableGB", usableGB)
        .set("estimatedTokensPerSec", estimatedTokensPerSec)
        .set("tierRaw", tierRaw);
    // JSON has no infinity: a fit without usable memory leaves the key out and reads back as +infinity.
    if (!(std::isinf(utilization) && utilization > 0)) w.set("utilization", utilization);
    return w.object();
}

std::optional<LLMFit> LLMFit::fromJson(const QJsonObject& o, QString* failedKey) {
    json::Reader r(o);
    LLMFit f;
    f.weightsGB = r.number("weightsGB");
    f.kvCacheGB = r.number("kvCacheGB");
    f.overheadGB = r.number("overheadGB");
    f.requiredGB = r.number("requiredGB");
    f.usableGB = r.number("usableGB");
    f.utilization = r.optNumber("utilization").value_or(std::numeric_limits<double>::infinity());
    f.estimatedTokensPerSec = r.optNumber("estimatedTokensPerSec");
    f.tierRaw = r.string("tierRaw");
    return finishWith(r, std::move(f), failedKey);
}

QJsonObject MeasuredRunProfile::toJson() const {
    return json::Writer()
        .set("softwareName", softwareName)
        .set("peakMemoryGB", peakMemoryGB)
        .set("avgMemoryGB", avgMemoryGB)
        .set("peakCPUPercent", peakCPUPercent)
        .set("avgCPUPercent", avgCPUPercent)
        .set("thermalPressure", thermalPressure)
        .set("throttled", throttled)
        .set("swapUsedGB", swapUsedGB)
        .set("sampleCount", sampleCount)
        .set("durationSeconds", durationSeconds)
        .set("measuredAtISO", measuredAtISO)
        .object();
}

std::optional<MeasuredRunProfile> MeasuredRunProfile::fromJson(const QJsonObject& o, QString* failedKey) {
    json::Reader r(o);
    MeasuredRunProfile m;
    m.softwareName = r.string("softwareName");
    m.peakMemoryGB = r.number("peakMemoryGB");
    m.avgMemoryGB = r.number("avgMemoryGB");
    m.peakCPUPercent = r.number("peakCPUPercent");
    m.avgCPUPercent = r.number("avgCPUPercent");
    m.thermalPressure = r.string("thermalPressure");
    m.throttled = r.boolean("throttled");
    m.swapUsedGB = r.number("swapUsedGB");
    m.sampleCount = r.int64("sampleCount");
    m.durationSeconds = r.number("durationSeconds");
    m.measuredAtISO = r.string("measuredAtISO");
    return finishWith(r, std::move(m), failedKey);
}

QJsonObject RunVerdict::toJson() const {
    json::Writer w;
    w.set("id", id)
        .set("software", software)
        .set("category", category)
        .set("tierRaw", tierRaw)
        .setEnum("bottleneck", kBottleneckLabels, bottleneck)
        .set("headline", headline)
        .set("observation", observation)
        .set("interpretation", interpretation)
        .set("possibleCause", possibleCause)
        .setEnum("certainty", kCertaintyLabels, certainty)
        .set("levers", levers)
        .setEnum("source", kProvenanceLabels, source)
        .setRecord("llmFit", llmFit)
        .setRecord("measured", measured)
        .set("checkedAtISO", checkedAtISO)
        .set("expected", expected)
        .set("sourceURL", sourceURL);
    if (requirements) w.set("requirements", arrayOf(*requirements));
    return w.object();
}

std::optional<RunVerdict> RunVerdict::fromJson(const QJsonObject& o, QString* failedKey) {
    json::Reader r(o);
    RunVerdict v;
    v.id = r.string("id");
    v.software = r.string("software");
    v.category = r.optString("category");
    v.tierRaw = r.string("tierRaw");
    v.bottleneck = r.enumeration("bottleneck", kBottleneckLabels);
    v.headline = r.string("headline");
    v.observation = r.string("observation");
    v.interpretation = r.optString("interpretation");
    v.possibleCause = r.optString("possibleCause");
    v.certainty = r.enumeration("certainty", kCertaintyLabels);
    v.levers = r.strings("levers");
    v.source = r.enumeration("source", kProvenanceLabels);
    v.llmFit = r.optValue("llmFit", recordOf<LLMFit>);
    v.measured = r.optValue("measured", recordOf<MeasuredRunProfile>);
    v.checkedAtISO = r.string("checkedAtISO");
    v.requirements = r.optValue("requirements", recordsOf<RequirementCheck>);
    v.expected = r.optString("expected");
    v.sourceURL = r.optString("sourceURL");
    return finishWith(r, std::move(v), failedKey);
}

QJsonObject SoftwareRequirements::toJson() const {
    return json::Writer()
        .set("name", name)
        .set("category", category)
        .setEnum("categoryKind", kCategoryLabels, categoryKind)
        .set("minRAMGB", minRAMGB)
        .set("recommendedRAMGB", recommendedRAMGB)
        .set("minMacOSMajor", minMacOSMajor)
        .set("minMacOSLabel", minMacOSLabel)
        .set("requiresAppleSilicon", requiresAppleSilicon)
        .set("intelOnly", intelOnly)
        .set("needsStrongGPU", needsStrongGPU)
        .set("recommendedVRAMGB", recommendedVRAMGB)
        .set("needsProRes", needsProRes)
        .set("diskGB", diskGB)
        .set("notes", notes)
        .set("expected", expected)
        .set("sourceURL", sourceURL)
        .setEnum("source", kProvenanceLabels, source)
        .set("sourceNote", sourceNote)
        .set("platforms", platforms ? std::optional<QJsonArray>(platformArray(*platforms)) : std::nullopt)
        .object();
}

std::optional<SoftwareRequirements> SoftwareRequirements::fromJson(const QJsonObject& o, QString* failedKey) {
    json::Reader r(o);
    SoftwareRequirements s;
    s.name = r.string("name");
    s.category = r.optString("category");
    s.categoryKind = r.optEnumeration("categoryKind", kCategoryLabels);
    s.minRAMGB = r.optNumber("minRAMGB");
    s.recommendedRAMGB = r.optNumber("recommendedRAMGB");
    s.minMacOSMajor = r.optInt64("minMacOSMajor");
    s.minMacOSLabel = r.optString("minMacOSLabel");
    s.requiresAppleSilicon = r.optBoolean("requiresAppleSilicon");
    s.intelOnly = r.optBoolean("intelOnly");
    s.needsStrongGPU = r.optBoolean("needsStrongGPU");
    s.recommendedVRAMGB = r.optNumber("recommendedVRAMGB");
    s.needsProRes = r.optBoolean("needsProRes");
    s.diskGB = r.optNumber("diskGB");
    s.notes = r.optString("notes");
    s.expected = r.optString("expected");
    s.sourceURL = r.optString("sourceURL");
    s.source = r.enumeration("source", kProvenanceLabels);
    s.sourceNote = r.optString("sourceNote");
    s.platforms = r.optValue("platforms", platformsOf);
    return finishWith(r, std::move(s), failedKey);
}

QJsonObject LLMModelSpec::toJson() const {
    return json::Writer()
        .set("name", name)
        .set("paramsBillions", paramsBillions)
        .setEnum("quant", kQuantLabels, quant)
        .set("contextLength", contextLength)
        .object();
}

std::optional<LLMModelSpec> LLMModelSpec::fromJson(const QJsonObject& o, QString* failedKey) {
    json::Reader r(o);
    LLMModelSpec s;
    s.name = r.string("name");
    s.paramsBillions = r.number("paramsBillions");
    s.quant = r.enumeration("quant", kQuantLabels);
    s.contextLength = r.int64("contextLength");
    return finishWith(r, std::move(s), failedKey);
}

// ---------------------------------------------------------------------------------------------------------------

QJsonArray toJsonArray(const std::vector<RunVerdict>& verdicts) { return arrayOf(verdicts); }
QJsonArray toJsonArray(const std::vector<MeasuredRunProfile>& runs) { return arrayOf(runs); }

std::optional<std::vector<RunVerdict>> runVerdictsFromJson(const QJsonValue& value) {
    return recordsOf<RunVerdict>(value);
}

std::optional<std::vector<MeasuredRunProfile>> measuredRunsFromJson(const QJsonValue& value) {
    return recordsOf<MeasuredRunProfile>(value);
}

QString newVerdictId() { return fmt::uuidString(QUuid::createUuid()); }

QString currentISOTime() { return fmt::isoDate(QDateTime::currentDateTimeUtc()); }

}  // namespace tc
