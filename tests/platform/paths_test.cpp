#include "platform/paths.h"
#include "platform/single_instance.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <thread>
#include <vector>

namespace tc {
namespace {

mode_t modeOf(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

struct PathCase {
    const char* name;
    PathEnvironment env;
    QString data, config, cache, state, runtime;
};

TEST(Paths, FoldersComeFromTheInjectedEnvironment)
{
    const std::vector<PathCase> cases = {
        {"defaults below home",
         {"/h", "", "", "", "", ""},
         "/h/.local/share",
         "/h/.config",
         "/h/.cache",
         "/h/.local/state",
         ""},
        // A runtime folder that does not exist is not used (see RuntimeFolderIsUsedOnlyWhenPrivate).
        {"explicit XDG folders", {"/h", "/d", "/c", "/k", "/s", "/run/user/7"}, "/d", "/c", "/k", "/s", ""},
        {"relative XDG values are ignored",
         {"/h", "rel/d", "./c", "k", "s", "run"},
         "/h/.local/share",
         "/h/.config",
         "/h/.cache",
         "/h/.local/state",
         ""},
        {"paths are cleaned",
         {"/h/", "/d//x/", "/c/./", "", "", "/r/"},
         "/d/x",
         "/c",
         "/h/.cache",
         "/h/.local/state",
         ""},
        {"no home and no XDG: no places", {"", "", "", "", "", ""}, "", "", "", "", ""},
        {"relative home counts as none", {"home", "", "/c", "", "", ""}, "", "/c", "", "", ""},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Paths p(c.env);
        EXPECT_EQ(p.dataHome(), c.data);
        EXPECT_EQ(p.configHome(), c.config);
        EXPECT_EQ(p.cacheHome(), c.cache);
        EXPECT_EQ(p.stateHome(), c.state);
        EXPECT_EQ(p.runtimeDir(), c.runtime);
    }
}

TEST(Paths, OurFilesLiveInTheirPlaces)
{
    const Paths p({"/h", "/d", "/c", "", "", ""});
    EXPECT_EQ(p.home(), "/h");
    EXPECT_EQ(p.appDataDir(), "/d/TesmirControl");
    EXPECT_EQ(p.reportsDir(), "/d/TesmirControl/reports");
    EXPECT_EQ(p.logsFile(), "/d/com.tesmir.control/logs.json");
    EXPECT_EQ(p.defaultsFile(), "/c/TesmirControl/defaults.json");
    EXPECT_EQ(p.systemdUserDir(), "/c/systemd/user");
    EXPECT_EQ(p.autostartDir(), "/c/autostart");

    const Paths none({"", "", "", "", "", ""});
    EXPECT_TRUE(none.appDataDir().isEmpty());
    EXPECT_TRUE(none.logsFile().isEmpty());
    EXPECT_TRUE(none.defaultsFile().isEmpty());
}

TEST(Paths, SystemUsesTheProcessEnvironment)
{
    const QString home = test::testHome();
    EXPECT_EQ(Paths::system().home(), home);
    EXPECT_EQ(Paths::system().defaultsFile(), home + "/.config/TesmirControl/defaults.json");
    EXPECT_EQ(Paths::system().reportsDir(), home + "/.local/share/TesmirControl/reports");
    EXPECT_EQ(Paths::system().runtimeDir(), home + "/run");
}

// The runtime folder holds the single-instance socket and lock, the scan locks and the private temporary folder:
// one that another user can write (or that is not ours, or is a link) would let them take or fake any of those.
// Such a folder is not used at all; every user of it falls back to the private state folder (or /tmp for the
// temporary folder, made there with a fresh random name).
TEST(Paths, RuntimeFolderIsUsedOnlyWhenPrivate)
{
    struct Case {
        const char* name;
        std::function<void(const QString& dir)> make;
        const char* refusal;  // empty: used
    };
    const auto folder = [](mode_t mode) {
        return [mode](const QString& dir) {
            ASSERT_TRUE(QDir().mkpath(dir));
            ASSERT_EQ(::chmod(QFile::encodeName(dir).constData(), mode), 0);
        };
    };
    const Case cases[] = {
        {"a private folder of ours", folder(0700), ""},
        {"world-writable", folder(0777), "its mode is 0777, not 0700"},
        {"world-writable and sticky", folder(01777), "its mode is 1777, not 0700"},
        {"readable by others", folder(0755), "its mode is 0755, not 0700"},
        {"another user's",
         [&](const QString& dir) {
             folder(0700)(dir);
             ASSERT_EQ(::chown(QFile::encodeName(dir).constData(), ::geteuid() == 65534 ? 65533 : 65534, -1), 0);
         },
         "it belongs to uid"},
        {"a link to a private folder",
         [&](const QString& dir) {
             folder(0700)(dir + "-target");
             ASSERT_TRUE(QFile::link(dir + "-target", dir));
         },
         "it is a symbolic link"},
        {"a file",
         [](const QString& dir) {
             QFile f(dir);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         },
         "it is not a folder"},
        {"missing", [](const QString&) {}, "it cannot be examined"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (::geteuid() != 0 && QByteArray(c.name) == "another user's") continue;  // chown needs root
        test::TempDir tmp;
        const QString runtime = tmp.file("run");
        c.make(runtime);
        if (::testing::Test::HasFatalFailure()) return;
        const QString state = tmp.file("state");
        const Paths p({"/h", "", "", "", state, runtime});
        const bool used = QByteArray(c.refusal).isEmpty();
        EXPECT_EQ(p.runtimeDir(), used ? runtime : QString());
        if (!used) {
            EXPECT_TRUE(p.runtimeDirRefusal().startsWith(runtime + ": " + QString::fromUtf8(c.refusal)))
                << p.runtimeDirRefusal().toStdString();
        }
        EXPECT_EQ(p.runtimeDirRefusal().isEmpty(), used);
        // The single-instance socket and lock, and the scan locks.
        const QString locks = used ? runtime + "/TesmirControl" : state + "/TesmirControl";
        EXPECT_EQ(p.lockDir(), locks);
        EXPECT_EQ(SingleInstance::folderFor(p), locks);
        // The temporary folder.
        const QString temp = p.privateTempDir();
        ASSERT_FALSE(temp.isEmpty());
        EXPECT_EQ(QFileInfo(temp).absolutePath(), used ? runtime : QStringLiteral("/tmp"));
        if (!used && QFileInfo(runtime).isDir() && !QFileInfo(runtime).isSymLink()) {
            EXPECT_TRUE(QDir(runtime).isEmpty()) << "nothing of ours was made in a refused folder";
        }
    }
    // Unset: no runtime folder and nothing to say about it.
    const Paths unset({"/h", "", "", "", "/s", ""});
    EXPECT_TRUE(unset.runtimeDir().isEmpty());
    EXPECT_TRUE(unset.runtimeDirRefusal().isEmpty());
    EXPECT_EQ(unset.lockDir(), QStringLiteral("/s/TesmirControl"));
}

TEST(Paths, EnsurePrivateDirMakesOwnerOnlyFolders)
{
    test::TempDir tmp;
    const QString deep = tmp.file("a/b/c");
    ASSERT_TRUE(Paths::ensurePrivateDir(deep));
    EXPECT_EQ(modeOf(tmp.file("a")), 0700u);
    EXPECT_EQ(modeOf(tmp.file("a/b")), 0700u);
    EXPECT_EQ(modeOf(deep), 0700u);

    // An existing folder of ours is tightened.
    const QString loose = tmp.file("loose");
    ASSERT_TRUE(QDir().mkpath(loose));
    ::chmod(QFile::encodeName(loose).constData(), 0755);
    ASSERT_TRUE(Paths::ensurePrivateDir(loose));
    EXPECT_EQ(modeOf(loose), 0700u);

    // A file in the way, an empty or relative path: no folder.
    QFile f(tmp.file("file"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_FALSE(Paths::ensurePrivateDir(tmp.file("file")));
    EXPECT_FALSE(Paths::ensurePrivateDir(tmp.file("file/below")));
    EXPECT_FALSE(Paths::ensurePrivateDir(""));
    EXPECT_FALSE(Paths::ensurePrivateDir("relative/dir"));
}

TEST(Paths, EnsurePrivateDirNeverChangesAFolderBehindALink)
{
    test::TempDir tmp;
    const QString target = tmp.file("shared");
    ASSERT_TRUE(QDir().mkpath(target));
    ::chmod(QFile::encodeName(target).constData(), 0755);
    ASSERT_TRUE(QFile::link(target, tmp.file("ours")));
    EXPECT_FALSE(Paths::ensurePrivateDir(tmp.file("ours")));
    EXPECT_EQ(modeOf(target), 0755u);
}

TEST(Paths, ARelativeOrEmptyHomeFallsBackToTheAccountHome)
{
    const QByteArray saved = qgetenv("HOME");
    for (const char* value : {"relative/home", "", "."}) {
        qputenv("HOME", value);
        const PathEnvironment env = PathEnvironment::fromProcess();
        EXPECT_TRUE(env.home.isEmpty() || env.home.startsWith('/')) << value << " gave " << env.home.toStdString();
        PathEnvironment withoutXdg = env;
        withoutXdg.xdgDataHome.clear();
        const QString reports = Paths(withoutXdg).reportsDir();
        EXPECT_TRUE(env.home.isEmpty() ? reports.isEmpty() : reports.startsWith(env.home + "/"))
            << reports.toStdString();
    }
    qputenv("HOME", saved);
}

TEST(Paths, StaleTemporaryFilesOfOurOwnNamingAreSwept)
{
    test::TempDir tmp;
    const auto make = [](const QString& path) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    };
    for (const char* name : {".defaults.json.tmp-a1B2c3", ".defaults.json.tmp-Z9y8X7", ".other.json.tmp-a1B2c3",
                             "defaults.json.tmp-a1B2c3", ".defaults.json.tmp-abc", "defaults.json"})
        make(tmp.file(name));
    // Files just written may belong to a write that is still running: the default age keeps them.
    EXPECT_EQ(sweepStaleTemporaryFiles(tmp.path(), {"defaults.json"}), 0);
    // The change time cannot be set back, so the age is waived here.
    EXPECT_EQ(sweepStaleTemporaryFiles(tmp.path(), {"defaults.json"}, -1), 2);
    QStringList left = QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden);
    left.sort();
    EXPECT_EQ(left, (QStringList{".defaults.json.tmp-abc", ".other.json.tmp-a1B2c3", "defaults.json",
                                 "defaults.json.tmp-a1B2c3"}));
    EXPECT_EQ(sweepStaleTemporaryFiles(tmp.path(), {}, -1), 1);  // any name of ours

    // A folder that is a link is not swept.
    test::TempDir other;
    make(other.file(".x.json.tmp-a1B2c3"));
    ASSERT_TRUE(QFile::link(other.path(), tmp.file("link")));
    EXPECT_EQ(sweepStaleTemporaryFiles(tmp.file("link"), {}, -1), 0);
    EXPECT_TRUE(QFileInfo::exists(other.file(".x.json.tmp-a1B2c3")));
}

TEST(Paths, PrivateTempDirIsMadeOnceUnderTheRuntimeFolder)
{
    test::TempDir runtime;
    QString made;
    {
        const Paths p({"/h", "", "", "", "", runtime.path()});
        std::vector<QString> seen(8);
        std::vector<std::thread> threads;
        for (size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&, i] { seen[i] = p.privateTempDir(); });
        for (auto& t : threads) t.join();
        made = seen[0];
        ASSERT_FALSE(made.isEmpty());
        for (const QString& s : seen) EXPECT_EQ(s, made);
        EXPECT_EQ(QFileInfo(made).absolutePath(), runtime.path());
        EXPECT_TRUE(QFileInfo(made).fileName().startsWith("TesmirControl-"));
        EXPECT_EQ(modeOf(made), 0700u);

        const Paths copy = p;
        EXPECT_EQ(copy.privateTempDir(), made);
        const Paths other({"/h", "", "", "", "", runtime.path()});
        const QString otherDir = other.privateTempDir();
        EXPECT_NE(otherDir, made);
        EXPECT_EQ(modeOf(otherDir), 0700u);
    }
    EXPECT_FALSE(QFileInfo::exists(made)) << "removed with the last copy";
}

TEST(Paths, PrivateTempDirFallsBackToTmp)
{
    for (const QString& runtime : {QString(), QStringLiteral("/nonexistent-tc-runtime")}) {
        SCOPED_TRACE(runtime.toStdString());
        QString made;
        {
            const Paths p({"/h", "", "", "", "", runtime});
            made = p.privateTempDir();
            EXPECT_EQ(QFileInfo(made).absolutePath(), "/tmp");
            EXPECT_EQ(modeOf(made), 0700u);
        }
        EXPECT_FALSE(QFileInfo::exists(made));
    }
}

TEST(WriteFileAtomically, ReplacesContentAndLeavesNoTemporaryFile)
{
    test::TempDir tmp;
    const QString target = tmp.file("out.json");
    ASSERT_TRUE(writeFileAtomically(target, "first"));
    EXPECT_EQ(modeOf(target), 0600u);
    ::chmod(QFile::encodeName(target).constData(), 0640);
    ASSERT_TRUE(writeFileAtomically(target, "second, longer"));
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "second, longer");
    EXPECT_EQ(modeOf(target), 0640u) << "an existing file keeps its permissions";
    ASSERT_TRUE(writeFileAtomically(target, QByteArray()));
    EXPECT_EQ(QFileInfo(target).size(), 0);
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"out.json"});
}

TEST(WriteFileAtomically, FailsWithoutTouchingAnything)
{
    test::TempDir tmp;
    EXPECT_FALSE(writeFileAtomically(tmp.file("missing/out.json"), "x"));
    // The target is a folder: rename fails and the temporary file is removed.
    ASSERT_TRUE(QDir().mkpath(tmp.file("dir")));
    EXPECT_FALSE(writeFileAtomically(tmp.file("dir"), "x"));
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"dir"});
}

// The installed program finds its shipped data below the prefix; a build tree keeps it beside the program.
TEST(InstallLayout, ShippedDataFollowsWhereTheProgramRuns)
{
    const InstallLayout layout{"/usr/bin", "/usr/libexec", "/usr/share/tesmircontrol"};
    EXPECT_EQ(layout.application(), "/usr/bin/tesmircontrol");
    EXPECT_EQ(layout.filterProgram(), "/usr/libexec/tesmircontrol-filter");
    struct Case {
        const char* programDir;
        const char* expected;
    };
    for (const Case& c : std::vector<Case>{{"/usr/bin", "/usr/share/tesmircontrol/geoip"},
                                           {"/usr/bin/", "/usr/share/tesmircontrol/geoip"},
                                           {"/home/u/src/build/release/bin", "/home/u/src/build/release/bin/geoip"},
                                           {"/usr/local/bin", "/usr/local/bin/geoip"},
                                           {"/usr/bin/sub", "/usr/bin/sub/geoip"}}) {
        EXPECT_EQ(layout.shippedDataDir(c.programDir, "geoip"), c.expected) << c.programDir;
    }
    EXPECT_FALSE(layout.isInstalledProgramDir(""));
    // What this build was configured for: absolute folders below one prefix.
    const InstallLayout& built = InstallLayout::built();
    EXPECT_TRUE(built.bindir.startsWith('/') && built.libexecdir.startsWith('/') && built.datadir.startsWith('/'));
    EXPECT_TRUE(built.datadir.endsWith("/share/tesmircontrol"));
}

}  // namespace
}  // namespace tc
