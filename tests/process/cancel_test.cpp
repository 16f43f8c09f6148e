#include "platform/process.h"
#include "tests/support/test_support.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>

namespace tc {
namespace {

using SteadyClock = std::chrono::steady_clock;

double secondsSince(SteadyClock::time_point start)
{
    return std::chrono::duration<double>(SteadyClock::now() - start).count();
}

ProcessSpec shell(const QString& line)
{
    return ProcessSpec{QStringLiteral("/bin/sh"), {QStringLiteral("-c"), line}, std::nullopt, {}};
}

struct Outcome {
    std::optional<ShellResult> result;
    ProcessStop stop = ProcessStop::none;
};

// Starts a cancellable run on a thread of its own; the flag is its cancel probe.
std::future<Outcome> startRun(const ProcessSpec& proc, std::optional<double> timeout, std::atomic<bool>& flag,
                              bool toCompletion = false)
{
    return std::async(std::launch::async, [proc, timeout, &flag, toCompletion] {
        Outcome out;
        const std::function<bool()> probe = [&flag] { return flag.load(); };
        out.result = toCompletion ? ShellCommandRunner::runToCompletion(proc, probe, &out.stop)
                                  : ShellCommandRunner::runProcess(proc, timeout, probe, &out.stop);
        return out;
    });
}

// A child that ignores SIGTERM needs the SIGKILL of the grace period; one that does not ends at once.
TEST(ShellCommandRunnerCancel, RunningChildIsStoppedThroughItsGroup)
{
    struct Case {
        const char* name;
        const char* line;
        bool toCompletion;
        double minSeconds;
    };
    const Case cases[] = {
        {"ignores TERM", "trap '' TERM; echo started; touch \"$0\"; sleep 30", false, 1.8},
        {"plain, no time-out", "echo started; touch \"$0\"; sleep 30", true, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const QString marker = dir.file(QStringLiteral("started"));
        ProcessSpec proc = shell(QString::fromUtf8(c.line));
        proc.arguments << marker;  // $0 of the line
        std::atomic<bool> cancel{false};
        auto running = startRun(proc, 60.0, cancel, c.toCompletion);
        const bool started = test::pumpUntil([&] { return QFileInfo::exists(marker); }, 10000);

        const auto cancelledAt = SteadyClock::now();
        cancel = true;
        const Outcome out = running.get();
        const double took = secondsSince(cancelledAt);
        ASSERT_TRUE(started);
        ASSERT_TRUE(out.result.has_value());
        EXPECT_EQ(out.stop, ProcessStop::cancelled);
        EXPECT_EQ(out.result->exitCode, -1);
        EXPECT_EQ(out.result->stdoutText, QStringLiteral("started\n"));  // what it wrote before is kept
        EXPECT_GE(took, c.minSeconds);
        EXPECT_LT(took, 5.0);  // far from the child's 30 s (about 2 s when TERM is ignored)
    }
}

TEST(ShellCommandRunnerCancel, NeverTrueProbeChangesNothingAndIsNotBusy)
{
    std::atomic<int> asked{0};
    const std::function<bool()> probe = [&asked] {
        ++asked;
        return false;
    };
    auto running = std::async(std::launch::async, [&probe] {
        Outcome out;
        out.result = ShellCommandRunner::runProcess(shell(QStringLiteral("sleep 0.5; echo out; echo err >&2; exit 4")),
                                                    10.0, probe, &out.stop);
        return out;
    });
    const Outcome out = running.get();
    ASSERT_TRUE(out.result.has_value());
    EXPECT_EQ(*out.result, (ShellResult{QStringLiteral("out\n"), QStringLiteral("err\n"), 4}));
    EXPECT_EQ(out.stop, ProcessStop::none);
    EXPECT_GE(asked.load(), 2);   // asked while the child ran...
    EXPECT_LE(asked.load(), 60);  // ...about every 50 ms, not in a busy loop
}

TEST(ShellCommandRunnerCancel, CancelBeforeStartAndTimeOutAreToldApart)
{
    test::TempDir dir;
    const QString marker = dir.file(QStringLiteral("ran"));
    std::atomic<bool> cancelled{true};
    ProcessSpec touch = shell(QStringLiteral("touch \"$0\""));
    touch.arguments << marker;
    const Outcome before = startRun(touch, 10.0, cancelled).get();
    ASSERT_TRUE(before.result.has_value());
    EXPECT_EQ(before.result->exitCode, -1);
    EXPECT_EQ(before.stop, ProcessStop::cancelled);
    EXPECT_FALSE(QFileInfo::exists(marker));  // nothing was started

    std::atomic<bool> never{false};
    const Outcome late = startRun(shell(QStringLiteral("sleep 30")), 0.2, never).get();
    ASSERT_TRUE(late.result.has_value());
    EXPECT_EQ(late.result->exitCode, -1);
    EXPECT_EQ(late.stop, ProcessStop::timedOut);
}

}  // namespace
}  // namespace tc
