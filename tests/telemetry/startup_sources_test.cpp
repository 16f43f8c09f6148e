#include "telemetry/startup/startup_sources.h"

#include "tests/support/fake_command_runner.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>

namespace tc {
namespace {

void write(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

std::optional<startup_keys::Value> value(const StartupFile& f, const char* key)
{
    const auto it = f.dictionary.find(QString::fromLatin1(key));
    if (it == f.dictionary.end()) return std::nullopt;
    return it->second;
}

bool flag(const StartupFile& f, const char* key)
{
    const auto v = value(f, key);
    return v && v->kind == startup_keys::Value::Kind::boolean && v->boolean;
}

QString text(const StartupFile& f, const char* key)
{
    const auto v = value(f, key);
    return v && v->kind == startup_keys::Value::Kind::text ? v->text : QString();
}

class LinuxStartupSourceTest : public ::testing::Test {
protected:
    QString config() const { return dir.file(QStringLiteral("config")); }
    QString xdg() const { return dir.file(QStringLiteral("xdg")); }
    QString etcUnits() const { return dir.file(QStringLiteral("etc-user")); }
    QString libUnits() const { return dir.file(QStringLiteral("lib-user")); }
    LinuxStartupSource source() const
    {
        return LinuxStartupSource(
            {config(), {xdg()}, {QStringLiteral("GNOME")}, {etcUnits()}, {libUnits()}, QStringLiteral("de_DE")});
    }
    test::TempDir dir;
};

TEST_F(LinuxStartupSourceTest, AutostartEntriesBecomeLoginItems)
{
    write(config() + "/autostart/org.example.Sync.desktop",
          "[Desktop Entry]\nName=Sync\nExec=\"/opt/sync tool/sync\" --quiet\n");
    write(config() + "/autostart/org.example.Off.desktop",
          "[Desktop Entry]\nName=Off\nExec=off\nX-GNOME-Autostart-enabled=false\n");
    write(xdg() + "/autostart/org.example.Off.desktop", "[Desktop Entry]\nName=Machine Off\nExec=machine\n");
    write(xdg() + "/autostart/org.example.Hidden.desktop", "[Desktop Entry]\nExec=hidden\nHidden=true\n");
    write(xdg() + "/autostart/org.example.Kde.desktop", "[Desktop Entry]\nExec=kde\nOnlyShowIn=KDE;\n");
    write(xdg() + "/autostart/notes.txt", "[Desktop Entry]\nExec=x\n");

    const auto files = source().loginItemFiles();
    QStringList labels;
    for (const auto& f : files) labels.append(text(f, "Label"));
    EXPECT_EQ(labels, (QStringList{"org.example.Off", "org.example.Sync", "org.example.Hidden"}));
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].path, config() + "/autostart/org.example.Off.desktop");  // the user's file hides the machine's
    EXPECT_TRUE(flag(files[0], "Disabled"));
    EXPECT_FALSE(flag(files[1], "Disabled"));
    EXPECT_TRUE(flag(files[1], "RunAtLoad"));
    EXPECT_EQ(text(files[1], "Program"), QStringLiteral("/opt/sync tool/sync"));
    EXPECT_TRUE(flag(files[2], "Disabled"));
}

// Login items carry the entry's own name, as the desktop shows it in the session's language.
TEST_F(LinuxStartupSourceTest, LoginItemsAreNamedByTheirEntries)
{
    write(xdg() + "/autostart/at-spi-dbus-bus.desktop",
          "[Desktop Entry]\nType=Application\nName=AT-SPI D-Bus Bus\nExec=/usr/libexec/at-spi-bus-launcher\n");
    write(
        xdg() + "/autostart/xdg-user-dirs.desktop",
        "[Desktop Entry]\nName=User folders update\nName[de]=Aktualisierung der Benutzerordner\nExec=xdg-user-dirs-update\n");
    write(xdg() + "/autostart/nameless.desktop", "[Desktop Entry]\nExec=x\n");
    const auto files = source().loginItemFiles();
    ASSERT_EQ(files.size(), 3u);
    std::map<QString, QString> names;
    for (const auto& f : files) names[text(f, "Label")] = text(f, "Name");
    EXPECT_EQ(names["at-spi-dbus-bus"], QStringLiteral("AT-SPI D-Bus Bus"));
    EXPECT_EQ(names["xdg-user-dirs"], QStringLiteral("Aktualisierung der Benutzerordner"));
    EXPECT_EQ(names["nameless"], QString());  // no Name: the screen makes one from the label
}

TEST_F(LinuxStartupSourceTest, UserUnitsBecomeAgents)
{
    write(config() + "/systemd/user/sync.service",
          "[Unit]\nDescription=x\nRestart=always\n[Service]\nExecStart=-/usr/bin/sync --watch\nRestart=always\n");
    write(config() + "/systemd/user/once.service", "[Service]\nExecStart=/usr/bin/once\nRestart=on-failure\n");
    write(config() + "/systemd/user/tmpl@.service", "[Service]\nExecStart=/usr/bin/t %i\n");
    ASSERT_EQ(::symlink("/dev/null", QFile::encodeName(config() + "/systemd/user/masked.service").constData()), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(config() + "/systemd/user/fifo.service").constData(), 0600), 0);
    QDir().mkpath(config() + "/systemd/user/default.target.wants");
    ASSERT_EQ(::symlink(QFile::encodeName(config() + "/systemd/user/sync.service").constData(),
                        QFile::encodeName(config() + "/systemd/user/default.target.wants/sync.service").constData()),
              0);
    write(libUnits() + "/pipewire.service", "[Service]\nExecStart=/usr/bin/pipewire\n");
    write(libUnits() + "/dbus.service", "[Service]\nExecStart=/usr/bin/dbus-daemon\n");
    QDir().mkpath(etcUnits() + "/sockets.target.wants");
    ASSERT_EQ(::symlink(QFile::encodeName(libUnits() + "/pipewire.service").constData(),
                        QFile::encodeName(etcUnits() + "/sockets.target.wants/pipewire.service").constData()),
              0);

    // Systemd's own units and the vendor's links are no one's enabled services.
    write(libUnits() + "/systemd-exit.service", "[Service]\nExecStart=/bin/true\n");
    write(libUnits() + "/gpg-agent.service", "[Service]\nExecStart=/usr/bin/gpg-agent --supervised\n");
    QDir().mkpath(etcUnits() + "/exit.target.wants");
    ASSERT_EQ(::symlink(QFile::encodeName(libUnits() + "/systemd-exit.service").constData(),
                        QFile::encodeName(etcUnits() + "/exit.target.wants/systemd-exit.service").constData()),
              0);
    QDir().mkpath(libUnits() + "/default.target.wants");
    ASSERT_EQ(::symlink(QFile::encodeName(libUnits() + "/gpg-agent.service").constData(),
                        QFile::encodeName(libUnits() + "/default.target.wants/gpg-agent.service").constData()),
              0);
    // A link by name only (the unit file found in the search folders), and one masked by the user.
    write(libUnits() + "/syncthing.service", "[Service]\nExecStart=/usr/bin/syncthing serve\n");
    ASSERT_EQ(
        ::symlink("syncthing.service",
                  QFile::encodeName(config() + "/systemd/user/default.target.wants/syncthing.service").constData()),
        0);
    write(libUnits() + "/tracker.service", "[Service]\nExecStart=/usr/bin/tracker\n");
    ASSERT_EQ(::symlink(QFile::encodeName(libUnits() + "/tracker.service").constData(),
                        QFile::encodeName(etcUnits() + "/sockets.target.wants/tracker.service").constData()),
              0);
    ASSERT_EQ(::symlink("/dev/null", QFile::encodeName(config() + "/systemd/user/tracker.service").constData()), 0);

    // Only what the user enabled: not the units merely installed (once.service), masked, templates or FIFOs.
    const auto user = source().agentFiles(false);
    QStringList userLabels;
    for (const auto& f : user) userLabels << text(f, "Label");
    EXPECT_EQ(userLabels, (QStringList{"sync.service", "syncthing.service"}));
    ASSERT_EQ(user.size(), 2u);
    EXPECT_TRUE(flag(user[0], "RunAtLoad"));
    EXPECT_TRUE(flag(user[0], "KeepAlive"));
    EXPECT_EQ(text(user[0], "Program"), QStringLiteral("/usr/bin/sync"));
    EXPECT_EQ(user[1].path, libUnits() + "/syncthing.service");

    // What the machine enabled for every user; dbus.service is only installed.
    const auto system = source().agentFiles(true);
    QStringList systemLabels;
    for (const auto& f : system) systemLabels << text(f, "Label");
    EXPECT_EQ(systemLabels, QStringList{"pipewire.service"});
    ASSERT_EQ(system.size(), 1u);
    EXPECT_TRUE(flag(system[0], "RunAtLoad"));
}

TEST(AgentStateTest, LabelsReachTheToolOnlyAsArgumentsAfterDoubleDash)
{
    FakeCommandRunner runner;
    const QString systemctl = QStringLiteral("/usr/bin/systemctl");
    const QStringList prefix{"--user", "is-active", "--quiet", "--"};
    runner.scriptProcess(systemctl, prefix + QStringList{"up.service"}, FakeCommandRunner::result({}, 0));
    runner.scriptProcess(systemctl, prefix + QStringList{"down.service"}, FakeCommandRunner::result({}, 3));
    runner.scriptProcess(systemctl, prefix + QStringList{"slow.service"}, FakeCommandRunner::result({}, -1));
    runner.scriptProcess(systemctl, prefix + QStringList{"$(touch x);.service"}, FakeCommandRunner::result({}, 0));
    SystemdUserUnitState state(runner);
    EXPECT_TRUE(state.isRunning(QStringLiteral("up.service")));
    EXPECT_FALSE(state.isRunning(QStringLiteral("down.service")));
    EXPECT_FALSE(state.isRunning(QStringLiteral("slow.service")));        // a time-out counts as not running
    EXPECT_FALSE(state.isRunning(QStringLiteral("missing.service")));     // could not start
    EXPECT_TRUE(state.isRunning(QStringLiteral("$(touch x);.service")));  // one argument, no shell
    const auto calls = runner.calls();
    ASSERT_EQ(calls.size(), 5u);
    for (const auto& call : calls) {
        EXPECT_TRUE(call.isProcess);
        EXPECT_EQ(call.timeout, kAgentStateTimeoutSeconds);
    }
    runner.clearCalls();
    for (const char* bad : {"", "-H", "--help", "a\nb.service", "tab\t.service"})
        EXPECT_FALSE(state.isRunning(QString::fromLatin1(bad))) << bad;
    EXPECT_TRUE(runner.calls().empty());
}

TEST(UnitDictionaryTest, ReadsTheServiceSectionOnly)
{
    const auto d = unitDictionary(
        QStringLiteral("a.service"),
        "[Unit]\nExecStart=/wrong\n[Service]\nRestart=always\nRestart=no\nExecStart=@/usr/bin/a b\n", false);
    EXPECT_EQ(d.at(QStringLiteral("Program")).text, QStringLiteral("/usr/bin/a"));
    EXPECT_FALSE(d.at(QStringLiteral("KeepAlive")).boolean);  // the last Restart= counts
    EXPECT_FALSE(d.at(QStringLiteral("RunAtLoad")).boolean);
}

}  // namespace
}  // namespace tc
