#include "devapi/devapi_router.h"

#include "core/json_coding.h"
#include "devapi/devapi_backend.h"
#include "devapi/devapi_request.h"
#include "platform/defaults.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

namespace tc {

namespace {

const QString kActionsPrefix = QStringLiteral("/v1/actions/");
const QString kVolumesPrefix = QStringLiteral("/v1/reports/volumes/");
const QString kMeasuredPrefix = QStringLiteral("/v1/compatibility/measured/");
const QString kCompatibilityPrefix = QStringLiteral("/v1/compatibility/");
const QString kVolumeActionPrefix = QStringLiteral("/v1/actions/scan/volume/");
const QString kSnapshotKey = QStringLiteral("TesmirControl.LastSnapshot");

const QStringList& storedKinds()
{
    static const QStringList kinds{QStringLiteral("storage"), QStringLiteral("duplicates"),
                                   QStringLiteral("leftovers"), QStringLiteral("growth"), QStringLiteral("volumes")};
    return kinds;
}

QString decodedOrRaw(const QString& text)
{
    return DevAPIRequest::percentDecode(text).value_or(text);
}

}  // namespace

DevApiBackend::~DevApiBackend() = default;

DevAPIRouter::DevAPIRouter(const DevApiBackend& backend, ActionHandoff handoff)
    : backend_(backend), handoff_(std::move(handoff))
{
}

const QStringList& DevAPIRouter::actionNames()
{
    static const QStringList names{QStringLiteral("scan/storage"),  QStringLiteral("scan/duplicates"),
                                   QStringLiteral("scan/leftovers"), QStringLiteral("scan/workflows"),
                                   QStringLiteral("scan/volume/{id}"), QStringLiteral("refresh"),
                                   QStringLiteral("clean/safe")};
    return names;
}

bool DevAPIRouter::isKnownActionPath(const QString& path)
{
    if (!path.startsWith(kActionsPrefix)) return false;
    const QString name = path.mid(kActionsPrefix.size());
    return name != QLatin1String("scan/volume/{id}") && actionNames().contains(name);
}

HTTPResponse DevAPIRouter::route(const QString& method, const QString& path, const QString& query) const
{
    if (path.startsWith(kActionsPrefix)) {
        if (method != QLatin1String("POST")) return HTTPResponse::error(405, QStringLiteral("Actions require POST"));
        return actionResponse(path);
    }
    if (method != QLatin1String("GET")) return HTTPResponse::error(405, QStringLiteral("Only GET is supported"));

    if (path.startsWith(kVolumesPrefix)) {
        const QString rest = path.mid(kVolumesPrefix.size());
        const QString dup = QStringLiteral("/duplicates");
        if (rest.endsWith(dup)) return volumeDuplicatesResponse(rest.left(rest.size() - dup.size()));
        return volumeReportResponse(rest);
    }
    if (path == QLatin1String("/v1/machine/profile")) return machineProfileResponse();
    if (path == QLatin1String("/v1/catalog")) return catalogResponse();
    if (path == QLatin1String("/v1/compatibility/check")) return compatibilityCheckResponse(query);
    if (path.startsWith(kMeasuredPrefix)) return measuredProfileResponse(decodedOrRaw(path.mid(kMeasuredPrefix.size())));
    if (path.startsWith(kCompatibilityPrefix)) {
        return compatibilityResponse(decodedOrRaw(path.mid(kCompatibilityPrefix.size())));
    }
    if (path == QLatin1String("/") || path == QLatin1String("/v1/health")) return healthResponse();
    if (path == QLatin1String("/openapi.json")) return openAPIResponse();
    if (path == QLatin1String("/v1/reports")) return reportsIndexResponse();
    for (const QString& kind : storedKinds()) {
        if (kind != QLatin1String("volumes") && path == QLatin1String("/v1/reports/") + kind) {
            return storedReportResponse(kind);
        }
    }
    if (path == QLatin1String("/v1/reports/volumes")) return volumesResponse();
    if (path == QLatin1String("/v1/reports/workflows")) return workflowsResponse();
    if (path == QLatin1String("/v1/telemetry")) {
        return reportFileResponse(QStringLiteral("telemetry"), QStringLiteral("No telemetry captured yet."));
    }
    if (path == QLatin1String("/v1/network")) {
        return reportFileResponse(QStringLiteral("network"),
                                  QStringLiteral("No network data captured yet — open the Network tab once."));
    }
    if (path == QLatin1String("/v1/reports/cleanup")) {
        return reportFileResponse(QStringLiteral("cleanup"),
                                  QStringLiteral("No cleanup has run yet. POST /v1/actions/clean/safe first."));
    }
    return HTTPResponse::error(404, QStringLiteral("No route for ") + path + QStringLiteral(". See /openapi.json"));
}

HTTPResponse DevAPIRouter::actionResponse(const QString& path) const
{
    // Only actions that can start are handed over; the rest get a 404 instead of a 202 that would send the
    // client polling for a report that never comes.
    if (path.startsWith(kVolumeActionPrefix)) {
        const QString id = path.mid(kVolumeActionPrefix.size());
        const auto ids = backend_.mountedVolumeIds();
        if (!ids || !ids->contains(id)) {
            return HTTPResponse::error(404, QStringLiteral("Unknown volume id '") + id +
                                                QStringLiteral("' — list /v1/reports/volumes"));
        }
    } else if (!isKnownActionPath(path)) {
        return HTTPResponse::error(404, QStringLiteral("Unknown action '") + path + QStringLiteral("' — see /openapi.json"));
    }
    HTTPResponse accepted =
        HTTPResponse::built(202, QJsonObject{{QStringLiteral("action"), path}, {QStringLiteral("status"), QStringLiteral("accepted")}});
    if (handoff_) handoff_(path);
    return accepted;
}

std::optional<QByteArray> DevAPIRouter::readWhole(const QString& name) const
{
    QFile file(backend_.reports().fileURL(name));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    return bytes;
}

std::optional<QDateTime> DevAPIRouter::modificationDate(const QString& name) const
{
    const QFileInfo info(backend_.reports().fileURL(name));
    if (!info.exists()) return std::nullopt;
    const QDateTime modified = info.lastModified();
    if (!modified.isValid()) return std::nullopt;
    return modified.toUTC();
}

bool DevAPIRouter::hasWorkflowSnapshot() const
{
    return backend_.defaults().dataValue(kSnapshotKey).has_value();
}

HTTPResponse DevAPIRouter::storedReportResponse(const QString& kind) const
{
    return reportFileResponse(kind, QStringLiteral("No '") + kind +
                                        QStringLiteral("' report yet — run that scan in the app first."));
}

HTTPResponse DevAPIRouter::reportFileResponse(const QString& name, const QString& notFound) const
{
    if (auto bytes = readWhole(name)) return HTTPResponse::raw(std::move(*bytes));
    return HTTPResponse::error(404, notFound);
}

HTTPResponse DevAPIRouter::volumeReportResponse(const QString& id) const
{
    return reportFileResponse(QStringLiteral("volume-") + id,
                              QStringLiteral("No scan for volume '") + id +
                                  QStringLiteral("' yet. List volumes at /v1/reports/volumes, then scan it in the app."));
}

HTTPResponse DevAPIRouter::volumeDuplicatesResponse(const QString& id) const
{
    return reportFileResponse(QStringLiteral("volume-dup-") + id,
                              QStringLiteral("No duplicate scan for volume '") + id +
                                  QStringLiteral("' yet. Run 'Find duplicates' on it in the app."));
}

HTTPResponse DevAPIRouter::workflowsResponse() const
{
    if (auto bytes = backend_.defaults().dataValue(kSnapshotKey)) return HTTPResponse::raw(std::move(*bytes));
    return HTTPResponse::error(404, QStringLiteral("No workflow scan has run yet."));
}

QJsonObject DevAPIRouter::annotateVolume(QJsonObject volume) const
{
    const QJsonValue idValue = volume.value(QStringLiteral("id"));
    if (!idValue.isString()) return volume;
    const QString id = idValue.toString();
    const QString endpoint = kVolumesPrefix + id;
    volume.insert(QStringLiteral("scan"),
                  QJsonObject{{QStringLiteral("available"), readWhole(QStringLiteral("volume-") + id).has_value()},
                              {QStringLiteral("endpoint"), endpoint}});
    volume.insert(QStringLiteral("duplicates"),
                  QJsonObject{{QStringLiteral("available"), readWhole(QStringLiteral("volume-dup-") + id).has_value()},
                              {QStringLiteral("endpoint"), endpoint + QStringLiteral("/duplicates")}});
    return volume;
}

HTTPResponse DevAPIRouter::volumesResponse() const
{
    const auto bytes = readWhole(QStringLiteral("volumes"));
    const auto decoded = bytes ? json::decode(*bytes) : std::nullopt;
    if (!decoded || !decoded->isObject()) return HTTPResponse::error(404, QStringLiteral("No volumes report yet."));
    QJsonObject root = decoded->toObject();
    const QJsonValue volumes = root.value(QStringLiteral("volumes"));
    if (!root.isEmpty() && volumes.isArray()) {
        const QJsonArray array = volumes.toArray();
        bool allObjects = true;
        for (const QJsonValue& element : array) allObjects = allObjects && element.isObject();
        if (allObjects) {
            QJsonArray annotated;
            for (const QJsonValue& element : array) annotated.append(annotateVolume(element.toObject()));
            root.insert(QStringLiteral("volumes"), annotated);
        }
    }
    return HTTPResponse::built(200, root);
}

HTTPResponse DevAPIRouter::reportsIndexResponse() const
{
    QJsonArray reports;
    for (const QString& kind : storedKinds()) {
        QJsonObject entry{{QStringLiteral("name"), kind}, {QStringLiteral("endpoint"), QStringLiteral("/v1/reports/") + kind}};
        const auto modified = modificationDate(kind);
        entry.insert(QStringLiteral("available"), modified.has_value());
        if (modified) entry.insert(QStringLiteral("updatedAt"), json::fromDate(*modified));
        reports.append(entry);
    }
    reports.append(QJsonObject{{QStringLiteral("name"), QStringLiteral("workflows")},
                               {QStringLiteral("endpoint"), QStringLiteral("/v1/reports/workflows")},
                               {QStringLiteral("available"), hasWorkflowSnapshot()}});
    return HTTPResponse::built(200, QJsonObject{{QStringLiteral("reports"), reports}});
}

HTTPResponse DevAPIRouter::healthResponse() const
{
    QJsonObject reports;
    for (const QString& kind : storedKinds()) {
        QJsonObject entry;
        const auto modified = modificationDate(kind);
        entry.insert(QStringLiteral("available"), modified.has_value());
        if (modified) entry.insert(QStringLiteral("updatedAt"), json::fromDate(*modified));
        reports.insert(kind, entry);
    }
    reports.insert(QStringLiteral("workflows"), QJsonObject{{QStringLiteral("available"), hasWorkflowSnapshot()}});
    for (const char* name : {"telemetry", "network", "cleanup"}) {
        const QString file = QString::fromLatin1(name);
        reports.insert(file, QJsonObject{{QStringLiteral("available"), readWhole(file).has_value()}});
    }
    const QJsonObject health{{QStringLiteral("app"), QStringLiteral("Tesmir Control")},
                             {QStringLiteral("api"), QStringLiteral("v1")},
                             {QStringLiteral("status"), QStringLiteral("ok")},
                             {QStringLiteral("reports"), reports},
                             {QStringLiteral("actions"), QJsonArray::fromStringList(actionNames())}};
    return HTTPResponse::built(200, health);
}

}  // namespace tc
