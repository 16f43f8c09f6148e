#pragma once

// The check a test names for its own build of the filter program (FilterEndpoint::programPathProblem): the file
// itself must be root's and written by nobody else, while the folders above it are not judged, because a checkout
// may live below one that others may write (such as /tmp). The shipped check, rootOnlyPathProblem, judges them too.

#include <QFile>
#include <QString>

#include <sys/stat.h>

namespace tc::test {

inline QString buildTreeProgramProblem(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return QStringLiteral("%1 is not a regular file").arg(path);
    if (st.st_uid != 0) return QStringLiteral("%1 belongs to uid %2, not root").arg(path).arg(st.st_uid);
    if (st.st_mode & (S_IWGRP | S_IWOTH)) return QStringLiteral("%1 may be written by others than root").arg(path);
    return {};
}

}  // namespace tc::test
