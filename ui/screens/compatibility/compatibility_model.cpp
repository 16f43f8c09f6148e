#include "ui/screens/compatibility/compatibility_model.h"
#include "ui/screens/common/screen_shorthands.h"

#include "compatibility/compatibility_store.h"
#include "compatibility/llm_fit.h"
#include "core/format.h"
#include "core/l10n.h"
#include "ui/design/style/color.h"

#include <cmath>

namespace tc::compat {

namespace {

QString format1(const char* key, const QString& argument)
{
    return L10n::format(QString::fromLatin1(key), {L10n::arg(argument)});
}

const QString kDot = QStringLiteral(" \u00B7 ");
constexpr double kGiB = 1073741824.0;

}  // namespace

const std::vector<Tab>& allTabs()
{
    static const std::vector<Tab> tabs{Tab::check, Tab::aiModels, Tab::measured};
    return tabs;
}

QString rawValue(Tab tab)
{
    switch (tab) {
    case Tab::check: return QStringLiteral("check");
    case Tab::aiModels: return QStringLiteral("aiModels");
    case Tab::measured: return QStringLiteral("measured");
    }
    return {};
}

QString tabTitleKey(Tab tab) { return QStringLiteral("compat.tab.") + rawValue(tab); }

QString gigabytesText(double gigabytes) { return formatGigabytes(gigabytes); }

QString gigabytesTextOfBytes(qint64 bytes) { return gigabytesText(double(bytes) / kGiB); }

QString machineSummary(const MachineProfile& m)
{
    QStringList parts{m.chipName, gigabytesTextOfBytes(m.memoryBytes)};
    if (m.gpuCores) parts << L10n::format(QStringLiteral("compat.machine.gpuSummary"), {L10n::arg(*m.gpuCores)});
    parts << L10n::format(QStringLiteral("compat.machine.freeSummary"),
                          {L10n::arg(gigabytesTextOfBytes(m.diskFreeBytes))});
    parts << m.systemDisplayName();
    return parts.join(kDot);
}

std::vector<MachineRow> machineRows(const MachineProfile& m)
{
    std::vector<MachineRow> rows;
    rows.push_back({QStringLiteral("compat.mac.chip"), m.chipName});
    // A processor with one kind of core has no efficiency cores to count (the probe reads two kinds from the kernel).
    const bool notHybrid = m.efficiencyCores == 0 && m.platform != SoftwarePlatform::macOS;
    rows.push_back({QStringLiteral("compat.mac.cores"), notHybrid
                                                            ? L10n::format(QStringLiteral("compat.machine.coresNotHybrid"),
                                                                           {L10n::arg(m.totalCores)})
                                                            : L10n::format(QStringLiteral("compat.machine.coresHybrid"),
                                                                           {L10n::arg(m.performanceCores),
                                                                            L10n::arg(m.efficiencyCores),
                                                                            L10n::arg(m.totalCores)})});
    if (m.gpuCores) {
        rows.push_back({QStringLiteral("compat.mac.gpu"), L10n::format(QStringLiteral("compat.machine.gpuCores"), {L10n::arg(*m.gpuCores)})});
    } else if (!m.gpus.empty()) {
        QStringList names;
        for (const GPUDevice& gpu : m.gpus)
            names << (gpu.memoryBytes
                          ? gpu.name + QStringLiteral(" (") + gigabytesTextOfBytes(*gpu.memoryBytes) + QLatin1Char(')')
                      : gpu.memoryUnknown.value_or(false)
                          ? gpu.name + QStringLiteral(" (") + l10n("compat.req.memoryUnknown") + QLatin1Char(')')
                          : gpu.name);
        rows.push_back({QStringLiteral("compat.mac.gpu"), names.join(QStringLiteral(", "))});
    }
    rows.push_back(
        {QStringLiteral("compat.mac.memory"), L10n::format(QStringLiteral("compat.machine.memoryFree"),
                                                           {L10n::arg(gigabytesTextOfBytes(m.memoryBytes)),
                                                            L10n::arg(gigabytesTextOfBytes(m.freeMemoryBytes))})});
    if (m.memoryBandwidthGBs) {
        const auto whole = fmt::truncToInt64(*m.memoryBandwidthGBs);
        rows.push_back({QStringLiteral("compat.mac.bandwidth"),
                        (whole ? QString::number(*whole) : kNoFigure) + QStringLiteral(" GB/s")});
    }
    rows.push_back(
        {QStringLiteral("compat.mac.disk"),
         L10n::format(QStringLiteral("compat.machine.diskFree"),
                      {L10n::arg(gigabytesTextOfBytes(m.diskFreeBytes)), L10n::arg(gigabytesTextOfBytes(m.diskTotalBytes))})});
    QString system = m.systemDisplayName();
    if (m.kernelVersion) system += QStringLiteral(" (Linux ") + *m.kernelVersion + QLatin1Char(')');
    rows.push_back({QStringLiteral("compat.mac.macos"), system});
    // The media engines are a Mac's; elsewhere nothing here knows the video hardware.
    if (m.platform == SoftwarePlatform::macOS)
        rows.push_back({QStringLiteral("compat.mac.media"),
                        l10n(m.hasProResHardware ? "compat.mac.proResYes" : "compat.mac.proResNo")});
    return rows;
}

// ---------------------------------------------------------------------------------------------------------------

QString trimBlanks(const QString& value)
{
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    qsizetype begin = 0;
    qsizetype end = value.size();
    while (begin < end && blank(value.at(begin))) ++begin;
    while (end > begin && blank(value.at(end - 1))) --end;
    return value.mid(begin, end - begin);
}

QString categorySymbol(SoftwareCategory category)
{
    switch (category) {
    case SoftwareCategory::video: return QStringLiteral("film");
    case SoftwareCategory::photo: return QStringLiteral("photo");
    case SoftwareCategory::threeD: return QStringLiteral("cube");
    case SoftwareCategory::audio: return QStringLiteral("waveform");
    case SoftwareCategory::dev: return QStringLiteral("hammer");
    case SoftwareCategory::games: return QStringLiteral("gamecontroller");
    case SoftwareCategory::productivity: return QStringLiteral("doc.richtext");
    }
    return {};
}

namespace {

std::optional<QString> newestId(const CompatibilityStore& store)
{
    if (store.recentChecks().empty()) return std::nullopt;
    return store.recentChecks().front().id;
}

}  // namespace

bool runSearch(CheckTabState& state, CompatibilityStore& store)
{
    const QString trimmed = trimBlanks(state.query);
    if (trimmed.isEmpty()) return false;
    store.check(trimmed);
    state.expandedID = newestId(store);
    state.query.clear();
    return true;
}

void pickCatalogueEntry(CheckTabState& state, CompatibilityStore& store, const QString& name)
{
    store.check(name);
    state.expandedID = newestId(store);
    state.category.reset();
}

void toggleVerdict(CheckTabState& state, const QString& id)
{
    if (state.expandedID == id)
        state.expandedID.reset();
    else
        state.expandedID = id;
}

void clearRecentChecks(CompatibilityStore& store) { store.clearRecentChecks(); }

RecentSection recentSection(bool hasRecentChecks, bool categoryChosen)
{
    if (hasRecentChecks) return RecentSection::list;
    return categoryChosen ? RecentSection::nothing : RecentSection::empty;
}

// ---------------------------------------------------------------------------------------------------------------

QColor verdictStatusColor(const QString& raw)
{
    if (raw == QLatin1String("green")) return Color::fromHex(QStringLiteral("16A34A"));
    if (raw == QLatin1String("yellow")) return Color::fromHex(QStringLiteral("F59E0B"));
    if (raw == QLatin1String("red")) return Color::fromHex(QStringLiteral("B00020"));
    return Color::fromHex(QStringLiteral("8E8E93"));
}

VerdictRegions verdictRegions(const RunVerdict& v)
{
    VerdictRegions r;
    r.badge = v.bottleneck != RunBottleneck::none && v.bottleneck != RunBottleneck::unknown;
    r.interpretation = v.interpretation.has_value();
    r.possibleCause = v.possibleCause.has_value();
    r.requirements = v.requirements && !v.requirements->empty();
    r.expected = v.expected.has_value();
    r.fit = v.llmFit.has_value();
    r.levers = !v.levers.empty();
    return r;
}

MeasurementState measurementState(const RunVerdict& verdict, bool isMeasuring,
                                  const std::optional<QString>& measuringName, bool running)
{
    if (verdict.measured) return MeasurementState::measured;
    if (isMeasuring && measuringName == verdict.software) return MeasurementState::measuring;
    if (!running) return MeasurementState::notRunning;
    return MeasurementState::measureButton;
}

CertaintyInfo certaintyInfo(VerdictCertainty certainty, RequirementProvenance source, bool measured)
{
    // The line says where the verdict came from: only a measured run is a direct measurement; a sure verdict
    // without one rests on the catalogue's published requirements.
    if (measured) {
        CertaintyInfo info = certaintyInfo(certainty, source, false);
        info.text = L10n::string(QStringLiteral("compat.certainty.measured"));
        return info;
    }
    switch (certainty) {
    case VerdictCertainty::high:
        return {QStringLiteral("checkmark.circle.fill"), Color::fromHex(QStringLiteral("34C759")),
                source == RequirementProvenance::catalog ? L10n::string(QStringLiteral("compat.certainty.published"))
                                                         : L10n::string(QStringLiteral("compat.certainty.indicators"))};
    case VerdictCertainty::medium:
        return {QStringLiteral("exclamationmark.circle.fill"), Color::fromHex(QStringLiteral("FFCC00")),
                L10n::string(QStringLiteral("compat.certainty.indicators"))};
    case VerdictCertainty::low: break;
    }
    return {QStringLiteral("questionmark.circle.fill"), Color::fromHex(QStringLiteral("FF9500")),
            L10n::string(QStringLiteral("compat.certainty.limited"))};
}

QString sourceText(RequirementProvenance source)
{
    switch (source) {
    case RequirementProvenance::computed: return l10n("compat.card.source.computed");
    case RequirementProvenance::catalog: return format1("compat.card.source.catalog", kCatalogEdition);
    case RequirementProvenance::ai: return l10n("compat.card.source.ai");
    case RequirementProvenance::unknown: break;
    }
    return l10n("compat.card.source.unknown");
}

std::optional<QUrl> sourceLink(const std::optional<QString>& sourceURL)
{
    if (!sourceURL) return std::nullopt;
    const QUrl url(*sourceURL, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return std::nullopt;
    return url;
}

QString bottleneckBadgeText(RunBottleneck bottleneck)
{
    return format1("compat.card.bottleneck", displayName(bottleneck));
}

QString speedText(double tokensPerSecond)
{
    const auto n = fmt::roundToInt64(tokensPerSecond);
    if (!n) return kNoFigure;
    return QStringLiteral("~") + QString::number(*n) + QStringLiteral(" tok/s");
}

std::vector<Figure> fitFigures(const LLMFit& fit)
{
    std::vector<Figure> figures{{QStringLiteral("compat.fit.required"), gigabytesText(fit.requiredGB)},
                                {QStringLiteral("compat.fit.usable"), gigabytesText(fit.usableGB)}};
    if (fit.estimatedTokensPerSec)
        figures.push_back({QStringLiteral("compat.fit.speed"), speedText(*fit.estimatedTokensPerSec)});
    return figures;
}

QString fitDetail(const LLMFit& fit)
{
    return L10n::format(QStringLiteral("compat.fit.detail"),
                        {L10n::arg(gigabytesText(fit.weightsGB)), L10n::arg(gigabytesText(fit.kvCacheGB)),
                         L10n::arg(gigabytesText(fit.overheadGB))});
}

QString measureButtonText(qint64 durationSeconds)
{
    return format1("compat.card.measure", QString::number(durationSeconds));
}

// ---------------------------------------------------------------------------------------------------------------

QString cpuPercentText(double percent)
{
    const auto n = fmt::roundToInt64(percent);
    if (!n) return kNoFigure;
    return QString::number(*n) + QStringLiteral("%");
}

std::vector<Figure> measuredFigures(const MeasuredRunProfile& p)
{
    return {{QStringLiteral("compat.measured.peakMem"), gigabytesText(p.peakMemoryGB)},
            {QStringLiteral("compat.measured.avgCpu"), cpuPercentText(p.avgCPUPercent)},
            {QStringLiteral("compat.measured.thermal"), p.thermalPressure},
            {QStringLiteral("compat.measured.swap"), gigabytesText(p.swapUsedGB)}};
}

// ---------------------------------------------------------------------------------------------------------------

const std::vector<ModelChoice>& llmPresets()
{
    static const std::vector<ModelChoice> presets{
        {QStringLiteral("Llama 3.1 8B"), 8},  {QStringLiteral("Llama 3.3 70B"), 70},
        {QStringLiteral("Qwen 2.5 7B"), 7},   {QStringLiteral("Qwen 2.5 14B"), 14},
        {QStringLiteral("Qwen 2.5 32B"), 32}, {QStringLiteral("Qwen 2.5 72B"), 72},
        {QStringLiteral("Mistral 7B"), 7},    {QStringLiteral("Mixtral 8x7B"), 47},
        {QStringLiteral("Gemma 2 9B"), 9},    {QStringLiteral("Gemma 2 27B"), 27},
        {QStringLiteral("Phi-4 14B"), 14},    {QStringLiteral("DeepSeek-R1 Distill 32B"), 32},
    };
    return presets;
}

std::vector<ModelChoice> modelChoices(bool hfEnabled, const std::vector<HFModel>& hfModels)
{
    if (!hfEnabled || hfModels.empty()) return llmPresets();
    std::vector<ModelChoice> choices;
    choices.reserve(hfModels.size());
    for (const HFModel& m : hfModels) choices.push_back({m.name, m.paramsBillions});
    return choices;
}

QString ensureSelection(const QString& selected, const std::vector<ModelChoice>& choices)
{
    if (!selected.isEmpty()) {
        for (const ModelChoice& c : choices)
            if (c.name == selected) return selected;
    }
    return choices.empty() ? QString() : choices.front().name;
}

const std::vector<qint64>& contextOptions()
{
    static const std::vector<qint64> contexts{2048, 4096, 8192, 16384, 32768, 131072};
    return contexts;
}

QString formatParams(double value)
{
    if (!std::isfinite(value)) return kNoFigure;
    if (value == std::trunc(value)) {
        if (const auto whole = fmt::truncToInt64(value)) return QString::number(*whole);
    }
    return fmt::fixed(value, 1);
}

QString contextLabel(qint64 tokens)
{
    if (tokens < 1024) return QString::number(tokens);
    return QString::number(tokens / 1024) + QStringLiteral("K");
}

QString pickerEntryText(const ModelChoice& choice)
{
    const auto whole = fmt::truncToInt64(choice.params);
    return choice.name + kDot + (whole ? QString::number(*whole) : kNoFigure) + QStringLiteral("B");
}

LLMQuant quantFromSetting(const std::optional<QString>& raw)
{
    if (!raw) return LLMQuant::Q4;
    return llmQuantFromRawValue(*raw).value_or(LLMQuant::Q4);
}

LLMModelSpec buildSpec(const CheckInputs& inputs, const std::vector<ModelChoice>& choices)
{
    const LLMQuant quant = quantFromSetting(inputs.quantRaw);
    const QString label = tc::rawValue(quant);
    LLMModelSpec model;
    model.quant = quant;
    model.contextLength = inputs.context;
    if (inputs.useCustom) {
        model.name = L10n::format(QStringLiteral("compat.aiModels.customName"),
                                  {L10n::arg(formatParams(inputs.customParams)), L10n::arg(label)});
        model.paramsBillions = inputs.customParams;
        return model;
    }
    const ModelChoice* chosen = nullptr;
    for (const ModelChoice& c : choices) {
        if (c.name == inputs.selectedModel) {
            chosen = &c;
            break;
        }
    }
    if (!chosen && !choices.empty()) chosen = &choices.front();
    if (chosen) {
        model.name = chosen->name + QLatin1Char(' ') + label;
        model.paramsBillions = chosen->params;
    }
    return model;
}

}  // namespace tc::compat
