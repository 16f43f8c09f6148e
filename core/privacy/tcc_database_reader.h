#pragma once

// Reader of the other system's privacy-permission (TCC) databases: which applications hold, or were refused, each
// privacy permission. Opens a user's and a machine's SQLite file (paths given) read-only, runs one bound query per
// permission, turns each row into a display-ready entry and merges the two databases. Never writes to them.
//
// This system keeps its grants in the desktop portal's permission store (core/privacy/portal_permission_store.h);
// the reader is built and tested on fixture databases. Every call opens and closes its own connections and the
// reader holds only its paths and workspace, so it may be used from any thread; every call blocks.
// Diagnostics go to the logging category "TCCDatabaseReader".

#include "core/privacy/permission_grants.h"

#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tc {

class Workspace;

class TCCDatabaseReader {
public:
    // The records are those of every grant reader (core/privacy/permission_grants.h).
    using Service = PermissionGrants::Service;
    using AppEntry = PermissionGrants::AppEntry;
    using ReadError = PermissionGrants::ReadError;
    using ReadResult = PermissionGrants::ReadResult;
    using AccessResult = PermissionGrants::AccessResult;

    static const std::vector<Service>& allServices() { return PermissionGrants::allServices(); }
    static QString displayName(Service service) { return PermissionGrants::displayName(service); }
    // The service column's text ("kTCCServiceCamera").
    static QString rawValue(Service service);
    // Exact raw text -> service; none otherwise.
    static std::optional<Service> serviceFromRawValue(const QString& raw);

    // A reader of the two database files; `workspace` must outlive it.
    TCCDatabaseReader(QString userDatabasePath, QString systemDatabasePath, const Workspace& workspace);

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
    static AccessResult splitByAccess(ReadResult read) { return PermissionGrants::splitByAccess(std::move(read)); }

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

// The other system's privacy databases as a grant reader.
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

}  // namespace tc
