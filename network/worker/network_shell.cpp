#include "network/worker/network_shell.h"

#include "core/logger.h"
#include "platform/child_process.h"

#include <chrono>
#include <cmath>

namespace tc {

NetworkShell::~NetworkShell() = default;

std::optional<QString> runNetworkShell(const QString& command, const std::optional<QString>& stdinText,
                                       double timeoutSeconds, TesmirLogger& logger, const ShellCancelProbe& isCancelled)
{
    detail::ChildLaunch launch;
    launch.executable = "/bin/sh";
    launch.argv = {"/bin/sh", "-c", command.toStdString()};
    launch.environment = detail::environmentWithPath(kNetworkShellPath);
    if (stdinText) launch.stdinBytes = stdinText->toStdString();
    const std::chrono::milliseconds timeout = ShellCommandRunner::resolveTimeout(timeoutSeconds);
    ProcessStop stop = ProcessStop::none;
    const std::optional<ShellResult> result = detail::runChild(launch, timeout, isCancelled, &stop);
    if (stop == ProcessStop::timedOut)
        logger.warning(LogCategory::network, QStringLiteral("Shell command timed out"),
                       LogMetadata{{QStringLiteral("command"), command.left(50)}});
    if (!result || result->stdoutUndecodable) return std::nullopt;
    return result->stdoutText;
}

}  // namespace tc
