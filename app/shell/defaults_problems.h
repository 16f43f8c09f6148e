#pragma once

// Where the standard user defaults report their problems (a failed write, a refused value, a file set
// aside): the application's log, at ERROR. The entry names the key (or the file), never a stored value.

#include "core/logger.h"

#include <QString>

namespace tc {

class UserDefaults;

struct DefaultsProblemEntry {
    QString message;
    LogMetadata metadata;
};

// The log entry for one problem text of the defaults store: "User defaults write failed" with "key" when
// the text names a quoted key (a failed or refused store), else "User defaults problem" with "detail" (the
// text, which names only the file and the failure).
DefaultsProblemEntry defaultsProblemEntry(const QString& problem);

// Sends every later problem of `defaults` to `logger` (category APP, ERROR). Both must outlive each
// other's use: the application passes the standard defaults and the shared logger.
void reportDefaultsProblemsTo(UserDefaults& defaults, TesmirLogger& logger);

}  // namespace tc
