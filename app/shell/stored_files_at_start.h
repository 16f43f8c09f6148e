#pragma once

// The start-up check of the files the application keeps (the reports, the log, the network history, the user
// defaults) and of the runtime folder: a damaged file is set aside with its reason before anything loads it, each
// finding becomes one error in the application's log, and the user is told once in the application (a file set
// aside is not found again at the next start).

#include "core/stored_files.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace tc {

class Paths;
class TesmirLogger;

// Every stored file the windowed application loads, as `paths` places them: each report file (*.json of the
// reports folder), logs.json, the network history database and defaults.json (which must hold a JSON object).
std::vector<StoredFile> applicationStoredFiles(const Paths& paths);

// Checks applicationStoredFiles(paths) and sets the damaged ones aside. Call before the logger or any store
// loads them; pass the result to reportStartupFindings once the logger exists.
std::vector<SetAsideFile> setAsideDamagedStoredFiles(const Paths& paths, qint64 nowSeconds);

// One log entry per file set aside (ERROR, naming the file, the reason and where it went) for the first
// kLoggedSetAsideFiles, then one for all the rest (how many, how many could not be moved); one warning when
// XDG_RUNTIME_DIR was set but refused and one when XDG_STATE_HOME (or the default state folder) was.
inline constexpr int kLoggedSetAsideFiles = 20;
void reportStartupFindings(const std::vector<SetAsideFile>& setAside, const Paths& paths, TesmirLogger& logger);

// What the application tells the user of the files set aside: a title, and one notice per file naming it, why it
// could not be used and its new name (or that it could not be moved), for the first kNamedSetAsideFiles; then one
// notice that says how many more were set aside. Bounded whatever the number of files. No notices when nothing
// was set aside.
inline constexpr int kNamedSetAsideFiles = 5;
struct SetAsideNotices {
    QString title;
    QString message;
    QStringList notices;
    qsizetype more = 0;  // files set aside beyond those named
};
SetAsideNotices setAsideNotices(const std::vector<SetAsideFile>& setAside);

}  // namespace tc
