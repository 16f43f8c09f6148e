#pragma once

// A scripted CommandRunning for tests of code that runs commands: nothing is started; answers come from a
// script keyed by the command line (runDetailed) or by executable plus arguments (runProcess), and every
// call is recorded. Safe to use from several threads at once.

#include "platform/process.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace tc {

class FakeCommandRunner final : public CommandRunning {
public:
    // One recorded call. For runDetailed `isProcess` is false and `line` holds the command line; for
    // runProcess `isProcess` is true and `proc` holds the prepared child.
    struct Call {
        bool isProcess = false;
        QString line;
        ProcessSpec proc;
        std::optional<double> timeout;
    };
    // Computes an answer for calls that have no scripted one.
    using Handler = std::function<std::optional<ShellResult>(const Call&)>;

    // A finished run with the given output and status.
    static ShellResult result(const QString& stdoutText, int exitCode = 0, const QString& stderrText = {});

    // Adds an answer for the exact command line. Several answers for one line are given out in the order
    // they were added; the last one then keeps answering. nullopt scripts "cannot be started".
    void scriptDetailed(const QString& line, std::optional<ShellResult> answer);
    // The same for runProcess, keyed by the executable and the exact argument list.
    void scriptProcess(const QString& executable, const QStringList& arguments, std::optional<ShellResult> answer);
    // Answers every call without a scripted answer (default: none, which answers nullopt).
    void setFallback(Handler handler);

    std::optional<ShellResult> runDetailed(const QString& line, std::optional<double> timeout) override;
    std::optional<ShellResult> runProcess(const ProcessSpec& proc, std::optional<double> timeout) override;

    // Every call so far, in order.
    std::vector<Call> calls() const;
    // The command lines of the runDetailed calls so far, in order.
    QStringList detailedLines() const;
    void clearCalls();

private:
    std::optional<ShellResult> answer(const QString& key, const Call& call);

    mutable std::mutex mutex_;
    QMap<QString, std::vector<std::optional<ShellResult>>> script_;
    Handler fallback_;
    std::vector<Call> calls_;
};

}  // namespace tc
