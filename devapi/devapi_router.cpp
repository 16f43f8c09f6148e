#include "devapi/devapi_router.h"

#include "platform/path_text.h"
#include "core/json_coding.h"
#include "core/json_syntax.h"
#include "devapi/devapi_backend.h"
#include "devapi/devapi_request.h"
#include "devapi/devapi_routes.h"
#include "platform/defaults.h"
#include "platform/folder_changes.h"
#include "platform/unique_fd.h"

#include <QFile>
#include <QJsonArray>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tc {

namespace {

const QString kVolumesPrefix = QStringLiteral("/v1/reports/volumes/");
const QString kSnapshotKey = QStringLiteral("TesmirControl.LastSnapshot");

const QStringList& storedKinds()
{
    static const QStringList& kinds =
        *new QStringList{QStringLiteral("storage"), QStringLiteral("duplicates"), QStringLiteral("leftovers"),
                         QStringLiteral("growth"), QStringLiteral("volumes")};
    return kinds;
}

bool isServable(const struct stat& st) { return S_ISREG(st.st_mode) && st.st_size <= DevAPIRouter::kMaxReportBytes; }

// ISO 8601 in UTC, whole seconds, of a modification time.
QJsonValue dateText(qint64 modifiedMs) { return json::fromDate(QDateTime::fromMSecsSinceEpoch(modifiedMs, Qt::UTC)); }

const std::array<QString, 5>& storedKindFiles()
{
    static const std::array<QString, 5>& files = *new std::array<QString, 5>{
        storedKinds()[0], storedKinds()[1], storedKinds()[2], storedKinds()[3], storedKinds()[4]};
    return files;
}

}  // namespace

DevApiBackend::~DevApiBackend() = default;

ToolEnvironment DevApiBackend::places() const { return ToolEnvironment::forHome(homeDirectory()); }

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

namespace {

// Opens a report file for reading without ever waiting on it (a FIFO or device in its place opens at once and is
// refused by its type).
constexpr int kOpenFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

// Verdicts kept at most; the reports folder holds far fewer files.
constexpr std::size_t kMaxVerdicts = 256;

}  // namespace

std::optional<QByteArray> DevAPIRouter::ReportFile::bytes() const
{
    if (!file) return std::nullopt;
    QByteArray out(file->size, Qt::Uninitialized);
    qint64 done = 0;
    while (done < file->size) {
        const ssize_t n = ::pread(file->fd, out.data() + done, size_t(file->size - done), done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::nullopt;  // shrunk while being read
        done += n;
    }
    return out;
}

std::optional<QString> DevAPIRouter::syntaxProblem(const QString& path, int fd, const struct stat& st) const
{
    const FileVersion version{quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size),
                              qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec,
                              qint64(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec};
    if (const auto known = verdicts_.find(path); known != verdicts_.end() && known->second.version == version)
        return known->second.problem;
    json::SyntaxCheck check;
    std::vector<char> buffer(65'536);
    std::optional<QString> problem;
    for (qint64 offset = 0; offset < st.st_size;) {
        const ssize_t n = ::pread(fd, buffer.data(), buffer.size(), offset);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            problem = QStringLiteral("it could not be read");
            break;
        }
        if (n == 0) break;
        const qint64 take = std::min<qint64>(n, st.st_size - offset);
        check.feed(buffer.data(), std::size_t(take));
        offset += take;
    }
    if (!problem) problem = check.finish();
    if (verdicts_.size() >= kMaxVerdicts) verdicts_.clear();
    verdicts_[path] = {version, problem};
    return problem;
}

DevAPIRouter::ReportFile DevAPIRouter::readReport(const QString& name) const
{
    const QString path = backend_.reports().fileURL(name);
    if (path.isEmpty()) return {};
    UniqueFd fd(::open(pathBytes(path).constData(), kOpenFlags));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0) return {};  // missing or unreadable
    if (!S_ISREG(st.st_mode)) return {nullptr, QStringLiteral("it is not a regular file")};
    if (st.st_size > kMaxReportBytes) return {nullptr, QStringLiteral("it is larger than 32 MiB")};
    if (const auto problem = syntaxProblem(path, fd.get(), st))
        return {nullptr, QStringLiteral("it is not valid JSON (%1)").arg(*problem)};
    return {std::make_shared<const HTTPFileBody>(fd.release(), qint64(st.st_size)), {}};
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
    const int folder = ::open(pathBytes(directory).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return states;
    for (std::size_t i = 0; i < N; ++i) {
        const QString path = backend_.reports().fileURL(names[i]);
        const QByteArray leaf = pathBytes(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1));
        struct stat st {};
        if (path.isEmpty() || ::fstatat(folder, leaf.constData(), &st, 0) != 0 || !isServable(st)) continue;
        states[i].servable = true;
        states[i].modifiedMs = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1'000'000;
        // A file that opens is checked (once per version): broken JSON is no report. One this process cannot open
        // keeps its modification date and is not readable.
        const UniqueFd fd(::openat(folder, leaf.constData(), kOpenFlags));
        struct stat opened {};
        if (fd.get() < 0 || ::fstat(fd.get(), &opened) != 0) continue;
        if (!isServable(opened) || syntaxProblem(path, fd.get(), opened)) {
            states[i] = FileState{};
            continue;
        }
        states[i].modifiedMs = qint64(opened.st_mtim.tv_sec) * 1000 + opened.st_mtim.tv_nsec / 1'000'000;
        states[i].readable = true;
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
    if (file.file) {
        HTTPResponse response = HTTPResponse::raw({});
        response.file = std::move(file.file);
        return response;
    }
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
    const auto bytes = file.bytes();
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
