#pragma once

// What the profiles screens show and do, without widgets: the combined profile list and its row inputs, the
// attention preview, the details texts, the chip positions of the flow layout, the editor's fields (load, save,
// reset) and the name lists of the folder and process pickers.

#include "diagnosis/dashboard/dashboard_changes.h"
#include "diagnosis/profiles/user_profile.h"

#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace tc::profiles {

// The four built-in profiles in their fixed order, then the custom ones in the manager's order.
std::vector<UserProfile> combinedProfiles(const std::vector<UserProfile>& custom);

// Runs the diagnosis of a set of snapshots under a profile (DiagnosticsEngine::analyze in the application).
using Analyzer = std::function<std::vector<DomainReport>(const std::vector<TelemetrySnapshot>&, const UserProfile&)>;
Analyzer diagnosticsAnalyzer();

// How many domains would need attention (yellow or red) under `profile`; -1 when there are no snapshots.
int attentionCount(const dashboard::SnapshotMap& snapshots, const UserProfile& profile, const Analyzer& analyze);

struct ProfileRowInput {
    UserProfile profile;
    bool isSelected = false;
    bool showDivider = false;
    int attention = -1;
    bool editable = false;  // custom profiles get the edit button
};

// One input per profile of the combined list; one analysis per row.
std::vector<ProfileRowInput> profileRows(const std::vector<UserProfile>& custom, const QString& currentId,
                                         const dashboard::SnapshotMap& snapshots, const Analyzer& analyze);

enum class BadgeTint { warning, success };
struct AttentionBadge {
    QString text;
    BadgeTint tint = BadgeTint::success;
};
// "profiles.needAttention" (warning) above 0, "profiles.allClear" (success) at 0, none below 0.
std::optional<AttentionBadge> attentionBadge(int attention);

// The three threshold values of the details card; "—" for a stored number that is not finite or does not fit
// an integer.
struct DetailsTexts {
    QString cacheValue;
    QString appCountValue;
    QString memoryValue;
    bool showFolders = false;
    bool showProcesses = false;
};
DetailsTexts detailsTexts(const UserProfile& profile);

// The wrapping chip layout: positions of chips of the given sizes (2 px inset on every side included) in a
// width, lines filled in list order, a new line when the used width plus the chip's exceeds the width. The
// height is that of the chips' bounding box (0 without chips).
struct FlowPlacement {
    std::vector<QPoint> positions;
    int height = 0;
};
FlowPlacement flowPositions(const std::vector<QSize>& sizes, int width);

// The editor's working copy of a custom profile.
struct EditorFields {
    QString profileName;
    QString profileDescription;
    double expectedCacheSizeGB = 0;
    double expectedAppCount = 0;
    double normalMemoryUsagePercent = 0;  // percent
    double expectedFreeSpaceGB = 0;
    double expectedStartupItemCount = 0;
    QStringList ignoredFolders;
    QStringList expectedProcesses;
};

// The fields of the stored profile, or of the custom template when there is none. A stored number that is not
// finite or does not fit an integer loads as the template's value.
EditorFields loadEditorFields(const std::optional<UserProfile>& stored);
// The template's raw values (name "Custom", the long description), as a confirmed reset leaves the form.
EditorFields resetEditorFields();
// The profile Save stores under `editingId`: empty name and description replaced, counts truncated, memory
// divided by 100, icon "slider.horizontal.3", custom.
UserProfile savedProfile(const EditorFields& fields, const QString& editingId);
// A slider's value badge: the value truncated, a space and the unit.
QString valueBadge(double value, const QString& unit);
// The slider position for a field (clamped into the slider's range; the field itself keeps its value).
int sliderPosition(double value, int minimum, int maximum);
// The list less every entry exactly equal to `text` (a chip's remove button in the editor).
QStringList removeExact(const QStringList& list, const QString& text);

// Folder picker.
struct FolderCategory {
    QString key;  // localisation key of its title
    QString icon;
    QStringList folders;
};
const std::vector<FolderCategory>& folderCategories();
bool containsFolded(const QStringList& list, const QString& name);
// Removes every entry equal to `name` ignoring case, or appends `name` unchanged.
QStringList toggleFolder(const QStringList& list, const QString& name);
// The category's names that are not chosen, in table order.
QStringList availableFolders(const FolderCategory& category, const QStringList& list);
// Appends the last path component of each folder whose name the list (as the earlier ones left it) lacks.
QStringList addChosenFolders(const QStringList& list, const QStringList& folderPaths);

// Process picker.
struct PickerApp {
    QString name;
    std::optional<QString> iconId;  // desktop-entry id for the icon cache
    QString path;                   // installed entries: the desktop file
};
bool isProcessSelected(const QStringList& list, const QString& name);
// Removes every entry equal to `name` ignoring case, or appends `name` in lower case.
QStringList toggleProcess(const QStringList& list, const QString& name);
// For each chosen entry (the display name found for it, else the file name without its extension), lower-cased,
// appended unless the list as the earlier ones left it has it.
QStringList addChosenApps(const QStringList& list, const QStringList& names);
// The file name of `path` without its last extension.
QString baseNameOf(const QString& path);
std::vector<PickerApp> visibleRunningApps(const std::vector<PickerApp>& running, const QStringList& list,
                                          const QString& search);
std::vector<PickerApp> visibleInstalledApps(const std::vector<PickerApp>& installed,
                                            const std::vector<PickerApp>& running, const QStringList& list,
                                            const QString& search);
// Stable sort by name with the collation of the current language, no options.
void sortByName(std::vector<PickerApp>& apps);

}  // namespace tc::profiles
