#include "monitoring/scheduler/launchd_agent_format.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace tc;

namespace {

TEST(LaunchdAgentFormat, PropertyListAndLaunchctlArguments)
{
    QFile fixture(QStringLiteral(TC_FIXTURES_DIR "/monitoring_jobs/scheduler-agent.plist"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    EXPECT_EQ(launchd::agentPropertyList("/Applications/Tesmir & Co.app/Contents/MacOS/TesmirControl"),
              fixture.readAll());
    EXPECT_EQ(launchd::bootoutArguments(501),
              QStringList({"bootout", "gui/501/com.morvavandel.TesmirControl.scheduler"}));
    EXPECT_EQ(launchd::bootstrapArguments(501, "/Users/u/Library/LaunchAgents/x.plist"),
              QStringList({"bootstrap", "gui/501", "/Users/u/Library/LaunchAgents/x.plist"}));
    EXPECT_EQ(launchd::launchAgentPath("/Users/u"),
              "/Users/u/Library/LaunchAgents/com.morvavandel.TesmirControl.scheduler.plist");
}

}  // namespace
