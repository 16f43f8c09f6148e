#pragma once

// The fixed tables of the quick-win engine: the developer-cache tools by
// workflow source, their cache folders, the settings-pane words and the custom actions. Pure lookups.

#include <QString>

#include <optional>

namespace tc {

// The developer-cache tool of a detected workflow source ("xcode-derived" -> "xcode_derived_data", ...), or none.
std::optional<QString> toolIdForSource(const QString& sourceId);

// A developer tool's cache folder below the home folder, in both forms.
struct CacheFolder {
    QString relativePath;     // macOS: begins with "/", appended to the home folder
    QString linuxPlace;       // where the same cache is on Linux (tool_environment.h); empty: no such cache there
    bool removeFolderItself;  // true: the folder goes to the Trash; false: each top-level entry does
};
// The cache folder of a tool identifier, or none for an identifier outside the table.
std::optional<CacheFolder> cacheFolderForTool(const QString& toolId);

// The settings address a pane text stands for: a known word (compared after lowercasing) gives its address;
// any other text that begins with "x-apple." (case-sensitive, tested first) is itself the address; anything
// else gives the settings start page "x-apple.systempreferences:".
QString settingsPaneUrl(const QString& pane);

inline constexpr const char* kSettingsStartPage = "x-apple.systempreferences:";
inline constexpr const char* kBatterySettingsUrl = "x-apple.systempreferences:com.apple.Battery-Settings.extension";
inline constexpr const char* kNetworkSettingsUrl = "x-apple.systempreferences:com.apple.Network-Settings.extension";
inline constexpr const char* kStorageSettingsUrl = "x-apple.systempreferences:com.apple.settings.Storage";
inline constexpr const char* kLoginItemsSettingsUrl =
    "x-apple.systempreferences:com.apple.LoginItems-Settings.extension";

}  // namespace tc
