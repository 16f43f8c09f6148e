#pragma once

// A guarded reader for small files the user or the machine controls (configuration, property lists,
// kernel files): it never blocks on a FIFO or device and never reads more than a fixed cap.

#include <QByteArray>
#include <QString>

#include <optional>

namespace tc {

constexpr qint64 kSmallFileCap = 1024 * 1024;

// The whole content of a regular file of at most `cap` bytes. The file is opened without blocking
// (a FIFO or device never hangs the caller) and refused unless fstat says it is a regular file;
// nullopt when it cannot be opened or read, is not regular or is larger than `cap` (also when it
// grows past `cap` while being read).
std::optional<QByteArray> readSmallRegularFile(const QString& path, qint64 cap = kSmallFileCap);

// The first `cap` bytes of a regular file, opened and checked as readSmallRegularFile() does; `truncated` says
// whether the file holds more. For a file whose first part is worth reading whatever its length. nullopt when it
// cannot be opened or read, or is not regular.
struct FilePrefix {
    QByteArray bytes;
    bool truncated = false;
};
std::optional<FilePrefix> readRegularFilePrefix(const QString& path, qint64 cap);

}  // namespace tc
