#include "cleanup/commands/approved_command.h"
#include "cleanup/commands/command_runner.h"
#include "cleanup_test_util.h"
#include "platform/clock.h"
#include "platform/defaults.h"
#include "platform/process.h"
#include "tests/support/manual_clock.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <chrono>

using namespace tc;
using namespace tc::test;

namespace {

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Cancelling the task that awaits a run stops the running command's process group (here one that ignores
// SIGTERM, so it takes the SIGKILL of the grace period) and reports and records it as cancelled.
TEST(CleanupCommandCancel, CancellingTheTaskStopsTheRunningCommand)
{
    TempDir dir;
    UserDefaults defaults(dir.file("defaults.json"));
    ManualClock clock(QDateTime(QDate(2025, 5, 1), QTime(8, 0), Qt::UTC));
    const QString marker = dir.file("started");
    const QString line = "trap '' TERM; echo begun; touch " + shellQuote(marker) + "; sleep 30";

    CommandRunnerConfig config;
    config.defaults = &defaults;
    config.runner = &systemCommandRunner();
    config.clock = &clock;
    config.home = dir.file("home");
    config.table = {ApprovedCommand{"sleeper", "Sleeper", line, "test row", "test", false}};
    CommandRunner runner(config);

    auto handle = spawn(runner.run(config.table[0]));
    const bool started = pumpUntil([&] { return QFileInfo::exists(marker); }, 10000);
    const auto cancelledAt = std::chrono::steady_clock::now();
    handle.cancel();
    const bool done = pumpUntil([&] { return handle.isDone(); }, 20000);
    const double took = secondsSince(cancelledAt);
    ASSERT_TRUE(started);
    ASSERT_TRUE(done);
    EXPECT_LT(took, 6.0);  // about 2 s, far from the command's 30 s

    const auto result = handle.result();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->exitCode, -1);
    EXPECT_FALSE(result->success);
    EXPECT_EQ(result->stdoutText, "begun");
    EXPECT_EQ(result->stderrText, "Command cancelled while running");

    const auto history = runner.loadHistory();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].result, *result);
}

}  // namespace
