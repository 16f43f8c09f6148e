#include "diagnosis/profiles/user_profile.h"

#include "core/format.h"
#include "core/json_fields.h"
#include "core/l10n.h"

#include <limits>

namespace tc {

namespace {

const QString kTemplateName = QStringLiteral("Custom");
const QString kTemplateDescription = QStringLiteral("Your personalized profile with custom thresholds");

UserProfile makeProfile(const char* id, const char* name, const char* description, const char* icon, double cacheGB,
                        qint64 appCount, QStringList folders, QStringList processes, double memoryShare, double freeGB,
                        qint64 startupItems)
{
    UserProfile p;
    p.id = QString::fromUtf8(id);
    p.name = QString::fromUtf8(name);
    p.description = QString::fromUtf8(description);
    p.icon = QString::fromUtf8(icon);
    p.expectedCacheSizeGB = cacheGB;
    p.expectedAppCount = appCount;
    p.ignoredFolders = std::move(folders);
    p.expectedProcesses = std::move(processes);
    p.normalMemoryUsagePercent = memoryShare;
    p.expectedFreeSpaceGB = freeGB;
    p.expectedStartupItemCount = startupItems;
    p.isCustom = false;
    return p;
}

// The built-in profiles. Expected processes are matched as parts of the lower-cased names and desktop-entry ids of
// the running and installed applications (ProfileDetectionEngine::score), so each is the name a Linux program has
// here: its desktop-entry id or process name. Ignored folders are the folder names those programs fill with data
// they make again (caches, build output, proxies) or that the profile's user keeps apart.
std::vector<UserProfile> makeBuiltIns()
{
    return {
        makeProfile(UserProfile::developerId, "Developer",
                    "Software development with IDEs, simulators, and build tools", "hammer", 50.0, 25,
                    {"node_modules", "target", "__pycache__", ".venv", ".gradle", ".m2", ".npm", ".cargo", ".rustup",
                     "Android"},
                    {"code", "codium", "jetbrains", "pycharm", "android-studio", "qtcreator", "org.gnome.builder",
                     "kdevelop", "emacs", "vim", "gcc", "clang", "gdb", "node", "python", "cargo", "java", "docker",
                     "podman"},
                    0.85, 25.0, 8),
        makeProfile(UserProfile::designerId, "Designer", "Graphic design, video editing, and creative work",
                    "paintbrush", 30.0, 15,
                    {"gimp", "inkscape", "krita", "blender", "darktable", "kdenlive", "proxy", "Render Cache"},
                    {"gimp", "inkscape", "krita", "blender", "darktable", "rawtherapee", "kdenlive", "shotcut",
                     "openshot", "resolve", "audacity", "ardour", "scribus"},
                    0.8, 20.0, 5),
        makeProfile(UserProfile::generalId, "General User", "Everyday computing, web browsing, and office work",
                    "person", 10.0, 12, {"Downloads", "Documents"},
                    {"firefox", "chromium", "chrome", "thunderbird", "evolution", "geary", "rhythmbox", "totem",
                     "shotwell", "evince", "eog"},
                    0.7, 15.0, 3),
        makeProfile(UserProfile::writerId, "Writer", "Writing, research, and document-heavy work", "doc.text", 8.0, 10,
                    {"Documents", "Zettlr", "obsidian"},
                    {"libreoffice-writer", "abiword", "calligrawords", "ghostwriter", "zettlr", "manuskript", "lyx",
                     "texstudio", "obsidian", "joplin", "firefox"},
                    0.65, 12.0, 2),
    };
}

// The localised text of "profile.<id>.<suffix>", or `fallback` when the table has no text for a custom
// profile's own id (the lookup would otherwise show the bare key).
QString profileText(const UserProfile& p, const char* suffix, const QString& fallback)
{
    const QString key = QStringLiteral("profile.") + p.id + QLatin1Char('.') + QLatin1String(suffix);
    const QString text = L10n::string(key);
    if (p.isCustom && text == key) return fallback;
    return text;
}

const auto kUserProfileFields =
    json::fields(json::field("id", &UserProfile::id), json::field("name", &UserProfile::name),
                 json::field("description", &UserProfile::description), json::field("icon", &UserProfile::icon),
                 json::field("expectedCacheSizeGB", &UserProfile::expectedCacheSizeGB),
                 json::field("expectedAppCount", &UserProfile::expectedAppCount),
                 json::field("ignoredFolders", &UserProfile::ignoredFolders),
                 json::field("expectedProcesses", &UserProfile::expectedProcesses),
                 json::field("normalMemoryUsagePercent", &UserProfile::normalMemoryUsagePercent),
                 json::field("expectedFreeSpaceGB", &UserProfile::expectedFreeSpaceGB),
                 json::field("expectedStartupItemCount", &UserProfile::expectedStartupItemCount),
                 json::field("isCustom", &UserProfile::isCustom));

}  // namespace

const std::vector<UserProfile>& UserProfile::builtInProfiles()
{
    static const std::vector<UserProfile>& profiles = *new std::vector<UserProfile>(makeBuiltIns());
    return profiles;
}

const UserProfile& UserProfile::general() { return builtInProfiles()[2]; }

std::optional<UserProfile> UserProfile::builtIn(const QString& id)
{
    for (const UserProfile& p : builtInProfiles()) {
        if (p.id == id) return p;
    }
    return std::nullopt;
}

const UserProfile& UserProfile::customTemplate()
{
    static const UserProfile profile = [] {
        UserProfile p;
        p.id = QString::fromUtf8(customTemplateId);
        p.name = kTemplateName;
        p.description = kTemplateDescription;
        p.icon = QStringLiteral("slider.horizontal.3");
        p.expectedCacheSizeGB = 20.0;
        p.expectedAppCount = 15;
        p.normalMemoryUsagePercent = 0.75;
        p.expectedFreeSpaceGB = 15.0;
        p.expectedStartupItemCount = 4;
        p.isCustom = true;
        return p;
    }();
    return profile;
}

QString UserProfile::displayName() const
{
    if (isCustom && name != kTemplateName) return name;
    return profileText(*this, "name", name);
}

QString UserProfile::displayDescription() const
{
    if (isCustom && description != kTemplateDescription) return description;
    return profileText(*this, "desc", description);
}

DomainStatus UserProfile::diskLevel(double freeSpaceGB, double freeFraction) const
{
    const double F = freeSpaceGB;
    const double R = freeFraction;
    if (expectedFreeSpaceGB) {
        const double E = *expectedFreeSpaceGB;
        if (R < 0.1 || F < 0.66 * E) return DomainStatus::red;
        if (R < 0.2 || F < E) return DomainStatus::yellow;
        return DomainStatus::green;
    }
    if (R < 0.1 || F < 9.9) return DomainStatus::red;
    if (R < 0.2 || F < 15.0) return DomainStatus::yellow;
    return DomainStatus::green;
}

DomainStatus UserProfile::appCountLevel(qint64 count) const
{
    const qint64 e = expectedAppCount < 1 ? 1 : expectedAppCount;
    // e >= 1, so 1.5 * e is finite and positive; beyond the 64-bit range the limit saturates.
    const qint64 limit = fmt::truncToInt64(static_cast<double>(e) * 1.5).value_or(std::numeric_limits<qint64>::max());
    if (count > limit) return DomainStatus::red;
    if (count > e) return DomainStatus::yellow;
    return DomainStatus::green;
}

bool UserProfile::isExpectedProcess(const QString& processName) const
{
    const QString lowered = processName.toLower();
    for (const QString& keyword : expectedProcesses) {
        if (lowered.contains(keyword.toLower())) return true;
    }
    return false;
}

std::optional<QString> UserProfile::cacheExceedsNote(double cacheSizeGB) const
{
    if (!(cacheSizeGB > expectedCacheSizeGB)) return std::nullopt;
    return L10n::format(QStringLiteral("profile.cacheExceeds"),
                        {L10n::arg(fmt::fixed(cacheSizeGB, 1)), L10n::arg(displayName()),
                         L10n::arg(fmt::fixed(expectedCacheSizeGB, 0))});
}

QJsonObject UserProfile::toJson() const { return json::encodeFields(*this, kUserProfileFields); }

std::optional<UserProfile> UserProfile::fromJson(const QJsonObject& object)
{
    return json::decodeFields<UserProfile>(object, kUserProfileFields);
}

}  // namespace tc
