#include "core/json_coding.h"
#include "devapi/devapi_router.h"
#include "devapi/devapi_settings.h"
#include "tests/devapi/fake_backend.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <sys/stat.h>

namespace tc {
namespace {

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

class RouterTest : public ::testing::Test {
protected:
    // The answer, with a body sent from a file read into `body`.
    HTTPResponse get(const QString& path, const QString& query = {})
    {
        HTTPResponse r = router.route(QStringLiteral("GET"), path, query);
        if (r.file) {
            r.body = r.serialize().mid(r.head().size());
            r.file.reset();
        }
        return r;
    }
    static QJsonObject object(const HTTPResponse& r) { return QJsonDocument::fromJson(r.body).object(); }
    static QString errorOf(const HTTPResponse& r) { return object(r).value(QStringLiteral("error")).toString(); }

    test::FakeBackend backend;
    QStringList handed;
    DevAPIRouter router{backend, [this](const QString& path) { handed << path; }};
};

TEST_F(RouterTest, DispatchOrderMethodsAndErrors)
{
    struct Case {
        const char* method;
        const char* path;
        int status;
        const char* error;  // empty: no error body expected
    };
    const Case cases[] = {
        {"POST", "/v1/health", 405, "Only GET is supported"},
        {"HEAD", "/v1/health", 405, "Only GET is supported"},
        {"get", "/v1/health", 405, "Only GET is supported"},
        {"GET", "/v1/actions/refresh", 405, "Actions require POST"},
        {"GET", "/v1/health/", 404, "No route for /v1/health/. See /openapi.json"},
        {"GET", "/v1/reports/", 404, "No route for /v1/reports/. See /openapi.json"},
        {"GET", "/V1/health", 404, "No route for /V1/health. See /openapi.json"},
        {"GET", "/v1/reports/storage", 404, "No 'storage' report yet — run that scan in the app first."},
        {"GET", "/v1/reports/growth", 404, "No 'growth' report yet — run that scan in the app first."},
        {"GET", "/v1/reports/volumes", 404, "No volumes report yet."},
        {"GET", "/v1/reports/volumes/", 404,
         "No scan for volume '' yet. List volumes at /v1/reports/volumes, then scan it in the app."},
        {"GET", "/v1/reports/volumes/a/b", 404,
         "No scan for volume 'a/b' yet. List volumes at /v1/reports/volumes, then scan it in the app."},
        {"GET", "/v1/reports/volumes/abc/duplicates", 404,
         "No duplicate scan for volume 'abc' yet. Run 'Find duplicates' on it in the app."},
        {"GET", "/v1/reports/volumes/duplicates", 404,
         "No scan for volume 'duplicates' yet. List volumes at /v1/reports/volumes, then scan it in the app."},
        {"GET", "/v1/reports/workflows", 404, "No workflow scan has run yet."},
        {"GET", "/v1/telemetry", 404, "No telemetry captured yet."},
        {"GET", "/v1/network", 404, "No network data captured yet — open the Network tab once."},
        {"GET", "/v1/reports/cleanup", 404, "No cleanup has run yet. POST /v1/actions/clean/safe first."},
        {"GET", "/v1/compatibility/", 400, "Provide a software name, e.g. /v1/compatibility/DaVinci%20Resolve"},
        {"GET", "/", 200, ""},
        {"GET", "/openapi.json", 200, ""},
        {"GET", "/v1/reports", 200, ""},
    };
    for (const Case& c : cases) {
        const HTTPResponse r = router.route(QString::fromUtf8(c.method), QString::fromUtf8(c.path), QString());
        EXPECT_EQ(r.status, c.status) << c.method << " " << c.path;
        EXPECT_EQ(r.statusText, HTTPResponse::reasonPhrase(c.status));
        EXPECT_EQ(r.contentType, QStringLiteral("application/json; charset=utf-8"));
        if (*c.error) {
            EXPECT_EQ(errorOf(r), QString::fromUtf8(c.error)) << c.path;
            EXPECT_EQ(object(r).value(QStringLiteral("status")).toInt(), c.status);
            EXPECT_EQ(object(r).size(), 2);
        }
    }
    EXPECT_TRUE(handed.isEmpty());
}

TEST_F(RouterTest, StoredReportsServedByteForByteAndVolumeFilesNamedSafely)
{
    const QByteArray stored = "{ \"as\" : [\"stored\", 1e3, true, null] }\n";
    backend.writeReport(QStringLiteral("storage"), stored);
    backend.writeReport(QStringLiteral("volume-a_b"), "{\"v\":1}");
    backend.writeReport(QStringLiteral("volume-dup-abc"), "[1]");
    backend.writeReport(QStringLiteral("telemetry"), "{\"t\":2}");

    EXPECT_EQ(get(QStringLiteral("/v1/reports/storage")).body, stored);
    EXPECT_EQ(get(QStringLiteral("/v1/reports/storage")).status, 200);
    EXPECT_EQ(get(QStringLiteral("/v1/reports/volumes/a/b")).body, QByteArray("{\"v\":1}"));
    EXPECT_EQ(get(QStringLiteral("/v1/reports/volumes/abc/duplicates")).body, QByteArray("[1]"));
    EXPECT_EQ(get(QStringLiteral("/v1/telemetry")).body, QByteArray("{\"t\":2}"));
    // A volume id cannot leave the reports folder: "/" becomes "_".
    EXPECT_EQ(get(QStringLiteral("/v1/reports/volumes/../../etc/passwd")).status, 404);

    backend.defaults().setData(QStringLiteral("TesmirControl.LastSnapshot"), QByteArray("{\"w\":true}"));
    EXPECT_EQ(get(QStringLiteral("/v1/reports/workflows")).body, QByteArray("{\"w\":true}"));
}

TEST_F(RouterTest, VolumesListIsAnnotatedPerVolume)
{
    backend.writeReport(
        QStringLiteral("volumes"),
        R"({"schemaVersion":1,"extra":{"k":1},"volumes":[{"id":"root","name":"Root"},{"id":"x/y"},{"name":"no id"},{"id":5}]})");
    backend.writeReport(QStringLiteral("volume-root"), "{}");
    backend.writeReport(QStringLiteral("volume-dup-x_y"), "{}");
    const HTTPResponse r = get(QStringLiteral("/v1/reports/volumes"));
    ASSERT_EQ(r.status, 200);
    const QJsonObject root = object(r);
    EXPECT_EQ(root.value(QStringLiteral("extra")).toObject().value(QStringLiteral("k")).toInt(), 1);
    const QJsonArray volumes = root.value(QStringLiteral("volumes")).toArray();
    ASSERT_EQ(volumes.size(), 4);
    const QJsonObject first = volumes[0].toObject();
    EXPECT_EQ(first.value(QStringLiteral("name")).toString(), QStringLiteral("Root"));
    EXPECT_TRUE(first[QStringLiteral("scan")][QStringLiteral("available")].toBool());
    EXPECT_EQ(first[QStringLiteral("scan")][QStringLiteral("endpoint")].toString(),
              QStringLiteral("/v1/reports/volumes/root"));
    EXPECT_FALSE(first[QStringLiteral("duplicates")][QStringLiteral("available")].toBool());
    const QJsonObject second = volumes[1].toObject();
    EXPECT_FALSE(second[QStringLiteral("scan")][QStringLiteral("available")].toBool());
    EXPECT_TRUE(second[QStringLiteral("duplicates")][QStringLiteral("available")].toBool());
    EXPECT_EQ(second[QStringLiteral("duplicates")][QStringLiteral("endpoint")].toString(),
              QStringLiteral("/v1/reports/volumes/x_y/duplicates"));
    EXPECT_FALSE(volumes[2].toObject().contains(QStringLiteral("scan")));
    EXPECT_FALSE(volumes[3].toObject().contains(QStringLiteral("scan")));

    backend.writeReport(QStringLiteral("volumes"), "[1,2]");
    EXPECT_EQ(errorOf(get(QStringLiteral("/v1/reports/volumes"))), QStringLiteral("No volumes report yet."));
    backend.writeReport(QStringLiteral("volumes"), R"({"scannedAt":"x"})");
    EXPECT_EQ(object(get(QStringLiteral("/v1/reports/volumes"))),
              QJsonObject({{QStringLiteral("scannedAt"), QStringLiteral("x")}}));
}

// Volume ids are file-system UUIDs or, where a volume has none, its mount path ("/" for the system volume). Every
// endpoint the list advertises is one path segment a URL can carry, and the routes take it back to the volume.
TEST_F(RouterTest, AdvertisedVolumeEndpointsAnswerForMountPathIds)
{
    backend.setMountedVolumes({QStringLiteral("/"), QStringLiteral("/media/ann/My Disk"), QStringLiteral("2F4A-11C3")});
    backend.writeReport(QStringLiteral("volumes"),
                        R"({"volumes":[{"id":"/"},{"id":"/media/ann/My Disk"},{"id":"2F4A-11C3"}]})");
    backend.writeReport(QStringLiteral("volume-_"), "{\"root\":1}");
    backend.writeReport(QStringLiteral("volume-dup-_media_ann_My Disk"), "{\"disk\":2}");
    backend.writeReport(QStringLiteral("volume-2F4A-11C3"), "{\"uuid\":3}");

    struct Expected {
        const char* scan;
        const char* scanBody;  // empty: no report yet
        const char* duplicatesBody;
    };
    const Expected expected[] = {
        {"/v1/reports/volumes/_", "{\"root\":1}", ""},
        {"/v1/reports/volumes/_media_ann_My%20Disk", "", "{\"disk\":2}"},
        {"/v1/reports/volumes/2F4A-11C3", "{\"uuid\":3}", ""},
    };
    const QJsonArray volumes =
        object(get(QStringLiteral("/v1/reports/volumes"))).value(QStringLiteral("volumes")).toArray();
    ASSERT_EQ(volumes.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const QJsonObject volume = volumes[i].toObject();
        const QString scan = volume[QStringLiteral("scan")][QStringLiteral("endpoint")].toString();
        const QString duplicates = volume[QStringLiteral("duplicates")][QStringLiteral("endpoint")].toString();
        EXPECT_EQ(scan, QString::fromUtf8(expected[i].scan));
        EXPECT_EQ(duplicates, scan + QStringLiteral("/duplicates"));
        EXPECT_EQ(volume[QStringLiteral("scan")][QStringLiteral("available")].toBool(), *expected[i].scanBody != 0);
        for (const auto& [endpoint, body] :
             {std::pair{scan, expected[i].scanBody}, std::pair{duplicates, expected[i].duplicatesBody}}) {
            const HTTPResponse r = get(endpoint);
            if (*body) {
                EXPECT_EQ(r.status, 200) << endpoint.toStdString();
                EXPECT_EQ(r.body, QByteArray(body)) << endpoint.toStdString();
            } else {
                // Not scanned yet: the route's own answer, quoting the id as it came.
                EXPECT_EQ(r.status, 404) << endpoint.toStdString();
                EXPECT_TRUE(errorOf(r).contains(QStringLiteral("volume '") + endpoint.split(QLatin1Char('/'))[4] +
                                                QLatin1Char('\'')))
                    << errorOf(r).toStdString();
            }
        }
        // The same id starts the scan.
        const QString action = QStringLiteral("/v1/actions/scan/volume/") + scan.split(QLatin1Char('/'))[4];
        EXPECT_EQ(router.route(QStringLiteral("POST"), action, {}).status, 202) << action.toStdString();
    }
    // The id as it is still works where a URL can carry it.
    EXPECT_EQ(get(QStringLiteral("/v1/reports/volumes//")).body, QByteArray("{\"root\":1}"));
    EXPECT_EQ(router.route(QStringLiteral("POST"), QStringLiteral("/v1/actions/scan/volume//"), {}).status, 202);
}

// A FIFO, a device or an oversized file in place of a report is refused with a clear error at once: never waited
// on, never read without bound, and never listed as available.
TEST_F(RouterTest, ReportFilesThatAreNotSmallRegularJSONFilesAreRefusedAtOnce)
{
    backend.setMountedVolumes({QStringLiteral("/")});
    struct Route {
        const char* file;  // in the reports folder, without ".json"
        const char* path;
    };
    const Route routes[] = {
        {"storage", "/v1/reports/storage"},
        {"telemetry", "/v1/telemetry"},
        {"volumes", "/v1/reports/volumes"},
        {"volume-_", "/v1/reports/volumes/_"},
        {"compatibility-measured", "/v1/compatibility/measured/blender"},
    };
    struct Kind {
        const char* name;
        std::function<bool(const QString&)> make;
        const char* reason;
    };
    const Kind kinds[] = {
        {"a FIFO", [](const QString& path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; },
         "it is not a regular file"},
        {"a link to /dev/zero", [](const QString& path) { return QFile::link(QStringLiteral("/dev/zero"), path); },
         "it is not a regular file"},
        {"a file over 32 MiB",
         [](const QString& path) {
             QFile file(path);
             return file.open(QIODevice::WriteOnly) && file.resize(DevAPIRouter::kMaxReportBytes + 1);
         },
         "it is larger than 32 MiB"},
        {"broken JSON", [](const QString& path) { return writeBytes(path, "{ not json"); },
         "it is not valid JSON (unexpected byte 0x6e at offset 2)"},
        {"an empty file", [](const QString& path) { return writeBytes(path, ""); },
         "it is not valid JSON (the file is empty)"},
        {"JSON cut short", [](const QString& path) { return writeBytes(path, "{\"items\":[{\"a\":1},"); },
         "it is not valid JSON (the text ends before the JSON is complete)"},
    };
    // A route that hangs would hang the test: give up loudly instead.
    const auto routeOrDie = [&](const QString& path) {
        auto answer = std::async(std::launch::async, [&] { return get(path); });
        if (answer.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            std::fprintf(stderr, "GET %s did not answer within 10 s\n", qPrintable(path));
            std::_Exit(1);
        }
        return answer.get();
    };
    for (const Kind& kind : kinds) {
        for (const Route& route : routes) {
            SCOPED_TRACE(std::string(kind.name) + " as " + route.file + ".json");
            const QString file = backend.reports().fileURL(QString::fromUtf8(route.file));
            ASSERT_TRUE(kind.make(file));
            const HTTPResponse r = routeOrDie(QString::fromUtf8(route.path));
            EXPECT_EQ(r.status, 500);
            EXPECT_EQ(errorOf(r), QStringLiteral("The report file %1.json cannot be served: %2.")
                                      .arg(QString::fromUtf8(route.file), QString::fromUtf8(kind.reason)));
            // Neither the health document nor the index lists it as available.
            const QJsonObject health = object(routeOrDie(QStringLiteral("/v1/health")));
            for (const char* name : {"storage", "telemetry", "volumes"}) {
                EXPECT_FALSE(
                    health[QStringLiteral("reports")][QLatin1String(name)][QStringLiteral("available")].toBool())
                    << name;
            }
            for (const QJsonValue& entry :
                 object(routeOrDie(QStringLiteral("/v1/reports"))).value(QStringLiteral("reports")).toArray()) {
                EXPECT_FALSE(entry.toObject().value(QStringLiteral("available")).toBool());
            }
            ASSERT_TRUE(QFile::remove(file));
        }
    }
    // An advertised per-volume report in place of a FIFO is not available either.
    backend.writeReport(QStringLiteral("volumes"), R"({"volumes":[{"id":"/"}]})");
    ASSERT_EQ(::mkfifo(QFile::encodeName(backend.reports().fileURL(QStringLiteral("volume-_"))).constData(), 0600), 0);
    const QJsonArray volumes =
        object(routeOrDie(QStringLiteral("/v1/reports/volumes"))).value(QStringLiteral("volumes")).toArray();
    ASSERT_EQ(volumes.size(), 1);
    EXPECT_FALSE(volumes[0][QStringLiteral("scan")][QStringLiteral("available")].toBool());
}

TEST_F(RouterTest, HealthAndIndexFollowTheFiles)
{
    const QJsonObject empty = object(get(QStringLiteral("/v1/health")));
    EXPECT_EQ(object(get(QStringLiteral("/"))), empty);
    EXPECT_EQ(empty.value(QStringLiteral("app")).toString(), QStringLiteral("Tesmir Control"));
    const QJsonObject reports = empty.value(QStringLiteral("reports")).toObject();
    EXPECT_EQ(reports.size(), 9);
    for (const QString& name : reports.keys()) {
        EXPECT_EQ(reports.value(name).toObject(), QJsonObject({{QStringLiteral("available"), false}}))
            << name.toStdString();
    }
    EXPECT_EQ(empty.value(QStringLiteral("actions")).toArray().size(), 7);
    EXPECT_EQ(empty.value(QStringLiteral("actions")).toArray()[4].toString(), QStringLiteral("scan/volume/{id}"));

    const QJsonArray index = object(get(QStringLiteral("/v1/reports"))).value(QStringLiteral("reports")).toArray();
    ASSERT_EQ(index.size(), 6);
    EXPECT_EQ(index[5].toObject().value(QStringLiteral("name")).toString(), QStringLiteral("workflows"));
    for (const QJsonValue& entry : index) {
        EXPECT_FALSE(entry.toObject().value(QStringLiteral("available")).toBool());
        EXPECT_FALSE(entry.toObject().contains(QStringLiteral("updatedAt")));
    }

    backend.writeReport(QStringLiteral("growth"), "{}");
    QFile growth(backend.reports().fileURL(QStringLiteral("growth")));
    ASSERT_TRUE(growth.open(QIODevice::ReadWrite));
    growth.setFileTime(QDateTime(QDate(2026, 1, 31), QTime(9, 5, 0, 700), Qt::UTC), QFileDevice::FileModificationTime);
    growth.close();
    backend.writeReport(QStringLiteral("cleanup"), "{}");
    const QJsonObject health = object(get(QStringLiteral("/v1/health")));
    EXPECT_EQ(health[QStringLiteral("reports")][QStringLiteral("growth")][QStringLiteral("updatedAt")].toString(),
              QStringLiteral("2026-01-31T09:05:00Z"));
    EXPECT_TRUE(health[QStringLiteral("reports")][QStringLiteral("cleanup")][QStringLiteral("available")].toBool());
    const QJsonObject growthEntry =
        object(get(QStringLiteral("/v1/reports"))).value(QStringLiteral("reports")).toArray()[3].toObject();
    EXPECT_EQ(growthEntry.value(QStringLiteral("updatedAt")).toString(), QStringLiteral("2026-01-31T09:05:00Z"));
    EXPECT_EQ(growthEntry.value(QStringLiteral("endpoint")).toString(), QStringLiteral("/v1/reports/growth"));
}

TEST_F(RouterTest, ActionsAreHandedOverOnlyWhenTheyCanStart)
{
    backend.setMountedVolumes({QStringLiteral("vol-1")});
    const HTTPResponse refresh = router.route(QStringLiteral("POST"), QStringLiteral("/v1/actions/refresh"), {});
    EXPECT_EQ(refresh.status, 202);
    EXPECT_EQ(object(refresh), QJsonObject({{QStringLiteral("action"), QStringLiteral("/v1/actions/refresh")},
                                            {QStringLiteral("status"), QStringLiteral("accepted")}}));
    EXPECT_EQ(router.route(QStringLiteral("POST"), QStringLiteral("/v1/actions/scan/volume/vol-1"), {}).status, 202);

    const HTTPResponse unknown = router.route(QStringLiteral("POST"), QStringLiteral("/v1/actions/nosuchaction"), {});
    EXPECT_EQ(unknown.status, 404);
    EXPECT_EQ(errorOf(unknown), QStringLiteral("Unknown action '/v1/actions/nosuchaction' — see /openapi.json"));
    EXPECT_EQ(router.route(QStringLiteral("POST"), QStringLiteral("/v1/actions/refresh/"), {}).status, 404);
    EXPECT_EQ(router.route(QStringLiteral("POST"), QStringLiteral("/v1/actions/scan/volume/{id}"), {}).status, 404);
    const HTTPResponse gone =
        router.route(QStringLiteral("POST"), QStringLiteral("/v1/actions/scan/volume/vol%2D1"), {});
    EXPECT_EQ(gone.status, 404);
    EXPECT_EQ(errorOf(gone), QStringLiteral("Unknown volume id 'vol%2D1' — list /v1/reports/volumes"));
    EXPECT_EQ(handed,
              QStringList({QStringLiteral("/v1/actions/refresh"), QStringLiteral("/v1/actions/scan/volume/vol-1")}));
}

TEST_F(RouterTest, OpenAPIDocumentListsEveryRouteWithTheStoredPort)
{
    QJsonObject doc = object(get(QStringLiteral("/openapi.json")));
    EXPECT_EQ(doc[QStringLiteral("servers")].toArray()[0].toObject().value(QStringLiteral("url")).toString(),
              QStringLiteral("http://127.0.0.1:19872"));
    EXPECT_EQ(doc[QStringLiteral("info")][QStringLiteral("description")].toString(),
              QStringLiteral("Localhost-only, read-only access to Tesmir Control's reports and state for AI tools and "
                             "scripts. Only the user's own programs are served: a connection of another user of the "
                             "computer is closed at once with a TCP reset, before anything is read or sent. A browser "
                             "page is served only from "
                             "the API's own origin (http://127.0.0.1:19872 or http://localhost:19872), never from any "
                             "other."));
    const QJsonObject paths = doc.value(QStringLiteral("paths")).toObject();
    ASSERT_EQ(paths.size(), 25);
    int gets = 0;
    int posts = 0;
    for (const QString& path : paths.keys()) {
        const QJsonObject item = paths.value(path).toObject();
        gets += item.contains(QStringLiteral("get"));
        posts += item.contains(QStringLiteral("post"));
    }
    EXPECT_EQ(gets, 18);
    EXPECT_EQ(posts, 7);
    EXPECT_EQ(paths.keys().front(), QStringLiteral("/v1/actions/clean/safe"));
    EXPECT_EQ(paths.keys().back(), QStringLiteral("/v1/telemetry"));
    // Sorted keys in the written bytes too.
    const QByteArray body = get(QStringLiteral("/openapi.json")).body;
    EXPECT_LT(body.indexOf("\"info\""), body.indexOf("\"openapi\""));

    backend.defaults().setInt(QString::fromLatin1(DevAPISettings::kPortKey), 20001);
    doc = object(get(QStringLiteral("/openapi.json")));
    EXPECT_EQ(doc[QStringLiteral("servers")].toArray()[0].toObject().value(QStringLiteral("url")).toString(),
              QStringLiteral("http://127.0.0.1:20001"));
}

TEST(HTTPResponseTest, SerializesExactBytesAndRefusesUnencodableBodies)
{
    HTTPResponse r{404, QStringLiteral("Not Found"), QStringLiteral("application/json; charset=utf-8"),
                   QString::fromUtf8("\"—\"").toUtf8(), {}, {}};
    EXPECT_EQ(r.serialize(), QByteArray("HTTP/1.1 404 Not Found\r\n"
                                        "Content-Type: application/json; charset=utf-8\r\n"
                                        "Content-Length: 5\r\n"
                                        "Connection: close\r\n"
                                        "\r\n\"\xE2\x80\x94\""));
    // The server's own origin, when the request came from it, is the only one ever allowed to read an answer.
    r.allowOrigin = QStringLiteral("http://localhost:19872");
    EXPECT_EQ(r.serialize(), QByteArray("HTTP/1.1 404 Not Found\r\n"
                                        "Content-Type: application/json; charset=utf-8\r\n"
                                        "Content-Length: 5\r\n"
                                        "Access-Control-Allow-Origin: http://localhost:19872\r\n"
                                        "Vary: Origin\r\n"
                                        "Connection: close\r\n"
                                        "\r\n\"\xE2\x80\x94\""));
    EXPECT_TRUE(HTTPResponse::raw({}).serialize().contains("Content-Length: 0\r\n"));

    const HTTPResponse failed = HTTPResponse::built(200, QJsonObject{{QStringLiteral("x"), std::nan("")}});
    EXPECT_EQ(failed.status, 500);
    EXPECT_EQ(failed.statusText, QStringLiteral("Internal Server Error"));
    EXPECT_EQ(QJsonDocument::fromJson(failed.body).object().value(QStringLiteral("error")).toString(),
              QStringLiteral("Encoding failed"));
}

}  // namespace
}  // namespace tc
