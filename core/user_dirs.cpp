#include "core/user_dirs.h"

#include "core/small_file.h"
#include "platform/paths.h"

#include <QDir>

#include <array>

namespace tc {

namespace {

// The user folders and their defaults below the home folder (xdg-user-dirs' own defaults).
constexpr std::array<std::pair<const char*, const char*>, 8> kUserDirs{{
    {"XDG_DESKTOP_DIR", "Desktop"},
    {"XDG_DOCUMENTS_DIR", "Documents"},
    {"XDG_DOWNLOAD_DIR", "Downloads"},
    {"XDG_MUSIC_DIR", "Music"},
    {"XDG_PICTURES_DIR", "Pictures"},
    {"XDG_PUBLICSHARE_DIR", "Public"},
    {"XDG_TEMPLATES_DIR", "Templates"},
    {"XDG_VIDEOS_DIR", "Videos"},
}};

}  // namespace

std::span<const std::pair<const char*, const char*>> userDirDefaults() { return kUserDirs; }

std::map<QString, QString> parseUserDirs(const QByteArray& text, const QString& home)
{
    std::map<QString, QString> dirs;
    for (const QByteArray& rawLine : text.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0) continue;
        const QString name = line.left(eq).trimmed();
        QString value = line.mid(eq + 1).trimmed();
        if (value.size() < 2 || !value.startsWith(QLatin1Char('"')) || !value.endsWith(QLatin1Char('"'))) continue;
        value = value.mid(1, value.size() - 2);
        if (value.startsWith(QLatin1String("$HOME/")) || value == QLatin1String("$HOME")) {
            if (home.isEmpty()) continue;
            value = home + value.mid(5);
        } else if (!value.startsWith(QLatin1Char('/'))) {
            continue;
        }
        dirs[name] = QDir::cleanPath(value);
    }
    return dirs;
}

std::map<QString, QString> readUserDirs(const Paths& paths)
{
    if (paths.configHome().isEmpty()) return {};
    // Read within a bound, and a larger file is never a reason to lose a folder: its first part is read, up to its
    // last whole line (xdg-user-dirs writes one short line per folder at the top), and the rest left.
    constexpr qint64 kReadBound = 64 * 1024;
    const QString path = paths.configHome() + QStringLiteral("/user-dirs.dirs");
    std::optional<FilePrefix> text = readRegularFilePrefix(path, kReadBound);
    if (!text) return {};
    if (text->truncated) {
        text->bytes.truncate(text->bytes.lastIndexOf('\n') + 1);
        qWarning("%s is larger than %lld bytes: only its first %lld bytes of whole lines are read",
                 qUtf8Printable(path), static_cast<long long>(kReadBound), static_cast<long long>(text->bytes.size()));
    }
    return parseUserDirs(text->bytes, paths.home());
}

std::map<QString, QString> resolveUserDirs(const std::map<QString, QString>& given, const QString& home)
{
    std::map<QString, QString> out;
    for (const auto& [name, fallback] : kUserDirs) {
        const QString key = QString::fromLatin1(name);
        const auto it = given.find(key);
        QString dir =
            it == given.end() || !it->second.startsWith(QLatin1Char('/')) ? QString() : QDir::cleanPath(it->second);
        if (dir.isEmpty() && !home.isEmpty()) dir = home + QLatin1Char('/') + QLatin1String(fallback);
        if (dir == home) dir.clear();
        out[key] = dir;
    }
    return out;
}

std::map<QString, QString> userDirs(const Paths& paths) { return resolveUserDirs(readUserDirs(paths), paths.home()); }

}  // namespace tc
