// The machine, catalogue and will-it-run routes. They run on the server's worker like every route, call the
// compatibility engine synchronously and change nothing.

#include "compatibility/app_verdict.h"
#include "compatibility/compat_records.h"
#include "compatibility/llm_fit.h"
#include "compatibility/model_spec.h"
#include "compatibility/software_catalog.h"
#include "core/json_coding.h"
#include "devapi/devapi_backend.h"
#include "devapi/devapi_request.h"
#include "devapi/devapi_router.h"
#include "devapi/devapi_settings.h"
#include "platform/defaults.h"

#include <QJsonArray>

#include <cmath>
#include <limits>

namespace tc {

namespace {

const QString kUsage =
    QStringLiteral("Provide ?name=...&minRAMGB=&recRAMGB=&minMacOS=&needsGPU=&diskGB=&appleSilicon=&proRes= or "
                   "type=llm&params=&quant=&context=");

std::optional<QString> valueOf(const std::map<QString, QString>& query, const char* name)
{
    const auto it = query.find(QString::fromLatin1(name));
    if (it == query.end()) return std::nullopt;
    return it->second;
}

std::optional<double> doubleOf(const std::map<QString, QString>& query, const char* name)
{
    const auto text = valueOf(query, name);
    return text ? DevAPIRequest::parseDouble(*text) : std::nullopt;
}

std::optional<qint64> intOf(const std::map<QString, QString>& query, const char* name)
{
    const auto text = valueOf(query, name);
    return text ? DevAPIRequest::parseInt64(*text) : std::nullopt;
}

// A number that reads as one but is not finite or not positive is refused rather than passed to the engine,
// which would judge nonsense (or convert it to an integer out of range).
bool hasUnusableNumber(const std::map<QString, QString>& query)
{
    for (const char* name : {"params", "minRAMGB", "recRAMGB", "vramGB", "diskGB"}) {
        if (const auto value = doubleOf(query, name); value && (!std::isfinite(*value) || *value <= 0)) return true;
    }
    for (const char* name : {"context", "minMacOS"}) {
        if (const auto value = intOf(query, name); value && *value <= 0) return true;
    }
    // The default model name uses the integer part of params, which must fit 64 bits.
    if (const auto params = doubleOf(query, "params"); params && std::trunc(*params) >= 9223372036854775808.0) {
        return true;
    }
    return false;
}

HTTPResponse encoded(const QJsonValue& value) { return HTTPResponse::built(200, value); }

}  // namespace

HTTPResponse DevAPIRouter::machineProfileResponse() const { return encoded(backend_.probeMachine().toJson()); }

HTTPResponse DevAPIRouter::catalogResponse() const
{
    QJsonArray entries;
    for (const SoftwareRequirements& row : softwareCatalog()) entries.append(row.toJson());
    return encoded(
        QJsonObject{{QStringLiteral("catalogDate"), softwareCatalogDate}, {QStringLiteral("entries"), entries}});
}

HTTPResponse DevAPIRouter::compatibilityResponse(const QString& software) const
{
    if (software.isEmpty()) {
        return HTTPResponse::error(400,
                                   QStringLiteral("Provide a software name, e.g. /v1/compatibility/DaVinci%20Resolve"));
    }
    return encoded(compatibilityVerdict(software, backend_.probeMachine()).toJson());
}

HTTPResponse DevAPIRouter::compatibilityCheckResponse(const QString& rawQuery) const
{
    if (backend_.defaults().boolValue(QString::fromLatin1(DevAPISettings::kAllowAIFillKey)) !=
        std::optional<bool>(true)) {
        return HTTPResponse::error(403, QStringLiteral("AI-supplied checks are off. Enable 'Let an AI fill in missing "
                                                       "data' in Settings → Compatibility."));
    }
    const std::map<QString, QString> query = DevAPIRequest::parseQuery(rawQuery);
    if (query.empty() || hasUnusableNumber(query)) return HTTPResponse::error(400, kUsage);
    const MachineProfile machine = backend_.probeMachine();

    const auto params = doubleOf(query, "params");
    if (valueOf(query, "type") == std::optional<QString>(QStringLiteral("llm")) && params) {
        LLMModelSpec model;
        model.paramsBillions = *params;
        model.quant = llmQuantFromRawValue(valueOf(query, "quant").value_or(QStringLiteral("Q4")).toUpper())
                          .value_or(LLMQuant::Q4);
        model.contextLength = intOf(query, "context").value_or(8192);
        if (const auto name = valueOf(query, "name")) {
            model.name = *name;
        } else {
            model.name = QStringLiteral("Model %1B").arg(static_cast<qint64>(std::trunc(*params)));
        }
        return encoded(llmVerdict(model, machine).toJson());
    }

    const auto name = valueOf(query, "name");
    if (!name || name->isEmpty()) return HTTPResponse::error(400, kUsage);
    SoftwareRequirements requirements;
    requirements.name = *name;
    requirements.category = valueOf(query, "category");
    requirements.minRAMGB = doubleOf(query, "minRAMGB");
    requirements.recommendedRAMGB = doubleOf(query, "recRAMGB");
    requirements.minMacOSMajor = intOf(query, "minMacOS");
    requirements.requiresAppleSilicon = DevAPIRequest::parseFlag(valueOf(query, "appleSilicon"));
    requirements.intelOnly = DevAPIRequest::parseFlag(valueOf(query, "intelOnly"));
    requirements.needsStrongGPU = DevAPIRequest::parseFlag(valueOf(query, "needsGPU"));
    requirements.recommendedVRAMGB = doubleOf(query, "vramGB");
    requirements.needsProRes = DevAPIRequest::parseFlag(valueOf(query, "proRes"));
    requirements.diskGB = doubleOf(query, "diskGB");
    requirements.notes = valueOf(query, "notes");
    requirements.source = RequirementProvenance::ai;
    requirements.sourceNote = valueOf(query, "source");
    return encoded(appVerdict(requirements, machine).toJson());
}

HTTPResponse DevAPIRouter::measuredProfileResponse(const QString& software) const
{
    std::vector<MeasuredRunProfile> runs;
    const QString name = QStringLiteral("compatibility-measured");
    const ReportFile file = readReport(name);
    if (!file.refusal.isEmpty()) return refusedFile(name, file.refusal);
    if (const auto bytes = file.bytes()) {
        if (const auto decoded = json::decode(*bytes)) runs = measuredRunsFromJson(*decoded).value_or(runs);
    }
    const QString key = normalizeSoftwareName(software);
    if (!key.isEmpty()) {
        for (const MeasuredRunProfile& run : runs) {
            if (normalizeSoftwareName(run.softwareName).contains(key)) return encoded(run.toJson());
        }
    }
    return HTTPResponse::error(404, QStringLiteral("No measurement for '") + software +
                                        QStringLiteral("' yet. Measure it in the Compatibility tab."));
}

}  // namespace tc
