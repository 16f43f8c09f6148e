#include "tests/support/fixture_root.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace tc::test {

namespace {

// The machine folders the root fixture may live below, in the order tried. Not /run or /var/lib: tests mount file
// systems of their own over those in private namespaces.
constexpr const char* kRootBases[] = {"/var/cache", "/opt", "/usr/local/lib", "/srv"};

QString errnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

// A fresh folder below `base`, of mode 0755 whatever the umask; empty (and `problem` set) when none could be made.
QString makeBelow(const QString& base, QString& problem)
{
    QByteArray pattern = QFile::encodeName(base) + "/tc-test-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        problem = QStringLiteral("%1: %2").arg(base, errnoText());
        return {};
    }
    if (::chmod(pattern.constData(), 0755) != 0) {
        problem = QStringLiteral("%1: %2").arg(QFile::decodeName(pattern), errnoText());
        ::rmdir(pattern.constData());
        return {};
    }
    return QFile::decodeName(pattern);
}

// Why `folder` does not suit as the base of a root fixture, or empty: every folder from / down to it must be root's,
// writable by no one else and searchable by everyone, on a writable file system mounted without noexec.
QString baseProblem(const QString& folder)
{
    const QByteArray bytes = QFile::encodeName(folder);
    struct statvfs fs {};
    if (::statvfs(bytes.constData(), &fs) != 0) return QStringLiteral("%1: %2").arg(folder, errnoText());
    if (fs.f_flag & ST_NOEXEC) return QStringLiteral("%1 is on a file system mounted noexec").arg(folder);
    if (fs.f_flag & ST_RDONLY) return QStringLiteral("%1 is on a read-only file system").arg(folder);
    QByteArray current = bytes;
    for (;;) {
        struct stat st {};
        if (::lstat(current.constData(), &st) != 0)
            return QStringLiteral("%1: %2").arg(QFile::decodeName(current), errnoText());
        const QString shown = QFile::decodeName(current);
        if (!S_ISDIR(st.st_mode)) return QStringLiteral("%1 is not a folder").arg(shown);
        if (st.st_uid != 0) return QStringLiteral("%1 is not root's").arg(shown);
        if (st.st_mode & (S_IWGRP | S_IWOTH)) return QStringLiteral("%1 may be written by others").arg(shown);
        if (!(st.st_mode & S_IXOTH)) return QStringLiteral("%1 cannot be searched by others").arg(shown);
        if (current == "/") return {};
        const qsizetype slash = current.lastIndexOf('/');
        current = slash <= 0 ? QByteArray("/") : current.left(slash);
    }
}

}  // namespace

FixtureRoot::FixtureRoot()
{
    QStringList problems;
    if (::geteuid() == 0) {
        for (const char* base : kRootBases) {
            QString problem = baseProblem(QString::fromLatin1(base));
            if (problem.isEmpty()) path_ = makeBelow(QString::fromLatin1(base), problem);
            if (!path_.isEmpty()) return;
            problems << problem;
        }
    } else {
        // The test program's own folder: where it runs from, programs run.
        const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
        QString problem = exe.isEmpty() ? QStringLiteral("/proc/self/exe cannot be read") : QString();
        if (problem.isEmpty()) path_ = makeBelow(exe.left(exe.lastIndexOf(QLatin1Char('/'))), problem);
        if (!path_.isEmpty()) return;
        problems << problem;
    }
    problem_ = problems.join(QStringLiteral("; "));
}

FixtureRoot::~FixtureRoot()
{
    if (!path_.isEmpty()) QDir(path_).removeRecursively();
}

QString FixtureRoot::folder(const QString& name, mode_t mode) const
{
    if (path_.isEmpty()) return {};
    const QString made = file(name);
    const QByteArray bytes = QFile::encodeName(made);
    struct stat st {};
    if (::mkdir(bytes.constData(), 0700) != 0 && (errno != EEXIST || ::lstat(bytes.constData(), &st) != 0 ||
                                                  !S_ISDIR(st.st_mode)))
        return {};
    if (::chmod(bytes.constData(), mode) != 0) return {};
    return made;
}

}  // namespace tc::test
