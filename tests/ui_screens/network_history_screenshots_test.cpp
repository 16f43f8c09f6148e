// Renders both network detail sheets and the three history sections from fixture data in both appearances
// when TC_SCREENSHOT_DIR names a folder (skipped otherwise). Run offscreen, inside a fresh network namespace.

#include "ui/screens/network/network_history_section.h"
#include "ui/screens/network/network_sheet_views.h"

#include "tests/ui_screens/network_history_fakes.h"
#include "ui/design/style/appearance.h"

#include <QDir>
#include <QScrollArea>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace tc {
namespace {

using namespace nethistory;
using test::destination;
using test::presenceRow;

void save(QWidget* widget, const QString& dir, const QString& name)
{
    widget->show();
    test::spin(30);
    widget->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

// The section on the page background, as the network screen shows it.
QWidget* page(EntityHistorySection* section)
{
    auto* host = new QWidget;
    QPalette p = host->palette();
    p.setColor(QPalette::Window, DSAppearance::shared().colors().background());
    host->setPalette(p);
    host->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(host);
    column->setContentsMargins(24, 24, 24, 24);
    section->setParent(host);
    column->addWidget(section);
    column->addStretch(1);
    host->resize(760, 760);
    return host;
}

void fill(test::FakeHistoryQueries& h, const QDateTime& now)
{
    h.apps = [](qint64) {
        std::vector<AppTrafficTotal> apps;
        const char* names[] = {"firefox",
                               "Mail Client",
                               "curl",
                               "syncthing",
                               "apt",
                               "signal-desktop",
                               "code",
                               "spotify",
                               "dropbox",
                               "ssh",
                               "a-very-long-application-name-that-needs-cutting-in-the-middle",
                               "git"};
        qint64 bytes = 3LL << 30;
        for (const char* n : names) {
            apps.push_back({QString::fromUtf8(n), bytes * 3 / 4, bytes / 4});
            bytes /= 2;
        }
        return apps;
    };
    h.dests = [](qint64) {
        return std::vector<DestinationStat>{
            destination("203.0.113.10", 420, "Germany", "Cloud"),
            destination("static.cdn.example-content-delivery-network.test", 210, "United States", "CDN"),
            destination("198.51.100.7", 90, std::nullopt, "Other"),
            destination("api.example.org", 45, "Japan", "Developer"), destination("192.0.2.99", 12, "France", "")};
    };
    h.countries = {{QStringLiteral("Germany"), 420, 3},
                   {QStringLiteral("United States"), 210, 5},
                   {QStringLiteral("Unknown"), 90, 2},
                   {QStringLiteral("Japan"), 45, 1},
                   {QStringLiteral("France"), 12, 1}};
    h.categories = {{QStringLiteral("Cloud"), 420},
                    {QStringLiteral("CDN"), 210},
                    {QStringLiteral("Other"), 102},
                    {QStringLiteral("Developer"), 45}};
    h.deviceRows = {
        presenceRow("aa:bb:cc:00:00:01", "Office Printer", "192.168.1.20", now.addDays(-20), now.addSecs(-30)),
        presenceRow("aa:bb:cc:00:00:02", "Living Room TV", "192.168.1.31", now.addDays(-9), now.addSecs(-400)),
        presenceRow("aa:bb:cc:00:00:03", "?", std::nullopt, now.addDays(-4), now.addSecs(-7200)),
        presenceRow("aa:bb:cc:00:00:04", "router.lan", "192.168.1.1", now.addDays(-29), now.addSecs(-900))};
    h.presenceRecord = PresenceRecord{now.addDays(-20), now.addSecs(-30), QStringLiteral("192.168.1.20")};
    for (int i = 23; i >= 0; --i) {
        AppTrafficPoint p;
        p.hour = now.addSecs(-3600 * i);
        p.bytesIn = (i % 5 + 1) * 3'000'000;
        p.bytesOut = (i % 3) * 1'000'000;
        h.timeline.push_back(p);
    }
}

TEST(NetworkHistoryScreenshots, RenderSheetsAndSections)
{
    const QString dir = qEnvironmentVariable("TC_SCREENSHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "TC_SCREENSHOT_DIR not set";
    QDir().mkpath(dir);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        DSAppearance::shared().setScheme(scheme);
        const QString sfx = scheme == ColorScheme::dark ? QStringLiteral("-dark") : QStringLiteral("-light");

        test::NetworkWorld world;
        fill(world.history, world.clock.now());
        world.services.geoLookup = [](const QString& host) -> std::optional<GeoInfo> {
            if (host == QStringLiteral("203.0.113.10"))
                return GeoInfo{QStringLiteral("DE"),
                               QStringLiteral("Germany"),
                               {},
                               {},
                               {},
                               64500,
                               QStringLiteral("Example Hosting GmbH")};
            if (host == QStringLiteral("198.51.100.7"))
                return GeoInfo{{}, QStringLiteral("Netherlands"), {}, {}, {}, {}, {}};
            return std::nullopt;
        };
        world.services.deviceLookups.type = [](const LANDevice&) { return LANDeviceType::printer; };
        world.services.deviceLookups.vendor = [](const QString&) {
            return std::optional<QString>(QStringLiteral("Example Printers Inc."));
        };
        world.services.deviceLookups.openPorts = [](const QString&) {
            return std::optional<std::set<quint16>>({9100, 631, 80, 443});
        };

        // Sheets.
        LANDevice device;
        device.ipAddress = QStringLiteral("192.168.1.20");
        device.macAddress = QStringLiteral("aa:bb:cc:00:00:01");
        device.bonjourName = QStringLiteral("Office Printer");
        device.ipv6Addresses = {QStringLiteral("fe80::aabb:ccff:fe00:1"), QStringLiteral("fd12:3456:789a::20")};
        DeviceDetailSheet deviceSheet(device, world.services);
        deviceSheet.show();
        world.history.deliver();
        save(&deviceSheet, dir, QStringLiteral("network-device-sheet") + sfx);

        ProcessNetworkUsage process;
        process.processName = QStringLiteral("firefox");
        for (auto [host, port] : std::vector<std::pair<const char*, qint64>>{
                 {"203.0.113.10", 443}, {"198.51.100.7", 80}, {"example.org", 0}, {"192.0.2.44", 8443}}) {
            NetworkDestination d;
            d.host = QString::fromLatin1(host);
            d.port = port;
            process.destinations.push_back(d);
        }
        AppDetailSheet appSheet(process, world.services);
        appSheet.show();
        world.history.deliver();
        save(&appSheet, dir, QStringLiteral("network-app-sheet") + sfx);

        test::NetworkWorld empty;
        AppDetailSheet emptySheet(process, empty.services);
        emptySheet.show();
        empty.history.deliver();
        save(&emptySheet, dir, QStringLiteral("network-app-sheet-empty") + sfx);

        // Sections.
        for (auto [entity, name] : std::vector<std::pair<Entity, QString>>{
                 {Entity::apps, "apps"}, {Entity::destinations, "destinations"}, {Entity::devices, "devices"}}) {
            auto* section = new EntityHistorySection(entity, world.services);
            std::unique_ptr<QWidget> host(page(section));
            host->show();
            world.history.deliver();
            test::spin(30);
            host->resize(760,
                         std::max(760, host->layout()->totalHeightForWidth(760)));  // the screen scrolls; show it all
            save(host.get(), dir, QStringLiteral("network-history-") + name + sfx);
            if (entity == Entity::destinations) {
                section->setSearch(QStringLiteral("no such host"));
                save(host.get(), dir, QStringLiteral("network-history-nomatch") + sfx);
            }
            if (entity == Entity::devices) {
                world.history.jsonPath.reset();
                section->exportJSON();
                world.history.deliver();
                save(host.get(), dir, QStringLiteral("network-history-exportfailed") + sfx);
            }
        }
        auto* blank = new EntityHistorySection(Entity::apps, empty.services);
        std::unique_ptr<QWidget> host(page(blank));
        host->show();
        empty.history.deliver();
        save(host.get(), dir, QStringLiteral("network-history-empty") + sfx);
    }
    DSAppearance::shared().setScheme(ColorScheme::light);
}

}  // namespace
}  // namespace tc
