#pragma once

// The screens of the detail column and which one a selection shows.

#include "ui/screens/contracts/sidebar_item.h"

#include <optional>
#include <vector>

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

// All screens, in the order of the enumeration.
const std::vector<DetailScreen>& allDetailScreens();

// The screen for a selection; none selected shows the dashboard, the four storage items share the hub.
DetailScreen detailScreenFor(std::optional<SidebarItem> selection);

// The enumerator's name ("dashboard", "storageHub", ...), for messages and object names.
QString rawValue(DetailScreen screen);

}  // namespace tc
