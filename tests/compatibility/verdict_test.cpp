#include "compat_test_util.h"

#include "compatibility/app_verdict.h"
#include "compatibility/llm_fit.h"
#include "compatibility/machine_probe.h"
#include "compatibility/software_catalog.h"
#include "platform/defaults.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <limits>

namespace tc {
namespace {

using test::l10n;
using test::machine;

class VerdictTest : public ::testing::Test {
protected:
    void SetUp() override { UserDefaults::standard().remove(QString::fromLatin1(kWiredMemoryFactorKey)); }
    void TearDown() override { UserDefaults::standard().remove(QString::fromLatin1(kWiredMemoryFactorKey)); }

    const MachineProfile m2 = machine(MachineArch::appleSilicon, 16, "Apple M2", 10);
};

TEST_F(VerdictTest, FormatGigabytesHasThreeRegimes)
{
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {7.77376, "7.8 GiB"},
        {11.2, "11 GiB"},
        {99.6, "100 GiB"},
        {100, "100 GiB"},
        {127.5, "128 GiB"},
        {0, "0.0 GiB"},
        {-2.25, "-2.2 GiB"},
        {12.5, "12 GiB"},
        {13.5, "14 GiB"},
        {9.96, "10.0 GiB"},
        {std::numeric_limits<double>::quiet_NaN(), "nan GiB"},
        {std::numeric_limits<double>::infinity(), "inf GiB"},
        {1e30, "1000000000000000019884624838656 GiB"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatGigabytes(c.value), c.text) << c.value;
}

TEST_F(VerdictTest, FitTiersAndSpeedOnAppleM2)
{
    const LLMFit q4 = computeLLMFit(LLMQuant::Q4, 8192, m2, 8);
    EXPECT_NEAR(q4.weightsGB, 4.48, 1e-9);
    EXPECT_NEAR(q4.kvCacheGB, 2.29376, 1e-9);
    EXPECT_NEAR(q4.requiredGB, 7.77376, 1e-9);
    EXPECT_NEAR(q4.usableGB, 11.2, 1e-9);
    EXPECT_EQ(q4.tierRaw, "green");
    ASSERT_TRUE(q4.estimatedTokensPerSec);
    EXPECT_NEAR(*q4.estimatedTokensPerSec, 17.857, 1e-3);

    EXPECT_EQ(computeLLMFit(LLMQuant::Q6, 8192, m2, 8).tierRaw, "yellow");
    const LLMFit fp16 = computeLLMFit(LLMQuant::FP16, 8192, m2, 8);
    EXPECT_EQ(fp16.tierRaw, "red");
    EXPECT_FALSE(fp16.estimatedTokensPerSec);
}

TEST_F(VerdictTest, FitBoundariesAreYellowAtThreeQuartersAndRedAtOne)
{
    // Intel with 7 GiB: usable 4 GiB. Required = 0.56 p + 1 with context 0.
    const MachineProfile intel = machine(MachineArch::intel, 7, "Intel Core i5");
    const double pAtThreeQuarters = (3.0 - 1.0) / 0.56;
    EXPECT_EQ(computeLLMFit(LLMQuant::Q4, 0, intel, pAtThreeQuarters * 0.999).tierRaw, "green");
    const LLMFit full = computeLLMFit(LLMQuant::FP16, 0, intel, 1.5);  // 3 + 1 = 4 of 4
    EXPECT_DOUBLE_EQ(full.utilization, 1.0);
    EXPECT_EQ(full.tierRaw, "red");
    const LLMFit tq = computeLLMFit(LLMQuant::FP16, 0, intel, 1.0);  // 3 of 4
    EXPECT_DOUBLE_EQ(tq.utilization, 0.75);
    EXPECT_EQ(tq.tierRaw, "yellow");
}

TEST_F(VerdictTest, UsableMemoryFactorAndIntelRule)
{
    struct Case {
        std::optional<double> stored;
        double factor;
    };
    const Case cases[] = {{std::nullopt, 0.7}, {0.1, 0.7}, {1.5, 0.7}, {1.0, 1.0}, {0.5, 0.5}, {0.0, 0.7}, {-1, 0.7}};
    const MachineProfile as = machine(MachineArch::appleSilicon, 16);
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(usableModelMemoryGB(as, c.stored), 16 * c.factor);

    UserDefaults::standard().setString(QString::fromLatin1(kWiredMemoryFactorKey), "lots");
    EXPECT_DOUBLE_EQ(usableModelMemoryGB(as), 16 * 0.7);
    UserDefaults::standard().setDouble(QString::fromLatin1(kWiredMemoryFactorKey), 0.5);
    EXPECT_DOUBLE_EQ(usableModelMemoryGB(as), 8);

    EXPECT_DOUBLE_EQ(usableModelMemoryGB(machine(MachineArch::intel, 8), 0.5), 5);
    EXPECT_DOUBLE_EQ(usableModelMemoryGB(machine(MachineArch::intel, 2), std::nullopt), 0);
    EXPECT_DOUBLE_EQ(usableModelMemoryGB(machine(MachineArch::unknown, 8), 0.5), 5);
}

TEST_F(VerdictTest, LanguageModelVerdictGreenYellowRed)
{
    const RunVerdict green = llmVerdict({"Llama 8B", 8, LLMQuant::Q4, 8192}, m2);
    EXPECT_EQ(green.tierRaw, "green");
    EXPECT_EQ(green.bottleneck, RunBottleneck::none);
    EXPECT_EQ(green.headline, l10n("compat.llm.head.green"));
    EXPECT_EQ(green.interpretation, l10n("compat.llm.interp.speed", {"18"}));
    EXPECT_EQ(green.levers, std::vector<QString>{l10n("compat.llm.lever.raiseContext")});
    EXPECT_EQ(green.observation,
              l10n("compat.llm.obs", {"Llama 8B", "7.8 GiB", "4.5 GiB", "2.3 GiB", "1.0 GiB", "11 GiB", "16 GiB"}));
    EXPECT_EQ(green.category, l10n("compat.category.aiModel"));
    EXPECT_EQ(green.certainty, VerdictCertainty::medium);
    EXPECT_EQ(green.source, RequirementProvenance::computed);
    ASSERT_TRUE(green.requirements);
    ASSERT_EQ(green.requirements->size(), 1u);
    EXPECT_EQ(green.requirements->front(),
              (RequirementCheck{l10n("compat.req.memory"), l10n("compat.req.needs", {"7.8 GiB"}),
                                l10n("compat.req.usable", {"11 GiB"}), "green"}));
    EXPECT_FALSE(green.possibleCause || green.measured || green.expected || green.sourceURL);

    const RunVerdict yellow = llmVerdict({"m", 8, LLMQuant::Q6, 8192}, m2);
    EXPECT_EQ(yellow.tierRaw, "yellow");
    EXPECT_EQ(yellow.interpretation, l10n("compat.llm.interp.tight"));
    EXPECT_EQ(yellow.levers,
              (std::vector<QString>{l10n("compat.llm.lever.reduceContext"), l10n("compat.llm.lever.freeMemory")}));

    const RunVerdict red = llmVerdict({"m", 8, LLMQuant::FP16, 8192}, m2);
    EXPECT_EQ(red.tierRaw, "red");
    EXPECT_EQ(red.bottleneck, RunBottleneck::ram);
    EXPECT_EQ(red.interpretation, l10n("compat.llm.interp.nofit"));
    EXPECT_EQ(red.levers,
              (std::vector<QString>{l10n("compat.llm.lever.smallerQuant", {"7.8 GiB"}),
                                    l10n("compat.llm.lever.maxParams", {"8"}), l10n("compat.llm.lever.freeMemory")}));

    const RunVerdict big = llmVerdict({"m", 70, LLMQuant::Q4, 8192}, m2);
    EXPECT_EQ(big.levers,
              (std::vector<QString>{l10n("compat.llm.lever.maxParams", {"8"}), l10n("compat.llm.lever.freeMemory")}));
}

TEST_F(VerdictTest, LanguageModelOnIntelHasNoSpeedAndNoMemoryMeansRedWithoutSizeAdvice)
{
    const RunVerdict intel = llmVerdict({"m", 8, LLMQuant::Q4, 8192}, machine(MachineArch::intel, 16, "Intel"));
    EXPECT_EQ(intel.tierRaw, "green");
    EXPECT_FALSE(intel.interpretation);

    const RunVerdict none = llmVerdict({"m", 8, LLMQuant::Q8, 8192}, machine(MachineArch::intel, 3, "Intel"));
    EXPECT_EQ(none.tierRaw, "red");
    EXPECT_TRUE(std::isinf(none.llmFit->utilization));
    EXPECT_EQ(none.levers.size(), 2u);  // smaller quantisation, free memory; no model-size lever
    EXPECT_EQ(none.levers.back(), l10n("compat.llm.lever.freeMemory"));
}

TEST_F(VerdictTest, AbsurdModelSizesDoNotStopTheProgram)
{
    // Huge memory makes the size advice enormous; the figures are printed, never converted out of range.
    MachineProfile huge = m2;
    huge.memoryBytes = std::numeric_limits<qint64>::max();
    huge.memoryBandwidthGBs = 1e300;
    const RunVerdict v = llmVerdict({"m", 1e-300, LLMQuant::Q4, 0}, huge);
    EXPECT_EQ(v.tierRaw, "green");
    ASSERT_TRUE(v.interpretation);
    const RunVerdict tiny = llmVerdict({"m", 1e300, LLMQuant::FP16, std::numeric_limits<qint64>::max()}, huge);
    EXPECT_EQ(tiny.tierRaw, "red");
}

TEST_F(VerdictTest, CyberpunkOnIntel)
{
    const auto row = lookupSoftwareRequirements("Cyberpunk 2077");
    ASSERT_TRUE(row);
    const MachineProfile intel = machine(MachineArch::intel, 16, "Intel(R) Core(TM) i7", std::nullopt, 14, 100);
    const RunVerdict v = appVerdict(*row, intel);
    EXPECT_EQ(v.tierRaw, "red");
    EXPECT_EQ(v.interpretation, l10n("compat.app.arch.redNeedsAS"));
    EXPECT_EQ(v.bottleneck, RunBottleneck::arch);
    EXPECT_EQ(v.levers, (std::vector<QString>{l10n("compat.app.lever.lighter"), l10n("compat.app.lever.updateMacOS"),
                                              l10n("compat.app.lever.freeRAM"), l10n("compat.app.lever.proxies")}));
    EXPECT_EQ(v.headline, l10n("compat.app.head.red"));
    EXPECT_EQ(v.observation, l10n("compat.app.obs", {"Cyberpunk 2077", "Intel(R) Core(TM) i7", "16 GiB", "macOS 14.5"}));
    EXPECT_EQ(v.category, l10n("compat.cat.games"));
    ASSERT_TRUE(v.requirements);
    const auto& rows = *v.requirements;
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].statusRaw, "yellow");
    EXPECT_EQ(rows[0].required,
              l10n("compat.req.min", {"16 GiB"}) + QString::fromUtf8(" \u00B7 ") + l10n("compat.req.rec", {"24 GiB"}));
    EXPECT_EQ(rows[1], (RequirementCheck{l10n("compat.req.macOS"), "macOS 15 Sequoia", "macOS 14.5", "red"}));
    EXPECT_EQ(rows[2].statusRaw, "yellow");
    EXPECT_EQ(rows[2].yours, "Intel(R) Core(TM) i7");
    EXPECT_EQ(rows[3].yours, QString::fromUtf8("\u2014"));
    EXPECT_EQ(rows[3].statusRaw, "yellow");
    EXPECT_EQ(rows[4],
              (RequirementCheck{l10n("compat.req.disk"), "90 GiB", l10n("compat.req.free", {"100 GiB"}), "green"}));
}

TEST_F(VerdictTest, BlenderOnM2)
{
    const RunVerdict v = appVerdict(*lookupSoftwareRequirements("Blender"),
                                    machine(MachineArch::appleSilicon, 16, "Apple M2", 10, 14, 50));
    EXPECT_EQ(v.tierRaw, "yellow");
    EXPECT_EQ(v.interpretation, l10n("compat.app.ram.yellow", {"16 GiB", "32 GiB"}));
    EXPECT_EQ(v.bottleneck, RunBottleneck::ram);
    EXPECT_EQ(v.levers, (std::vector<QString>{l10n("compat.app.lever.freeRAM"), l10n("compat.app.lever.proxies")}));
    EXPECT_EQ(v.observation, l10n("compat.app.obs", {"Blender", "M2", "16 GiB", "macOS 14.5"}));
    const auto& rows = *v.requirements;
    ASSERT_EQ(rows.size(), 5u);
    const char* statuses[] = {"yellow", "green", "yellow", "green", "green"};
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].statusRaw, statuses[i]) << i;
    EXPECT_EQ(rows[2].yours, l10n("compat.req.gpuCores", {"10"}));
    EXPECT_EQ(rows[3].yours, l10n("compat.req.shared", {"16 GiB"}));
}

TEST_F(VerdictTest, GreenAppsAndCertainty)
{
    const RunVerdict resolve = appVerdict(*lookupSoftwareRequirements("DaVinci Resolve"),
                                          machine(MachineArch::appleSilicon, 36, "Apple M3 Max", 30, 14, 500));
    EXPECT_EQ(resolve.tierRaw, "green");
    EXPECT_EQ(resolve.interpretation, l10n("compat.app.green"));
    EXPECT_EQ(resolve.levers, std::vector<QString>{l10n("compat.app.lever.proxies")});
    EXPECT_EQ(resolve.observation, l10n("compat.app.obs", {"DaVinci Resolve", "M3 Max", "36 GiB", "macOS 14.5"}));

    SoftwareRequirements handbrakeRow = *lookupSoftwareRequirements("HandBrake");
    const RunVerdict handbrake = appVerdict(handbrakeRow, machine(MachineArch::appleSilicon, 8, "Apple M1", 8));
    EXPECT_EQ(handbrake.tierRaw, "green");
    EXPECT_TRUE(handbrake.levers.empty());
    EXPECT_EQ(handbrake.certainty, VerdictCertainty::high);
    EXPECT_EQ(handbrake.possibleCause, handbrakeRow.notes);
    EXPECT_FALSE(handbrake.expected);
    EXPECT_EQ(handbrake.sourceURL, handbrakeRow.sourceURL);
    EXPECT_EQ(handbrake.category, l10n("compat.cat.video"));

    handbrakeRow.source = RequirementProvenance::ai;
    handbrakeRow.category = QStringLiteral("Transcoder");
    const RunVerdict ai = appVerdict(handbrakeRow, machine(MachineArch::appleSilicon, 8));
    EXPECT_EQ(ai.certainty, VerdictCertainty::medium);
    EXPECT_EQ(ai.source, RequirementProvenance::ai);
    EXPECT_EQ(ai.category, "Transcoder");
}

TEST_F(VerdictTest, FindingOrderDecidesInterpretationAndBottleneck)
{
    SoftwareRequirements r;
    r.name = "Old Tool";
    r.source = RequirementProvenance::ai;
    r.intelOnly = true;
    const MachineProfile as = machine(MachineArch::appleSilicon, 16);
    RunVerdict v = appVerdict(r, as);
    EXPECT_EQ(v.tierRaw, "yellow");
    EXPECT_EQ(v.interpretation, l10n("compat.app.arch.red"));
    EXPECT_EQ(v.bottleneck, RunBottleneck::arch);
    EXPECT_TRUE(v.levers.empty());
    EXPECT_FALSE(v.category);
    EXPECT_TRUE(v.requirements->empty());

    r.minMacOSMajor = 20;  // a later red finding takes over
    v = appVerdict(r, as);
    EXPECT_EQ(v.tierRaw, "red");
    EXPECT_EQ(v.interpretation, l10n("compat.app.macOS.red", {"macOS 20", "14.5"}));
    EXPECT_EQ(v.bottleneck, RunBottleneck::macOS);

    SoftwareRequirements d;
    d.name = "Disk Hog";
    d.source = RequirementProvenance::ai;
    d.recommendedRAMGB = 64;
    d.diskGB = 1000;
    d.needsProRes = true;
    v = appVerdict(d, as);
    EXPECT_EQ(v.tierRaw, "red");
    EXPECT_EQ(v.bottleneck, RunBottleneck::disk);
    EXPECT_EQ(v.levers, (std::vector<QString>{l10n("compat.app.lever.freeRAM"), l10n("compat.app.lever.freeDisk"),
                                              l10n("compat.app.lever.lowerSettings")}));
}

TEST_F(VerdictTest, MemoryToleranceAndDiskEqualityPass)
{
    SoftwareRequirements r;
    r.name = "Edge";
    r.source = RequirementProvenance::ai;
    r.minRAMGB = 8;
    r.diskGB = 50;
    MachineProfile m = machine(MachineArch::appleSilicon, 8, "Apple M1", 8, 14, 50);
    m.memoryBytes = qint64(7.5 * test::kGiB);
    RunVerdict v = appVerdict(r, m);
    EXPECT_EQ(v.tierRaw, "green");
    m.memoryBytes = qint64(7.4 * test::kGiB);
    v = appVerdict(r, m);
    EXPECT_EQ(v.tierRaw, "red");
    EXPECT_EQ(v.bottleneck, RunBottleneck::ram);
}

TEST_F(VerdictTest, UnknownSoftwareAndTheEntryPoint)
{
    const RunVerdict foo = compatibilityVerdict("  Foo Editor\n", m2);
    EXPECT_EQ(foo.software, "Foo Editor");
    EXPECT_EQ(foo.tierRaw, "unknown");
    EXPECT_EQ(foo.bottleneck, RunBottleneck::unknown);
    EXPECT_EQ(foo.certainty, VerdictCertainty::low);
    EXPECT_EQ(foo.source, RequirementProvenance::unknown);
    EXPECT_EQ(foo.observation, l10n("compat.unknown.obs", {"Foo Editor", "2026-06"}));
    EXPECT_EQ(foo.levers, std::vector<QString>{l10n("compat.unknown.lever.api")});
    EXPECT_FALSE(foo.category || foo.requirements || foo.llmFit);

    EXPECT_EQ(compatibilityVerdict(" \n", m2).software, "");
    EXPECT_EQ(compatibilityVerdict("qwen2.5-7b", m2).source, RequirementProvenance::computed);
    EXPECT_EQ(compatibilityVerdict("blender", m2).software, "Blender");
    EXPECT_EQ(compatibilityVerdict("Office 365", m2).tierRaw, "unknown");
}

// On Linux the system row asks whether the program is published for Linux; the macOS version and the
// architecture of the macOS build do not apply.
TEST_F(VerdictTest, OnLinuxTheSystemRowJudgesThePublishedPlatforms)
{
    MachineProfile linux = machine(MachineArch::intel, 64, "AMD Ryzen 7", std::nullopt, 0, 500);
    linux.macOSVersion = "0.0";
    linux.platform = SoftwarePlatform::linuxOS;
    linux.systemName = "Debian GNU/Linux 12 (bookworm)";
    linux.gpus = {{"AMD/ATI Navi 21", 16 * test::kGiB}};

    struct Case {
        const char* name;
        const char* tier;  // with 64 GiB and 500 GiB free only the system row can be red
        const char* published;
    };
    const Case cases[] = {
        {"Blender", "green", "macOS, Windows, Linux"},  // the 16 GiB graphics device is a strong GPU
        {"Visual Studio Code", "green", "macOS, Windows, Linux"},
        {"Final Cut Pro", "red", "macOS"},
        {"Notion", "red", "macOS, Windows"},
        {"Cyberpunk 2077", "red", "macOS, Windows"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunVerdict v = appVerdict(*lookupSoftwareRequirements(c.name), linux);
        EXPECT_EQ(v.tierRaw, c.tier);
        const auto& rows = *v.requirements;
        const auto system = std::find_if(rows.begin(), rows.end(),
                                         [](const RequirementCheck& r) { return r.label == l10n("compat.req.macOS"); });
        ASSERT_NE(system, rows.end());
        EXPECT_EQ(system->required, c.published);
        EXPECT_EQ(system->yours, "Debian GNU/Linux 12 (bookworm)");
        const bool shipsForLinux = QString::fromLatin1(c.published).contains("Linux");
        EXPECT_EQ(system->statusRaw, shipsForLinux ? "green" : "red");
        EXPECT_EQ(v.observation,
                  l10n("compat.app.obs", {c.name, "AMD Ryzen 7", "64 GiB", "Debian GNU/Linux 12 (bookworm)"}));
        if (!shipsForLinux) {
            // The platform decides, even for a program whose Mac build needs Apple silicon.
            EXPECT_EQ(v.interpretation, l10n("compat.app.platform.red", {c.published, "Linux"}));
            EXPECT_EQ(v.bottleneck, RunBottleneck::macOS);
            EXPECT_EQ(v.levers.front(), l10n("compat.app.lever.platform"));
            // Notes and expected performance of the other systems' builds are not shown.
            EXPECT_FALSE(v.possibleCause.has_value());
            EXPECT_FALSE(v.expected.has_value());
        }
        for (const QString& lever : v.levers) EXPECT_NE(lever, l10n("compat.app.lever.updateMacOS"));
    }
    // What a verdict on Linux says of a program published for Linux states no fact of a Mac's hardware.
    static const QRegularExpression macFact(QStringLiteral(R"(\bMac\b|Apple|Metal|M-series|Pro/Max)"));
    for (const SoftwareRequirements& r : softwareCatalog()) {
        const RunVerdict v = appVerdict(r, linux);
        for (const auto& shown : {v.possibleCause, v.expected}) {
            if (shown) {
                EXPECT_FALSE(macFact.match(*shown).hasMatch()) << r.name.toStdString() << ": " << shown->toStdString();
            }
        }
    }
    // The GPU row names the graphics device and its memory, not the processor.
    const RunVerdict blender = appVerdict(*lookupSoftwareRequirements("Blender"), linux);
    const auto gpuRow = std::find_if(blender.requirements->begin(), blender.requirements->end(),
                                     [](const RequirementCheck& r) { return r.label == l10n("compat.req.gpu"); });
    ASSERT_NE(gpuRow, blender.requirements->end());
    EXPECT_EQ(gpuRow->yours, "AMD/ATI Navi 21 (16 GiB)");
    // No graphics device found: a dash, not the processor's name.
    linux.gpus.clear();
    const RunVerdict noDevice = appVerdict(*lookupSoftwareRequirements("Blender"), linux);
    for (const RequirementCheck& r : *noDevice.requirements) {
        if (r.label == l10n("compat.req.gpu")) {
            EXPECT_EQ(r.yours, QString::fromUtf8("\u2014"));
        }
    }

    // Requirements supplied without platforms cannot be judged on the system: no system row, no finding.
    SoftwareRequirements supplied = *lookupSoftwareRequirements("Notion");
    supplied.platforms.reset();
    supplied.source = RequirementProvenance::ai;
    const RunVerdict unjudged = appVerdict(supplied, linux);
    EXPECT_EQ(unjudged.tierRaw, "green");
    for (const RequirementCheck& r : *unjudged.requirements) EXPECT_NE(r.label, l10n("compat.req.macOS"));
}

// A machine that is not Apple silicon is judged by its graphics devices and their own memory: a discrete GPU that
// meets the requirement shows with its memory and gives no GPU finding; the Apple-silicon core count stays that
// machine's rule.
TEST_F(VerdictTest, GraphicsRowsFromTheProbedDevicesAndTheirMemory)
{
    MachineProfile m = machine(MachineArch::intel, 64, "AMD Ryzen 9 7950X 16-Core Processor", std::nullopt, 0, 500);
    m.macOSVersion = "0.0";
    m.platform = SoftwarePlatform::linuxOS;
    m.systemName = "Debian GNU/Linux 12 (bookworm)";
    const SoftwareRequirements resolve = *lookupSoftwareRequirements("DaVinci Resolve");  // strong GPU, 8 GiB

    struct Case {
        const char* name;
        std::vector<GPUDevice> gpus;
        const char* tier;
        const char* gpuYours;
        const char* gpuStatus;
        const char* vramYours;
        const char* vramStatus;
    };
    const Case cases[] = {
        {"a discrete GPU with 12 GiB",
         {{"AMD/ATI Raphael", 512 * 1048576LL}, {"AMD/ATI Navi 22", 12 * test::kGiB}},
         "green",
         "AMD/ATI Raphael (0.5 GiB), AMD/ATI Navi 22 (12 GiB)",
         "green",
         "12 GiB",
         "green"},
        {"a discrete GPU with 6 GiB: strong, but below the graphics memory asked for",
         {{"NVIDIA GA106", 6 * test::kGiB}},
         "green",
         "NVIDIA GA106 (6.0 GiB)",
         "green",
         "6.0 GiB",
         "yellow"},
        {"integrated graphics with a small carve-out",
         {{"AMD/ATI Rembrandt", 2 * test::kGiB}},
         "yellow",
         "AMD/ATI Rembrandt (2.0 GiB)",
         "yellow",
         "2.0 GiB",
         "yellow"},
        {"integrated graphics that share the system's memory",
         {{"Intel Corporation AlderLake-S GT1", std::nullopt}},
         "yellow",
         "Intel Corporation AlderLake-S GT1",
         "yellow",
         "\u2014",
         "green"},
        {"a device whose memory nothing tells: unknown, never judged weak",
         {{"NVIDIA Corporation", std::nullopt, true}},
         "green",
         "NVIDIA Corporation (memory unknown)",
         "green",
         "memory unknown",
         "green"},
        {"an unknown device beside a known weak one: still not judged",
         {{"AMD/ATI Rembrandt", 2 * test::kGiB}, {"NVIDIA Corporation", std::nullopt, true}},
         "green",
         "AMD/ATI Rembrandt (2.0 GiB), NVIDIA Corporation (memory unknown)",
         "green",
         "2.0 GiB",
         "yellow"},
        {"no graphics device found", {}, "yellow", "\u2014", "yellow", "\u2014", "green"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m.gpus = c.gpus;
        const RunVerdict v = appVerdict(resolve, m);
        EXPECT_EQ(v.tierRaw, c.tier);
        const bool gpuFinding = v.bottleneck == RunBottleneck::gpu;
        EXPECT_EQ(gpuFinding, QString::fromLatin1(c.gpuStatus) == "yellow");
        std::map<QString, RequirementCheck> rows;
        for (const RequirementCheck& r : *v.requirements) rows[r.label] = r;
        EXPECT_EQ(rows[l10n("compat.req.gpu")].yours, QString::fromUtf8(c.gpuYours));
        EXPECT_EQ(rows[l10n("compat.req.gpu")].statusRaw, c.gpuStatus);
        EXPECT_EQ(rows[l10n("compat.req.vram")].yours, QString::fromUtf8(c.vramYours));
        EXPECT_EQ(rows[l10n("compat.req.vram")].statusRaw, c.vramStatus);
        EXPECT_EQ(v.observation, l10n("compat.app.obs", {"DaVinci Resolve", "AMD Ryzen 9 7950X 16-Core Processor",
                                                         "64 GiB", "Debian GNU/Linux 12 (bookworm)"}));
    }

    // Apple silicon keeps its own rule: its core count decides, whatever devices are listed.
    MachineProfile apple = machine(MachineArch::appleSilicon, 36, "Apple M3 Max", 8, 14, 500);
    apple.gpus = {{"asahi", 16 * test::kGiB}};
    const RunVerdict v = appVerdict(resolve, apple);
    EXPECT_EQ(v.bottleneck, RunBottleneck::gpu);
    for (const RequirementCheck& r : *v.requirements) {
        if (r.label == l10n("compat.req.vram")) {
            EXPECT_EQ(r.yours, l10n("compat.req.shared", {"36 GiB"}));
        }
    }
}

TEST(SoftwareCatalogue, EveryRowSaysWhereItIsPublished)
{
    for (const SoftwareRequirements& row : softwareCatalog()) {
        SCOPED_TRACE(row.name.toStdString());
        ASSERT_TRUE(row.platforms);
        // The requirements are those of the macOS build, so every row ships for macOS.
        EXPECT_NE(std::find(row.platforms->begin(), row.platforms->end(), SoftwarePlatform::macOS),
                  row.platforms->end());
    }
}

}  // namespace
}  // namespace tc
