#include "devapi/devapi_router.h"

#include "core/json_coding.h"
#include "core/small_file.h"
#include "devapi/devapi_backend.h"
#include "devapi/devapi_request.h"
#include "devapi/devapi_routes.h"
#include "platform/defaults.h"
#include "platform/folder_changes.h"

#include <QFile>
#include <QJsonArray>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tc {

namespace {

const QString kVolumesPrefix = QStringLiteral("/v1/reports/volumes/");
const QString kSnapshotKey = QStringLiteral("TesmirControl.LastSnapshot");

const QStringList& storedKinds()
{
    static const QStringList kinds{QStringLiteral("storage"), QStringLiteral("duplicates"), QStringLiteral("leftovers"),
                                   QStringLiteral("growth"), QStringLiteral("volumes")};
    return kinds;
}

// stat() of a path (following links, which a FIFO or device never makes wait).
bool statPath(const QString& path, struct stat& st)
{
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &st) == 0;
}

bool isServable(const struct stat& st) { return S_ISREG(st.st_mode) && st.st_size <= DevAPIRouter::kMaxReportBytes; }

// ISO 8601 in UTC, whole seconds, of a modification time.
QJsonValue dateText(qint64 modifiedMs) { return json::fromDate(QDateTime::fromMSecsSinceEpoch(modifiedMs, Qt::UTC)); }

const std::array<QString, 5>& storedKindFiles()
{
    static const std::array<QString, 5> files{storedKinds()[0], storedKinds()[1], storedKinds()[2], storedKinds()[3],
                                              storedKinds()[4]};
    return files;
}

}  // namespace

DevApiBackend::~DevApiBackend() = default;

DevAPIRouter::DevAPIRouter(const DevApiBackend& backend, ActionHandoff handoff)
    : backend_(backend), handoff_(std::move(handoff))
{}

DevAPIRouter::~DevAPIRouter() = default;
DevAPIRouter::DevAPIRouter(DevAPIRouter&&) noexcept = default;

HTTPResponse DevAPIRouter::route(const QString& method, const QString& path, const QString& query) const
{
    const bool action = path.startsWith(DevAPIRoutes::kActionsPrefix);
    if (action && method != QLatin1String("POST"))
        return HTTPResponse::error(405, QStringLiteral("Actions require POST"));
    if (!action && method != QLatin1String("GET"))
        return HTTPResponse::error(405, QStringLiteral("Only GET is supported"));

    const auto match = DevAPIRoutes::find(action ? DevAPIRoute::Method::post : DevAPIRoute::Method::get, path);
    if (!match && action) {
        return HTTPResponse::error(404,
                                   QStringLiteral("Unknown action '") + path + QStringLiteral("' — see /openapi.json"));
    }
    if (!match)
        return HTTPResponse::error(404, QStringLiteral("No route for ") + path + QStringLiteral(". See /openapi.json"));
    if (!action) return match->route->answer(*this, {match->parameter, query});

    // Only actions that can start are handed over; the rest get their refusal instead of a 202.
    if (match->route->refusal) {
        if (auto refused = match->route->refusal(*this, match->parameter)) return std::move(*refused);
    }
    HTTPResponse accepted = HTTPResponse::built(
        202, QJsonObject{{QStringLiteral("action"), path}, {QStringLiteral("status"), QStringLiteral("accepted")}});
    if (handoff_) handoff_(path);
    return accepted;
}

DevAPIRouter::ReportFile DevAPIRouter::readReport(const QString& name) const
{
    const QString path = backend_.reports().fileURL(name);
    if (auto bytes = readSmallRegularFile(path, kMaxReportBytes)) return {std::move(bytes), {}};
    struct stat st {};
    if (!statPath(path, st)) return {};
    if (!S_ISREG(st.st_mode)) return {std::nullopt, QStringLiteral("it is not a regular file")};
    if (st.st_size > kMaxReportBytes) return {std::nullopt, QStringLiteral("it is larger than 32 MiB")};
    return {};  // unreadable, or replaced while being read: as if missing
}

HTTPResponse DevAPIRouter::refusedFile(const QString& name, const QString& refusal)
{
    QString file = name;
    file.replace(QLatin1Char('/'), QLatin1Char('_'));
    return HTTPResponse::error(500, QStringLiteral("The report file %1.json cannot be served: %2.").arg(file, refusal));
}

bool DevAPIRouter::canReadWhole(const QString& name) const
{
    return fileStates(std::array<QString, 1>{name})[0].readable;
}

template <std::size_t N>
std::array<DevAPIRouter::FileState, N> DevAPIRouter::fileStates(const std::array<QString, N>& names) const
{
    std::array<FileState, N> states{};
    const QString directory = backend_.reports().directory();
    if (directory.isEmpty()) return states;
    // One path walk for the folder, then each file by its name: looked at, never opened.
    const int folder = ::open(QFile::encodeName(directory).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return states;
    for (std::size_t i = 0; i < N; ++i) {
        const QString path = backend_.reports().fileURL(names[i]);
        const QByteArray leaf = QFile::encodeName(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1));
        struct stat st {};
        if (path.isEmpty() || ::fstatat(folder, leaf.constData(), &st, 0) != 0 || !isServable(st)) continue;
        states[i].servable = true;
        states[i].modifiedMs = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1'000'000;
        states[i].readable = ::faccessat(folder, leaf.constData(), R_OK, AT_EACCESS) == 0;
    }
    ::close(folder);
    return states;
}

bool DevAPIRouter::hasWorkflowSnapshot() const
{
    // Present is enough: the value itself (often a side file) is read only when it is asked for.
    return backend_.defaults().contains(kSnapshotKey);
}

HTTPResponse DevAPIRouter::storedReportResponse(const QString& kind) const
{
    return reportFileResponse(kind, QStringLiteral("No '") + kind +
                                        QStringLiteral("' report yet — run that scan in the app first."));
}

HTTPResponse DevAPIRouter::reportFileResponse(const QString& name, const QString& notFound) const
{
    ReportFile file = readReport(name);
    if (file.bytes) return HTTPResponse::raw(std::move(*file.bytes));
    if (!file.refusal.isEmpty()) return refusedFile(name, file.refusal);
    return HTTPResponse::error(404, notFound);
}

std::optional<QString> DevAPIRouter::mountedVolumeId(const QString& segment) const
{
    const auto ids = backend_.mountedVolumeIds();
    return ids ? DevAPIRequest::volumeIdOfSegment(segment, *ids) : std::nullopt;
}

QString DevAPIRouter::volumeIdOf(const QString& segment) const { return mountedVolumeId(segment).value_or(segment); }

HTTPResponse DevAPIRouter::volumeReportResponse(const QString& id) const
{
    return reportFileResponse(
        QStringLiteral("volume-") + volumeIdOf(id),
        QStringLiteral("No scan for volume '") + id +
            QStringLiteral("' yet. List volumes at /v1/reports/volumes, then scan it in the app."));
}

HTTPResponse DevAPIRouter::volumeDuplicatesResponse(const QString& id) const
{
    return reportFileResponse(QStringLiteral("volume-dup-") + volumeIdOf(id),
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
    // The endpoints carry the id in a form a URL can (a mount path such as "/" as "_"); the routes take it back.
    const QString endpoint = kVolumesPrefix + DevAPIRequest::volumeIdURLForm(id);
    volume.insert(QStringLiteral("scan"),
                  QJsonObject{{QStringLiteral("available"), canReadWhole(QStringLiteral("volume-") + id)},
                              {QStringLiteral("endpoint"), endpoint}});
    volume.insert(QStringLiteral("duplicates"),
                  QJsonObject{{QStringLiteral("available"), canReadWhole(QStringLiteral("volume-dup-") + id)},
                              {QStringLiteral("endpoint"), endpoint + QStringLiteral("/duplicates")}});
    return volume;
}

HTTPResponse DevAPIRouter::volumesResponse() const
{
    const ReportFile file = readReport(QStringLiteral("volumes"));
    if (!file.refusal.isEmpty()) return refusedFile(QStringLiteral("volumes"), file.refusal);
    const auto decoded = file.bytes ? json::decode(*file.bytes) : std::nullopt;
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
    const auto states = fileStates(storedKindFiles());
    for (std::size_t i = 0; i < states.size(); ++i) {
        const QString& kind = storedKinds()[qsizetype(i)];
        QJsonObject entry{{QStringLiteral("name"), kind},
                          {QStringLiteral("endpoint"), QStringLiteral("/v1/reports/") + kind}};
        entry.insert(QStringLiteral("available"), states[i].servable);
        if (states[i].servable) entry.insert(QStringLiteral("updatedAt"), dateText(states[i].modifiedMs));
        reports.append(entry);
    }
    reports.append(QJsonObject{{QStringLiteral("name"), QStringLiteral("workflows")},
                               {QStringLiteral("endpoint"), QStringLiteral("/v1/reports/workflows")},
                               {QStringLiteral("available"), hasWorkflowSnapshot()}});
    return HTTPResponse::built(200, QJsonObject{{QStringLiteral("reports"), reports}});
}

HTTPResponse DevAPIRouter::healthResponse() const
{
    // The availability of a stored report is its modification date; of the snapshot files, whether they can be
    // read whole. The document changes only when one of these does.
    if (!reportChanges_) reportChanges_ = std::make_unique<FolderChanges>(backend_.reports().directory());
    HealthState state;
    if (reportChanges_->changedSinceLastCall() || !healthState_) {
        state.files = fileStates(std::array<QString, 8>{storedKinds()[0], storedKinds()[1], storedKinds()[2],
                                                        storedKinds()[3], storedKinds()[4], QStringLiteral("telemetry"),
                                                        QStringLiteral("network"), QStringLiteral("cleanup")});
    } else {
        state.files = healthState_->files;
    }
    state.workflows = hasWorkflowSnapshot();
    if (healthState_ == state) return health_;

    QJsonObject reports;
    for (qsizetype i = 0; i < 5; ++i) {
        const FileState& stored = state.files[std::size_t(i)];
        QJsonObject entry{{QStringLiteral("available"), stored.servable}};
        if (stored.servable) entry.insert(QStringLiteral("updatedAt"), dateText(stored.modifiedMs));
        reports.insert(storedKinds()[i], entry);
    }
    reports.insert(QStringLiteral("workflows"), QJsonObject{{QStringLiteral("available"), state.workflows}});
    reports.insert(QStringLiteral("telemetry"), QJsonObject{{QStringLiteral("available"), state.files[5].readable}});
    reports.insert(QStringLiteral("network"), QJsonObject{{QStringLiteral("available"), state.files[6].readable}});
    reports.insert(QStringLiteral("cleanup"), QJsonObject{{QStringLiteral("available"), state.files[7].readable}});
    const QJsonObject health{{QStringLiteral("app"), QStringLiteral("Tesmir Control")},
                             {QStringLiteral("api"), QStringLiteral("v1")},
                             {QStringLiteral("status"), QStringLiteral("ok")},
                             {QStringLiteral("reports"), reports},
                             {QStringLiteral("actions"), QJsonArray::fromStringList(DevAPIRoutes::actionNames())}};
    health_ = HTTPResponse::built(200, health);
    healthState_ = state;
    return health_;
}

}  // namespace tc
