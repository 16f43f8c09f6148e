#include "storage/user_places.h"

#include "core/l10n.h"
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
        known_.push_back({{kind, written}, written, resolvedAsFarAsItExists(written)});
    };
    // The order in which a path that is one of them is named for it: the narrowest first.
    for (const QString& folder : env_.userFolders()) add(UserPlaceKind::userFolder, folder);
    for (const QString& folder : env_.ownFolders()) add(UserPlaceKind::ownFolder, folder);
    add(UserPlaceKind::dataHome, env_.dataHome());
    add(UserPlaceKind::configHome, env_.configHome());
    add(UserPlaceKind::home, env_.home());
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
    return std::nullopt;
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
    if (!liesInside(written, folder->written) && !liesInside(resolved, folder->resolved)) return std::nullopt;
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

KeptFolders::KeptFolders(const UserPlaces& places)
{
    for (const UserPlace& place : places.places()) {
        QString real = QFileInfo(place.path).canonicalFilePath();
        if (real.isEmpty()) continue;  // not there: nothing to keep
        for (;;) {
            struct stat st {};
            if (::stat(pathBytes(real).constData(), &st) == 0 && S_ISDIR(st.st_mode))
                identities_.insert({st.st_dev, st.st_ino});
            if (real == QLatin1String("/")) break;
            const qsizetype slash = real.lastIndexOf(QLatin1Char('/'));
            real = slash <= 0 ? QStringLiteral("/") : real.left(slash);
        }
    }
}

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
