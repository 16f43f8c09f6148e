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

// Why nobody but root can be said to control the regular file at `path`, or empty when only root can: the path
// is absolute and clean, no component of it is a symbolic link, and the file and every folder above it are owned
// by root and writable by neither group nor others (a sticky folder such as /tmp is no exception: its other users
// could have put the file there). Whoever may write the file, or rename or replace anything on its way, could
// swap in a program of their own.
inline QString rootOnlyPathProblem(const QString& path)
{
    if (!path.startsWith(QLatin1Char('/'))) return QStringLiteral("%1 is not an absolute path").arg(path);
    const QByteArray bytes = QFile::encodeName(path);
    if (bytes.contains("//") || bytes.contains("/./") || bytes.contains("/../") || bytes.endsWith("/.") ||
        bytes.endsWith("/..") || bytes.endsWith('/'))
        return QStringLiteral("%1 is not a clean path").arg(path);
    // From the file up to the root folder.
    QByteArray current = bytes;
    bool file = true;
    for (;;) {
        struct stat st {};
        if (::lstat(current.constData(), &st) != 0)
            return QStringLiteral("%1 cannot be examined: %2")
                .arg(QFile::decodeName(current), QString::fromLocal8Bit(std::strerror(errno)));
        const QString shown = QFile::decodeName(current);
        if (S_ISLNK(st.st_mode)) return QStringLiteral("%1 is a symbolic link").arg(shown);
        if (file && !S_ISREG(st.st_mode)) return QStringLiteral("%1 is not a regular file").arg(shown);
        if (!file && !S_ISDIR(st.st_mode)) return QStringLiteral("%1 is not a folder").arg(shown);
        if (st.st_uid != 0) return QStringLiteral("%1 belongs to uid %2, not root").arg(shown).arg(st.st_uid);
        if (st.st_mode & (S_IWGRP | S_IWOTH)) return QStringLiteral("%1 may be written by others than root").arg(shown);
        if (current == "/") return {};
        const qsizetype slash = current.lastIndexOf('/');
        current = slash == 0 ? QByteArray("/") : current.left(slash);
        file = false;
    }
}

}  // namespace tc
