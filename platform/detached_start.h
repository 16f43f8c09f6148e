#pragma once

#include <QString>
#include <QStringList>

namespace tc {

// Starts `executable` with `arguments` detached: posix_spawn with an argument list (no shell), a process
// group of its own, standard input from /dev/null. Answers whether it was started. It is reaped when it ends.
bool startDetachedProgram(const QString& executable, const QStringList& arguments);

}  // namespace tc
