#pragma once

// The sidebar items live with the screens' navigation values (QtCore only), so that screens can name them.
#include "ui/screens/contracts/sidebar_item.h"
