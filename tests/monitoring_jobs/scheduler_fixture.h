#pragma once

#include "jobs_test_util.h"

#include "core/logger.h"
#include "monitoring/scheduler/job_scheduler.h"
#include "monitoring/scheduler/systemd_user_agent.h"
#include "monitoring/scheduler/scheduler_services.h"
#include "platform/defaults.h"
#include "tests/support/fake_command_runner.h"
#include "tests/support/manual_clock.h"

#include "core/format.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFile>

#include <map>
#include <memory>
#include <set>
#include <vector>

namespace tc::test {

class FakeTaskRunner : public ScheduledTaskRunning {
public:
    bool startTaskWork(ScheduledTaskKind kind) override
    {
        started.push_back(kind);
        if (onStart) onStart(kind);
        return !unwired.count(kind);
    }
    std::set<ScheduledTaskKind> unwired;  // kinds that start nothing
    std::optional<QDateTime> lastScanDate(ScheduledTaskKind kind) const override
    {
        auto it = storeDates.find(kind);
        if (it == storeDates.end()) return std::nullopt;
        return it->second;
    }
    std::vector<ScheduledTaskKind> started;
    std::map<ScheduledTaskKind, QDateTime> storeDates;
    std::function<void(ScheduledTaskKind)> onStart;
};

class FakeFullDiskAccess : public SchedulerFullDiskAccess {
public:
    bool hasFullDiskAccess() override
    {
        ++probes;
        return granted;
    }
    bool granted = true;
    int probes = 0;
};

// A scheduler over temporary defaults, a manual clock, an in-memory log, a fake command runner and a
// temporary unit folder whose runtime folder has a user bus and service manager.
class SchedulerFixture : public ::testing::Test {
public:
    SchedulerFixture()
    {
        QDir().mkpath(dir.file("run/systemd"));
        QFile bus(dir.file("run/bus"));
        bus.open(QIODevice::WriteOnly);
        QFile exeFile(exe);
        exeFile.open(QIODevice::WriteOnly);
        defaults.setProblemReporter([](const QString&) {});
    }
    ~SchedulerFixture() override
    {
        scheduler.reset();
        // Let queued agent reports and progress events drain while everything still exists.
        pumpFor(10);
    }

    JobScheduler& make()
    {
        scheduler = std::make_unique<JobScheduler>(JobScheduler::Services{defaults, clock, logger, *center, tasks, fda,
                                                                          agent, [this] { return exe; }, lockFolder()});
        return *scheduler;
    }

    // Messages of the log so far (oldest first), optionally of one level only.
    QStringList messages(std::optional<LogLevel> level = std::nullopt) const
    {
        QStringList out;
        for (const LogEntry& e : logger.recentLogs(1000)) {
            if (e.message == QLatin1String("Tesmir Logger initialized")) continue;
            if (!level || e.level == *level) out.append(e.message);
        }
        return out;
    }
    std::optional<LogEntry> lastEntry(const QString& message) const
    {
        std::optional<LogEntry> found;
        for (const LogEntry& e : logger.recentLogs(1000))
            if (e.message == message) found = e;
        return found;
    }

    // Where the scheduler keeps the kinds' lock files.
    QString lockFolder() const { return dir.file("run/TesmirControl"); }

    void storeSchedules(const QByteArray& json) { defaults.setData(JobScheduler::kStoreKey, json); }
    QJsonObject storedSchedules() const
    {
        const auto bytes = defaults.dataValue(JobScheduler::kStoreKey);
        return bytes ? QJsonDocument::fromJson(*bytes).object() : QJsonObject();
    }
    static QByteArray scheduleJson(const char* kind, const char* interval, std::optional<double> lastRun,
                                   bool runOnLaunch = false)
    {
        QJsonObject o{{"runOnLaunch", runOnLaunch}, {"interval", interval}};
        if (lastRun) o.insert("lastRun", *lastRun);
        return QJsonDocument(QJsonObject{{kind, o}}).toJson(QJsonDocument::Compact);
    }
    double refSeconds(std::chrono::seconds ago) const
    {
        return fmt::toReferenceSeconds(clock.now()) - double(ago.count());
    }

    void scriptSystemctl(const QStringList& args, int exitCode)
    {
        runner.scriptProcess(LaunchAgent::systemctlProgram(), args,
                             FakeCommandRunner::result("", exitCode, exitCode ? "boom" : ""));
    }
    QStringList systemctlCalls() const
    {
        QStringList out;
        for (const auto& c : runner.calls()) {
            EXPECT_TRUE(c.isProcess);
            EXPECT_EQ(c.proc.executable, LaunchAgent::systemctlProgram());
            EXPECT_EQ(c.timeout, std::optional<double>(30.0));
            out.append(c.proc.arguments.join(' '));
        }
        return out;
    }

    TempDir dir;
    ManualClock clock{utc("2025-03-01T10:00:00Z")};
    UserDefaults defaults{dir.file("config/defaults.json")};
    TesmirLogger logger{QString(), clock};
    std::shared_ptr<JobCenter> center = JobCenter::create(clock);
    FakeTaskRunner tasks;
    FakeFullDiskAccess fda;
    FakeCommandRunner runner;
    LaunchAgent agent{dir.file("units"), dir.file("run"), runner};
    QString exe = dir.file("Tesmir Control");
    std::unique_ptr<JobScheduler> scheduler;
};

}  // namespace tc::test
