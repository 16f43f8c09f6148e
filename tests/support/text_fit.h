#pragma once

// Whether a page shows its texts whole at the size it has.

#include <QString>

#include <vector>

class QWidget;

namespace tc::test {

// One line per text of `page` that the page cuts, and per widget that stands out past its right edge (`right`,
// in the page's coordinates). A visible QLabel or DSText is whole when its text fits its width, when it wraps
// (and no word is broken, and it is as tall as its lines), or when it shows an elided text ("…") and carries the
// whole text as its tooltip.
std::vector<QString> cutTexts(QWidget* page, int right);

}  // namespace tc::test
