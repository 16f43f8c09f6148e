#pragma once

#include "app/shell/appearance.h"

#include <QPalette>

namespace tc {

// The Fusion palette for a scheme, made from the design tokens.
QPalette shellPalette(EffectiveScheme scheme);
// Puts a scheme in force for the whole application: the design system's appearance and the palette.
void applyScheme(EffectiveScheme scheme);

}  // namespace tc
