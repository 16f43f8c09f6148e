#include "scheduler_fixture.h"

#include <QFileInfo>
#include <QThread>

#include <mutex>

#include <sys/stat.h>

using namespace tc;

namespace {

class LaunchAgentTest : public test::SchedulerFixture {
public:
    const QStringList disable{"--user disable --now com.morvavandel.TesmirControl.scheduler.timer"};
    const QString disableLine = "--user disable --now com.morvavandel.TesmirControl.scheduler.timer";
    const QString reloadLine = "--user daemon-reload";
    const QString enableLine = "--user enable --now com.morvavandel.TesmirControl.scheduler.timer";

    void scriptAll(int disableStatus, int reloadStatus, int enableStatus)
    {
        scriptSystemctl(agent.disableArguments(), disableStatus);
        scriptSystemctl(LaunchAgent::daemonReloadArguments(), reloadStatus);
        scriptSystemctl(agent.enableArguments(), enableStatus);
    }
    void switchTo(JobScheduler& s, bool on)
    {
        s.setBackgroundWhenClosed(on);
        ASSERT_TRUE(test::pumpUntil([&] { return !s.isAgentWorkPending(); }));
    }
    static QString readFile(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
};

TEST_F(LaunchAgentTest, ExecStartQuotesAndRefusesControlCharacters)
{
    struct Case {
        QString path;
        std::optional<QString> execStart;
    };
    const std::vector<Case> cases = {
        {"/opt/tc/bin/TesmirControl", QString(R"("/opt/tc/bin/TesmirControl" --run-scheduled-jobs)")},
        {"/home/a b/tc", QString(R"("/home/a b/tc" --run-scheduled-jobs)")},
        {R"(/x/"q"\y)", QString(R"("/x/\"q\"\\y" --run-scheduled-jobs)")},
        {"/x/100%/$HOME", QString(R"("/x/100%%/$$HOME" --run-scheduled-jobs)")},
        {"/x/line\nExecStartPre=/bin/rm", std::nullopt},
        {"/x/tab\there", std::nullopt},
        {"relative/tc", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(LaunchAgent::execStart(c.path), c.execStart) << c.path.toStdString();
}

TEST_F(LaunchAgentTest, SwitchOnWritesBothUnitsAndEnablesTheTimer)
{
    scriptAll(1, 0, 0);  // disabling a timer that is not there yet fails: ignored
    JobScheduler& s = make();
    switchTo(s, true);
    EXPECT_EQ(systemctlCalls(), QStringList({disableLine, reloadLine, enableLine}));
    EXPECT_TRUE(messages(LogLevel::info).contains("Background scheduler agent installed"));
    EXPECT_TRUE(s.backgroundWhenClosed());
    EXPECT_EQ(defaults.boolValue(JobScheduler::kBackgroundKey), std::optional<bool>(true));

    const QString service = readFile(agent.servicePath());
    EXPECT_TRUE(service.contains("Type=oneshot\n"));
    EXPECT_TRUE(service.contains("ExecStart=\"" + exe + "\" --run-scheduled-jobs\n"));
    EXPECT_TRUE(service.contains("TimeoutStartSec=300\n"));
    const QString timer = readFile(agent.timerPath());
    for (const char* line : {"OnActiveSec=3600\n", "OnUnitActiveSec=3600\n", "WantedBy=timers.target\n"})
        EXPECT_TRUE(timer.contains(line)) << line;
    EXPECT_FALSE(timer.contains("Persistent"));
    for (const QString& path : {agent.servicePath(), agent.timerPath()}) {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0644u) << path.toStdString();
    }
    EXPECT_TRUE(agent.isInstalledFor(exe));
    EXPECT_FALSE(agent.isInstalledFor(exe + "-moved"));

    runner.clearCalls();
    switchTo(s, true);  // again: rewritten and re-enabled
    EXPECT_EQ(systemctlCalls(), QStringList({disableLine, reloadLine, enableLine}));
}

// Every failure of an install is reported and turns the switch back off.
TEST_F(LaunchAgentTest, FailedInstallRollsTheSettingBack)
{
    struct Case {
        const char* name;
        std::function<void(LaunchAgentTest&)> arrange;
        QString errorType;
        QStringList calls;
    };
    const std::vector<Case> cases = {
        // (first: the fake runner keeps its scripts from case to case)
        {"systemctl cannot start",
         [](LaunchAgentTest&) {},
         "LaunchAgentError.commandFailed",
         {disableLine, reloadLine}},
        {"enable fails",
         [](LaunchAgentTest& t) { t.scriptAll(0, 0, 1); },
         "LaunchAgentError.commandFailed",
         {disableLine, reloadLine, enableLine}},
        {"missing executable",
         [](LaunchAgentTest& t) { t.exe = t.dir.file("gone"); },
         "LaunchAgentError.missingExecutable",
         {}},
        {"unit folder not writable",
         [](LaunchAgentTest& t) {
             t.scriptAll(0, 0, 0);
             QFile blocker(t.dir.file("units"));
             blocker.open(QIODevice::WriteOnly);  // a file where the folder should be
         },
         "LaunchAgentError.writeFailed",
         {}},
        {"no user bus",
         [](LaunchAgentTest& t) { QFile::remove(t.dir.file("run/bus")); },
         "LaunchAgentError.unavailable",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString savedExe = exe;
        c.arrange(*this);
        runner.clearCalls();
        JobScheduler& s = make();
        switchTo(s, true);
        EXPECT_EQ(systemctlCalls(), c.calls);
        const auto entry = lastEntry("Failed to install background agent");
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->level, LogLevel::error);
        EXPECT_EQ(entry->category, LogCategory::scan);
        ASSERT_TRUE(entry->metadata);
        EXPECT_EQ(entry->metadata->at("error_type"), c.errorType);
        EXPECT_FALSE(entry->metadata->at("error_description").isEmpty());
        EXPECT_FALSE(messages().contains("Background scheduler agent installed"));
        EXPECT_FALSE(s.backgroundWhenClosed());
        EXPECT_EQ(defaults.boolValue(JobScheduler::kBackgroundKey), std::optional<bool>(false));
        // reset for the next case
        QFile::remove(dir.file("units"));
        QDir(dir.file("units")).removeRecursively();
        QFile bus(dir.file("run/bus"));
        bus.open(QIODevice::WriteOnly);
        exe = savedExe;
    }
}

TEST_F(LaunchAgentTest, SwitchOffRemovesTheUnitsAndReportsAFailedDisable)
{
    JobScheduler& s = make();
    scriptAll(1, 0, 0);
    switchTo(s, false);  // nothing installed: the failing disable is no error
    EXPECT_EQ(systemctlCalls(), QStringList({disableLine, reloadLine}));
    EXPECT_TRUE(messages().contains("Background scheduler agent removed"));

    scriptAll(0, 0, 0);
    switchTo(s, true);
    runner.clearCalls();
    switchTo(s, false);
    EXPECT_EQ(systemctlCalls(), QStringList({disableLine, reloadLine}));
    EXPECT_FALSE(QFileInfo::exists(agent.servicePath()));
    EXPECT_FALSE(QFileInfo::exists(agent.timerPath()));
    EXPECT_EQ(messages().count("Background scheduler agent removed"), 2);

    scriptSystemctl(agent.disableArguments(), 1);  // answered after the install's (ignored) disable
    switchTo(s, true);
    runner.clearCalls();
    switchTo(s, false);
    EXPECT_TRUE(lastEntry("Failed to remove background agent").has_value());
    EXPECT_EQ(messages().count("Background scheduler agent removed"), 2);
    // The timer may still be enabled: its units stay where systemd finds them, and nothing else is run.
    EXPECT_TRUE(QFileInfo::exists(agent.servicePath()));
    EXPECT_TRUE(QFileInfo::exists(agent.timerPath()));
    EXPECT_EQ(systemctlCalls(), QStringList({disableLine}));
}

// systemctl can take up to its time-out: it never runs on the main thread.
TEST_F(LaunchAgentTest, SystemctlRunsOffTheMainThread)
{
    std::mutex mutex;
    std::vector<QThread*> threads;
    runner.setFallback([&](const FakeCommandRunner::Call&) {
        std::lock_guard lock(mutex);
        threads.push_back(QThread::currentThread());
        return std::optional<ShellResult>(FakeCommandRunner::result("", 0));
    });
    JobScheduler& s = make();
    switchTo(s, true);
    switchTo(s, false);
    std::lock_guard lock(mutex);
    EXPECT_EQ(threads.size(), 5u);  // disable, reload, enable; disable, reload
    for (QThread* thread : threads) EXPECT_NE(thread, QThread::currentThread());
}

TEST_F(LaunchAgentTest, SystemctlIsFoundInEitherFolder)
{
    struct Case {
        QStringList present;
        QString expected;
    };
    const std::vector<Case> cases = {
        {{"/usr/bin/systemctl", "/bin/systemctl"}, "/usr/bin/systemctl"},
        {{"/bin/systemctl"}, "/bin/systemctl"},
        {{}, "/usr/bin/systemctl"},  // fails to start, and says so
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LaunchAgent::systemctlProgram([&](const QString& path) { return c.present.contains(path); }),
                  c.expected)
            << c.present.join(' ').toStdString();
    }
}

// The headless run of the timer reads the same settings as the window that installed it.
TEST_F(LaunchAgentTest, ServiceCarriesTheFoldersOfTheWindow)
{
    LaunchAgent withFolders(dir.file("units"), dir.file("run"), runner, "tc.test",
                            {{"XDG_CONFIG_HOME", "/home/a b/.config"}, {"XDG_DATA_HOME", R"(/d/100%/"q"\x)"}});
    const auto unit = withFolders.serviceUnit(exe);
    ASSERT_TRUE(unit);
    EXPECT_TRUE(unit->contains("Environment=\"XDG_CONFIG_HOME=/home/a b/.config\"\n")) << unit->toStdString();
    EXPECT_TRUE(unit->contains(R"(Environment="XDG_DATA_HOME=/d/100%%/\"q\"\\x")"
                               "\n"))
        << unit->toStdString();
    EXPECT_LT(unit->indexOf("Environment="), unit->indexOf("ExecStart="));

    for (const LaunchAgent::Environment& refused :
         {LaunchAgent::Environment{{"XDG_CONFIG_HOME", "/x\nExecStartPre=/bin/rm"}},
          LaunchAgent::Environment{{"BAD NAME", "/x"}}}) {
        LaunchAgent agentWith(dir.file("units"), dir.file("run"), runner, "tc.test", refused);
        EXPECT_FALSE(agentWith.serviceUnit(exe));
    }
}

TEST_F(LaunchAgentTest, StartBringsTheUnitsInLine)
{
    scriptAll(0, 0, 0);
    fda.granted = false;
    {
        defaults.setBool(JobScheduler::kBackgroundKey, true);  // on, but no units
        JobScheduler& s = make();
        EXPECT_TRUE(runner.calls().empty());  // creating the scheduler touches nothing
        s.start();
        ASSERT_TRUE(test::pumpUntil([&] { return !s.isAgentWorkPending(); }));
        EXPECT_TRUE(agent.isInstalledFor(exe));
    }
    {
        runner.clearCalls();
        JobScheduler& s = make();
        s.start();  // in line: nothing to do
        test::pumpFor(20);
        EXPECT_TRUE(runner.calls().empty());
    }
    {
        exe = dir.file("moved");
        QFile(exe).open(QIODevice::WriteOnly);
        JobScheduler& s = make();
        s.start();
        ASSERT_TRUE(test::pumpUntil([&] { return !s.isAgentWorkPending(); }));
        EXPECT_TRUE(agent.isInstalledFor(exe));  // now names the new executable
    }
    {
        defaults.setBool(JobScheduler::kBackgroundKey, false);
        runner.clearCalls();
        JobScheduler& s = make();
        s.start();
        ASSERT_TRUE(test::pumpUntil([&] { return !s.isAgentWorkPending(); }));
        EXPECT_FALSE(agent.hasUnitFiles());
        EXPECT_EQ(systemctlCalls(), QStringList({disableLine, reloadLine}));
    }
}

}  // namespace
