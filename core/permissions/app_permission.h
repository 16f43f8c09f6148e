#pragma once

// One row of the permission table: a folder the user grants in an open panel, or Full Disk Access.

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace tc {

struct AppPermission {
    enum class PermissionCategory { fileAccess, system, privacy };

    // How a row is tested: by listing its folder, or by the Full Disk Access probe.
    struct CheckMethod {
        enum class Kind { folderAccess, fullDiskAccess };
        Kind kind = Kind::fullDiskAccess;
        QString path;  // folderAccess only: absolute, no trailing slash

        static CheckMethod folderAccess(QString path) { return {Kind::folderAccess, std::move(path)}; }
        static CheckMethod fullDiskAccess() { return {Kind::fullDiskAccess, {}}; }
        friend bool operator==(const CheckMethod&, const CheckMethod&) = default;
    };

    QString id;
    QString nameKey;
    QString descriptionKey;
    PermissionCategory category = PermissionCategory::fileAccess;
    CheckMethod checkMethod;
    QString howToGrant;  // fixed English instruction
    bool isGranted = false;
    std::optional<QDateTime> lastChecked;

    friend bool operator==(const AppPermission&, const AppPermission&) = default;
};

// "File Access", "System", "Privacy".
QString rawValue(AppPermission::PermissionCategory category);
// Exactly one of the raw values; none otherwise.
std::optional<AppPermission::PermissionCategory> permissionCategoryFromRawValue(const QString& raw);

}  // namespace tc
