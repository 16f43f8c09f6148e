#include "ui/screens/contracts/detail_screen.h"

namespace tc {

const std::vector<DetailScreen>& allDetailScreens()
{
    static const std::vector<DetailScreen> screens{
        DetailScreen::dashboard, DetailScreen::storageHub, DetailScreen::performance, DetailScreen::applications,
        DetailScreen::network,   DetailScreen::startup,    DetailScreen::battery,     DetailScreen::privacy,
        DetailScreen::system,    DetailScreen::profiles,   DetailScreen::insights,    DetailScreen::compatibility,
        DetailScreen::jobs,      DetailScreen::settings,   DetailScreen::howItWorks,  DetailScreen::reportIssue,
    };
    return screens;
}

DetailScreen detailScreenFor(std::optional<SidebarItem> selection)
{
    if (!selection) return DetailScreen::dashboard;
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

QString rawValue(DetailScreen screen)
{
    switch (screen) {
    case DetailScreen::dashboard: return QStringLiteral("dashboard");
    case DetailScreen::storageHub: return QStringLiteral("storageHub");
    case DetailScreen::performance: return QStringLiteral("performance");
    case DetailScreen::applications: return QStringLiteral("applications");
    case DetailScreen::network: return QStringLiteral("network");
    case DetailScreen::startup: return QStringLiteral("startup");
    case DetailScreen::battery: return QStringLiteral("battery");
    case DetailScreen::privacy: return QStringLiteral("privacy");
    case DetailScreen::system: return QStringLiteral("system");
    case DetailScreen::profiles: return QStringLiteral("profiles");
    case DetailScreen::insights: return QStringLiteral("insights");
    case DetailScreen::compatibility: return QStringLiteral("compatibility");
    case DetailScreen::jobs: return QStringLiteral("jobs");
    case DetailScreen::settings: return QStringLiteral("settings");
    case DetailScreen::howItWorks: return QStringLiteral("howItWorks");
    case DetailScreen::reportIssue: return QStringLiteral("reportIssue");
    }
    return {};
}

}  // namespace tc
