// The network screen's model: figures, texts, paging, orders and the checks behind the row actions.

#include "ui/screens/network/model/firewall_status.h"
#include "ui/screens/network/model/socketfilterfw_status.h"
#include "ui/screens/network/model/network_model.h"
#include "ui/screens/network/network_history_model.h"
#include "ui/screens/network/network_services.h"

#include "core/l10n.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tc {
namespace {

ProcessNetworkUsage proc(const QString& name, double in, double out, qint64 connections = 0, qint32 pid = 1)
{
    ProcessNetworkUsage p;
    p.pid = pid;
    p.processName = name;
    p.bytesInPerSec = in;
    p.bytesOutPerSec = out;
    p.connectionCount = connections;
    return p;
}

AggregatedDestination dest(const QString& host, DestinationCategory category, qint64 connections = 1,
                           QStringList processes = {})
{
    AggregatedDestination d;
    d.host = host;
    d.category = category;
    d.connectionCount = connections;
    d.processes = processes;
    return d;
}

LANDevice device(const QString& ip, const QString& mac = QStringLiteral("aa:bb:cc:dd:ee:ff"),
                 const QString& interface = QStringLiteral("eth0"))
{
    LANDevice d;
    d.ipAddress = ip;
    d.macAddress = mac;
    d.interface = interface;
    return d;
}

NetworkConnectionData withTalkers(std::vector<ProcessNetworkUsage> talkers, double down = 0, double up = 0)
{
    NetworkConnectionData data;
    data.topTalkers = std::move(talkers);
    data.totalDownRate = down;
    data.totalUpRate = up;
    return data;
}

QString keyText(const char* k) { return L10n::string(QString::fromLatin1(k)); }

TEST(NetworkModelTest, RateTextsAndPeakCard)
{
    const std::vector<std::pair<double, QString>> rates{
        {0, QStringLiteral("0 B/s")},
        {1023, QStringLiteral("1023 B/s")},
        {1024, QStringLiteral("1 KB/s")},
        {1048575, QStringLiteral("1024 KB/s")},
        {1048576, QStringLiteral("1.0 MB/s")},
        {5242880, QStringLiteral("5.0 MB/s")},
        {1100, QStringLiteral("1 KB/s")},
        {1572864, QStringLiteral("1.5 MB/s")},
        {std::nan(""), QStringLiteral("\u2014")},
    };
    for (const auto& [rate, text] : rates) EXPECT_EQ(formatRate(rate), text) << rate;

    NetworkTelemetry t;
    t.peakDownRate = 2000000;
    t.peakUpRate = 2000000;
    auto peak = totalsCards(t)[2];
    EXPECT_EQ(peak.value, QStringLiteral("1.9 MB/s"));
    EXPECT_EQ(peak.icon, QStringLiteral("arrow.down.to.line.circle.fill"));
    t.peakDownRate = 0;
    t.peakUpRate = 500;
    peak = totalsCards(t)[2];
    EXPECT_EQ(peak.value, QStringLiteral("500 B/s"));
    EXPECT_EQ(peak.icon, QStringLiteral("arrow.up.to.line.circle.fill"));
    peak = totalsCards(std::nullopt)[2];
    EXPECT_EQ(peak.value, QStringLiteral("\u2014"));
    EXPECT_EQ(peak.subtitle, keyText("network.peakNotRecorded"));
}

TEST(NetworkModelTest, ByteTotalsShowADashForMissingOrUnrepresentableValues)
{
    EXPECT_EQ(byteTotalText(std::nullopt), QStringLiteral("\u2014"));
    EXPECT_EQ(byteTotalText(std::nan("")), QStringLiteral("\u2014"));
    EXPECT_EQ(byteTotalText(std::numeric_limits<double>::infinity()), QStringLiteral("\u2014"));
    EXPECT_EQ(byteTotalText(1e30), QStringLiteral("\u2014"));
    EXPECT_NE(byteTotalText(2.5e9), QStringLiteral("\u2014"));
    EXPECT_TRUE(byteTotalText(2.5e9).contains(QStringLiteral("GB")));
}

TEST(NetworkModelTest, LiveCardsPreferTelemetryAndMapBaselines)
{
    using S = NetworkBaseline::BaselineStatus;
    NetworkConnectionData data = withTalkers({proc("a", 1, 1, 30), proc("b", 1, 1, 21)}, 800000, 0);
    NetworkTelemetry t;  // download 0 wins over the store's 800 000
    auto cards = liveCards(data, t, {S::elevated, S::low, S::unknown});
    EXPECT_EQ(cards[0].value, QStringLiteral("0 B/s"));
    EXPECT_EQ(cards[0].status, StatusType::warning);
    EXPECT_EQ(cards[0].baseline, BaselineIndicator::elevated);
    EXPECT_EQ(cards[1].status, StatusType::neutral);
    EXPECT_EQ(cards[1].baseline, BaselineIndicator::low);
    EXPECT_EQ(cards[2].value, QStringLiteral("51"));
    EXPECT_EQ(cards[2].status, StatusType::warning);
    data.topTalkers[1].connectionCount = 20;
    EXPECT_EQ(liveCards(data, std::nullopt, {})[2].status, StatusType::neutral);
    EXPECT_EQ(liveCards(data, std::nullopt, {})[0].value, QStringLiteral("781 KB/s"));
    EXPECT_EQ(liveCards({}, std::nullopt, {})[2].subtitle, keyText("network.noActiveConnections"));
}

TEST(NetworkModelTest, TopConsumersRankFiveOfAllTalkersWithStableTies)
{
    std::vector<ProcessNetworkUsage> talkers{proc("p300", 300, 0), proc("p100", 100, 0), proc("p50", 50, 0),
                                             proc("p20", 20, 0),   proc("a10", 10, 0),   proc("b10", 10, 0),
                                             proc("c10", 10, 0)};
    const auto bars = topConsumers(talkers);
    ASSERT_EQ(bars.size(), 5u);
    EXPECT_EQ(shareText(bars[0].percentage), QStringLiteral("60%"));
    EXPECT_EQ(bars[4].name, QStringLiteral("a10"));
    EXPECT_EQ(bars[4].rank, 5);
    const auto idle = topConsumers({proc("x", 0, 0)});
    EXPECT_EQ(idle[0].percentage, 0);
    EXPECT_EQ(barFillWidth(200, 0), 4);
    const std::vector<std::pair<double, BarTint>> tints{
        {0.71, BarTint::warning}, {0.7, BarTint::primary}, {0.41, BarTint::primary}, {0.4, BarTint::success}};
    for (const auto& [share, tint] : tints) EXPECT_EQ(barTint(share), tint) << share;
}

TEST(NetworkModelTest, InsightChecksThresholdsAndOrder)
{
    EXPECT_EQ(insightTexts(1, withTalkers({proc("a", 1e7, 0)}, 1e7)), QStringList{keyText("network.gatheringData")});
    EXPECT_EQ(insightTexts(2, {}), QStringList{keyText("network.noActiveConnections")});

    struct Case {
        const char* name;
        NetworkConnectionData data;
        QStringList expected;
    };
    auto categoryData = [](int cloud, int other, int total) {
        NetworkConnectionData d = withTalkers({proc("quiet", 10, 10)}, 10, 10);
        for (int i = 0; i < total; ++i)
            d.allDestinations.push_back(dest(QString::number(i), i < cloud           ? DestinationCategory::cloud
                                                                 : i < cloud + other ? DestinationCategory::unknown
                                                                                     : DestinationCategory::cdn));
        return d;
    };
    const std::vector<Case> cases{
        {"download at 30 %",
         withTalkers({proc("dl", 3000, 0), proc("o", 7000, 0)}, 10000),
         {L10n::format(QStringLiteral("network.insight.downloadBandwidth"),
                       {L10n::arg(QStringLiteral("o")), L10n::arg(70), L10n::arg(QStringLiteral("7 KB/s"))})}},
        {"download share 30 %",
         withTalkers({proc("dl", 3000, 0)}, 10000),
         {L10n::format(QStringLiteral("network.insight.downloadBandwidth"),
                       {L10n::arg(QStringLiteral("dl")), L10n::arg(30), L10n::arg(QStringLiteral("3 KB/s"))})}},
        {"download share 29 %",
         withTalkers({proc("dl", 2999, 0)}, 10000),
         {L10n::format(QStringLiteral("network.insight.activeApps"), {L10n::arg(1)})}},
        {"download under 1 KB/s", withTalkers({proc("dl", 1000, 0), proc("o", 1000, 0)}, 2000), {}},
        {"upload total exactly 1024", withTalkers({proc("up", 0, 1024)}, 0, 1024), {}},
        {"upload just above 1024",
         withTalkers({proc("up", 0, 1025)}, 0, 1025),
         {L10n::format(QStringLiteral("network.insight.uploadActivity"),
                       {L10n::arg(QStringLiteral("up")), L10n::arg(keyText("network.insight.uploading")),
                        L10n::arg(QStringLiteral("1 KB/s"))})}},
        {"upload heavily",
         withTalkers({proc("up", 0, 102401)}, 0, 102401),
         {L10n::format(QStringLiteral("network.insight.uploadActivity"),
                       {L10n::arg(QStringLiteral("up")), L10n::arg(keyText("network.insight.uploadingHeavily")),
                        L10n::arg(QStringLiteral("100 KB/s"))})}},
        {"connection hog",
         withTalkers({proc("hog", 0, 0, 10), proc("o", 0, 0, 11)}, 0, 0),
         {L10n::format(QStringLiteral("network.insight.connectionHog"),
                       {L10n::arg(QStringLiteral("o")), L10n::arg(11), L10n::arg(52)})}},
        {"sync client in lower case",
         withTalkers({proc("dropbox", 0, 51200), proc("Google Drive Sync", 0, 60000)}, 0, 0),
         {L10n::format(QStringLiteral("network.insight.backgroundSync"),
                       {L10n::arg(QStringLiteral("Google Drive Sync")), L10n::arg(QStringLiteral("59 KB/s"))})}},
        {"category 4 of 10",
         categoryData(4, 3, 10),
         {L10n::format(QStringLiteral("network.insight.categoryDominant"),
                       {L10n::arg(40), L10n::arg(QStringLiteral("Cloud"))})}},
        {"category 3 of 8", categoryData(3, 3, 8), {keyText("network.insight.quiet")}},
        {"unknown dominates", categoryData(0, 9, 10), {keyText("network.insight.quiet")}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(insightTexts(2, c.data), c.expected) << c.name;
    }
    // At most three, in check order.
    NetworkConnectionData all = withTalkers({proc("Dropbox", 9000, 200000, 30)}, 9000, 200000);
    for (int i = 0; i < 5; ++i) all.allDestinations.push_back(dest(QString::number(i), DestinationCategory::cloud));
    const QStringList three = insightTexts(5, all);
    ASSERT_EQ(three.size(), 3);
    EXPECT_TRUE(three[2].contains(QStringLiteral("30"))) << three[2].toStdString();
}

TEST(NetworkModelTest, HighActivityNeedsMoreThanFiveMebibytesOrHighState)
{
    NetworkTelemetry t;
    t.downRateBytesPerSec = 6000000;
    EXPECT_TRUE(isHighActivity(t, NetworkConnectionState::idle));
    t.downRateBytesPerSec = 5242880;
    EXPECT_FALSE(isHighActivity(t, NetworkConnectionState::active));
    EXPECT_TRUE(isHighActivity(std::nullopt, NetworkConnectionState::highTraffic));
}

TEST(NetworkModelTest, PagingCountsSlicesAndClamps)
{
    struct Case {
        int items, size, page, count, first, end;
    };
    const std::vector<Case> cases{
        {0, 5, 0, 1, 0, 0},    {5, 5, 0, 1, 0, 5},   {6, 5, 1, 2, 5, 6},
        {21, 20, 0, 2, 0, 20}, {30, 0, 3, 1, 0, 30}, {8, 5, 2, 2, 8, 8},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pageCount(c.items, c.size), c.count);
        EXPECT_EQ(visibleRange(c.items, c.page, c.size), std::make_pair(c.first, c.end));
    }
    // A page left past the end by a shrinking list becomes the last page.
    EXPECT_EQ(clampedPage(2, 8, 5), 1);
    EXPECT_EQ(clampedPage(2, 4, 5), 0);
    EXPECT_EQ(clampedPage(1, 12, 5), 1);
    EXPECT_EQ(clampedPage(0, 0, 5), 0);
}

TEST(NetworkModelTest, HeaderSelectFlipsOrStartsWithTheTableDefault)
{
    AppsSortColumn column = AppsSortColumn::traffic;
    bool ascending = false;
    selectSortColumn(column, ascending, AppsSortColumn::traffic, false);
    EXPECT_TRUE(ascending);
    selectSortColumn(column, ascending, AppsSortColumn::name, false);
    EXPECT_EQ(column, AppsSortColumn::name);
    EXPECT_FALSE(ascending);
    LANSortColumn lan = LANSortColumn::ip;
    bool lanAscending = false;
    selectSortColumn(lan, lanAscending, LANSortColumn::mac, true);
    EXPECT_TRUE(lanAscending);
    EXPECT_EQ(lanSortColumnFromRaw(QStringLiteral("mac")), LANSortColumn::mac);
    EXPECT_FALSE(lanSortColumnFromRaw(QStringLiteral("MAC")));
    EXPECT_EQ(tooltipKey(AppsSortColumn::name), QStringLiteral("network.tooltip.appName"));
    EXPECT_EQ(tooltipKey(DestSortColumn::processes), QStringLiteral("network.dest.tooltip.processes"));
}

TEST(NetworkModelTest, SortsAreStableAndDescendingIsTheExactReverse)
{
    std::vector<ProcessNetworkUsage> talkers{proc("A", 1, 0), proc("B", 1, 0), proc("C", 1, 0)};
    auto names = [](const std::vector<ProcessNetworkUsage>& list) {
        QStringList out;
        for (const auto& p : list) out << p.processName;
        return out;
    };
    EXPECT_EQ(names(sortedApps(talkers, AppsSortColumn::download, true)), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(names(sortedApps(talkers, AppsSortColumn::download, false)), (QStringList{"C", "B", "A"}));
    std::vector<ProcessNetworkUsage> named{proc("beta", 0, 0), proc("Alpha", 0, 0), proc("nsurlsessiond", 0, 0)};
    EXPECT_EQ(names(sortedApps(named, AppsSortColumn::name, true)), (QStringList{"Alpha", "beta", "nsurlsessiond"}));

    std::vector<AggregatedDestination> dests{dest("b-host", DestinationCategory::cdn, 2, {"zeta"}),
                                             dest("A-host", DestinationCategory::cloud, 2, {"nsurlsessiond"}),
                                             dest("c", DestinationCategory::analytics, 1, {})};
    auto hosts = [](const std::vector<AggregatedDestination>& list) {
        QStringList out;
        for (const auto& d : list) out << d.host;
        return out;
    };
    EXPECT_EQ(hosts(sortedDestinations(dests, DestSortColumn::host, true)), (QStringList{"A-host", "b-host", "c"}));
    EXPECT_EQ(hosts(sortedDestinations(dests, DestSortColumn::category, true)), (QStringList{"c", "b-host", "A-host"}));
    EXPECT_EQ(hosts(sortedDestinations(dests, DestSortColumn::connections, false)),
              (QStringList{"A-host", "b-host", "c"}));
    EXPECT_EQ(hosts(sortedDestinations(dests, DestSortColumn::processes, true)),
              (QStringList{"c", "A-host", "b-host"}));

    std::vector<LANDevice> devices{device("10.0.1.2"), device("10.0.0.10"), device("10.0.0.9")};
    auto ips = [](const std::vector<LANDevice>& list) {
        QStringList out;
        for (const auto& d : list) out << d.ipAddress;
        return out;
    };
    EXPECT_EQ(ips(sortedDevices(devices, LANSortColumn::ip, true)), (QStringList{"10.0.0.9", "10.0.0.10", "10.0.1.2"}));
    EXPECT_EQ(ips(sortedDevices(devices, LANSortColumn::ip, false)),
              (QStringList{"10.0.1.2", "10.0.0.10", "10.0.0.9"}));
    std::vector<LANDevice> macs{device("1", QStringLiteral("aa:00:00:00:00:01")),
                                device("2", QStringLiteral("AA:00:00:00:00:02"))};
    EXPECT_EQ(ips(sortedDevices(macs, LANSortColumn::mac, true)), (QStringList{"2", "1"}));
}

TEST(NetworkModelTest, IpOrderIsAStrictWeakOrder)
{
    // The literal rule makes "fe80::1" equal to both 10.0.0.1 and 10.0.0.2, which are not equal to each other.
    const QStringList addresses{QStringLiteral("10.0.0.2"), QStringLiteral("fe80::1"), QStringLiteral("10.0.0.1"),
                                QStringLiteral("10.0"),     QStringLiteral("::1"),     QStringLiteral("10.0.0.10"),
                                QStringLiteral(""),         QStringLiteral("x.10")};
    for (const QString& a : addresses) {
        EXPECT_FALSE(ipAddressSortsBefore(a, a)) << a.toStdString();
        for (const QString& b : addresses) {
            if (ipAddressSortsBefore(a, b)) {
                EXPECT_FALSE(ipAddressSortsBefore(b, a)) << a.toStdString() << " " << b.toStdString();
            }
            for (const QString& c : addresses) {
                if (ipAddressSortsBefore(a, b) && ipAddressSortsBefore(b, c)) {
                    EXPECT_TRUE(ipAddressSortsBefore(a, c));
                }
            }
            // Incomparability is transitive too (equal keys only for equal texts here).
            if (!ipAddressSortsBefore(a, b) && !ipAddressSortsBefore(b, a)) {
                EXPECT_EQ(a, b);
            }
        }
    }
    EXPECT_TRUE(ipAddressSortsBefore(QStringLiteral("10.0.0.9"), QStringLiteral("10.0.0.10")));
    EXPECT_TRUE(ipAddressSortsBefore(QStringLiteral("fe80::1"), QStringLiteral("10.0.0.1")));  // empty list first
    EXPECT_TRUE(ipAddressSortsBefore(QStringLiteral("10.0"), QStringLiteral("10.0.0.1")));     // prefix first
}

TEST(NetworkModelTest, TopAppDominantCategoryAndFlags)
{
    EXPECT_FALSE(topApp(withTalkers({proc("a", 10, 0)}, 0, 0)));
    auto top = topApp(withTalkers({proc("a", 25, 0), proc("b", 25, 0), proc("c", 50, 0)}, 100, 0));
    ASSERT_TRUE(top);
    EXPECT_EQ(top->first, QStringLiteral("c"));
    EXPECT_EQ(top->second, 50);
    top = topApp(withTalkers({proc("first", 30, 0), proc("second", 30, 0)}, 100, 0));
    ASSERT_TRUE(top);
    EXPECT_EQ(top->first, QStringLiteral("first"));
    EXPECT_FALSE(topApp(withTalkers({proc("a", 24.9, 0)}, 100, 0)));

    auto make = [](int cloud, int other, int cdn) {
        std::vector<AggregatedDestination> list;
        for (int i = 0; i < cloud; ++i) list.push_back(dest("c", DestinationCategory::cloud));
        for (int i = 0; i < other; ++i) list.push_back(dest("o", DestinationCategory::unknown));
        for (int i = 0; i < cdn; ++i) list.push_back(dest("n", DestinationCategory::cdn));
        return list;
    };
    auto chip = dominantDestinationCategory(make(7, 3, 2));
    ASSERT_TRUE(chip);
    EXPECT_EQ(chip->percent, 58);
    EXPECT_EQ(chip->category, DestinationCategory::cloud);
    EXPECT_TRUE(dominantDestinationCategory(make(2, 6, 0)));
    EXPECT_FALSE(dominantDestinationCategory(make(2, 7, 0)));
    EXPECT_FALSE(dominantDestinationCategory(make(1, 0, 1)));

    EXPECT_EQ(nethistory::flagEmoji(QStringLiteral("us")), QStringLiteral("\U0001F1FA\U0001F1F8"));
    EXPECT_EQ(nethistory::flagEmoji(QStringLiteral("US")), nethistory::flagEmoji(QStringLiteral("us")));
    EXPECT_FALSE(nethistory::flagEmoji(QStringLiteral("GBR")));
    EXPECT_FALSE(nethistory::flagEmoji(QString()));
    EXPECT_FALSE(nethistory::flagEmoji(QStringLiteral("1A")));
    EXPECT_EQ(destinationProcessesText(
                  {QStringLiteral("avahi-daemon"), QStringLiteral("systemd-resolved"), QStringLiteral("x")}),
              QStringLiteral("Local discovery (mDNS), DNS resolver"));
}

TEST(NetworkModelTest, BlockMarkerResizeClampAndDeviceLabels)
{
    EXPECT_EQ(blockMarkerIcon(true, false),
              (BlockMarker{QStringLiteral("hand.raised.fill"), true, 1.0, QStringLiteral("network.unblock")}));
    EXPECT_EQ(blockMarkerIcon(false, true).opacity, 1.0);
    EXPECT_EQ(blockMarkerIcon(false, false).opacity, 0.35);
    EXPECT_EQ(resizedColumnWidth(90, -40, 70), 70);
    EXPECT_EQ(resizedColumnWidth(90, 25, 70), 115);
    EXPECT_EQ(deviceTypeLabel(LANDeviceType::tv), QStringLiteral("TV/Streaming"));
    EXPECT_EQ(deviceTypeLabel(LANDeviceType::unknown), QStringLiteral("Device"));
}

TEST(NetworkModelTest, AddressChecksGuardPingAndRouter)
{
    struct Case {
        const char* address;
        bool ok;
    };
    const std::vector<Case> cases{
        {"192.168.1.1", true}, {"fe80::1%eth0", true},       {"::1", true},
        {"10.0.0", false},     {"1.2.3.4; rm -rf /", false}, {"-c 99 1.2.3.4", false},
        {"fe80::1%", false},   {"1.2.3.4%eth0", false},      {"", false},
        {"999.1.1.1", false},  {"fe80::1%eth0/x", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isWellFormedAddress(QString::fromLatin1(c.address)), c.ok) << c.address;
    EXPECT_EQ(pingCommand(QStringLiteral("10.0.0.1")),
              (QStringList{"/usr/bin/x-terminal-emulator", "-e", "ping", "-c", "5", "10.0.0.1"}));
    EXPECT_FALSE(pingCommand(QStringLiteral("$(reboot)")));
    EXPECT_EQ(routerUrl(QStringLiteral("192.168.1.1"))->toString(), QStringLiteral("http://192.168.1.1"));
    EXPECT_EQ(routerUrl(QStringLiteral("fe80::1%eth0"))->toString(QUrl::FullyEncoded),
              QStringLiteral("http://[fe80::1%25eth0]"));
    EXPECT_FALSE(routerUrl(QStringLiteral("evil.example/x")));
}

TEST(NetworkModelTest, ApplicationRuleNamesFollowTheFiltersPathRule)
{
    EXPECT_EQ(ruleAppNameForExecutable(QStringLiteral("/usr/bin/curl")), QStringLiteral("curl"));
    EXPECT_EQ(ruleAppNameForExecutable(QStringLiteral("/opt/Foo.app/Contents/MacOS/foo")), QStringLiteral("Foo"));
    EXPECT_EQ(ruleAppNameForExecutable(QStringLiteral("/usr/bin/old (deleted)")), QStringLiteral("old"));
}

TEST(FirewallStatusTest, ParsesTheApplicationListLineForm)
{
    const QString output = QStringLiteral("ALF: total number of apps = 3\n"
                                          "\n"
                                          "1 :   /Applications/Mail.app\n"
                                          " \t ( Allow incoming connections )\n"
                                          "2 :   /usr/bin/tool\n"
                                          " \t ( Block incoming connections )\n"
                                          "x :   /not/an/entry\n"
                                          "+3:   /Applications/Last.app   ");
    // "1 :" has a space before the colon: the text before ":   " must be the number alone, so only the
    // last entry reads.
    const auto rules = parseFirewallAppList(output);
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(rules[0].path, QStringLiteral("/Applications/Last.app"));
    EXPECT_TRUE(rules[0].isAllowed);  // the last line: allowed
    EXPECT_EQ(rules[0].displayName(), QStringLiteral("Last"));

    const auto proper =
        parseFirewallAppList(QStringLiteral("1:   /Applications/Mail.app\n( Allow )\n2:   /usr/bin/t\n( Block )\n"));
    ASSERT_EQ(proper.size(), 2u);
    EXPECT_TRUE(proper[0].isAllowed);
    EXPECT_FALSE(proper[1].isAllowed);
    EXPECT_EQ(proper[1].name, QStringLiteral("t"));
}

TEST(FirewallStatusTest, StepsApplyInOrderAndASilentToolDeterminesNothing)
{
    FirewallState state;
    EXPECT_EQ(firewallBadgeKey(state), QStringLiteral("status.loading"));

    // No tool answered: every step gives no output.
    applyFirewallOutputs(state, {});
    EXPECT_FALSE(state.enabled);
    EXPECT_EQ(firewallBadgeKey(state), QStringLiteral("domain.status.unknown"));
    EXPECT_EQ(firewallSentence(state), keyText("network.firewall.statusUnknown"));
    FirewallState unread;
    applyUnreadFirewall(unread);
    EXPECT_EQ(firewallBadgeKey(unread), QStringLiteral("domain.status.unknown"));
    EXPECT_EQ(firewallSentence(unread), keyText("network.firewall.statusUnknown"));

    // A tool that prints nothing: block-all stays off, the state stays undetermined.
    FirewallState silent;
    applyFirewallOutputs(silent, {QString(), QString(), QString(), QString()});
    EXPECT_FALSE(silent.blockAll);
    EXPECT_FALSE(silent.stealthMode);
    EXPECT_EQ(firewallBadgeKey(silent), QStringLiteral("domain.status.unknown"));

    FirewallState on;
    applyFirewallOutputs(on, {QStringLiteral("Firewall is enabled. (State = 1)"), QStringLiteral("Stealth mode enabled"),
                              QStringLiteral("Block all DISABLED!"),
                              QStringLiteral("1:   /Applications/A.app\n( Allow incoming connections )\n")});
    EXPECT_EQ(on.enabled, true);
    EXPECT_TRUE(on.stealthMode);
    EXPECT_FALSE(on.blockAll);
    EXPECT_EQ(on.appRules.size(), 1u);
    EXPECT_EQ(firewallBadgeKey(on), QStringLiteral("status.enabled"));
}

}  // namespace
}  // namespace tc
