#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace tc {

class Clock;

// Starts `executable` with `arguments` as a detached new instance: posix_spawn, a process group of its
// own, standard input from /dev/null, no shell. Answers whether it was started.
bool startDetachedInstance(const QString& executable, const QStringList& arguments);

// The restart after a Full Disk Access grant: runs `start` (which starts the new instance and answers
// whether it did). When it started, `quit` runs 0.3 s later on `clock` and the answer is true. When it
// did not, nothing is scheduled and the answer is false: the caller shows an error and keeps running.
bool relaunchThenQuit(const std::function<bool()>& start, Clock& clock, std::function<void()> quit);

}  // namespace tc
