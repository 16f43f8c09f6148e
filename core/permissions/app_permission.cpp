#include "core/permissions/app_permission.h"

namespace tc {

QString rawValue(AppPermission::PermissionCategory category)
{
    switch (category) {
    case AppPermission::PermissionCategory::fileAccess: return QStringLiteral("File Access");
    case AppPermission::PermissionCategory::system: return QStringLiteral("System");
    case AppPermission::PermissionCategory::privacy: return QStringLiteral("Privacy");
    }
    return {};
}

std::optional<AppPermission::PermissionCategory> permissionCategoryFromRawValue(const QString& raw)
{
    using C = AppPermission::PermissionCategory;
    for (C c : {C::fileAccess, C::system, C::privacy}) {
        if (rawValue(c) == raw) return c;
    }
    return std::nullopt;
}

}  // namespace tc
