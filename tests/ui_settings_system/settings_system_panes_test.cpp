// The settings panes of the network and system categories, offscreen over the services of
// settings_system_fixtures.h: what each pane shows of its service, and what its controls ask of it.

#include "tests/support/screen_fakes.h"
#include "ui/screens/settings/compatibility_settings_pane.h"
#include "ui/screens/settings/developer_api_pane.h"
#include "ui/screens/settings/database_panes_model.h"
#include "ui/screens/settings/developer_api_model.h"
#include "ui/screens/settings/device_database_pane.h"
#include "ui/screens/settings/location_database_pane.h"
#include "ui/screens/settings/permissions_pane.h"
#include "ui/screens/settings/settings_panes.h"

#include "core/l10n.h"
#include "ui/design/button.h"
#include "ui/design/controls.h"
#include "ui/design/primitives.h"
#include "ui/design/switch_control.h"
#include "ui/screens/common/screen_environment.h"
#include "ui/screens/common/screen_frame.h"

#include "tests/support/immutable_file.h"
#include "tests/ui_settings_system/settings_system_fixtures.h"

#include <QPlainTextEdit>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>

#include <gtest/gtest.h>

namespace tc {
namespace {

template <class W> W* child(QWidget& root, const char* name) { return root.findChild<W*>(QString::fromLatin1(name)); }

QString textOf(QWidget& root, const char* name)
{
    auto* text = child<DSText>(root, name);
    return text ? text->text() : QStringLiteral("<missing>");
}

// Visible as far as the pane goes (the pane itself is not shown in most tests).
bool shown(QWidget* widget, QWidget& root) { return widget && widget->isVisibleTo(&root); }

QString testdata(const char* relative)
{
    return QStringLiteral(TC_FIXTURES_DIR "/mmdb/") + QString::fromLatin1(relative);
}

// ---- Device database --------------------------------------------------------------------------------------

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray ieeeCSV(int n)
{
    QByteArray csv = "Registry,Assignment,Organization Name,Organization Address\r\n";
    for (int i = 0; i < n; ++i)
        csv +=
            QStringLiteral("MA-L,%1,\"Maker %2, Inc.\",Somewhere\r\n").arg(i, 6, 16, QLatin1Char('0')).arg(i).toUtf8();
    return csv;
}

TEST(DeviceDatabasePaneTest, FollowsAnImportFromSpinnerToErrorAndBack)
{
    test::SystemPaneWorld world;
    DeviceDatabasePane pane(world.deviceDB.get(), world.opener);
    EXPECT_EQ(textOf(pane, "vendorMeta"), database_panes::vendorMetaText(0, QStringLiteral("bundled")));
    EXPECT_EQ(textOf(pane, "rulesVersion"), database_panes::rulesVersionText(QStringLiteral("\u2014")));
    EXPECT_FALSE(shown(child<DSText>(pane, "importError"), pane));
    EXPECT_TRUE(shown(child<DSButton>(pane, "importVendorList"), pane));
    EXPECT_FALSE(shown(child<DSSpinner>(pane, "importSpinner"), pane));

    // The registry's address goes to the opener on a click, nowhere else.
    child<DSButton>(pane, "getFromIEEE")->click();
    ASSERT_EQ(world.opener.opened.size(), 1u);
    EXPECT_EQ(world.opener.opened[0], DeviceDatabaseManager::ieeeOUIURL().toString());

    // What the pane shows at the moment an import starts.
    struct Running {
        bool seen = false, spinner = false, buttons = true, error = true;
    } running;
    QObject::connect(world.deviceDB.get(), &DeviceDatabaseManager::changed, &pane, [&] {
        if (!world.deviceDB->isUpdatingOUI() || running.seen) return;
        pane.refreshNow();
        running.seen = true;
        running.spinner = shown(child<DSSpinner>(pane, "importSpinner"), pane);
        running.buttons =
            shown(child<DSButton>(pane, "importVendorList"), pane) || shown(child<DSButton>(pane, "getFromIEEE"), pane);
        running.error = shown(child<DSText>(pane, "importError"), pane);
    });
    const auto importAndWait = [&](const QString& path) {
        running = {};
        pane.importVendorFile(path);
        ASSERT_TRUE(test::pumpUntil([&] { return running.seen && !world.deviceDB->isUpdatingOUI(); }));
        ASSERT_TRUE(test::pumpUntil([&] { return !pane.refreshPending(); }));
        test::pumpFor(10);
    };

    // A list of 1000 vendors is refused: the spinner replaces the buttons while it runs, then the error shows.
    const QString small = world.dir.file(QStringLiteral("small.csv"));
    writeFile(small, ieeeCSV(1000));
    importAndWait(small);
    EXPECT_TRUE(running.spinner);
    EXPECT_FALSE(running.buttons);
    EXPECT_TRUE(shown(child<DSText>(pane, "importError"), pane));
    EXPECT_EQ(textOf(pane, "importError"), DeviceDatabaseManager::notIEEEListError());
    EXPECT_EQ(textOf(pane, "vendorMeta"), database_panes::vendorMetaText(0, QStringLiteral("bundled")));
    EXPECT_TRUE(shown(child<DSButton>(pane, "importVendorList"), pane));
    EXPECT_FALSE(shown(child<DSSpinner>(pane, "importSpinner"), pane));

    // A good list clears the error as the import starts and shows the new count and date.
    const QString good = world.dir.file(QStringLiteral("oui.csv"));
    writeFile(good, ieeeCSV(1500));
    importAndWait(good);
    EXPECT_FALSE(running.error);
    EXPECT_EQ(textOf(pane, "vendorMeta"),
              database_panes::vendorMetaText(1500, QStringLiteral("2026-01-05 (imported)")));
    EXPECT_FALSE(shown(child<DSText>(pane, "importError"), pane));
}

TEST(DeviceDatabasePaneTest, ImportOpensAFileDialogForCSVFiles)
{
    test::SystemPaneWorld world;
    DeviceDatabasePane pane(world.deviceDB.get(), world.opener);
    child<DSButton>(pane, "importVendorList")->click();
    QFileDialog* dialog = pane.importDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->nameFilters(), QStringList({"CSV (*.csv)", "Text (*.txt)", "All files (*)"}));
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
    // A cancelled dialog starts nothing.
    dialog->reject();
    test::pumpFor(20);
    EXPECT_FALSE(world.deviceDB->isUpdatingOUI());
}

// ---- Location database ------------------------------------------------------------------------------------

TEST(LocationDatabasePaneTest, ImportsResetsAndLogsFailures)
{
    test::SystemPaneWorld world;
    LocationDatabasePane pane(world.geo.get(), world.logger);
    ASSERT_TRUE(test::pumpUntil([&] { return pane.readingsApplied() == 1 && !pane.refreshPending(); }));
    const QString none = L10n::string(QStringLiteral("settings.geoDatabase.none"));
    EXPECT_EQ(textOf(pane, "locationType"), none);
    EXPECT_EQ(textOf(pane, "asnType"), none);
    EXPECT_FALSE(shown(child<DSText>(pane, "geoCredit"), pane));

    // A network-owner database fills only its row, and brings its credit line.
    pane.importDatabaseFile(testdata("good/GeoLite2-ASN-Test.mmdb"));
    ASSERT_TRUE(test::pumpUntil([&] { return pane.readingsApplied() == 2 && !pane.refreshPending(); }));
    EXPECT_EQ(pane.geoRefresh(), 1);
    EXPECT_EQ(textOf(pane, "asnType"), QStringLiteral("GeoLite2-ASN"));
    EXPECT_EQ(textOf(pane, "locationType"), none);
    EXPECT_TRUE(shown(child<DSText>(pane, "geoCredit"), pane));
    EXPECT_EQ(textOf(pane, "geoCredit"), QStringLiteral("IP geolocation by MaxMind GeoLite2"));

    // A damaged file changes no row, says why under the buttons and writes one ERROR entry.
    EXPECT_FALSE(shown(child<DSText>(pane, "geoError"), pane));
    pane.importDatabaseFile(testdata("bad/libmaxminddb-metadata-marker-only.mmdb"));
    ASSERT_TRUE(test::pumpUntil([&] { return !world.logger.recentErrors(10).empty() && !pane.refreshPending(); }));
    const auto errors = world.logger.recentErrors(10);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].message, QStringLiteral("Geo database import failed"));
    EXPECT_EQ(errors[0].category, LogCategory::network);
    ASSERT_TRUE(errors[0].metadata);
    EXPECT_EQ(errors[0].metadata->at(QStringLiteral("error_type")), QStringLiteral("MMDBError"));
    const QString why = errors[0].metadata->at(QStringLiteral("error_description"));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_EQ(pane.geoRefresh(), 1);
    EXPECT_EQ(textOf(pane, "asnType"), QStringLiteral("GeoLite2-ASN"));
    EXPECT_TRUE(shown(child<DSText>(pane, "geoError"), pane));
    EXPECT_EQ(textOf(pane, "geoError"),
              L10n::format(QStringLiteral("settings.geoDatabase.importFailed"), {L10n::arg(why)}));

    // A reset returns to what ships (nothing here), rebuilds the rows and clears the last failure.
    pane.resetDatabases();
    ASSERT_TRUE(test::pumpUntil([&] { return pane.readingsApplied() == 3 && !pane.refreshPending(); }));
    EXPECT_EQ(pane.geoRefresh(), 2);
    EXPECT_EQ(textOf(pane, "asnType"), none);
    EXPECT_FALSE(shown(child<DSText>(pane, "geoCredit"), pane));
    EXPECT_FALSE(shown(child<DSText>(pane, "geoError"), pane));
}

// A file of the Geo folder the system refuses to remove (marked immutable): the reset says which and why,
// removes the rest and reads the service again.
TEST(LocationDatabasePaneTest, AResetThatCannotRemoveAFileSaysWhy)
{
    test::SystemPaneWorld world;
    LocationDatabasePane pane(world.geo.get(), world.logger);
    ASSERT_TRUE(test::pumpUntil([&] { return pane.readingsApplied() == 1 && !pane.refreshPending(); }));
    const QString geo = world.geo->geoDir();
    writeFile(geo + QStringLiteral("/stuck.mmdb"), "x");
    writeFile(geo + QStringLiteral("/other.txt"), "y");
    test::ImmutableFile stuck(geo + QStringLiteral("/stuck.mmdb"));
    if (!stuck.isSet()) GTEST_SKIP() << "files cannot be made immutable here";

    pane.resetDatabases();
    ASSERT_TRUE(test::pumpUntil([&] { return pane.readingsApplied() == 2 && !pane.refreshPending(); }));
    EXPECT_EQ(pane.geoRefresh(), 1);
    EXPECT_FALSE(QFile::exists(geo + QStringLiteral("/other.txt")));
    ASSERT_TRUE(pane.failure());
    EXPECT_TRUE(pane.failure()->contains(QLatin1String("stuck.mmdb"))) << pane.failure()->toStdString();
    EXPECT_TRUE(shown(child<DSText>(pane, "geoError"), pane));
    EXPECT_TRUE(textOf(pane, "geoError").contains(QLatin1String("stuck.mmdb")));
    ASSERT_EQ(world.logger.recentErrors(10).size(), 1u);
    EXPECT_EQ(world.logger.recentErrors(10)[0].message, QStringLiteral("Geo database reset failed"));
}

// ---- Compatibility settings ------------------------------------------------------------------------------

TEST(CompatibilitySettingsPaneTest, ShowsDefaultsAndStoresEachChoiceAtOnce)
{
    test::SystemPaneWorld world;
    ManualScreenWriter writer;
    CompatibilitySettingsPane pane(&world.defaults, &writer);
    EXPECT_EQ(child<DSSettingSegments>(pane, "measureDuration")->currentIndex(), 1);
    EXPECT_EQ(textOf(pane, "wiredPercent"), QStringLiteral("70%"));
    EXPECT_EQ(child<QComboBox>(pane, "defaultQuant")->currentText(), QStringLiteral("Q4"));
    EXPECT_EQ(child<QComboBox>(pane, "defaultContext")->currentText(), QStringLiteral("8K"));
    EXPECT_FALSE(child<QCheckBox>(pane, "allowHuggingFace")->isChecked());
    EXPECT_FALSE(child<QCheckBox>(pane, "allowAIFill")->isChecked());
    EXPECT_EQ(writer.pendingCount(), 0u);  // showing writes nothing

    child<DSSettingSegments>(pane, "measureDuration")->button(2)->click();
    auto* context = child<QComboBox>(pane, "defaultContext");
    context->setCurrentIndex(5);
    emit context->activated(5);
    auto* slider = child<QSlider>(pane, "wiredFactor");
    slider->setValue(slider->maximum());
    child<QCheckBox>(pane, "allowAIFill")->click();
    writer.flush();
    EXPECT_EQ(world.defaults.intValue(QStringLiteral("compat.measureDurationSeconds")), 30);
    EXPECT_EQ(world.defaults.intValue(QStringLiteral("compat.defaultContext")), 131072);
    EXPECT_EQ(world.defaults.doubleValue(QStringLiteral("compat.wiredMemoryFactor")), 0.92);
    EXPECT_EQ(world.defaults.boolValue(QStringLiteral("compat.allowAIFill")), true);
    ASSERT_TRUE(test::pumpUntil([&] { return !pane.refreshPending(); }));
    EXPECT_EQ(textOf(pane, "wiredPercent"), QStringLiteral("92%"));
    EXPECT_EQ(context->currentText(), QStringLiteral("128K"));
    slider->setValue(slider->minimum());
    writer.flush();
    EXPECT_EQ(world.defaults.doubleValue(QStringLiteral("compat.wiredMemoryFactor")), 0.5);
}

TEST(CompatibilitySettingsPaneTest, KeepsValuesOutsideTheChoicesAndFollowsOtherWriters)
{
    test::SystemPaneWorld world;
    world.defaults.setInt(QStringLiteral("compat.measureDurationSeconds"), 7);
    world.defaults.setString(QStringLiteral("compat.defaultQuant"), QStringLiteral("Q3"));
    world.defaults.setInt(QStringLiteral("compat.defaultContext"), 1000);
    world.defaults.setDouble(QStringLiteral("compat.wiredMemoryFactor"), 1e300);
    ManualScreenWriter writer;
    CompatibilitySettingsPane pane(&world.defaults, &writer);
    EXPECT_EQ(child<DSSettingSegments>(pane, "measureDuration")->currentIndex(), -1);
    EXPECT_EQ(child<QComboBox>(pane, "defaultQuant")->currentIndex(), -1);
    EXPECT_EQ(child<QComboBox>(pane, "defaultContext")->currentIndex(), -1);
    EXPECT_EQ(textOf(pane, "wiredPercent"), QStringLiteral("\u2014"));
    EXPECT_EQ(writer.pendingCount(), 0u);  // nothing is rewritten on its own
    EXPECT_EQ(world.defaults.stringValue(QStringLiteral("compat.defaultQuant")), QStringLiteral("Q3"));

    // Another part of the application (the AI models tab) picks a quantisation: the pane follows.
    world.defaults.setString(QStringLiteral("compat.defaultQuant"), QStringLiteral("FP16"));
    world.defaults.setBool(QStringLiteral("compat.allowHuggingFace"), true);
    ASSERT_TRUE(test::pumpUntil(
        [&] { return child<QComboBox>(pane, "defaultQuant")->currentText() == QStringLiteral("FP16"); }));
    EXPECT_TRUE(child<QCheckBox>(pane, "allowHuggingFace")->isChecked());
}

// ---- Permissions ----------------------------------------------------------------------------------------------

TEST(PermissionsPaneTest, ShowsTheCardRowsAndSummaryOfTheStore)
{
    test::SystemPaneWorld world;
    ASSERT_TRUE(world.settlePermissions());
    PermissionsPane pane(world.permissions.get(), world.picker, DSUrlOpening::standard());
    // Downloads exists and can be listed; the other folders do not exist.
    const char* rows[] = {"downloads", "library_caches", "library_app_support", "developer"};
    for (const char* id : rows)
        EXPECT_NE(child<QWidget>(pane, (QByteArray("permissionRow-") + id).constData()), nullptr) << id;
    EXPECT_EQ(child<QWidget>(pane, "permissionRow-full_disk"), nullptr);
    for (const char* id : {"downloads", "library_caches", "library_app_support", "developer", "full_disk"})
        EXPECT_NE(child<QWidget>(pane, (QByteArray("summaryLine-") + id).constData()), nullptr) << id;
    // Downloads can be listed: granted, no select button. Library/Developer does not exist: select offered.
    auto* downloads = child<QWidget>(pane, "permissionRow-downloads");
    EXPECT_FALSE(shown(downloads->findChild<ScreenBox*>(QStringLiteral("selectFolder")), pane));
    auto* developerRow = child<QWidget>(pane, "permissionRow-developer");
    EXPECT_TRUE(shown(developerRow->findChild<ScreenBox*>(QStringLiteral("selectFolder")), pane));

    // Not granted: explanation and buttons, no check mark; the settings page does not exist here, so its
    // buttons are disabled and say why.
    EXPECT_EQ(textOf(pane, "fullDiskAccessState"), L10n::string(QStringLiteral("settings.fullDiskAccessDisabled")));
    EXPECT_EQ(child<DSSymbol>(pane, "fullDiskAccessBadge")->symbolName(), QStringLiteral("shield.fill"));
    EXPECT_TRUE(shown(child<QWidget>(pane, "fullDiskAccessActions"), pane));
    EXPECT_FALSE(shown(child<DSSymbol>(pane, "fullDiskAccessCheckmark"), pane));
    auto* open = child<DSButton>(pane, "openSystemSettings");
    EXPECT_TRUE(open->isDisabledState());
    EXPECT_FALSE(open->toolTip().isEmpty());

    // The folder row's select asks the store, which shows the picker.
    auto* developer = child<QWidget>(pane, "permissionRow-developer");
    developer->findChild<ScreenBox*>(QStringLiteral("selectFolder"))->click();
    ASSERT_EQ(world.picker->requests.size(), 1u);
    EXPECT_EQ(world.picker->requests[0].startFolder, world.dir.file(QStringLiteral("home")));
    world.picker->completion(std::nullopt);  // cancelled: nothing changes
}

TEST(PermissionsPaneTest, HowToOpensWithHelpAndClosesWhenAccessIsGranted)
{
    test::SystemPaneWorld world;
    ASSERT_TRUE(world.settlePermissions());
    PermissionsPane pane(world.permissions.get(), world.picker, DSUrlOpening::standard());
    auto* howTo = child<QWidget>(pane, "howToSection");
    EXPECT_FALSE(shown(howTo, pane));
    child<ScreenBox>(pane, "instructionsHelp")->click();
    EXPECT_TRUE(pane.showingInstructions());
    EXPECT_TRUE(shown(howTo, pane));
    child<ScreenBox>(pane, "instructionsHelp")->click();
    EXPECT_FALSE(shown(howTo, pane));
    child<ScreenBox>(pane, "instructionsHelp")->click();
    EXPECT_TRUE(shown(howTo, pane));

    // Access is granted in the system's settings; the refresh button checks again.
    world.probe->granted = true;
    child<DSButton>(pane, "refreshStatus")->click();
    ASSERT_TRUE(test::pumpUntil([&] {
        return textOf(pane, "fullDiskAccessState") == L10n::string(QStringLiteral("settings.fullDiskAccessEnabled"));
    }));
    EXPECT_EQ(child<DSSymbol>(pane, "fullDiskAccessBadge")->symbolName(), QStringLiteral("checkmark.shield.fill"));
    EXPECT_TRUE(shown(child<DSSymbol>(pane, "fullDiskAccessCheckmark"), pane));
    EXPECT_FALSE(shown(child<QWidget>(pane, "fullDiskAccessActions"), pane));
    // The help button went with the rest of the not-granted card: the steps close with it.
    EXPECT_FALSE(pane.showingInstructions());
    EXPECT_FALSE(shown(howTo, pane));
    auto* fullDisk = child<QWidget>(pane, "summaryLine-full_disk");
    ASSERT_NE(fullDisk, nullptr);
}

// ---- Developer API ---------------------------------------------------------------------------------------------

TEST(DeveloperAPIPaneTest, SwitchStartsTheServerAndTheTestReachesIt)
{
    test::SystemPaneWorld world;
    world.server->setPort(test::freeLoopbackPort());
    DeveloperAPIPane pane(world.server.get());
    EXPECT_EQ(textOf(pane, "devapiStatus"), QStringLiteral("Stopped"));
    EXPECT_FALSE(shown(child<QWidget>(pane, "devapiEndpointsCard"), pane));
    EXPECT_FALSE(shown(child<QWidget>(pane, "devapiAssistantCard"), pane));
    EXPECT_EQ(child<QLineEdit>(pane, "devapiPort")->text(), QString::number(world.server->port()));

    child<DSSwitch>(pane, "devapiEnabled")->toggle();
    EXPECT_TRUE(world.server->enabled());
    EXPECT_EQ(world.backend.defaults().boolValue(QStringLiteral("TesmirControl.DevAPI.enabled")), true);
    pane.refreshNow();
    // The cards show at once, while the server is still starting; the test waits for it.
    EXPECT_TRUE(shown(child<QWidget>(pane, "devapiEndpointsCard"), pane));
    if (!world.server->isRunning()) {
        EXPECT_EQ(textOf(pane, "devapiStatus"), QStringLiteral("Starting\u2026"));
        EXPECT_TRUE(child<DSButton>(pane, "devapiTest")->isDisabledState());
    }
    ASSERT_TRUE(test::pumpUntil([&] { return world.server->isRunning() && !pane.refreshPending(); }));
    EXPECT_EQ(textOf(pane, "devapiStatus"), QStringLiteral("Running at ") + world.server->baseURLString());
    EXPECT_EQ(textOf(pane, "devapiOpenAPI"), world.server->baseURLString() + QStringLiteral("/openapi.json"));
    EXPECT_FALSE(child<DSButton>(pane, "devapiTest")->isDisabledState());

    child<DSButton>(pane, "devapiTest")->click();
    EXPECT_TRUE(pane.testing());
    ASSERT_TRUE(test::pumpUntil([&] { return !pane.testing(); }, 10000));
    ASSERT_TRUE(pane.testResult());
    EXPECT_TRUE(pane.testResult()->startsWith(QStringLiteral("HTTP 200 \u2014 "))) << pane.testResult()->toStdString();
    ASSERT_TRUE(test::pumpUntil([&] { return !pane.refreshPending(); }));
    // The answer is shown whole: what does not fit scrolls instead of being cut.
    auto* result = child<QPlainTextEdit>(pane, "devapiTestResult");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->toPlainText(), *pane.testResult());
    EXPECT_EQ(result->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);

    // Off again: stopped, the cards go at once.
    child<DSSwitch>(pane, "devapiEnabled")->toggle();
    EXPECT_FALSE(world.server->isRunning());
    pane.refreshNow();
    EXPECT_EQ(textOf(pane, "devapiStatus"), QStringLiteral("Stopped"));
    EXPECT_FALSE(shown(child<QWidget>(pane, "devapiEndpointsCard"), pane));
}

TEST(DeveloperAPIPaneTest, ApplyReadsClampsAndStoresThePort)
{
    test::SystemPaneWorld world;
    DeveloperAPIPane pane(world.server.get());
    auto* field = child<QLineEdit>(pane, "devapiPort");
    auto* apply = child<DSButton>(pane, "devapiApply");
    struct Case {
        const char* text;
        bool enabled;
        qint64 stored;  // the port afterwards
    };
    const Case cases[] = {
        {"", false, 19872},     {"8a0", false, 19872}, {" 80", false, 19872}, {"80", true, 1024},
        {"70000", true, 65535}, {"+2000", true, 2000}, {"-5", true, 1024},
    };
    for (const Case& c : cases) {
        field->setText(QString::fromLatin1(c.text));
        pane.refreshNow();
        EXPECT_EQ(!apply->isDisabledState(), c.enabled) << c.text;
        apply->click();
        pane.applyPort();  // the action itself does nothing for a text that is not a number
        EXPECT_EQ(world.server->port(), c.stored) << c.text;
        if (c.enabled) {
            EXPECT_EQ(field->text(), QString::number(c.stored)) << c.text;
            EXPECT_EQ(world.backend.defaults().intValue(QStringLiteral("TesmirControl.DevAPI.port")), c.stored);
        }
        world.server->setPort(19872);
    }
    // A server that is not running is not started by Apply.
    EXPECT_FALSE(world.server->isRunning());
    EXPECT_FALSE(world.server->enabled());
}

TEST(DeveloperAPIPaneTest, ApplyRestartsARunningServerOnTheNewPort)
{
    test::SystemPaneWorld world;
    world.server->setPort(test::freeLoopbackPort());
    DeveloperAPIPane pane(world.server.get());
    pane.setServerEnabled(true);
    ASSERT_TRUE(test::pumpUntil([&] { return world.server->isRunning(); }));
    const quint16 next = test::freeLoopbackPort();
    child<QLineEdit>(pane, "devapiPort")->setText(QString::number(next));
    pane.applyPort();
    EXPECT_EQ(world.server->port(), next);
    ASSERT_TRUE(test::pumpUntil([&] { return world.server->isRunning() && !pane.refreshPending(); }));
    EXPECT_EQ(textOf(pane, "devapiStatus"), QStringLiteral("Running at http://127.0.0.1:") + QString::number(next));
    pane.setServerEnabled(false);
}

TEST(DeveloperAPIPaneTest, CopiesThePromptAndShowsCopiedForAMoment)
{
    test::SystemPaneWorld world;
    world.server->setPort(2000);
    world.server->setEnabled(true);  // enabled, not started: the assistant card shows
    DeveloperAPIPane pane(world.server.get());
    EXPECT_TRUE(shown(child<QWidget>(pane, "devapiAssistantCard"), pane));
    EXPECT_EQ(textOf(pane, "devapiStatus"), QStringLiteral("Starting\u2026"));
    EXPECT_TRUE(child<DSButton>(pane, "devapiTest")->isDisabledState());
    child<DSButton>(pane, "devapiCopy")->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              devapi_pane::assistantPrompt(QStringLiteral("http://127.0.0.1:2000")));
    EXPECT_TRUE(pane.copied());
    pane.refreshNow();
    EXPECT_TRUE(shown(child<DSButton>(pane, "devapiCopied"), pane));
    EXPECT_FALSE(shown(child<DSButton>(pane, "devapiCopy"), pane));
    ASSERT_TRUE(test::pumpUntil([&] { return !pane.copied(); }, 4000));
    pane.refreshNow();
    EXPECT_TRUE(shown(child<DSButton>(pane, "devapiCopy"), pane));
}

// ---- Unavailable services and the pane makers ---------------------------------------------------------------

TEST(SystemPanesTest, EveryPaneSaysSoWithoutItsService)
{
    ScreenEnvironment env;  // no services at all
    using Maker = QWidget* (*)(ScreenEnvironment&, QWidget*);
    const Maker makers[] = {makeDeviceDatabasePane, makeLocationDatabasePane, makeCompatibilitySettingsPane,
                            makePermissionsPane, makeDeveloperAPIPane};
    for (Maker make : makers) {
        std::unique_ptr<QWidget> pane(make(env, nullptr));
        ASSERT_NE(pane, nullptr);
        EXPECT_NE(pane->findChild<DSText*>(QStringLiteral("paneUnavailable")), nullptr)
            << pane->objectName().toStdString();
    }
}

}  // namespace
}  // namespace tc
