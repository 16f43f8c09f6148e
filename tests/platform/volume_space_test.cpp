#include "platform/process.h"
#include "platform/volume_space.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <limits>

#include <sys/statvfs.h>

namespace tc {
namespace {

struct statvfs fileSystem(unsigned long long blocks, unsigned long long freeBlocks, unsigned long long available,
                          unsigned long long blockSize = 4096)
{
    struct statvfs st {};
    st.f_frsize = blockSize;
    st.f_blocks = blocks;
    st.f_bfree = freeBlocks;
    st.f_bavail = available;
    return st;
}

// Used is what is not free, whoever may use the free blocks; the share counts only what the user can reach.
TEST(VolumeSpace, UsedIsSizeLessFreeBlocksAndTheShareIsDfs)
{
    // 1,000 blocks, 700 free of which 650 are open to the user (50 reserved for root).
    const auto space = volumeSpaceOf(fileSystem(1000, 700, 650));
    ASSERT_TRUE(space);
    EXPECT_EQ(space->totalBytes, 1000 * 4096);
    EXPECT_EQ(space->usedBytes, 300 * 4096);
    EXPECT_EQ(space->availableBytes, 650 * 4096);
    // df: 300 / (300 + 650) = 31.6 %, not (1000 - 650) / 1000 = 35 %.
    EXPECT_NEAR(usedShareOf(space->usedBytes, space->availableBytes), 300.0 / 950.0, 1e-12);

    EXPECT_FALSE(volumeSpaceOf(fileSystem(10, 11, 5)));  // more free than there is
    EXPECT_FALSE(volumeSpaceOf(fileSystem(10, 5, 11)));
    EXPECT_FALSE(volumeSpaceOf(fileSystem(std::numeric_limits<unsigned long long>::max() / 2, 0, 0)));
    EXPECT_EQ(usedShareOf(0, 0), 0);
    EXPECT_EQ(usedShareOf(-5, 10), 0);
    EXPECT_EQ(usedShareOf(10, 0), 1);
    EXPECT_FALSE(readVolumeSpace(QStringLiteral("/no/such/folder")));
    EXPECT_FALSE(readVolumeSpace(QByteArray()));
}

// The figures of this machine's temporary folder agree with df's (which reads the same statvfs at another
// moment: other programs may write in between, so within 1 %).
TEST(VolumeSpace, AgreesWithDf)
{
    const QString df = QStringLiteral("/bin/df");
    if (!QFile::exists(df)) GTEST_SKIP() << "df is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto space = readVolumeSpace(dir.path());
    ASSERT_TRUE(space);
    const ProcessSpec dfRun{
        df, {QStringLiteral("-B1"), QStringLiteral("--output=size,used,avail"), dir.path()}, {}, {}};
    const auto result =
        std::async(std::launch::async, [&dfRun] { return ShellCommandRunner::runProcess(dfRun, 10.0); }).get();
    ASSERT_TRUE(result);
    ASSERT_EQ(result->exitCode, 0) << result->stderrText.toStdString();
    const QStringList lines = result->stdoutText.trimmed().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2);
    const QStringList figures = lines[1].simplified().split(QLatin1Char(' '));
    ASSERT_EQ(figures.size(), 3);
    const double size = figures[0].toDouble(), used = figures[1].toDouble(), avail = figures[2].toDouble();
    EXPECT_EQ(double(space->totalBytes), size);
    EXPECT_LE(std::abs(double(space->usedBytes) - used), 0.01 * size);
    EXPECT_LE(std::abs(double(space->availableBytes) - avail), 0.01 * size);
    const double dfShare = used / (used + avail);
    EXPECT_LE(std::abs(usedShareOf(space->usedBytes, space->availableBytes) - dfShare), 0.01);
}

}  // namespace
}  // namespace tc
