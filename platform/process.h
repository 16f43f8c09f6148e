#pragma once

// The one way this application runs child processes.
//
// Every child starts with posix_spawn in a process group of its own, with standard input from /dev/null
// and both output streams captured through pipes that the calling thread drains while it waits for the
// process's end (a pidfd, or a short waitid poll where pidfds are unavailable). Nothing is shared
// between calls and nothing is logged.
//
// Time-out: SIGTERM goes to the child's whole process group, SIGKILL to the group 2 s later, and before
// the call returns the group gets a last SIGKILL, so nothing left in the group of a timed-out command
// survives (a job that left the group with setsid is out of reach).
// Without a time-out or cancel nothing is signalled: a background job that the command left running keeps
// running after the call (its streams then read "" if it still held them 3 s after the command's end).
//
// Cancel: the calls that take an `isCancelled` probe ask it about every 50 ms while the child runs
// (without busy waiting); once it answers true the child is stopped exactly as at a time-out, and the
// caller learns which of the two it was through ProcessStop.
//
// Safe use: `runDetailed` hands its line to /bin/sh, so text from outside (paths, host names, ids, user
// input) must never be pasted into that line as it is. Either run the program with an argument list
// through `runProcess`, or quote every outside piece with `shellQuote()`.

#include "platform/async_task.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

namespace tc {

// What a finished (or timed-out) child produced.
//  - stdoutText / stderrText: the whole stream decoded as UTF-8. A stream is "" when its bytes are not
//    valid UTF-8, or when it did not reach its end within 3 s of the process's end (a background
//    grandchild still holding the pipe); a stream is never returned partially.
//  - exitCode: -1 after any time-out, whatever the process did afterwards; otherwise the exit status, or,
//    for a process ended by an uncaught signal, the number of that signal (9 for SIGKILL, 15 for
//    SIGTERM). A shell that cannot find a command reports that with its own status (127); that is not a
//    failure of the runner.
//  - outputOverflowed: a stream passed ShellCommandRunner::kMaxStreamBytes. The rest of it was read and
//    dropped (the child is never blocked on a full pipe) and that stream reads "".
struct ShellResult {
    QString stdoutText;
    QString stderrText;
    int exitCode = 0;
    // True when the standard output reached its end but was not valid UTF-8 (stdoutText is then "").
    bool stdoutUndecodable = false;
    bool outputOverflowed = false;

    friend bool operator==(const ShellResult&, const ShellResult&) = default;
};

// A child prepared by the caller.
//  - executable: a path (absolute, or relative to the working directory); no PATH search is made.
//  - arguments: passed as they are, one argv entry each (argv[0] is the executable).
//  - environment: KEY=VALUE entries; nullopt inherits the application's environment unchanged.
//  - workingDirectory: empty keeps the application's; a folder that cannot be entered means the child
//    cannot be started.
struct ProcessSpec {
    QString executable;
    QStringList arguments;
    std::optional<QStringList> environment;
    QString workingDirectory;
};

// Why a run was stopped by the runner: not at all (it ended by itself, or could not be started), at its
// time-out, or because its cancel probe answered true.
enum class ProcessStop { none, timedOut, cancelled };

struct ShellCommandRunner {
    using Result = ShellResult;

    static constexpr const char* kFixedPath = "/usr/bin:/bin:/usr/sbin:/sbin";
    static constexpr double kDefaultTimeoutSeconds = 8.0;
    // After a time-out: SIGTERM to the group, SIGKILL to the group this much later, then one more wait.
    static constexpr std::chrono::milliseconds kKillGrace{2000};
    // How long after the process's end a stream may still take to reach its end and count.
    static constexpr std::chrono::milliseconds kStreamGrace{3000};
    // The most of one output stream that is kept in memory.
    static constexpr qint64 kMaxStreamBytes = 32 * 1024 * 1024;

    // The time-out actually used for a given one: absent or NaN -> 8 s; negative -> 0 (expires at once);
    // values above about 24 days (and +inf) are capped there, since there is no wait without a limit.
    static std::chrono::milliseconds resolveTimeout(std::optional<double> timeoutSeconds);

    // Runs "/bin/sh" "-c" commandLine with the application's environment in which PATH is
    // kFixedPath (added or replaced); working directory inherited, standard input /dev/null.
    // Blocks for the run time plus at most 3 s, or at most the time-out plus 7 s.
    // nullopt only when /bin/sh cannot be started. Must not be called on the main thread (aborts in
    // debug builds); main-thread code uses runDetailedAsync.
    static std::optional<ShellResult> runDetailed(const QString& commandLine,
                                                  std::optional<double> timeoutSeconds = {});

    // Runs a prepared child (see ProcessSpec) with the same waiting rules as runDetailed.
    // nullopt when it cannot be started (missing or non-executable file, unusable working directory,
    // no resources). Off the main thread only (aborts in debug builds).
    static std::optional<ShellResult> runProcess(const ProcessSpec& proc, std::optional<double> timeoutSeconds = {});

    // runProcess that the caller can cancel. isCancelled (empty: never) is asked on the calling thread
    // before the start and about every 50 ms while the child runs. Already true before the start: nothing
    // is started, the result is exitCode -1 with empty streams. True later: SIGTERM to the group, SIGKILL
    // 2 s later, exitCode -1, as at a time-out. stop (may be null) receives none, timedOut or cancelled.
    // After the cancel the call returns within the same bounds as after a time-out (at most about 7 s,
    // usually at once or 2 s later when the group ignores SIGTERM). Off the main thread only.
    static std::optional<ShellResult> runProcess(const ProcessSpec& proc, std::optional<double> timeoutSeconds,
                                                 const std::function<bool()>& isCancelled, ProcessStop* stop = nullptr);

    // runDetailed / runProcess as one work on the utility pool (runOffMain); the awaiting task is not
    // blocked and resumes on the main thread with the same result. For main-thread callers.
    static Task<std::optional<ShellResult>> runDetailedAsync(QString commandLine,
                                                             std::optional<double> timeoutSeconds = {});
    static Task<std::optional<ShellResult>> runProcessAsync(ProcessSpec proc,
                                                            std::optional<double> timeoutSeconds = {});

    // Runs a prepared child and waits for its end without any time-out (approved cleanup commands, the
    // archive tool). The streams still count only when they end within 3 s of the process's end.
    // Off the main thread only (aborts in debug builds).
    static std::optional<ShellResult> runToCompletion(const ProcessSpec& proc);
    // The same, stopped only when isCancelled answers true (see the cancellable runProcess); stop (may be
    // null) receives none or cancelled.
    static std::optional<ShellResult> runToCompletion(const ProcessSpec& proc, const std::function<bool()>& isCancelled,
                                                      ProcessStop* stop = nullptr);
};

// Quotes text as one word for /bin/sh: wrapped in single quotes, each embedded ' written as '\''.
// "" gives "''". The result is safe for any text, including $(), backticks, newlines and globs.
QString shellQuote(const QString& text);

// The injectable face of the runner, for services that run commands and for their tests.
// Both calls behave like the ShellCommandRunner functions of the same name (blocking, off-main).
class CommandRunning {
public:
    virtual ~CommandRunning();
    virtual std::optional<ShellResult> runDetailed(const QString& line, std::optional<double> timeout) = 0;
    virtual std::optional<ShellResult> runProcess(const ProcessSpec& proc, std::optional<double> timeout) = 0;
    // The cancellable runProcess (see ShellCommandRunner). This default, kept by runners that cannot
    // cancel (fakes), calls runProcess, never asks the probe and reports ProcessStop::none in stop.
    virtual std::optional<ShellResult> runProcessCancellable(const ProcessSpec& proc, std::optional<double> timeout,
                                                             const std::function<bool()>& isCancelled,
                                                             ProcessStop* stop);
};

// The runner that really starts processes (stateless; shared by everyone).
CommandRunning& systemCommandRunner();

}  // namespace tc
