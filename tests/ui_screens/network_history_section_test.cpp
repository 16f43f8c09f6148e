#include "ui/screens/network/network_history_section.h"
#include "ui/screens/network/network_sheet_views.h"

#include "network/history/network_history_store.h"
#include "tests/support/test_support.h"
#include "tests/ui_screens/network_history_fakes.h"
#include "core/l10n.h"
#include "ui/design/button.h"
#include "ui/design/controls.h"

#include <QFile>
#include <QLineEdit>
#include <QPointer>

#include <gtest/gtest.h>

#include <memory>

namespace tc {
namespace {

using namespace nethistory;
using test::destination;

class NetworkHistorySectionTest : public ::testing::Test {
protected:
    test::NetworkWorld world;
    test::TempDir dir;

    std::unique_ptr<EntityHistorySection> shown(Entity entity)
    {
        auto section = std::make_unique<EntityHistorySection>(entity, world.services);
        section->resize(700, 600);
        section->show();
        return section;
    }
};

TEST_F(NetworkHistorySectionTest, LoadsOnShowAndOnEachRangeChangeButNeverWhileTyping)
{
    world.history.apps = [](qint64 hours) {
        return std::vector<AppTrafficTotal>{{QStringLiteral("h%1").arg(hours), 1, 1}};
    };
    auto section = shown(Entity::apps);
    EXPECT_EQ(section->csvButton()->title(), L10n::string(QStringLiteral("history.exportCSV")));
    EXPECT_EQ(world.history.calls, (QStringList{"topApps 24 200"}));
    world.history.deliver();
    ASSERT_EQ(section->arrays().apps.size(), 1u);

    section->rangePicker()->select(1);  // 7d
    section->rangePicker()->select(1);  // the selected segment again: nothing
    section->rangePicker()->select(2);  // 30d
    section->searchField()->setText(QStringLiteral("h"));
    section->searchField()->setText(QStringLiteral("x"));
    EXPECT_EQ(world.history.calls, (QStringList{"topApps 24 200", "topApps 168 200", "topApps 720 200"}));

    // Quick changes: answers are applied in call order, so the last request's arrays stay.
    world.history.deliver();
    ASSERT_EQ(section->arrays().apps.size(), 1u);
    EXPECT_EQ(section->arrays().apps[0].app, "h720");
    EXPECT_EQ(section->range(), Range::d30);
    EXPECT_TRUE(section->reportTable()->rows().empty());  // "x" matches nothing
    section->searchField()->setText(QString());
    EXPECT_EQ(section->reportTable()->rows().size(), 1u);
}

TEST_F(NetworkHistorySectionTest, DestinationsFillThreeArraysInOrderAndDevicesHaveNoPicker)
{
    world.history.dests = [](qint64) {
        return std::vector<DestinationStat>{destination("192.0.2.1", 4, "Germany", "Cloud")};
    };
    world.history.countries = {{QStringLiteral("Germany"), 4, 1}};
    world.history.categories = {{QStringLiteral("Cloud"), 4}};
    auto section = shown(Entity::destinations);
    EXPECT_EQ(world.history.calls, (QStringList{"topDestinations 24 500", "byCountry 24", "byCategory 24"}));
    world.history.deliver();
    EXPECT_EQ(section->arrays().dests.size(), 1u);
    EXPECT_EQ(section->barList(0)->rows().at(0).label, QStringLiteral("🇩🇪 Germany"));
    EXPECT_EQ(section->barList(1)->rows().at(0).label, "Cloud");
    EXPECT_TRUE(section->arrays().apps.empty());
    EXPECT_TRUE(section->arrays().devices.empty());

    world.history.calls.clear();
    const QDateTime now = world.clock.now();
    world.history.deviceRows = {test::presenceRow("a", "A", std::nullopt, now, now.addSecs(-599)),
                                test::presenceRow("b", "B", std::nullopt, now, now.addSecs(-600))};
    auto devices = shown(Entity::devices);
    EXPECT_EQ(devices->rangePicker(), nullptr);
    world.history.deliver();
    EXPECT_EQ(devices->totalCountText(), "2");
    EXPECT_EQ(devices->onlineCountText(), "1");
    devices->exportJSON();  // always the 24-hour window
    EXPECT_EQ(world.history.calls, (QStringList{"devices", "exportJSON 24"}));
}

// A section that came on screen before its history had rows (the first passes of a fresh start) fills when
// rows of its kind are written; rows of another kind, a hidden section and a section with data load nothing.
TEST_F(NetworkHistorySectionTest, AnEmptySectionFillsWhenItsHistoryIsRecorded)
{
    struct Case {
        Entity entity;
        NetworkHistoryKind kind;
        NetworkHistoryKind other;
        QStringList load;
    };
    const QDateTime now = world.clock.now();
    for (const Case& c :
         {Case{Entity::apps, NetworkHistoryKind::apps, NetworkHistoryKind::devices, {"topApps 24 200"}},
          Case{Entity::destinations,
               NetworkHistoryKind::destinations,
               NetworkHistoryKind::apps,
               {"topDestinations 24 500", "byCountry 24", "byCategory 24"}},
          Case{Entity::devices, NetworkHistoryKind::devices, NetworkHistoryKind::destinations, {"devices"}}}) {
        SCOPED_TRACE(c.load.join(' ').toStdString());
        world.history.apps = [](qint64) { return std::vector<AppTrafficTotal>{}; };
        world.history.dests = [](qint64) { return std::vector<DestinationStat>{}; };
        world.history.countries.clear();
        world.history.categories.clear();
        world.history.deviceRows.clear();
        world.history.calls.clear();
        auto section = shown(c.entity);
        world.history.deliver();  // the history is still empty
        EXPECT_EQ(world.history.calls, c.load);

        // Rows of another kind load nothing.
        world.history.calls.clear();
        emit world.recordings.recorded(c.other);
        EXPECT_TRUE(world.history.calls.isEmpty());

        // The first pass writes its rows: the section loads and shows them.
        world.history.apps = [](qint64) { return std::vector<AppTrafficTotal>{{QStringLiteral("browser"), 10, 5}}; };
        world.history.dests = [](qint64) {
            return std::vector<DestinationStat>{destination("192.0.2.1", 4, "Germany", "Cloud")};
        };
        world.history.countries = {{QStringLiteral("Germany"), 4, 1}};
        world.history.categories = {{QStringLiteral("Cloud"), 4}};
        world.history.deviceRows = {test::presenceRow("a", "A", std::nullopt, now, now)};
        emit world.recordings.recorded(c.kind);
        EXPECT_EQ(world.history.calls, c.load);
        world.history.deliver();
        EXPECT_EQ(section->reportTable()->rows().size(), 1u);
        switch (c.entity) {
        case Entity::apps: EXPECT_EQ(section->barList(0)->rows().size(), 1u); break;
        case Entity::destinations:
            EXPECT_EQ(section->barList(0)->rows().size(), 1u);
            EXPECT_EQ(section->barList(1)->rows().size(), 1u);
            break;
        case Entity::devices: EXPECT_EQ(section->totalCountText(), "1"); break;
        }

        // Once it shows history, later recordings leave it as it is (it loads again when it comes on screen).
        world.history.calls.clear();
        emit world.recordings.recorded(c.kind);
        EXPECT_TRUE(world.history.calls.isEmpty());

        // A hidden empty section waits for being shown.
        world.history.deviceRows.clear();
        world.history.apps = [](qint64) { return std::vector<AppTrafficTotal>{}; };
        world.history.dests = [](qint64) { return std::vector<DestinationStat>{}; };
        world.history.countries.clear();
        world.history.categories.clear();
        auto hidden = std::make_unique<EntityHistorySection>(c.entity, world.services);
        emit world.recordings.recorded(c.kind);
        EXPECT_TRUE(world.history.calls.isEmpty());
    }
}

TEST_F(NetworkHistorySectionTest, AnswersForADestroyedSectionAreDropped)
{
    auto section = shown(Entity::destinations);
    section->exportJSON();
    section.reset();
    world.history.deliver();  // must not touch the deleted section (ASan)
    EXPECT_EQ(world.history.pendingCount(), 0u);
}

TEST_F(NetworkHistorySectionTest, CsvHoldsTheDataOfThePressAndIsWrittenWhenBothArrive)
{
    auto section = shown(Entity::destinations);
    world.history.deliver();
    section->rangePicker()->select(2);
    world.history.csvText = QStringLiteral("host,connections,country,category\nat-press,1,,\n");
    section->exportCSV();
    EXPECT_EQ(world.destination.suggested, (QStringList{"tesmir-destinations.csv"}));
    EXPECT_TRUE(world.history.calls.contains("csv destinations 720"));
    world.history.csvText = QStringLiteral("later\n");
    world.history.deliver();

    const QString path = dir.file(QStringLiteral("out.csv"));
    QFile existing(path);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("old contents that are longer than the new ones............................");
    existing.close();
    world.destination.answer(path);
    ASSERT_TRUE(test::waitUntil([&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) && f.readAll().startsWith("host,");
    }));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("host,connections,country,category\nat-press,1,,\n"));
    EXPECT_FALSE(section->exportFailedShown());

    // Cancelled: nothing is written.
    section->exportCSV();
    world.history.deliver();
    world.destination.answer(std::nullopt);
    test::spin(20);
    EXPECT_FALSE(section->exportFailedShown());
}

TEST_F(NetworkHistorySectionTest, FailedExportsShowTheInlineLineAndRevealNothing)
{
    auto section = shown(Entity::apps);
    world.history.deliver();

    // The path answered before the text: the write waits for both.
    world.services.writeText = [](const QString&, const QString&) { return false; };
    section->exportCSV();
    world.destination.answer(dir.file(QStringLiteral("x.csv")));
    world.history.deliver();
    ASSERT_TRUE(test::waitUntil([&] { return section->exportFailedShown(); }));

    // A JSON export that the store did not write.
    world.history.jsonPath.reset();
    section->exportJSON();
    EXPECT_FALSE(section->exportFailedShown());  // cleared at the press
    world.history.deliver();
    EXPECT_TRUE(section->exportFailedShown());
    test::spin(20);
    EXPECT_TRUE(world.revealer.revealed().isEmpty());

    // A written one is revealed and clears the line.
    world.history.jsonPath = dir.file(QStringLiteral("network-history.json"));
    section->exportJSON();
    world.history.deliver();
    EXPECT_FALSE(section->exportFailedShown());
    ASSERT_TRUE(test::waitUntil([&] { return !world.revealer.revealed().isEmpty(); }));
    EXPECT_EQ(world.revealer.revealed(), QStringList{*world.history.jsonPath});
}

TEST_F(NetworkHistorySectionTest, ADialogAnsweredAfterTheSectionIsGoneStillWritesWithoutTouchingIt)
{
    auto section = shown(Entity::devices);
    world.history.csvText = QStringLiteral("name,mac,last_ip,first_seen,last_seen\n");
    section->exportCSV();
    world.history.deliver();
    section.reset();
    const QString path = dir.file(QStringLiteral("devices.csv"));
    world.destination.answer(path);
    ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(path); }));
}

class NetworkSheetTest : public ::testing::Test {
protected:
    test::NetworkWorld world;
};

TEST_F(NetworkSheetTest, DeviceSheetLoadsItsSightingsOncePerPresentation)
{
    LANDevice device;
    device.ipAddress = QStringLiteral("192.168.1.20");
    device.macAddress = QStringLiteral("aa:bb:cc:dd:ee:ff");
    world.services.deviceForKey = [&](const QString& key) {
        return key == device.macAddress ? std::optional<LANDevice>(device) : std::nullopt;
    };
    EXPECT_EQ(openNetworkSheet(world.services, NetworkSheetKind::device, QStringLiteral("no:such"), nullptr), nullptr);

    world.history.presenceRecord = PresenceRecord{world.clock.now().addDays(-3), world.clock.now(), std::nullopt};
    QPointer<QDialog> sheet = openNetworkSheet(world.services, NetworkSheetKind::device, device.macAddress, nullptr);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->size(), QSize(460, 480));
    auto* deviceSheet = qobject_cast<DeviceDetailSheet*>(sheet.data());
    ASSERT_NE(deviceSheet, nullptr);
    EXPECT_TRUE(deviceSheet->model().lateRows.empty());
    world.history.deliver();
    EXPECT_EQ(deviceSheet->model().lateRows.size(), 2u);
    sheet->hide();
    sheet->show();
    EXPECT_EQ(world.history.calls, (QStringList{"presence aa:bb:cc:dd:ee:ff"}));

    // Closed before the answer: the answer is dropped.
    QPointer<QDialog> second = openNetworkSheet(world.services, NetworkSheetKind::device, device.macAddress, nullptr);
    second->close();
    test::waitUntil([&] { return second.isNull(); });
    EXPECT_TRUE(second.isNull());
    world.history.deliver();
    delete sheet.data();
}

TEST_F(NetworkSheetTest, AppSheetShowsTheChartOrTheNoHistoryLine)
{
    ProcessNetworkUsage process;
    process.pid = 4242;
    process.processName = QStringLiteral("curl");
    NetworkDestination d;
    d.host = QStringLiteral("192.0.2.1");
    d.port = 443;
    process.destinations = {d};
    world.services.processForKey = [&](const QString& key) {
        return key == QStringLiteral("4242") ? std::optional<ProcessNetworkUsage>(process) : std::nullopt;
    };

    auto* empty = qobject_cast<AppDetailSheet*>(
        openNetworkSheet(world.services, NetworkSheetKind::application, QStringLiteral("4242"), nullptr));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->size(), QSize(520, 560));
    world.history.deliver();
    EXPECT_FALSE(empty->chartShown());
    EXPECT_EQ(empty->destinationRows().size(), 1u);
    delete empty;

    AppTrafficPoint point;
    point.hour = world.clock.now().addSecs(-3600);
    point.bytesIn = 1000;
    point.bytesOut = 500;
    world.history.timeline = {point};
    auto* sheet = qobject_cast<AppDetailSheet*>(
        openNetworkSheet(world.services, NetworkSheetKind::application, QStringLiteral("4242"), nullptr));
    world.history.deliver();
    EXPECT_TRUE(sheet->chartShown());
    EXPECT_EQ(sheet->chartValues(), std::vector<double>{1500.0});
    EXPECT_EQ(world.history.calls, (QStringList{"appTimeline curl 24", "appTimeline curl 24"}));
    delete sheet;
}

}  // namespace
}  // namespace tc

namespace tc {
namespace {

using nethistory::Entity;

// The section over the real store (its own database file, manual clock): a CSV export writes the store's text.
TEST(NetworkHistoryStoreSection, CsvExportOverTheRealStore)
{
    test::NetworkWorld world;
    test::TempDir dir;
    NetworkHistoryStore store(dir.file(QStringLiteral("history.sqlite")), world.clock);
    StoreHistoryQueries queries(store);
    world.services.history = &queries;

    EntityHistorySection section(Entity::apps, world.services);
    section.show();
    section.exportCSV();
    const QString path = dir.file(QStringLiteral("apps.csv"));
    world.destination.answer(path);
    ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(path); }));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("app,bytes_in,bytes_out,total\n"));
    store.drain();
}

}  // namespace
}  // namespace tc
