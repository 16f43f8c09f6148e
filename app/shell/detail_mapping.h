#pragma once

// Which screen the detail column shows, the identities that decide when a view tree is rebuilt, and
// the profile-chip rule.

#include "ui/screens/contracts/detail_screen.h"

#include <QString>

#include <optional>

namespace tc {

// "detail-<raw value or none>-<language>".
QString detailColumnIdentity(std::optional<SidebarItem> selection, const QString& language);
// "app-language-<language>", "sidebar-<language>", "settings-<language>".
QString rootIdentity(const QString& language);
QString sidebarIdentity(const QString& language);
QString settingsIdentity(const QString& language);

// The toolbar chip exists only while the current profile is not "general".
bool showsProfileChip(const QString& profileId);

}  // namespace tc
