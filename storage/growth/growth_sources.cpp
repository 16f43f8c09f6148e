#include "storage/growth/growth_sources.h"

#include "platform/file_identity.h"
#include "platform/path_text.h"
#include "storage/growth/folder_size.h"
#include "storage/storage_growth_tracker.h"

#include <algorithm>

namespace tc {
namespace {

QString textOf(const std::map<QString, QString>& texts, const char* key)
{
    const QString k = QString::fromLatin1(key);
    const auto it = texts.find(k);
    return it == texts.end() ? k : it->second;
}

// A suggestion row's folder on this machine (empty: none) and the user's place it would take with it.
struct SuggestionPlace {
    QString folder;
    std::optional<UserPlace> userPlace;
};

SuggestionPlace suggestionPlace(const SuggestionRow& row, const UserPlaces& places)
{
    const ToolEnvironment& tools = places.environment();
    const QString place = QString::fromLatin1(row.linuxPlace);
    const QString folder = tools.resolve(place);
    // What a suggestion empties into the Trash stays strictly inside the home folder.
    if (folder.isEmpty() || tools.home().isEmpty() || !folder.startsWith(tools.home() + QLatin1Char('/'))) return {};
    return {folder, places.reachedByCachePlace(folder, {place})};
}

}  // namespace

// The Linux places: ~/.cache stands where ~/Library/Caches does; Docker's data is the data root of rootless Docker
// (as in the workflow catalogue); the Downloads folder is the XDG one; npm follows its own variable. Xcode's
// DerivedData and iOS device backups do not exist on Linux.
const std::array<GrowthSourceRow, 5>& growthSourceTable()
{
    static const std::array<GrowthSourceRow, 5> rows{{
        {"~/Library/Caches", "$XDG_CACHE_HOME", "folder.badge.gearshape", "storageGrowth.systemCaches"},
        {"~/Library/Developer/Xcode/DerivedData", "", "hammer", "storageGrowth.xcodeData"},
        {"~/Library/Containers/com.docker.docker", "$XDG_DATA_HOME/docker", "shippingbox", "storageGrowth.dockerData"},
        {"~/Downloads", "$XDG_DOWNLOAD_DIR", "arrow.down.circle", "storageGrowth.downloads"},
        {"~/.npm", "$npm_config_cache | ~/.npm", "cube.box", "storageGrowth.npmCache"},
    }};
    return rows;
}

const std::array<SuggestionRow, 3>& suggestionTable()
{
    static const std::array<SuggestionRow, 3> rows{{
        {"caches", "~/Library/Caches", "$XDG_CACHE_HOME", 50'000'000ULL, "folder.badge.gearshape",
         "storageGrowth.cleanCaches", "storageGrowth.cleanCachesDesc", true},
        {"derived-data", "~/Library/Developer/Xcode/DerivedData", "", 100'000'000ULL, "hammer",
         "storageGrowth.cleanDerivedData", "storageGrowth.cleanDerivedDataDesc", true},
        {"ios-backups", "~/Library/Application Support/MobileSync/Backup", "", 5'000'000'000ULL, "iphone",
         "storageGrowth.cleanBackups", "storageGrowth.cleanBackupsDesc", false},
    }};
    return rows;
}

QString expandTilde(const QString& path, const QString& home)
{
    if (path == QLatin1String("~")) return home;
    if (path.startsWith(QLatin1String("~/"))) return home + path.mid(1);
    return path;
}

QString abbreviateHome(const QString& path, const QString& home)
{
    if (home.isEmpty()) return path;
    if (path == home) return QStringLiteral("~");
    if (path.startsWith(home + QLatin1Char('/'))) return QLatin1Char('~') + path.mid(home.size());
    return path;
}

QString growthSourceFolder(const GrowthSourceRow& row, const ToolEnvironment& tools)
{
    return tools.resolve(QString::fromLatin1(row.linuxPlace));
}

QString growthSourceId(const GrowthSourceRow& row, const ToolEnvironment& tools)
{
    return abbreviateHome(growthSourceFolder(row, tools), tools.home());
}

QMap<QString, qint64> measureGrowthSources(CommandRunning& runner, const QString& home)
{
    FolderSizes sizes(runner);
    return measureGrowthSources(sizes, home);
}

QMap<QString, qint64> measureGrowthSources(FolderSizes& sizes, const QString& home)
{
    return measureGrowthSources(sizes, ToolEnvironment::forHome(home));
}

QMap<QString, qint64> measureGrowthSources(FolderSizes& sizes, const ToolEnvironment& tools)
{
    QMap<QString, qint64> out;
    for (const auto& row : growthSourceTable()) {
        const QString folder = growthSourceFolder(row, tools);
        if (folder.isEmpty()) continue;
        if (const auto size = sizes.size(folder)) out.insert(growthSourceId(row, tools), toInt64Clamped(*size));
    }
    return out;
}

std::vector<LocalGrowthSource> makeGrowthSources(const QMap<QString, qint64>& measured,
                                                 const std::optional<QMap<QString, qint64>>& weekAgo,
                                                 const std::map<QString, QString>& names, const QString& home)
{
    return makeGrowthSources(measured, weekAgo, names, ToolEnvironment::forHome(home));
}

std::vector<LocalGrowthSource> makeGrowthSources(const QMap<QString, qint64>& measured,
                                                 const std::optional<QMap<QString, qint64>>& weekAgo,
                                                 const std::map<QString, QString>& names, const ToolEnvironment& tools)
{
    std::vector<LocalGrowthSource> out;
    for (const auto& row : growthSourceTable()) {
        const QString path = growthSourceId(row, tools);
        if (path.isEmpty()) continue;
        const auto it = measured.constFind(path);
        if (it == measured.constEnd()) continue;
        LocalGrowthSource s;
        s.id = path;
        s.path = path;
        s.name = textOf(names, row.nameKey);
        s.icon = QString::fromLatin1(row.icon);
        s.currentSize = it.value() > 0 ? static_cast<quint64>(it.value()) : 0;
        if (weekAgo) {
            const auto past = weekAgo->constFind(path);
            qint64 diff = 0;
            if (past != weekAgo->constEnd() && !__builtin_sub_overflow(it.value(), past.value(), &diff))
                s.growth = diff;
        }
        out.push_back(std::move(s));
    }
    std::stable_sort(out.begin(), out.end(), [](const LocalGrowthSource& a, const LocalGrowthSource& b) {
        if (a.growth.has_value() != b.growth.has_value()) return a.growth.has_value();
        return a.growth && *a.growth > *b.growth;
    });
    if (out.size() > 5) out.resize(5);
    return out;
}

std::vector<LocalGrowthSource> scanGrowthSources(CommandRunning& runner, const QString& home,
                                                 StorageGrowthTracker& history, qint64 freeBytes,
                                                 const std::map<QString, QString>& names)
{
    const QMap<QString, qint64> measured = measureGrowthSources(runner, home);
    std::optional<QMap<QString, qint64>> weekAgo;
    if (const auto entry = history.entryDaysAgo(7)) weekAgo = entry->folderSizes;
    auto sources = makeGrowthSources(measured, weekAgo, names, home);
    history.record(freeBytes, measured);
    return sources;
}

std::vector<CleanupSuggestion> buildCleanupSuggestions(CommandRunning& runner, const QString& home,
                                                       const std::map<QString, QString>& texts)
{
    FolderSizes sizes(runner);
    return buildCleanupSuggestions(sizes, home, texts);
}

std::vector<CleanupSuggestion> buildCleanupSuggestions(FolderSizes& sizes, const QString& home,
                                                       const std::map<QString, QString>& texts)
{
    return buildCleanupSuggestions(sizes, ToolEnvironment::forHome(home), texts);
}

std::vector<CleanupSuggestion> buildCleanupSuggestions(FolderSizes& sizes, const ToolEnvironment& tools,
                                                       const std::map<QString, QString>& texts)
{
    const UserPlaces places(tools);
    std::vector<CleanupSuggestion> out;
    for (const auto& row : suggestionTable()) {
        const SuggestionPlace where = suggestionPlace(row, places);
        if (where.folder.isEmpty()) continue;
        const auto size = sizes.size(where.folder);
        if (!size || *size <= row.threshold) continue;
        CleanupSuggestion suggestion{QString::fromLatin1(row.id),
                                     QString::fromLatin1(row.icon),
                                     textOf(texts, row.titleKey),
                                     textOf(texts, row.descriptionKey),
                                     *size,
                                     row.isSafe,
                                     where.folder,
                                     where.userPlace,
                                     // The folder that was measured: the cleanup refuses another one in its place.
                                     identityOfPath(pathBytes(where.folder))};
        // Found, and shown with the reason, but never offered nor counted.
        if (where.userPlace) {
            suggestion.isSafe = false;
            suggestion.savings = 0;
        }
        out.push_back(std::move(suggestion));
    }
    return out;
}

std::map<QString, QString> growthTexts(const TextLookup& lookup)
{
    std::map<QString, QString> out;
    const auto add = [&](const char* key) {
        const QString k = QString::fromLatin1(key);
        out[k] = lookup ? lookup(k) : k;
    };
    for (const auto& row : growthSourceTable()) add(row.nameKey);
    for (const auto& row : suggestionTable()) {
        add(row.titleKey);
        add(row.descriptionKey);
    }
    return out;
}

std::optional<QString> suggestionFolder(const QString& id, const QString& home)
{
    return suggestionFolder(id, ToolEnvironment::forHome(home));
}

std::optional<QString> suggestionFolder(const QString& id, const ToolEnvironment& tools)
{
    for (const auto& row : suggestionTable()) {
        if (id != QLatin1String(row.id)) continue;
        const SuggestionPlace where = suggestionPlace(row, UserPlaces(tools));
        if (where.folder.isEmpty() || where.userPlace) return std::nullopt;
        return where.folder;
    }
    return std::nullopt;
}

}  // namespace tc
