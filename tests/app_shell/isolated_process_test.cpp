#include "tests/support/isolated_process.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace tc {
namespace {

QString runIsolated(const QString& script)
{
    QProcess process;
    test::startIsolated(process, QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script});
    EXPECT_TRUE(process.waitForStarted(10000));
    EXPECT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The program sees a network of its own: loopback and nothing else, and loopback is up.
TEST(IsolatedProcessTest, OnlyLoopbackIsThereAndUp)
{
    TC_SKIP_WITHOUT_NETWORK_ISOLATION();
    QStringList interfaces;
    const QStringList lines = runIsolated(QStringLiteral("cat /proc/self/net/dev")).split(u'\n', Qt::SkipEmptyParts);
    for (const QString& line : lines.mid(2)) interfaces << line.section(u':', 0, 0).trimmed();
    EXPECT_EQ(interfaces, QStringList{QStringLiteral("lo")});

    // An interface that is up carries its IPv6 address (where the kernel has IPv6 at all).
    if (QFile::exists(QStringLiteral("/proc/self/net/if_inet6"))) {
        EXPECT_TRUE(runIsolated(QStringLiteral("cat /proc/self/net/if_inet6"))
                        .contains(QStringLiteral("00000000000000000000000000000001")));
    }
}

TEST(IsolatedProcessTest, ArgumentsAndExitCodeComeThrough)
{
    TC_SKIP_WITHOUT_NETWORK_ISOLATION();
    QProcess process;
    test::startIsolated(process, QStringLiteral("/bin/sh"),
                        {QStringLiteral("-c"), QStringLiteral("printf '%s' \"$1\"; exit 7"), QStringLiteral("sh"),
                         QStringLiteral("a b")});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 7);
    EXPECT_EQ(process.readAllStandardOutput(), "a b");
}

}  // namespace
}  // namespace tc
