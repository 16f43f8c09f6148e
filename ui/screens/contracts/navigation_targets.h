#pragma once

// Where a screen can send the user: a sidebar item, a storage tab, a settings category. Typed values, so
// a mistyped target does not compile.

#include "ui/screens/contracts/sidebar_item.h"

#include <QString>

namespace tc {

// The storage screen's tabs, in order.
enum class StorageTab { overview, growth, inactive, duplicates, volumes };

// The settings screen's categories, in order.
enum class SettingsCategory {
    general,
    monitoring,
    notifications,
    updates,
    firewall,
    deviceDatabase,
    locationDatabase,
    compatibility,
    permissions,
    developerAPIs,
};

QString rawValue(StorageTab tab);
QString rawValue(SettingsCategory category);

}  // namespace tc
