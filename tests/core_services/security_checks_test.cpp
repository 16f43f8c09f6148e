#include "core/security/plist_reader.h"
#include "core/security/security_checks.h"
#include "platform/clock.h"
#include "tests/support/fake_command_runner.h"
#include "security_test_util.h"
#include "tests/support/manual_clock.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace tc {
namespace {

using test::securityFixture;

const QString kXProtectCmd = QStringLiteral("pkgutil --pkg-info com.apple.pkg.XProtectPlistConfigData 2>/dev/null");
const QString kPayloadsCmd = QStringLiteral("pkgutil --pkg-info com.apple.pkg.XProtectPayloads 2>/dev/null");
const QString kMrtCmd = QStringLiteral("pkgutil --pkg-info com.apple.pkg.MRTConfigData 2>/dev/null");
const QString kSpctlCmd = QStringLiteral("spctl --status");
const QString kFdeCmd = QStringLiteral("fdesetup status 2>/dev/null");
const QString kFwCmd = QStringLiteral("/usr/libexec/ApplicationFirewall/socketfilterfw --getglobalstate 2>/dev/null");
const QString kAlfCmd = QStringLiteral("defaults read /Library/Preferences/com.apple.alf globalstate 2>/dev/null");
const QString kCsrCmd = QStringLiteral("csrutil status 2>/dev/null");

ShellResult out(const QString& text) { return FakeCommandRunner::result(text); }
// What sh prints when the tool is missing: nothing on stdout.
ShellResult notFound() { return FakeCommandRunner::result({}, 127, QStringLiteral("sh: 1: tool: not found\n")); }

class SecurityChecksTest : public ::testing::Test {
protected:
    SecurityChecksTest() : clock(QDateTime(QDate(2025, 3, 1), QTime(12, 0), Qt::UTC)) {}
    SecurityChecks checks(QString root = {}) { return SecurityChecks(runner, clock, std::move(root), "14.5.0"); }

    FakeCommandRunner runner;
    ManualClock clock;
};

TEST(PkgInfoValueTest, FirstMatchingLineDecides)
{
    struct Case {
        const char* output;
        const char* key;
        std::optional<QString> expected;
    } cases[] = {
        {"version: 5287\n", "version", QStringLiteral("5287")},
        {"Version:5287\n", "version", QStringLiteral("5287")},
        {"  \tversion:   12 \t\n", "version", QStringLiteral("12")},
        {"version:\nversion: 7\n", "version", std::nullopt},
        {"package-id: x\n", "version", std::nullopt},
        {"\n\nversion: a b\n", "version", QStringLiteral("a b")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SecurityChecks::pkgInfoValue(QString::fromUtf8(c.output), QString::fromUtf8(c.key)), c.expected)
            << c.output;
    }
}

TEST(PkgInfoValueTest, InstallTime)
{
    EXPECT_EQ(SecurityChecks::packageInstallTime("install-time: 86400\n"),
              QDateTime(QDate(1970, 1, 2), QTime(0, 0), Qt::UTC));
    EXPECT_FALSE(SecurityChecks::packageInstallTime("install-time: abc\n"));
    EXPECT_FALSE(SecurityChecks::packageInstallTime("install-time: 1e300\n"));
    EXPECT_FALSE(SecurityChecks::packageInstallTime("version: 1\n"));
}

TEST_F(SecurityChecksTest, MalwareDefinitionsFromReceipt)
{
    runner.scriptDetailed(kXProtectCmd, out(securityFixture("pkgutil_xprotect.txt")));
    const SecurityFeature f = checks().malwareProtection();
    EXPECT_EQ(f.humanName, "Malware Protection");
    EXPECT_EQ(f.technicalName, "XProtect");
    EXPECT_EQ(f.version, QStringLiteral("5287"));
    EXPECT_EQ(f.lastUpdateDate, QDateTime(QDate(1970, 1, 2), QTime(0, 0), Qt::UTC));
    EXPECT_TRUE(f.isActive());
    EXPECT_EQ(f.freshnessStatus, FreshnessStatus::older);
}

TEST_F(SecurityChecksTest, EmptyReceiptIsUnknownAndBundleNotRead)
{
    test::TempDir root;
    const QString bundle = root.path() + "/Library/Apple/System/Library/CoreServices/XProtect.bundle";
    ASSERT_TRUE(QDir().mkpath(bundle));
    runner.scriptDetailed(kXProtectCmd, notFound());
    const SecurityFeature f = checks(root.path()).malwareProtection();
    EXPECT_FALSE(f.version);
    EXPECT_FALSE(f.lastUpdateDate);
    EXPECT_EQ(f.state, FeatureState::unknown);
    EXPECT_EQ(f.freshnessStatus, FreshnessStatus::unknown);
    EXPECT_EQ(f.technicalNote, "Built-in malware definitions updated automatically by Apple");
}

TEST_F(SecurityChecksTest, BundleFallbackWhenShellCannotStart)
{
    test::TempDir root;
    const QString bundle = root.path() + "/System/Library/CoreServices/XProtect.bundle";
    ASSERT_TRUE(QDir().mkpath(bundle + "/Contents/Resources"));
    ASSERT_TRUE(QFile::copy(TC_FIXTURES_DIR "/security/xprotect_meta.xml.plist",
                            bundle + "/Contents/Resources/XProtect.meta.plist"));
    runner.scriptDetailed(kXProtectCmd, std::nullopt);
    const auto info = checks(root.path()).readXProtectInfo();
    EXPECT_EQ(info.version, QStringLiteral("5287"));  // a number reads in decimal form
    EXPECT_TRUE(info.lastUpdate);
}

TEST_F(SecurityChecksTest, ThreatRemovalSources)
{
    // Payload receipt with only an install time: used, and the MRT receipt is not read.
    runner.scriptDetailed(kPayloadsCmd, out(securityFixture("pkgutil_payload_time_only.txt")));
    auto info = checks().readThreatRemovalInfo();
    EXPECT_EQ(info.technicalName, "XProtect Remediator");
    EXPECT_FALSE(info.version);
    EXPECT_TRUE(info.lastUpdate);
    EXPECT_FALSE(runner.detailedLines().contains(kMrtCmd));

    // Both receipts empty and no application: unknown.
    FakeCommandRunner empty;
    empty.setFallback([](const FakeCommandRunner::Call&) { return notFound(); });
    SecurityChecks bare(empty, clock, QStringLiteral("/nonexistent-root"), "1.0.0");
    const SecurityFeature f = bare.threatRemoval();
    EXPECT_EQ(f.technicalName, "XProtect Remediator");
    EXPECT_EQ(f.state, FeatureState::unknown);
    EXPECT_EQ(f.freshnessStatus, FreshnessStatus::unknown);

    // MRT receipt answers when the payload one has nothing.
    FakeCommandRunner mrt;
    mrt.scriptDetailed(kPayloadsCmd, notFound());
    mrt.scriptDetailed(kMrtCmd, out("version: 1.93\n"));
    EXPECT_EQ(SecurityChecks(mrt, clock, {}, "1.0.0").readThreatRemovalInfo().technicalName, "MRT");
}

TEST_F(SecurityChecksTest, ProbesFollowTheirRules)
{
    struct Case {
        QString command;
        std::optional<QString> fixture;  // none: shell cannot start
        FeatureState (*probe)(const SecurityChecks&);
        FeatureState expected;
    };
    auto fv = [](const SecurityChecks& c) { return c.probeFileVault().state; };
    auto sip = [](const SecurityChecks& c) { return c.probeSystemIntegrity().state; };
    auto gk = [](const SecurityChecks& c) { return c.probeGatekeeper(); };
    const Case cases[] = {
        {kSpctlCmd, "spctl_disabled.txt", gk, FeatureState::inactive},
        {kSpctlCmd, "spctl_enabled.txt", gk, FeatureState::active},
        {kSpctlCmd, std::nullopt, gk, FeatureState::unknown},
        {kFdeCmd, "fdesetup_off.txt", fv, FeatureState::inactive},
        {kFdeCmd, "fdesetup_on.txt", fv, FeatureState::active},
        {kFdeCmd, std::nullopt, fv, FeatureState::unknown},
        {kCsrCmd, "csrutil_enabled.txt", sip, FeatureState::active},
        {kCsrCmd, "csrutil_disabled.txt", sip, FeatureState::inactive},
        {kCsrCmd, "csrutil_custom.txt", sip, FeatureState::unknown},
    };
    for (const Case& c : cases) {
        FakeCommandRunner r;
        r.setFallback([](const FakeCommandRunner::Call&) { return notFound(); });
        if (c.fixture)
            r.scriptDetailed(c.command, out(securityFixture(*c.fixture)));
        else
            r.scriptDetailed(c.command, std::nullopt);
        EXPECT_EQ(c.probe(SecurityChecks(r, clock, {}, "1.0.0")), c.expected)
            << c.command.toStdString() << " " << c.fixture.value_or("no shell").toStdString();
    }
}

TEST_F(SecurityChecksTest, FirewallUsesSecondCommandOnlyWhenNeeded)
{
    runner.scriptDetailed(kFwCmd, out(securityFixture("socketfilterfw_disabled.txt")));
    EXPECT_EQ(checks().probeFirewall().state, FeatureState::inactive);
    EXPECT_FALSE(runner.detailedLines().contains(kAlfCmd));

    struct Case {
        std::optional<QString> alf;
        FeatureState expected;
    } cases[] = {{QStringLiteral("1\n"), FeatureState::active},  {QStringLiteral("0\n"), FeatureState::inactive},
                 {QStringLiteral("-3"), FeatureState::inactive}, {QStringLiteral(""), FeatureState::unknown},
                 {QStringLiteral("on"), FeatureState::unknown},  {std::nullopt, FeatureState::unknown}};
    for (const Case& c : cases) {
        FakeCommandRunner r;
        r.scriptDetailed(kFwCmd, out(QStringLiteral("something else")));
        r.scriptDetailed(kAlfCmd, c.alf ? std::optional(out(*c.alf)) : std::nullopt);
        const auto probe = SecurityChecks(r, clock, {}, "1.0.0").probeFirewall();
        EXPECT_EQ(probe.state, c.expected) << c.alf.value_or("no shell").toStdString();
        if (c.expected == FeatureState::unknown) {
            EXPECT_EQ(probe.note, "Unable to determine firewall status");
        }
    }
}

TEST_F(SecurityChecksTest, AllToolsMissingGivesUnknownStatus)
{
    runner.setFallback([](const FakeCommandRunner::Call&) { return notFound(); });
    const SecurityStatus status = checks(QStringLiteral("/nonexistent-root")).checkAll();
    ASSERT_EQ(status.features.size(), 6u);
    for (const auto& f : status.features) {
        EXPECT_EQ(f.state, FeatureState::unknown) << f.humanName.toStdString();
        EXPECT_EQ(f.freshnessStatus, FreshnessStatus::unknown) << f.humanName.toStdString();
    }
    EXPECT_EQ(status.features[2].technicalNote, "Unable to determine app verification status");
    EXPECT_EQ(status.features[3].technicalNote, "Unable to determine encryption status");
    EXPECT_EQ(status.features[5].technicalNote, "Unable to determine SIP status");
    EXPECT_EQ(status.overallStatus, SecurityOverallStatus::unknown);
    EXPECT_EQ(status.summaryText(), "Security features could not be checked on this system.");
    EXPECT_EQ(status.lastChecked, clock.now());
}

TEST_F(SecurityChecksTest, GatekeeperDisabledPutsMachineAtRisk)
{
    runner.setFallback([](const FakeCommandRunner::Call&) { return notFound(); });
    runner.scriptDetailed(kSpctlCmd, out(securityFixture("spctl_disabled.txt")));
    runner.scriptDetailed(kFdeCmd, out(securityFixture("fdesetup_on.txt")));
    const SecurityStatus status = checks().checkAll();
    EXPECT_EQ(status.features[2].technicalNote, "Disabled by user - apps are not verified before running");
    EXPECT_EQ(status.features[2].version, QStringLiteral("14.5.0"));
    EXPECT_EQ(status.overallStatus, SecurityOverallStatus::atRisk);
}

TEST_F(SecurityChecksTest, RunsOffMainAndResumesOnMain)
{
    runner.setFallback([](const FakeCommandRunner::Call&) { return notFound(); });
    auto shared = std::make_shared<const SecurityChecks>(runner, clock, QStringLiteral("/nonexistent-root"), "1.0.0");
    auto handle = spawn(runSecurityChecks(shared));
    ASSERT_TRUE(test::pumpUntil([&] { return handle.isDone(); }));
    ASSERT_TRUE(handle.result());
    EXPECT_EQ(handle.result()->features.size(), 6u);
}

TEST(PlistReaderTest, ReadsXmlAndBinaryScalars)
{
    const auto xml = plist::readTopDictionary(TC_FIXTURES_DIR "/security/xprotect_meta.xml.plist");
    ASSERT_TRUE(xml);
    EXPECT_EQ(plist::stringValue(*xml, "Version"), QStringLiteral("5287"));
    EXPECT_EQ(plist::stringValue(*xml, "Other"), QStringLiteral("x"));

    const auto bin = plist::readTopDictionary(TC_FIXTURES_DIR "/security/info.binary.plist");
    ASSERT_TRUE(bin);
    EXPECT_EQ(plist::stringValue(*bin, "CFBundleShortVersionString"), QStringLiteral("2.1"));
    EXPECT_EQ(plist::stringValue(*bin, "Real"), QStringLiteral("1.5"));
    EXPECT_EQ(plist::stringValue(*bin, "Long"), QStringLiteral("1099511627776"));
    EXPECT_EQ(plist::stringValue(*bin, "Flag"), QStringLiteral("1"));
    EXPECT_FALSE(plist::stringValue(*bin, "Nested"));
    EXPECT_FALSE(plist::stringValue(*bin, "Missing"));

    EXPECT_FALSE(plist::readTopDictionary(TC_FIXTURES_DIR "/security/array_top.xml.plist"));
    EXPECT_FALSE(plist::readTopDictionary(TC_FIXTURES_DIR "/security/missing.plist"));
}

TEST(PlistReaderTest, DamagedBinaryIsRefused)
{
    QFile f(TC_FIXTURES_DIR "/security/info.binary.plist");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray good = f.readAll();
    ASSERT_TRUE(plist::parseTopDictionary(good));

    // Every truncation and every single-byte corruption must be refused or parsed without reading out of bounds.
    for (qsizetype n = 0; n < good.size(); ++n) {
        (void)plist::parseTopDictionary(good.left(n));
        for (unsigned char b : {0x00, 0x7F, 0xFF}) {
            QByteArray bad = good;
            bad[n] = static_cast<char>(b);
            (void)plist::parseTopDictionary(bad);
        }
    }
    QByteArray hugeCount = good;
    hugeCount.replace(hugeCount.size() - 24, 8, QByteArray(8, '\xFF'));  // object count
    EXPECT_FALSE(plist::parseTopDictionary(hugeCount));
}

}  // namespace
}  // namespace tc
