#pragma once

// Telemetry and reports for the widget tests and the screenshots.

#include "tests/ui_screens/screen_fixtures.h"

namespace tc::test {

// Yellow disk, red memory with an interpretation, cause and actions, green CPU and an unknown battery.
inline std::vector<DomainReport> problemReports()
{
    auto disk = report(Domain::disk, DomainStatus::yellow, QStringLiteral("Free space is getting low"),
                       {metric("diag.disk.freeSpace", QStringLiteral("38.2 GB")), metric("x", QStringLiteral("82 %"))});
    disk.diagnostic.certainty = DiagnosticCertainty::high;
    auto memory = report(Domain::memory, DomainStatus::red, QStringLiteral("Memory is under heavy pressure"),
                         {metric("y", QStringLiteral("14.1 GB"))});
    memory.diagnostic.interpretation = QStringLiteral("Applications are competing for memory and the system swaps.");
    memory.diagnostic.possibleCause = QStringLiteral("Two browsers with many tabs are open.");
    memory.diagnostic.certainty = DiagnosticCertainty::medium;
    ActionSuggestion quit;
    quit.title = QStringLiteral("Quit the browser you are not using");
    quit.detail = QStringLiteral("Frees memory at once.");
    quit.impact = SimulationImpact{std::nullopt, 2.34, std::nullopt};
    quit.requiresConfirmation = true;
    ActionSuggestion clean;
    clean.title = QStringLiteral("Clear the download cache");
    clean.detail = QStringLiteral("Old installers can go.");
    clean.impact = SimulationImpact{12.34, std::nullopt, std::nullopt};
    memory.actions = {quit, clean};
    auto cpu = report(Domain::cpu, DomainStatus::green, QStringLiteral("The processor is mostly idle"),
                      {metric("diag.cpu.loadAvg1m", QStringLiteral("1.25"))});
    auto apps = report(Domain::apps, DomainStatus::yellow, QStringLiteral("14 applications are running"),
                       {metric("diag.apps.running", QStringLiteral("14"))});
    auto battery = report(Domain::battery, DomainStatus::unknown, QStringLiteral("No battery was found"));
    return {disk, memory, cpu, apps, battery};
}

// Applications: two heavy, one elevated, an idle one, this application itself, and background processes.
inline dashboard::SnapshotMap busySnapshots(const QDateTime& now)
{
    MemoryTelemetry memory;
    memory.totalBytes = 17179869184;
    memory.usedBytes = 13958643712;
    memory.pressureLevel = MemoryPressureLevel::warn;
    memory.topProcesses = {process(101, "Browser", 1450, "MB"),     process(102, "Design Studio", 720, "MB"),
                           process(103, "Mail", 310, "MB"),         process(900, "indexer", 260, "MB"),
                           process(901, "sound-server", 120, "MB"), process(104, "Notes", 90, "MB"),
                           process(105, "TesmirControl", 80, "MB")};
    CPUTelemetry cpu;
    cpu.load1 = 5.2;
    cpu.coreCount = 8;
    cpu.topProcesses = {process(101, "Browser", 37.4, "%"), process(102, "Design Studio", 12.6, "%"),
                        process(900, "indexer", 4.2, "%"), process(104, "Notes", 0.2, "%")};
    AppsTelemetry apps;
    apps.runningApps = {app("Browser", QStringLiteral("org.example.Browser"), 101, now.addSecs(-3 * 3600 - 600)),
                        app("Design Studio", QStringLiteral("org.example.Design"), 102, now.addSecs(-1500)),
                        app("Mail", QStringLiteral("org.example.Mail"), 103, now.addSecs(-7200)),
                        app("Notes", QStringLiteral("org.example.Notes"), 104, now.addSecs(-5 * 3600)),
                        app("TesmirControl", QStringLiteral("com.tesmir.control"), 105, now.addSecs(-600))};
    return {{Domain::memory, memory}, {Domain::cpu, cpu}, {Domain::apps, apps}};
}

}  // namespace tc::test
