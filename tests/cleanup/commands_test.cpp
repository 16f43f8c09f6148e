#include "cleanup/commands/approved_command.h"
#include "cleanup/commands/command_history.h"
#include "cleanup/commands/command_runner.h"
#include "cleanup/commands/directory_removal.h"
#include "cleanup_test_util.h"
#include "core/format.h"
#include "core/logger.h"
#include "platform/clock.h"
#include "platform/defaults.h"
#include "tests/support/fake_command_runner.h"
#include "tests/support/few_descriptors.h"
#include "tests/support/fixture_root.h"
#include "tests/support/manual_clock.h"
#include "tests/support/mount_namespace.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>

using namespace tc;
using namespace tc::test;

namespace {

QStringList ids(const std::vector<ApprovedCommand>& rows)
{
    QStringList out;
    for (const auto& r : rows) out << r.id;
    return out;
}

ApprovedCommand row(const QString& id, const QString& line)
{
    return ApprovedCommand{id,   id + QStringLiteral(" name"), line, QStringLiteral("test row"), QStringLiteral("test"),
                           false};
}

struct CleanupRunner : ::testing::Test {
    TempDir dir;
    UserDefaults defaults{dir.file("defaults.json")};
    ManualClock clock{QDateTime(QDate(2025, 5, 1), QTime(8, 0), Qt::UTC)};
    FakeCommandRunner fake;

    CommandRunnerConfig config(CommandRunning* runner, std::vector<ApprovedCommand> table)
    {
        CommandRunnerConfig c;
        c.defaults = &defaults;
        c.runner = runner;
        c.clock = &clock;
        c.home = dir.file("home");
        c.table = std::move(table);
        return c;
    }
    CommandResult run(const CommandRunner& runner, ApprovedCommand command)
    {
        auto r = awaitTask(runner.run(std::move(command)), 30000);
        EXPECT_TRUE(r.has_value());
        return r.value_or(CommandResult{});
    }
};

}  // namespace

TEST(CleanupCommands, TableRowsAndWorkflows)
{
    const auto& all = ApprovedCommand::all();
    ASSERT_EQ(all.size(), 9u);
    EXPECT_EQ(all[8].command,
              "cd ~ && ./gradlew --stop 2>/dev/null || gradle --stop 2>/dev/null || echo 'No Gradle daemons running'");
    EXPECT_TRUE(all[1].requiresConfirmation);
    EXPECT_TRUE(all[6].requiresConfirmation);
    EXPECT_EQ(all[6].description, "Remove unused Docker data (not volumes)");
    EXPECT_EQ(ids(ApprovedCommand::commandsForWorkflow("docker")),
              QStringList({"docker-system-prune", "docker-builder-prune"}));
    EXPECT_EQ(ids(ApprovedCommand::commandsForWorkflow("nodejs")),
              QStringList({"npm-cache-clean", "yarn-cache-clean"}));
    EXPECT_TRUE(ApprovedCommand::commandsForWorkflow("xcode").empty());
    EXPECT_TRUE(ApprovedCommand::commandsForWorkflow("Docker").empty());
}

TEST(CleanupCommands, RecordsRoundTripThroughJson)
{
    CommandRun run{"ABC",  QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC), "id", "Name",
                   "echo", CommandResult{"id", true, "out", "", 0, 1.25, {}}};
    const auto json = run.toJson();
    ASSERT_TRUE(json);
    EXPECT_EQ(json->value("timestamp").toDouble(), fmt::toReferenceSeconds(run.timestamp));
    EXPECT_EQ(json->value("result").toObject().value("stdout").toString(), "out");
    EXPECT_EQ(CommandRun::fromJson(*json), run);
    QJsonObject missing = *json;
    missing.remove("commandName");
    EXPECT_FALSE(CommandRun::fromJson(missing));
    QJsonObject badExit = json->value("result").toObject();
    badExit["exitCode"] = 1.5;
    EXPECT_FALSE(CommandResult::fromJson(badExit));
    run.result.duration = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(run.toJson());
}

TEST_F(CleanupRunner, RunsOnlyTheTablesOwnLineAndRecordsIt)
{
    const QString line = "echo from table";
    fake.setFallback([](const FakeCommandRunner::Call&) { return FakeCommandRunner::result("  hello\n", 0, "\n"); });
    CommandRunner runner(config(&fake, {row("known", line)}));

    const auto refused = run(runner, row("unknown", "rm -rf /"));
    EXPECT_EQ(refused, (CommandResult{"unknown", false, "", "Command not in approved list", -1, 0, {}}));
    EXPECT_TRUE(fake.calls().empty());
    EXPECT_FALSE(defaults.contains(CommandHistory::kKey));

    const auto result = run(runner, row("known", "rm -rf / # the caller's text"));
    ASSERT_EQ(fake.calls().size(), 1u);
    const auto call = fake.calls()[0];
    EXPECT_EQ(call.proc.executable, "/bin/sh");
    EXPECT_EQ(call.proc.arguments, QStringList({"-c", line}));
    EXPECT_EQ(call.timeout, 600.0);
    ASSERT_TRUE(call.proc.environment);
    EXPECT_TRUE(
        call.proc.environment->contains(QStringLiteral("PATH=") + CommandRunner::commandPath(dir.file("home"))));
    EXPECT_EQ(result.stdoutText, "hello");
    EXPECT_EQ(result.stderrText, "");
    EXPECT_TRUE(result.success);

    const auto history = runner.loadHistory();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].command, line);
    EXPECT_EQ(history[0].commandName, "known name");
    EXPECT_EQ(history[0].id, history[0].id.toUpper());
    EXPECT_EQ(history[0].id.size(), 36);
    EXPECT_EQ(history[0].timestamp, clock.now());
    EXPECT_EQ(history[0].result, result);
}

TEST_F(CleanupRunner, FailuresAndTimeOutsAreReported)
{
    fake.scriptProcess("/bin/sh", {"-c", "fails"}, FakeCommandRunner::result("", 3, "bad"));
    fake.scriptProcess("/bin/sh", {"-c", "nostart"}, std::nullopt);
    CommandRunner runner(config(&fake, {row("f", "fails"), row("n", "nostart")}));
    const auto f = run(runner, row("f", ""));
    EXPECT_FALSE(f.success);
    EXPECT_EQ(f.exitCode, 3);
    EXPECT_EQ(f.stderrText, "bad");
    const auto n = run(runner, row("n", ""));
    EXPECT_EQ(n.exitCode, -1);
    EXPECT_TRUE(n.stderrText.contains("/bin/sh"));
    const auto history = runner.loadHistory();
    ASSERT_EQ(history.size(), 2u);  // failed runs are recorded too, newest first
    EXPECT_EQ(history[0].commandId, "n");
    EXPECT_EQ(history[1].commandId, "f");
}

// A runner that ends every process with the given status and stop reason.
class StoppingRunner final : public CommandRunning {
public:
    StoppingRunner(int exitCode, ProcessStop stop) : exitCode_(exitCode), stop_(stop) {}
    std::optional<ShellResult> runDetailed(const QString&, std::optional<double>) override { return std::nullopt; }
    std::optional<ShellResult> runProcess(const ProcessSpec&, std::optional<double>) override { return std::nullopt; }
    std::optional<ShellResult> runProcessCancellable(const ProcessSpec&, std::optional<double>,
                                                     const std::function<bool()>&, ProcessStop* stop) override
    {
        if (stop) *stop = stop_;
        return FakeCommandRunner::result("partial", exitCode_, "");
    }

private:
    int exitCode_;
    ProcessStop stop_;
};

// The runner's stop reason says whether the time-out ended a command, not the exit status.
TEST_F(CleanupRunner, TimeOutIsToldByTheStopReason)
{
    struct Case {
        int exitCode;
        ProcessStop stop;
        bool timeOutText;
    };
    for (const Case& c : {Case{-1, ProcessStop::timedOut, true}, Case{-1, ProcessStop::none, false},
                          Case{9, ProcessStop::none, false}}) {
        SCOPED_TRACE(c.exitCode);
        StoppingRunner stopping(c.exitCode, c.stop);
        CommandRunner runner(config(&stopping, {row("h", "hangs")}));
        const auto h = run(runner, row("h", ""));
        EXPECT_FALSE(h.success);
        EXPECT_EQ(h.exitCode, c.timeOutText ? -1 : c.exitCode);
        EXPECT_EQ(h.stderrText.contains("time-out of 600 s"), c.timeOutText) << h.stderrText.toStdString();
    }
}

TEST_F(CleanupRunner, FirstTableRowOfAnIdIsRun)
{
    fake.setFallback([](const FakeCommandRunner::Call&) { return FakeCommandRunner::result("", 0); });
    CommandRunner runner(config(&fake, {row("dup", "echo first"), row("other", "true"), row("dup", "echo second")}));
    run(runner, row("dup", ""));
    ASSERT_EQ(fake.calls().size(), 1u);
    EXPECT_EQ(fake.calls()[0].proc.arguments, QStringList({"-c", "echo first"}));
}

TEST_F(CleanupRunner, HistoryKeepsTheNewestHundred)
{
    QJsonArray seeded;
    for (int i = 0; i < 100; ++i) {
        CommandRun r{QStringLiteral("OLD-%1").arg(i),       clock.now(), "x", "X", "x",
                     CommandResult{"x", true, "", "", 0, 0, {}}};
        seeded.append(*r.toJson());
    }
    defaults.setData(CommandHistory::kKey, QJsonDocument(seeded).toJson());
    fake.setFallback([](const FakeCommandRunner::Call&) { return FakeCommandRunner::result("", 0); });
    CommandRunner runner(config(&fake, {row("k", "true")}));
    run(runner, row("k", ""));
    const auto history = runner.loadHistory();
    ASSERT_EQ(history.size(), 100u);
    EXPECT_EQ(history.front().commandId, "k");
    EXPECT_EQ(history[1].id, "OLD-0");
    EXPECT_EQ(history.back().id, "OLD-98");
}

TEST_F(CleanupRunner, UnreadableHistoryIsKeptAsideAndBadEntriesDropped)
{
    fake.setFallback([](const FakeCommandRunner::Call&) { return FakeCommandRunner::result("", 0); });
    CommandRunner runner(config(&fake, {row("k", "true")}));

    defaults.setData(CommandHistory::kKey, QByteArray("{not json"));
    run(runner, row("k", ""));
    EXPECT_EQ(defaults.dataValue(CommandHistory::kUnreadableKey), QByteArray("{not json"));
    EXPECT_EQ(runner.loadHistory().size(), 1u);

    CommandRun good{"GOOD", clock.now(), "g", "G", "g", CommandResult{"g", true, "", "", 0, 0, {}}};
    QJsonArray mixed{*good.toJson(), QJsonObject{{"id", "broken"}}, 42};
    defaults.setData(CommandHistory::kKey, QJsonDocument(mixed).toJson());
    EXPECT_EQ(runner.loadHistory().size(), 1u);
    run(runner, row("k", ""));
    const auto history = runner.loadHistory();
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[1].id, "GOOD");
}

TEST_F(CleanupRunner, UnreadableHistoryIsReplacedOnlyOnceItsCopyIsStored)
{
    fake.setFallback([](const FakeCommandRunner::Call&) { return FakeCommandRunner::result("", 0); });
    CommandRunner runner(config(&fake, {row("k", "true")}));

    // A large byte value lives in a side file: the copy must hold the bytes themselves.
    const QByteArray large = QByteArray("[") + QByteArray(100 * 1024, 'x');
    defaults.setData(CommandHistory::kKey, large);
    run(runner, row("k", ""));
    EXPECT_EQ(defaults.dataValue(CommandHistory::kUnreadableKey), large);
    EXPECT_EQ(runner.loadHistory().size(), 1u);

    // A stored value too large to copy (written by hand, over the store's value limit): the history stays.
    defaults.remove(CommandHistory::kUnreadableKey);
    const QString huge(int(UserDefaults::kMaxValueBytes) + 1024, QLatin1Char('h'));
    {
        QFile file(defaults.filePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(QJsonObject{{QString::fromLatin1(CommandHistory::kKey), huge}}).toJson());
    }
    defaults.reload();
    defaults.setProblemReporter([](const QString&) {});
    run(runner, row("k", ""));
    EXPECT_EQ(defaults.rawValue(CommandHistory::kKey), QJsonValue(huge));
    EXPECT_FALSE(defaults.contains(CommandHistory::kUnreadableKey));
    const auto logs = TesmirLogger::shared().recentLogs(TesmirLogger::maxLogs);
    EXPECT_TRUE(std::any_of(logs.begin(), logs.end(), [](const LogEntry& e) {
        return e.level == LogLevel::error &&
               e.message == "Command history not saved: the unreadable stored value could not be kept aside";
    }));
}

// Commands find the tools of a Homebrew in the home folder and ~/.local/bin, never a folder others may write.
TEST_F(CleanupRunner, CommandPathHoldsTheUsersToolFolders)
{
    // The home folder's modes are the test's (whatever the umask), and its tools run: it is not in the temporary
    // folder, which may be mounted noexec.
    FixtureRoot root;
    TC_SKIP_WITHOUT_FIXTURE_ROOT(root);
    const QString home = root.file("home");
    for (const char* sub : {"/.linuxbrew/bin", "/.local/bin", "/.linuxbrew/sbin"}) {
        ASSERT_TRUE(QDir().mkpath(home + sub));
        ASSERT_EQ(::chmod(QFile::encodeName(home + sub).constData(), 0755), 0);
    }
    ASSERT_TRUE(QFile::setPermissions(home + "/.linuxbrew/sbin", QFile::ReadOwner | QFile::WriteOwner |
                                                                     QFile::ExeOwner | QFile::WriteGroup |
                                                                     QFile::ReadGroup | QFile::ExeGroup));
    const QStringList path = CommandRunner::commandPath(home).split(':');
    EXPECT_TRUE(path.contains(home + "/.linuxbrew/bin"));
    EXPECT_TRUE(path.contains(home + "/.local/bin"));
    EXPECT_FALSE(path.contains(home + "/.linuxbrew/sbin"));  // group-writable
    EXPECT_TRUE(path.contains("/usr/bin"));
    EXPECT_FALSE(path.contains("/opt/homebrew/bin"));
    EXPECT_LT(path.indexOf(home + "/.linuxbrew/bin"), path.indexOf("/usr/bin"));
    EXPECT_EQ(CommandRunner::commandPath("relative").split(':').filter("relative"), QStringList());

    // A folder under one another user owns is left out too (only root can hand a folder to someone else).
    if (::getuid() == 0) {
        const QString foreign = root.file("foreign");
        ASSERT_TRUE(QDir().mkpath(foreign + "/.local/bin"));
        ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), 4242, 4242), 0);
        EXPECT_FALSE(CommandRunner::commandPath(foreign).contains(foreign));
    }

    // A Homebrew in the home folder is what "brew" finds.
    QFile brew(home + "/.linuxbrew/bin/brew");
    ASSERT_TRUE(brew.open(QIODevice::WriteOnly));
    brew.write("#!/bin/sh\necho fixture brew \"$@\"\n");
    brew.close();
    ASSERT_TRUE(brew.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    CommandRunnerConfig withHome = config(&systemCommandRunner(), {row("brew-cleanup", "brew cleanup --prune=all")});
    withHome.home = home;
    CommandRunner runner(withHome);
    const auto result = run(runner, row("brew-cleanup", ""));
    EXPECT_EQ(result.stdoutText, "fixture brew cleanup --prune=all");
}

TEST_F(CleanupRunner, RealShellDrainsLargeOutputAndStopsAtTheTimeOut)
{
    auto c = config(&systemCommandRunner(), {row("big", "head -c 300000 /dev/zero | tr '\\0' a; echo err >&2"),
                                             row("slow", "sleep 30"), row("path", "echo $PATH")});
    c.timeoutSeconds = 0.5;
    CommandRunner runner(c);
    const auto big = run(runner, row("big", ""));
    EXPECT_EQ(big.exitCode, 0);
    EXPECT_EQ(big.stdoutText.size(), 300000);
    EXPECT_EQ(big.stderrText, "err");
    const auto path = run(runner, row("path", ""));
    EXPECT_EQ(path.stdoutText, CommandRunner::commandPath(c.home));
    const auto slow = run(runner, row("slow", ""));
    EXPECT_EQ(slow.exitCode, -1);
    EXPECT_FALSE(slow.success);
    EXPECT_LT(slow.duration, 10.0);
    EXPECT_TRUE(slow.stderrText.contains("time-out"));
}

// A system without zsh (Debian's default install) runs approved commands: the real-shell tests above and the
// cancel test run again in a child whose /bin/zsh is hidden by an unreadable empty file bound over it.
TEST(CleanupCommandShell, ApprovedCommandsRunWhereZshIsAbsent)
{
    TempDir dir;
    const QString empty = dir.file("no-zsh");
    {
        QFile f(empty);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QFile::setPermissions(empty, QFile::ReadOwner | QFile::WriteOwner));
    const QString report = dir.file("report.json");
    const auto ns = runInPrivateMountNamespace([&](QByteArray& out) {
        for (const char* zsh : {"/bin/zsh", "/usr/bin/zsh"})
            if (QFileInfo::exists(zsh) && !bindMount(empty, zsh)) {
                out = "cannot hide zsh";
                return 120;
            }
        if (::access("/bin/zsh", X_OK) == 0) {
            out = "zsh still runs";
            return 121;
        }
        const QByteArray filter = "--gtest_filter=CleanupRunner.RealShell*:CleanupCommandCancel.*";
        const QByteArray output = "--gtest_output=json:" + QFile::encodeName(report);
        char self[] = "/proc/self/exe";
        char* argv[] = {self, const_cast<char*>(filter.constData()), const_cast<char*>(output.constData()), nullptr};
        ::execv(self, argv);
        out = "exec failed";
        return 122;
    });
    TC_SKIP_WITHOUT_MOUNT_NAMESPACE(ns);
    ASSERT_TRUE(ns.exitCode.has_value());
    EXPECT_EQ(*ns.exitCode, 0) << ns.output.toStdString();
    QFile f(report);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QJsonObject r = QJsonDocument::fromJson(f.readAll()).object();
    EXPECT_EQ(r.value("tests").toInt(), 2);  // both ran, neither skipped
    EXPECT_EQ(r.value("failures").toInt(), 0);
    int skipped = 0;
    for (const auto& suite : r.value("testsuites").toArray())
        for (const auto& t : suite.toObject().value("testsuite").toArray())
            if (t.toObject().value("result").toString() == "SKIPPED") ++skipped;
    EXPECT_EQ(skipped, 0);
}

TEST_F(CleanupRunner, DeleteDirectoryRefusesAnythingButBuildFolders)
{
    const QString home = dir.file("home");
    const QString derived = home + "/Library/Developer/Xcode/DerivedData";
    QDir().mkpath(derived + "/Proj");
    QDir().mkpath(home + "/Documents");
    writeFile(derived + "/file.txt", 10);
    CommandRunner runner(config(&fake, {}));
    auto del = [&](const QString& path) {
        return awaitTask(runner.deleteDirectory(path, false)).value_or(CommandResult{});
    };

    writeFile(home + "/Documents/letter.txt", 10);
    // The text stays inside the build folder, but its bytes end at the NUL: the kernel would see "..".
    const QString nulEscape =
        derived + QString("/..") + QChar(0) + "/.." + QChar(0) + "/.." + QChar(0) + "/.." + QChar(0) + "/Documents";
    for (const QString& path :
         {QString("/"), home, home + "/Documents", dir.path(), QString("relative/path"), derived + "/../../Xcode",
          QString(), nulEscape, derived + "/Proj\n", derived + "/Proj" + QChar(0x7f)}) {
        const auto r = del(path);
        EXPECT_FALSE(r.success) << path.toStdString();
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.commandId, "delete");
        EXPECT_TRUE(r.stderrText.startsWith("Refused")) << r.stderrText.toStdString();
    }
    EXPECT_TRUE(QFileInfo::exists(home + "/Documents/letter.txt"));
    QString error;
    EXPECT_FALSE(removeTreeNoFollow(nulEscape, home, &error));
    EXPECT_TRUE(error.startsWith("Refused")) << error.toStdString();
    EXPECT_TRUE(QFileInfo::exists(home + "/Documents/letter.txt"));

    const auto file = del(derived + "/file.txt");
    EXPECT_EQ(file.stderrText, CommandRunner::kNotADirectory);
    EXPECT_TRUE(QFileInfo::exists(derived + "/file.txt"));
    EXPECT_EQ(del(derived + "/Missing").stderrText, CommandRunner::kNotADirectory);

    // A link on the way to the folder is refused, whatever it points at.
    QDir().mkpath(dir.file("elsewhere/DerivedData/Proj"));
    QDir(home + "/Library/Developer").removeRecursively();
    QDir().mkpath(home + "/Library/Developer");
    ASSERT_TRUE(QFile::link(dir.file("elsewhere"), home + "/Library/Developer/Xcode"));
    const auto linked = del(derived + "/Proj");
    EXPECT_TRUE(linked.stderrText.contains("symbolic link")) << linked.stderrText.toStdString();

    // Each refusal also says its kind, which the screens show in the interface language; the recorded English
    // sentence is that kind's.
    using K = DeletionProblemKind;
    const struct {
        CommandResult result;
        K kind;
    } kinds[] = {
        {del("/"), K::rootFolder},
        {del(home), K::homeFolder},
        {del(home + "/Documents"), K::notABuildFolder},
        {del("relative/path"), K::notAbsolute},
        {del(dir.path()), K::outsideHome},
        {del(nulEscape), K::controlCharacter},
        {file, K::notAFolder},
        {linked, K::symbolicLink},
    };
    for (const auto& k : kinds) {
        ASSERT_TRUE(k.result.deletionProblem.has_value()) << k.result.stderrText.toStdString();
        EXPECT_EQ(k.result.deletionProblem->kind, k.kind) << k.result.stderrText.toStdString();
        EXPECT_EQ(k.result.stderrText, k.result.deletionProblem->text());
    }
    DeletionProblem problem;
    EXPECT_FALSE(removeTreeNoFollow(nulEscape, home, nullptr, &problem));
    EXPECT_EQ(problem.kind, K::controlCharacter);
    EXPECT_TRUE(QFileInfo(dir.file("elsewhere/DerivedData/Proj")).isDir());
}

// A tree deeper than the descriptors the process has left is removed completely.
TEST_F(CleanupRunner, ADeepBuildFolderIsRemovedWithFewDescriptors)
{
    const QString home = dir.file("home");
    const QString proj = home + "/Library/Developer/Xcode/DerivedData/Proj";
    QString deep = proj;
    for (int level = 0; level < 150; ++level) {
        deep += "/d";
        if (level % 25 == 0) writeFile(deep + "/f", 10);
    }
    ASSERT_TRUE(QDir().mkpath(deep));
    bool removed = false;
    QString error;
    {
        FewDescriptors limit(40);
        ASSERT_TRUE(limit.applied());
        removed = removeTreeNoFollow(proj, home, &error);
    }
    EXPECT_TRUE(removed) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(proj));
}

// Folders mounted inside the tree (bind mounts of the same file system, which share its device number) are left in
// place with everything in them: one deep inside the removed folder, and one on the removed folder itself.
TEST_F(CleanupRunner, RemovalNeverCrossesAMountInsideTheTree)
{
    const QString home = dir.file("home");
    const QString derived = home + "/Library/Developer/Xcode/DerivedData";
    writeFile(derived + "/Proj/Build/a.o", 1000);
    writeFile(derived + "/Proj/Build/Sub/b.o", 1000);
    ASSERT_TRUE(QDir().mkpath(derived + "/Proj/Build/Sub/mnt"));
    writeFile(derived + "/Other/c.o", 1000);
    writeFile(home + "/Documents/letter.txt", 10);
    writeFile(home + "/Documents/Deep/notes.txt", 10);
    writeFile(home + "/Pictures/photo.jpg", 10);

    const test::NamespaceRun run = test::runInPrivateMountNamespace([&](QByteArray& out) {
        if (!test::bindMount(home + "/Documents", derived + "/Proj/Build/Sub/mnt")) return 10;
        if (!test::bindMount(home + "/Pictures", derived + "/Other")) return 11;
        QString inner, itself;
        const bool innerRemoved = removeTreeNoFollow(derived + "/Proj", home, &inner);
        const bool itselfRemoved = removeTreeNoFollow(derived + "/Other", home, &itself);
        out = inner.toUtf8() + "\n" + itself.toUtf8();
        return (innerRemoved ? 1 : 0) + (itselfRemoved ? 2 : 0);
    });
    TC_SKIP_WITHOUT_MOUNT_NAMESPACE(run);
    ASSERT_TRUE(run.exitCode.has_value());
    EXPECT_EQ(*run.exitCode, 0) << run.output.constData();  // neither removal claims success
    const QList<QByteArray> errors = run.output.split('\n');
    ASSERT_EQ(errors.size(), 2);
    EXPECT_EQ(errors[0], "Left " + QFile::encodeName(derived) +
                             "/Proj/Build/Sub/mnt in place: something is mounted there, and its contents are not "
                             "part of the build folder");
    EXPECT_TRUE(errors[1].startsWith("Left " + QFile::encodeName(derived) + "/Other in place"))
        << errors[1].constData();

    EXPECT_TRUE(QFileInfo::exists(home + "/Documents/letter.txt"));
    EXPECT_TRUE(QFileInfo::exists(home + "/Documents/Deep/notes.txt"));
    EXPECT_TRUE(QFileInfo::exists(home + "/Pictures/photo.jpg"));
    // What was the build folder's own went; the mount point stays with the folders that hold it.
    EXPECT_FALSE(QFileInfo::exists(derived + "/Proj/Build/a.o"));
    EXPECT_FALSE(QFileInfo::exists(derived + "/Proj/Build/Sub/b.o"));
    EXPECT_TRUE(QFileInfo(derived + "/Proj/Build/Sub/mnt").isDir());
    EXPECT_TRUE(QFileInfo::exists(derived + "/Other/c.o"));  // under the mount, never reached
}

TEST_F(CleanupRunner, DeleteDirectoryRemovesWithoutFollowingLinksAndRecreates)
{
    const QString home = dir.file("home");
    const QString derived = home + "/Library/Developer/Xcode/DerivedData";
    writeFile(derived + "/Proj/Build/a.o", 3'000'000);
    writeFile(derived + "/Proj/.hidden", 1000);
    writeFile(dir.file("precious/keep.txt"), 100);
    ASSERT_TRUE(QFile::link(dir.file("precious"), derived + "/Proj/link"));
    const qint64 size = CommandRunner::directorySize(derived);
    CommandRunner runner(config(&fake, {}));

    const auto r = awaitTask(runner.deleteDirectory(derived, true)).value_or(CommandResult{});
    EXPECT_TRUE(r.success) << r.stderrText.toStdString();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.stdoutText, "Deleted " + fmt::byteCount(size, fmt::ByteStyle::file, fmt::kUnitMB | fmt::kUnitGB));
    EXPECT_TRUE(QFileInfo(derived).isDir());
    EXPECT_TRUE(QDir(derived).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    EXPECT_TRUE(QFileInfo::exists(dir.file("precious/keep.txt")));  // the link went, not its target
    EXPECT_FALSE(defaults.contains(CommandHistory::kKey));

    writeFile(derived + "/Other/x", 10);
    const auto inner = awaitTask(runner.deleteDirectory(derived + "/Other", false)).value_or(CommandResult{});
    EXPECT_TRUE(inner.success);
    EXPECT_FALSE(QFileInfo::exists(derived + "/Other"));
}
