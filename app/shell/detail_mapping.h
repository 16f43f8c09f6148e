#pragma once

// Which screen the detail column shows, the identities that decide when a view tree is rebuilt, and
// the profile-chip rule.

#include "app/shell/sidebar_item.h"

#include <QString>

#include <optional>

namespace tc {

enum class DetailScreen {
    dashboard,
    storageHub,
    performance,
    applications,
    network,
    startup,
    battery,
    privacy,
    system,
    profiles,
    insights,
    compatibility,
    jobs,
    settings,  // shown over the whole window instead of the split view
    howItWorks,
    reportIssue,
};

// The screen for a selection; none selected shows the dashboard, the four storage items share the hub.
DetailScreen detailScreenFor(std::optional<SidebarItem> selection);

// "detail-<raw value or none>-<language>".
QString detailColumnIdentity(std::optional<SidebarItem> selection, const QString& language);
// "app-language-<language>", "sidebar-<language>", "settings-<language>".
QString rootIdentity(const QString& language);
QString sidebarIdentity(const QString& language);
QString settingsIdentity(const QString& language);

// The toolbar chip exists only while the current profile is not "general".
bool showsProfileChip(const QString& profileId);

}  // namespace tc
