// Renders the device database, location database, compatibility settings, permissions and developer API
// panes in both appearances when TC_SCREENSHOT_DIR names a folder (skipped otherwise). Run offscreen, inside
// a fresh network namespace with only loopback up: the developer API listens and is tested on 127.0.0.1.

#include "tests/support/screen_fakes.h"
#include "ui/screens/settings/compatibility_settings_pane.h"
#include "ui/screens/settings/developer_api_pane.h"
#include "ui/screens/settings/device_database_pane.h"
#include "ui/screens/settings/location_database_pane.h"
#include "ui/screens/settings/permissions_pane.h"

#include "ui/design/style/tokens.h"
#include "ui/screens/common/screen_environment.h"
#include "ui/screens/common/screen_frame.h"

#include "tests/ui_settings_system/settings_system_fixtures.h"

#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace tc {
namespace {

// The settings window's detail area around one pane: background, 24 in on every side.
class DetailArea final : public DSBox {
public:
    explicit DetailArea(QWidget* pane) : DSBox(token(&DSColors::background), std::nullopt, 0, nullptr)
    {
        auto* column = makeColumn(24, QMargins(24, 24, 24, 24));
        setLayout(column);
        pane->setParent(this);
        column->addWidget(pane);
        column->addStretch(1);
    }
};

void shoot(QWidget* pane, const QString& dir, const QString& name, const std::function<bool()>& ready = {})
{
    DetailArea area(pane);
    area.resize(768, 100);
    area.show();
    if (ready) {
        EXPECT_TRUE(test::pumpUntil(ready)) << name.toStdString();
    }
    test::pumpFor(60);
    area.resize(768, std::max(400, area.sizeHint().height()));
    test::pumpFor(60);
    area.grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

QByteArray ieeeCSV(int n)
{
    QByteArray csv = "Registry,Assignment,Organization Name,Organization Address\r\n";
    for (int i = 0; i < n; ++i)
        csv +=
            QStringLiteral("MA-L,%1,\"Maker %2, Inc.\",Somewhere\r\n").arg(i, 6, 16, QLatin1Char('0')).arg(i).toUtf8();
    return csv;
}

TEST(ScreenshotsTest, RenderSettingsSystemPanes)
{
    const QString dir = qEnvironmentVariable("TC_SCREENSHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "TC_SCREENSHOT_DIR not set";
    QDir().mkpath(dir);
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        DSAppearance::shared().setScheme(scheme);
        const QString suffix = scheme == ColorScheme::dark ? QStringLiteral("-dark") : QStringLiteral("-light");
        test::SystemPaneWorld world;

        // Device database: a refused import leaves its error line.
        {
            const QString small = world.dir.file(QStringLiteral("small.csv"));
            QFile f(small);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(ieeeCSV(50));
            f.close();
            auto* pane = new DeviceDatabasePane(world.deviceDB.get(), world.opener);
            pane->importVendorFile(small);
            shoot(pane, dir, QStringLiteral("settings-deviceDatabase") + suffix,
                  [&] { return world.deviceDB->lastUpdateError().has_value() && !pane->refreshPending(); });
        }
        // Location database: an imported network-owner database.
        {
            auto* pane = new LocationDatabasePane(world.geo.get(), world.logger);
            pane->importDatabaseFile(QStringLiteral(TC_FIXTURES_DIR "/mmdb/good/GeoLite2-ASN-Test.mmdb"));
            shoot(pane, dir, QStringLiteral("settings-locationDatabase") + suffix,
                  [&] { return pane->readingsApplied() >= 2 && !pane->refreshPending(); });
        }
        // Compatibility settings, as stored.
        {
            ManualScreenWriter writer;
            world.defaults.setBool(QStringLiteral("compat.allowHuggingFace"), true);
            auto* pane = new CompatibilitySettingsPane(&world.defaults, &writer);
            shoot(pane, dir, QStringLiteral("settings-compatibility") + suffix);
        }
        // Permissions with the how-to shown, then with access granted.
        {
            ASSERT_TRUE(world.settlePermissions());
            auto* pane = new PermissionsPane(world.permissions.get(), world.picker, DSUrlOpening::standard());
            pane->toggleInstructions();
            shoot(pane, dir, QStringLiteral("settings-permissions") + suffix);
        }
        {
            world.probe->granted = true;
            spawn(world.permissions->checkPermissions());
            ASSERT_TRUE(world.settlePermissions());
            ASSERT_TRUE(test::pumpUntil([&] { return world.permissions->permissions().back().isGranted; }));
            auto* pane = new PermissionsPane(world.permissions.get(), world.picker, DSUrlOpening::standard());
            shoot(pane, dir, QStringLiteral("settings-permissions-granted") + suffix);
        }
        // Developer API running, with a test result.
        {
            world.server->setPort(test::freeLoopbackPort());
            auto* pane = new DeveloperAPIPane(world.server.get());
            pane->setServerEnabled(true);
            ASSERT_TRUE(test::pumpUntil([&] { return world.server->isRunning(); }));
            pane->runTest();
            shoot(pane, dir, QStringLiteral("settings-developerAPI") + suffix,
                  [&] { return pane->testResult().has_value() && !pane->refreshPending(); });
            world.server->stop();
        }
        // Developer API stopped.
        {
            world.server->setEnabled(false);
            auto* pane = new DeveloperAPIPane(world.server.get());
            shoot(pane, dir, QStringLiteral("settings-developerAPI-off") + suffix);
        }
    }
    DSAppearance::shared().setScheme(ColorScheme::light);
}

}  // namespace
}  // namespace tc
