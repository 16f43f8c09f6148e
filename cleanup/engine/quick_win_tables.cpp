#include "cleanup/engine/quick_win_tables.h"

#include <array>
#include <utility>

namespace tc {

namespace {

using Row = std::pair<const char*, const char*>;

constexpr std::array<Row, 5> kSourceTools{{
    {"xcode-derived", "xcode_derived_data"},
    {"npm-cache", "npm_cache"},
    {"cocoapods-cache", "cocoapods_cache"},
    {"brew-caches", "homebrew_cache"},
    {"gradle-caches", "gradle_cache"},
}};

constexpr std::array<Row, 10> kPanes{{
    {"network", "x-apple.systempreferences:com.apple.Network-Settings.extension"},
    {"battery", "x-apple.systempreferences:com.apple.Battery-Settings.extension"},
    {"storage", "x-apple.systempreferences:com.apple.settings.Storage"},
    {"bluetooth", "x-apple.systempreferences:com.apple.BluetoothSettings"},
    {"wifi", "x-apple.systempreferences:com.apple.wifi-settings-extension"},
    {"privacy", "x-apple.systempreferences:com.apple.preference.security"},
    {"security", "x-apple.systempreferences:com.apple.preference.security"},
    {"general", "x-apple.systempreferences:com.apple.SystemPreferences"},
    {"sound", "x-apple.systempreferences:com.apple.Sound-Settings.extension"},
    {"displays", "x-apple.systempreferences:com.apple.Displays-Settings.extension"},
}};

template <std::size_t N> std::optional<QString> lookup(const std::array<Row, N>& table, const QString& key)
{
    for (const auto& [k, v] : table)
        if (key == QLatin1String(k)) return QString::fromLatin1(v);
    return std::nullopt;
}

}  // namespace

std::optional<QString> toolIdForSource(const QString& sourceId) { return lookup(kSourceTools, sourceId); }

std::optional<CacheFolder> cacheFolderForTool(const QString& toolId)
{
    // Each row: the tool, its macOS folder, the same cache on Linux (the places of the catalogue's rows for these
    // tools), and whether the folder itself or its entries go. Xcode and CocoaPods have no such cache on Linux.
    struct Row {
        const char* toolId;
        const char* macPath;
        const char* linuxPlace;
        bool removeFolderItself;
    };
    static constexpr std::array<Row, 5> rows{{
        {"xcode_derived_data", "/Library/Developer/Xcode/DerivedData", "", false},
        {"npm_cache", "/.npm/_cacache", "$npm_config_cache/_cacache | ~/.npm/_cacache", true},
        {"cocoapods_cache", "/Library/Caches/CocoaPods", "", false},
        {"homebrew_cache", "/Library/Caches/Homebrew", "$HOMEBREW_CACHE | $XDG_CACHE_HOME/Homebrew", false},
        {"gradle_cache", "/.gradle/caches", "$GRADLE_USER_HOME/caches | ~/.gradle/caches", false},
    }};
    for (const Row& row : rows) {
        if (toolId == QLatin1String(row.toolId))
            return CacheFolder{QString::fromLatin1(row.macPath), QString::fromLatin1(row.linuxPlace),
                               row.removeFolderItself};
    }
    return std::nullopt;
}

QString settingsPaneUrl(const QString& pane)
{
    if (const auto url = lookup(kPanes, pane.toLower())) return *url;
    if (pane.startsWith(QLatin1String("x-apple."))) return pane;
    return QString::fromLatin1(kSettingsStartPage);
}

}  // namespace tc
