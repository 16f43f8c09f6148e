#pragma once

// Helpers of the disk-usage tests: small file trees with known allocated sizes.

#include "tests/support/test_support.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <stdexcept>
#include <sys/stat.h>

namespace tc::test {

// Writes `size` bytes of data (real blocks, not a hole) to path, making the parents.
inline void writeBytes(const QString& path, qint64 size)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write " + path.toStdString());
    f.write(QByteArray(static_cast<qsizetype>(size), 'x'));
}

// st_blocks x 512 of the item itself (links not followed).
inline qint64 allocated(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return -1;
    return static_cast<qint64>(st.st_blocks) * 512;
}

}  // namespace tc::test
