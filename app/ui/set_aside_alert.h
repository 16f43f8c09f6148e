#pragma once

// The alert that tells the user, once at start, which of the application's own files were found damaged and set
// aside (app/shell/stored_files_at_start.h): an information box with one line per file, opened with open() so the
// event loop keeps running.

#include "app/shell/stored_files_at_start.h"

class QMessageBox;
class QWidget;

namespace tc {

// Opens the alert over `parent` (may be null: free-standing) and gives it; none when there is nothing to tell.
QMessageBox* openSetAsideAlert(const SetAsideNotices& notices, QWidget* parent);

}  // namespace tc
