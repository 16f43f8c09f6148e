#pragma once

// Whether a program's path may be trusted by a root process: only root can change what it names. Header-only: the
// filter program and the application both check each other's program with it, and the filter links nothing of the
// application.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace tc {

// Why nobody but root can be said to control a path: the kind of fault, the path it was found at, and the owner's uid
// or the lstat error where those tell it. The filter program writes it in English (english()); the application shows
// it through its string tables (firewall.path.*).
struct RootOnlyPathProblem {
    enum class Kind {
        none,              // only root can change the file
        notAbsolute,       // the path does not start with "/"
        notClean,          // "//", "." or ".." in it, or a trailing "/"
        cannotExamine,     // lstat failed (`error`)
        symbolicLink,      // a component is a symbolic link
        notRegularFile,    // the file is not a regular file
        notFolder,         // a component above the file is not a folder
        notRootOwned,      // the file or a folder above it belongs to `uid`
        writableByOthers,  // its group or others may write it
    };
    Kind kind = Kind::none;
    QString path;  // where it was found: the path itself, or the folder above it that fails
    qint64 uid = 0;
    int error = 0;

    bool isEmpty() const { return kind == Kind::none; }

    // The fault in one English clause ("/opt/x is a symbolic link"); "" for none.
    QString english() const
    {
        switch (kind) {
        case Kind::none: return {};
        case Kind::notAbsolute: return QStringLiteral("%1 is not an absolute path").arg(path);
        case Kind::notClean: return QStringLiteral("%1 is not a clean path").arg(path);
        case Kind::cannotExamine:
            return QStringLiteral("%1 cannot be examined: %2").arg(path, QString::fromLocal8Bit(std::strerror(error)));
        case Kind::symbolicLink: return QStringLiteral("%1 is a symbolic link").arg(path);
        case Kind::notRegularFile: return QStringLiteral("%1 is not a regular file").arg(path);
        case Kind::notFolder: return QStringLiteral("%1 is not a folder").arg(path);
        case Kind::notRootOwned: return QStringLiteral("%1 belongs to uid %2, not root").arg(path).arg(uid);
        case Kind::writableByOthers: return QStringLiteral("%1 may be written by others than root").arg(path);
        }
        return {};
    }
};

// Why nobody but root can be said to control the regular file at `path`, or none when only root can: the path
// is absolute and clean, no component of it is a symbolic link, and the file and every folder above it are owned
// by root and writable by neither group nor others (a sticky folder such as /tmp is no exception: its other users
// could have put the file there). Whoever may write the file, or rename or replace anything on its way, could
// swap in a program of their own.
inline RootOnlyPathProblem rootOnlyPathCheck(const QString& path)
{
    using Kind = RootOnlyPathProblem::Kind;
    if (!path.startsWith(QLatin1Char('/'))) return {Kind::notAbsolute, path};
    const QByteArray bytes = QFile::encodeName(path);
    if (bytes.contains("//") || bytes.contains("/./") || bytes.contains("/../") || bytes.endsWith("/.") ||
        bytes.endsWith("/..") || bytes.endsWith('/'))
        return {Kind::notClean, path};
    // From the file up to the root folder.
    QByteArray current = bytes;
    bool file = true;
    for (;;) {
        struct stat st {};
        if (::lstat(current.constData(), &st) != 0) {
            const int error = errno;
            return {Kind::cannotExamine, QFile::decodeName(current), 0, error};
        }
        const QString shown = QFile::decodeName(current);
        if (S_ISLNK(st.st_mode)) return {Kind::symbolicLink, shown};
        if (file && !S_ISREG(st.st_mode)) return {Kind::notRegularFile, shown};
        if (!file && !S_ISDIR(st.st_mode)) return {Kind::notFolder, shown};
        if (st.st_uid != 0) return {Kind::notRootOwned, shown, qint64(st.st_uid)};
        if (st.st_mode & (S_IWGRP | S_IWOTH)) return {Kind::writableByOthers, shown};
        if (current == "/") return {};
        const qsizetype slash = current.lastIndexOf('/');
        current = slash == 0 ? QByteArray("/") : current.left(slash);
        file = false;
    }
}

// rootOnlyPathCheck's fault in English, or empty when only root can change the file.
inline QString rootOnlyPathProblem(const QString& path) { return rootOnlyPathCheck(path).english(); }

}  // namespace tc
