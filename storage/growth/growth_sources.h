#pragma once

// The five growth sources and the three cleanup suggestions of the storage-growth screen: fixed folders measured
// with folderSize. Growth is measured, not guessed: each completed scan records the five sizes in a history of their
// own, and a source's growth is its size now minus its size about seven days ago.

#include "platform/process.h"
#include "storage/growth/folder_size.h"
#include "storage/growth/growth_types.h"
#include "storage/tool_environment.h"

#include <QMap>

#include <array>

namespace tc {

class StorageGrowthTracker;

// Each row holds both forms of its folder: the macOS path and where the same data is on Linux, as a place template
// (tool_environment.h). A row with no Linux place measures nothing here (Xcode, iOS backups), like a missing folder.
struct GrowthSourceRow {
    const char* path;        // macOS: "~/..."
    const char* linuxPlace;  // "" when there is no such folder on Linux
    const char* icon;
    const char* nameKey;
};
const std::array<GrowthSourceRow, 5>& growthSourceTable();

struct SuggestionRow {
    const char* id;
    const char* folder;      // macOS: "~/..."
    const char* linuxPlace;  // "" when there is no such folder on Linux
    quint64 threshold;       // a suggestion needs strictly more
    const char* icon;
    const char* titleKey;
    const char* descriptionKey;
    bool isSafe;
};
const std::array<SuggestionRow, 3>& suggestionTable();

// "~" or "~/x" with the home folder in place of "~"; other text unchanged.
QString expandTilde(const QString& path, const QString& home);
// The other way: the home folder written as "~" at the start of a path inside it; other paths unchanged.
QString abbreviateHome(const QString& path, const QString& home);

// A growth source row's folder on this machine, and the text that names it ("~/.cache", or the whole path
// outside the home folder); empty when the row has no Linux place or it does not resolve.
QString growthSourceFolder(const GrowthSourceRow& row, const ToolEnvironment& tools);
QString growthSourceId(const GrowthSourceRow& row, const ToolEnvironment& tools);

// Measured sizes of the growth source folders by their id (growthSourceId); a folder measuring none is missing.
QMap<QString, qint64> measureGrowthSources(CommandRunning& runner, const QString& home);
// The same through `sizes` (a folder that the suggestions also measure is measured once; its cancel applies).
QMap<QString, qint64> measureGrowthSources(FolderSizes& sizes, const QString& home);
QMap<QString, qint64> measureGrowthSources(FolderSizes& sizes, const ToolEnvironment& tools);

// The sources of the measured sizes with localised names (looked up beforehand, by name key), each growth taken
// from `weekAgo` (the sizes recorded about seven days ago; absent there: absent growth). Present growth largest
// first, absent after, ties in table order; at most five.
std::vector<LocalGrowthSource> makeGrowthSources(const QMap<QString, qint64>& measured,
                                                 const std::optional<QMap<QString, qint64>>& weekAgo,
                                                 const std::map<QString, QString>& names, const ToolEnvironment& tools);
// The same with every place at its default below `home`.
std::vector<LocalGrowthSource> makeGrowthSources(const QMap<QString, qint64>& measured,
                                                 const std::optional<QMap<QString, qint64>>& weekAgo,
                                                 const std::map<QString, QString>& names, const QString& home);

// Measures the sources, reads the history's entry of about seven days ago, makes the sources, and then records the
// measured sizes in the history (whose one-hour rule may skip the record).
std::vector<LocalGrowthSource> scanGrowthSources(CommandRunning& runner, const QString& home,
                                                 StorageGrowthTracker& history, qint64 freeBytes,
                                                 const std::map<QString, QString>& names);

// Measures the three suggestion folders one after another and suggests each that is strictly above its threshold,
// in table order; texts from `texts` (looked up beforehand, by key). A folder that is, lies in or holds one of the
// user's own places (XDG_CACHE_HOME set to Documents, or holding the data home) comes with that place, not safe and
// saving nothing: the screen says why it is not offered.
std::vector<CleanupSuggestion> buildCleanupSuggestions(CommandRunning& runner, const QString& home,
                                                       const std::map<QString, QString>& texts);
std::vector<CleanupSuggestion> buildCleanupSuggestions(FolderSizes& sizes, const QString& home,
                                                       const std::map<QString, QString>& texts);
std::vector<CleanupSuggestion> buildCleanupSuggestions(FolderSizes& sizes, const ToolEnvironment& tools,
                                                       const std::map<QString, QString>& texts);

// Every localisation key the two builders above may need, with its text from `lookup` (main thread).
std::map<QString, QString> growthTexts(const TextLookup& lookup);

// The folder of the suggestion row with this id on this machine; none for an unknown id, a row with no Linux place,
// a folder that is not strictly inside the home folder, or one that is, lies in or holds one of the user's own places
// (a suggestion empties its folder into the Trash).
std::optional<QString> suggestionFolder(const QString& id, const ToolEnvironment& tools);
std::optional<QString> suggestionFolder(const QString& id, const QString& home);

}  // namespace tc
