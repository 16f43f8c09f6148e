#include "storage/disk_usage/disk_category.h"

#include "core/l10n.h"

#include <cstring>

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

bool beginsWithHome(const QString& p, const QString& home, const char* rest) {
    if (!p.startsWith(home)) return false;
    return QStringView(p).mid(home.size()).startsWith(QLatin1String(rest));
}

// The folder home + rest itself or anything below it (whole names only, unlike the plain prefix tests).
bool atOrBelowHome(const QString& p, const QString& home, const char* rest) {
    if (!beginsWithHome(p, home, rest)) return false;
    const qsizetype end = home.size() + qsizetype(std::strlen(rest));
    return p.size() == end || p.at(end) == QLatin1Char('/');
}

// The freedesktop Trash of a volume other than the home folder's: "$topdir/.Trash-$uid", or "$topdir/.Trash/$uid"
// that an administrator made, anywhere in the (lowercased) path. Runs for every folder a scan meets: no allocation.
bool isInVolumeTrash(const QString& p) {
    const QLatin1String mark("/.trash");
    for (qsizetype from = p.indexOf(mark); from >= 0; from = p.indexOf(mark, from + mark.size())) {
        const qsizetype sep = from + mark.size();
        if (sep >= p.size() || (p.at(sep) != QLatin1Char('-') && p.at(sep) != QLatin1Char('/'))) continue;
        qsizetype end = sep + 1;
        while (end < p.size() && p.at(end) >= QLatin1Char('0') && p.at(end) <= QLatin1Char('9')) ++end;
        if (end > sep + 1 && (end == p.size() || p.at(end) == QLatin1Char('/'))) return true;
    }
    return false;
}

}  // namespace

QString rawValue(DiskCategory category) { return QString::fromLatin1(row(category).raw); }

std::optional<DiskCategory> diskCategoryFromRaw(const QString& raw) {
    for (const auto& r : kRows) {
        if (raw == QLatin1String(r.raw)) return r.category;
    }
    return std::nullopt;
}

QString diskCategoryIcon(DiskCategory category) { return QString::fromLatin1(row(category).icon); }
QString diskCategoryColor(DiskCategory category) { return QString::fromLatin1(row(category).color); }
DiskCategorySafety diskCategorySafety(DiskCategory category) { return row(category).safety; }

QString rawValue(DiskCategorySafety safety) {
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

const std::array<QString, 25>& developerPathMarkers() {
    static const std::array<QString, 25> markers{
        QStringLiteral("/library/developer"), QStringLiteral("/deriveddata"), QStringLiteral("/node_modules"),
        QStringLiteral("/.gradle"), QStringLiteral("/library/caches"), QStringLiteral("/.cache"),
        QStringLiteral("/.cocoapods"), QStringLiteral("/library/containers/com.docker"), QStringLiteral("/.rustup"),
        QStringLiteral("/.cargo"), QStringLiteral("/.npm"), QStringLiteral("/coresimulator"),
        QStringLiteral("/.android"), QStringLiteral("/.pub-cache"), QStringLiteral("/llm-models"),
        QStringLiteral("/.ollama"), QStringLiteral("/models--"), QStringLiteral("/huggingface"),
        QStringLiteral("/.lmstudio"), QStringLiteral("/.venv"), QStringLiteral("/venv/"),
        QStringLiteral("/__pycache__"), QStringLiteral("/.conda"), QStringLiteral("/miniconda"),
        QStringLiteral("/anaconda")};
    return markers;
}

std::optional<DiskCategory> categoryForPath(const QString& path, const QString& lowercasedHome) {
    return categoryForLowercasedPath(path.toLower(), lowercasedHome);
}

// The macOS rules, each followed by its Linux counterpart where a Linux home has one: applications installed for
// the user by Flatpak, the Videos folder, the freedesktop Trash (the home's own and every volume's), and the XDG
// folders of settings and data (~/.config, ~/.local), which hold what ~/Library holds. ~/.cache, like
// ~/Library/Caches, is found by the developer markers.
std::optional<DiskCategory> categoryForLowercasedPath(const QString& p, const QString& h) {
    if (p == QLatin1String("/applications") || p.startsWith(QLatin1String("/applications/"))) return DiskCategory::apps;
    if (beginsWithHome(p, h, "/applications")) return DiskCategory::apps;
    if (atOrBelowHome(p, h, "/.local/share/flatpak")) return DiskCategory::apps;
    if (p.endsWith(QLatin1String(".photoslibrary"))) return DiskCategory::photos;
    if (beginsWithHome(p, h, "/pictures/photos library")) return DiskCategory::photos;
    if (beginsWithHome(p, h, "/pictures")) return DiskCategory::photos;
    if (beginsWithHome(p, h, "/movies")) return DiskCategory::media;
    if (atOrBelowHome(p, h, "/videos")) return DiskCategory::media;
    if (beginsWithHome(p, h, "/music")) return DiskCategory::media;
    if (beginsWithHome(p, h, "/downloads")) return DiskCategory::downloads;
    if (beginsWithHome(p, h, "/documents")) return DiskCategory::documents;
    if (beginsWithHome(p, h, "/desktop")) return DiskCategory::documents;
    if (beginsWithHome(p, h, "/.trash") || p.startsWith(QLatin1String("/.trashes"))) return DiskCategory::trash;
    if (atOrBelowHome(p, h, "/.local/share/trash") || isInVolumeTrash(p)) return DiskCategory::trash;
    for (const QString& marker : developerPathMarkers()) {
        if (p.contains(marker)) return DiskCategory::developer;
    }
    if (beginsWithHome(p, h, "/library/mail")) return DiskCategory::mail;
    if (beginsWithHome(p, h, "/library") || p.startsWith(QLatin1String("/library")) ||
        p.startsWith(QLatin1String("/system"))) {
        return DiskCategory::system;
    }
    if (atOrBelowHome(p, h, "/.config") || atOrBelowHome(p, h, "/.local")) return DiskCategory::system;
    if (p.startsWith(QLatin1String("/private"))) return DiskCategory::system;
    return std::nullopt;
}

bool mayOfferForTrash(const QString& path, const QString& lowercasedHome) {
    QString p = path.toLower();
    while (p.size() > 1 && p.endsWith(QLatin1Char('/'))) p.chop(1);
    const QString& h = lowercasedHome;
    if (p.isEmpty() || p == QLatin1String("/") || p == h || h.startsWith(p + QLatin1Char('/'))) return false;
    if (categoryForLowercasedPath(p, h) == DiskCategory::trash) return false;
    for (const char* whole : {"/.config", "/.local", "/.local/share", "/.local/state", "/.cache", "/library"}) {
        if (p == h + QLatin1String(whole)) return false;
    }
    return true;
}

}  // namespace tc
