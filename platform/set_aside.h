#pragma once

// The one naming rule of every file set aside (a damaged stored file, an unreadable settings file, a rejected
// location database): "<path>.<tag>-<unix seconds>", then "-2", "-3"... while that name is taken. An earlier file
// set aside is never replaced, whatever set it aside and however many were set aside in the same second.

#include <QByteArray>
#include <QString>

namespace tc {

// Tries at most this many names before giving up.
inline constexpr int kMaxSetAsideNames = 10'000;

// The candidate names in order: n = 1 gives "<path>.<tag>-<seconds>", n > 1 appends "-<n>".
QString setAsideName(const QString& path, const QString& tag, qint64 nowSeconds, int n);

// Renames the file (or folder, or link: never followed) at `path` to the first free set-aside name, never over
// an existing entry. The new path, or empty when it could not be moved (then it stays where it was).
QString moveAside(const QString& path, const QString& tag, qint64 nowSeconds);

// Writes `bytes` to a new file (0600) at the first free set-aside name of `path`, made exclusively. The new path,
// or empty on failure (nothing is left behind).
QString copyAside(const QString& path, const QByteArray& bytes, const QString& tag, qint64 nowSeconds);

}  // namespace tc
