#include "platform/async.h"
#include "platform/process.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

namespace tc {
namespace {

struct Observed {
    std::optional<ShellResult> first;
    std::optional<ShellResult> second;
    bool resumedOnMain = true;
};

Task<void> runBoth(std::shared_ptr<Observed> seen)
{
    std::optional<ShellResult> first =
        co_await ShellCommandRunner::runDetailedAsync(QStringLiteral("printf '%s' \"$PATH\"; exit 5"), 5.0);
    seen->resumedOnMain = seen->resumedOnMain && MainExecutor::isMainThread();
    seen->first = first;
    ProcessSpec proc{QStringLiteral("/bin/echo"), {QStringLiteral("a b")}, {}, {}};
    std::optional<ShellResult> second = co_await ShellCommandRunner::runProcessAsync(proc, 5.0);
    seen->resumedOnMain = seen->resumedOnMain && MainExecutor::isMainThread();
    seen->second = second;
}

TEST(ShellCommandRunnerAsync, RunsOffMainAndResumesOnMain)
{
    auto seen = std::make_shared<Observed>();
    TaskHandle<void> handle = spawn(runBoth(seen));
    ASSERT_TRUE(test::pumpUntil([&] { return handle.isDone(); }, 15000));
    ASSERT_TRUE(seen->first.has_value());
    EXPECT_EQ(*seen->first, (ShellResult{QStringLiteral("/usr/bin:/bin:/usr/sbin:/sbin"), QString(), 5}));
    ASSERT_TRUE(seen->second.has_value());
    EXPECT_EQ(seen->second->stdoutText, QStringLiteral("a b\n"));
    EXPECT_TRUE(seen->resumedOnMain);
}

Task<std::optional<ShellResult>> unstartable()
{
    ProcessSpec proc{QStringLiteral("/nonexistent/tool"), {}, {}, {}};
    std::optional<ShellResult> result = co_await ShellCommandRunner::runProcessAsync(proc);
    co_return result;
}

TEST(ShellCommandRunnerAsync, UnstartableGivesNoResult)
{
    TaskHandle<std::optional<ShellResult>> handle = spawn(unstartable());
    ASSERT_TRUE(test::pumpUntil([&] { return handle.isDone(); }, 15000));
    const std::optional<std::optional<ShellResult>> outer = handle.result();
    ASSERT_TRUE(outer.has_value());
    EXPECT_FALSE(outer->has_value());
}

}  // namespace
}  // namespace tc
