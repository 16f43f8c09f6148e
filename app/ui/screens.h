#pragma once

// The screens the shell shows until their own implementations exist (an empty state with the screen's
// symbol and title) and the first-run screen.

#include "app/shell/detail_mapping.h"
#include "app/shell/navigation.h"

#include <QWidget>

#include <functional>

namespace tc {

// The placeholder screen for a detail screen.
QWidget* makeDetailScreen(DetailScreen screen, std::optional<SidebarItem> selection, QWidget* parent);

}  // namespace tc
