#include "platform/process.h"

#include "platform/child_process.h"

#include "platform/main_executor.h"
#include "platform/off_main.h"
#include "platform/path_text.h"

#include <QFile>

#include <algorithm>
#include <cmath>

namespace tc {

namespace {

// The longest wait a time-out can ask for (about 24 days); there is no wait without a limit.
constexpr double kMaxTimeoutSeconds = 2'000'000.0;

#ifdef TC_DEBUG_CHECKS
// Blocking runs must not freeze the interface: in debug builds a call from the main thread aborts.
void assertOffMain(const char* function)
{
    if (MainExecutor::isMainThread())
        qFatal("%s called on the main thread; use the Async form from the main thread", function);
}
#else
void assertOffMain(const char*) {}
#endif

// An argument that is a path keeps the bytes of a name that is not UTF-8 (path text, platform/path_text.h).
std::string bytesOf(const QString& text) { return pathBytes(text).toStdString(); }

detail::ChildLaunch launchOf(const ProcessSpec& proc)
{
    detail::ChildLaunch launch;
    launch.executable = bytesOf(proc.executable);
    launch.argv.reserve(size_t(proc.arguments.size()) + 1);
    launch.argv.push_back(launch.executable);
    for (const QString& argument : proc.arguments) launch.argv.push_back(bytesOf(argument));
    if (proc.environment) {
        std::vector<std::string> environment;
        environment.reserve(size_t(proc.environment->size()));
        for (const QString& entry : *proc.environment) environment.push_back(bytesOf(entry));
        launch.environment = std::move(environment);
    }
    launch.workingDirectory = bytesOf(proc.workingDirectory);
    return launch;
}

}  // namespace

std::chrono::milliseconds ShellCommandRunner::resolveTimeout(std::optional<double> timeoutSeconds)
{
    double seconds = timeoutSeconds.value_or(kDefaultTimeoutSeconds);
    if (std::isnan(seconds)) seconds = kDefaultTimeoutSeconds;
    seconds = std::clamp(seconds, 0.0, kMaxTimeoutSeconds);
    return std::chrono::milliseconds(static_cast<long long>(std::llround(seconds * 1000.0)));
}

std::optional<ShellResult> ShellCommandRunner::runDetailed(const QString& commandLine,
                                                           std::optional<double> timeoutSeconds)
{
    assertOffMain("ShellCommandRunner::runDetailed");
    detail::ChildLaunch launch;
    launch.executable = "/bin/sh";
    launch.argv = {"/bin/sh", "-c", commandLine.toStdString()};
    launch.environment = detail::environmentWithPath(kFixedPath);
    return detail::runChild(launch, resolveTimeout(timeoutSeconds));
}

std::optional<ShellResult> ShellCommandRunner::runProcess(const ProcessSpec& proc, std::optional<double> timeoutSeconds)
{
    assertOffMain("ShellCommandRunner::runProcess");
    return detail::runChild(launchOf(proc), resolveTimeout(timeoutSeconds));
}

std::optional<ShellResult> ShellCommandRunner::runToCompletion(const ProcessSpec& proc)
{
    assertOffMain("ShellCommandRunner::runToCompletion");
    return detail::runChild(launchOf(proc), std::nullopt);
}

std::optional<ShellResult> ShellCommandRunner::runProcess(const ProcessSpec& proc, std::optional<double> timeoutSeconds,
                                                          const std::function<bool()>& isCancelled, ProcessStop* stop)
{
    assertOffMain("ShellCommandRunner::runProcess");
    return detail::runChild(launchOf(proc), resolveTimeout(timeoutSeconds), isCancelled, stop);
}

std::optional<ShellResult> ShellCommandRunner::runToCompletion(const ProcessSpec& proc,
                                                               const std::function<bool()>& isCancelled,
                                                               ProcessStop* stop)
{
    assertOffMain("ShellCommandRunner::runToCompletion");
    return detail::runChild(launchOf(proc), std::nullopt, isCancelled, stop);
}

// g++ 12 destroys a capturing lambda written inside a co_await expression twice (its captures are released
// twice), so the work is a named local here, and so is its awaiter.
Task<std::optional<ShellResult>> ShellCommandRunner::runDetailedAsync(QString commandLine,
                                                                      std::optional<double> timeoutSeconds)
{
    auto work = [commandLine, timeoutSeconds] { return runDetailed(commandLine, timeoutSeconds); };
    auto awaiter = runOffMain(QoS::utility, std::move(work));
    std::optional<ShellResult> result = co_await awaiter;
    co_return result;
}

Task<std::optional<ShellResult>> ShellCommandRunner::runProcessAsync(ProcessSpec proc,
                                                                     std::optional<double> timeoutSeconds)
{
    auto work = [proc, timeoutSeconds] { return runProcess(proc, timeoutSeconds); };
    auto awaiter = runOffMain(QoS::utility, std::move(work));
    std::optional<ShellResult> result = co_await awaiter;
    co_return result;
}

QString shellQuote(const QString& text)
{
    QString quoted;
    quoted.reserve(text.size() + 2);
    quoted += QLatin1Char('\'');
    for (const QChar c : text) {
        if (c == QLatin1Char('\''))
            quoted += QLatin1String("'\\''");
        else
            quoted += c;
    }
    quoted += QLatin1Char('\'');
    return quoted;
}

CommandRunning::~CommandRunning() = default;

std::optional<ShellResult> CommandRunning::runProcessCancellable(const ProcessSpec& proc, std::optional<double> timeout,
                                                                 const std::function<bool()>& isCancelled,
                                                                 ProcessStop* stop)
{
    (void)isCancelled;
    if (stop) *stop = ProcessStop::none;
    return runProcess(proc, timeout);
}

namespace {

class SystemCommandRunner final : public CommandRunning {
public:
    std::optional<ShellResult> runDetailed(const QString& line, std::optional<double> timeout) override
    {
        return ShellCommandRunner::runDetailed(line, timeout);
    }
    std::optional<ShellResult> runProcess(const ProcessSpec& proc, std::optional<double> timeout) override
    {
        return ShellCommandRunner::runProcess(proc, timeout);
    }
    std::optional<ShellResult> runProcessCancellable(const ProcessSpec& proc, std::optional<double> timeout,
                                                     const std::function<bool()>& isCancelled,
                                                     ProcessStop* stop) override
    {
        return ShellCommandRunner::runProcess(proc, timeout, isCancelled, stop);
    }
};

}  // namespace

CommandRunning& systemCommandRunner()
{
    static SystemCommandRunner runner;  // stateless
    return runner;
}

}  // namespace tc
