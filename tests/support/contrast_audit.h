#pragma once

// Every text and symbol of a widget tree measured against what is really drawn behind it.

#include <QString>

#include <vector>

class QWidget;

namespace tc::test {

// Renders `root` once and, for each visible design-system text (DSText), symbol (DSSymbol) and button title (DSButton) in it, compares the
// colour it is drawn in with the colour most of its own rectangle shows (its backdrop: glyphs cover the lesser
// part). Answers one line per text under 4.5:1 (3:1 for large text and symbols), naming it and the two colours.
std::vector<QString> unreadableTexts(QWidget* root);

}  // namespace tc::test
