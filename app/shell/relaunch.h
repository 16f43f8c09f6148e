#pragma once

#include <QString>
#include <QStringList>

namespace tc {

// Starts `executable` with `arguments` as a detached new instance: posix_spawn, a process group of its
// own, standard input from /dev/null, no shell. Answers whether it was started.
bool startDetachedInstance(const QString& executable, const QStringList& arguments);

}  // namespace tc
