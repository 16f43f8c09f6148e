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

// The bundle's active insights come from the reports the screens show: every one that is not green.
TEST(DiagnosticSupportTest, ActiveInsightsAreTheReportsNeedingAttention)
{
    const auto report = [](Domain domain, DomainStatus status, const char* observation) {
        DomainReport r;
        r.domain = domain;
        r.status = status;
        r.diagnostic.observation = QString::fromLatin1(observation);
        return r;
    };
    EXPECT_EQ(insightTitles({report(Domain::disk, DomainStatus::green, "Plenty of space"),
                             report(Domain::cpu, DomainStatus::red, "The processor is overloaded"),
                             report(Domain::memory, DomainStatus::yellow, "Memory is filling up")}),
              (std::vector<QString>{"The processor is overloaded", "Memory is filling up"}));
    EXPECT_TRUE(insightTitles({}).empty());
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
