#include "platform/child_process.h"
#include "platform/process.h"
#include "tests/process/off_main.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

namespace tc {
namespace {

using test::offMain;
using SteadyClock = std::chrono::steady_clock;

std::optional<ShellResult> sh(const QString& line, std::optional<double> timeout = {})
{
    return offMain([&] { return ShellCommandRunner::runDetailed(line, timeout); });
}

std::optional<ShellResult> exec(const ProcessSpec& proc, std::optional<double> timeout = {})
{
    return offMain([&] { return ShellCommandRunner::runProcess(proc, timeout); });
}

double secondsSince(SteadyClock::time_point start)
{
    return std::chrono::duration<double>(SteadyClock::now() - start).count();
}

// True while the process exists and is not yet a zombie.
bool isRunning(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close >= 0 && close + 2 < text.size() && text.at(close + 2) != 'Z' && text.at(close + 2) != 'X';
}

// Waits (polling, not sleeping for a result) until the process is gone; true when it went in time.
bool waitGone(pid_t pid, int timeoutMs = 3000)
{
    return test::pumpUntil([pid] { return !isRunning(pid); }, timeoutMs);
}

pid_t readPid(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    bool ok = false;
    const int pid = f.readAll().trimmed().toInt(&ok);
    return ok ? pid : -1;
}

TEST(ShellCommandRunner, FinishedCommandsGiveTheirOutputAndStatus)
{
    struct Case {
        const char* line;
        const char* out;
        const char* err;
        int exitCode;
    };
    const Case cases[] = {
        {"true", "", "", 0},
        {"exit 3", "", "", 3},
        {"echo out; echo err >&2; exit 1", "out\n", "err\n", 1},
        {"printf 'a|b' | tr '|' '-'", "a-b", "", 0},
        {"cat", "", "", 0},         // standard input is /dev/null, so this ends at once
        {"kill -9 $$", "", "", 9},  // an uncaught signal reads as its number
        {"kill -TERM $$", "", "", 15},
        {"no-such-command-here", "", nullptr, 127},  // the shell's own failure, not the runner's
        {"printf 'caf\\303\\251'", "caf\u00e9", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const auto result = sh(QString::fromUtf8(c.line), 5);
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->stdoutText, QString::fromUtf8(c.out));
        if (c.err) {
            EXPECT_EQ(result->stderrText, QString::fromUtf8(c.err));
        }
        EXPECT_EQ(result->exitCode, c.exitCode);
    }
}

TEST(ShellCommandRunner, InvalidUtf8EmptiesOnlyThatStream)
{
    struct Case {
        const char* bytes;  // printf escapes
    };
    const Case cases[] = {{"\\377"}, {"ok\\303"}, {"\\300\\257"}, {"\\355\\240\\200"}, {"x\\200y"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        const auto result = sh(QStringLiteral("printf '%1'; echo fine >&2; exit 4").arg(QLatin1String(c.bytes)), 5);
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->stdoutText, QString());
        EXPECT_EQ(result->stderrText, QStringLiteral("fine\n"));
        EXPECT_EQ(result->exitCode, 4);
    }
}

TEST(ShellCommandRunner, TimeOutTerminatesPromptlyAndReadsMinusOne)
{
    const auto start = SteadyClock::now();
    const auto result = sh(QStringLiteral("echo before; sleep 30"), 0.5);
    const double elapsed = secondsSince(start);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->exitCode, -1);
    EXPECT_EQ(result->stdoutText, QStringLiteral("before\n"));  // complete streams survive the time-out
    EXPECT_GE(elapsed, 0.45);
    EXPECT_LT(elapsed, 2.0);
}

TEST(ShellCommandRunner, ChildIgnoringTerminateIsKilledTwoSecondsLater)
{
    const auto start = SteadyClock::now();
    const auto result = sh(QStringLiteral("trap '' TERM; sleep 30"), 0.3);
    const double elapsed = secondsSince(start);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->exitCode, -1);
    EXPECT_GE(elapsed, 2.2);
    EXPECT_LT(elapsed, 4.0);
}

TEST(ShellCommandRunner, TimeOutReachesTheWholeProcessGroup)
{
    test::TempDir dir;
    const QString pidFile = dir.file(QStringLiteral("pid"));
    const auto start = SteadyClock::now();
    // The grandchild holds both pipes and would outlive its shell if only the shell were signalled.
    const auto result = sh(QStringLiteral("sleep 30 & echo $! > %1; sleep 30").arg(shellQuote(pidFile)), 0.3);
    const double elapsed = secondsSince(start);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->exitCode, -1);
    EXPECT_LT(elapsed, 2.0);
    const pid_t grandchild = readPid(pidFile);
    ASSERT_GT(grandchild, 0);
    EXPECT_TRUE(waitGone(grandchild));
}

TEST(ShellCommandRunner, GroupMemberIgnoringTerminateIsKilledAfterItsLeaderQuit)
{
    test::TempDir dir;
    const QString pidFile = dir.file(QStringLiteral("pid"));
    const auto start = SteadyClock::now();
    // The shell quits on SIGTERM; the background job ignores it and keeps standard output open, so
    // the stream ends only with the group's SIGKILL 2 s later, still within the 3 s allowed.
    const auto result = sh(
        QStringLiteral("(trap '' TERM; exec sleep 30) & echo $! > %1; echo started; sleep 30").arg(shellQuote(pidFile)),
        0.3);
    const double elapsed = secondsSince(start);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->exitCode, -1);
    EXPECT_EQ(result->stdoutText, QStringLiteral("started\n"));
    EXPECT_GE(elapsed, 2.2);
    EXPECT_LT(elapsed, 4.0);
    const pid_t grandchild = readPid(pidFile);
    ASSERT_GT(grandchild, 0);
    EXPECT_TRUE(waitGone(grandchild));
}

// Without a time-out nothing is signalled: a background job that keeps the pipes open outlives the call,
// and its streams read "" once the 3 s after the shell's end have passed.
TEST(ShellCommandRunner, BackgroundJobHoldingThePipesEmptiesTheStreamsAfterThreeSeconds)
{
    test::TempDir dir;
    const QString pidFile = dir.file(QStringLiteral("pid"));
    const auto start = SteadyClock::now();
    const auto result = sh(QStringLiteral("sleep 30 & echo $! > %1; echo partial; exit 0").arg(shellQuote(pidFile)), 5);
    const double elapsed = secondsSince(start);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->exitCode, 0);
    EXPECT_EQ(result->stdoutText, QString());
    EXPECT_EQ(result->stderrText, QString());
    EXPECT_GE(elapsed, 2.9);
    EXPECT_LT(elapsed, 4.5);
    const pid_t grandchild = readPid(pidFile);
    ASSERT_GT(grandchild, 0);
    EXPECT_TRUE(isRunning(grandchild));
    ::kill(grandchild, SIGKILL);
}

TEST(ShellCommandRunner, SeveralMegabytesOnBothStreamsComeBackWhole)
{
    const auto result = sh(QStringLiteral("head -c 4000000 /dev/zero | tr '\\0' a; "
                                          "head -c 3000000 /dev/zero | tr '\\0' b >&2; "
                                          "head -c 1000000 /dev/zero | tr '\\0' c"),
                           20);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->exitCode, 0);
    ASSERT_EQ(result->stdoutText.size(), 5000000);
    EXPECT_EQ(result->stdoutText.count(QLatin1Char('a')), 4000000);
    EXPECT_TRUE(result->stdoutText.endsWith(QString(1000000, QLatin1Char('c'))));
    EXPECT_EQ(result->stderrText, QString(3000000, QLatin1Char('b')));
}

class EnvironmentGuard {
public:
    EnvironmentGuard(const char* name, const QByteArray& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~EnvironmentGuard()
    {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

TEST(ShellCommandRunner, ShellGetsTheFixedPathAndEverythingElseOfOurs)
{
    EnvironmentGuard path("PATH", "/opt/elsewhere:/usr/local/bin");
    EnvironmentGuard mine("TC_PROCESS_TEST_VALUE", "kept as is");
    const auto result = sh(QStringLiteral("printf '%s|%s' \"$PATH\" \"$TC_PROCESS_TEST_VALUE\""), 5);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->stdoutText, QStringLiteral("/usr/bin:/bin:/usr/sbin:/sbin|kept as is"));
}

TEST(ShellCommandRunner, FixedPathIsAddedWhenMissing)
{
    const QByteArray old = qgetenv("PATH");
    qunsetenv("PATH");
    const std::vector<std::string> environment = detail::environmentWithPath(ShellCommandRunner::kFixedPath);
    qputenv("PATH", old);
    EXPECT_EQ(std::count(environment.begin(), environment.end(), std::string("PATH=/usr/bin:/bin:/usr/sbin:/sbin")), 1);
}

TEST(ShellCommandRunner, PreparedProcessKeepsItsArgumentsEnvironmentAndFolder)
{
    test::TempDir dir;
    ProcessSpec proc;
    proc.executable = QStringLiteral("/bin/sh");
    proc.arguments = {QStringLiteral("-c"),    QStringLiteral("printf '%s|' \"$@\" \"$V\" \"$(pwd)\""),
                      QStringLiteral("sh"),    QStringLiteral("a b"),
                      QStringLiteral("$(id)"), QStringLiteral("`x`"),
                      QStringLiteral("'")};
    proc.environment = QStringList{QStringLiteral("V=only this")};
    proc.workingDirectory = dir.path();
    const auto result = exec(proc, 5);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->exitCode, 0);
    EXPECT_EQ(result->stdoutText,
              QStringLiteral("a b|$(id)|`x`|'|only this|%1|").arg(QFileInfo(dir.path()).canonicalFilePath()));
}

TEST(ShellCommandRunner, PreparedProcessInheritsOurEnvironmentUnchanged)
{
    EnvironmentGuard path("PATH", "/usr/bin:/bin:/test/extra");
    ProcessSpec proc{QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("printf %s \"$PATH\"")}, {}, {}};
    const auto result = exec(proc, 5);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->stdoutText, QStringLiteral("/usr/bin:/bin:/test/extra"));
}

TEST(ShellCommandRunner, UnstartableChildGivesNoResult)
{
    test::TempDir dir;
    QFile plain(dir.file(QStringLiteral("not-executable")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write("#!/bin/sh\necho hi\n");
    plain.close();

    const ProcessSpec procs[] = {
        {QStringLiteral("/nonexistent/tool"), {}, {}, {}},
        {dir.file(QStringLiteral("not-executable")), {}, {}, {}},
        {dir.path(), {}, {}, {}},  // a folder
        {QString(), {}, {}, {}},
        {QStringLiteral("/bin/true"), {}, {}, dir.file(QStringLiteral("missing-folder"))},
    };
    for (const ProcessSpec& proc : procs) {
        SCOPED_TRACE(proc.executable.toStdString() + " in " + proc.workingDirectory.toStdString());
        EXPECT_FALSE(exec(proc, 5).has_value());
    }
    ProcessSpec fine{QStringLiteral("/bin/true"), {}, {}, {}};
    EXPECT_EQ(exec(fine, 5), ShellResult{});
}

TEST(ShellCommandRunner, RunToCompletionWaitsPastTheDefaultTimeOutRule)
{
    // No time-out: the exit code is the command's own even though the run is not bounded.
    ProcessSpec proc{
        QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("sleep 0.2; echo done; exit 2")}, {}, {}};
    const auto result = offMain([&] { return ShellCommandRunner::runToCompletion(proc); });
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->exitCode, 2);
    EXPECT_EQ(result->stdoutText, QStringLiteral("done\n"));
}

TEST(ShellCommandRunner, ResolvesTimeOuts)
{
    using std::chrono::milliseconds;
    EXPECT_EQ(ShellCommandRunner::resolveTimeout(std::nullopt), milliseconds(8000));
    EXPECT_EQ(ShellCommandRunner::resolveTimeout(8.0), ShellCommandRunner::resolveTimeout(std::nullopt));
    EXPECT_EQ(ShellCommandRunner::resolveTimeout(1.5), milliseconds(1500));
    EXPECT_EQ(ShellCommandRunner::resolveTimeout(std::nan("")), milliseconds(8000));
    EXPECT_EQ(ShellCommandRunner::resolveTimeout(-3.0), milliseconds(0));
    EXPECT_EQ(ShellCommandRunner::resolveTimeout(HUGE_VAL), milliseconds(2'000'000'000));
    EXPECT_EQ(ShellCommandRunner::resolveTimeout(1e300), milliseconds(2'000'000'000));
}

TEST(ShellCommandRunner, ZeroTimeOutStillTerminates)
{
    const auto result = sh(QStringLiteral("sleep 30"), 0);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->exitCode, -1);
}

TEST(ShellCommandRunner, ConcurrentCallsKeepTheirOwnOutput)
{
    constexpr int kThreads = 6;
    std::vector<std::thread> threads;
    std::vector<QString> outputs(kThreads);
    std::vector<int> codes(kThreads, -100);
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([i, &outputs, &codes] {
            QString all;
            int last = -100;
            for (int round = 0; round < 3; ++round) {
                const auto result =
                    ShellCommandRunner::runDetailed(QStringLiteral("printf %1-%2; exit %1").arg(i).arg(round), 5);
                if (!result) return;
                all += result->stdoutText;
                last = result->exitCode;
            }
            outputs[size_t(i)] = all;
            codes[size_t(i)] = last;
        });
    }
    for (std::thread& t : threads) t.join();
    for (int i = 0; i < kThreads; ++i) {
        EXPECT_EQ(outputs[size_t(i)], QStringLiteral("%1-0%1-1%1-2").arg(i));
        EXPECT_EQ(codes[size_t(i)], i);
    }
}

TEST(ShellCommandRunner, StrictUtf8Decoding)
{
    EXPECT_EQ(detail::decodeUtf8Strictly(QByteArray()), QString());
    EXPECT_EQ(detail::decodeUtf8Strictly(QByteArray("a\0b", 3)),
              QString(QStringLiteral("a")) + QChar(0) + QLatin1Char('b'));
    EXPECT_EQ(detail::decodeUtf8Strictly("\xEF\xBB\xBFx"), QString(QChar(0xFEFF)) + QLatin1Char('x'));
    EXPECT_EQ(detail::decodeUtf8Strictly("\xF0\x9F\x98\x80"), QString::fromUtf8("\xF0\x9F\x98\x80"));
    for (const char* bad : {"\xff", "ok\xc3", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xe2\x82"}) {
        SCOPED_TRACE(QByteArray(bad).toHex().toStdString());
        EXPECT_FALSE(detail::decodeUtf8Strictly(QByteArray(bad)).has_value());
    }
}

#ifdef TC_DEBUG_CHECKS
TEST(ShellCommandRunnerDeathTest, BlockingCallsRefuseTheMainThread)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(ShellCommandRunner::runDetailed(QStringLiteral("true")), "main thread");
    EXPECT_DEATH(ShellCommandRunner::runProcess(ProcessSpec{QStringLiteral("/bin/true"), {}, {}, {}}), "main thread");
}
#endif

}  // namespace
}  // namespace tc

namespace tc {
namespace {

// The same rules hold when the end of the process is found by polling (kernels without pidfds).
TEST(ChildProcess, PollingFallbackKeepsTheRules)
{
    struct Case {
        const char* line;
        double timeout;
        const char* out;
        int exitCode;
        double minSeconds;
        double maxSeconds;
    };
    const Case cases[] = {
        {"echo hi; exit 6", 5, "hi\n", 6, 0, 1.5},
        {"echo hi; sleep 30", 0.3, "hi\n", -1, 0.25, 1.5},
        {"trap '' TERM; sleep 30", 0.3, "", -1, 2.2, 4.0},
        {"sleep 6 & exit 0", 5, "", 0, 2.9, 4.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        detail::ChildLaunch launch;
        launch.executable = "/bin/sh";
        launch.argv = {"/bin/sh", "-c", c.line};
        launch.usePidfd = false;
        const auto start = SteadyClock::now();
        const auto result =
            test::offMain([&] { return detail::runChild(launch, ShellCommandRunner::resolveTimeout(c.timeout)); });
        const double elapsed = secondsSince(start);
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->stdoutText, QString::fromUtf8(c.out));
        EXPECT_EQ(result->exitCode, c.exitCode);
        EXPECT_GE(elapsed, c.minSeconds);
        EXPECT_LT(elapsed, c.maxSeconds);
    }
}

// A stream longer than the cap is drained to its end (the child finishes) but not kept; the other stream and the
// exit status are unaffected.
TEST(RunChildTest, AStreamOverItsCapIsDroppedAndReported)
{
    struct Case {
        const char* line;
        const char* out;
        const char* err;
        bool overflowed;
    };
    const Case cases[] = {
        {"head -c 200000 /dev/zero | tr '\\0' a; echo err >&2; exit 3", "", "err\n", true},
        {"echo out; head -c 200000 /dev/zero >&2; exit 3", "out\n", "", true},
        {"head -c 65536 /dev/zero | tr '\\0' a; exit 3", nullptr, "", false},  // exactly the cap is kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        detail::ChildLaunch launch;
        launch.executable = "/bin/sh";
        launch.argv = {"/bin/sh", "-c", c.line};
        launch.maxStreamBytes = 65536;
        const auto result = test::offMain([&] { return detail::runChild(launch, std::chrono::seconds(20)); });
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->stdoutText, c.out ? QString::fromUtf8(c.out) : QString(65536, QLatin1Char('a')));
        EXPECT_EQ(result->stderrText, QString::fromUtf8(c.err));
        EXPECT_EQ(result->exitCode, 3);
        EXPECT_EQ(result->outputOverflowed, c.overflowed);
    }
}

}  // namespace
}  // namespace tc
