#pragma once

// The desktop portal's permission store (org.freedesktop.impl.portal.PermissionStore on the session bus): the
// per-application grants that sandboxed applications asked for and the user answered, the privacy database of a
// Linux desktop. Only read (Lookup and List); nothing is ever set or deleted.
//
// Permissions and where the store keeps them (table, resource):
//   camera           devices/camera          "yes" allowed, "no" denied
//   microphone       devices/microphone      "yes" allowed, "no" denied
//   location         location/location       an accuracy ("EXACT", "CITY", ...): allowed unless "NONE"
//   screen recording screenshot/screenshot and every resource of the screencast table (a screen-cast restore token
//                    per entry): allowed when any of them says "yes"
// Every other permission has no record here: readService answers notRecorded. Applications are named by their
// desktop-entry id through the workspace; grants of unsandboxed applications (an empty id) are not listed.
//
// Calls block (at most the timeout each): use it off the main thread.

#include "core/privacy/permission_grants.h"

#include <QDBusConnection>

namespace tc {

class Workspace;

class PortalPermissionStore final : public PermissionGrantReader {
public:
    static constexpr const char* kService = "org.freedesktop.impl.portal.PermissionStore";
    static constexpr const char* kPath = "/org/freedesktop/impl/portal/PermissionStore";

    // `workspace` must outlive the store.
    PortalPermissionStore(QDBusConnection bus, const Workspace& workspace, int timeoutMs = 3000);

    // True when the store runs on the bus or the bus can start it.
    bool checkDatabaseAccess() const override;
    PermissionGrants::ReadResult readService(PermissionGrants::Service service) const override;

private:
    QDBusConnection bus_;
    const Workspace& workspace_;
    int timeoutMs_;
};

}  // namespace tc
