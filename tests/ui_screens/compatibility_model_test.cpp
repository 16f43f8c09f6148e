#include "ui/screens/compatibility/compatibility_model.h"

#include "compatibility/compatibility_store.h"
#include "compatibility/software_catalog.h"
#include "core/l10n.h"
#include "tests/ui_screens/compatibility_fixtures.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tc {
namespace {

using namespace compat;

QString tr(const char* key) { return L10n::string(QString::fromLatin1(key)); }

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(CompatibilityModelTest, GigabytesTextAtItsThresholds)
{
    const struct {
        double gb;
        const char* text;
    } cases[] = {
        {9.96, "10.0 GiB"},  {10.0, "10 GiB"},   {99.4, "99 GiB"},  {100.0, "100 GiB"}, {100.5, "101 GiB"},
        {931.32, "931 GiB"}, {127.5, "128 GiB"}, {99.6, "100 GiB"}, {0, "0.0 GiB"},     {5.2, "5.2 GiB"},
        {8.0, "8.0 GiB"},    {1e300, nullptr},  {kNaN, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gb);
        const QString text = gigabytesText(c.gb);
        if (c.text)
            EXPECT_EQ(text, QString::fromLatin1(c.text));
        else
            EXPECT_TRUE(text.endsWith(QStringLiteral(" GiB")));  // no crash, no undefined conversion
    }
}

TEST(CompatibilityModelTest, SummaryAndRowsFollowTheProfile)
{
    const MachineProfile apple = test::appleProfile();
    EXPECT_EQ(machineSummary(apple),
              QStringLiteral("Apple M2 Pro \u00B7 16 GiB \u00B7 19-core GPU \u00B7 460 GiB free \u00B7 macOS 14.5"));
    const std::vector<MachineRow> rows = machineRows(apple);
    const std::vector<MachineRow> expected{
        {"compat.mac.chip", "Apple M2 Pro"},  {"compat.mac.cores", "8P + 4E (12 total)"},
        {"compat.mac.gpu", "19 cores"},       {"compat.mac.memory", "16 GiB (5.2 GiB free)"},
        {"compat.mac.bandwidth", "200 GB/s"}, {"compat.mac.disk", "460 GiB free of 926 GiB"},
        {"compat.mac.macos", "macOS 14.5"},   {"compat.mac.media", tr("compat.mac.proResYes")},
    };
    EXPECT_EQ(rows, expected);

    // No GPU count and no bandwidth (the Linux probe): four summary parts, no GPU or bandwidth rows.
    MachineProfile m;
    m.chipName = QStringLiteral("Apple M1");
    m.memoryBytes = 8 * test::kGB;
    m.diskFreeBytes = 120 * test::kGB;
    m.macOSVersion = QStringLiteral("14.2");
    EXPECT_EQ(machineSummary(m), QStringLiteral("Apple M1 \u00B7 8.0 GiB \u00B7 120 GiB free \u00B7 macOS 14.2"));
    std::vector<QString> keys;
    for (const MachineRow& r : machineRows(m)) keys.push_back(r.labelKey);
    EXPECT_EQ(keys, (std::vector<QString>{"compat.mac.chip", "compat.mac.cores", "compat.mac.memory", "compat.mac.disk",
                                          "compat.mac.macos", "compat.mac.media"}));
    EXPECT_EQ(machineRows(m).back().value, tr("compat.mac.proResNo"));
    EXPECT_EQ(machineRows(m)[3].value, QStringLiteral("120 GiB free of 0.0 GiB"));  // a failed total reads 0.0 GiB

    // Bandwidth drops its fraction; one beyond the 64-bit range shows the dash.
    m.memoryBandwidthGBs = 273.9;
    EXPECT_EQ(machineRows(m)[3].value, QStringLiteral("273 GB/s"));
    m.memoryBandwidthGBs = kInf;
    EXPECT_EQ(machineRows(m)[3].value, QStringLiteral("\u2014 GB/s"));
}

// The rows a Linux machine shows: its distribution and kernel, its graphics devices (an unknown memory said so),
// cores without a hybrid split; nothing of the other system (no "macOS", no media-engine row).
TEST(CompatibilityModelTest, LinuxMachineRows)
{
    const MachineProfile m = test::linuxProfile();
    EXPECT_EQ(machineSummary(m), QStringLiteral("AMD Ryzen 7 7840U w/ Radeon 780M Graphics \u00B7 32 GiB \u00B7 "
                                                "312 GiB free \u00B7 Debian GNU/Linux 12 (bookworm)"));
    const std::vector<MachineRow> expected{
        {"compat.mac.chip", "AMD Ryzen 7 7840U w/ Radeon 780M Graphics"},
        {"compat.mac.cores", "16 cores (not hybrid)"},
        {"compat.mac.gpu", "AMD/ATI Phoenix1 (0.5 GiB), NVIDIA Corporation (memory unknown)"},
        {"compat.mac.memory", "32 GiB (21 GiB free)"},
        {"compat.mac.disk", "312 GiB free of 954 GiB"},
        {"compat.mac.macos", "Debian GNU/Linux 12 (bookworm) (Linux 6.1.0-18-amd64)"},
    };
    EXPECT_EQ(machineRows(m), expected);
    for (const MachineRow& r : machineRows(m)) EXPECT_FALSE(r.value.contains("macOS")) << r.value.toStdString();
}

TEST(CompatibilityModelTest, QueryTrimsBlanksAndTabsOnly)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"  Blender\t", "Blender"}, {" \t ", ""}, {"\nBlender\n", "\nBlender\n"}, {"Final Cut Pro", "Final Cut Pro"}};
    for (const auto& c : cases) EXPECT_EQ(trimBlanks(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
}

TEST(CompatibilityModelTest, TabsAndRecentSection)
{
    std::vector<QString> raws;
    for (Tab t : allTabs()) raws.push_back(tabTitleKey(t));
    EXPECT_EQ(raws, (std::vector<QString>{"compat.tab.check", "compat.tab.aiModels", "compat.tab.measured"}));
    EXPECT_EQ(recentSection(true, false), RecentSection::list);
    EXPECT_EQ(recentSection(true, true), RecentSection::list);
    EXPECT_EQ(recentSection(false, false), RecentSection::empty);
    EXPECT_EQ(recentSection(false, true), RecentSection::nothing);
}

// The tab's actions over a store on fakes.
class CheckActionsTest : public ::testing::Test {
protected:
    test::CompatWorld world;
    CompatibilityStore& store() { return *world.store; }
};

TEST_F(CheckActionsTest, SearchChecksTheTrimmedNameOpensItAndEmptiesTheField)
{
    CheckTabState state;
    state.query = QStringLiteral(" \t ");
    state.category = SoftwareCategory::video;
    EXPECT_FALSE(runSearch(state, store()));
    EXPECT_TRUE(store().recentChecks().empty());
    EXPECT_EQ(state.query, QStringLiteral(" \t "));

    state.query = QStringLiteral("  Blender\t");
    EXPECT_TRUE(runSearch(state, store()));
    ASSERT_EQ(store().recentChecks().size(), 1u);
    EXPECT_EQ(store().recentChecks().front().software, QStringLiteral("Blender"));
    EXPECT_EQ(state.expandedID, store().recentChecks().front().id);
    EXPECT_TRUE(state.query.isEmpty());
    EXPECT_EQ(state.category, SoftwareCategory::video);  // the category stays

    // The same name again replaces the entry at the top and opens the new one.
    const QString firstId = *state.expandedID;
    state.query = QStringLiteral("blender");
    EXPECT_TRUE(runSearch(state, store()));
    ASSERT_EQ(store().recentChecks().size(), 1u);
    EXPECT_NE(*state.expandedID, firstId);
    EXPECT_EQ(state.expandedID, store().recentChecks().front().id);
}

TEST_F(CheckActionsTest, CataloguePickResetsTheCategoryAndKeepsTheQuery)
{
    CheckTabState state;
    state.query = QStringLiteral("half typed");
    state.category = SoftwareCategory::threeD;
    const QString name = catalogEntries(SoftwareCategory::threeD).front().name;
    pickCatalogueEntry(state, store(), name);
    EXPECT_FALSE(state.category);
    EXPECT_EQ(state.query, QStringLiteral("half typed"));
    ASSERT_FALSE(store().recentChecks().empty());
    EXPECT_EQ(store().recentChecks().front().software, name);
    EXPECT_EQ(state.expandedID, store().recentChecks().front().id);
}

TEST_F(CheckActionsTest, ToggleKeepsOneCardOpen)
{
    CheckTabState state;
    toggleVerdict(state, QStringLiteral("A"));
    EXPECT_EQ(state.expandedID, QStringLiteral("A"));
    toggleVerdict(state, QStringLiteral("B"));
    EXPECT_EQ(state.expandedID, QStringLiteral("B"));
    toggleVerdict(state, QStringLiteral("B"));
    EXPECT_FALSE(state.expandedID);
}

// The clear goes through the store's serial writer: a check recorded just before cannot land after it, and the
// file holds the empty array in the store's format.
TEST_F(CheckActionsTest, ClearWritesTheEmptyListAfterEarlierWrites)
{
    for (int i = 0; i < 31; ++i) store().check(QStringLiteral("App %1").arg(i));
    EXPECT_EQ(store().recentChecks().size(), 30u);  // the newest 30
    clearRecentChecks(store());
    EXPECT_TRUE(store().recentChecks().empty());
    world.dropStore();  // runs every queued write in order
    QFile file(world.reportsDir() + QStringLiteral("/compatibility-recent.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    ASSERT_TRUE(doc.isArray());
    EXPECT_TRUE(doc.array().isEmpty());
    // A restart reads the empty list back.
    world.makeStore();
    EXPECT_TRUE(world.store->recentChecks().empty());
}

TEST(CompatibilityModelTest, StatusColoursAndRegions)
{
    const struct {
        const char* raw;
        const char* hex;
    } colours[] = {{"green", "#16a34a"},   {"yellow", "#f59e0b"}, {"red", "#b00020"},
                   {"unknown", "#8e8e93"}, {"Green", "#8e8e93"},  {"", "#8e8e93"}};
    for (const auto& c : colours)
        EXPECT_EQ(verdictStatusColor(QString::fromLatin1(c.raw)).name(), QString::fromLatin1(c.hex)) << c.raw;

    RunVerdict unknown;
    unknown.tierRaw = QStringLiteral("unknown");
    unknown.bottleneck = RunBottleneck::unknown;
    unknown.levers = {QStringLiteral("lever")};
    EXPECT_EQ(verdictRegions(unknown), (VerdictRegions{false, false, false, false, false, false, true}));

    RunVerdict full = unknown;
    full.bottleneck = RunBottleneck::vram;
    full.interpretation = QStringLiteral("i");
    full.possibleCause = QStringLiteral("c");
    full.requirements = std::vector<RequirementCheck>{{"RAM", "16 GiB", "8 GiB", "red"}};
    full.expected = QStringLiteral("60 fps");
    full.llmFit = LLMFit{};
    full.levers.clear();
    EXPECT_EQ(verdictRegions(full), (VerdictRegions{true, true, true, true, true, true, false}));
    full.bottleneck = RunBottleneck::none;
    full.requirements = std::vector<RequirementCheck>{};
    const VerdictRegions r = verdictRegions(full);
    EXPECT_FALSE(r.badge);
    EXPECT_FALSE(r.requirements);  // present but empty: neither divider nor table
    EXPECT_EQ(bottleneckBadgeText(RunBottleneck::vram),
              L10n::format(QStringLiteral("compat.card.bottleneck"), {L10n::arg(tr("compat.bottleneck.vram"))}));
}

TEST(CompatibilityModelTest, MeasurementRegionState)
{
    RunVerdict v;
    v.software = QStringLiteral("Blender");
    const std::optional<QString> other = QStringLiteral("Logic Pro");
    const std::optional<QString> self = QStringLiteral("Blender");
    const struct {
        bool measured, isMeasuring;
        std::optional<QString> name;
        bool running;
        MeasurementState state;
    } cases[] = {
        {true, true, self, true, MeasurementState::measured},
        {true, false, std::nullopt, false, MeasurementState::measured},
        {false, true, self, false, MeasurementState::measuring},
        {false, true, other, true, MeasurementState::measureButton},  // shown disabled
        {false, true, other, false, MeasurementState::notRunning},
        {false, false, std::nullopt, false, MeasurementState::notRunning},
        {false, false, std::nullopt, true, MeasurementState::measureButton},
    };
    for (const auto& c : cases) {
        RunVerdict x = v;
        if (c.measured) x.measured = MeasuredRunProfile{};
        EXPECT_EQ(measurementState(x, c.isMeasuring, c.name, c.running), c.state);
    }
    EXPECT_EQ(measureButtonText(30),
              L10n::format(QStringLiteral("compat.card.measure"), {L10n::arg(QStringLiteral("30"))}));
}

TEST(CompatibilityModelTest, CertaintyAndSource)
{
    const struct {
        VerdictCertainty certainty;
        RequirementProvenance source;
        bool measured;
        const char* symbol;
        const char* colour;
        const char* text;
    } cases[] = {
        // A catalogue verdict is sure, but nothing was measured.
        {VerdictCertainty::high, RequirementProvenance::catalog, false, "checkmark.circle.fill", "#34c759",
         "Based on published requirements"},
        {VerdictCertainty::high, RequirementProvenance::catalog, true, "checkmark.circle.fill", "#34c759",
         "Based on direct measurement"},
        {VerdictCertainty::high, RequirementProvenance::computed, false, "checkmark.circle.fill", "#34c759",
         "Based on available indicators"},
        {VerdictCertainty::medium, RequirementProvenance::computed, false, "exclamationmark.circle.fill", "#ffcc00",
         "Based on available indicators"},
        {VerdictCertainty::medium, RequirementProvenance::ai, true, "exclamationmark.circle.fill", "#ffcc00",
         "Based on direct measurement"},
        {VerdictCertainty::low, RequirementProvenance::unknown, false, "questionmark.circle.fill", "#ff9500",
         "Limited data available"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const CertaintyInfo info = certaintyInfo(c.certainty, c.source, c.measured);
        EXPECT_EQ(info.symbol, QString::fromLatin1(c.symbol));
        EXPECT_EQ(info.color.name(), QString::fromLatin1(c.colour));
        EXPECT_EQ(info.text, QString::fromLatin1(c.text));
    }
    EXPECT_EQ(sourceText(RequirementProvenance::catalog),
              L10n::format(QStringLiteral("compat.card.source.catalog"), {L10n::arg(QStringLiteral("2026-06"))}));
    EXPECT_EQ(sourceText(RequirementProvenance::unknown), tr("compat.card.source.unknown"));
    EXPECT_EQ(sourceText(RequirementProvenance::computed), tr("compat.card.source.computed"));
    EXPECT_EQ(sourceText(RequirementProvenance::ai), tr("compat.card.source.ai"));

    // Only http and https addresses become links.
    const struct {
        std::optional<QString> url;
        bool link;
    } links[] = {
        {QStringLiteral("https://example.org/req"), true},
        {QStringLiteral("http://example.org"), true},
        {QStringLiteral("javascript:alert(1)"), false},
        {QStringLiteral("file:///etc/passwd"), false},
        {QStringLiteral("not a url"), false},
        {QStringLiteral("https://"), false},
        {std::nullopt, false},
    };
    for (const auto& l : links)
        EXPECT_EQ(sourceLink(l.url).has_value(), l.link) << l.url.value_or(QStringLiteral("(none)")).toStdString();
}

TEST(CompatibilityModelTest, FitAndMeasuredFigures)
{
    LLMFit fit;
    fit.weightsGB = 4.48;
    fit.kvCacheGB = 1.29;
    fit.overheadGB = 1;
    fit.requiredGB = 6.77;
    fit.usableGB = 11.2;
    EXPECT_EQ(fitFigures(fit).size(), 2u);
    const struct {
        double speed;
        const char* text;
    } speeds[] = {{41.5, "~42 tok/s"}, {2.5, "~3 tok/s"}, {2.4, "~2 tok/s"},
                  {kInf, "\u2014"},    {kNaN, "\u2014"},  {1e30, "\u2014"}};
    for (const auto& s : speeds) {
        fit.estimatedTokensPerSec = s.speed;
        const auto figures = fitFigures(fit);
        ASSERT_EQ(figures.size(), 3u);
        EXPECT_EQ(figures[2].value, QString::fromUtf8(s.text)) << s.speed;
    }
    EXPECT_EQ(fitFigures(fit)[0].value, QStringLiteral("6.8 GiB"));
    EXPECT_EQ(fitDetail(fit), L10n::format(QStringLiteral("compat.fit.detail"),
                                           {L10n::arg(QStringLiteral("4.5 GiB")), L10n::arg(QStringLiteral("1.3 GiB")),
                                            L10n::arg(QStringLiteral("1.0 GiB"))}));

    const struct {
        double cpu;
        const char* text;
    } cpus[] = {{12.5, "13%"}, {0.4, "0%"}, {150.2, "150%"}, {kNaN, "\u2014"}, {-kInf, "\u2014"}};
    for (const auto& c : cpus) EXPECT_EQ(cpuPercentText(c.cpu), QString::fromUtf8(c.text)) << c.cpu;

    MeasuredRunProfile p;
    p.peakMemoryGB = 9.96;
    p.avgCPUPercent = 12.5;
    p.swapUsedGB = 0;
    const auto figures = measuredFigures(p);
    ASSERT_EQ(figures.size(), 4u);  // all four, even for zero values
    EXPECT_EQ(figures[0].value, QStringLiteral("10.0 GiB"));
    EXPECT_EQ(figures[1].value, QStringLiteral("13%"));
    EXPECT_EQ(figures[2].value, QString());
    EXPECT_EQ(figures[3].value, QStringLiteral("0.0 GiB"));
}

TEST(CompatibilityModelTest, ParamsContextAndPickerTexts)
{
    const struct {
        double v;
        const char* text;
    } params[] = {{8, "8"}, {70, "70"}, {7.5, "7.5"}, {0.5, "0.5"}, {700, "700"}, {kNaN, "\u2014"}};
    for (const auto& p : params) EXPECT_EQ(formatParams(p.v), QString::fromUtf8(p.text)) << p.v;

    const struct {
        qint64 n;
        const char* text;
    } contexts[] = {{512, "512"}, {1023, "1023"},   {1024, "1K"}, {2048, "2K"},
                    {8192, "8K"}, {131072, "128K"}, {1500, "1K"}};
    for (const auto& c : contexts) EXPECT_EQ(contextLabel(c.n), QString::fromLatin1(c.text)) << c.n;
    std::vector<QString> labels;
    for (qint64 n : contextOptions()) labels.push_back(contextLabel(n));
    EXPECT_EQ(labels, (std::vector<QString>{"2K", "4K", "8K", "16K", "32K", "128K"}));

    EXPECT_EQ(pickerEntryText({QStringLiteral("Qwen2.5-1.5B"), 1.5}), QStringLiteral("Qwen2.5-1.5B \u00B7 1B"));
    EXPECT_EQ(pickerEntryText({QStringLiteral("Mixtral 8x7B"), 47}), QStringLiteral("Mixtral 8x7B \u00B7 47B"));
    EXPECT_EQ(pickerEntryText({QStringLiteral("Huge"), 1e30}), QStringLiteral("Huge \u00B7 \u2014B"));
}

TEST(CompatibilityModelTest, ChoicesAndSelection)
{
    const auto& presets = llmPresets();
    ASSERT_EQ(presets.size(), 12u);
    const std::vector<std::pair<QString, double>> expected{
        {"Llama 3.1 8B", 8},  {"Llama 3.3 70B", 70}, {"Qwen 2.5 7B", 7}, {"Qwen 2.5 14B", 14},
        {"Qwen 2.5 32B", 32}, {"Qwen 2.5 72B", 72},  {"Mistral 7B", 7},  {"Mixtral 8x7B", 47},
        {"Gemma 2 9B", 9},    {"Gemma 2 27B", 27},   {"Phi-4 14B", 14},  {"DeepSeek-R1 Distill 32B", 32}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(presets[i].name, expected[i].first);
        EXPECT_EQ(presets[i].params, expected[i].second);
    }

    const std::vector<HFModel> hub{{"org/Qwen2.5-1.5B-GGUF", "Qwen2.5-1.5B-GGUF", 1.5, 10},
                                   {"org/Llama-3-8B", "Llama-3-8B", 8, 5}};
    EXPECT_EQ(modelChoices(false, hub), presets);  // hub off
    EXPECT_EQ(modelChoices(true, {}), presets);    // hub on, empty list
    const auto fromHub = modelChoices(true, hub);
    ASSERT_EQ(fromHub.size(), 2u);
    EXPECT_EQ(fromHub[0], (ModelChoice{"Qwen2.5-1.5B-GGUF", 1.5}));

    EXPECT_EQ(ensureSelection({}, presets), QStringLiteral("Llama 3.1 8B"));
    EXPECT_EQ(ensureSelection(QStringLiteral("Gemma 2 9B"), presets), QStringLiteral("Gemma 2 9B"));
    EXPECT_EQ(ensureSelection(QStringLiteral("Gemma 2 9B"), fromHub), QStringLiteral("Qwen2.5-1.5B-GGUF"));
}

TEST(CompatibilityModelTest, SpecOfACheck)
{
    const auto& presets = llmPresets();
    const struct {
        CheckInputs in;
        QString name;
        double params;
        LLMQuant quant;
    } cases[] = {
        {{false, 8, "Mixtral 8x7B", QStringLiteral("FP16"), 32768}, "Mixtral 8x7B FP16", 47, LLMQuant::FP16},
        {{false, 8, "", QStringLiteral("Q5"), 8192}, "Llama 3.1 8B Q5", 8, LLMQuant::Q5},
        {{false, 8, "gone", QStringLiteral("q8"), 8192}, "Llama 3.1 8B Q4", 8, LLMQuant::Q4},  // unknown quant: Q4
        {{false, 8, "Mistral 7B", std::nullopt, 8192}, "Mistral 7B Q4", 7, LLMQuant::Q4},
        {{true, 8, "Mistral 7B", QStringLiteral("Q4"), 8192},
         L10n::format("compat.aiModels.customName", {L10n::arg(QStringLiteral("8")), L10n::arg(QStringLiteral("Q4"))}),
         8,
         LLMQuant::Q4},
        {{true, 7.5, "", QStringLiteral("Q6"), 4096},
         L10n::format("compat.aiModels.customName",
                      {L10n::arg(QStringLiteral("7.5")), L10n::arg(QStringLiteral("Q6"))}),
         7.5,
         LLMQuant::Q6},
    };
    for (const auto& c : cases) {
        const LLMModelSpec model = buildSpec(c.in, presets);
        EXPECT_EQ(model.name, c.name);
        EXPECT_EQ(model.paramsBillions, c.params);
        EXPECT_EQ(model.quant, c.quant);
        EXPECT_EQ(model.contextLength, c.in.context);
    }
    // A stored context outside the list is still used.
    EXPECT_EQ(buildSpec({false, 8, "", QStringLiteral("Q4"), 3000}, presets).contextLength, 3000);
    // A hub model keeps its fractional count.
    EXPECT_EQ(buildSpec({false, 8, "tiny", QStringLiteral("Q4"), 2048}, {{"tiny", 1.5}}).paramsBillions, 1.5);
}

}  // namespace
}  // namespace tc

namespace tc {
namespace {

// Every "compat." key the screen's sources name has an English text, and the formatted ones take their text
// arguments.
TEST(CompatibilityStringsTest, EveryKeyOfTheScreenHasAnEnglishText)
{
    const QDir sources(QStringLiteral(TC_SOURCE_DIR "/ui/screens/compatibility"));
    static const QRegularExpression literal(QStringLiteral("\"(compat\\.[A-Za-z0-9_.]+)\""));
    int seen = 0;
    for (const QString& name : sources.entryList({QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files)) {
        QFile f(sources.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        for (auto it = literal.globalMatch(text); it.hasNext();) {
            const QString key = it.next().captured(1);
            if (key.endsWith(QLatin1Char('.')) || key == QLatin1String("compat.defaultQuant") ||
                key == QLatin1String("compat.defaultContext") || key == QLatin1String("compat.measureDurationSeconds"))
                continue;
            ++seen;
            EXPECT_NE(L10n::string(key), key) << key.toStdString() << " in " << name.toStdString();
        }
    }
    EXPECT_GT(seen, 40);
    const struct {
        const char* key;
        int arguments;
    } formatted[] = {{"compat.card.bottleneck", 1},     {"compat.card.expected", 1}, {"compat.card.measure", 1},
                     {"compat.card.source.catalog", 1}, {"compat.fit.detail", 3},    {"compat.measured.cardTitle", 1},
                     {"compat.aiModels.customName", 2}};
    for (const auto& f : formatted) {
        const auto specs = L10n::parseSpecifiers(L10n::string(QString::fromLatin1(f.key)));
        ASSERT_TRUE(specs) << f.key;
        EXPECT_EQ(int(specs->size()), f.arguments) << f.key;
        for (const auto& s : *specs) EXPECT_EQ(s.kind, L10n::SpecKind::object) << f.key;
    }
}

}  // namespace
}  // namespace tc
