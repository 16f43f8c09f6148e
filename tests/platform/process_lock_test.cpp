#include "platform/process_lock.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace tc {
namespace {

TEST(ProcessLock, OneHolderAtATime)
{
    test::TempDir dir;
    const QString folder = dir.file("locks");
    ProcessLock first = ProcessLock::tryTake(folder, "scan-a.lock");
    ASSERT_TRUE(first.isHeld());
    EXPECT_EQ(QFileInfo(folder).permissions() & 0x0077, 0);  // the folder is private
    EXPECT_FALSE(ProcessLock::tryTake(folder, "scan-a.lock").isHeld());
    EXPECT_TRUE(ProcessLock::tryTake(folder, "scan-b.lock").isHeld());  // another name is another lock

    ProcessLock moved = std::move(first);
    EXPECT_FALSE(first.isHeld());
    EXPECT_FALSE(ProcessLock::tryTake(folder, "scan-a.lock").isHeld());
    moved.release();
    EXPECT_TRUE(ProcessLock::tryTake(folder, "scan-a.lock").isHeld());
}

TEST(ProcessLock, LinksAndOddPlacesAreRefused)
{
    test::TempDir dir;
    test::TempDir elsewhere;
    ASSERT_TRUE(QFile::link(elsewhere.path(), dir.file("linked")));
    EXPECT_FALSE(ProcessLock::tryTake(dir.file("linked"), "scan-a.lock").isHeld());

    ASSERT_TRUE(QFile::link(elsewhere.file("target"), dir.file("scan-a.lock")));
    EXPECT_FALSE(ProcessLock::tryTake(dir.path(), "scan-a.lock").isHeld());
    EXPECT_FALSE(QFileInfo::exists(elsewhere.file("target")));

    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.file("scan-b.lock")).constData(), 0600), 0);
    EXPECT_FALSE(ProcessLock::tryTake(dir.path(), "scan-b.lock").isHeld());

    EXPECT_FALSE(ProcessLock::tryTake("relative", "scan-a.lock").isHeld());
    EXPECT_FALSE(ProcessLock::tryTake(dir.path(), "../scan-a.lock").isHeld());
    EXPECT_FALSE(ProcessLock::tryTake(QString(), "scan-a.lock").isHeld());
}

}  // namespace
}  // namespace tc
