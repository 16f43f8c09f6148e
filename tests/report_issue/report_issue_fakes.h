#pragma once

// Fake services for the problem-report form: a bundle source that answers at once or when told, a zip exporter,
// a revealer, a URL opener and a support service with a scripted result; every call is recorded.

#include "ui/screens/support/report_issue_model.h"

#include <deque>

namespace tc::test {

class FakeReportIssueServices : public ReportIssueServices {
public:
    struct Sent {
        QString name, email, reason, message;
        std::optional<QString> diagnosticInfo;
    };

    DiagnosticBundle bundle = [] {
        DiagnosticBundle b;
        b.macOSVersion = QStringLiteral("Debian GNU/Linux 12 (bookworm)");
        b.hardwareModel = QStringLiteral("ThinkPad X1");
        b.tesmirVersion = QStringLiteral("1.2");
        b.tesmirBuild = QStringLiteral("42");
        b.activeProfileName = QStringLiteral("Developer");
        b.bundleCreatedAt = QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC);
        return b;
    }();
    bool holdBundles = false;  // answers wait for releaseBundles()
    std::deque<std::function<void(std::shared_ptr<const DiagnosticBundle>)>> pendingBundles;
    int bundlesCollected = 0;

    std::optional<QString> zipPath = QStringLiteral("/tmp/private/TesmirDiagnostic_1.zip");
    std::vector<QString> zipped;  // the version of each exported bundle
    std::vector<QString> revealed;
    std::vector<QUrl> opened;
    bool openSucceeds = true;

    std::optional<SendEmailResult> result = SendEmailResult(SendEmailResponse{true, {}, {}, {}, {}});
    bool holdSends = false;
    std::function<void(SendEmailResult)> pendingSend;
    std::vector<Sent> sent;
    bool configured = true;
    QString address = QStringLiteral("help@support.example");

    void collectBundle(std::function<void(std::shared_ptr<const DiagnosticBundle>)> done) override
    {
        ++bundlesCollected;
        if (holdBundles) {
            pendingBundles.push_back(std::move(done));
            return;
        }
        done(std::make_shared<const DiagnosticBundle>(bundle));
    }
    void releaseBundles()
    {
        while (!pendingBundles.empty()) {
            auto done = std::move(pendingBundles.front());
            pendingBundles.pop_front();
            done(std::make_shared<const DiagnosticBundle>(bundle));
        }
    }
    void exportZip(std::shared_ptr<const DiagnosticBundle> b, std::function<void(std::optional<QString>)> done) override
    {
        zipped.push_back(b->tesmirVersion);
        done(zipPath);
    }
    void reveal(const QString& path) override { revealed.push_back(path); }
    void openUrl(const QUrl& url, std::function<void(std::optional<QString>)> done) override
    {
        opened.push_back(url);
        done(openSucceeds ? std::nullopt : std::optional<QString>(QStringLiteral("(xdg-open ended with status 3)")));
    }
    void send(const QString& name, const QString& email, const QString& reason, const QString& message,
              const std::optional<QString>& diagnosticInfo, std::function<void(SendEmailResult)> done) override
    {
        sent.push_back({name, email, reason, message, diagnosticInfo});
        if (holdSends) {
            pendingSend = std::move(done);
            return;
        }
        done(*result);
    }
    bool isConfigured() const override { return configured; }
    QString fallbackAddress() const override { return address; }
};

}  // namespace tc::test
