#include "tests/support/fake_command_runner.h"

#include <gtest/gtest.h>

namespace tc {
namespace {

TEST(FakeCommandRunner, AnswersFromTheScriptInOrderThenRepeatsTheLast)
{
    FakeCommandRunner fake;
    fake.scriptDetailed(QStringLiteral("netstat -ib"), FakeCommandRunner::result(QStringLiteral("first")));
    fake.scriptDetailed(QStringLiteral("netstat -ib"), FakeCommandRunner::result(QStringLiteral("second"), 1));
    fake.scriptDetailed(QStringLiteral("broken"), std::nullopt);

    CommandRunning& runner = fake;
    EXPECT_EQ(runner.runDetailed(QStringLiteral("netstat -ib"), {})->stdoutText, QStringLiteral("first"));
    EXPECT_EQ(runner.runDetailed(QStringLiteral("netstat -ib"), 2.0)->exitCode, 1);
    EXPECT_EQ(runner.runDetailed(QStringLiteral("netstat -ib"), {})->stdoutText, QStringLiteral("second"));
    EXPECT_FALSE(runner.runDetailed(QStringLiteral("broken"), {}).has_value());
    EXPECT_FALSE(runner.runDetailed(QStringLiteral("unscripted"), {}).has_value());

    EXPECT_EQ(fake.detailedLines(),
              (QStringList{QStringLiteral("netstat -ib"), QStringLiteral("netstat -ib"), QStringLiteral("netstat -ib"),
                           QStringLiteral("broken"), QStringLiteral("unscripted")}));
    EXPECT_EQ(fake.calls().at(1).timeout, 2.0);
}

TEST(FakeCommandRunner, ProcessesMatchOnExecutableAndExactArguments)
{
    FakeCommandRunner fake;
    fake.scriptProcess(QStringLiteral("/bin/ps"), {QStringLiteral("-ax"), QStringLiteral("-o pid")},
                       FakeCommandRunner::result(QStringLiteral("1\n")));
    ProcessSpec exact{QStringLiteral("/bin/ps"), {QStringLiteral("-ax"), QStringLiteral("-o pid")}, {}, {}};
    ProcessSpec joined{QStringLiteral("/bin/ps"), {QStringLiteral("-ax -o pid")}, {}, {}};
    EXPECT_EQ(fake.runProcess(exact, {})->stdoutText, QStringLiteral("1\n"));
    EXPECT_FALSE(fake.runProcess(joined, {}).has_value());
    EXPECT_FALSE(fake.runDetailed(QStringLiteral("/bin/ps -ax -o pid"), {}).has_value());

    const auto calls = fake.calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_TRUE(calls[0].isProcess);
    EXPECT_EQ(calls[0].proc.arguments, exact.arguments);
    EXPECT_FALSE(calls[2].isProcess);
    fake.clearCalls();
    EXPECT_TRUE(fake.calls().empty());
}

TEST(FakeCommandRunner, FallbackAnswersUnscriptedCalls)
{
    FakeCommandRunner fake;
    fake.setFallback([](const FakeCommandRunner::Call& call) -> std::optional<ShellResult> {
        return FakeCommandRunner::result(call.isProcess ? call.proc.executable : call.line, 7);
    });
    fake.scriptDetailed(QStringLiteral("known"), FakeCommandRunner::result(QStringLiteral("scripted")));
    EXPECT_EQ(fake.runDetailed(QStringLiteral("known"), {})->stdoutText, QStringLiteral("scripted"));
    EXPECT_EQ(fake.runDetailed(QStringLiteral("other"), {}), FakeCommandRunner::result(QStringLiteral("other"), 7));
}

}  // namespace
}  // namespace tc
