// The applications' processor time over the last hours, from the process tables of the telemetry passes.

#include "telemetry/linux/application_cpu_history.h"

#include <gtest/gtest.h>

using namespace tc;
using namespace std::chrono_literals;

namespace {

constexpr qint64 kTicks = 100;  // clock ticks per second

ProcEntry process(qint32 pid, quint64 start, quint64 ticks)
{
    ProcEntry e;
    e.pid = pid;
    e.startTicks = start;
    e.userTicks = ticks / 2;
    e.systemTicks = ticks - ticks / 2;
    return e;
}

ProcessTable tableOf(std::vector<ProcEntry> processes)
{
    std::sort(processes.begin(), processes.end(), [](const ProcEntry& a, const ProcEntry& b) { return a.pid < b.pid; });
    ProcessTable t;
    t.processes = std::move(processes);
    return t;
}

RunningApplication
application(const char* id, const char* name, std::vector<qint32> pids,
            RunningApplication::ActivationPolicy policy = RunningApplication::ActivationPolicy::regular)
{
    RunningApplication a;
    a.pid = pids.front();
    a.pids = std::move(pids);
    a.localizedName = QString::fromLatin1(name);
    if (id) a.bundleIdentifier = QString::fromLatin1(id);
    a.activationPolicy = policy;
    return a;
}

const QDateTime kStart(QDate(2026, 6, 1), QTime(8, 0), Qt::UTC);

double secondsOf(const ApplicationCpuWindow& w, const QString& id)
{
    for (const ApplicationCpuUse& u : w.applications)
        if (u.id == id) return u.cpuSeconds;
    return -1;
}

}  // namespace

// What each application's processes gained between passes counts; what they used before the first pass does not,
// and a process that appeared since the previous pass counts with all of its time.
TEST(ApplicationCpuHistory, CountsTheTimeGainedBetweenPasses)
{
    ApplicationCpuHistory history;
    const RunningApplications apps{
        application("org.example.Browser", "Browser", {10, 11}), application(nullptr, "Editor", {20}),
        application("org.example.Tray", "Tray", {30}, RunningApplication::ActivationPolicy::accessory)};
    history.record(tableOf({process(10, 5, 50000), process(11, 6, 1000), process(20, 7, 300), process(30, 8, 900)}),
                   apps, kStart, kTicks);
    EXPECT_TRUE(history.usage(12h, kStart).applications.empty());

    // A minute on: the browser's two processes gained 30 s and 5 s, a new renderer (pid 12) 20 s in all.
    RunningApplications later = apps;
    later[0].pids = {10, 11, 12};
    history.record(tableOf({process(10, 5, 53000), process(11, 6, 1500), process(12, 90, 2000), process(20, 7, 300),
                            process(30, 8, 5000)}),
                   later, kStart.addSecs(60), kTicks);
    ApplicationCpuWindow w = history.usage(12h, kStart.addSecs(60));
    EXPECT_DOUBLE_EQ(w.watchedSeconds, 60);
    ASSERT_EQ(w.applications.size(), 1u);  // the editor used nothing; the tray is no regular application
    EXPECT_EQ(w.applications[0].id, "org.example.Browser");
    EXPECT_EQ(w.applications[0].name, "Browser");
    EXPECT_EQ(w.applications[0].bundleIdentifier, QStringLiteral("org.example.Browser"));
    EXPECT_DOUBLE_EQ(w.applications[0].cpuSeconds, 55);

    // A pid taken by another process: the newcomer counts from zero, the old reading is not subtracted.
    history.record(tableOf({process(10, 5, 53000), process(20, 500, 700)}), apps, kStart.addSecs(120), kTicks);
    w = history.usage(12h, kStart.addSecs(120));
    EXPECT_DOUBLE_EQ(secondsOf(w, "Editor"), 7);  // the editor has no desktop-entry id: known by its name
    EXPECT_DOUBLE_EQ(secondsOf(w, "org.example.Browser"), 55);

    // Nothing ran: the same answer on every refresh.
    history.record(tableOf({process(10, 5, 53000), process(20, 500, 700)}), apps, kStart.addSecs(150), kTicks);
    EXPECT_EQ(history.usage(12h, kStart.addSecs(150)), history.usage(12h, kStart.addSecs(150)));
    EXPECT_EQ(history.usage(12h, kStart.addSecs(150)).applications, w.applications);
    // A counter that went down (never in practice) counts nothing.
    history.record(tableOf({process(10, 5, 100), process(20, 500, 700)}), apps, kStart.addSecs(180), kTicks);
    EXPECT_DOUBLE_EQ(secondsOf(history.usage(12h, kStart.addSecs(180)), "org.example.Browser"), 55);
}

// The window decides what counts: use older than the window is left out, and after a day it is forgotten.
TEST(ApplicationCpuHistory, WindowsOfTwelveAndTwentyFourHours)
{
    ApplicationCpuHistory history;
    const RunningApplications apps{application("org.example.Build", "Build", {10}),
                                   application("org.example.Chat", "Chat", {20})};
    quint64 build = 0;
    quint64 chat = 0;
    // One pass every 15 minutes for 30 hours: the build uses 6 s a pass for its first 15 hours, the chat 3 s
    // throughout.
    for (int pass = 0; pass <= 120; ++pass) {
        if (pass <= 60) build += 600;
        chat += 300;
        history.record(tableOf({process(10, 1, build), process(20, 2, chat)}), apps, kStart.addSecs(pass * 900),
                       kTicks);
    }
    const QDateTime now = kStart.addSecs(120 * 900);  // 30 hours after the start
    const ApplicationCpuWindow last12 = history.usage(12h, now);
    const ApplicationCpuWindow last24 = history.usage(24h, now);
    EXPECT_DOUBLE_EQ(last12.watchedSeconds, 12 * 3600);
    EXPECT_DOUBLE_EQ(last24.watchedSeconds, 24 * 3600);
    EXPECT_EQ(secondsOf(last12, "org.example.Build"), -1);  // nothing in the last 12 hours
    EXPECT_NEAR(secondsOf(last12, "org.example.Chat"), 48 * 3, 2 * 3);
    EXPECT_NEAR(secondsOf(last24, "org.example.Build"), 9 * 4 * 6, 2 * 6);  // its last 9 hours
    EXPECT_NEAR(secondsOf(last24, "org.example.Chat"), 96 * 3, 2 * 3);
    ASSERT_EQ(last24.applications.size(), 2u);
    EXPECT_EQ(last24.applications[0].id, "org.example.Chat");              // most processor time first
    EXPECT_EQ(history.usage(48h, now).applications, last24.applications);  // nothing older than a day is kept
}

// A bucket holds a bounded number of applications; a clock set back adds to the newest bucket.
TEST(ApplicationCpuHistory, StaysSmallAndSurvivesAClockSetBack)
{
    ApplicationCpuHistory history;
    RunningApplications apps;
    std::vector<ProcEntry> first;
    std::vector<ProcEntry> second;
    std::vector<QByteArray> ids;
    for (int i = 0; i < 100; ++i) ids.push_back("org.example.App" + QByteArray::number(i));
    for (int i = 0; i < 100; ++i) {
        apps.push_back(application(ids[std::size_t(i)].constData(), "App", {100 + i}));
        first.push_back(process(100 + i, 1, 0));
        second.push_back(process(100 + i, 1, 100));
    }
    history.record(tableOf(first), apps, kStart, kTicks);
    history.record(tableOf(second), apps, kStart.addSecs(30), kTicks);
    EXPECT_EQ(history.usage(12h, kStart.addSecs(30)).applications.size(),
              ApplicationCpuHistory::kMaxApplicationsPerBucket);

    ApplicationCpuHistory clock;
    const RunningApplications one{application("org.example.A", "A", {10})};
    clock.record(tableOf({process(10, 1, 0)}), one, kStart, kTicks);
    clock.record(tableOf({process(10, 1, 500)}), one, kStart.addSecs(-3600), kTicks);
    EXPECT_DOUBLE_EQ(secondsOf(clock.usage(12h, kStart), "org.example.A"), 5);
    EXPECT_TRUE(ApplicationCpuHistory().usage(12h, kStart).applications.empty());
}
