#include "platform/paths.h"

#include "platform/path_text.h"

#include <QDir>
#include <QFile>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <grp.h>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tc {

namespace {

bool isAbsolute(const QString& p) { return p.startsWith(QLatin1Char('/')); }

// An absolute, cleaned path, or empty when `p` is empty or relative.
QString cleanAbsolute(const QString& p) { return isAbsolute(p) ? QDir::cleanPath(p) : QString(); }

// The XDG variable when usable, else <home>/<fallback>, else empty.
QString xdgOrDefault(const QString& value, const QString& home, const char* fallback)
{
    const QString v = cleanAbsolute(value);
    if (!v.isEmpty()) return v;
    if (home.isEmpty()) return {};
    return home + QLatin1Char('/') + QLatin1String(fallback);
}

QString below(const QString& base, const char* rest)
{
    if (base.isEmpty()) return {};
    return base + QLatin1Char('/') + QLatin1String(rest);
}

QString accountHome()
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    if (size <= 0) size = 16384;
    std::vector<char> buf(static_cast<size_t>(size));
    struct passwd pw {};
    struct passwd* result = nullptr;
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &result) != 0 || !result || !result->pw_dir) return {};
    return QString::fromLocal8Bit(result->pw_dir);
}

// True when `gid` is the user's own private group (the account's name, no members listed), as systems that give
// each user a group of their own and a umask of 002 make them: its write bit lets no one else in.
bool isOwnPrivateGroup(gid_t gid)
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    if (size <= 0) size = 16384;
    std::vector<char> buf(static_cast<size_t>(size) * 4);
    struct passwd pw {};
    struct passwd* user = nullptr;
    if (getpwuid_r(::geteuid(), &pw, buf.data(), buf.size(), &user) != 0 || !user || user->pw_gid != gid) return false;
    const std::string name = user->pw_name ? user->pw_name : "";
    std::vector<char> gbuf(1 << 16);
    struct group gr {};
    struct group* found = nullptr;
    if (getgrgid_r(gid, &gr, gbuf.data(), gbuf.size(), &found) != 0 || !found || !found->gr_name) return false;
    return name == found->gr_name && (!found->gr_mem || !found->gr_mem[0]);
}

QString modeText(mode_t mode) { return QString::number(mode & 07777, 8).rightJustified(4, u'0'); }

QString errnoText(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

void fsyncDirectory(const QByteArray& dir)
{
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

PathEnvironment PathEnvironment::fromProcess()
{
    PathEnvironment env;
    env.home = qEnvironmentVariable("HOME");
    // A relative HOME would put our files below whatever folder the program was started in (or, once the
    // home counts as none, at the root): the account's home is used instead.
    if (!isAbsolute(env.home)) env.home = accountHome();
    env.xdgDataHome = qEnvironmentVariable("XDG_DATA_HOME");
    env.xdgConfigHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    env.xdgCacheHome = qEnvironmentVariable("XDG_CACHE_HOME");
    env.xdgStateHome = qEnvironmentVariable("XDG_STATE_HOME");
    env.xdgRuntimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return env;
}

struct Paths::TempState {
    std::mutex mutex;
    QString dir;
    ~TempState()
    {
        if (!dir.isEmpty()) QDir(dir).removeRecursively();
    }
};

Paths::Paths(PathEnvironment env) : temp_(std::make_shared<TempState>())
{
    home_ = cleanAbsolute(env.home);
    dataHome_ = xdgOrDefault(env.xdgDataHome, home_, ".local/share");
    configHome_ = xdgOrDefault(env.xdgConfigHome, home_, ".config");
    cacheHome_ = xdgOrDefault(env.xdgCacheHome, home_, ".cache");
    stateHome_ = xdgOrDefault(env.xdgStateHome, home_, ".local/state");
    const QString setState = cleanAbsolute(env.xdgStateHome);
    const QString defaultState = home_.isEmpty() ? QString() : home_ + QStringLiteral("/.local/state");
    for (const QString& candidate : {setState, defaultState}) {
        if (candidate.isEmpty()) continue;
        const QString problem = baseFolderProblem(candidate);
        if (problem.isEmpty()) {
            stateHome_ = candidate;
            break;
        }
        if (stateRefusal_.isEmpty()) stateRefusal_ = problem;
        stateHome_.clear();
    }
    runtimeDir_ = cleanAbsolute(env.xdgRuntimeDir);
    if (!runtimeDir_.isEmpty()) {
        QString problem = privateFolderProblem(runtimeDir_);
        if (problem.isEmpty()) problem = baseFolderProblem(runtimeDir_);
        if (!problem.isEmpty()) {
            runtimeRefusal_ = problem;
            runtimeDir_.clear();
        }
    }
}

const Paths& Paths::system()
{
    static const Paths paths(PathEnvironment::fromProcess());
    return paths;
}

QString Paths::home() const { return home_; }
QString Paths::dataHome() const { return dataHome_; }
QString Paths::configHome() const { return configHome_; }
QString Paths::cacheHome() const { return cacheHome_; }
QString Paths::stateHome() const { return stateHome_; }
QString Paths::runtimeDir() const { return runtimeDir_; }

QString Paths::lockDir() const
{
    const QString base = runtimeDir_.isEmpty() ? stateHome_ : runtimeDir_;
    return below(base, "TesmirControl");
}

QString Paths::appDataDir() const { return below(dataHome_, "TesmirControl"); }
QString Paths::reportsDir() const { return below(dataHome_, "TesmirControl/reports"); }
QString Paths::logsFile() const { return below(dataHome_, "com.tesmir.control/logs.json"); }
QString Paths::defaultsFile() const { return below(configHome_, "TesmirControl/defaults.json"); }
QString Paths::systemdUserDir() const { return below(configHome_, "systemd/user"); }
QString Paths::autostartDir() const { return below(configHome_, "autostart"); }

bool makeFolderPath(const QByteArray& path, unsigned mode)
{
    if (!path.startsWith('/')) return false;
    QByteArray current;
    for (const QByteArray& part : path.split('/')) {
        if (part.isEmpty()) continue;
        current += '/' + part;
        if (::mkdir(current.constData(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST) return false;
    }
    struct stat st {};
    return ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Paths::ensurePrivateDir(const QString& dir) { return makePrivateDir(dir).isEmpty(); }

QString Paths::makePrivateDir(const QString& dir)
{
    if (!isAbsolute(dir)) return QStringLiteral("%1: not an absolute path").arg(dir);
    const QString clean = QDir::cleanPath(dir);
    if (!makeFolderPath(pathBytes(clean), 0700)) {
        const int err = errno;
        const QString problem = privateFolderProblem(clean);
        return problem.isEmpty() ? QStringLiteral("%1: it cannot be made (%2)").arg(clean, errnoText(err)) : problem;
    }
    // The folder itself is checked and changed through a descriptor opened without following a link: a link
    // in its place is refused, so the mode of whatever it points at is never touched; nor is another user's.
    const QByteArray native = pathBytes(clean);
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        const QString problem = privateFolderProblem(clean);
        return problem.isEmpty() ? QStringLiteral("%1: it cannot be opened (%2)").arg(clean, errnoText(err)) : problem;
    }
    struct stat st {};
    QString problem;
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode)) {
        problem = QStringLiteral("%1: it is not a folder").arg(clean);
    } else if (st.st_uid != ::geteuid()) {
        problem = QStringLiteral("%1: it belongs to uid %2").arg(clean).arg(st.st_uid);
    } else if ((st.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0) {
        problem = QStringLiteral("%1: its mode is %2, not 0700").arg(clean, modeText(st.st_mode));
    }
    ::close(fd);
    return problem;
}

QString privateFolderProblem(const QString& dir)
{
    struct stat st {};
    if (::lstat(pathBytes(dir).constData(), &st) != 0)
        return QStringLiteral("%1: it cannot be examined (%2)").arg(dir, errnoText(errno));
    if (S_ISLNK(st.st_mode)) return QStringLiteral("%1: it is a symbolic link").arg(dir);
    if (!S_ISDIR(st.st_mode)) return QStringLiteral("%1: it is not a folder").arg(dir);
    if (st.st_uid != ::geteuid()) return QStringLiteral("%1: it belongs to uid %2").arg(dir).arg(st.st_uid);
    if ((st.st_mode & 07777) != 0700) return QStringLiteral("%1: its mode is %2, not 0700").arg(dir, modeText(st.st_mode));
    return {};
}

QString baseFolderProblem(const QString& dir)
{
    if (!isAbsolute(dir)) return QStringLiteral("%1: not an absolute path").arg(dir);
    const QString clean = QDir::cleanPath(dir);
    const uid_t me = ::geteuid();
    QStringList prefixes{QStringLiteral("/")};
    QString current;
    for (const QString& part : clean.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        current += QLatin1Char('/') + part;
        prefixes << current;
    }
    for (const QString& prefix : prefixes) {
        const bool last = prefix == prefixes.last();
        const QByteArray native = pathBytes(prefix);
        struct stat st {};
        if (::lstat(native.constData(), &st) != 0) {
            if (errno == ENOENT) return {};  // the rest is made by us, private
            return QStringLiteral("%1: it cannot be examined (%2)").arg(prefix, errnoText(errno));
        }
        if (S_ISLNK(st.st_mode)) {
            // Only root can have made or change a link of root's; any other link could point anywhere.
            if (last || st.st_uid != 0) return QStringLiteral("%1: it is a symbolic link").arg(prefix);
            if (::stat(native.constData(), &st) != 0)
                return QStringLiteral("%1: it cannot be examined (%2)").arg(prefix, errnoText(errno));
        }
        if (!S_ISDIR(st.st_mode)) return QStringLiteral("%1: it is not a folder").arg(prefix);
        if (last ? st.st_uid != me : (st.st_uid != me && st.st_uid != 0))
            return QStringLiteral("%1: it belongs to uid %2").arg(prefix).arg(st.st_uid);
        const bool othersWrite =
            (st.st_mode & S_IWOTH) != 0 || ((st.st_mode & S_IWGRP) != 0 && !isOwnPrivateGroup(st.st_gid));
        const bool rootSticky = st.st_uid == 0 && (st.st_mode & S_ISVTX) != 0;
        if (othersWrite && (last || !rootSticky))
            return QStringLiteral("%1: its mode is %2, others can write it").arg(prefix, modeText(st.st_mode));
    }
    return {};
}

QString Paths::privateTempDir() const
{
    std::lock_guard lock(temp_->mutex);
    if (!temp_->dir.isEmpty()) return temp_->dir;
    QStringList bases;
    if (!runtimeDir_.isEmpty()) bases << runtimeDir_;
    bases << QStringLiteral("/tmp");
    for (const QString& base : bases) {
        QByteArray tmpl = pathBytes(base) + "/TesmirControl-XXXXXX";
        if (char* made = ::mkdtemp(tmpl.data())) {
            // mkdtemp makes the folder 0700 whatever the umask; check anyway.
            struct stat st {};
            if (::lstat(made, &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & 07777) == 0700) {
                temp_->dir = pathText(QByteArray(made));
                return temp_->dir;
            }
            ::rmdir(made);
        }
    }
    return {};
}

bool writeFileAtomically(const QString& path, const QByteArray& bytes)
{
    const QString clean = QDir::cleanPath(path);
    const int slash = clean.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QStringLiteral(".") : (slash == 0 ? QStringLiteral("/") : clean.left(slash));
    const QString name = clean.mid(slash + 1);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;

    const QByteArray target = pathBytes(clean);
    QByteArray tmpl = pathBytes(folder) + "/." + pathBytes(name) + ".tmp-XXXXXX";
    const int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);  // O_CREAT | O_EXCL, mode 0600
    if (fd < 0) return false;

    bool ok = writeAll(fd, bytes);
    if (ok) {
        struct stat old {};
        if (::stat(target.constData(), &old) == 0 && S_ISREG(old.st_mode)) ok = ::fchmod(fd, old.st_mode & 0777) == 0;
    }
    if (ok) ok = ::fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    if (ok) ok = ::rename(tmpl.constData(), target.constData()) == 0;
    if (!ok) {
        const int err = errno;  // kept for the caller's message
        ::unlink(tmpl.constData());
        errno = err;
        return false;
    }
    fsyncDirectory(pathBytes(folder));
    return true;
}

int sweepStaleTemporaryFiles(const QString& folder, const QStringList& names, qint64 minAgeSeconds)
{
    if (!isAbsolute(folder)) return 0;
    const int dirFd = ::open(pathBytes(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirFd < 0) return 0;
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return 0;
    }
    // mkostemp's "XXXXXX": six letters or digits.
    const auto isOurTemporary = [&names](const QByteArray& entry) {
        if (!entry.startsWith('.')) return false;
        const qsizetype mark = entry.lastIndexOf(".tmp-");
        if (mark <= 1 || entry.size() - (mark + 5) != 6) return false;
        for (qsizetype i = mark + 5; i < entry.size(); ++i)
            if (!std::isalnum(static_cast<unsigned char>(entry[i]))) return false;
        if (names.isEmpty()) return true;
        return names.contains(pathText(entry.mid(1, mark - 1)));
    };
    const time_t now = ::time(nullptr);
    std::vector<QByteArray> doomed;
    while (const struct dirent* e = ::readdir(dir)) {
        const QByteArray entry(e->d_name);
        if (!isOurTemporary(entry)) continue;
        struct stat st {};
        if (::fstatat(dirFd, entry.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        if (now - st.st_mtim.tv_sec > minAgeSeconds && now - st.st_ctim.tv_sec > minAgeSeconds) doomed.push_back(entry);
    }
    int removed = 0;
    for (const QByteArray& entry : doomed)
        if (::unlinkat(dirFd, entry.constData(), 0) == 0) ++removed;
    ::closedir(dir);
    return removed;
}

bool writeAll(int fd, const QByteArray& bytes)
{
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

const InstallLayout& InstallLayout::built()
{
    static const InstallLayout layout{QStringLiteral(TC_INSTALL_FULL_BINDIR),
                                      QStringLiteral(TC_INSTALL_FULL_LIBEXECDIR),
                                      QStringLiteral(TC_INSTALL_FULL_DATADIR "/tesmircontrol")};
    return layout;
}

QString InstallLayout::application() const { return bindir + QStringLiteral("/tesmircontrol"); }
QString InstallLayout::filterProgram() const { return libexecdir + QStringLiteral("/tesmircontrol-filter"); }

bool InstallLayout::isInstalledProgramDir(const QString& programDir) const
{
    return !programDir.isEmpty() && QDir::cleanPath(programDir) == QDir::cleanPath(bindir);
}

QString InstallLayout::shippedDataDir(const QString& programDir, const QString& name) const
{
    return (isInstalledProgramDir(programDir) ? datadir : programDir) + QLatin1Char('/') + name;
}

}  // namespace tc
