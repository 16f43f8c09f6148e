// Interim core smoke: proves the foundation works end to end until the application shell exists.
#include "core/logger.h"
#include "core/reports.h"
#include "core/format.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/async.h"
#include "telemetry/live_telemetry_provider.h"

#include <QCoreApplication>
#include <QJsonObject>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::puts("TesmirControl core smoke: the application shell is not built yet.");

    auto& logger = tc::TesmirLogger::shared();
    logger.info(tc::LogCategory::app, QStringLiteral("Core smoke started"));
    logger.error(tc::LogCategory::app, QStringLiteral("Core smoke check entry"),
                 tc::ErrorInfo{QStringLiteral("SmokeCheck"), QStringLiteral("written on purpose to prove logs.json")});

    const auto& folder = tc::ReportsFolder::system();
    const QString reportPath = folder.fileURL(QStringLiteral("smoke"));
    QJsonObject report;
    report.insert(QStringLiteral("createdAt"), tc::fmt::isoDate(tc::Clock::system().now()));
    report.insert(QStringLiteral("message"), QStringLiteral("core smoke"));
    const bool written = folder.write(reportPath, report);

    const auto entries = logger.recentLogs(10);  // waits for the logger's queue, so logs.json is written
    for (const auto& e : entries)
        std::printf("  [%s] %s %s\n", tc::label(e.level).toUtf8().constData(),
                    tc::label(e.category).toUtf8().constData(), e.message.toUtf8().constData());
    std::printf("Log file:       %s\n", logger.logsFilePath().toUtf8().constData());
    std::printf("Reports folder: %s\n", folder.directory().toUtf8().constData());
    std::printf("Report written: %s (%s)\n", reportPath.toUtf8().constData(), written ? "ok" : "failed");

    // One real telemetry pass of all eight domains.
    tc::LiveTelemetryProvider provider;
    auto pass = tc::spawn(provider.fetchSnapshots());
    pass.onFinished([&app] { app.quit(); });
    app.exec();
    if (auto snapshots = pass.result()) std::printf("%s\n", tc::describePass(*snapshots).toUtf8().constData());
    return written ? 0 : 1;
}
