#include "storage/disk_usage/disk_category.h"

#include "core/l10n.h"
#include "storage/disk_usage/user_folders.h"

namespace tc {
namespace {

struct CategoryRow {
    DiskCategory category;
    const char* raw;
    const char* icon;
    const char* color;
    DiskCategorySafety safety;
};

constexpr std::array<CategoryRow, 10> kRows{{
    {DiskCategory::apps, "apps", "app.badge", "1565C0", DiskCategorySafety::system},
    {DiskCategory::photos, "photos", "photo.on.rectangle", "EC407A", DiskCategorySafety::userReview},
    {DiskCategory::media, "media", "play.rectangle", "AB47BC", DiskCategorySafety::userReview},
    {DiskCategory::documents, "documents", "doc", "26A69A", DiskCategorySafety::userReview},
    {DiskCategory::downloads, "downloads", "arrow.down.circle", "42A5F5", DiskCategorySafety::userReview},
    {DiskCategory::developer, "developer", "hammer", "FF7043", DiskCategorySafety::safe},
    {DiskCategory::mail, "mail", "envelope", "5C6BC0", DiskCategorySafety::userReview},
    {DiskCategory::trash, "trash", "trash", "8D6E63", DiskCategorySafety::safe},
    {DiskCategory::system, "system", "gearshape", "78909C", DiskCategorySafety::system},
    {DiskCategory::other, "other", "square.grid.2x2", "B0BEC5", DiskCategorySafety::userReview},
}};

const CategoryRow& row(DiskCategory category) { return kRows[static_cast<size_t>(category)]; }

bool beginsWithHome(std::string_view p, std::string_view home, std::string_view rest)
{
    return p.starts_with(home) && p.substr(home.size()).starts_with(rest);
}

bool contains(std::string_view p, std::string_view part) { return p.find(part) != std::string_view::npos; }

// The folder home + rest itself or anything below it (whole names only, unlike the plain prefix tests).
bool atOrBelowHome(std::string_view p, std::string_view home, std::string_view rest)
{
    if (!beginsWithHome(p, home, rest)) return false;
    const size_t end = home.size() + rest.size();
    return p.size() == end || p[end] == '/';
}

// The freedesktop Trash of a volume other than the home folder's: "$topdir/.Trash-$uid", or "$topdir/.Trash/$uid"
// that an administrator made, anywhere in the (lowercased) path. Runs for every folder a scan meets: no allocation.
bool isInVolumeTrash(std::string_view p)
{
    constexpr std::string_view mark("/.trash");
    for (size_t from = p.find(mark); from != std::string_view::npos; from = p.find(mark, from + mark.size())) {
        const size_t sep = from + mark.size();
        if (sep >= p.size() || (p[sep] != '-' && p[sep] != '/')) continue;
        size_t end = sep + 1;
        while (end < p.size() && p[end] >= '0' && p[end] <= '9') ++end;
        if (end > sep + 1 && (end == p.size() || p[end] == '/')) return true;
    }
    return false;
}

// The folder `folder` itself or anything below it (whole names only).
bool atOrBelow(std::string_view p, std::string_view folder)
{
    return p.starts_with(folder) && (p.size() == folder.size() || p[folder.size()] == '/');
}

// Where Linux keeps installed applications outside the package system's /usr: local installations, add-on
// packages, the system's Flatpak installation and the stored Snap packages (and their mounts).
constexpr std::array<std::string_view, 5> kApplicationFolders{"/usr/local", "/opt", "/var/lib/flatpak",
                                                              "/var/lib/snapd/snaps", "/snap"};

// The developer path fragments, lowercased, in the order they are tested.
constexpr std::array<std::string_view, 25> kDeveloperMarkers{"/library/developer",
                                                             "/deriveddata",
                                                             "/node_modules",
                                                             "/.gradle",
                                                             "/library/caches",
                                                             "/.cache",
                                                             "/.cocoapods",
                                                             "/library/containers/com.docker",
                                                             "/.rustup",
                                                             "/.cargo",
                                                             "/.npm",
                                                             "/coresimulator",
                                                             "/.android",
                                                             "/.pub-cache",
                                                             "/llm-models",
                                                             "/.ollama",
                                                             "/models--",
                                                             "/huggingface",
                                                             "/.lmstudio",
                                                             "/.venv",
                                                             "/venv/",
                                                             "/__pycache__",
                                                             "/.conda",
                                                             "/miniconda",
                                                             "/anaconda"};

}  // namespace

QString rawValue(DiskCategory category) { return QString::fromLatin1(row(category).raw); }

std::optional<DiskCategory> diskCategoryFromRaw(const QString& raw)
{
    for (const auto& r : kRows) {
        if (raw == QLatin1String(r.raw)) return r.category;
    }
    return std::nullopt;
}

QString diskCategoryIcon(DiskCategory category) { return QString::fromLatin1(row(category).icon); }
QString diskCategoryColor(DiskCategory category) { return QString::fromLatin1(row(category).color); }
DiskCategorySafety diskCategorySafety(DiskCategory category) { return row(category).safety; }

QString rawValue(DiskCategorySafety safety)
{
    switch (safety) {
    case DiskCategorySafety::safe: return QStringLiteral("safe");
    case DiskCategorySafety::userReview: return QStringLiteral("userReview");
    case DiskCategorySafety::system: return QStringLiteral("system");
    }
    return {};
}

QString diskCategoryNameKey(DiskCategory category) { return QStringLiteral("storage.cat.") + rawValue(category); }
QString diskSafetyLabelKey(DiskCategorySafety safety) { return QStringLiteral("storage.safety.") + rawValue(safety); }
QString diskSafetyLabel(DiskCategorySafety safety) { return L10n::string(diskSafetyLabelKey(safety)); }

const std::array<QString, 25>& developerPathMarkers()
{
    static const std::array<QString, 25>& markers = *new std::array<QString, 25>([] {
        std::array<QString, 25> out;
        for (size_t i = 0; i < kDeveloperMarkers.size(); ++i)
            out[i] =
                QString::fromLatin1(kDeveloperMarkers[i].data(), static_cast<qsizetype>(kDeveloperMarkers[i].size()));
        return out;
    }());
    return markers;
}

std::optional<DiskCategory> categoryForPath(const QString& path, const QString& lowercasedHome,
                                            const UserFolders* userFolders)
{
    return categoryForLowercasedPath(path.toLower(), lowercasedHome, userFolders);
}

std::optional<DiskCategory> categoryForLowercasedPath(const QString& p, const QString& h,
                                                      const UserFolders* userFolders)
{
    const QByteArray path = p.toUtf8();
    const QByteArray home = h.toUtf8();
    return categoryForLowercasedUtf8(std::string_view(path.constData(), static_cast<size_t>(path.size())),
                                     std::string_view(home.constData(), static_cast<size_t>(home.size())), userFolders);
}

// The macOS rules, each followed by its Linux counterpart where a Linux home has one: applications installed for
// the user by Flatpak (and, outside the home, in /usr/local, /opt, the system's Flatpak and Snap installations; the
// rest of /usr is the system), the user's folders as xdg-user-dirs names them (before the default names), the Videos
// folder, the freedesktop Trash (the home's own and every volume's), and the XDG
// folders of settings and data (~/.config, ~/.local), which hold what ~/Library holds. ~/.cache, like
// ~/Library/Caches, is found by the developer markers.
std::optional<DiskCategory> categoryForLowercasedUtf8(std::string_view p, std::string_view h,
                                                      const UserFolders* userFolders)
{
    if (p == "/applications" || p.starts_with("/applications/")) return DiskCategory::apps;
    if (beginsWithHome(p, h, "/applications")) return DiskCategory::apps;
    if (atOrBelowHome(p, h, "/.local/share/flatpak")) return DiskCategory::apps;
    for (const std::string_view folder : kApplicationFolders) {
        if (atOrBelow(p, folder)) return DiskCategory::apps;
    }
    if (userFolders) {
        if (const auto category = userFolders->categoryOf(p)) return category;
    }
    if (p.ends_with(".photoslibrary")) return DiskCategory::photos;
    if (beginsWithHome(p, h, "/pictures/photos library")) return DiskCategory::photos;
    if (beginsWithHome(p, h, "/pictures")) return DiskCategory::photos;
    if (beginsWithHome(p, h, "/movies")) return DiskCategory::media;
    if (atOrBelowHome(p, h, "/videos")) return DiskCategory::media;
    if (beginsWithHome(p, h, "/music")) return DiskCategory::media;
    if (beginsWithHome(p, h, "/downloads")) return DiskCategory::downloads;
    if (beginsWithHome(p, h, "/documents")) return DiskCategory::documents;
    if (beginsWithHome(p, h, "/desktop")) return DiskCategory::documents;
    if (beginsWithHome(p, h, "/.trash") || p.starts_with("/.trashes")) return DiskCategory::trash;
    if (atOrBelowHome(p, h, "/.local/share/trash") || isInVolumeTrash(p)) return DiskCategory::trash;
    for (const std::string_view marker : kDeveloperMarkers) {
        if (contains(p, marker)) return DiskCategory::developer;
    }
    if (beginsWithHome(p, h, "/library/mail")) return DiskCategory::mail;
    if (beginsWithHome(p, h, "/library") || p.starts_with("/library") || p.starts_with("/system")) {
        return DiskCategory::system;
    }
    if (atOrBelowHome(p, h, "/.config") || atOrBelowHome(p, h, "/.local")) return DiskCategory::system;
    if (atOrBelow(p, "/usr")) return DiskCategory::system;  // the distribution's packages
    if (p.starts_with("/private")) return DiskCategory::system;
    return std::nullopt;
}

bool mayOfferForTrash(const QString& path, const QString& lowercasedHome)
{
    QString p = path.toLower();
    while (p.size() > 1 && p.endsWith(QLatin1Char('/'))) p.chop(1);
    const QString& h = lowercasedHome;
    if (p.isEmpty() || p == QLatin1String("/") || p == h || h.startsWith(p + QLatin1Char('/'))) return false;
    if (categoryForLowercasedPath(p, h) == DiskCategory::trash) return false;
    // What the package systems installed is removed through them, never by moving its files away.
    const QByteArray bytes = p.toUtf8();
    const std::string_view v(bytes.constData(), static_cast<size_t>(bytes.size()));
    if (atOrBelow(v, "/usr")) return false;
    for (const std::string_view folder : kApplicationFolders) {
        if (atOrBelow(v, folder)) return false;
    }
    for (const char* whole : {"/.config", "/.local", "/.local/share", "/.local/state", "/.cache", "/library"}) {
        if (p == h + QLatin1String(whole)) return false;
    }
    return true;
}

}  // namespace tc
