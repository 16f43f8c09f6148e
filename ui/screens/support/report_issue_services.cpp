#include "ui/screens/support/report_issue_services.h"

#include "core/logger.h"
#include "diagnosis/diagnostics/diagnostic_support.h"
#include "platform/async.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/reveal.h"
#include "reporting/reporting_services.h"

#include <QDesktopServices>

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

bool SystemReportIssueServices::openUrl(const QUrl& url) { return QDesktopServices::openUrl(url); }

void SystemReportIssueServices::send(const QString& name, const QString& email, const QString& reason,
                                     const QString& message, const std::optional<QString>& diagnosticInfo,
                                     std::function<void(SendEmailResult)> done)
{
    reporting_.email->send(name, email, reason, message, diagnosticInfo, std::move(done));
}

bool SystemReportIssueServices::isConfigured() const { return reporting_.auth->isConfigured(); }

QString SystemReportIssueServices::fallbackAddress() const { return reporting_.settings.fallbackAddress; }

}  // namespace tc
