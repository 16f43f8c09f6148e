#include "platform/detached_start.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

namespace tc {
namespace {

DetachedOutcome watch(const QString& program, const QStringList& arguments, std::chrono::milliseconds grace)
{
    std::promise<DetachedOutcome> promise;
    auto outcome = promise.get_future();
    startDetachedProgramWatched(program, arguments, grace, [&promise](DetachedOutcome o) { promise.set_value(o); });
    EXPECT_EQ(outcome.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    return outcome.get();
}

// A watched start tells a program that could not start, one that ended (with its status: xdg-open's way of saying
// no handler took the address) and one still running when the grace time is over apart.
TEST(DetachedStart, WatchedStartReportsHowItWent)
{
    using namespace std::chrono_literals;
    const DetachedOutcome missing = watch(QStringLiteral("/no/such/program"), {}, 2s);
    EXPECT_FALSE(missing.started);

    const DetachedOutcome ok = watch(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exit 0")}, 10s);
    EXPECT_TRUE(ok.started);
    EXPECT_EQ(ok.exitCode, 0);

    const DetachedOutcome failed =
        watch(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exit 3")}, 10s);
    EXPECT_TRUE(failed.started);
    EXPECT_EQ(failed.exitCode, 3);

    const DetachedOutcome running =
        watch(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("sleep 2")}, 100ms);
    EXPECT_TRUE(running.started);
    EXPECT_FALSE(running.exitCode);  // still running: left to run, reaped when it ends
}

}  // namespace
}  // namespace tc
