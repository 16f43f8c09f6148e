#include "app/shell/detail_mapping.h"

namespace tc {

DetailScreen detailScreenFor(std::optional<SidebarItem> selection)
{
    if (!selection)
        return DetailScreen::dashboard;
    switch (*selection) {
    case SidebarItem::overview: return DetailScreen::dashboard;
    case SidebarItem::storage:
    case SidebarItem::storageGrowth:
    case SidebarItem::appLeftovers:
    case SidebarItem::duplicates: return DetailScreen::storageHub;
    case SidebarItem::performance: return DetailScreen::performance;
    case SidebarItem::applications: return DetailScreen::applications;
    case SidebarItem::network: return DetailScreen::network;
    case SidebarItem::startup: return DetailScreen::startup;
    case SidebarItem::battery: return DetailScreen::battery;
    case SidebarItem::privacy: return DetailScreen::privacy;
    case SidebarItem::system: return DetailScreen::system;
    case SidebarItem::profiles: return DetailScreen::profiles;
    case SidebarItem::insights: return DetailScreen::insights;
    case SidebarItem::compatibility: return DetailScreen::compatibility;
    case SidebarItem::jobs: return DetailScreen::jobs;
    case SidebarItem::settings: return DetailScreen::settings;
    case SidebarItem::howItWorks: return DetailScreen::howItWorks;
    case SidebarItem::reportIssue: return DetailScreen::reportIssue;
    }
    return DetailScreen::dashboard;
}

QString detailColumnIdentity(std::optional<SidebarItem> selection, const QString& language)
{
    return QStringLiteral("detail-") + (selection ? rawValue(*selection) : QStringLiteral("none")) +
           QLatin1Char('-') + language;
}

QString rootIdentity(const QString& language)
{
    return QStringLiteral("app-language-") + language;
}

QString sidebarIdentity(const QString& language)
{
    return QStringLiteral("sidebar-") + language;
}

QString settingsIdentity(const QString& language)
{
    return QStringLiteral("settings-") + language;
}

bool showsProfileChip(const QString& profileId)
{
    return profileId != QLatin1String("general");
}

}  // namespace tc
