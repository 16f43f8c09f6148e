#pragma once

// Which applications hold, or were refused, each privacy permission: the records the privacy screen shows, and
// the interface of whatever keeps them. On this system the desktop portal's permission store keeps them
// (PortalPermissionStore, core/privacy/portal_permission_store.h); the other system's privacy database has its
// reader in core/privacy/tcc_database_reader.h.

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace tc {

struct PermissionGrants {
    // The permissions, in this order.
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
    // Fixed English name ("Camera").
    static QString displayName(Service service);

    // One application's grant of one permission.
    struct AppEntry {
        QUuid id = QUuid::createUuid();
        QString bundleIdentifier;  // the application as the store names it (an id or an absolute path)
        QString displayName;
        std::optional<QString> subtitle;  // the path when path-based
        bool isPathBased = false;         // the application is named by a path beginning with "/"
        Service service = Service::camera;
        bool isAllowed = false;
        std::optional<QDateTime> lastModified;
        // The application's icon (theme name or file path) from the workspace, or its own file path when it is an
        // existing file; none otherwise.
        std::optional<QString> appIcon;
    };

    struct ReadError {
        // notRecorded: the system keeps no per-application record of this permission; storeFailed: the desktop
        // portal's permission store did not answer. The first five are the other system's database's.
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
        QString message;  // for databaseOpenFailed, queryFailed, unknownError and storeFailed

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

    // A read split into allowed and denied entries (order kept), or its error with two empty lists.
    static AccessResult splitByAccess(ReadResult read);
};

// Where the privacy screen reads the grants. Implementations may be used from any thread; every call blocks.
class PermissionGrantReader {
public:
    virtual ~PermissionGrantReader();
    // Whether the grants can be read at all.
    virtual bool checkDatabaseAccess() const = 0;
    virtual PermissionGrants::ReadResult readService(PermissionGrants::Service service) const = 0;
    // readService split into allowed and denied entries (order kept), or its error with two empty lists.
    PermissionGrants::AccessResult readServiceByAccess(PermissionGrants::Service service) const;
};

}  // namespace tc
