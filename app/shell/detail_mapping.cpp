#include "app/shell/detail_mapping.h"

namespace tc {

QString detailColumnIdentity(std::optional<SidebarItem> selection, const QString& language)
{
    return QStringLiteral("detail-") + (selection ? rawValue(*selection) : QStringLiteral("none")) + QLatin1Char('-') +
           language;
}

QString rootIdentity(const QString& language) { return QStringLiteral("app-language-") + language; }

QString sidebarIdentity(const QString& language) { return QStringLiteral("sidebar-") + language; }

QString settingsIdentity(const QString& language) { return QStringLiteral("settings-") + language; }

bool showsProfileChip(const QString& profileId) { return profileId != QLatin1String("general"); }

}  // namespace tc
