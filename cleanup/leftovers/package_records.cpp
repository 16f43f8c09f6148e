#include "cleanup/leftovers/package_records.h"

#include "platform/path_text.h"
#include "core/small_file.h"
#include "platform/process.h"
#include "storage/tool_environment.h"
#include "storage/tree_walker.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace tc {
namespace {

constexpr qint64 kStatusCap = 64LL * 1024 * 1024;
constexpr qint64 kLogCap = 32LL * 1024 * 1024;
constexpr qint64 kConfCap = 64 * 1024;
constexpr double kFlatpakListSeconds = 10.0;

QStringList namesInFolder(const QString& folder, bool* listed = nullptr)
{
    QStringList names;
    const bool ok = !folder.isEmpty() && listDirectoryNames(folder, [&names](const QString& n) { names.append(n); });
    if (listed) *listed = ok;
    return ok ? names : QStringList{};
}

bool pathIsThere(const QString& path)
{
    struct stat st {};
    return !path.isEmpty() && ::stat(pathBytes(path).constData(), &st) == 0;
}

bool isExecutableRegularFile(const QString& path)
{
    struct stat st {};
    return !path.isEmpty() && ::stat(pathBytes(path).constData(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(pathBytes(path).constData(), X_OK) == 0;
}

// Application ids are reverse-DNS names: letters, digits, "_", "-" and ".".
bool isFlatpakAppId(const QString& id)
{
    if (id.isEmpty() || id.startsWith(QLatin1Char('.')) || !id.contains(QLatin1Char('.'))) return false;
    for (QChar c : id) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' ||
                        u == '-' || u == '.';
        if (!ok) return false;
    }
    return true;
}

}  // namespace

PackageSystemRoots PackageSystemRoots::system(const ToolEnvironment& tools)
{
    PackageSystemRoots r;
    r.dpkgStatus = QStringLiteral("/var/lib/dpkg/status");
    r.dpkgLogFolder = QStringLiteral("/var/log");
    r.snapMountFolder = QStringLiteral("/snap");
    r.snapdSnapsFolder = QStringLiteral("/var/lib/snapd/snaps");
    r.flatpakUserInstallation = tools.resolve(QStringLiteral("$FLATPAK_USER_DIR | $XDG_DATA_HOME/flatpak"));
    r.flatpakSystemInstallation = tools.resolve(QStringLiteral("$FLATPAK_SYSTEM_DIR | /var/lib/flatpak"));
    r.flatpakInstallationsConf = QStringLiteral("/etc/flatpak/installations.d");
    r.flatpakProgram = QStringLiteral("/usr/bin/flatpak");
    return r;
}

namespace {

// Each package of a status file with its state (the last word of its "Status:" line).
template <class Visit> void forEachDpkgPackage(const QByteArray& status, Visit visit)
{
    QString package;
    QString state;
    const auto finish = [&] {
        if (!package.isEmpty() && !state.isEmpty()) visit(package, state);
        package.clear();
        state.clear();
    };
    for (const QByteArray& line : status.split('\n')) {
        if (line.trimmed().isEmpty()) {
            finish();
        } else if (line.startsWith("Package:")) {
            package = QString::fromUtf8(line.mid(8).trimmed());
        } else if (line.startsWith("Status:")) {
            // "Status: <want> <flag> <state>"
            const QList<QByteArray> words = line.mid(7).simplified().split(' ');
            state = words.size() == 3 ? QString::fromUtf8(words[2]) : QString();
        }
    }
    finish();
}

}  // namespace

QSet<QString> parseDpkgInstalled(const QByteArray& status)
{
    QSet<QString> installed;
    forEachDpkgPackage(status, [&installed](const QString& package, const QString& state) {
        if (state != QLatin1String("not-installed") && state != QLatin1String("config-files"))
            installed.insert(package);
    });
    return installed;
}

QSet<QString> parseDpkgConfigKept(const QByteArray& status)
{
    QSet<QString> kept;
    forEachDpkgPackage(status, [&kept](const QString& package, const QString& state) {
        if (state == QLatin1String("config-files")) kept.insert(package);
    });
    return kept;
}

QSet<QString> parseDpkgRemovals(const QByteArray& log)
{
    QSet<QString> removed;
    // "2024-05-01 10:00:00 remove gimp:amd64 2.10.34-1 <none>" (and "purge").
    for (const QByteArray& line : log.split('\n')) {
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() < 4 || (words[2] != "remove" && words[2] != "purge")) continue;
        const QByteArray& qualified = words[3];
        const qsizetype colon = qualified.indexOf(':');
        const QByteArray name = colon < 0 ? qualified : qualified.left(colon);
        if (!name.isEmpty()) removed.insert(QString::fromUtf8(name));
    }
    return removed;
}

QByteArray readGzipFile(const QString& path, qint64 cap)
{
    const int fd = ::open(pathBytes(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return {};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > cap) {
        ::close(fd);
        return {};
    }
    gzFile gz = ::gzdopen(fd, "rb");  // owns fd from here on
    if (!gz) {
        ::close(fd);
        return {};
    }
    QByteArray out;
    char buffer[65536];
    for (;;) {
        const int n = ::gzread(gz, buffer, sizeof buffer);
        if (n < 0 || out.size() + n > cap) {
            out.clear();
            break;
        }
        if (n == 0) break;
        out.append(buffer, n);
    }
    ::gzclose(gz);
    return out;
}

PackageRecords readDpkgRecords(const QString& statusPath, const QString& logFolder)
{
    PackageRecords records;
    const auto status = statusPath.isEmpty() ? std::nullopt : readSmallRegularFile(statusPath, kStatusCap);
    if (!status) return records;
    records.readable = true;
    records.installed = parseDpkgInstalled(*status);
    records.configKept = parseDpkgConfigKept(*status);
    for (const QString& name : namesInFolder(logFolder)) {
        if (name != QLatin1String("dpkg.log") && !name.startsWith(QLatin1String("dpkg.log."))) continue;
        const QString path = logFolder + QLatin1Char('/') + name;
        if (name.endsWith(QLatin1String(".gz"))) {
            records.removed.unite(parseDpkgRemovals(readGzipFile(path, kLogCap)));
        } else if (const auto log = readSmallRegularFile(path, kLogCap)) {
            records.removed.unite(parseDpkgRemovals(*log));
        }
    }
    return records;
}

PackageRecords readSnapRecords(const PackageSystemRoots& roots)
{
    PackageRecords records;
    bool listed = false;
    const QStringList snaps = namesInFolder(roots.snapdSnapsFolder, &listed);
    if (!listed) return records;  // no snapd: nothing it owns can be judged
    records.readable = true;
    for (const QString& file : snaps) {
        // "<name>_<revision>.snap"; partial downloads and other files are left out.
        if (!file.endsWith(QLatin1String(".snap"))) continue;
        const qsizetype underscore = file.lastIndexOf(QLatin1Char('_'));
        if (underscore > 0) records.installed.insert(file.left(underscore));
    }
    for (const QString& name : namesInFolder(roots.snapMountFolder)) {
        if (name == QLatin1String("bin") || name == QLatin1String("README") || name.startsWith(QLatin1Char('.')))
            continue;
        records.installed.insert(name);
    }
    return records;
}

QStringList parseFlatpakInstallationPaths(const QByteArray& conf)
{
    QStringList paths;
    for (const QByteArray& raw : conf.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (!line.startsWith("Path")) continue;
        const qsizetype eq = line.indexOf('=');
        if (eq < 0 || line.left(eq).trimmed() != "Path") continue;
        const QString path = QString::fromUtf8(line.mid(eq + 1).trimmed());
        if (path.startsWith(QLatin1Char('/'))) paths.append(path);
    }
    return paths;
}

PackageRecords readFlatpakRecords(const PackageSystemRoots& roots, CommandRunning* runner)
{
    PackageRecords records;
    QStringList installations{roots.flatpakUserInstallation, roots.flatpakSystemInstallation};
    for (const QString& name : namesInFolder(roots.flatpakInstallationsConf)) {
        if (!name.endsWith(QLatin1String(".conf"))) continue;
        if (const auto conf = readSmallRegularFile(roots.flatpakInstallationsConf + QLatin1Char('/') + name, kConfCap))
            installations += parseFlatpakInstallationPaths(*conf);
    }

    bool listedByProgram = false;
    const bool program = isExecutableRegularFile(roots.flatpakProgram);
    if (program && runner) {
        const ProcessSpec list{
            roots.flatpakProgram,
            {QStringLiteral("list"), QStringLiteral("--app"), QStringLiteral("--columns=application")},
            {},
            {}};
        const auto result = runner->runProcess(list, kFlatpakListSeconds);
        if (result && result->exitCode == 0 && !result->stdoutUndecodable && !result->outputOverflowed) {
            listedByProgram = true;
            for (const QString& line : result->stdoutText.split(QLatin1Char('\n'))) {
                const QString id = line.trimmed();
                if (isFlatpakAppId(id)) records.installed.insert(id);
            }
        }
    }

    bool anyInstallation = false;
    bool everyListed = true;
    for (const QString& installation : installations) {
        if (!pathIsThere(installation)) continue;
        anyInstallation = true;
        const QString apps = installation + QStringLiteral("/app");
        if (!pathIsThere(apps)) continue;  // an installation with runtimes only
        bool listed = false;
        for (const QString& id : namesInFolder(apps, &listed))
            if (isFlatpakAppId(id)) records.installed.insert(id);
        if (!listed) everyListed = false;
    }
    records.readable = listedByProgram || (anyInstallation && everyListed) || (program && everyListed);
    return records;
}

}  // namespace tc
