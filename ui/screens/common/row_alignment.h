#pragma once

// Rows whose items sit on their centre line: a text label in a horizontal row otherwise takes the row's
// full height and draws at its top, out of line with symbols, switches and values beside it.

class QWidget;

namespace tc {

// Gives every widget item of every horizontal layout below `root` (nested layouts too) a vertical centre
// alignment, unless the item already has a vertical alignment of its own.
void centerRowItems(QWidget* root);

}  // namespace tc
