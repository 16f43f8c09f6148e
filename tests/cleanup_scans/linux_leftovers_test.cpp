// Leftovers where Linux programs leave them: the XDG folders judged by dpkg's records, ~/snap by the installed
// snaps and ~/.var/app by every Flatpak installation. A folder is offered only when the package system that owns
// its name says the program is gone; when that system's records cannot be read, nothing of its kind is judged.

#include "cleanup/leftovers/orphan_scanner.h"
#include "cleanup/leftovers/package_records.h"
#include "core/logger.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "storage/tool_environment.h"
#include "tests/support/fake_command_runner.h"
#include "tests/support/fake_workspace.h"
#include "tests/cleanup_scans/scan_test_util.h"
#include "tests/support/fixture_root.h"
#include "tests/support/manual_clock.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <zlib.h>

namespace tc {
namespace {

using L = LeftoverLocationType;
using C = OrphanClassification;
using test::writeBytes;

const QByteArray kStatus = "Package: vlc\n"
                           "Status: install ok installed\n"
                           "Version: 3.0\n"
                           "\n"
                           "Package: gimp\n"
                           "Status: deinstall ok config-files\n"
                           "\n"
                           "Package: libreoffice-core\n"
                           "Status: install ok installed\n"
                           "\n"
                           "Package: half\n"
                           "Status: install reinstreq half-installed\n"
                           "\n"
                           "Package: gone\n"
                           "Status: purge ok not-installed\n";

const QByteArray kLog = "2024-01-02 10:00:00 startup packages remove\n"
                        "2024-01-02 10:00:01 remove gimp:amd64 2.10.34-1 <none>\n"
                        "2024-01-02 10:00:02 status config-files gimp:amd64 2.10.34-1\n"
                        "2024-01-03 11:00:00 purge libreoffice:amd64 4:7.4 <none>\n"
                        "2024-01-04 09:00:00 install vlc:amd64 <none> 3.0\n"
                        "2024-01-04 09:00:00 remove vlc:amd64 3.0 <none>\n"
                        "2024-01-05 09:00:00 purge trash:all 1.0 <none>\n"
                        "2024-01-06 09:00:00 purge evolution:amd64 3.46 <none>\n";

void writeGzip(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    gzFile gz = ::gzopen(QFile::encodeName(path).constData(), "wb");
    ASSERT_NE(gz, nullptr);
    ASSERT_EQ(::gzwrite(gz, bytes.constData(), unsigned(bytes.size())), int(bytes.size()));
    ::gzclose(gz);
}

TEST(PackageRecords, ParsesDpkgStatusLogsAndFlatpakInstallations)
{
    EXPECT_EQ(parseDpkgInstalled(kStatus), (QSet<QString>{"vlc", "libreoffice-core", "half"}));
    EXPECT_EQ(parseDpkgConfigKept(kStatus), (QSet<QString>{"gimp"}));
    EXPECT_EQ(parseDpkgRemovals(kLog), (QSet<QString>{"gimp", "libreoffice", "vlc", "trash", "evolution"}));
    EXPECT_EQ(parseFlatpakInstallationPaths("[Installation \"extra\"]\nPath=/opt/flatpak\nDisplayName=Extra\n"
                                            "Path = relative\n# Path=/commented\n"),
              QStringList{"/opt/flatpak"});

    test::TempDir dir;
    writeBytes(dir.file("status"), kStatus);
    writeBytes(dir.file("log/dpkg.log"), "2024-03-01 10:00:00 remove thunderbird:amd64 1 <none>\n");
    writeBytes(dir.file("log/dpkg.log.1"), "2024-02-01 10:00:00 purge inkscape:amd64 1 <none>\n");
    writeGzip(dir.file("log/dpkg.log.2.gz"), kLog);
    writeBytes(dir.file("log/apt.log"), "2024-02-01 10:00:00 remove notdpkg:amd64 1 <none>\n");
    const PackageRecords dpkg = readDpkgRecords(dir.file("status"), dir.file("log"));
    EXPECT_TRUE(dpkg.readable);
    EXPECT_EQ(dpkg.removed,
              (QSet<QString>{"thunderbird", "inkscape", "gimp", "libreoffice", "vlc", "trash", "evolution"}));
    EXPECT_EQ(dpkg.configKept, QSet<QString>{"gimp"});
    EXPECT_FALSE(readDpkgRecords(dir.file("missing"), dir.file("log")).readable);
    // A FIFO in place of the status file is refused without blocking.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.file("fifo")).constData(), 0600), 0);
    EXPECT_FALSE(readDpkgRecords(dir.file("fifo"), {}).readable);
    EXPECT_TRUE(readGzipFile(dir.file("log/dpkg.log.2.gz"), 10).isEmpty());  // larger than the cap
}

class LinuxLeftovers : public ::testing::Test {
protected:
    test::TempDir dir;
    ManualClock clock;
    TesmirLogger logger{QString(), clock};
    FakeWorkspace workspace;
    FakeCommandRunner runner;
    test::RecordingTrash trash{dir.file("trash")};
    OrphanScannerEnvironment env;

    QString home() const { return dir.file("home"); }
    QString at(const QString& relative) const { return home() + "/" + relative; }

    void SetUp() override
    {
        env.home = home();
        env.xdgDataFolder = at(".local/share");
        env.xdgConfigFolder = at(".config");
        env.xdgCacheFolder = at(".cache");
        env.flatpakDataFolder = at(".var/app");
        env.snapDataFolder = at("snap");
        env.packages.dpkgStatus = dir.file("root/var/lib/dpkg/status");
        env.packages.dpkgLogFolder = dir.file("root/var/log");
        env.packages.snapMountFolder = dir.file("root/snap");
        env.packages.snapdSnapsFolder = dir.file("root/var/lib/snapd/snaps");
        env.packages.flatpakSystemInstallation = dir.file("root/var/lib/flatpak");
        env.packages.flatpakInstallationsConf = dir.file("root/etc/flatpak/installations.d");
        env.workspace = &workspace;
        env.runner = &runner;
        env.trash = &trash;
        env.logger = &logger;
        QDir().mkpath(home());
    }

    OrphanScanResult scan()
    {
        OrphanScanner scanner(env);
        EXPECT_TRUE(scanner.tryBeginScan());
        OrphanScanResult r = scanner.scanCore(LeftoverScanMode::orphansOnly, {}, {});
        scanner.endScan();
        return r;
    }

    static std::map<QString, OrphanLeftover> byPath(const OrphanScanResult& r)
    {
        std::map<QString, OrphanLeftover> out;
        for (const auto& l : r.allLeftovers) out[l.path] = l;
        return out;
    }

    void dpkg()
    {
        writeBytes(env.packages.dpkgStatus, kStatus);
        writeBytes(env.packages.dpkgLogFolder + "/dpkg.log", kLog);
    }
};

TEST_F(LinuxLeftovers, XdgFoldersAreOfferedOnlyWhereDpkgRecordsTheProgramRemoved)
{
    dpkg();
    const QByteArray k4(4096, 'x');
    writeBytes(at(".config/GIMP/2.10/gimprc"), k4);  // removed with its configuration kept on purpose
    writeBytes(at(".local/share/gimp/brushes"), k4);
    writeBytes(at(".cache/gimp/thumbs"), k4);
    writeBytes(at(".local/share/evolution/mail/inbox"), k4);  // purged: its mail store is still the user's
    writeBytes(at(".config/evolution/sources"), k4);
    writeBytes(at(".cache/evolution/calendar"), k4);
    writeBytes(at(".config/vlc/vlcrc"), k4);             // installed (removed once, installed again)
    writeBytes(at(".config/libreoffice/user"), k4);      // the meta package went, its core did not
    writeBytes(at(".config/gtk-3.0/settings.ini"), k4);  // no package system knows the name
    writeBytes(at(".config/TesmirControl/defaults.json"), k4);
    writeBytes(at(".local/share/Trash/files/x"), k4);  // the desktop's, even with a package "trash" removed
    writeBytes(at(".cache/.hidden/x"), k4);

    const OrphanScanResult r = scan();
    const auto items = byPath(r);
    // dpkg keeps gimp in its config-files state: nothing of the config home is offered.
    EXPECT_EQ(items.count(at(".config/GIMP")), 0u);
    EXPECT_EQ(items.at(at(".local/share/gimp")).classification, C::confirmedOrphan());
    EXPECT_EQ(items.at(at(".local/share/gimp")).bundleId, "gimp");
    EXPECT_EQ(items.at(at(".local/share/gimp")).locationType, L::applicationSupport);
    EXPECT_EQ(items.at(at(".cache/gimp")).locationType, L::caches);
    EXPECT_EQ(items.at(at(".config/evolution")).locationType, L::preferences);
    EXPECT_EQ(items.at(at(".config/vlc")).classification, C::activeApp());
    EXPECT_EQ(items.at(at(".config/vlc")).installStatus, AppInstallStatus::installed);
    EXPECT_EQ(items.at(at(".config/libreoffice")).classification, C::helperOfInstalledApp("libreoffice-core"));
    EXPECT_EQ(items.size(), 7u);  // nothing else: unattributable, our own, the Trash, hidden

    // Only the removed programs' caches are in the groups offered without a second look; their settings and data
    // (the mail store, hand-written configuration) are to review.
    QStringList safe;
    for (const LeftoverGroup& g : r.safeGroups())
        for (const OrphanLeftover& l : g.items) safe << l.path;
    safe.sort();
    EXPECT_EQ(safe, QStringList({at(".cache/evolution"), at(".cache/gimp")}));
    QStringList review;
    for (const LeftoverGroup& g : r.programDataGroups())
        for (const OrphanLeftover& l : g.items) review << l.path;
    review.sort();
    EXPECT_EQ(review, QStringList({at(".config/evolution"), at(".local/share/evolution"), at(".local/share/gimp")}));
    EXPECT_TRUE(r.unjudgedPackageSystems.empty());
}

TEST_F(LinuxLeftovers, WithoutDpkgsRecordsNoXdgFolderIsJudgedAndTheResultSaysSo)
{
    writeBytes(at(".config/gimp/gimprc"), QByteArray(4096, 'x'));
    const OrphanScanResult r = scan();
    EXPECT_TRUE(r.allLeftovers.empty());
    EXPECT_EQ(r.unjudgedPackageSystems, std::vector<QString>{"dpkg"});
}

TEST_F(LinuxLeftovers, SnapFoldersAreJudgedAgainstTheInstalledSnaps)
{
    writeBytes(at("snap/firefox/common/x"), QByteArray(4096, 'f'));
    writeBytes(at("snap/spotify/common/x"), QByteArray(4096, 's'));
    writeBytes(at("snap/code/common/x"), QByteArray(4096, 'c'));

    // Without snapd nothing under ~/snap is offered.
    OrphanScanResult r = scan();
    EXPECT_TRUE(r.allLeftovers.empty());
    EXPECT_EQ(r.unjudgedPackageSystems, std::vector<QString>{"snap"});

    // firefox is installed (snapd's list), code is mounted, spotify was removed.
    writeBytes(env.packages.snapdSnapsFolder + "/firefox_4173.snap", "x");
    writeBytes(env.packages.snapdSnapsFolder + "/firefox_4173.snap.partial", "x");
    QDir().mkpath(env.packages.snapMountFolder + "/code/current");
    QDir().mkpath(env.packages.snapMountFolder + "/bin");
    r = scan();
    const auto items = byPath(r);
    EXPECT_EQ(items.at(at("snap/firefox")).classification, C::activeApp());
    EXPECT_EQ(items.at(at("snap/code")).classification, C::activeApp());
    EXPECT_EQ(items.at(at("snap/spotify")).classification, C::confirmedOrphan());
    EXPECT_EQ(items.at(at("snap/spotify")).locationType, L::containers);
    EXPECT_TRUE(r.unjudgedPackageSystems.empty());
}

// Flatpak's installations are found where Flatpak itself looks: FLATPAK_USER_DIR, else $XDG_DATA_HOME/flatpak,
// the system installation and those configured in installations.d. An application installed in any of them keeps
// its ~/.var/app folder.
TEST_F(LinuxLeftovers, FlatpakApplicationsAreFoundInEveryInstallation)
{
    const QByteArray k4(4096, 'x');
    for (const char* id : {"org.user.Dir", "org.xdg.Data", "org.system.App", "org.extra.App", "org.gone.App"})
        writeBytes(at(QStringLiteral(".var/app/%1/data").arg(id)), k4);
    QDir().mkpath(dir.file("xdg-data/flatpak/app/org.xdg.Data"));
    QDir().mkpath(dir.file("custom-user/app/org.user.Dir"));
    QDir().mkpath(env.packages.flatpakSystemInstallation + "/app/org.system.App");
    QDir().mkpath(dir.file("extra/app/org.extra.App"));
    writeBytes(env.packages.flatpakInstallationsConf + "/extra.conf",
               QStringLiteral("[Installation \"extra\"]\nPath=%1\n").arg(dir.file("extra")).toUtf8());

    const auto judged = [&](const QString& id) { return byPath(scan()).at(at(".var/app/" + id)).classification; };
    PathEnvironment xdg;
    xdg.home = home();
    xdg.xdgDataHome = dir.file("xdg-data");
    // XDG_DATA_HOME moves the user installation...
    env.packages.flatpakUserInstallation =
        PackageSystemRoots::system(ToolEnvironment(Paths(xdg))).flatpakUserInstallation;
    EXPECT_EQ(judged("org.xdg.Data"), C::activeApp());
    EXPECT_EQ(judged("org.user.Dir"), C::confirmedOrphan());
    // ...and FLATPAK_USER_DIR moves it again.
    env.packages.flatpakUserInstallation =
        PackageSystemRoots::system(ToolEnvironment(Paths(xdg), {{"FLATPAK_USER_DIR", dir.file("custom-user")}}))
            .flatpakUserInstallation;
    EXPECT_EQ(judged("org.user.Dir"), C::activeApp());
    EXPECT_EQ(judged("org.system.App"), C::activeApp());
    EXPECT_EQ(judged("org.extra.App"), C::activeApp());
    EXPECT_EQ(judged("org.gone.App"), C::confirmedOrphan());
}

TEST_F(LinuxLeftovers, FlatpakListAnswersWhenNoInstallationCanBeListed)
{
    writeBytes(at(".var/app/org.listed.App/data"), QByteArray(4096, 'x'));
    writeBytes(at(".var/app/org.gone.App/data"), QByteArray(4096, 'x'));

    // Neither the program nor any installation: nothing under ~/.var/app is judged, and the result says so.
    OrphanScanResult r = scan();
    EXPECT_TRUE(r.allLeftovers.empty());
    EXPECT_EQ(r.unjudgedPackageSystems, std::vector<QString>{"flatpak"});

    // An installation whose applications cannot be listed (and a program that does not answer) reads as
    // unreadable too, not as "nothing installed".
    QDir().mkpath(env.packages.flatpakSystemInstallation + "/app");
    ASSERT_EQ(::chmod(QFile::encodeName(env.packages.flatpakSystemInstallation + "/app").constData(), 0), 0);
    if (QDir(env.packages.flatpakSystemInstallation + "/app").isReadable())
        std::printf("[ NOTE ] running as root: an unlistable installation cannot be made here\n");
    else
        EXPECT_TRUE(scan().allLeftovers.empty());

    // The program's own list answers for it. It must be a program that may run: not in the temporary folder,
    // which may be mounted noexec.
    test::FixtureRoot programs;
    TC_SKIP_WITHOUT_FIXTURE_ROOT(programs);
    env.packages.flatpakProgram = programs.file("flatpak");
    writeBytes(env.packages.flatpakProgram, "#!/bin/sh\n");
    ASSERT_EQ(::chmod(QFile::encodeName(env.packages.flatpakProgram).constData(), 0755), 0);
    runner.scriptProcess(env.packages.flatpakProgram, {"list", "--app", "--columns=application"},
                         FakeCommandRunner::result("org.listed.App\n"));
    r = scan();
    const auto items = byPath(r);
    EXPECT_EQ(items.at(at(".var/app/org.listed.App")).classification, C::activeApp());
    EXPECT_EQ(items.at(at(".var/app/org.gone.App")).classification, C::confirmedOrphan());
    ::chmod(QFile::encodeName(env.packages.flatpakSystemInstallation + "/app").constData(), 0755);
}

}  // namespace
}  // namespace tc
