// One windowed instance per user: a newcomer finds the lock held, asks the holder to come forward and ends; it
// waits for a holder that is ending (a relaunch) and takes over; it runs on its own where the folder is unusable
// or the holder never answers. Each newcomer here runs on a thread of its own while the holder's thread serves.

#include "platform/single_instance.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <QFileInfo>
#include <QLocalServer>

#include <gtest/gtest.h>

#include <future>
#include <memory>

namespace tc {
namespace {

using namespace std::chrono_literals;

std::future<SingleInstance::Claim> newcomer(const QString& folder, std::chrono::milliseconds patience = 10s)
{
    return std::async(std::launch::async, [folder, patience] { return SingleInstance(folder).claim(patience); });
}

SingleInstance::Claim await(std::future<SingleInstance::Claim>& claim)
{
    EXPECT_TRUE(test::pumpUntil([&] { return claim.wait_for(0s) == std::future_status::ready; }, 20000));
    return claim.get();
}

TEST(SingleInstanceTest, ANewcomerBringsTheFirstForwardAndEnds)
{
    test::TempDir dir;
    const QString folder = dir.file("run/TesmirControl");
    SingleInstance first(folder);
    ASSERT_EQ(first.claim(), SingleInstance::Claim::first);
    EXPECT_EQ(QFileInfo(folder).permissions() & 0x0077, 0);
    int requests = 0;
    QObject::connect(&first, &SingleInstance::activationRequested, [&] { ++requests; });

    for (int i = 1; i <= 2; ++i) {
        auto claim = newcomer(folder);
        EXPECT_EQ(await(claim), SingleInstance::Claim::forwarded);
        EXPECT_EQ(requests, i);
    }
    EXPECT_TRUE(first.isFirst());
}

TEST(SingleInstanceTest, WhileTheFirstIsEndingANewcomerWaitsAndTakesOver)
{
    test::TempDir dir;
    const QString folder = dir.file("TesmirControl");
    auto first = std::make_unique<SingleInstance>(folder);
    ASSERT_EQ(first->claim(), SingleInstance::Claim::first);
    int requests = 0;
    QObject::connect(first.get(), &SingleInstance::activationRequested, [&] { ++requests; });
    first->setEnding(true);  // a relaunch started the newcomer; this instance quits shortly

    auto claim = newcomer(folder);
    ASSERT_TRUE(test::pumpUntil([&] { return first->requestsAnswered() >= 1; }));
    EXPECT_NE(claim.wait_for(0s), std::future_status::ready);  // still waiting for the lock
    first.reset();
    EXPECT_EQ(await(claim), SingleInstance::Claim::first);
    EXPECT_EQ(requests, 0);
}

TEST(SingleInstanceTest, ASocketLeftByAGoneInstanceIsReplaced)
{
    test::TempDir dir;
    const QString folder = dir.file("TesmirControl");
    {
        SingleInstance crashed(folder);
        ASSERT_EQ(crashed.claim(), SingleInstance::Claim::first);
    }
    QFile stale(folder + "/instance.socket");  // what a killed instance leaves behind
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();

    SingleInstance first(folder);
    ASSERT_EQ(first.claim(), SingleInstance::Claim::first);
    auto claim = newcomer(folder);
    EXPECT_EQ(await(claim), SingleInstance::Claim::forwarded);
}

TEST(SingleInstanceTest, AnUnusableFolderOrASilentHolderRunsWithoutTheGuarantee)
{
    test::TempDir dir;
    QFile file(dir.file("not-a-folder"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // A file in the folder's place is refused like a link or another user's folder (see private_folder_test).
    SingleInstance inFile(dir.file("not-a-folder"));
    EXPECT_EQ(inFile.claim(), SingleInstance::Claim::refused);
    EXPECT_TRUE(inFile.refusal().contains("it is not a folder")) << inFile.refusal().toStdString();
    EXPECT_EQ(SingleInstance(QString()).claim(), SingleInstance::Claim::unavailable);

    // Something holds the lock but never listens (a holder that hangs): the newcomer gives up after its patience.
    const QString folder = dir.file("TesmirControl");
    ProcessLock holder = ProcessLock::tryTake(folder, "instance.lock");
    ASSERT_TRUE(holder.isHeld());
    auto claim = newcomer(folder, 200ms);
    EXPECT_EQ(await(claim), SingleInstance::Claim::unavailable);
}

}  // namespace
}  // namespace tc
