#include "ui/screens/profiles/profiles_model.h"

#include "core/format.h"
#include "core/l10n.h"
#include "diagnosis/engine/diagnostics_engine.h"

#include <QCollator>
#include <QFileInfo>
#include <QLocale>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tc::profiles {

namespace {

constexpr const char* kNoValue = "\u2014";

QString countText(const char* key, std::optional<qint64> value)
{
    if (!value) return QString::fromUtf8(kNoValue);
    return L10n::format(QString::fromLatin1(key), {L10n::arg(*value)});
}

// The double a stored number loads as in the editor: itself when finite and within integer range, else the
// template's value.
double guarded(double value, double fallback) { return fmt::truncToInt64(value) ? value : fallback; }

QSet<QString> foldedSet(const QStringList& list)
{
    QSet<QString> out;
    for (const QString& s : list) out.insert(s.toLower());
    return out;
}

bool matchesSearch(const QString& name, const QString& search)
{
    return search.isEmpty() || QLocale().toLower(name).contains(QLocale().toLower(search));
}

}  // namespace

std::vector<UserProfile> combinedProfiles(const std::vector<UserProfile>& custom)
{
    std::vector<UserProfile> out = UserProfile::builtInProfiles();
    out.insert(out.end(), custom.begin(), custom.end());
    return out;
}

Analyzer diagnosticsAnalyzer()
{
    return [engine = DiagnosticsEngine()](const std::vector<TelemetrySnapshot>& snapshots, const UserProfile& p) {
        return engine.analyze(snapshots, p);
    };
}

int attentionCount(const dashboard::SnapshotMap& snapshots, const UserProfile& profile, const Analyzer& analyze)
{
    if (snapshots.empty()) return -1;
    std::vector<TelemetrySnapshot> values;
    values.reserve(snapshots.size());
    for (const auto& [domain, snapshot] : snapshots) values.push_back(snapshot);
    int count = 0;
    for (const DomainReport& r : analyze(values, profile)) {
        if (r.status == DomainStatus::yellow || r.status == DomainStatus::red) ++count;
    }
    return count;
}

std::vector<ProfileRowInput> profileRows(const std::vector<UserProfile>& custom, const QString& currentId,
                                         const dashboard::SnapshotMap& snapshots, const Analyzer& analyze)
{
    const std::vector<UserProfile> all = combinedProfiles(custom);
    std::vector<ProfileRowInput> rows;
    rows.reserve(all.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        ProfileRowInput r;
        r.profile = all[i];
        r.isSelected = all[i].id == currentId;
        r.showDivider = i + 1 < all.size();
        r.attention = attentionCount(snapshots, all[i], analyze);
        r.editable = all[i].isCustom;
        rows.push_back(std::move(r));
    }
    return rows;
}

std::optional<AttentionBadge> attentionBadge(int attention)
{
    if (attention < 0) return std::nullopt;
    if (attention == 0) return AttentionBadge{L10n::string(QStringLiteral("profiles.allClear")), BadgeTint::success};
    return AttentionBadge{L10n::format(QStringLiteral("profiles.needAttention"), {L10n::arg(qint64(attention))}),
                          BadgeTint::warning};
}

DetailsTexts detailsTexts(const UserProfile& p)
{
    DetailsTexts t;
    t.cacheValue = countText("profiles.cacheSizeValue", fmt::truncToInt64(p.expectedCacheSizeGB));
    t.appCountValue = countText("profiles.upToCount", p.expectedAppCount);
    t.memoryValue = countText("profiles.memoryUsageValue", fmt::truncToInt64(p.normalMemoryUsagePercent * 100));
    t.showFolders = !p.ignoredFolders.isEmpty();
    t.showProcesses = !p.expectedProcesses.isEmpty();
    return t;
}

FlowPlacement flowPositions(const std::vector<QSize>& sizes, int width)
{
    FlowPlacement out;
    if (sizes.empty()) return out;
    // Offsets run negative as the layout advances: used width and the lines' drop.
    qint64 used = 0;
    qint64 drop = 0;
    std::vector<QPoint> raw;
    raw.reserve(sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const qint64 w = sizes[i].width();
        const qint64 h = sizes[i].height();
        if (std::llabs(used - w) > width) {
            used = 0;
            drop -= h;
        }
        raw.emplace_back(int(-used), int(-drop));
        used -= w;
    }
    // The layout's box is the chips' bounding box: a line opened by the first chip (wider than the width)
    // leaves no empty line above it.
    int top = raw.front().y();
    for (const QPoint& p : raw) top = std::min(top, p.y());
    int bottom = top;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        out.positions.emplace_back(raw[i].x(), raw[i].y() - top);
        bottom = std::max(bottom, raw[i].y() + sizes[i].height());
    }
    out.height = bottom - top;
    return out;
}

EditorFields loadEditorFields(const std::optional<UserProfile>& stored)
{
    const UserProfile& t = UserProfile::customTemplate();
    const UserProfile p = stored.value_or(t);
    EditorFields f;
    f.profileName = p.displayName();
    f.profileDescription = p.displayDescription();
    f.expectedCacheSizeGB = guarded(p.expectedCacheSizeGB, t.expectedCacheSizeGB);
    f.expectedAppCount = double(p.expectedAppCount);
    f.normalMemoryUsagePercent = guarded(p.normalMemoryUsagePercent * 100, t.normalMemoryUsagePercent * 100);
    f.expectedFreeSpaceGB = guarded(p.expectedFreeSpaceGB.value_or(15.0), *t.expectedFreeSpaceGB);
    f.expectedStartupItemCount = double(p.expectedStartupItemCount.value_or(4));
    f.ignoredFolders = p.ignoredFolders;
    f.expectedProcesses = p.expectedProcesses;
    return f;
}

EditorFields resetEditorFields()
{
    const UserProfile& t = UserProfile::customTemplate();
    EditorFields f;
    f.profileName = t.name;
    f.profileDescription = t.description;
    f.expectedCacheSizeGB = t.expectedCacheSizeGB;
    f.expectedAppCount = double(t.expectedAppCount);
    f.normalMemoryUsagePercent = t.normalMemoryUsagePercent * 100;
    f.expectedFreeSpaceGB = t.expectedFreeSpaceGB.value_or(15.0);
    f.expectedStartupItemCount = double(t.expectedStartupItemCount.value_or(4));
    return f;
}

UserProfile savedProfile(const EditorFields& f, const QString& editingId)
{
    const UserProfile& t = UserProfile::customTemplate();
    UserProfile p;
    p.id = editingId;
    p.name = f.profileName.isEmpty() ? L10n::string(QStringLiteral("profile.custom.name")) : f.profileName;
    p.description = f.profileDescription.isEmpty() ? L10n::string(QStringLiteral("profiles.customDesc")) : f.profileDescription;
    p.icon = QStringLiteral("slider.horizontal.3");
    p.expectedCacheSizeGB = f.expectedCacheSizeGB;
    p.expectedAppCount = fmt::truncToInt64(f.expectedAppCount).value_or(t.expectedAppCount);
    p.ignoredFolders = f.ignoredFolders;
    p.expectedProcesses = f.expectedProcesses;
    p.normalMemoryUsagePercent = f.normalMemoryUsagePercent / 100;
    p.expectedFreeSpaceGB = f.expectedFreeSpaceGB;
    p.expectedStartupItemCount =
        fmt::truncToInt64(f.expectedStartupItemCount).value_or(t.expectedStartupItemCount.value_or(4));
    p.isCustom = true;
    return p;
}

QString valueBadge(double value, const QString& unit)
{
    const auto n = fmt::truncToInt64(value);
    return (n ? QString::number(*n) : QString::fromUtf8(kNoValue)) + QLatin1Char(' ') + unit;
}

int sliderPosition(double value, int minimum, int maximum)
{
    if (!std::isfinite(value)) return minimum;
    return int(std::clamp(std::trunc(value), double(minimum), double(maximum)));
}

QStringList removeExact(const QStringList& list, const QString& text)
{
    QStringList out;
    for (const QString& s : list) {
        if (s != text) out << s;
    }
    return out;
}

const std::vector<FolderCategory>& folderCategories()
{
    static const std::vector<FolderCategory> categories = {
        {QStringLiteral("profiles.catDevTools"),
         QStringLiteral("hammer"),
         {QStringLiteral("node_modules"), QStringLiteral("target"), QStringLiteral("__pycache__"),
          QStringLiteral(".venv"), QStringLiteral(".gradle"), QStringLiteral(".m2"), QStringLiteral(".npm"),
          QStringLiteral(".cargo"), QStringLiteral(".rustup"), QStringLiteral("build")}},
        {QStringLiteral("profiles.catCreativeApps"),
         QStringLiteral("paintbrush"),
         {QStringLiteral("gimp"), QStringLiteral("inkscape"), QStringLiteral("krita"), QStringLiteral("blender"),
          QStringLiteral("darktable"), QStringLiteral("kdenlive"), QStringLiteral("audacity"), QStringLiteral("proxy"),
          QStringLiteral("Render Cache")}},
        {QStringLiteral("profiles.catBrowsers"),
         QStringLiteral("globe"),
         {QStringLiteral(".mozilla"), QStringLiteral("chromium"), QStringLiteral("google-chrome"),
          QStringLiteral("microsoft-edge"), QStringLiteral("BraveSoftware")}},
        {QStringLiteral("profiles.catSystemApps"),
         QStringLiteral("gearshape"),
         {QStringLiteral("Downloads"), QStringLiteral("Documents"), QStringLiteral(".cache"), QStringLiteral("logs"),
          QStringLiteral("Trash")}},
        {QStringLiteral("profiles.catPackageManagers"),
         QStringLiteral("shippingbox"),
         {QStringLiteral("Homebrew"), QStringLiteral("pip"), QStringLiteral("gem"), QStringLiteral("yarn"),
          QStringLiteral("pnpm")}},
    };
    return categories;
}

bool containsFolded(const QStringList& list, const QString& name)
{
    const QString target = name.toLower();
    return std::any_of(list.begin(), list.end(), [&](const QString& s) { return s.toLower() == target; });
}

QStringList toggleFolder(const QStringList& list, const QString& name)
{
    if (!containsFolded(list, name)) return list + QStringList{name};
    const QString target = name.toLower();
    QStringList out;
    for (const QString& s : list) {
        if (s.toLower() != target) out << s;
    }
    return out;
}

QStringList availableFolders(const FolderCategory& category, const QStringList& list)
{
    const QSet<QString> chosen = foldedSet(list);
    QStringList out;
    for (const QString& f : category.folders) {
        if (!chosen.contains(f.toLower())) out << f;
    }
    return out;
}

QStringList addChosenFolders(const QStringList& list, const QStringList& folderPaths)
{
    QStringList out = list;
    for (const QString& path : folderPaths) {
        const QString name = QFileInfo(path).fileName();
        if (!containsFolded(out, name)) out << name;
    }
    return out;
}

bool isProcessSelected(const QStringList& list, const QString& name) { return containsFolded(list, name); }

QStringList toggleProcess(const QStringList& list, const QString& name)
{
    if (!containsFolded(list, name)) return list + QStringList{name.toLower()};
    return toggleFolder(list, name);
}

QStringList addChosenApps(const QStringList& list, const QStringList& names)
{
    QStringList out = list;
    for (const QString& n : names) {
        const QString name = n.toLower();
        if (!containsFolded(out, name)) out << name;
    }
    return out;
}

QString baseNameOf(const QString& path) { return QFileInfo(path).completeBaseName(); }

std::vector<PickerApp> visibleRunningApps(const std::vector<PickerApp>& running, const QStringList& list,
                                          const QString& search)
{
    const QSet<QString> chosen = foldedSet(list);
    std::vector<PickerApp> out;
    for (const PickerApp& a : running) {
        if (!chosen.contains(a.name.toLower()) && matchesSearch(a.name, search)) out.push_back(a);
    }
    return out;
}

std::vector<PickerApp> visibleInstalledApps(const std::vector<PickerApp>& installed,
                                            const std::vector<PickerApp>& running, const QStringList& list,
                                            const QString& search)
{
    const QSet<QString> chosen = foldedSet(list);
    QSet<QString> runningNames;
    for (const PickerApp& a : running) runningNames.insert(a.name.toLower());
    std::vector<PickerApp> out;
    for (const PickerApp& a : installed) {
        const QString folded = a.name.toLower();
        if (!chosen.contains(folded) && !runningNames.contains(folded) && matchesSearch(a.name, search))
            out.push_back(a);
    }
    return out;
}

void sortByName(std::vector<PickerApp>& apps)
{
    const QCollator collator{QLocale()};
    std::stable_sort(apps.begin(), apps.end(),
                     [&](const PickerApp& a, const PickerApp& b) { return collator.compare(a.name, b.name) < 0; });
}

}  // namespace tc::profiles
