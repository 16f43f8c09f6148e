#pragma once

// The report form's services in the running application: the diagnostic bundle of this process (collected off
// the UI thread), its zip in the private temporary folder, the file manager's reveal, the desktop's URL opener
// and the shared support services.

#include "ui/screens/support/report_issue_model.h"

namespace tc {

class FileRevealing;
struct ReportingServices;

class SystemReportIssueServices final : public ReportIssueServices {
public:
    SystemReportIssueServices(ReportingServices& reporting, FileRevealing& revealer);
    static SystemReportIssueServices& shared();

    void collectBundle(std::function<void(std::shared_ptr<const DiagnosticBundle>)> done) override;
    void exportZip(std::shared_ptr<const DiagnosticBundle> bundle,
                   std::function<void(std::optional<QString>)> done) override;
    void reveal(const QString& path) override;
    void openUrl(const QUrl& url, std::function<void(std::optional<QString> failure)> done) override;
    void send(const QString& name, const QString& email, const QString& reason, const QString& message,
              const std::optional<QString>& diagnosticInfo, std::function<void(SendEmailResult)> done) override;
    bool isConfigured() const override;
    QString fallbackAddress() const override;
    std::optional<QString> serviceHost() const override;

private:
    ReportingServices& reporting_;
    FileRevealing& revealer_;
};

}  // namespace tc
