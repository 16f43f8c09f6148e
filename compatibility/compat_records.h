#pragma once

// The values the compatibility engine computes, keeps and hands out: the machine profile, verdicts with their
// requirement rows, language-model fit and measured run, catalogue requirements, language-model specs, and the
// six vocabularies.
//
// Every record is a plain value; equality compares every stored field (ids and time texts included). The JSON form
// is shared by compatibility-recent.json, compatibility-measured.json and the developer API:
//  - keys are the field names; absent optional fields are left out, never written as null;
//  - reading: required fields must be present, non-null and of their type; optional ones read as absent when
//    missing or null; an enumeration value must equal one of its raw values exactly, otherwise the whole record
//    (and the document holding it) fails; unknown keys are ignored; nothing is computed while reading.
//  - an LLMFit whose `utilization` is +infinity (no usable memory) is written without "utilization", and a fit
//    read without "utilization" gets +infinity back, so such a verdict round-trips. Any other non-finite number
//    is written as is, which makes the encode fail (json::encode refuses it).
// Times are ISO 8601 UTC texts with whole seconds and "Z"; verdict ids are upper-case UUID texts.

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>
#include <vector>

namespace tc {

// ---------------------------------------------------------------------------------------------------------------
// Vocabularies. Raw values are the stored and transmitted form (case-sensitive).

enum class RequirementProvenance { computed, catalog, ai, unknown };
enum class VerdictCertainty { high, medium, low };
enum class RunBottleneck { none, ram, gpu, vram, disk, macOS, arch, unknown };
// appleSilicon and intel are the Mac's; a Linux machine is named by the kernel's machine field (uname): x86_64,
// aarch64 (a machine with an Apple device tree is appleSilicon).
enum class MachineArch { appleSilicon, intel, x86_64, aarch64, unknown };
enum class LLMQuant { Q4, Q5, Q6, Q8, FP16 };
enum class SoftwareCategory { video, photo, threeD, audio, dev, games, productivity };
// The desktop systems: what a program is published for, and what a machine runs.
enum class SoftwarePlatform { macOS, windows, linuxOS };

QString rawValue(RequirementProvenance value);
QString rawValue(VerdictCertainty value);
QString rawValue(RunBottleneck value);
QString rawValue(MachineArch value);
QString rawValue(LLMQuant value);
QString rawValue(SoftwareCategory value);
QString rawValue(SoftwarePlatform value);  // "macOS", "Windows", "Linux"

// The case whose raw value equals `text` exactly; none for any other text (" Q4", "q4", "3D", "RAM", ...).
std::optional<RequirementProvenance> requirementProvenanceFromRawValue(const QString& text);
std::optional<VerdictCertainty> verdictCertaintyFromRawValue(const QString& text);
std::optional<RunBottleneck> runBottleneckFromRawValue(const QString& text);
std::optional<MachineArch> machineArchFromRawValue(const QString& text);
std::optional<LLMQuant> llmQuantFromRawValue(const QString& text);
std::optional<SoftwareCategory> softwareCategoryFromRawValue(const QString& text);
std::optional<SoftwarePlatform> softwarePlatformFromRawValue(const QString& text);

// Every case in declaration order: Q4, Q5, Q6, Q8, FP16 / video, photo, threeD, audio, dev, games, productivity.
const std::vector<LLMQuant>& allLLMQuants();
const std::vector<SoftwareCategory>& allSoftwareCategories();

// Localised names: "compat.cat.<raw>" and "compat.bottleneck.<raw>" (the key itself when no table has it).
QString displayName(SoftwareCategory value);
QString displayName(RunBottleneck value);

// ---------------------------------------------------------------------------------------------------------------
// Records.

// One graphics device of a machine: its name and, where the driver tells it, its own memory.
struct GPUDevice {
    QString name;
    std::optional<qint64> memoryBytes;  // memory of its own, when known
    // True when nothing could tell how much memory of its own the device has (absent: it has memoryBytes, or it
    // shares the system's). An unknown figure is never judged weak.
    std::optional<bool> memoryUnknown = std::nullopt;

    bool operator==(const GPUDevice&) const = default;
    QJsonObject toJson() const;
    static std::optional<GPUDevice> fromJson(const QJsonObject& o, QString* failedKey = nullptr);
};

// This machine as the probe sees it (compatibility/machine_probe.h).
struct MachineProfile {
    QString chipName;
    MachineArch arch = MachineArch::unknown;
    qint64 performanceCores = 0;
    qint64 efficiencyCores = 0;
    qint64 totalCores = 0;
    std::optional<qint64> gpuCores;  // absent when the platform gives no count; absent differs from 0
    qint64 memoryBytes = 0;
    qint64 freeMemoryBytes = 0;
    std::optional<double> memoryBandwidthGBs;
    bool hasProResHardware = false;
    // Whether H.265 video is decoded in hardware; absent where the system cannot tell.
    std::optional<bool> hasHardwareH265Decode;
    qint64 diskFreeBytes = 0;
    qint64 diskTotalBytes = 0;
    QString macOSVersion;  // "major.minor"; "0.0" where the system is not macOS
    qint64 macOSMajor = 0;
    // The system the machine runs. Read as macOS when a stored profile does not say.
    SoftwarePlatform platform = SoftwarePlatform::macOS;
    std::optional<QString> systemName;     // "Debian GNU/Linux 12 (bookworm)"; absent on macOS
    std::optional<QString> kernelVersion;  // the kernel release ("6.1.0-18-amd64")
    std::vector<GPUDevice> gpus;           // written only when not empty

    // The system as shown: systemName, else "macOS " + macOSVersion.
    QString systemDisplayName() const;

    bool operator==(const MachineProfile&) const = default;
    QJsonObject toJson() const;
    // None when the object is not a valid profile; `failedKey` (when given) receives the offending key.
    static std::optional<MachineProfile> fromJson(const QJsonObject& o, QString* failedKey = nullptr);
};

// One row of a verdict's requirement table, in display form.
struct RequirementCheck {
    QString label;
    QString required;
    QString yours;
    QString statusRaw;  // "green", "yellow" or "red"

    const QString& id() const { return label; }
    bool operator==(const RequirementCheck&) const = default;
    QJsonObject toJson() const;
    static std::optional<RequirementCheck> fromJson(const QJsonObject& o, QString* failedKey = nullptr);
};

// How a language model fits into this machine's memory (compatibility/llm_fit.h). Sizes in GB of 2^30 bytes.
struct LLMFit {
    double weightsGB = 0;
    double kvCacheGB = 0;
    double overheadGB = 0;
    double requiredGB = 0;
    double usableGB = 0;
    double utilization = 0;  // requiredGB / usableGB; +infinity when usableGB is not above 0
    std::optional<double> estimatedTokensPerSec;
    QString tierRaw;  // "green", "yellow" or "red"

    bool operator==(const LLMFit&) const = default;
    QJsonObject toJson() const;
    static std::optional<LLMFit> fromJson(const QJsonObject& o, QString* failedKey = nullptr);
};

// The result of sampling a running application (compatibility/measurement_worker.h).
struct MeasuredRunProfile {
    QString softwareName;
    double peakMemoryGB = 0;
    double avgMemoryGB = 0;
    double peakCPUPercent = 0;
    double avgCPUPercent = 0;
    QString thermalPressure;  // "nominal", "fair", "serious" or "critical"
    bool throttled = false;
    double swapUsedGB = 0;
    qint64 sampleCount = 0;
    double durationSeconds = 0;
    QString measuredAtISO;

    bool operator==(const MeasuredRunProfile&) const = default;
    QJsonObject toJson() const;
    static std::optional<MeasuredRunProfile> fromJson(const QJsonObject& o, QString* failedKey = nullptr);
};

// The answer to whether a piece of software runs on this machine.
struct RunVerdict {
    QString id;  // upper-case UUID text
    QString software;
    std::optional<QString> category;
    QString tierRaw;  // a DomainStatus raw value
    RunBottleneck bottleneck = RunBottleneck::none;
    QString headline;
    QString observation;
    std::optional<QString> interpretation;
    std::optional<QString> possibleCause;
    VerdictCertainty certainty = VerdictCertainty::medium;
    std::vector<QString> levers;  // never absent, may be empty
    RequirementProvenance source = RequirementProvenance::unknown;
    std::optional<LLMFit> llmFit;
    std::optional<MeasuredRunProfile> measured;  // set by the store after a measured run
    QString checkedAtISO;
    std::optional<std::vector<RequirementCheck>> requirements;
    std::optional<QString> expected;
    std::optional<QString> sourceURL;

    bool operator==(const RunVerdict&) const = default;
    QJsonObject toJson() const;
    static std::optional<RunVerdict> fromJson(const QJsonObject& o, QString* failedKey = nullptr);
};

// What one piece of software needs, as the catalogue or a developer-API client states it. The Bool fields have
// three states: true, false and absent.
struct SoftwareRequirements {
    QString name;
    std::optional<QString> category;
    std::optional<SoftwareCategory> categoryKind;
    std::optional<double> minRAMGB;
    std::optional<double> recommendedRAMGB;
    std::optional<qint64> minMacOSMajor;
    std::optional<QString> minMacOSLabel;
    std::optional<bool> requiresAppleSilicon;
    std::optional<bool> intelOnly;
    std::optional<bool> needsStrongGPU;
    std::optional<double> recommendedVRAMGB;
    std::optional<bool> needsProRes;
    std::optional<double> diskGB;
    std::optional<QString> notes;
    std::optional<QString> expected;
    std::optional<QString> sourceURL;
    RequirementProvenance source = RequirementProvenance::catalog;
    std::optional<QString> sourceNote;
    // The desktop systems the publisher ships the program for; absent when not known.
    std::optional<std::vector<SoftwarePlatform>> platforms;

    bool operator==(const SoftwareRequirements&) const = default;
    QJsonObject toJson() const;
    static std::optional<SoftwareRequirements> fromJson(const QJsonObject& o, QString* failedKey = nullptr);
};

// A local language model to be judged (compatibility/model_spec.h parses one from free text).
struct LLMModelSpec {
    QString name;
    double paramsBillions = 0;
    LLMQuant quant = LLMQuant::Q4;
    qint64 contextLength = 8192;

    bool operator==(const LLMModelSpec&) const = default;
    QJsonObject toJson() const;
    static std::optional<LLMModelSpec> fromJson(const QJsonObject& o, QString* failedKey = nullptr);
};

// ---------------------------------------------------------------------------------------------------------------
// Lists as the report files hold them: read entirely or not at all.

QJsonArray toJsonArray(const std::vector<RunVerdict>& verdicts);
QJsonArray toJsonArray(const std::vector<MeasuredRunProfile>& runs);
// None when the value is not an array or any element fails to read.
std::optional<std::vector<RunVerdict>> runVerdictsFromJson(const QJsonValue& value);
std::optional<std::vector<MeasuredRunProfile>> measuredRunsFromJson(const QJsonValue& value);

// A new verdict id: a random UUID in upper-case text form.
QString newVerdictId();
// The current time as "YYYY-MM-DDTHH:MM:SSZ".
QString currentISOTime();

}  // namespace tc
