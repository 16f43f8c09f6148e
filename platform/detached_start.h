#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

namespace tc {

// Starts `executable` with `arguments` detached: posix_spawn with an argument list (no shell), a process
// group of its own, standard input from /dev/null. Answers whether it was started. It is reaped when it ends.
bool startDetachedProgram(const QString& executable, const QStringList& arguments);

// How a watched start went: not started at all, ended within the grace time (with its exit status; a signal's end
// reads as -1), or still running when the grace time was over (it carries on, and is reaped when it ends).
struct DetachedOutcome {
    bool started = false;
    std::optional<int> exitCode;  // none: still running after the grace time
};

// Starts it as startDetachedProgram does and reports, on a pool thread, how it went within `grace`: for a program
// such as xdg-open, which hands a document to its handler and ends with a status saying whether that worked, but
// may also wait for the handler it started (which must not be stopped).
void startDetachedProgramWatched(const QString& executable, const QStringList& arguments,
                                 std::chrono::milliseconds grace, std::function<void(DetachedOutcome)> done);

}  // namespace tc
