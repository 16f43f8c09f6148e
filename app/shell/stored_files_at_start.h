#pragma once

// The start-up check of the files the application keeps (the reports, the log, the network history) and of the
// runtime folder: a damaged file is set aside with its reason before anything loads it, and each finding becomes
// one error in the application's log, where the user sees it once (as a damaged defaults.json is reported).

#include "core/stored_files.h"

#include <vector>

namespace tc {

class Paths;
class TesmirLogger;

// Every stored file the windowed application loads, as `paths` places them: each report file (*.json of the
// reports folder), logs.json and the network history database.
std::vector<StoredFile> applicationStoredFiles(const Paths& paths);

// Checks applicationStoredFiles(paths) and sets the damaged ones aside. Call before the logger or any store
// loads them; pass the result to reportStartupFindings once the logger exists.
std::vector<SetAsideFile> setAsideDamagedStoredFiles(const Paths& paths, qint64 nowSeconds);

// One log entry per file set aside (ERROR, naming the file, the reason and where it went), and one warning when
// XDG_RUNTIME_DIR was set but refused.
void reportStartupFindings(const std::vector<SetAsideFile>& setAside, const Paths& paths, TesmirLogger& logger);

}  // namespace tc
