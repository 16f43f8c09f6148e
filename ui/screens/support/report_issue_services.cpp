#include "ui/screens/support/report_issue_services.h"

#include "core/l10n.h"
#include "core/logger.h"
#include "diagnosis/diagnostics/diagnostic_support.h"
#include "platform/async.h"
#include "platform/clock.h"
#include "platform/detached_start.h"
#include "platform/main_executor.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/reveal.h"
#include "reporting/reporting_services.h"

namespace tc {

SystemReportIssueServices::SystemReportIssueServices(ReportingServices& reporting, FileRevealing& revealer)
    : reporting_(reporting), revealer_(revealer)
{}

SystemReportIssueServices& SystemReportIssueServices::shared()
{
    static SystemReportIssueServices* services =
        new SystemReportIssueServices(ReportingServices::shared(), systemFileRevealer());
    return *services;
}

void SystemReportIssueServices::collectBundle(std::function<void(std::shared_ptr<const DiagnosticBundle>)> done)
{
    const TaskHandle<DiagnosticBundle> handle = spawn(collectSystemDiagnosticBundle());
    handle.onFinished([handle, done = std::move(done)] {
        const std::optional<DiagnosticBundle> bundle = handle.result();
        done(bundle ? std::make_shared<const DiagnosticBundle>(*bundle) : nullptr);
    });
}

void SystemReportIssueServices::exportZip(std::shared_ptr<const DiagnosticBundle> bundle,
                                          std::function<void(std::optional<QString>)> done)
{
    const QString dir = Paths::system().privateTempDir();
    const TaskHandle<std::optional<QString>> handle = spawn(exportDiagnosticBundle(
        std::move(bundle), dir, dir, &systemCommandRunner(), &Clock::system(), &TesmirLogger::shared()));
    handle.onFinished([handle, done = std::move(done)] {
        const std::optional<std::optional<QString>> archive = handle.result();
        done(archive ? *archive : std::nullopt);
    });
}

void SystemReportIssueServices::reveal(const QString& path)
{
    FileRevealing* revealer = &revealer_;
    dispatchGlobal(QoS::userInitiated, [revealer, path] { revealer->reveal(path); });
}

void SystemReportIssueServices::openUrl(const QUrl& url, std::function<void(std::optional<QString>)> done)
{
    // xdg-open hands the address to the desktop's handler and ends with a status that says whether one took it; a
    // handler it waits for (a mail program started for the message) is left running, never stopped.
    auto finish = [done = std::move(done)](DetachedOutcome outcome) {
        std::optional<QString> failure;
        if (!outcome.started)
            failure = L10n::string(QStringLiteral("reportIssue.xdgOpenNotStarted"));
        else if (outcome.exitCode && *outcome.exitCode != 0)
            failure = L10n::format(QStringLiteral("reportIssue.xdgOpenStatus"), {L10n::arg(*outcome.exitCode)});
        MainExecutor::post([done, failure] { done(failure); });
    };
    startDetachedProgramWatched(QStringLiteral("/usr/bin/xdg-open"), {url.toString(QUrl::FullyEncoded)},
                                std::chrono::seconds(5), std::move(finish));
}

void SystemReportIssueServices::send(const QString& name, const QString& email, const QString& reason,
                                     const QString& message, const std::optional<QString>& diagnosticInfo,
                                     std::function<void(SendEmailResult)> done)
{
    reporting_.email->send(name, email, reason, message, diagnosticInfo, std::move(done));
}

bool SystemReportIssueServices::isConfigured() const { return reporting_.auth->isConfigured(); }

QString SystemReportIssueServices::fallbackAddress() const { return reporting_.settings.fallbackAddress; }

std::optional<QString> SystemReportIssueServices::serviceHost() const
{
    if (!reporting_.settings.endpoint || reporting_.settings.endpoint->host().isEmpty()) return std::nullopt;
    return reporting_.settings.endpoint->host();
}

}  // namespace tc
