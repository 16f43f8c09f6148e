// The desktop's system monitor and settings pages: which installed desktop entry answers for each (by id, the
// user's folder before the system's, the current desktop's own before another's), which entries are passed over,
// and the argument list made from the Exec line. Nothing is started: the starter only records.

#include "telemetry/workspace/desktop_tools.h"
#include "tests/support/fixture_root.h"
#include "tests/telemetry/fixture_tree.h"

#include <QFile>

#include <gtest/gtest.h>

namespace tc {
namespace {

struct Started {
    QString program;
    QStringList arguments;
};

struct DesktopToolsFixture : ::testing::Test {
    test::FixtureTree t;
    // The stand-ins' folder: one whose programs may run, not the temporary folder (which may be mounted noexec).
    test::FixtureRoot programs;
    std::vector<Started> started;

    void SetUp() override { TC_SKIP_WITHOUT_FIXTURE_ROOT(programs); }
    QString bin(const QString& name = {}) const { return name.isEmpty() ? programs.path() : programs.file(name); }

    // An executable stand-in for a program in the stand-ins' folder (never run).
    void program(const QString& name)
    {
        QFile f(bin(name));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write("#!/bin/sh\nexit 0\n");
        f.close();
        QFile::setPermissions(bin(name), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    // A desktop entry in the user's ("home") or the system's ("usr") data folder.
    void entry(const QString& folder, const QString& id, const QByteArray& keys)
    {
        t.write(folder + "/applications/" + id + ".desktop",
                "[Desktop Entry]\nType=Application\nName=" + id.toUtf8() + "\n" + keys);
    }
    XdgDesktopTools tools(QStringList desktops = {})
    {
        DesktopToolsConfig c;
        c.dataFolders = {t.path("home"), t.path("usr")};
        c.currentDesktops = std::move(desktops);
        c.programFolders = {bin()};
        c.start = [this](const QString& p, const QStringList& a) {
            started.push_back({p, a});
            return true;
        };
        return XdgDesktopTools(c);
    }
    QString chosen(const XdgDesktopTools& tools, DesktopTool tool)
    {
        const auto command = tools.commandFor(tool);
        return command ? command->entryId : QStringLiteral("(none)");
    }
};

TEST_F(DesktopToolsFixture, EachDesktopGetsItsOwnToolAndAnotherDesktopsWhenItHasNone)
{
    program("gnome-system-monitor");
    program("plasma-systemmonitor");
    program("gnome-control-center");
    program("systemsettings");
    entry("usr", "gnome-system-monitor", "Exec=gnome-system-monitor\n");
    entry("usr", "org.kde.plasma-systemmonitor", "Exec=plasma-systemmonitor\nOnlyShowIn=KDE;\n");
    entry("usr", "gnome-power-panel", "Exec=gnome-control-center power\nOnlyShowIn=GNOME;Unity;\n");
    entry("usr", "kcm_powerdevilprofilesconfig", "Exec=systemsettings kcm_powerdevilprofilesconfig\nNoDisplay=true\n");
    entry("usr", "gnome-network-panel", "Exec=gnome-control-center network\nOnlyShowIn=GNOME;Unity;\n");

    struct Case {
        QStringList desktops;
        const char* monitor;
        const char* power;
        const char* network;
    };
    const Case cases[] = {
        {{"GNOME"}, "gnome-system-monitor", "gnome-power-panel", "gnome-network-panel"},
        {{"ubuntu", "GNOME"}, "gnome-system-monitor", "gnome-power-panel", "gnome-network-panel"},
        {{"KDE"}, "gnome-system-monitor", "kcm_powerdevilprofilesconfig", "gnome-network-panel"},
        {{"XFCE"}, "gnome-system-monitor", "kcm_powerdevilprofilesconfig", "gnome-network-panel"},
        {{}, "gnome-system-monitor", "gnome-power-panel", "gnome-network-panel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.desktops.join(':').toStdString());
        const XdgDesktopTools found = tools(c.desktops);
        EXPECT_EQ(chosen(found, DesktopTool::systemMonitor), c.monitor);
        EXPECT_EQ(chosen(found, DesktopTool::powerSettings), c.power);
        EXPECT_EQ(chosen(found, DesktopTool::networkSettings), c.network);
    }

    // Without the GNOME monitor, a KDE desktop's own one answers; elsewhere the KDE one is still better than none.
    QFile::remove(t.path("usr/applications/gnome-system-monitor.desktop"));
    EXPECT_EQ(chosen(tools({"KDE"}), DesktopTool::systemMonitor), "org.kde.plasma-systemmonitor");
    EXPECT_EQ(chosen(tools({"GNOME"}), DesktopTool::systemMonitor), "org.kde.plasma-systemmonitor");
}

TEST_F(DesktopToolsFixture, EntriesThatCannotRunArePassedOverAndTheUsersFolderDecides)
{
    program("mate-system-monitor");
    program("lxtask");
    program("xfce4-taskmanager");
    // The user hid the system's entry: that id is gone, even though the system's copy is fine.
    entry("usr", "gnome-system-monitor", "Exec=mate-system-monitor\n");
    entry("home", "gnome-system-monitor", "Exec=mate-system-monitor\nHidden=true\n");
    entry("usr", "org.kde.plasma-systemmonitor", "Exec=plasma-systemmonitor\n");  // program not installed
    entry("usr", "org.kde.ksysguard", "Exec=ksysguard\nTryExec=/nonexistent/ksysguard\n");
    entry("usr", "org.xfce.taskmanager", "Exec=xfce4-taskmanager\nTerminal=true\n");
    entry("usr", "xfce4-taskmanager", "Exec=../bin/xfce4-taskmanager\n");  // relative path: refused
    t.write("usr/applications/mate-system-monitor.desktop", "[Desktop Entry]\nType=Link\nExec=mate-system-monitor\n");
    entry("usr", "lxtask", "Exec=lxtask\n");
    EXPECT_EQ(chosen(tools(), DesktopTool::systemMonitor), "lxtask");
    EXPECT_FALSE(tools().isAvailable(DesktopTool::powerSettings));
}

TEST_F(DesktopToolsFixture, TheExecLineBecomesAnArgumentListWithoutFieldCodes)
{
    program("tool");
    const QString tool = bin("tool");
    const QString file = t.path("usr/applications/x.desktop");
    struct Case {
        QString exec;
        QStringList arguments;
    };
    const Case cases[] = {
        {"tool", {}},
        {"tool power", {"power"}},
        {"tool %U", {}},
        {"tool --open %f --then %F %u %d %D %n %N %v %m", {"--open", "--then"}},
        {"tool --file=%f", {"--file="}},
        {"tool %i --name %c --entry %k",
         {"--icon", "utilities-system-monitor", "--name", "System Monitor", "--entry", file}},
        {"tool \"two words\" 'single' 100%%", {"two words", "'single'", "100%"}},
        {"tool a\\ b \"quoted \\\"inner\\\"\"", {"a b", "quoted \"inner\""}},
        {"tool ; rm -rf ~", {";", "rm", "-rf", "~"}},  // no shell: just words
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exec.toStdString());
        const auto command = desktopCommand(c.exec, "utilities-system-monitor", "System Monitor", file, {bin()});
        ASSERT_TRUE(command);
        EXPECT_EQ(command->program, tool);
        EXPECT_EQ(command->arguments, c.arguments);
    }
    EXPECT_FALSE(desktopCommand("tool %i", {}, {}, file, {bin()})->arguments.contains("--icon"));
    EXPECT_EQ(desktopCommand(tool + " x", {}, {}, file, {}), (DesktopCommand{{}, tool, {"x"}}));
    for (const QString& exec :
         {QString(), QStringLiteral("%f"), QStringLiteral("missing --x"), QStringLiteral("/etc/passwd")})
        EXPECT_FALSE(desktopCommand(exec, {}, {}, file, {bin()})) << exec.toStdString();
}

TEST_F(DesktopToolsFixture, OpenStartsTheCommandAndAToolInstalledLaterIsFound)
{
    const XdgDesktopTools found = tools({"GNOME"});
    EXPECT_FALSE(found.isAvailable(DesktopTool::networkSettings));
    EXPECT_FALSE(found.open(DesktopTool::networkSettings));
    EXPECT_TRUE(started.empty());

    // The storage suggestion opens the disk usage analyser, else the disks tool.
    EXPECT_FALSE(found.isAvailable(DesktopTool::diskUsage));
    program("gnome-disks");
    entry("usr", "org.gnome.DiskUtility", "Exec=gnome-disks\n");
    EXPECT_EQ(chosen(found, DesktopTool::diskUsage), "org.gnome.DiskUtility");
    program("baobab");
    entry("usr", "org.gnome.baobab", "Exec=baobab %U\n");
    EXPECT_EQ(chosen(found, DesktopTool::diskUsage), "org.gnome.baobab");
    started.clear();

    program("nm-connection-editor");
    entry("usr", "nm-connection-editor", "Exec=nm-connection-editor %U\n");
    ASSERT_TRUE(found.isAvailable(DesktopTool::networkSettings));
    EXPECT_TRUE(found.open(DesktopTool::networkSettings));
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].program, bin("nm-connection-editor"));
    EXPECT_TRUE(started[0].arguments.isEmpty());
}

TEST(DesktopToolAddressTest, TheOtherPlatformsPanesMapToTheDesktopsTools)
{
    EXPECT_EQ(desktopToolForAddress("x-apple.systempreferences:com.apple.Battery-Settings.extension"),
              DesktopTool::powerSettings);
    EXPECT_EQ(desktopToolForAddress("x-apple.systempreferences:com.apple.Network-Settings.extension"),
              DesktopTool::networkSettings);
    EXPECT_EQ(desktopToolForAddress("x-apple.systempreferences:com.apple.wifi-settings-extension"),
              DesktopTool::networkSettings);
    EXPECT_EQ(desktopToolForAddress("x-apple.systempreferences:com.apple.Activity-Monitor"),
              DesktopTool::systemMonitor);
    EXPECT_EQ(desktopToolForAddress("x-apple.systempreferences:com.apple.settings.Storage"), DesktopTool::diskUsage);
    EXPECT_EQ(desktopToolForAddress("x-apple.systempreferences:com.apple.preference.storage"), DesktopTool::diskUsage);
    EXPECT_EQ(desktopToolForAddress("x-apple.systempreferences:com.apple.preference.security?Firewall"),
              DesktopTool::firewallSettings);
    EXPECT_EQ(desktopToolForAddress("x-apple.systempreferences:com.apple.preference.security"), std::nullopt);
    EXPECT_EQ(desktopToolForAddress("x-apple.systempreferences:com.apple.preference.security?Privacy"), std::nullopt);
    EXPECT_EQ(desktopToolForAddress("https://example.org/com.apple.Battery-Settings.extension"), std::nullopt);
}

}  // namespace
}  // namespace tc
