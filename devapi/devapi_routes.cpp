#include "devapi/devapi_routes.h"

#include "devapi/devapi_actions.h"
#include "devapi/devapi_backend.h"
#include "devapi/devapi_request.h"
#include "devapi/devapi_router.h"

#include <vector>

namespace tc {

namespace {

using Method = DevAPIRoute::Method;

// A path segment as the compatibility routes take it: percent-decoded when it decodes, else as sent.
QString decodedSegment(const QString& text) { return DevAPIRequest::percentDecode(text).value_or(text); }

// A route's path split around its parameter.
struct Pattern {
    const DevAPIRoute* route = nullptr;
    QString prefix;  // the whole path for a route without a parameter
    QString name;
    QString suffix;
    bool parameterised = false;
};

Pattern patternOf(const DevAPIRoute& route)
{
    const QString path = QString::fromUtf8(route.path);
    const qsizetype open = path.indexOf(QLatin1Char('{'));
    const qsizetype close = open < 0 ? -1 : path.indexOf(QLatin1Char('}'), open);
    if (close < 0) return {&route, path, {}, {}, false};
    return {&route, path.left(open), path.mid(open + 1, close - open - 1), path.mid(close + 1), true};
}

const std::vector<Pattern>& patterns()
{
    static const std::vector<Pattern>& all = *new std::vector<Pattern>([] {
        std::vector<Pattern> result;
        for (const DevAPIRoute& route : DevAPIRoutes::all()) result.push_back(patternOf(route));
        return result;
    }());
    return all;
}

}  // namespace

QString DevAPIRoute::parameterName() const { return patternOf(*this).name; }

std::span<const DevAPIRoute> DevAPIRoutes::all()
{
    using Router = DevAPIRouter;
    using Call = DevAPICall;
    using Actions = DevAPIActions;
    static const DevAPIRoute routes[] = {
        {Method::get, "/v1/health", "Server status and which reports are available",
         [](const Router& r, const Call&) { return r.healthResponse(); }},
        {Method::get, "/v1/reports", "Index of all reports with last-updated timestamps",
         [](const Router& r, const Call&) { return r.reportsIndexResponse(); }},
        {Method::get, "/v1/reports/storage",
         "Disk usage breakdown — categories, largest folders and files (Overview tab)",
         [](const Router& r, const Call&) { return r.storedReportResponse(QStringLiteral("storage")); }},
        {Method::get, "/v1/reports/growth", "Storage growth buckets per category (Growth tab)",
         [](const Router& r, const Call&) { return r.storedReportResponse(QStringLiteral("growth")); }},
        {Method::get, "/v1/reports/leftovers", "Leftover app data from uninstalled apps (Inactive App Data tab)",
         [](const Router& r, const Call&) { return r.storedReportResponse(QStringLiteral("leftovers")); }},
        {Method::get, "/v1/reports/duplicates",
         "Duplicate files found, grouped, with potential savings (Duplicates tab)",
         [](const Router& r, const Call&) { return r.storedReportResponse(QStringLiteral("duplicates")); }},
        {Method::get, "/v1/reports/volumes", "All mounted volumes (boot + external) with capacity (Volumes tab)",
         [](const Router& r, const Call&) { return r.volumesResponse(); }},
        {Method::get, "/v1/reports/volumes/{id}", "Deep folder/file scan for one volume (run it in the app first)",
         [](const Router& r, const Call& c) { return r.volumeReportResponse(c.parameter); }},
        {Method::get, "/v1/reports/volumes/{id}/duplicates",
         "Duplicate files found on one volume (run 'Find duplicates' first)",
         [](const Router& r, const Call& c) { return r.volumeDuplicatesResponse(c.parameter); }},
        {Method::get, "/v1/reports/workflows", "Detected developer workflows / caches (last scan snapshot)",
         [](const Router& r, const Call&) { return r.workflowsResponse(); }},
        {Method::get, "/v1/telemetry", "Current telemetry snapshot — disk, memory, CPU, battery",
         [](const Router& r, const Call&) {
             return r.reportFileResponse(QStringLiteral("telemetry"), QStringLiteral("No telemetry captured yet."));
         }},
        {Method::get, "/v1/network", "Current network snapshot — throughput, destinations, LAN devices",
         [](const Router& r, const Call&) {
             return r.reportFileResponse(QStringLiteral("network"),
                                         QStringLiteral("No network data captured yet — open the Network tab once."));
         }},
        {Method::get, "/v1/machine/profile",
         "This computer's hardware — processor, cores, memory, GPU, memory bandwidth, disk, operating system",
         [](const Router& r, const Call&) { return r.machineProfileResponse(); }},
        {Method::get, "/v1/catalog", "Bundled software requirements catalog and its freshness date",
         [](const Router& r, const Call&) { return r.catalogResponse(); }},
        {Method::get, "/v1/compatibility/{software}",
         "Will-it-run verdict for a known app or a model spec like 'Llama 70B Q4', computed against this computer",
         [](const Router& r, const Call& c) { return r.compatibilityResponse(decodedSegment(c.parameter)); }},
        {Method::get, "/v1/compatibility/check",
         "Compute a verdict from AI-supplied requirements (query: name, minRAMGB, recRAMGB, minMacOS, needsGPU, "
         "diskGB, appleSilicon, proRes; or type=llm&params=&quant=&context=). Opt-in in Settings → Compatibility.",
         [](const Router& r, const Call& c) { return r.compatibilityCheckResponse(c.query); }},
        {Method::get, "/v1/compatibility/measured/{software}",
         "Measured real-run profile for software measured in the app",
         [](const Router& r, const Call& c) { return r.measuredProfileResponse(decodedSegment(c.parameter)); }},
        {Method::post, "/v1/actions/scan/storage", "Trigger the disk usage scan", nullptr, nullptr,
         [](Actions& a, const QString&) {
             a.backend_.scanStorage();
             return QStringLiteral("Storage scan started — poll /v1/reports/storage");
         }},
        {Method::post, "/v1/actions/scan/duplicates", "Trigger the duplicate scan", nullptr, nullptr,
         [](Actions& a, const QString&) {
             a.backend_.scanDuplicates();
             return QStringLiteral("Duplicate scan started — poll /v1/reports/duplicates");
         }},
        {Method::post, "/v1/actions/scan/leftovers", "Trigger the leftover app data scan", nullptr, nullptr,
         [](Actions& a, const QString&) {
             a.backend_.scanLeftovers();
             return QStringLiteral("Leftover scan started — poll /v1/reports/leftovers");
         }},
        {Method::post, "/v1/actions/scan/workflows", "Trigger the developer workflows scan", nullptr, nullptr,
         [](Actions& a, const QString&) {
             a.backend_.scanWorkflows();
             return QStringLiteral("Workflow scan started — poll /v1/reports/workflows");
         }},
        // Only a volume that is mounted is handed over: a 202 for any other would send the client polling for a
        // report that never comes. The main thread looks again, since the volume may have gone in between.
        {Method::post, "/v1/actions/scan/volume/{id}", "Scan a specific volume by id", nullptr,
         [](const Router& r, const QString& id) -> std::optional<HTTPResponse> {
             if (r.mountedVolumeId(id)) return std::nullopt;
             return HTTPResponse::error(404, QStringLiteral("Unknown volume id '") + id +
                                                 QStringLiteral("' — list /v1/reports/volumes"));
         },
         [](Actions& a, const QString& id) -> QString {
             const auto ids = a.backend_.mountedVolumeIds();
             const auto volume = ids ? DevAPIRequest::volumeIdOfSegment(id, *ids) : std::nullopt;
             if (!volume || !a.backend_.scanVolume(*volume)) {
                 return QStringLiteral("Unknown volume id '") + id + QStringLiteral("' — list /v1/reports/volumes");
             }
             return QStringLiteral("Scan started for volume ") + id;
         }},
        {Method::post, "/v1/actions/refresh", "Refresh telemetry, network and volumes", nullptr, nullptr,
         [](Actions& a, const QString&) {
             // The volume list is refreshed directly; the two awaited refreshes start after this handler returns.
             a.backend_.refreshVolumes();
             a.backend_.refreshDashboard();
             a.backend_.refreshNetwork();
             return QStringLiteral("Refresh started — poll /v1/telemetry, /v1/network, /v1/reports/volumes");
         }},
        {Method::post, "/v1/actions/clean/safe", "Move safe (regenerable) caches to the Trash — reversible", nullptr,
         nullptr,
         [](Actions& a, const QString&) {
             return QStringLiteral("Cleaning %1 safe item(s) to the Trash (reversible)").arg(a.cleanSafe());
         }},
        {Method::get, "/v1/reports/cleanup", "Receipt of the last clean/safe — the items and bytes moved to the Trash",
         [](const Router& r, const Call&) {
             return r.reportFileResponse(QStringLiteral("cleanup"),
                                         QStringLiteral("No cleanup has run yet. POST /v1/actions/clean/safe first."));
         }},
        // Served, not listed.
        {Method::get, "/", nullptr, [](const Router& r, const Call&) { return r.healthResponse(); }},
        {Method::get, "/openapi.json", nullptr, [](const Router& r, const Call&) { return r.openAPIResponse(); }},
    };
    return routes;
}

const QStringList& DevAPIRoutes::actionNames()
{
    static const QStringList& names = *new QStringList([] {
        QStringList result;
        for (const DevAPIRoute& route : all()) {
            if (route.isAction()) result << QString::fromUtf8(route.path).mid(kActionsPrefix.size());
        }
        return result;
    }());
    return names;
}

std::optional<DevAPIRoutes::Match> DevAPIRoutes::find(DevAPIRoute::Method method, const QString& path)
{
    const Pattern* best = nullptr;
    qsizetype bestFixed = -1;
    for (const Pattern& pattern : patterns()) {
        if (pattern.route->method != method) continue;
        if (!pattern.parameterised) {
            if (path == pattern.prefix) return Match{pattern.route, {}};
            continue;
        }
        const qsizetype fixed = pattern.prefix.size() + pattern.suffix.size();
        if (fixed > bestFixed && path.size() >= fixed && path.startsWith(pattern.prefix) &&
            path.endsWith(pattern.suffix)) {
            best = &pattern;
            bestFixed = fixed;
        }
    }
    if (!best) return std::nullopt;
    return Match{best->route, path.mid(best->prefix.size(), path.size() - bestFixed)};
}

}  // namespace tc
