#include "compatibility/compat_records.h"

#include "core/format.h"
#include "core/json_fields.h"
#include "core/l10n.h"

#include <QDateTime>
#include <QUuid>

#include <array>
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

constexpr std::array<json::EnumLabel<MachineArch>, 5> kArchLabels{{
    {MachineArch::appleSilicon, "appleSilicon"},
    {MachineArch::intel, "intel"},
    {MachineArch::x86_64, "x86_64"},
    {MachineArch::aarch64, "aarch64"},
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

const auto kGPUDeviceFields =
    json::fields(json::field("name", &GPUDevice::name), json::field("memoryBytes", &GPUDevice::memoryBytes),
                 json::field("memoryUnknown", &GPUDevice::memoryUnknown));

const auto kMachineProfileFields = json::fields(
    json::field("chipName", &MachineProfile::chipName),
    json::field("arch", &MachineProfile::arch, json::enumeration(kArchLabels)),
    json::field("performanceCores", &MachineProfile::performanceCores),
    json::field("efficiencyCores", &MachineProfile::efficiencyCores),
    json::field("totalCores", &MachineProfile::totalCores), json::field("gpuCores", &MachineProfile::gpuCores),
    json::field("memoryBytes", &MachineProfile::memoryBytes),
    json::field("freeMemoryBytes", &MachineProfile::freeMemoryBytes),
    json::field("memoryBandwidthGBs", &MachineProfile::memoryBandwidthGBs),
    json::field("hasProResHardware", &MachineProfile::hasProResHardware),
    json::field("hasHardwareH265Decode", &MachineProfile::hasHardwareH265Decode),
    json::field("diskFreeBytes", &MachineProfile::diskFreeBytes),
    json::field("diskTotalBytes", &MachineProfile::diskTotalBytes),
    json::field("macOSVersion", &MachineProfile::macOSVersion), json::field("macOSMajor", &MachineProfile::macOSMajor),
    // Profiles stored before the platform was recorded were taken on macOS.
    json::field("platform", &MachineProfile::platform, json::enumeration(kPlatformLabels)).orDefault(),
    json::field("systemName", &MachineProfile::systemName),
    json::field("kernelVersion", &MachineProfile::kernelVersion),
    json::field("gpus", &MachineProfile::gpus).omitEmpty());

const auto kRequirementCheckFields = json::fields(
    json::field("label", &RequirementCheck::label), json::field("required", &RequirementCheck::required),
    json::field("yours", &RequirementCheck::yours), json::field("statusRaw", &RequirementCheck::statusRaw));

const auto kLLMFitFields = json::fields(
    json::field("weightsGB", &LLMFit::weightsGB), json::field("kvCacheGB", &LLMFit::kvCacheGB),
    json::field("overheadGB", &LLMFit::overheadGB), json::field("requiredGB", &LLMFit::requiredGB),
    json::field("usableGB", &LLMFit::usableGB),
    // JSON has no infinity: a fit without usable memory leaves the key out and reads back as +infinity.
    json::field("utilization", &LLMFit::utilization).absentAs(std::numeric_limits<double>::infinity()),
    json::field("estimatedTokensPerSec", &LLMFit::estimatedTokensPerSec), json::field("tierRaw", &LLMFit::tierRaw));

const auto kMeasuredRunProfileFields =
    json::fields(json::field("softwareName", &MeasuredRunProfile::softwareName),
                 json::field("peakMemoryGB", &MeasuredRunProfile::peakMemoryGB),
                 json::field("avgMemoryGB", &MeasuredRunProfile::avgMemoryGB),
                 json::field("peakCPUPercent", &MeasuredRunProfile::peakCPUPercent),
                 json::field("avgCPUPercent", &MeasuredRunProfile::avgCPUPercent),
                 json::field("thermalPressure", &MeasuredRunProfile::thermalPressure),
                 json::field("throttled", &MeasuredRunProfile::throttled),
                 json::field("swapUsedGB", &MeasuredRunProfile::swapUsedGB),
                 json::field("sampleCount", &MeasuredRunProfile::sampleCount),
                 json::field("durationSeconds", &MeasuredRunProfile::durationSeconds),
                 json::field("measuredAtISO", &MeasuredRunProfile::measuredAtISO));

const auto kRunVerdictFields = json::fields(
    json::field("id", &RunVerdict::id), json::field("software", &RunVerdict::software),
    json::field("category", &RunVerdict::category), json::field("tierRaw", &RunVerdict::tierRaw),
    json::field("bottleneck", &RunVerdict::bottleneck, json::enumeration(kBottleneckLabels)),
    json::field("headline", &RunVerdict::headline), json::field("observation", &RunVerdict::observation),
    json::field("interpretation", &RunVerdict::interpretation),
    json::field("possibleCause", &RunVerdict::possibleCause),
    json::field("certainty", &RunVerdict::certainty, json::enumeration(kCertaintyLabels)),
    json::field("levers", &RunVerdict::levers),
    json::field("source", &RunVerdict::source, json::enumeration(kProvenanceLabels)),
    json::field("llmFit", &RunVerdict::llmFit), json::field("measured", &RunVerdict::measured),
    json::field("checkedAtISO", &RunVerdict::checkedAtISO), json::field("requirements", &RunVerdict::requirements),
    json::field("expected", &RunVerdict::expected), json::field("sourceURL", &RunVerdict::sourceURL));

const auto kSoftwareRequirementsFields = json::fields(
    json::field("name", &SoftwareRequirements::name), json::field("category", &SoftwareRequirements::category),
    json::field("categoryKind", &SoftwareRequirements::categoryKind, json::enumeration(kCategoryLabels)),
    json::field("minRAMGB", &SoftwareRequirements::minRAMGB),
    json::field("recommendedRAMGB", &SoftwareRequirements::recommendedRAMGB),
    json::field("minMacOSMajor", &SoftwareRequirements::minMacOSMajor),
    json::field("minMacOSLabel", &SoftwareRequirements::minMacOSLabel),
    json::field("requiresAppleSilicon", &SoftwareRequirements::requiresAppleSilicon),
    json::field("intelOnly", &SoftwareRequirements::intelOnly),
    json::field("needsStrongGPU", &SoftwareRequirements::needsStrongGPU),
    json::field("recommendedVRAMGB", &SoftwareRequirements::recommendedVRAMGB),
    json::field("needsProRes", &SoftwareRequirements::needsProRes),
    json::field("diskGB", &SoftwareRequirements::diskGB), json::field("notes", &SoftwareRequirements::notes),
    json::field("expected", &SoftwareRequirements::expected),
    json::field("sourceURL", &SoftwareRequirements::sourceURL),
    json::field("source", &SoftwareRequirements::source, json::enumeration(kProvenanceLabels)),
    json::field("sourceNote", &SoftwareRequirements::sourceNote),
    json::field("platforms", &SoftwareRequirements::platforms, json::listOf(json::enumeration(kPlatformLabels))));

const auto kLLMModelSpecFields =
    json::fields(json::field("name", &LLMModelSpec::name), json::field("paramsBillions", &LLMModelSpec::paramsBillions),
                 json::field("quant", &LLMModelSpec::quant, json::enumeration(kQuantLabels)),
                 json::field("contextLength", &LLMModelSpec::contextLength));

template <class T> std::optional<std::vector<T>> recordsOf(const QJsonValue& v)
{
    return json::toList(v, json::toRecord<T>);
}

template <class T> QJsonArray arrayOf(const std::vector<T>& records)
{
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

std::optional<RequirementProvenance> requirementProvenanceFromRawValue(const QString& text)
{
    return json::valueOf(kProvenanceLabels, text);
}
std::optional<VerdictCertainty> verdictCertaintyFromRawValue(const QString& text)
{
    return json::valueOf(kCertaintyLabels, text);
}
std::optional<RunBottleneck> runBottleneckFromRawValue(const QString& text)
{
    return json::valueOf(kBottleneckLabels, text);
}
std::optional<MachineArch> machineArchFromRawValue(const QString& text) { return json::valueOf(kArchLabels, text); }
std::optional<LLMQuant> llmQuantFromRawValue(const QString& text) { return json::valueOf(kQuantLabels, text); }
std::optional<SoftwareCategory> softwareCategoryFromRawValue(const QString& text)
{
    return json::valueOf(kCategoryLabels, text);
}
std::optional<SoftwarePlatform> softwarePlatformFromRawValue(const QString& text)
{
    return json::valueOf(kPlatformLabels, text);
}

const std::vector<LLMQuant>& allLLMQuants()
{
    static const std::vector<LLMQuant>& all =
        *new std::vector<LLMQuant>{LLMQuant::Q4, LLMQuant::Q5, LLMQuant::Q6, LLMQuant::Q8, LLMQuant::FP16};
    return all;
}

const std::vector<SoftwareCategory>& allSoftwareCategories()
{
    static const std::vector<SoftwareCategory>& all = *new std::vector<SoftwareCategory>{
        SoftwareCategory::video, SoftwareCategory::photo, SoftwareCategory::threeD,      SoftwareCategory::audio,
        SoftwareCategory::dev,   SoftwareCategory::games, SoftwareCategory::productivity};
    return all;
}

QString displayName(SoftwareCategory value)
{
    const QString key = QStringLiteral("compat.cat.") + rawValue(value);
    return L10n::format(key, {});
}

QString displayName(RunBottleneck value)
{
    const QString key = QStringLiteral("compat.bottleneck.") + rawValue(value);
    return L10n::format(key, {});
}

// ---------------------------------------------------------------------------------------------------------------

QJsonObject GPUDevice::toJson() const { return json::encodeFields(*this, kGPUDeviceFields); }

std::optional<GPUDevice> GPUDevice::fromJson(const QJsonObject& o, QString* failedKey)
{
    return json::decodeFields<GPUDevice>(o, kGPUDeviceFields, failedKey);
}

QString MachineProfile::systemDisplayName() const
{
    if (systemName) return *systemName;
    return QStringLiteral("macOS ") + macOSVersion;
}

QJsonObject MachineProfile::toJson() const { return json::encodeFields(*this, kMachineProfileFields); }

std::optional<MachineProfile> MachineProfile::fromJson(const QJsonObject& o, QString* failedKey)
{
    return json::decodeFields<MachineProfile>(o, kMachineProfileFields, failedKey);
}

QJsonObject RequirementCheck::toJson() const { return json::encodeFields(*this, kRequirementCheckFields); }

std::optional<RequirementCheck> RequirementCheck::fromJson(const QJsonObject& o, QString* failedKey)
{
    return json::decodeFields<RequirementCheck>(o, kRequirementCheckFields, failedKey);
}

QJsonObject LLMFit::toJson() const { return json::encodeFields(*this, kLLMFitFields); }

std::optional<LLMFit> LLMFit::fromJson(const QJsonObject& o, QString* failedKey)
{
    return json::decodeFields<LLMFit>(o, kLLMFitFields, failedKey);
}

QJsonObject MeasuredRunProfile::toJson() const { return json::encodeFields(*this, kMeasuredRunProfileFields); }

std::optional<MeasuredRunProfile> MeasuredRunProfile::fromJson(const QJsonObject& o, QString* failedKey)
{
    return json::decodeFields<MeasuredRunProfile>(o, kMeasuredRunProfileFields, failedKey);
}

QJsonObject RunVerdict::toJson() const { return json::encodeFields(*this, kRunVerdictFields); }

std::optional<RunVerdict> RunVerdict::fromJson(const QJsonObject& o, QString* failedKey)
{
    return json::decodeFields<RunVerdict>(o, kRunVerdictFields, failedKey);
}

QJsonObject SoftwareRequirements::toJson() const { return json::encodeFields(*this, kSoftwareRequirementsFields); }

std::optional<SoftwareRequirements> SoftwareRequirements::fromJson(const QJsonObject& o, QString* failedKey)
{
    return json::decodeFields<SoftwareRequirements>(o, kSoftwareRequirementsFields, failedKey);
}

QJsonObject LLMModelSpec::toJson() const { return json::encodeFields(*this, kLLMModelSpecFields); }

std::optional<LLMModelSpec> LLMModelSpec::fromJson(const QJsonObject& o, QString* failedKey)
{
    return json::decodeFields<LLMModelSpec>(o, kLLMModelSpecFields, failedKey);
}

// ---------------------------------------------------------------------------------------------------------------

QJsonArray toJsonArray(const std::vector<RunVerdict>& verdicts) { return arrayOf(verdicts); }
QJsonArray toJsonArray(const std::vector<MeasuredRunProfile>& runs) { return arrayOf(runs); }

std::optional<std::vector<RunVerdict>> runVerdictsFromJson(const QJsonValue& value)
{
    return recordsOf<RunVerdict>(value);
}

std::optional<std::vector<MeasuredRunProfile>> measuredRunsFromJson(const QJsonValue& value)
{
    return recordsOf<MeasuredRunProfile>(value);
}

QString newVerdictId() { return fmt::uuidString(QUuid::createUuid()); }

QString currentISOTime() { return fmt::isoDate(QDateTime::currentDateTimeUtc()); }

}  // namespace tc
