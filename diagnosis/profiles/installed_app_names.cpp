#include "diagnosis/profiles/installed_app_names.h"

#include "platform/path_text.h"
#include "platform/paths.h"
#include "platform/workspace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tc {

namespace {

constexpr qint64 kMaxEntryBytes = 64 * 1024;

// Reads a regular file of at most kMaxEntryBytes without blocking on a FIFO or device.
std::optional<QByteArray> readSmallRegularFile(const QString& path)
{
    const QByteArray native = pathBytes(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxEntryBytes) {
        ::close(fd);
        return std::nullopt;
    }
    QByteArray bytes;
    char buffer[8192];
    while (bytes.size() <= kMaxEntryBytes) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<qsizetype>(n));
    }
    ::close(fd);
    if (bytes.size() > kMaxEntryBytes) return std::nullopt;
    return bytes;
}

QStringList dataFolders()
{
    QStringList out;
    const QString dataHome = Paths::system().dataHome();
    if (!dataHome.isEmpty()) out << dataHome;
    QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dirs.isEmpty()) dirs = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString& d : dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(d)) out << d;
    }
    return out;
}

}  // namespace

QStringList applicationFolders()
{
    QStringList out;
    for (const QString& d : dataFolders()) out << QDir(d).filePath(QStringLiteral("applications"));
    return out;
}

std::optional<DesktopEntryInfo> readDesktopEntry(const QString& path)
{
    const auto bytes = readSmallRegularFile(path);
    if (!bytes) return std::nullopt;
    bool inEntry = false;
    bool seen = false;
    DesktopEntryInfo info;
    for (const QByteArray& rawLine : bytes->split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inEntry = line == QLatin1String("[Desktop Entry]");
            seen = seen || inEntry;
            continue;
        }
        if (!inEntry || line.startsWith(QLatin1Char('#'))) continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0) continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (key == QLatin1String("Name")) {
            if (!info.name) info.name = value;
        } else if (key == QLatin1String("Type")) {
            info.type = value;
        } else if (key == QLatin1String("NoDisplay")) {
            info.noDisplay = value == QLatin1String("true");
        } else if (key == QLatin1String("Hidden")) {
            info.hidden = value == QLatin1String("true");
        }
    }
    if (!seen) return std::nullopt;
    return info;
}

std::optional<QString> desktopEntryName(const QString& path)
{
    const auto info = readDesktopEntry(path);
    if (!info) return std::nullopt;
    return info->name;
}

std::vector<InstalledDesktopApp> installedDesktopApps(const QStringList& folders, QStringList* failures)
{
    std::vector<InstalledDesktopApp> out;
    for (const QString& folder : folders) {
        const QFileInfo fi(folder);
        if (!fi.exists()) continue;
        const QDir dir(folder);
        if (!fi.isDir() || !fi.isReadable() || !fi.isExecutable()) {
            if (failures) failures->append(folder);
            continue;
        }
        const QStringList files =
            dir.entryList({QStringLiteral("*.desktop")}, QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString& file : files) {
            const QString path = dir.filePath(file);
            const auto info = readDesktopEntry(path);
            if (!info || info->type != QLatin1String("Application") || info->noDisplay || info->hidden) continue;
            const QString id = file.chopped(8);
            out.push_back({info->name && !info->name->isEmpty() ? *info->name : id, path, id});
        }
    }
    return out;
}

QSet<QString> collectAppNames(const Workspace& workspace, const QStringList& folders)
{
    QSet<QString> names;
    for (const WorkspaceApplication& app : workspace.runningApplications()) {
        if (app.localizedName) names.insert(app.localizedName->toLower());
        if (app.bundleIdentifier) names.insert(app.bundleIdentifier->toLower());
    }
    for (const QString& folder : folders) {
        const QDir dir(folder);
        if (!dir.exists()) continue;
        const QStringList files =
            dir.entryList({QStringLiteral("*.desktop")}, QDir::Files | QDir::Hidden | QDir::System);
        for (const QString& file : files) {
            names.insert(file.chopped(8).toLower());
            if (const auto name = desktopEntryName(dir.filePath(file))) names.insert(name->toLower());
        }
    }
    return names;
}

}  // namespace tc
