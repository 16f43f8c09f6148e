#include "cleanup/commands/command_runner.h"

#include "platform/path_text.h"
#include "cleanup/commands/command_history.h"
#include "cleanup/commands/directory_removal.h"
#include "cleanup/engine/folder_measure.h"
#include "core/format.h"
#include "core/logger.h"
#include "platform/clock.h"
#include "platform/defaults.h"
#include "platform/off_main.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/serial_offload.h"
#include "platform/serial_queue.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QUuid>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

namespace tc {

namespace {

using Config = std::shared_ptr<const CommandRunnerConfig>;

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

QStringList commandEnvironment(const QString& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PATH"), CommandRunner::commandPath(home));
    return env.toStringList();
}

// True when `folder` and every folder above it are folders only root or we can change (links resolved). A folder
// above it may be open to all when it is sticky (/tmp): nobody else can then rename or remove what is ours in it.
bool onlyOursToWrite(const QString& folder)
{
    char* resolved = ::realpath(QFile::encodeName(folder).constData(), nullptr);
    if (!resolved) return false;
    QByteArray path(resolved);
    ::free(resolved);
    const uid_t self = ::getuid();
    for (bool itself = true;; itself = false) {
        struct stat st {};
        if (::stat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
        if (st.st_uid != 0 && st.st_uid != self) return false;
        if ((st.st_mode & (S_IWGRP | S_IWOTH)) && (itself || !(st.st_mode & S_ISVTX))) return false;
        if (path == "/") return true;
        const qsizetype slash = path.lastIndexOf('/');
        path = slash <= 0 ? QByteArray("/") : path.left(slash);
    }
}

// Appended to stderr when the awaiting task was cancelled while the command ran.
constexpr const char* kCancelledText = "Command cancelled while running";

QString timeoutText(double seconds)
{
    return QStringLiteral("Command stopped after the time-out of %1 s").arg(fmt::fixed(seconds, 0));
}

// Starts the shell on `line` and waits for it (blocking, off the main thread).
CommandResult executeLine(const Config& config, const QString& id, const QString& line, const CancelProbe& cancelled)
{
    const auto start = std::chrono::steady_clock::now();
    CommandResult result;
    result.commandId = id;
    if (cancelled()) {
        result.exitCode = -1;
        result.stderrText = QStringLiteral("Cancelled before start");
        return result;
    }
    ProcessSpec proc;
    proc.executable = config->shell;
    proc.arguments = {QStringLiteral("-c"), line};
    proc.environment = commandEnvironment(config->home);
    ProcessStop stop = ProcessStop::none;
    const auto shell = config->runner
                           ? config->runner->runProcessCancellable(proc, config->timeoutSeconds, cancelled, &stop)
                           : std::nullopt;
    result.duration = secondsSince(start);
    if (!shell) {
        result.exitCode = -1;
        result.stderrText = QStringLiteral("Could not start %1").arg(config->shell);
        return result;
    }
    result.exitCode = shell->exitCode;
    result.success = shell->exitCode == 0;
    result.stdoutText = shell->stdoutText.trimmed();
    result.stderrText = shell->stderrText.trimmed();
    if (stop == ProcessStop::cancelled || stop == ProcessStop::timedOut) {
        const QString note =
            stop == ProcessStop::cancelled ? QString::fromLatin1(kCancelledText) : timeoutText(config->timeoutSeconds);
        result.exitCode = -1;
        result.success = false;
        result.stderrText = result.stderrText.isEmpty() ? note : result.stderrText + QLatin1Char('\n') + note;
    }
    return result;
}

CommandResult deletionResult(bool success, QString out, std::optional<DeletionProblem> problem, double duration)
{
    CommandResult r;
    r.commandId = QStringLiteral("delete");
    r.success = success;
    r.stdoutText = std::move(out);
    if (problem) r.stderrText = problem->text();
    r.deletionProblem = std::move(problem);
    r.exitCode = success ? 0 : 1;
    r.duration = duration;
    return r;
}

CommandResult deleteNow(const Config& config, const QString& path, bool recreate)
{
    const auto start = std::chrono::steady_clock::now();
    if (auto refusal = deletionRefusal(path, config->home)) return deletionResult(false, {}, std::move(refusal), 0);
    const QString clean = QDir::cleanPath(path);
    struct stat st {};
    if (::lstat(pathBytes(clean).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return deletionResult(false, {}, DeletionProblem{DeletionProblemKind::notAFolder, clean, 0}, 0);

    const qint64 size = allocatedTreeSize(clean);
    DeletionProblem problem;
    if (!removeTreeNoFollow(clean, config->home, nullptr, &problem))
        return deletionResult(false, {}, problem, secondsSince(start));
    if (recreate && !makeFolderPath(pathBytes(clean), 0755))
        return deletionResult(false, {}, DeletionProblem{DeletionProblemKind::createFailed, clean, 0},
                              secondsSince(start));
    const QString text =
        QStringLiteral("Deleted ") + fmt::byteCount(size, fmt::ByteStyle::file, fmt::kUnitMB | fmt::kUnitGB);
    return deletionResult(true, text, std::nullopt, secondsSince(start));
}

CommandResult refused(const QString& id)
{
    CommandResult r;
    r.commandId = id;
    r.exitCode = -1;
    r.stderrText = QString::fromLatin1(CommandRunner::kNotApproved);
    return r;
}

Task<CommandResult> runTask(Config config, std::shared_ptr<SerialQueue> historyQueue, ApprovedCommand requested)
{
    const ApprovedCommand* row = nullptr;
    for (const auto& candidate : config->table) {
        if (candidate.id == requested.id) {
            row = &candidate;  // the first row of an id is the one that counts
            break;
        }
    }
    if (!row) co_return refused(requested.id);
    const ApprovedCommand command = *row;  // the table's own line, never the caller's

    TesmirLogger::shared().info(LogCategory::scan, QStringLiteral("Executing command"),
                                LogMetadata{{QStringLiteral("command"), command.command}});
    auto work = [config, id = command.id, line = command.command](const CancelProbe& cancelled) {
        return executeLine(config, id, line, cancelled);
    };
    CommandResult result = co_await runOffMainCancellable(QoS::userInitiated, std::move(work));

    CommandRun entry;
    entry.id = fmt::uuidString(QUuid::createUuid());
    entry.timestamp = config->clock ? config->clock->now() : QDateTime::currentDateTimeUtc();
    entry.commandId = command.id;
    entry.commandName = command.name;
    entry.command = command.command;
    entry.result = result;
    auto record = [config, entry] {
        if (config->defaults) CommandHistory(*config->defaults).append(entry);
        return true;
    };
    const bool recorded = co_await onSerialQueue(historyQueue, std::move(record));
    (void)recorded;

    TesmirLogger::shared().info(LogCategory::scan, QStringLiteral("Command completed"),
                                LogMetadata{{QStringLiteral("exitCode"), QString::number(result.exitCode)},
                                            {QStringLiteral("duration"), fmt::fixed(result.duration, 2)}});
    co_return result;
}

Task<CommandResult> deleteTask(Config config, QString path, bool recreate)
{
    auto work = [config, path, recreate] { return deleteNow(config, path, recreate); };
    CommandResult result = co_await runOffMain(QoS::userInitiated, std::move(work));
    co_return result;
}

}  // namespace

QString CommandRunner::commandPath(const QString& home)
{
    QStringList folders{QStringLiteral("/home/linuxbrew/.linuxbrew/bin"),
                        QStringLiteral("/home/linuxbrew/.linuxbrew/sbin")};
    if (home.startsWith(QLatin1Char('/')))
        folders << home + QStringLiteral("/.linuxbrew/bin") << home + QStringLiteral("/.linuxbrew/sbin")
                << home + QStringLiteral("/.local/bin");
    folders << QStringLiteral("/usr/local/bin") << QStringLiteral("/usr/bin") << QStringLiteral("/bin")
            << QStringLiteral("/usr/local/sbin") << QStringLiteral("/usr/sbin") << QStringLiteral("/sbin");
    QStringList kept;
    for (const QString& folder : folders)
        if (onlyOursToWrite(folder)) kept << folder;
    return kept.join(QLatin1Char(':'));
}

CommandRunnerConfig CommandRunnerConfig::system()
{
    CommandRunnerConfig c;
    c.defaults = &UserDefaults::standard();
    c.runner = &systemCommandRunner();
    c.clock = &Clock::system();
    c.home = Paths::system().home();
    return c;
}

CommandRunner::CommandRunner(CommandRunnerConfig config)
    : config_(std::make_shared<const CommandRunnerConfig>(std::move(config))),
      historyQueue_(std::make_shared<SerialQueue>(QStringLiteral("com.tesmircontrol.commandrunner"), QoS::defaultQoS))
{}

CommandRunner::~CommandRunner() = default;

CommandRunner& CommandRunner::shared()
{
    static CommandRunner runner(CommandRunnerConfig::system());
    return runner;
}

Task<CommandResult> CommandRunner::run(ApprovedCommand command) const
{
    return runTask(config_, historyQueue_, std::move(command));
}

Task<CommandResult> CommandRunner::deleteDirectory(QString path, bool recreate) const
{
    return deleteTask(config_, std::move(path), recreate);
}

qint64 CommandRunner::directorySize(const QString& path) { return allocatedTreeSize(path); }

std::vector<CommandRun> CommandRunner::loadHistory() const
{
    if (!config_->defaults) return {};
    return CommandHistory(*config_->defaults).load();
}

}  // namespace tc
