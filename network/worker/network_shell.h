#pragma once

// The network worker's shell runner: one command line through "/bin/sh -c" with its own search path, a
// time-out per command and only the standard output as result.

#include <QString>

#include <optional>

namespace tc {

class TesmirLogger;

class NetworkShell {
public:
    virtual ~NetworkShell();
    // The command's standard output as UTF-8 text; none when it cannot be started or its output is not
    // valid UTF-8 (a command that printed nothing gives ""). `stdinText`, when given, is its standard input
    // (else /dev/null). Blocks the calling thread; never on the main thread.
    virtual std::optional<QString> run(const QString& command, const std::optional<QString>& stdinText,
                                       double timeoutSeconds) = 0;
};

// The search path of every command the worker runs.
inline constexpr const char* kNetworkShellPath = "/usr/bin:/bin:/usr/sbin:/sbin:/opt/homebrew/bin";

// Runs the line with the process runner: its own process group; at the time-out SIGTERM to the group,
// SIGKILL to the group 2 s later, and a WARNING "Shell command timed out" (category NETWORK, metadata
// "command" = the first 50 characters). Output printed before a time-out is returned. The exit status is
// never read.
std::optional<QString> runNetworkShell(const QString& command, const std::optional<QString>& stdinText,
                                       double timeoutSeconds, TesmirLogger& logger);

class SystemNetworkShell : public NetworkShell {
public:
    explicit SystemNetworkShell(TesmirLogger& logger) : logger_(logger) {}
    std::optional<QString> run(const QString& command, const std::optional<QString>& stdinText,
                               double timeoutSeconds) override {
        return runNetworkShell(command, stdinText, timeoutSeconds, logger_);
    }

private:
    TesmirLogger& logger_;
};

}  // namespace tc
