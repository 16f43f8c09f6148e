#pragma once

// The network worker's shell runner: one command line through "/bin/sh -c" with its own search path, a
// time-out per command and only the standard output as result.

#include <QString>

#include <functional>
#include <optional>

namespace tc {

class TesmirLogger;

// Asked on the running thread before a command starts and while it runs; true stops it.
using ShellCancelProbe = std::function<bool()>;

class NetworkShell {
public:
    virtual ~NetworkShell();
    // The command's standard output as UTF-8 text; none when it cannot be started or its output is not
    // valid UTF-8 (a command that printed nothing gives ""). `stdinText`, when given, is its standard input
    // (else /dev/null). Blocks the calling thread; never on the main thread. `isCancelled` (may be empty):
    // true before the start starts nothing; true later stops the command as a time-out does.
    virtual std::optional<QString> run(const QString& command, const std::optional<QString>& stdinText,
                                       double timeoutSeconds, const ShellCancelProbe& isCancelled = {}) = 0;
};

// The search path of every command the worker runs.
inline constexpr const char* kNetworkShellPath = "/usr/bin:/bin:/usr/sbin:/sbin";

// Runs the line with the process runner: its own process group; at the time-out SIGTERM to the group,
// SIGKILL to the group 2 s later, and a WARNING "Shell command timed out" (category NETWORK, metadata
// "command" = the first 50 characters). A cancellation stops the group the same way, without the warning.
// Output printed before a time-out or a cancellation is returned. The exit status is never read.
std::optional<QString> runNetworkShell(const QString& command, const std::optional<QString>& stdinText,
                                       double timeoutSeconds, TesmirLogger& logger,
                                       const ShellCancelProbe& isCancelled = {});

class SystemNetworkShell : public NetworkShell {
public:
    explicit SystemNetworkShell(TesmirLogger& logger) : logger_(logger) {}
    std::optional<QString> run(const QString& command, const std::optional<QString>& stdinText, double timeoutSeconds,
                               const ShellCancelProbe& isCancelled = {}) override
    {
        return runNetworkShell(command, stdinText, timeoutSeconds, logger_, isCancelled);
    }

private:
    TesmirLogger& logger_;
};

}  // namespace tc
