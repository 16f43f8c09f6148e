#include "core/logger.h"
#include "network/worker/network_shell.h"
#include "platform/clock.h"
#include "tests/support/manual_clock.h"

#include "tests/support/test_support.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

namespace tc {
namespace {

class NetworkShellTest : public ::testing::Test {
protected:
    NetworkShellTest() : logger(QString(), clock) {}

    std::optional<QString> run(const QString& command, std::optional<QString> input = std::nullopt,
                               double timeout = 5.0)
    {
        return runNetworkShell(command, input, timeout, logger);
    }

    int warnings()
    {
        int n = 0;
        for (const LogEntry& e : logger.recentLogs(100)) {
            if (e.message == QLatin1String("Shell command timed out")) ++n;
        }
        return n;
    }

    ManualClock clock;
    TesmirLogger logger;
};

TEST_F(NetworkShellTest, OutputPathAndStandardInput)
{
    EXPECT_EQ(run(QStringLiteral("printf 'a\\nb'")), QStringLiteral("a\nb"));
    EXPECT_EQ(run(QStringLiteral("printf %s \"$PATH\"")), QString::fromLatin1(kNetworkShellPath));
    // A failing command gives what it printed (nothing): the empty text, not "no result".
    EXPECT_EQ(run(QStringLiteral("echo oops >&2; exit 3")), QString());
    EXPECT_EQ(run(QStringLiteral("no-such-command-here 2>/dev/null")), QString());
    // Bad UTF-8 on standard output is no result, unlike an empty output.
    EXPECT_EQ(run(QStringLiteral("printf '\\377\\376'")), std::nullopt);
    // Standard input: the whole text, then its end; without it the command reads /dev/null at once.
    QStringList many;
    for (int i = 0; i < 20000; ++i) many << QStringLiteral("10.0.%1.%2").arg(i / 250).arg(i % 250);
    const QString input = many.join(QLatin1Char('\n'));
    EXPECT_EQ(run(QStringLiteral("wc -l | tr -d ' '"), input), QStringLiteral("19999\n"));
    EXPECT_EQ(run(QStringLiteral("cat")), QString());
    // A command that stops reading early neither hangs the runner nor kills the application with SIGPIPE.
    EXPECT_EQ(run(QStringLiteral("head -n 1"), input), QStringLiteral("10.0.0.0\n"));
    EXPECT_EQ(warnings(), 0);
}

TEST_F(NetworkShellTest, TimeOutStopsTheWholeGroupAndKeepsWhatWasPrinted)
{
    test::TempDir dir;
    const QString marker = dir.file(QStringLiteral("survivor"));
    QElapsedTimer timer;
    timer.start();
    // The background child ignores SIGTERM; only the group SIGKILL ends it. Had it survived, it would
    // write the marker after 4 s.
    const std::optional<QString> out = run(
        QStringLiteral("echo before; (trap '' TERM; sleep 4; touch '%1') & sleep 30").arg(marker), std::nullopt, 0.5);
    EXPECT_LT(timer.elapsed(), 10000);
    EXPECT_EQ(out, QStringLiteral("before\n"));
    EXPECT_EQ(warnings(), 1);
    const auto entries = logger.recentLogs(100);
    const auto it = std::find_if(entries.begin(), entries.end(), [](const LogEntry& e) {
        return e.message == QLatin1String("Shell command timed out");
    });
    ASSERT_NE(it, entries.end());
    EXPECT_EQ(it->level, LogLevel::warning);
    EXPECT_EQ(it->metadata->at(QStringLiteral("command")).size(), 50);
    QThread::sleep(5);
    EXPECT_FALSE(QFile::exists(marker));
}

}  // namespace
}  // namespace tc
