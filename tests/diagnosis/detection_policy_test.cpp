#include "devapi/devapi_snapshots.h"
#include "core/reports.h"
#include "diagnosis/policy/optimization_policy.h"
#include "diagnosis/profiles/installed_app_names.h"
#include "diagnosis/profiles/profile_detection_engine.h"
#include "diagnosis/profiles/profile_manager.h"
#include "platform/defaults.h"
#include "tests/support/fake_workspace.h"
#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <sys/stat.h>
#include <unistd.h>

namespace tc {
namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

struct DetectionFixture : ::testing::Test {
    test::TempDir dir;
    UserDefaults defaults{dir.file("defaults.json")};
    ProfileManager profiles{defaults};
    QSet<QString> names;
    ProfileDetectionEngine engine{profiles, defaults, [this] { return names; }};
};

TEST_F(DetectionFixture, ScoringAndSuggestionRules)
{
    const QSet<QString> codeFirefox{"code", "emacs", "firefox-esr"};
    EXPECT_EQ(ProfileDetectionEngine::score(*UserProfile::builtIn("developer"), codeFirefox), 2);
    EXPECT_EQ(ProfileDetectionEngine::score(*UserProfile::builtIn("general"), codeFirefox), 1);
    engine.updateSuggestion(codeFirefox);
    ASSERT_TRUE(engine.suggestion());
    EXPECT_EQ(engine.suggestion()->id, "developer");

    engine.updateSuggestion({"firefox"});  // top score 1: never
    EXPECT_FALSE(engine.suggestion());

    // Developer and writer both 3: built-in order breaks the tie.
    engine.updateSuggestion({"code", "node", "python3", "libreoffice-writer", "lyx", "zettlr"});
    ASSERT_TRUE(engine.suggestion());
    EXPECT_EQ(engine.suggestion()->id, "developer");

    profiles.selectProfile(*UserProfile::builtIn("developer"));
    engine.updateSuggestion({"code", "node", "gimp", "org.inkscape.inkscape"});
    EXPECT_FALSE(engine.suggestion());

    profiles.createCustomProfile(*UserProfile::builtIn("general"));
    engine.updateSuggestion({"code", "node", "python"});
    EXPECT_FALSE(engine.suggestion());

    EXPECT_EQ(ProfileDetectionEngine::score(*UserProfile::builtIn("writer"), {"xlyx"}), 1);  // plain substring
}

// The desktop entries and processes of a Linux machine suggest the profile its user works in.
TEST_F(DetectionFixture, LinuxDesktopEntriesSuggestTheirProfile)
{
    const QString apps = dir.file("applications");
    QDir().mkpath(apps);
    auto entry = [&](const char* id, const char* name) {
        writeFile(apps + "/" + id + ".desktop",
                  QByteArray("[Desktop Entry]\nType=Application\nName=") + name + "\nExec=true\n");
    };
    // What every Debian desktop has.
    entry("firefox-esr", "Firefox ESR");
    entry("org.gnome.Nautilus", "Files");
    entry("org.gnome.Terminal", "Terminal");
    entry("libreoffice-startcenter", "LibreOffice");

    FakeWorkspace workspace;
    WorkspaceApplication code;
    code.pid = 10;
    code.localizedName = "Visual Studio Code";
    code.bundleIdentifier = "code";
    workspace.setRunningApplications({code});
    entry("code", "Visual Studio Code");
    entry("org.qt-project.qtcreator", "Qt Creator");
    entry("jetbrains-pycharm-ce", "PyCharm Community Edition");
    engine.updateSuggestion(collectAppNames(workspace, {apps}));
    ASSERT_TRUE(engine.suggestion());
    EXPECT_EQ(engine.suggestion()->id, "developer");

    // A GIMP, Inkscape, Krita and Blender user.
    for (const char* file : {"code", "org.qt-project.qtcreator", "jetbrains-pycharm-ce"})
        QFile::remove(apps + "/" + file + ".desktop");
    entry("gimp", "GNU Image Manipulation Program");
    entry("org.inkscape.Inkscape", "Inkscape");
    entry("org.kde.krita", "Krita");
    entry("blender", "Blender");
    engine.updateSuggestion(collectAppNames(FakeWorkspace(), {apps}));
    ASSERT_TRUE(engine.suggestion());
    EXPECT_EQ(engine.suggestion()->id, "designer");

    // The built-in lists name no program of the other system.
    for (const UserProfile& p : UserProfile::builtInProfiles())
        for (const QString& name : p.expectedProcesses + p.ignoredFolders)
            for (const char* foreign : {"xcode", "safari", "final cut", "deriveddata", "coresimulator", "cocoapods"})
                EXPECT_FALSE(name.toLower().contains(foreign)) << p.id.toStdString() << " " << name.toStdString();
}

TEST_F(DetectionFixture, DismissAndAccept)
{
    int published = 0;
    QObject::connect(&engine, &ProfileDetectionEngine::suggestionChanged, [&] { ++published; });
    engine.acceptSuggestion();
    EXPECT_EQ(published, 1);
    EXPECT_EQ(profiles.currentProfile().id, "general");

    engine.updateSuggestion({"code", "python"});
    engine.dismissSuggestion();
    engine.updateSuggestion({"code", "python"});
    engine.dismissSuggestion();
    EXPECT_EQ(defaults.arrayValue("profileSuggestionDismissedIds"), QJsonArray({"developer"}));
    engine.updateSuggestion({"code", "python", "node", "gimp", "krita", "blender"});
    EXPECT_FALSE(engine.suggestion());  // top is dismissed; the second best is not tried

    engine.updateSuggestion({"gimp", "krita"});
    engine.acceptSuggestion();
    EXPECT_EQ(profiles.currentProfile().id, "designer");
    EXPECT_EQ(defaults.stringValue("selectedProfileId"), "designer");
    EXPECT_FALSE(engine.suggestion());
}

TEST(ProfileDetection, DetectCollectsOffMainThenSuggests)
{
    test::TempDir dir;
    UserDefaults defaults{dir.file("defaults.json")};
    ProfileManager profiles{defaults};
    std::atomic<QThread*> collectedOn{nullptr};
    ProfileDetectionEngine engine{profiles, defaults, [&collectedOn] {
                                      collectedOn = QThread::currentThread();
                                      return QSet<QString>{"code", "python"};
                                  }};
    engine.detect();
    EXPECT_TRUE(test::pumpUntil([&] { return engine.suggestion().has_value(); }));
    ASSERT_NE(collectedOn.load(), nullptr);
    EXPECT_NE(collectedOn.load(), QCoreApplication::instance()->thread());
}

TEST(InstalledAppNames, ReadsOnlyNamesFromRegularSmallEntries)
{
    test::TempDir dir;
    const QString apps = dir.file("applications");
    QDir().mkpath(apps);
    writeFile(apps + "/org.example.FinalCut.desktop",
              "[Other]\nName=Wrong\n[Desktop Entry]\nExec=rm -rf /\nName=Final Cut Pro\n");
    writeFile(apps + "/big.desktop", "[Desktop Entry]\nName=Big\n" + QByteArray(70 * 1024, '#'));
    writeFile(apps + "/notes.txt", "[Desktop Entry]\nName=Ignored\n");
    ASSERT_EQ(::mkfifo(QFile::encodeName(apps + "/pipe.desktop").constData(), 0600), 0);

    FakeWorkspace workspace;
    WorkspaceApplication running;
    running.localizedName = "Visual Studio Code";
    running.bundleIdentifier = "Code.Desktop";
    workspace.setRunningApplications({running});

    const QSet<QString> names = collectAppNames(workspace, {apps, dir.file("missing")});
    EXPECT_TRUE(names.contains("final cut pro"));
    EXPECT_TRUE(names.contains("org.example.finalcut"));
    EXPECT_TRUE(names.contains("visual studio code"));
    EXPECT_TRUE(names.contains("code.desktop"));
    EXPECT_TRUE(names.contains("big"));   // the id still counts
    EXPECT_TRUE(names.contains("pipe"));  // the FIFO's id, never read
    EXPECT_FALSE(names.contains("wrong"));
    EXPECT_FALSE(names.contains("ignored"));
    EXPECT_FALSE(desktopEntryName(apps + "/big.desktop"));
    EXPECT_FALSE(desktopEntryName(apps + "/pipe.desktop"));
    EXPECT_EQ(ProfileDetectionEngine::score(*UserProfile::builtIn("developer"), names), 1);  // "code"
}

TEST(InstalledAppNames, MenuApplicationsAreTypeApplicationAndShown)
{
    test::TempDir dir;
    const QString apps = dir.file("applications");
    QDir().mkpath(apps);
    writeFile(apps + "/b-editor.desktop", "[Desktop Entry]\nType=Application\nName=Editor\nExec=rm -rf /\n");
    writeFile(apps + "/a-noname.desktop", "[Desktop Entry]\nType=Application\n");
    writeFile(apps + "/hidden.desktop", "[Desktop Entry]\nType=Application\nName=Gone\nHidden=true\n");
    writeFile(apps + "/nodisplay.desktop", "[Desktop Entry]\nType=Application\nName=Helper\nNoDisplay=true\n");
    writeFile(apps + "/link.desktop", "[Desktop Entry]\nType=Link\nName=Site\n");
    writeFile(apps + "/big.desktop", "[Desktop Entry]\nType=Application\nName=Big\n" + QByteArray(70 * 1024, '#'));
    ASSERT_EQ(::mkfifo(QFile::encodeName(apps + "/pipe.desktop").constData(), 0600), 0);
    QDir().mkpath(apps + "/sub");
    writeFile(apps + "/sub/deep.desktop", "[Desktop Entry]\nType=Application\nName=Deep\n");
    const QString locked = dir.file("locked");
    QDir().mkpath(locked);
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0), 0);

    QStringList failures;
    const auto found = installedDesktopApps({apps, dir.file("missing"), locked}, &failures);
    ::chmod(QFile::encodeName(locked).constData(), 0700);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].name, "a-noname");  // no Name: the entry id
    EXPECT_EQ(found[1].name, "Editor");
    EXPECT_EQ(found[1].id, "b-editor");
    EXPECT_EQ(found[1].path, apps + "/b-editor.desktop");
    if (::geteuid() != 0) {
        EXPECT_EQ(failures, QStringList{locked});  // the missing folder is skipped silently
    }
    const auto info = readDesktopEntry(apps + "/nodisplay.desktop");
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->noDisplay);
    EXPECT_FALSE(info->hidden);
    EXPECT_EQ(info->type, "Application");
}

TEST(OptimizationPolicy, RowsByExactId)
{
    const auto dev = OptimizationPolicy::forProfileId("developer");
    EXPECT_EQ(dev.memoryPressureThreshold, 85);
    EXPECT_EQ(dev.cpuSpikeTolerance, SpikeTolerance::high);
    EXPECT_TRUE(dev.ignoredProcessPatterns.contains("jetbrains"));
    EXPECT_EQ(OptimizationPolicy::forProfileId("designer").resourceHeavyThresholdMB, 1000);
    const auto other = OptimizationPolicy::forProfileId("Developer");
    EXPECT_EQ(other.memoryPressureThreshold, 65);
    EXPECT_EQ(other.diskLowThresholdGB, 40);
    EXPECT_TRUE(other.ignoredProcessPatterns.isEmpty());
    EXPECT_TRUE(other.enabledQuickWinCategories.count(QuickWinCategory::cleanup));
    EXPECT_FALSE(dev.enabledQuickWinCategories.count(QuickWinCategory::startup));

    test::TempDir dir;
    UserDefaults defaults(dir.file("d.json"));
    ProfileManager profiles(defaults);
    const UserProfile clone = profiles.createCustomProfile(*UserProfile::builtIn("developer"));
    EXPECT_EQ(OptimizationPolicy::forCurrentProfile(profiles), other);
    profiles.selectProfile(*UserProfile::builtIn("designer"));
    EXPECT_EQ(OptimizationPolicy::forCurrentProfile(profiles).memoryPressureThreshold, 80);
}

TEST(DevApiSnapshots, TelemetryReportSections)
{
    const QDateTime at = QDateTime::fromSecsSinceEpoch(1750000000, Qt::UTC);
    DiskTelemetry disk;
    disk.totalBytes = 100;
    disk.freeBytes = 150;
    MemoryTelemetry memory;
    CPUTelemetry cpu;
    cpu.load1 = 1.25;
    cpu.coreCount = 8;
    const auto report = DevAPISnapshots::telemetryReport(
        {{Domain::disk, disk}, {Domain::memory, memory}, {Domain::cpu, cpu}, {Domain::apps, AppsTelemetry{}}}, at);
    EXPECT_EQ(report["disk"].toObject()["usedBytes"].toInteger(), 0);
    EXPECT_FALSE(report["memory"].toObject().contains("pressure"));
    EXPECT_EQ(report["cpu"].toObject()["load1"].toDouble(), 1.25);
    EXPECT_FALSE(report.contains("battery"));
    EXPECT_EQ(report["schemaVersion"].toInteger(), 1);
    const auto empty = DevAPISnapshots::telemetryReport({}, at);
    EXPECT_EQ(empty.keys(), QStringList({"capturedAt", "schemaVersion"}));

    test::TempDir dir;
    const ReportsFolder folder(dir.path());
    DevAPISnapshots::writeTelemetryReport(folder, {{Domain::cpu, cpu}}, at);
    const auto written = folder.read(folder.fileURL("telemetry"));
    ASSERT_TRUE(written);
    cpu.load1 = std::nan("");
    DevAPISnapshots::writeTelemetryReport(folder, {{Domain::cpu, cpu}}, at);  // not encodable: old file stays
    EXPECT_EQ(folder.read(folder.fileURL("telemetry"))->object(), written->object());
    BatteryTelemetry none;
    EXPECT_EQ(DevAPISnapshots::telemetryReport({{Domain::battery, none}}, at)["battery"].toObject().keys(),
              QStringList({"available", "isCharging", "isPluggedIn"}));
}

}  // namespace
}  // namespace tc
