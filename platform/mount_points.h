#pragma once

// Where this process's mount table (/proc/self/mountinfo) has mount points, for the walks that must not count or
// move what another mount holds.

#include <QByteArray>

#include <optional>
#include <vector>

namespace tc {

// Whether a mount point lies at the folder `real` or below it. `real` is a path as the kernel gives it (no link on
// the way, no "." or ".."), in bytes. None when the mount table cannot be read.
std::optional<bool> mountAtOrBelow(const QByteArray& real);

// The same for strictly below `real`.
std::optional<bool> mountBelow(const QByteArray& real);

// The other paths at which the folder `real` (a path as the kernel gives it) can be reached in this process's mount
// table: through another mount of the same file system whose root holds it (the source of a bind mount, or another
// bind mount of it). Empty when there is none or the table cannot be read.
std::vector<QByteArray> otherPathsOf(const QByteArray& real);

// The bytes of a mountinfo field, its octal escapes ("\040" for a space, "\012", "\134") decoded.
QByteArray mountFieldBytes(const QByteArray& field);

}  // namespace tc
