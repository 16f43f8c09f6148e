#include "compatibility/llm_fit.h"

#include "compatibility/machine_probe.h"
#include "core/format.h"
#include "core/l10n.h"
#include "telemetry/records/domain_records.h"

#include <cmath>
#include <limits>

namespace tc {

namespace {

constexpr double kOverheadGB = 1.0;
constexpr double kKVPerBillion = 0.02;
constexpr double kKVBase = 0.12;
constexpr double kGreenBelow = 0.75;
constexpr double kYellowBelow = 1.0;
constexpr double kSpeedFactor = 0.8;
constexpr double kAdviceShare = 0.72;
constexpr double kAdviceHeldBackGB = 1.0;

QString text(const char* key) { return L10n::format(QString::fromLatin1(key), {}); }

QString text(const char* key, const std::vector<QString>& args)
{
    L10n::Args list;
    for (const QString& a : args) list.push_back(L10n::arg(a));
    return L10n::format(QString::fromLatin1(key), list);
}

}  // namespace

double gigabytesPerBillionParameters(LLMQuant quant)
{
    switch (quant) {
    case LLMQuant::Q4: return 0.56;
    case LLMQuant::Q5: return 0.68;
    case LLMQuant::Q6: return 0.82;
    case LLMQuant::Q8: return 1.06;
    case LLMQuant::FP16: return 2.0;
    }
    return 0.56;
}

LLMFit computeLLMFit(LLMQuant quant, qint64 contextLength, const MachineProfile& machine, double paramsBillions)
{
    const double p = paramsBillions;
    const double k = static_cast<double>(contextLength) / 1000.0;
    LLMFit fit;
    fit.weightsGB = gigabytesPerBillionParameters(quant) * p;
    fit.kvCacheGB = k * (kKVPerBillion * p + kKVBase);
    fit.overheadGB = kOverheadGB;
    fit.requiredGB = fit.kvCacheGB + fit.weightsGB + kOverheadGB;
    fit.usableGB = usableModelMemoryGB(machine);
    fit.utilization = fit.usableGB > 0 ? fit.requiredGB / fit.usableGB : std::numeric_limits<double>::infinity();
    if (fit.utilization < kGreenBelow) {
        fit.tierRaw = QStringLiteral("green");
    } else if (fit.utilization < kYellowBelow) {
        fit.tierRaw = QStringLiteral("yellow");
    } else {
        fit.tierRaw = QStringLiteral("red");
    }
    if (fit.tierRaw != QLatin1String("red") && machine.memoryBandwidthGBs && fit.weightsGB > 0) {
        fit.estimatedTokensPerSec = *machine.memoryBandwidthGBs / fit.weightsGB * kSpeedFactor;
    }
    return fit;
}

RunVerdict llmVerdict(const LLMModelSpec& model, const MachineProfile& machine)
{
    const LLMFit fit = computeLLMFit(model.quant, model.contextLength, machine, model.paramsBillions);
    const DomainStatus status = domainStatusFromRawText(fit.tierRaw).value_or(DomainStatus::unknown);

    RunVerdict v;
    v.id = newVerdictId();
    v.software = model.name;
    v.category = text("compat.category.aiModel");
    v.tierRaw = rawText(status);
    v.bottleneck = status == DomainStatus::red ? RunBottleneck::ram : RunBottleneck::none;

    switch (status) {
    case DomainStatus::green: v.headline = text("compat.llm.head.green"); break;
    case DomainStatus::yellow: v.headline = text("compat.llm.head.yellow"); break;
    default: v.headline = text("compat.llm.head.red"); break;
    }

    v.observation =
        text("compat.llm.obs", {model.name, formatGigabytes(fit.requiredGB), formatGigabytes(fit.weightsGB),
                                formatGigabytes(fit.kvCacheGB), formatGigabytes(fit.overheadGB),
                                formatGigabytes(fit.usableGB), formatGigabytes(bytesToGB(machine.memoryBytes))});

    if (status == DomainStatus::yellow) {
        v.interpretation = text("compat.llm.interp.tight");
    } else if (status == DomainStatus::green) {
        if (fit.estimatedTokensPerSec) {
            // An absurd speed (only absurd inputs give one) is shown with printf rounding instead of converted.
            const auto rounded = fmt::roundToInt64(*fit.estimatedTokensPerSec);
            const QString speed = rounded ? QString::number(*rounded) : fmt::fixed(*fit.estimatedTokensPerSec, 0);
            v.interpretation = text("compat.llm.interp.speed", {speed});
        }
    } else {
        v.interpretation = text("compat.llm.interp.nofit");
    }

    if (status == DomainStatus::yellow) {
        v.levers = {text("compat.llm.lever.reduceContext"), text("compat.llm.lever.freeMemory")};
    } else if (status == DomainStatus::red) {
        if (model.quant != LLMQuant::Q4) {
            const LLMFit q4 = computeLLMFit(LLMQuant::Q4, model.contextLength, machine, model.paramsBillions);
            v.levers.push_back(text("compat.llm.lever.smallerQuant", {formatGigabytes(q4.requiredGB)}));
        }
        const double k = static_cast<double>(model.contextLength) / 1000.0;
        const double a = kAdviceShare * usableModelMemoryGB(machine) - kAdviceHeldBackGB;
        if (a > 0) {
            const double n = (a - kKVBase * k) / (kKVPerBillion * k + gigabytesPerBillionParameters(LLMQuant::Q4));
            if (n >= 1) {
                const auto whole = fmt::truncToInt64(n);
                const QString figure = whole ? QString::number(*whole) : fmt::fixed(std::trunc(n), 0);
                v.levers.push_back(text("compat.llm.lever.maxParams", {figure}));
            }
        }
        v.levers.push_back(text("compat.llm.lever.freeMemory"));
    } else {
        v.levers = {text("compat.llm.lever.raiseContext")};
    }

    v.possibleCause = std::nullopt;
    v.certainty = VerdictCertainty::medium;
    v.source = RequirementProvenance::computed;
    v.llmFit = fit;
    v.measured = std::nullopt;
    v.checkedAtISO = currentISOTime();
    RequirementCheck row;
    row.label = text("compat.req.memory");
    row.required = text("compat.req.needs", {formatGigabytes(fit.requiredGB)});
    row.yours = text("compat.req.usable", {formatGigabytes(fit.usableGB)});
    row.statusRaw = fit.tierRaw;
    v.requirements = std::vector<RequirementCheck>{row};
    return v;
}

QString formatGigabytes(double gigabytes)
{
    if (gigabytes >= 100) {
        const auto rounded = fmt::roundToInt64(gigabytes);
        const QString figure = rounded ? QString::number(*rounded) : fmt::fixed(gigabytes, 0);
        return figure + QStringLiteral(" GiB");
    }
    if (gigabytes >= 10) return fmt::fixed(gigabytes, 0) + QStringLiteral(" GiB");
    return fmt::fixed(gigabytes, 1) + QStringLiteral(" GiB");
}

}  // namespace tc
