#include "diagnosis/diagnostics/diagnostic_support.h"
#include "tests/support/test_support.h"

#include <QFile>

#include <gtest/gtest.h>

namespace tc {
namespace {

TEST(DiagnosticSupportTest, ProfileAndInsightsAreCopied)
{
    const DiagnosticProfile p = currentDiagnosticProfile();
    EXPECT_EQ(p.id, "general");
    EXPECT_EQ(p.expectedAppCount, 12);
    EXPECT_DOUBLE_EQ(p.normalMemoryUsagePercent, 0.7);
    EXPECT_FALSE(p.displayName.isEmpty());
    EXPECT_TRUE(currentInsightTitles().empty());
}

TEST(DiagnosticSupportTest, SmokeExportsAndReportsSecurity)
{
    if (!QFile::exists("/usr/bin/zip")) GTEST_SKIP() << "zip not installed";
    QStringList printed;
    auto handle = spawn(runDiagnosticSmoke([&printed](const QString& line) { printed << line; }));
    ASSERT_TRUE(test::pumpUntil([&] { return handle.isDone(); }, 60000));
    ASSERT_EQ(printed.size(), 2);
    EXPECT_TRUE(printed[0].startsWith("Diagnostic archive: /")) << printed[0].toStdString();
    EXPECT_TRUE(printed[0].endsWith(".zip")) << printed[0].toStdString();
    EXPECT_TRUE(QFile::exists(printed[0].mid(QStringLiteral("Diagnostic archive: ").size())));
    // The Linux checks answer on any machine (a malware scanner is installed or not), so the verdict is known.
    EXPECT_TRUE(printed[1].startsWith("Security: ")) << printed[1].toStdString();
    EXPECT_NE(printed[1], "Security: Security features could not be checked on this system.");
}

}  // namespace
}  // namespace tc
