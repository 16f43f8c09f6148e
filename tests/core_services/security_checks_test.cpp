#include "core/security/security_checks.h"
#include "core/security/security_tool_status.h"
#include "security_test_util.h"
#include "tests/support/manual_clock.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

namespace tc {
namespace {

using test::securityFixture;

// The status lines of the other system's security tools, read from captured text.
TEST(SecurityToolStatusTest, EachToolsLinesGiveTheirState)
{
    using namespace security_tools;
    struct Case {
        const char* fixture;  // nullptr: the tool printed nothing
        ToolReading (*parse)(const QString&);
        FeatureState expected;
    };
    const auto spctl = [](const QString& text) { return ToolReading{parseSpctlStatus(text), {}}; };
    const Case cases[] = {
        {"spctl_disabled.txt", spctl, FeatureState::inactive},
        {"spctl_enabled.txt", spctl, FeatureState::active},
        {nullptr, spctl, FeatureState::unknown},
        {"fdesetup_off.txt", parseFdesetupStatus, FeatureState::inactive},
        {"fdesetup_on.txt", parseFdesetupStatus, FeatureState::active},
        {nullptr, parseFdesetupStatus, FeatureState::unknown},
        {"socketfilterfw_enabled.txt", parseSocketFilterGlobalState, FeatureState::active},
        {"socketfilterfw_disabled.txt", parseSocketFilterGlobalState, FeatureState::inactive},
        {nullptr, parseSocketFilterGlobalState, FeatureState::unknown},
        {"csrutil_enabled.txt", parseCsrutilStatus, FeatureState::active},
        {"csrutil_disabled.txt", parseCsrutilStatus, FeatureState::inactive},
        {"csrutil_custom.txt", parseCsrutilStatus, FeatureState::unknown},
    };
    for (const Case& c : cases) {
        const QString text = c.fixture ? securityFixture(QString::fromLatin1(c.fixture)) : QString();
        EXPECT_EQ(c.parse(text).state, c.expected) << (c.fixture ? c.fixture : "nothing");
    }
}

TEST(SecurityToolStatusTest, NotesSayWhatWasRead)
{
    using namespace security_tools;
    EXPECT_EQ(parseFdesetupStatus(QStringLiteral("Encryption in progress: Percent completed = 12\n")),
              (ToolReading{FeatureState::active, QStringLiteral("Encryption in progress")}));
    EXPECT_EQ(parseFdesetupStatus(QStringLiteral("Decryption in progress\n")).state, FeatureState::inactive);
    EXPECT_EQ(parseFdesetupStatus({}).note, "Unable to determine encryption status");
    EXPECT_EQ(parseSocketFilterGlobalState(QStringLiteral("something else")).note,
              "Unable to determine firewall status");
    EXPECT_EQ(parseCsrutilStatus({}).note, "Unable to determine SIP status");
    EXPECT_EQ(parseCsrutilStatus(securityFixture("csrutil_disabled.txt")).note,
              "System files can be modified - this reduces security");
}

// Six builders that learn nothing.
class BlankChecks final : public SecurityChecking {
public:
    explicit BlankChecks(const Clock& clock) : SecurityChecking(clock) {}
    SecurityFeature malwareProtection() const override { return blank("Malware Protection"); }
    SecurityFeature threatRemoval() const override { return blank("Threat Removal"); }
    SecurityFeature appVerification() const override { return blank("App Verification"); }
    SecurityFeature diskEncryption() const override { return blank("Disk Encryption"); }
    SecurityFeature networkProtection() const override { return blank("Network Protection"); }
    SecurityFeature systemProtection() const override { return blank("System Protection"); }

private:
    static SecurityFeature blank(const char* name)
    {
        return SecurityFeature::described(name, "", SecurityCategory::systemProtection, "lock.fill");
    }
};

class SecurityCheckingTest : public ::testing::Test {
protected:
    SecurityCheckingTest() : clock(QDateTime(QDate(2025, 3, 1), QTime(12, 0), Qt::UTC)) {}
    ManualClock clock;
};

TEST_F(SecurityCheckingTest, NothingLearnedGivesUnknownStatus)
{
    const SecurityStatus status = BlankChecks(clock).checkAll();
    ASSERT_EQ(status.features.size(), 6u);
    EXPECT_EQ(status.features[2].humanName, "App Verification");
    EXPECT_EQ(status.overallStatus, SecurityOverallStatus::unknown);
    EXPECT_EQ(status.summaryText(), "Security features could not be checked on this system.");
    EXPECT_EQ(status.lastChecked, clock.now());

    int asked = 0;
    EXPECT_EQ(BlankChecks(clock).checkAll([&] { return ++asked > 2; }).features.size(), 2u);
}

TEST_F(SecurityCheckingTest, RunsOffMainAndResumesOnMain)
{
    auto shared = std::make_shared<const BlankChecks>(clock);
    auto handle = spawn(runSecurityChecks(shared));
    ASSERT_TRUE(test::pumpUntil([&] { return handle.isDone(); }));
    ASSERT_TRUE(handle.result());
    EXPECT_EQ(handle.result()->features.size(), 6u);
}

}  // namespace
}  // namespace tc
