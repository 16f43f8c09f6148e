#include "monitoring/scheduler/systemd_user_agent.h"

#include "platform/path_text.h"
#include "core/l10n.h"
#include "platform/paths.h"
#include "platform/process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>

namespace tc {

namespace {

const QString kErrMissingExecutable = QStringLiteral("LaunchAgentError.missingExecutable");
const QString kErrUnsafePath = QStringLiteral("LaunchAgentError.unsafePath");
const QString kErrWriteFailed = QStringLiteral("LaunchAgentError.writeFailed");
const QString kErrUnavailable = QStringLiteral("LaunchAgentError.unavailable");
const QString kErrCommandFailed = QStringLiteral("LaunchAgentError.commandFailed");
const QString kErrRemoveFailed = QStringLiteral("LaunchAgentError.removeFailed");

bool hasControlCharacter(const QString& text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7f || (u >= 0x80 && u < 0xa0) || u == 0x2028 || u == 0x2029) return true;
    }
    return false;
}

bool writeUnit(const QString& path, const QString& text)
{
    if (!writeFileAtomically(path, text.toUtf8())) return false;
    return ::chmod(pathBytes(path).constData(), 0644) == 0;
}

}  // namespace

LaunchAgent::LaunchAgent(QString unitDir, QString runtimeDir, CommandRunning& runner, QString label,
                         Environment environment)
    : unitDir_(std::move(unitDir)), runtimeDir_(std::move(runtimeDir)), runner_(runner), label_(std::move(label)),
      environment_(std::move(environment))
{}

QString LaunchAgent::systemctlProgram(const std::function<bool(const QString&)>& isExecutable)
{
    const auto executable = [&](const QString& path) {
        return isExecutable ? isExecutable(path) : QFileInfo(path).isExecutable();
    };
    for (const char* candidate : {kSystemctl, kSystemctlFallback}) {
        if (executable(QString::fromLatin1(candidate))) return QString::fromLatin1(candidate);
    }
    return QString::fromLatin1(kSystemctl);
}

std::optional<QString> LaunchAgent::environmentAssignment(const QString& name, const QString& value)
{
    static const QRegularExpression& validName = *new QRegularExpression(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!validName.match(name).hasMatch() || hasControlCharacter(value)) return std::nullopt;
    QString quoted;
    quoted.reserve(value.size() + name.size() + 4);
    for (const QChar c : name + QLatin1Char('=') + value) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"')) {
            quoted += QLatin1Char('\\');
            quoted += c;
        } else if (c == QLatin1Char('%')) {
            quoted += QStringLiteral("%%");
        } else {
            quoted += c;
        }
    }
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString LaunchAgent::servicePath() const { return QDir(unitDir_).filePath(serviceName()); }
QString LaunchAgent::timerPath() const { return QDir(unitDir_).filePath(timerName()); }

std::optional<QString> LaunchAgent::execStart(const QString& executable)
{
    if (executable.isEmpty() || !executable.startsWith(QLatin1Char('/')) || hasControlCharacter(executable))
        return std::nullopt;
    QString quoted;
    quoted.reserve(executable.size() + 8);
    for (const QChar c : executable) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"')) {
            quoted += QLatin1Char('\\');
            quoted += c;
        } else if (c == QLatin1Char('%')) {
            quoted += QStringLiteral("%%");
        } else if (c == QLatin1Char('$')) {
            quoted += QStringLiteral("$$");
        } else {
            quoted += c;
        }
    }
    return QLatin1Char('"') + quoted + QStringLiteral("\" ") + QString::fromLatin1(kRunScheduledJobsSwitch);
}

std::optional<QString> LaunchAgent::serviceUnit(const QString& executable) const
{
    const auto exec = execStart(executable);
    if (!exec) return std::nullopt;
    QString environment;
    for (const auto& [name, value] : environment_) {
        const auto assignment = environmentAssignment(name, value);
        if (!assignment) return std::nullopt;
        environment += QStringLiteral("Environment=") + *assignment + QLatin1Char('\n');
    }
    return QStringLiteral("[Unit]\n"
                          "Description=TesmirControl scheduled maintenance tasks\n"
                          "\n"
                          "[Service]\n"
                          "Type=oneshot\n"
                          "%1"
                          "ExecStart=%2\n"
                          "TimeoutStartSec=300\n")
        .arg(environment, *exec);
}

QString LaunchAgent::timerUnit() const
{
    return QStringLiteral("[Unit]\n"
                          "Description=Run TesmirControl scheduled maintenance tasks every hour\n"
                          "\n"
                          "[Timer]\n"
                          "OnActiveSec=3600\n"
                          "OnUnitActiveSec=3600\n"
                          "Unit=%1\n"
                          "\n"
                          "[Install]\n"
                          "WantedBy=timers.target\n")
        .arg(serviceName());
}

AgentAvailability LaunchAgent::availability() const
{
    if (runtimeDir_.isEmpty() || !QFileInfo::exists(QDir(runtimeDir_).filePath(QStringLiteral("bus"))))
        return {false, L10n::string(QStringLiteral("jobs.schedule.background.noUserBus"))};
    if (!QFileInfo(QDir(runtimeDir_).filePath(QStringLiteral("systemd"))).isDir())
        return {false, L10n::string(QStringLiteral("jobs.schedule.background.noServiceManager"))};
    return {};
}

bool LaunchAgent::hasUnitFiles() const { return QFileInfo::exists(servicePath()) || QFileInfo::exists(timerPath()); }

bool LaunchAgent::isInstalledFor(const QString& executable) const
{
    if (!QFileInfo::exists(timerPath())) return false;
    QFile service(servicePath());
    if (!service.open(QIODevice::ReadOnly)) return false;
    const auto expected = serviceUnit(executable);
    return expected && QString::fromUtf8(service.readAll()) == *expected;
}

QStringList LaunchAgent::disableArguments() const
{
    return {QStringLiteral("--user"), QStringLiteral("disable"), QStringLiteral("--now"), timerName()};
}
QStringList LaunchAgent::enableArguments() const
{
    return {QStringLiteral("--user"), QStringLiteral("enable"), QStringLiteral("--now"), timerName()};
}
QStringList LaunchAgent::daemonReloadArguments() { return {QStringLiteral("--user"), QStringLiteral("daemon-reload")}; }

std::optional<QString> LaunchAgent::systemctl(const QStringList& args) const
{
    ProcessSpec proc;
    proc.executable = systemctlProgram();
    proc.arguments = args;
    const auto result = runner_.runProcess(proc, kCommandTimeoutSeconds);
    const QString line = QStringLiteral("systemctl ") + args.join(QLatin1Char(' '));
    if (!result) return line + QStringLiteral(": could not be started");
    if (result->exitCode == -1) return line + QStringLiteral(": timed out");
    if (result->exitCode != 0) {
        QString text = line + QStringLiteral(": exit status ") + QString::number(result->exitCode);
        const QString err = result->stderrText.trimmed();
        if (!err.isEmpty()) text += QStringLiteral(": ") + err;
        return text;
    }
    return std::nullopt;
}

AgentOutcome LaunchAgent::install(const QString& executable) const
{
    if (executable.isEmpty() || !QFileInfo(executable).isFile())
        return AgentOutcome::failure(kErrMissingExecutable,
                                     QStringLiteral("The application's executable could not be found."));
    const auto service = serviceUnit(executable);
    if (!service)
        return AgentOutcome::failure(kErrUnsafePath,
                                     QStringLiteral("The executable's path cannot be written into a service unit."));
    const AgentAvailability avail = availability();
    if (!avail.available) return AgentOutcome::failure(kErrUnavailable, avail.reason);

    if (unitDir_.isEmpty() || !QDir().mkpath(unitDir_))
        return AgentOutcome::failure(kErrWriteFailed, QStringLiteral("Could not create ") + unitDir_);
    if (!writeUnit(servicePath(), *service))
        return AgentOutcome::failure(kErrWriteFailed, QStringLiteral("Could not write ") + servicePath());
    if (!writeUnit(timerPath(), timerUnit()))
        return AgentOutcome::failure(kErrWriteFailed, QStringLiteral("Could not write ") + timerPath());

    (void)systemctl(disableArguments());  // an older copy may be active; usually there is none
    if (auto problem = systemctl(daemonReloadArguments())) return AgentOutcome::failure(kErrCommandFailed, *problem);
    if (auto problem = systemctl(enableArguments())) return AgentOutcome::failure(kErrCommandFailed, *problem);
    return {};
}

AgentOutcome LaunchAgent::remove() const
{
    const bool hadUnits = hasUnitFiles();
    const bool managerReachable = availability().available;
    AgentOutcome outcome;
    if (managerReachable) {
        const auto problem = systemctl(disableArguments());
        // Disabling a timer that was never installed fails too; that is no error. Otherwise the timer may
        // still be enabled: its files stay, so that it neither runs a missing unit nor is lost track of.
        if (problem && hadUnits) return AgentOutcome::failure(kErrCommandFailed, *problem);
    }
    for (const QString& path : {servicePath(), timerPath()}) {
        QFile file(path);
        if (file.exists() && !file.remove() && outcome.ok)
            outcome = AgentOutcome::failure(kErrRemoveFailed, QStringLiteral("Could not delete ") + path);
    }
    if (managerReachable) (void)systemctl(daemonReloadArguments());
    return outcome;
}

}  // namespace tc
