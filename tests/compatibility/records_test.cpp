#include "compatibility/compat_records.h"
#include "core/json_coding.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <limits>

namespace tc {
namespace {

QJsonObject parseObject(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }

RunVerdict minimalVerdict()
{
    RunVerdict v;
    v.id = QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    v.software = QStringLiteral("Foo Editor");
    v.tierRaw = QStringLiteral("unknown");
    v.bottleneck = RunBottleneck::unknown;
    v.headline = QStringLiteral("h");
    v.observation = QStringLiteral("o");
    v.certainty = VerdictCertainty::low;
    v.source = RequirementProvenance::unknown;
    v.checkedAtISO = QStringLiteral("2026-06-01T08:30:00Z");
    return v;
}

RunVerdict fullVerdict()
{
    RunVerdict v = minimalVerdict();
    v.category = QString();  // present but empty differs from absent
    v.tierRaw = QStringLiteral("yellow");
    v.bottleneck = RunBottleneck::macOS;
    v.interpretation = QStringLiteral("i");
    v.possibleCause = QStringLiteral("c");
    v.levers = {QStringLiteral("a"), QStringLiteral("b")};
    v.source = RequirementProvenance::catalog;
    LLMFit fit{4.48, 2.29376, 1.0, 7.77376, 11.2, 0.694, 17.857, QStringLiteral("green")};
    v.llmFit = fit;
    v.measured = MeasuredRunProfile{QStringLiteral("Foo"),
                                    2.5,
                                    2.0,
                                    180,
                                    90,
                                    QStringLiteral("fair"),
                                    false,
                                    0.25,
                                    10,
                                    10.0,
                                    QStringLiteral("2026-06-01T08:31:00Z")};
    v.requirements = std::vector<RequirementCheck>{{QStringLiteral("Memory"), QStringLiteral("Needs 7.8 GB"),
                                                    QStringLiteral("11 GB usable"), QStringLiteral("green")}};
    v.expected = QStringLiteral("e");
    v.sourceURL = QStringLiteral("https://example.org/");
    return v;
}

TEST(CompatVocabularies, RawValuesAreExactAndCaseSensitive)
{
    EXPECT_EQ(rawValue(RunBottleneck::macOS), "macOS");
    EXPECT_EQ(rawValue(SoftwareCategory::threeD), "threeD");
    EXPECT_EQ(rawValue(MachineArch::appleSilicon), "appleSilicon");
    EXPECT_EQ(llmQuantFromRawValue("FP16"), LLMQuant::FP16);
    for (const char* bad : {"fp16", "Q3", "Q4 ", " Q4", ""}) EXPECT_FALSE(llmQuantFromRawValue(bad)) << bad;
    EXPECT_FALSE(softwareCategoryFromRawValue("3D"));
    EXPECT_EQ(softwareCategoryFromRawValue("threeD"), SoftwareCategory::threeD);
    EXPECT_FALSE(runBottleneckFromRawValue("RAM"));
    EXPECT_FALSE(requirementProvenanceFromRawValue("Catalog"));
    EXPECT_FALSE(verdictCertaintyFromRawValue("certain"));

    std::vector<QString> quants;
    for (LLMQuant q : allLLMQuants()) quants.push_back(rawValue(q));
    EXPECT_EQ(quants, (std::vector<QString>{"Q4", "Q5", "Q6", "Q8", "FP16"}));
    std::vector<QString> categories;
    for (SoftwareCategory c : allSoftwareCategories()) categories.push_back(rawValue(c));
    EXPECT_EQ(categories, (std::vector<QString>{"video", "photo", "threeD", "audio", "dev", "games", "productivity"}));
}

TEST(CompatVocabularies, DisplayNamesComeFromTheStringTable)
{
    EXPECT_EQ(displayName(SoftwareCategory::video), "Video");
    EXPECT_EQ(displayName(RunBottleneck::vram), "Graphics memory");
}

TEST(CompatRecords, MinimalVerdictLeavesOutAbsentFieldsAndReadsBackEqual)
{
    const RunVerdict v = minimalVerdict();
    const QJsonObject o = v.toJson();
    for (const char* key : {"category", "interpretation", "possibleCause", "llmFit", "measured", "requirements",
                            "expected", "sourceURL"}) {
        EXPECT_FALSE(o.contains(key)) << key;
    }
    EXPECT_TRUE(o.value("levers").isArray());
    EXPECT_EQ(RunVerdict::fromJson(o), v);
}

TEST(CompatRecords, FullVerdictRoundTripsThroughTheEncodedText)
{
    const RunVerdict v = fullVerdict();
    const auto bytes = json::encode(v.toJson());
    ASSERT_TRUE(bytes);
    const auto back = RunVerdict::fromJson(QJsonDocument::fromJson(*bytes).object());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, v);
    EXPECT_EQ(back->category, QString());  // an empty category stays present
    EXPECT_NE(*back, minimalVerdict());
}

TEST(CompatRecords, NullReadsAsAbsentAndExtraKeysAreDropped)
{
    QJsonObject o = minimalVerdict().toJson();
    o.insert("interpretation", QJsonValue::Null);
    o.insert("tier", "green");
    const auto v = RunVerdict::fromJson(o);
    ASSERT_TRUE(v);
    EXPECT_FALSE(v->interpretation);
    EXPECT_FALSE(v->toJson().contains("tier"));
}

TEST(CompatRecords, InvalidVerdictsFailNamingTheKey)
{
    struct Case {
        const char* key;
        QJsonValue value;  // Undefined removes the key
    };
    const Case cases[] = {
        {"id", QJsonValue::Undefined},
        {"levers", QJsonValue::Undefined},
        {"checkedAtISO", QJsonValue::Undefined},
        {"certainty", "certain"},
        {"bottleneck", "RAM"},
        {"source", "Catalog"},
        {"levers", QJsonValue::Null},
        {"interpretation", 3},
        {"requirements", QJsonArray{QJsonObject{{"label", "x"}}}},
    };
    for (const Case& c : cases) {
        QJsonObject o = fullVerdict().toJson();
        if (c.value.isUndefined()) {
            o.remove(c.key);
        } else {
            o.insert(c.key, c.value);
        }
        QString failed;
        EXPECT_FALSE(RunVerdict::fromJson(o, &failed)) << c.key;
        EXPECT_EQ(failed, c.key);
    }
}

TEST(CompatRecords, OneBadElementFailsTheWholeList)
{
    std::vector<RunVerdict> list(20, minimalVerdict());
    QJsonArray array = toJsonArray(list);
    ASSERT_TRUE(runVerdictsFromJson(array));
    QJsonObject bad = array.at(7).toObject();
    bad.insert("bottleneck", "cpu");
    array.replace(7, bad);
    EXPECT_FALSE(runVerdictsFromJson(array));
    EXPECT_FALSE(runVerdictsFromJson(QJsonObject()));
}

TEST(CompatRecords, InfiniteUtilizationIsWrittenAbsentAndReadsBackInfinite)
{
    RunVerdict v = fullVerdict();
    v.llmFit->usableGB = 0;
    v.llmFit->utilization = std::numeric_limits<double>::infinity();
    v.llmFit->estimatedTokensPerSec.reset();
    v.llmFit->tierRaw = "red";
    const QJsonObject fit = v.llmFit->toJson();
    EXPECT_FALSE(fit.contains("utilization"));
    EXPECT_FALSE(fit.contains("estimatedTokensPerSec"));
    const auto bytes = json::encode(toJsonArray(std::vector<RunVerdict>{v}));
    ASSERT_TRUE(bytes) << "a verdict without usable memory must still be storable";
    const auto back = runVerdictsFromJson(QJsonDocument::fromJson(*bytes).array());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->front(), v);
}

TEST(CompatRecords, OtherNonFiniteNumbersFailTheEncode)
{
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::infinity()}) {
        RunVerdict v = fullVerdict();
        v.llmFit->utilization = bad;
        EXPECT_FALSE(json::encode(v.toJson()));
        v = fullVerdict();
        v.measured->avgCPUPercent = bad;
        EXPECT_FALSE(json::encode(v.toJson()));
    }
}

TEST(CompatRecords, RequirementsTriStateAndMinimalForm)
{
    const auto minimal = SoftwareRequirements::fromJson(parseObject(R"({"name":"X","source":"ai"})"));
    ASSERT_TRUE(minimal);
    EXPECT_FALSE(minimal->needsStrongGPU);
    EXPECT_FALSE(minimal->categoryKind);
    EXPECT_EQ(minimal->source, RequirementProvenance::ai);
    EXPECT_FALSE(SoftwareRequirements::fromJson(parseObject(R"({"name":"X"})")));
    EXPECT_FALSE(SoftwareRequirements::fromJson(parseObject(R"({"name":"X","source":"ai","categoryKind":"3D"})")));

    SoftwareRequirements stated = *minimal;
    stated.needsStrongGPU = false;
    EXPECT_NE(stated, *minimal);
    const QJsonObject o = stated.toJson();
    EXPECT_EQ(o.value("needsStrongGPU"), QJsonValue(false));
    EXPECT_EQ(SoftwareRequirements::fromJson(o), stated);
}

TEST(CompatRecords, MachineProfileGpuCoresAbsentDiffersFromZero)
{
    MachineProfile a;
    a.chipName = "Intel";
    a.arch = MachineArch::intel;
    a.macOSVersion = "0.0";
    MachineProfile b = a;
    b.gpuCores = 0;
    EXPECT_NE(a, b);
    EXPECT_FALSE(a.toJson().contains("gpuCores"));
    EXPECT_FALSE(a.toJson().contains("memoryBandwidthGBs"));
    EXPECT_EQ(MachineProfile::fromJson(a.toJson()), a);
    EXPECT_EQ(MachineProfile::fromJson(b.toJson()), b);
}

TEST(CompatRecords, SystemAndPlatformsRoundTripAndOlderProfilesReadAsMac)
{
    MachineProfile linux;
    linux.chipName = "AMD Ryzen 7";
    linux.arch = MachineArch::x86_64;
    linux.macOSVersion = "0.0";
    linux.platform = SoftwarePlatform::linuxOS;
    linux.systemName = "Debian GNU/Linux 12 (bookworm)";
    linux.kernelVersion = "6.1.0-18-amd64";
    linux.gpus = {{"AMD/ATI Navi 21", 17163091968},
                  {"Intel Corporation UHD Graphics 770", std::nullopt},
                  {"NVIDIA Corporation", std::nullopt, true}};
    const QJsonObject o = linux.toJson();
    EXPECT_EQ(o.value("platform"), QJsonValue("Linux"));
    EXPECT_EQ(o.value("arch"), QJsonValue("x86_64"));
    EXPECT_FALSE(o.value("gpus").toArray()[1].toObject().contains("memoryUnknown"));  // absent when known
    EXPECT_EQ(o.value("gpus").toArray()[2].toObject().value("memoryUnknown"), QJsonValue(true));
    EXPECT_EQ(MachineProfile::fromJson(o), linux);

    // A profile written before the system was recorded is a Mac's, and holds no graphics devices.
    QJsonObject older = o;
    for (const char* key : {"platform", "systemName", "kernelVersion", "gpus"}) older.remove(key);
    const auto mac = MachineProfile::fromJson(older);
    ASSERT_TRUE(mac);
    EXPECT_EQ(mac->platform, SoftwarePlatform::macOS);
    EXPECT_TRUE(mac->gpus.empty());
    EXPECT_EQ(mac->systemDisplayName(), "macOS 0.0");
    QJsonObject noGpus = o;
    noGpus.insert("gpus", QJsonArray{});
    EXPECT_TRUE(MachineProfile::fromJson(noGpus));
    EXPECT_FALSE(MachineProfile().toJson().contains("gpus"));
    QJsonObject badPlatform = o;
    badPlatform.insert("platform", "linux");
    EXPECT_FALSE(MachineProfile::fromJson(badPlatform));

    SoftwareRequirements r;
    r.name = "X";
    r.platforms = std::vector<SoftwarePlatform>{SoftwarePlatform::macOS, SoftwarePlatform::linuxOS};
    EXPECT_EQ(r.toJson().value("platforms"), (QJsonArray{"macOS", "Linux"}));
    EXPECT_EQ(SoftwareRequirements::fromJson(r.toJson()), r);
    EXPECT_FALSE(SoftwareRequirements::fromJson(parseObject(R"({"name":"X","source":"ai","platforms":["BeOS"]})")));
}

TEST(CompatRecords, ModelSpecAndMeasuredRunRoundTrip)
{
    const LLMModelSpec spec{QStringLiteral("Llama-3-8B"), 8, LLMQuant::Q8, 32768};
    EXPECT_EQ(spec.toJson().value("quant"), QJsonValue("Q8"));
    EXPECT_EQ(LLMModelSpec::fromJson(spec.toJson()), spec);
    EXPECT_FALSE(
        LLMModelSpec::fromJson(parseObject(R"({"name":"x","paramsBillions":8,"quant":"q8","contextLength":1})")));

    const MeasuredRunProfile run = *fullVerdict().measured;
    const auto runs = measuredRunsFromJson(toJsonArray(std::vector<MeasuredRunProfile>{run, run}));
    ASSERT_TRUE(runs);
    EXPECT_EQ(runs->size(), 2u);
    EXPECT_EQ(runs->front(), run);
    QJsonObject noCount = run.toJson();
    noCount.remove("sampleCount");
    EXPECT_FALSE(MeasuredRunProfile::fromJson(noCount));
}

TEST(CompatRecords, RequirementCheckIdIsItsLabel)
{
    const RequirementCheck a{"Memory", "x", "y", "green"};
    const RequirementCheck b{"Memory", "z", "w", "red"};
    EXPECT_EQ(a.id(), b.id());
    EXPECT_NE(a, b);
}

TEST(CompatRecords, NewIdsAreUpperCaseUuidsAndTimesWholeSecondsUtc)
{
    const QString id = newVerdictId();
    EXPECT_EQ(id.size(), 36);
    EXPECT_EQ(id, id.toUpper());
    EXPECT_NE(newVerdictId(), id);
    const QString now = currentISOTime();
    EXPECT_EQ(now.size(), 20);
    EXPECT_TRUE(now.endsWith('Z'));
}

}  // namespace
}  // namespace tc
