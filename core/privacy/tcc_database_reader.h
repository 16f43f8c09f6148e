#pragma once

// Reader of the system's privacy-permission (TCC) databases: which applications hold, or were refused, each
// privacy permission. Opens the user's and the machine's SQLite files read-only, runs one bound query per
// permission, turns each row into a display-ready entry and merges the two databases. Never writes to them.
//
// On Linux these databases do not exist; the reader then answers "TCC database not found". Every call opens and
// closes its own connections and the reader holds only its paths and workspace, so it may be used from any
// thread; screens use the *Async forms, which run the file and SQLite work off the main thread.
// Diagnostics go to the logging category "TCCDatabaseReader".

#include "platform/async.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>
#include <vector>

namespace tc {

class Paths;
class Workspace;

class TCCDatabaseReader {
public:
    // The readable permissions, in this order.
    enum class Service {
        camera,
        microphone,
        location,
        contacts,
        calendar,
        reminders,
        photos,
        fullDiskAccess,
        accessibility,
        screenRecording,
        automation,
        inputMonitoring,
        speechRecognition,
        developerTools
    };
    static const std::vector<Service>& allServices();
    // The service column's text ("kTCCServiceCamera").
    static QString rawValue(Service service);
    // Exact raw text -> service; none otherwise.
    static std::optional<Service> serviceFromRawValue(const QString& raw);
    // Fixed English name ("Camera").
    static QString displayName(Service service);

    // One client row of one service.
    struct AppEntry {
        QUuid id = QUuid::createUuid();
        QString bundleIdentifier;  // the client column as stored (bundle id or absolute path)
        QString displayName;
        std::optional<QString> subtitle;  // the client path when path-based
        bool isPathBased = false;         // client begins with "/"
        Service service = Service::camera;
        bool isAllowed = false;  // auth_value == 2 only
        std::optional<QDateTime> lastModified;
        // The application's icon (theme name or file path) from the workspace, or the client's own file path when
        // it is an existing file; none otherwise.
        std::optional<QString> appIcon;
    };

    struct ReadError {
        // notRecorded: the system keeps no per-application record of this permission; storeFailed: the desktop
        // portal's permission store did not answer.
        enum class Kind {
            databaseOpenFailed,
            queryFailed,
            unknownError,
            fullDiskAccessRequired,
            databaseNotFound,
            notRecorded,
            storeFailed
        };
        Kind kind = Kind::unknownError;
        QString message;  // for the first three kinds

        // The fixed English description the screens show.
        QString description() const;
        friend bool operator==(const ReadError&, const ReadError&) = default;
    };

    struct ReadResult {
        enum class DataSource { userDatabase, systemDatabase, combined, unavailable };
        std::vector<AppEntry> apps;
        std::optional<ReadError> error;
        DataSource source = DataSource::unavailable;
    };

    struct AccessResult {
        std::vector<AppEntry> allowed;
        std::vector<AppEntry> denied;
        std::optional<ReadError> error;
    };

    // A reader of the two database files; `workspace` must outlive it.
    TCCDatabaseReader(QString userDatabasePath, QString systemDatabasePath, const Workspace& workspace);

    // <home>/Library/Application Support/com.apple.TCC/TCC.db and /Library/Application Support/com.apple.TCC/TCC.db.
    static QString defaultUserDatabasePath(const Paths& paths);
    static QString defaultSystemDatabasePath();

    const QString& userDatabasePath() const { return userPath_; }
    const QString& systemDatabasePath() const { return systemPath_; }

    // True when the user database is readable by this process; logs a diagnosis of both files.
    bool checkDatabaseAccess() const;

    // One service from both databases. A missing user database gives databaseNotFound; an unreadable one
    // fullDiskAccessRequired (nothing is queried). Otherwise the user rows, then the system rows whose client is
    // not listed yet; queryFailed "No data retrieved" when neither database answered.
    ReadResult readService(Service service) const;

    // readService split into allowed and denied entries (merged order kept), or its error with two empty lists.
    AccessResult readServiceByAccess(Service service) const;
    static AccessResult splitByAccess(ReadResult read);

    // The rows of one database for one service, or none when the file is unreadable or SQLite fails before the
    // rows. A failure in the middle of the rows keeps the rows read so far.
    std::optional<std::vector<AppEntry>> queryDatabase(const QString& path, Service service) const;

    // The name shown for a client (see the .cpp).
    QString clientDisplayName(const QString& client) const;
    // Display name of an absolute path: the right-most "*.app" part without ".app", else "*.framework" without
    // ".framework", else the last part, else the path itself.
    static QString pathDisplayName(const QString& path);

private:
    std::optional<QString> clientIcon(const QString& client) const;

    QString userPath_;
    QString systemPath_;
    const Workspace& workspace_;
};

// Where the privacy screen reads which applications hold each permission: the Mac's privacy databases
// (TCCGrantReader) or, on Linux, the desktop portal's permission store (PortalPermissionStore,
// core/privacy/portal_permission_store.h). Implementations may be used from any thread; every call blocks.
class PermissionGrantReader {
public:
    virtual ~PermissionGrantReader();
    // Whether the grants can be read at all (the Mac: the user database is readable).
    virtual bool checkDatabaseAccess() const = 0;
    virtual TCCDatabaseReader::ReadResult readService(TCCDatabaseReader::Service service) const = 0;
    // readService split into allowed and denied entries (order kept), or its error with two empty lists.
    TCCDatabaseReader::AccessResult readServiceByAccess(TCCDatabaseReader::Service service) const;
};

// The Mac's privacy databases as a grant reader.
class TCCGrantReader final : public PermissionGrantReader {
public:
    explicit TCCGrantReader(std::shared_ptr<const TCCDatabaseReader> reader) : reader_(std::move(reader)) {}
    bool checkDatabaseAccess() const override { return reader_->checkDatabaseAccess(); }
    TCCDatabaseReader::ReadResult readService(TCCDatabaseReader::Service service) const override
    {
        return reader_->readService(service);
    }

private:
    std::shared_ptr<const TCCDatabaseReader> reader_;
};

// The same operations off the main thread; the awaiting task resumes on the main thread with the result.
Task<bool> checkDatabaseAccessAsync(std::shared_ptr<const TCCDatabaseReader> reader);
Task<TCCDatabaseReader::ReadResult> readServiceAsync(std::shared_ptr<const TCCDatabaseReader> reader,
                                                     TCCDatabaseReader::Service service);
Task<TCCDatabaseReader::AccessResult> readServiceByAccessAsync(std::shared_ptr<const TCCDatabaseReader> reader,
                                                               TCCDatabaseReader::Service service);

}  // namespace tc
