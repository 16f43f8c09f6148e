// Renders the network screen from fixture data in both appearances when TC_SCREENSHOT_DIR names a folder
// (skipped otherwise). The source is fixed: no store, loop, scan or lookup runs. Run offscreen, inside a fresh
// network namespace.

#include "network/firewall/filter_rule_store.h"
#include "platform/clock.h"
#include "tests/support/fake_rules_writer.h"
#include "tests/support/manual_clock.h"
#include "tests/support/network_screen_fakes.h"
#include "tests/ui_screens/screen_fixtures.h"
#include "ui/screens/network/network_pages.h"
#include "ui/screens/common/tab_bar.h"
#include "ui/screens/network/network_view.h"
#include "ui/screens/network/model/socketfilterfw_status.h"

#include <QDir>
#include <QPixmap>

#include <gtest/gtest.h>

namespace tc {
namespace {

class NoActions final : public NetworkRowActions {
public:
    void copyText(const QString&) override {}
    void openUrl(const QUrl&) override {}
    bool startDetached(const QStringList&) override { return false; }
    bool terminalAvailable() const override { return false; }
};

NetworkConnectionData busyData()
{
    NetworkConnectionData data;
    const std::vector<std::tuple<const char*, double, double, qint64>> talkers{
        {"firefox-esr", 4.2e6, 3.0e5, 24},  {"Dropbox", 2.0e4, 2.4e5, 6},   {"apt", 9.0e5, 1.0e3, 3},
        {"nsurlsessiond", 2.0e5, 5.0e3, 4}, {"syncthing", 1.2e4, 9.0e4, 9}, {"ssh", 2.0e3, 1.5e3, 1},
        {"mDNSResponder", 300, 200, 2},
    };
    qint32 pid = 1200;
    for (const auto& [name, in, out, conns] : talkers) {
        ProcessNetworkUsage p;
        p.pid = pid++;
        p.processName = QString::fromLatin1(name);
        p.bytesInPerSec = in;
        p.bytesOutPerSec = out;
        p.connectionCount = conns;
        data.totalDownRate += in;
        data.totalUpRate += out;
        data.topTalkers.push_back(p);
    }
    const std::vector<std::tuple<const char*, DestinationCategory, qint64, const char*, const char*>> hosts{
        {"cdn.example.net", DestinationCategory::cdn, 12, "us", "United States"},
        {"storage.example.com", DestinationCategory::cloud, 8, "de", "Germany"},
        {"api.example.org", DestinationCategory::cloud, 5, "fr", "France"},
        {"203.0.113.7:443", DestinationCategory::unknown, 2, nullptr, nullptr},
        {"metrics.example.io", DestinationCategory::analytics, 3, "nl", "Netherlands"},
        {"git.example.dev", DestinationCategory::developer, 1, "se", "Sweden"},
        {"files.example.com", DestinationCategory::cloud, 4, "us", "United States"},
    };
    bool first = true;
    for (const auto& [host, category, conns, code, country] : hosts) {
        AggregatedDestination d;
        d.host = QString::fromLatin1(host);
        d.category = category;
        d.connectionCount = conns;
        d.processes = {QStringLiteral("firefox-esr"), QStringLiteral("mDNSResponder"), QStringLiteral("apt")};
        if (code) {
            d.countryCode = QString::fromLatin1(code);
            d.countryName = QString::fromLatin1(country);
            d.asnOrg = QStringLiteral("Example Networks");
        }
        d.isNew = first;
        first = false;
        data.allDestinations.push_back(d);
    }
    data.state = NetworkConnectionState::active;
    return data;
}

LANDiscoveryData lanData()
{
    LANDiscoveryData lan;
    const std::vector<std::tuple<const char*, const char*, const char*>> devices{
        {"192.0.2.1", "00:11:22:33:44:55", "gateway"}, {"192.0.2.10", "a4:83:e7:1:2:3", "laptop"},
        {"192.0.2.9", "b8:27:eb:aa:bb:cc", "pi"},      {"192.0.2.23", "3c:22:fb:10:20:30", "printer"},
        {"192.0.2.4", "de:ad:be:ef:00:01", ""},        {"192.0.2.77", "f0:9f:c2:00:00:02", "tv"},
    };
    for (const auto& [ip, mac, name] : devices) {
        LANDevice d;
        d.ipAddress = QString::fromLatin1(ip);
        d.macAddress = QString::fromLatin1(mac);
        d.interface = QStringLiteral("eth0");
        if (*name) d.hostname = QString::fromLatin1(name);
        lan.devices.push_back(d);
    }
    lan.gatewayIP = QStringLiteral("192.0.2.1");
    return lan;
}

TEST(NetworkScreenshotsTest, RenderNetworkScreen)
{
    const QString dir = qEnvironmentVariable("TC_SCREENSHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "TC_SCREENSHOT_DIR not set";
    QDir().mkpath(dir);
    const auto save = [&](QWidget* w, const QString& name) { w->grab().save(QDir(dir).filePath(name + ".png")); };
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        DSAppearance::shared().setScheme(scheme);
        const QString suffix = scheme == ColorScheme::dark ? QStringLiteral("-dark") : QStringLiteral("-light");
        test::ScreenWorld world;
        test::TempDir rulesDir;
        ManualClock clock{QDateTime(QDate(2025, 3, 4), QTime(15, 0), Qt::UTC)};
        test::FolderRulesWriter ruleWriter(rulesDir.path());
        FilterRuleStore ruleStore(rulesDir.path(), clock, ruleWriter);
        StoreRuleAccess rules(ruleStore);
        NoActions actions;
        FixedNetworkSource source;
        NetworkScreenServices services;
        services.source = &source;
        services.rules = &rules;
        services.executableOf = [](qint32 pid) {
            return ProcessExecutable{1, QStringLiteral("/usr/bin/app%1").arg(pid)};
        };
        services.actions = &actions;
        {
            NetworkView fresh(world.environment(), services);
            fresh.resize(1100, 1300);
            fresh.show();
            test::pumpFor(100);
            save(&fresh, "network-fresh" + suffix);
        }
        source.setConnectionData(busyData());
        source.setLanData(lanData());
        source.setRefreshCount(4);
        NetworkTelemetry telemetry;
        telemetry.downRateBytesPerSec = 6.1e6;
        telemetry.upRateBytesPerSec = 6.5e5;
        telemetry.totalReceivedBytes = 3.2e9;
        telemetry.totalSentBytes = 4.1e8;
        telemetry.peakDownRate = 9.4e6;
        telemetry.peakUpRate = 1.2e6;
        dashboard::SnapshotMap snapshots;
        snapshots[Domain::network] = telemetry;
        world.data.setSnapshots(snapshots);
        NetworkView view(world.environment(), services);
        view.resize(1100, 1500);
        view.show();
        test::pumpFor(150);
        save(&view, "network-overview" + suffix);
        // The platform firewall on, with its list from fixture output.
        FirewallOutputs outputs{QStringLiteral("Firewall is enabled. (State = 1)"),
                                QStringLiteral("Stealth mode enabled"), QStringLiteral("Block all DISABLED!"),
                                QStringLiteral("1:   /Applications/Mail.app\n( Allow incoming connections )\n"
                                               "2:   /usr/local/bin/server\n( Block incoming connections )\n")};
        applyFirewallOutputs(view.mutableState().firewall, outputs);
        view.mutableState().firewall.showApps = true;
        view.refreshAllNow();
        test::pumpFor(100);
        save(&view, "network-firewall-on" + suffix);
        for (NetworkTab tab : {NetworkTab::apps, NetworkTab::destinations, NetworkTab::devices}) {
            view.selectTab(tab);
            view.tabBar()->fade()->finish();
            test::pumpFor(150);
            if (tab == NetworkTab::devices) {
                if (auto* row = view.page(tab)->findChild<QWidget*>(QStringLiteral("deviceRow")))
                    if (auto* line = row->findChild<ScreenBox*>(QStringLiteral("rowLine"))) line->setHovered(true);
                test::pumpFor(50);
            }
            save(&view, "network-" + rawValue(tab) + suffix);
        }
        source.setConnectionData({});
        source.setLanData({});
        source.setRefreshCount(1);
        source.setLoading(true, false);
        view.selectTab(NetworkTab::devices);
        view.tabBar()->fade()->finish();
        test::pumpFor(100);
        save(&view, "network-devices-placeholder" + suffix);
        source.setRefreshCount(3);
        source.setLoading(false, false);
        view.selectTab(NetworkTab::apps);
        view.tabBar()->fade()->finish();
        test::pumpFor(100);
        save(&view, "network-apps-empty" + suffix);
    }
    DSAppearance::shared().setScheme(ColorScheme::light);
}

}  // namespace
}  // namespace tc
