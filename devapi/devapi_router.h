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
#include <memory>
#include <optional>

namespace tc {

class DevApiBackend;
class FolderChanges;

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

    // A report file as the bounded reader took it: its bytes, or none. `refusal` says why a file that is there
    // is not served (not a regular file, too large); it is empty when the file is missing or unreadable.
    struct ReportFile {
        std::optional<QByteArray> bytes;
        QString refusal;
    };

    // What the health document and the index say of one report file.
    struct FileState {
        bool servable = false;  // a regular file of at most kMaxReportBytes
        bool readable = false;  // servable, and this process may read it
        qint64 modifiedMs = 0;
        friend bool operator==(const FileState&, const FileState&) = default;
    };
    // Everything the health document is made from; the same state gives the same document.
    struct HealthState {
        std::array<FileState, 8> files;
        bool workflows = false;
        friend bool operator==(const HealthState&, const HealthState&) = default;
    };

    HTTPResponse storedReportResponse(const QString& kind) const;
    ReportFile readReport(const QString& name) const;
    static HTTPResponse refusedFile(const QString& name, const QString& refusal);
    bool canReadWhole(const QString& name) const;
    // The states of the named report files, each looked up by name in the reports folder opened once.
    template <std::size_t N> std::array<FileState, N> fileStates(const std::array<QString, N>& names) const;
    bool hasWorkflowSnapshot() const;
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
};

}  // namespace tc
