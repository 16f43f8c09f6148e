#include "devapi/devapi_router.h"
#include "devapi/devapi_settings.h"
#include "tests/devapi/fake_backend.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace tc {
namespace {

class CompatRoutesTest : public ::testing::Test {
protected:
    HTTPResponse get(const QString& path, const QString& query = {})
    {
        return router.route(QStringLiteral("GET"), path, query);
    }
    static QJsonObject object(const HTTPResponse& r) { return QJsonDocument::fromJson(r.body).object(); }
    void allow() { backend.defaults().setBool(QString::fromLatin1(DevAPISettings::kAllowAIFillKey), true); }

    test::FakeBackend backend;
    DevAPIRouter router{backend, {}};
};

const char* kUsage = "Provide ?name=...&minRAMGB=&recRAMGB=&minMacOS=&needsGPU=&diskGB=&appleSilicon=&proRes= or "
                     "type=llm&params=&quant=&context=";

TEST_F(CompatRoutesTest, MachineCatalogueAndVerdict)
{
    const QJsonObject machine = object(get(QStringLiteral("/v1/machine/profile")));
    EXPECT_EQ(machine.value(QStringLiteral("chipName")).toString(), QStringLiteral("Test CPU"));
    EXPECT_FALSE(machine.contains(QStringLiteral("gpuCores")));

    const QJsonObject catalogue = object(get(QStringLiteral("/v1/catalog")));
    EXPECT_EQ(catalogue.value(QStringLiteral("catalogDate")).toString(), QStringLiteral("2026-06"));
    EXPECT_FALSE(catalogue.value(QStringLiteral("entries")).toArray().isEmpty());

    const HTTPResponse verdict = get(QStringLiteral("/v1/compatibility/DaVinci%20Resolve"));
    EXPECT_EQ(verdict.status, 200);
    EXPECT_EQ(object(verdict).value(QStringLiteral("software")).toString(), QStringLiteral("DaVinci Resolve"));
    // "measured" without a trailing slash is a software name.
    EXPECT_EQ(object(get(QStringLiteral("/v1/compatibility/measured"))).value(QStringLiteral("software")).toString(),
              QStringLiteral("measured"));
    EXPECT_EQ(get(QStringLiteral("/v1/compatibility/%20")).status, 200);  // a name of spaces is not empty
}

TEST_F(CompatRoutesTest, RequirementCheckBranchesAndRefusals)
{
    const QString check = QStringLiteral("/v1/compatibility/check");
    EXPECT_EQ(get(check).status, 403);
    EXPECT_EQ(get(check, QStringLiteral("name=Foo")).status, 403);
    allow();

    struct Case {
        const char* query;
        int status;
        const char* software;  // for 200
    };
    const Case cases[] = {
        {"", 400, ""},
        {"type=LLM&params=7", 400, ""},
        {"type=llm&params=70", 200, "Model 70B"},
        {"type=llm&params=7.5", 200, "Model 7B"},
        {"type=llm&params=13&name=", 200, ""},
        {"type=llm&params=abc&name=Foo", 200, "Foo"},
        {"name=A&name=B", 200, "B"},
        {"name=C%2B%2B", 200, "C++"},
        {"name=Foo&minRAMGB=16&needsGPU=YES", 200, "Foo"},
        // Numbers that read as numbers but cannot be meant.
        {"type=llm&params=inf", 400, ""},
        {"type=llm&params=nan", 400, ""},
        {"type=llm&params=-7", 400, ""},
        {"type=llm&params=1e300", 400, ""},
        {"type=llm&params=7&context=0", 400, ""},
        {"name=Foo&minRAMGB=-1", 400, ""},
        {"name=Foo&diskGB=0", 400, ""},
        {"name=Foo&minMacOS=-3", 400, ""},
        // Not numbers at all: the field stays empty, silently.
        {"name=Foo&minRAMGB=lots", 200, "Foo"},
    };
    for (const Case& c : cases) {
        const HTTPResponse r = get(check, QString::fromUtf8(c.query));
        EXPECT_EQ(r.status, c.status) << c.query;
        if (c.status == 400) {
            EXPECT_EQ(object(r).value(QStringLiteral("error")).toString(), QString::fromUtf8(kUsage)) << c.query;
        }
        if (c.status == 200) {
            EXPECT_EQ(object(r).value(QStringLiteral("software")).toString(), QString::fromUtf8(c.software)) << c.query;
        }
    }
}

TEST_F(CompatRoutesTest, MeasuredProfileLookup)
{
    const auto run = [](const char* name, double peak) {
        return QJsonObject{{QStringLiteral("softwareName"), QString::fromUtf8(name)},
                           {QStringLiteral("peakMemoryGB"), peak},
                           {QStringLiteral("avgMemoryGB"), 1.0},
                           {QStringLiteral("peakCPUPercent"), 50.0},
                           {QStringLiteral("avgCPUPercent"), 20.0},
                           {QStringLiteral("thermalPressure"), QStringLiteral("nominal")},
                           {QStringLiteral("throttled"), false},
                           {QStringLiteral("swapUsedGB"), 0.0},
                           {QStringLiteral("sampleCount"), 10},
                           {QStringLiteral("durationSeconds"), 30.0},
                           {QStringLiteral("measuredAtISO"), QStringLiteral("2026-01-31T09:05:00Z")}};
    };
    backend.writeReport(
        QStringLiteral("compatibility-measured"),
        QJsonDocument(QJsonArray{run("Final Cut Pro", 3.0), run("Blender 4", 5.0), run("blender", 7.0)}).toJson());
    const HTTPResponse found = get(QStringLiteral("/v1/compatibility/measured/BLEN%20der"));
    EXPECT_EQ(found.status, 200);
    EXPECT_EQ(object(found).value(QStringLiteral("peakMemoryGB")).toDouble(), 5.0);  // first in file order
    const HTTPResponse missing = get(QStringLiteral("/v1/compatibility/measured/Maya"));
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(object(missing).value(QStringLiteral("error")).toString(),
              QStringLiteral("No measurement for 'Maya' yet. Measure it in the Compatibility tab."));
    EXPECT_EQ(get(QStringLiteral("/v1/compatibility/measured/")).status, 404);  // an empty key matches nothing
    // A file that is not JSON is no measurement, and the answer says why.
    backend.writeReport(QStringLiteral("compatibility-measured"), "not json");
    const HTTPResponse broken = get(QStringLiteral("/v1/compatibility/measured/blender"));
    EXPECT_EQ(broken.status, 500);
    EXPECT_EQ(object(broken).value(QStringLiteral("error")).toString(),
              QStringLiteral("The report file compatibility-measured.json cannot be served: it is not valid JSON (the "
                             "text is not a JSON object or array)."));
}

}  // namespace
}  // namespace tc
