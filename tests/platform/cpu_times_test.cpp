#include "platform/cpu_times.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tc {
namespace {

// busy = user + nice + system + irq + softirq + steal; iowait is waiting, not working (as top's "wa" and
// mpstat's "%iowait" are apart from the busy columns); guest time is already inside user and nice.
TEST(CpuTimes, ProcStatLineAndBusyShare)
{
    const QByteArray stat = "cpu  100 20 30 800 50 5 5 10 7 3\n"
                            "cpu0 50 10 15 400 25 2 3 5 3 1\n"
                            "intr 12345\nbtime 1700000000\n";
    const auto t = parseProcStatCpu(stat);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->busy, 100u + 20 + 30 + 5 + 5 + 10);
    EXPECT_EQ(t->total, t->busy + 800 + 50);

    EXPECT_EQ(parseProcStatCpu("cpu  1 2 3 4\n"), (CpuTimes{6, 10}));  // an old kernel: four fields
    EXPECT_FALSE(parseProcStatCpu("cpu  1 2 3\n"));
    EXPECT_FALSE(parseProcStatCpu("cpu  1 x 3 4\n"));
    EXPECT_FALSE(parseProcStatCpu("cpu0 1 2 3 4\n"));  // one processor's line is not the machine's
    EXPECT_FALSE(parseProcStatCpu(""));

    // 60 busy ticks out of 100: 60 %, whatever the load average says.
    EXPECT_DOUBLE_EQ(*busyPercentBetween({1000, 5000}, {1060, 5100}), 60.0);
    EXPECT_DOUBLE_EQ(*busyPercentBetween({1000, 5000}, {1000, 5100}), 0.0);
    EXPECT_FALSE(busyPercentBetween({1000, 5000}, {1000, 5000}));  // no time passed
    EXPECT_FALSE(busyPercentBetween({1000, 5000}, {900, 5100}));   // a counter went back

    QTemporaryDir dir;
    const QString file = dir.filePath("stat");
    EXPECT_FALSE(readCpuTimes(file));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(stat);
    }
    EXPECT_EQ(readCpuTimes(file), t);
    EXPECT_TRUE(readCpuTimes());  // this machine's /proc/stat
}

}  // namespace
}  // namespace tc
