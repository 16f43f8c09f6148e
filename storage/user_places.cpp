#include "storage/user_places.h"

#include "core/l10n.h"
#include "platform/mount_points.h"
#include "platform/path_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace tc {
namespace {

// Whether `inner` lies strictly inside `outer` (both cleaned absolute paths).
bool liesInside(const QString& inner, const QString& outer)
{
    if (inner.isEmpty() || outer.isEmpty() || inner == outer) return false;
    if (outer == QLatin1String("/")) return inner.startsWith(QLatin1Char('/'));
    return inner.startsWith(outer + QLatin1Char('/'));
}

bool samePlace(const QString& a, const QString& b) { return !a.isEmpty() && a == b; }

// A path against a resolved place template that may hold one "*" standing for part of one name.
bool matchesPattern(const QString& path, const QString& pattern)
{
    const qsizetype star = pattern.indexOf(QLatin1Char('*'));
    if (star < 0) return path == pattern;
    const QString head = pattern.left(star);
    const QString tail = pattern.mid(star + 1);
    if (tail.contains(QLatin1Char('*')) || path.size() < head.size() + tail.size()) return false;
    if (!path.startsWith(head) || !path.endsWith(tail)) return false;
    return !path.mid(head.size(), path.size() - head.size() - tail.size()).contains(QLatin1Char('/'));
}

using Identity = std::pair<dev_t, ino_t>;

// The device and inode of the folder at `path`, links and bind mounts followed as the kernel follows them.
std::optional<Identity> folderIdentity(const QString& path)
{
    struct stat st {};
    if (path.isEmpty() || ::stat(pathBytes(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
    return Identity{st.st_dev, st.st_ino};
}

// The parent of a cleaned absolute path; "/" stays "/".
QString parentOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

QString fromHome(const QString& path, const QString& home)
{
    if (home.isEmpty()) return path;
    if (path == home) return QStringLiteral("~");
    if (path.startsWith(home + QLatin1Char('/'))) return QLatin1Char('~') + path.mid(home.size());
    return path;
}

}  // namespace

QString resolvedAsFarAsItExists(const QString& path)
{
    if (!path.startsWith(QLatin1Char('/'))) return {};
    QString existing = QDir::cleanPath(path);
    QString rest;
    while (existing.size() > 1 && !QFileInfo::exists(existing)) {
        const qsizetype slash = existing.lastIndexOf(QLatin1Char('/'));
        rest.prepend(existing.mid(slash));
        existing = slash == 0 ? QStringLiteral("/") : existing.left(slash);
    }
    const QString real = QFileInfo(existing).canonicalFilePath();
    return real.isEmpty() ? QString() : QDir::cleanPath(real + rest);
}

UserPlaces::UserPlaces(ToolEnvironment env) : env_(std::move(env))
{
    const auto add = [this](UserPlaceKind kind, const QString& path) {
        if (!path.startsWith(QLatin1Char('/'))) return;
        const QString written = QDir::cleanPath(path);
        for (const Known& k : known_)
            if (k.written == written) return;  // the first kind that names a folder is the one shown
        places_.push_back({kind, written});
        known_.push_back({{kind, written}, written, resolvedAsFarAsItExists(written), std::nullopt});
    };
    // The order in which a path that is one of them is named for it: the narrowest first.
    for (const QString& folder : env_.userFolders()) add(UserPlaceKind::userFolder, folder);
    for (const QString& folder : env_.ownFolders()) add(UserPlaceKind::ownFolder, folder);
    add(UserPlaceKind::dataHome, env_.dataHome());
    add(UserPlaceKind::configHome, env_.configHome());
    add(UserPlaceKind::home, env_.home());
    // By identity: each place, and every folder from it up to "/" (what holds it), named for the widest place it
    // holds, as the paths are.
    for (size_t i = 0; i < known_.size(); ++i) {
        const QString real = known_[i].resolved;
        if (const auto id = folderIdentity(real)) known_[i].identity = id;
        if (real.isEmpty()) continue;
        // Where the mount table reaches the same folder too (the source of a bind mount of it): the folders above
        // those hold it as well.
        QStringList sameFolder{real};
        for (const QByteArray& other : otherPathsOf(pathBytes(real))) sameFolder << pathText(other);
        for (const QString& path : sameFolder) {
            for (QString above = parentOf(path);; above = parentOf(above)) {
                if (const auto id = folderIdentity(above)) holders_[*id] = i;  // later places are the wider ones
                if (above == QLatin1String("/")) break;
            }
        }
    }
}

std::optional<UserPlace> UserPlaces::reachedByIdentity(const QString& resolved) const
{
    if (resolved.isEmpty()) return std::nullopt;
    // The place itself, or a folder that holds one.
    if (const auto id = folderIdentity(resolved)) {
        for (const Known& k : known_)
            if (k.identity == id) return k.place;
        if (const auto it = holders_.find(*id); it != holders_.end()) return known_[it->second].place;
    }
    // A folder above it (as far as it exists) that is a user folder or this program's folder.
    for (QString above = resolved;;) {
        if (const auto id = folderIdentity(above)) {
            for (const Known& k : known_) {
                if (k.place.kind != UserPlaceKind::userFolder && k.place.kind != UserPlaceKind::ownFolder) continue;
                if (k.identity == id) return k.place;
            }
        }
        if (above == QLatin1String("/")) break;
        above = parentOf(above);
    }
    return std::nullopt;
}

std::optional<UserPlace> UserPlaces::reachedBy(const QString& path) const
{
    if (!path.startsWith(QLatin1Char('/'))) return UserPlace{UserPlaceKind::home, QDir::cleanPath(env_.home())};
    const QString written = QDir::cleanPath(path);
    const QString resolved = resolvedAsFarAsItExists(written);
    for (const Known& k : known_) {
        if (samePlace(written, k.written) || samePlace(resolved, k.resolved)) return k.place;
    }
    for (const Known& k : known_) {
        if (k.place.kind != UserPlaceKind::userFolder && k.place.kind != UserPlaceKind::ownFolder) continue;
        if (liesInside(written, k.written) || liesInside(resolved, k.resolved)) return k.place;
    }
    // A path that holds several is named for the widest: the home folder before what lies in it.
    for (auto it = known_.rbegin(); it != known_.rend(); ++it) {
        if (liesInside(it->written, written) || liesInside(it->resolved, resolved)) return it->place;
    }
    // The same rule by device and inode: a bind mount has no link to resolve.
    return reachedByIdentity(resolved);
}

std::optional<UserPlace> UserPlaces::reachedByCachePlace(const QString& path, const QStringList& placeTemplates) const
{
    if (auto reached = reachedBy(path)) return reached;
    const QString written = QDir::cleanPath(path);
    const QString resolved = resolvedAsFarAsItExists(written);
    for (UserPlaceKind kind : {UserPlaceKind::dataHome, UserPlaceKind::configHome}) {
        if (auto reached = insideHome(written, resolved, kind, placeTemplates)) return reached;
    }
    return std::nullopt;
}

std::optional<UserPlace> UserPlaces::insideHome(const QString& written, const QString& resolved, UserPlaceKind kind,
                                                const QStringList& placeTemplates) const
{
    const Known* home = nullptr;
    const Known* folder = nullptr;
    for (const Known& k : known_) {
        if (k.place.kind == kind) folder = &k;
        if (k.place.kind == UserPlaceKind::home) home = &k;
    }
    if (!folder) return std::nullopt;
    // A data or config home set to the home folder or above it would make every folder of the home one of its own:
    // the home folder's own rule (is or holds) is all that applies then.
    if (home && (folder->written == home->written || liesInside(home->written, folder->written))) return std::nullopt;
    if (!liesInside(written, folder->written) && !liesInside(resolved, folder->resolved)) {
        // Below that home by identity only (through a bind mount of it): no row names it there.
        if (!folder->identity || resolved.isEmpty()) return std::nullopt;
        for (QString above = parentOf(resolved);; above = parentOf(above)) {
            if (folderIdentity(above) == folder->identity) return folder->place;
            if (above == QLatin1String("/")) return std::nullopt;
        }
    }
    const QString base =
        kind == UserPlaceKind::dataHome ? QStringLiteral("XDG_DATA_HOME") : QStringLiteral("XDG_CONFIG_HOME");
    // Where the row itself puts it below that home, with no link on the way there.
    const bool noLinkBelow = liesInside(written, folder->written) && !folder->resolved.isEmpty() &&
                             resolved == folder->resolved + written.mid(folder->written.size());
    if (noLinkBelow) {
        for (const QString& placeTemplate : placeTemplates) {
            const ToolEnvironment::Place place = env_.resolvePlace(placeTemplate);
            if (place.base == base && matchesPattern(written, QDir::cleanPath(place.path))) return std::nullopt;
        }
    }
    return folder->place;
}

std::set<std::pair<dev_t, ino_t>> UserPlaces::identities() const
{
    std::set<std::pair<dev_t, ino_t>> out;
    for (const Known& k : known_)
        if (k.identity) out.insert(*k.identity);
    for (const auto& [id, place] : holders_) out.insert(id);
    return out;
}

KeptFolders::KeptFolders(const UserPlaces& places) : identities_(places.identities()) {}

QString userPlaceReasonKey(UserPlaceKind kind)
{
    switch (kind) {
    case UserPlaceKind::home: return QStringLiteral("storage.userPlace.home");
    case UserPlaceKind::userFolder: return QStringLiteral("storage.userPlace.userFolder");
    case UserPlaceKind::dataHome: return QStringLiteral("storage.userPlace.dataHome");
    case UserPlaceKind::configHome: return QStringLiteral("storage.userPlace.configHome");
    case UserPlaceKind::ownFolder: return QStringLiteral("storage.userPlace.ownFolder");
    }
    return {};
}

QString userPlaceReason(const UserPlace& place, const QString& home)
{
    return L10n::format(userPlaceReasonKey(place.kind), {L10n::arg(fromHome(place.path, QDir::cleanPath(home)))});
}

}  // namespace tc
