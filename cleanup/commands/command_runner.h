#pragma once

// Runs rows of the approved-command table through the system's POSIX shell (/bin/sh: every line is plain POSIX
// shell, and every Debian system has it) and records each run in the command history; deletes build folders on
// request.
//
// Only the table's own command line for a known id is ever run, never text from the caller's record. The shell
// is started through the process runner (own process group, standard input /dev/null, both pipes drained
// together) with PATH replaced by commandPath(), and stopped after 10 minutes or when the awaiting task is
// cancelled: the whole process group is signalled (SIGTERM, SIGKILL after a grace period) and the result says
// which with exitCode -1 and a note in stderr.

#include "cleanup/commands/approved_command.h"
#include "cleanup/commands/command_records.h"
#include "platform/async_task.h"

#include <memory>
#include <vector>

namespace tc {

class Clock;
class CommandRunning;
class SerialQueue;
class UserDefaults;

struct CommandRunnerConfig {
    UserDefaults* defaults = nullptr;  // the history's store
    CommandRunning* runner = nullptr;  // starts the shell
    const Clock* clock = nullptr;      // history timestamps
    QString home;                      // deletions are limited to build folders below it
    std::vector<ApprovedCommand> table = ApprovedCommand::all();
    QString shell = QStringLiteral("/bin/sh");
    double timeoutSeconds = 600;

    // The standard defaults store, the real process runner, the system clock and the process's home folder.
    static CommandRunnerConfig system();
};

class CommandRunner {
public:
    // The places a user's tools live here, in this order: Homebrew's shared prefix
    // (/home/linuxbrew/.linuxbrew) and the home folder's own (~/.linuxbrew), ~/.local/bin, /usr/local, /usr and
    // the root's bin and sbin folders. A folder is kept only when it exists and neither it nor any folder above
    // it may be written by another user (owned by root or by us, no write bit for group or others), so nothing
    // runs from a place a stranger could fill.
    static QString commandPath(const QString& home);
    static constexpr const char* kNotApproved = "Command not in approved list";
    static constexpr const char* kNotADirectory = "Path does not exist or is not a directory";

    explicit CommandRunner(CommandRunnerConfig config);
    ~CommandRunner();

    // The runner of the application, made on first use (main thread) and kept until exit.
    static CommandRunner& shared();

    // Runs the table row with command.id (start on the main thread). Unknown id: at once success false,
    // stderr kNotApproved, exitCode -1, duration 0, nothing logged or recorded. Otherwise logs "Executing
    // command", runs the row's own command line off the main thread, appends a CommandRun to the history on the
    // runner's serial queue, logs "Command completed" and returns the result. A task cancelled before the
    // shell starts returns exitCode -1 with stderr "Cancelled before start" (logged and recorded like a run).
    // Cancelled while the shell runs: its process group is stopped as at the time-out, and the result (logged
    // and recorded) has exitCode -1 and stderr ending in "Command cancelled while running"; after the
    // time-out stderr ends in "Command stopped after the time-out of <n> s" instead.
    // A shell that cannot start gives exitCode -1 and a description in stderr. Never throws.
    Task<CommandResult> run(ApprovedCommand command) const;

    // Permanently removes a build folder (see directory_removal.h) and, with recreate, makes it again empty.
    // Refused paths: success false, exitCode 1, the reason in stderr. Missing or non-folder: kNotADirectory.
    // Success: stdout "Deleted " + the size measured before removal in MB/GB. Measuring and removal run off the
    // main thread. Writes no history.
    Task<CommandResult> deleteDirectory(QString path, bool recreate) const;

    // Allocated bytes below a folder; unreadable entries are skipped; 0 when it cannot be opened. Blocking.
    static qint64 directorySize(const QString& path);

    // The history, newest first (blocking read of the defaults store).
    std::vector<CommandRun> loadHistory() const;

private:
    std::shared_ptr<const CommandRunnerConfig> config_;
    std::shared_ptr<SerialQueue> historyQueue_;
};

}  // namespace tc
