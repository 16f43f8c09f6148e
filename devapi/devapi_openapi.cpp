// The self-description served at "/openapi.json".

#include "devapi/devapi_backend.h"
#include "devapi/devapi_router.h"
#include "devapi/devapi_settings.h"
#include "platform/defaults.h"

#include <QJsonArray>
#include <QJsonObject>

namespace tc {

namespace {

struct DocumentedRoute {
    const char* path;
    bool post;
    const char* summary;
};

// In the order the document is assembled; the written document sorts them.
const DocumentedRoute kRoutes[] = {
    {"/v1/health", false, "Server status and which reports are available"},
    {"/v1/reports", false, "Index of all reports with last-updated timestamps"},
    {"/v1/reports/storage", false, "Disk usage breakdown — categories, largest folders and files (Overview tab)"},
    {"/v1/reports/growth", false, "Storage growth buckets per category (Growth tab)"},
    {"/v1/reports/leftovers", false, "Leftover app data from uninstalled apps (Inactive App Data tab)"},
    {"/v1/reports/duplicates", false, "Duplicate files found, grouped, with potential savings (Duplicates tab)"},
    {"/v1/reports/volumes", false, "All mounted volumes (boot + external) with capacity (Volumes tab)"},
    {"/v1/reports/volumes/{id}", false, "Deep folder/file scan for one volume (run it in the app first)"},
    {"/v1/reports/volumes/{id}/duplicates", false, "Duplicate files found on one volume (run 'Find duplicates' first)"},
    {"/v1/reports/workflows", false, "Detected developer workflows / caches (last scan snapshot)"},
    {"/v1/telemetry", false, "Current telemetry snapshot — disk, memory, CPU, battery"},
    {"/v1/network", false, "Current network snapshot — throughput, destinations, LAN devices"},
    {"/v1/machine/profile", false,
     "This computer's hardware — processor, cores, memory, GPU, memory bandwidth, disk, operating system"},
    {"/v1/catalog", false, "Bundled software requirements catalog and its freshness date"},
    {"/v1/compatibility/{software}", false,
     "Will-it-run verdict for a known app or a model spec like 'Llama 70B Q4', computed against this computer"},
    {"/v1/compatibility/check", false,
     "Compute a verdict from AI-supplied requirements (query: name, minRAMGB, recRAMGB, minMacOS, needsGPU, diskGB, "
     "appleSilicon, proRes; or type=llm&params=&quant=&context=). Opt-in in Settings → Compatibility."},
    {"/v1/compatibility/measured/{software}", false, "Measured real-run profile for software measured in the app"},
    {"/v1/actions/scan/storage", true, "Trigger the disk usage scan"},
    {"/v1/actions/scan/duplicates", true, "Trigger the duplicate scan"},
    {"/v1/actions/scan/leftovers", true, "Trigger the leftover app data scan"},
    {"/v1/actions/scan/workflows", true, "Trigger the developer workflows scan"},
    {"/v1/actions/scan/volume/{id}", true, "Scan a specific volume by id"},
    {"/v1/actions/refresh", true, "Refresh telemetry, network and volumes"},
    {"/v1/actions/clean/safe", true, "Move safe (regenerable) caches to the Trash — reversible"},
    {"/v1/reports/cleanup", false, "Receipt of the last clean/safe — items moved to Trash, bytes freed"},
};

// One required string path parameter for each "{name}" segment of the path, in path order: OpenAPI requires every
// templated segment to be declared, and clients generated from the document need it.
QJsonArray pathParameters(const QString& path)
{
    QJsonArray parameters;
    for (const QString& segment : path.split(QLatin1Char('/'))) {
        if (segment.size() < 3 || !segment.startsWith(QLatin1Char('{')) || !segment.endsWith(QLatin1Char('}'))) continue;
        parameters.append(QJsonObject{{QStringLiteral("name"), segment.mid(1, segment.size() - 2)},
                                      {QStringLiteral("in"), QStringLiteral("path")},
                                      {QStringLiteral("required"), true},
                                      {QStringLiteral("schema"), QJsonObject{{QStringLiteral("type"), QStringLiteral("string")}}}});
    }
    return parameters;
}

QJsonObject operation(const DocumentedRoute& route)
{
    const QString summary = QString::fromUtf8(route.summary);
    QJsonObject result;
    if (route.post) {
        result = QJsonObject{{QStringLiteral("summary"), summary},
                             {QStringLiteral("responses"),
                              QJsonObject{{QStringLiteral("202"), QJsonObject{{QStringLiteral("description"),
                                                                               QStringLiteral("Accepted")}}}}}};
    } else {
        const QJsonObject content{
            {QStringLiteral("application/json"),
             QJsonObject{{QStringLiteral("schema"), QJsonObject{{QStringLiteral("type"), QStringLiteral("object")}}}}}};
        result = QJsonObject{
            {QStringLiteral("summary"), summary},
            {QStringLiteral("responses"),
             QJsonObject{{QStringLiteral("200"),
                          QJsonObject{{QStringLiteral("description"), QStringLiteral("OK")}, {QStringLiteral("content"), content}}}}}};
    }
    if (const QJsonArray parameters = pathParameters(QString::fromUtf8(route.path)); !parameters.isEmpty())
        result.insert(QStringLiteral("parameters"), parameters);
    return result;
}

}  // namespace

HTTPResponse DevAPIRouter::openAPIResponse() const
{
    const qint64 port =
        DevAPISettings::effectivePort(backend_.defaults().intValue(QString::fromLatin1(DevAPISettings::kPortKey)).value_or(0));
    QJsonObject paths;
    for (const DocumentedRoute& route : kRoutes) {
        paths.insert(QString::fromUtf8(route.path),
                     QJsonObject{{route.post ? QStringLiteral("post") : QStringLiteral("get"), operation(route)}});
    }
    const QJsonObject document{
        {QStringLiteral("openapi"), QStringLiteral("3.1.0")},
        {QStringLiteral("info"),
         QJsonObject{{QStringLiteral("title"), QStringLiteral("Tesmir Control Developer API")},
                     {QStringLiteral("version"), QStringLiteral("1.0.0")},
                     {QStringLiteral("description"),
                      QStringLiteral("Localhost-only, read-only access to Tesmir Control's reports and state for AI "
                                     "tools and scripts.")}}},
        {QStringLiteral("servers"),
         QJsonArray{QJsonObject{{QStringLiteral("url"), QStringLiteral("http://127.0.0.1:%1").arg(port)}}}},
        {QStringLiteral("paths"), paths}};
    return HTTPResponse::built(200, document);
}

}  // namespace tc
