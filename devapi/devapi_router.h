#pragma once

// Routing of one developer-API request to its answer. Runs on the server's worker thread, one request at a
// time; reads the reports folder and user defaults afresh for every request and touches no store. POST actions
// are handed to the main thread and answered 202 before they run. Every file is read through the bounded reader
// (regular files only, never waiting on a FIFO or device, at most kMaxReportBytes).

#include "core/reports.h"
#include "devapi/http_response.h"

#include <QJsonObject>
#include <QString>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace tc {

class DevApiBackend;
class FolderChanges;

}  // namespace tc

struct stat;

namespace tc {

class DevAPIRouter {
public:
    // Receives the path of an accepted action; must hand it to the main thread and return at once.
    using ActionHandoff = std::function<void(const QString& path)>;

    DevAPIRouter(const DevApiBackend& backend, ActionHandoff handoff);
    ~DevAPIRouter();
    DevAPIRouter(DevAPIRouter&&) noexcept;

    // The answer to one request, by the route table (devapi_routes.h). A path under the actions prefix takes
    // POST only, any other path GET only.
    HTTPResponse route(const QString& method, const QString& path, const QString& query) const;

    // One route each (public for tests).
    HTTPResponse healthResponse() const;
    HTTPResponse reportsIndexResponse() const;
    HTTPResponse volumesResponse() const;
    QJsonObject annotateVolume(QJsonObject volume) const;
    HTTPResponse volumeReportResponse(const QString& id) const;
    HTTPResponse volumeDuplicatesResponse(const QString& id) const;
    HTTPResponse workflowsResponse() const;
    HTTPResponse reportFileResponse(const QString& name, const QString& notFound) const;
    HTTPResponse openAPIResponse() const;
    HTTPResponse machineProfileResponse() const;
    HTTPResponse catalogResponse() const;
    HTTPResponse compatibilityResponse(const QString& software) const;
    HTTPResponse compatibilityCheckResponse(const QString& query) const;
    HTTPResponse measuredProfileResponse(const QString& software) const;

    // The largest report file served or read.
    static constexpr qint64 kMaxReportBytes = ReportsFolder::kReportReadCap;

private:
    friend struct DevAPIRoutes;

    // A report file as the bounded reader found it: open and checked, or none. `refusal` says why a file that is
    // there is not served (not a regular file, too large, not JSON); it is empty when the file is missing or
    // unreadable.
    struct ReportFile {
        std::shared_ptr<const HTTPFileBody> file;
        QString refusal;
        // The whole content (for the few routes that read a report rather than serve it).
        std::optional<QByteArray> bytes() const;
    };

    // What the health document and the index say of one report file.
    struct FileState {
        bool servable = false;  // a regular file of at most kMaxReportBytes that is not known to be broken JSON
        bool readable = false;  // servable, opened by this process and valid JSON
        qint64 modifiedMs = 0;
        friend bool operator==(const FileState&, const FileState&) = default;
    };
    // Everything the health document is made from; the same state gives the same document.
    struct HealthState {
        std::array<FileState, 8> files;
        bool workflows = false;
        friend bool operator==(const HealthState&, const HealthState&) = default;
    };

    // One version of a file: a replaced or rewritten file differs in at least one field.
    struct FileVersion {
        quint64 device = 0, inode = 0;
        qint64 size = 0, mtimeNs = 0, ctimeNs = 0;
        friend bool operator==(const FileVersion&, const FileVersion&) = default;
    };
    struct SyntaxVerdict {
        FileVersion version;
        std::optional<QString> problem;
    };

    HTTPResponse storedReportResponse(const QString& kind) const;
    ReportFile readReport(const QString& name) const;
    static HTTPResponse refusedFile(const QString& name, const QString& refusal);
    bool canReadWhole(const QString& name) const;
    // The states of the named report files, each looked up by name in the reports folder opened once.
    template <std::size_t N> std::array<FileState, N> fileStates(const std::array<QString, N>& names) const;
    bool hasWorkflowSnapshot() const;
    // Why the open regular file `fd` (found at `path`) is not one JSON object or array, or none; read once per
    // file version and remembered.
    std::optional<QString> syntaxProblem(const QString& path, int fd, const struct stat& st) const;
    // The id of the mounted volume that a path segment names (as the volumes list writes it, or as it is).
    std::optional<QString> mountedVolumeId(const QString& segment) const;
    // That id, or the segment as it came.
    QString volumeIdOf(const QString& segment) const;

    const DevApiBackend& backend_;
    ActionHandoff handoff_;
    // The last health document and what it was made from (the router serves one request at a time); the report
    // files are looked at again only when something in their folder changed.
    mutable std::optional<HealthState> healthState_;
    mutable HTTPResponse health_;
    mutable std::unique_ptr<FolderChanges> reportChanges_;
    // The syntax verdict of each report file's last version seen, by path.
    mutable std::map<QString, SyntaxVerdict> verdicts_;
};

}  // namespace tc
