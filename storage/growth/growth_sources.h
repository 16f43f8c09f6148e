#pragma once

// The five growth sources and the three cleanup suggestions of the storage-growth screen: fixed folders measured
// with folderSize. Growth is measured, not guessed: each completed scan records the five sizes in a history of their
// own, and a source's growth is its size now minus its size about seven days ago.

#include "platform/process.h"
#include "storage/growth/folder_size.h"
#include "storage/growth/growth_types.h"

#include <QMap>

#include <array>

namespace tc {

class StorageGrowthTracker;

struct GrowthSourceRow {
    const char* path;  // "~/..."
    const char* icon;
    const char* nameKey;
};
const std::array<GrowthSourceRow, 5>& growthSourceTable();

struct SuggestionRow {
    const char* id;
    const char* folder;  // "~/..."
    quint64 threshold;   // a suggestion needs strictly more
    const char* icon;
    const char* titleKey;
    const char* descriptionKey;
    bool isSafe;
};
const std::array<SuggestionRow, 3>& suggestionTable();

// "~" or "~/x" with the home folder in place of "~"; other text unchanged.
QString expandTilde(const QString& path, const QString& home);

// Measured sizes of the growth source folders by their table path ("~/..."); a folder measuring none is missing.
QMap<QString, qint64> measureGrowthSources(CommandRunning& runner, const QString& home);
// The same through `sizes` (a folder that the suggestions also measure is measured once; its cancel applies).
QMap<QString, qint64> measureGrowthSources(FolderSizes& sizes, const QString& home);

// The sources of the measured sizes with localised names (looked up beforehand, by name key), each growth taken
// from `weekAgo` (the sizes recorded about seven days ago; absent there: absent growth). Present growth largest
// first, absent after, ties in table order; at most five.
std::vector<LocalGrowthSource> makeGrowthSources(const QMap<QString, qint64>& measured,
                                                 const std::optional<QMap<QString, qint64>>& weekAgo,
                                                 const std::map<QString, QString>& names);

// Measures the sources, reads the history's entry of about seven days ago, makes the sources, and then records the
// measured sizes in the history (whose one-hour rule may skip the record).
std::vector<LocalGrowthSource> scanGrowthSources(CommandRunning& runner, const QString& home,
                                                 StorageGrowthTracker& history, qint64 freeBytes,
                                                 const std::map<QString, QString>& names);

// Measures the three suggestion folders one after another and suggests each that is strictly above its threshold,
// in table order; texts from `texts` (looked up beforehand, by key).
std::vector<CleanupSuggestion> buildCleanupSuggestions(CommandRunning& runner, const QString& home,
                                                       const std::map<QString, QString>& texts);
std::vector<CleanupSuggestion> buildCleanupSuggestions(FolderSizes& sizes, const QString& home,
                                                       const std::map<QString, QString>& texts);

// Every localisation key the two builders above may need, with its text from `lookup` (main thread).
std::map<QString, QString> growthTexts(const TextLookup& lookup);

// The expanded folder of the suggestion row with this id; none for an unknown id.
std::optional<QString> suggestionFolder(const QString& id, const QString& home);

}  // namespace tc
