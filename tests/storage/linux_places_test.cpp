// Where the catalogue finds each tool's data on Linux: the place templates, the XDG folders and the tools' own
// variables, and a scan of a fixture home laid out as Linux tools lay it out.

#include "core/user_dirs.h"
#include "platform/paths.h"
#include "storage/scan_engine.h"
#include "storage/scan_persistence.h"
#include "storage/storage_growth_tracker.h"
#include "storage/tool_environment.h"
#include "storage/user_places.h"
#include "storage/workflow_catalogue.h"
#include "storage_test_util.h"

#include <QDirIterator>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace tc {
namespace {

const WorkflowSourceDefinition& source(const QString& id)
{
    for (const auto& w : DeveloperWorkflow::catalogue())
        for (const auto& s : w.sources)
            if (s.id == id) return s;
    throw std::runtime_error("no source " + id.toStdString());
}

ToolEnvironment environment(const QString& home, std::map<QString, QString> variables = {}, PathEnvironment xdg = {},
                            std::map<QString, QString> userDirs = {})
{
    xdg.home = home;
    return ToolEnvironment(Paths(xdg), std::move(variables), std::move(userDirs));
}

TEST(ToolEnvironment, ResolvesPlaceTemplates)
{
    PathEnvironment movedCache;
    movedCache.xdgCacheHome = "/x/cache";
    PathEnvironment relativeCache;
    relativeCache.xdgCacheHome = "cache";  // not absolute: the XDG rules ignore it
    const struct {
        const char* name;
        QString placeTemplate;
        ToolEnvironment env;
        QString expected;
    } rows[] = {
        {"defaults", "$PIP_CACHE_DIR | $XDG_CACHE_HOME/pip", environment("/h"), "/h/.cache/pip"},
        {"XDG_CACHE_HOME moves it", "$PIP_CACHE_DIR | $XDG_CACHE_HOME/pip", environment("/h", {}, movedCache),
         "/x/cache/pip"},
        {"relative XDG_CACHE_HOME", "$XDG_CACHE_HOME/pip", environment("/h", {}, relativeCache), "/h/.cache/pip"},
        {"the tool's variable wins", "$PIP_CACHE_DIR | $XDG_CACHE_HOME/pip",
         environment("/h", {{"PIP_CACHE_DIR", "/p/cache/"}}, movedCache), "/p/cache"},
        {"relative variable", "$PIP_CACHE_DIR | $XDG_CACHE_HOME/pip", environment("/h", {{"PIP_CACHE_DIR", "p"}}),
         "/h/.cache/pip"},
        {"variable at the root", "$CARGO_HOME | ~/.cargo", environment("/h", {{"CARGO_HOME", "/"}}), "/h/.cargo"},
        {"variable at home", "$CARGO_HOME | ~/.cargo", environment("/h", {{"CARGO_HOME", "/h/"}}), "/h/.cargo"},
        {"variable above home", "$CARGO_HOME | ~/.cargo", environment("/home/u", {{"CARGO_HOME", "/home"}}),
         "/home/u/.cargo"},
        {"variable with a suffix", "$GRADLE_USER_HOME/caches | ~/.gradle/caches",
         environment("/h", {{"GRADLE_USER_HOME", "/g"}}), "/g/caches"},
        {"first set variable", "$ANDROID_HOME | $ANDROID_SDK_ROOT | ~/Android/Sdk",
         environment("/h", {{"ANDROID_SDK_ROOT", "/sdk"}}), "/sdk"},
        {"no usable alternative", "$PIP_CACHE_DIR", environment("/h"), ""},
        {"a variable the program does not read", "$SOMETHING_ELSE/x | ~/x",
         environment("/h", {{"SOMETHING_ELSE", "/s"}}), "/h/x"},
        {"a name that only starts like a base", "$XDG_CACHE_HOMEX/pip", environment("/h"), ""},
        {"no home folder", "~/.npm", environment(""), ""},
        {"absolute", "/home/linuxbrew/.linuxbrew/Cellar", environment("/h"), "/home/linuxbrew/.linuxbrew/Cellar"},
        {"user folder default", "$XDG_DOWNLOAD_DIR", environment("/h"), "/h/Downloads"},
        {"user folder renamed", "$XDG_VIDEOS_DIR/CacheClip",
         environment("/h", {}, {}, {{"XDG_VIDEOS_DIR", "/h/Vidéos"}}), "/h/Vidéos/CacheClip"},
        {"user folder switched off", "$XDG_DOWNLOAD_DIR", environment("/h", {}, {}, {{"XDG_DOWNLOAD_DIR", "/h"}}), ""},
    };
    for (const auto& row : rows) EXPECT_EQ(row.env.resolve(row.placeTemplate), row.expected) << row.name;
}

TEST(ToolEnvironment, ReadsUserDirsLikeXdgUserDirs)
{
    const QByteArray text = "# written by xdg-user-dirs-update\n"
                            "XDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"\n"
                            "XDG_VIDEOS_DIR=\"/media/films\"\n"
                            "XDG_MUSIC_DIR=Music\n"            // unquoted: ignored
                            "XDG_PICTURES_DIR=\"Pictures\"\n"  // relative: ignored
                            "XDG_DESKTOP_DIR=\"$HOME\"\n";     // the home folder itself
    const auto dirs = parseUserDirs(text, "/home/u");
    EXPECT_EQ(dirs, (std::map<QString, QString>{{"XDG_DOWNLOAD_DIR", QString::fromUtf8("/home/u/Téléchargements")},
                                                {"XDG_VIDEOS_DIR", "/media/films"},
                                                {"XDG_DESKTOP_DIR", "/home/u"}}));
    const ToolEnvironment env = environment("/home/u", {}, {}, dirs);
    EXPECT_EQ(env.userDir("XDG_DOWNLOAD_DIR"), QString::fromUtf8("/home/u/Téléchargements"));
    EXPECT_EQ(env.userDir("XDG_MUSIC_DIR"), "/home/u/Music");  // default
    EXPECT_EQ(env.userDir("XDG_DESKTOP_DIR"), "");             // switched off
}

// A user-dirs.dirs past the read bound (70 KiB of comments below the folders) still protects the folders it names
// in its first part, and the default folder names stay the user's; a line past the bound is not read.
TEST(ToolEnvironment, AnOversizedUserDirsKeepsTheFoldersOfItsFirstPart)
{
    test::TempDir root;
    const QString home = root.file("home");
    ASSERT_TRUE(QDir().mkpath(home + "/.config"));
    ASSERT_TRUE(QDir().mkpath(home + "/Papers"));
    QByteArray text = "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n";
    while (text.size() < 70 * 1024) text += "# " + QByteArray(76, 'x') + "\n";
    text += "XDG_MUSIC_DIR=\"$HOME/Late\"\n";
    QFile file(home + "/.config/user-dirs.dirs");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    PathEnvironment xdg;
    xdg.home = home;
    const ToolEnvironment env = ToolEnvironment::withUserDirs(Paths(xdg));
    EXPECT_EQ(env.userDir("XDG_DOCUMENTS_DIR"), home + "/Papers");
    EXPECT_EQ(env.userDir("XDG_MUSIC_DIR"), home + "/Music");
    EXPECT_TRUE(env.userFolders().contains(home + "/Documents"));
    const UserPlaces places(env);
    for (const QString& path : {home + "/Papers", home + "/Papers/brew", home + "/Documents"}) {
        const auto reached = places.reachedByCachePlace(path);
        ASSERT_TRUE(reached.has_value()) << path.toStdString();
        EXPECT_EQ(reached->kind, UserPlaceKind::userFolder) << path.toStdString();
    }
}

// Every variable a row names is one the program reads or an XDG folder, and every row resolves with nothing set:
// a misspelt name would silently never match.
TEST(WorkflowCatalogueOnLinux, EveryPlaceNamesKnownVariablesAndResolvesByDefault)
{
    const QStringList bases{"XDG_CACHE_HOME",  "XDG_CONFIG_HOME",   "XDG_DATA_HOME",
                            "XDG_DESKTOP_DIR", "XDG_DOCUMENTS_DIR", "XDG_DOWNLOAD_DIR",
                            "XDG_MUSIC_DIR",   "XDG_PICTURES_DIR",  "XDG_VIDEOS_DIR"};
    const QRegularExpression variable(QStringLiteral("\\$([A-Za-z_][A-Za-z0-9_]*)"));
    const ToolEnvironment env = environment("/h");
    int mapped = 0;
    for (const auto& w : DeveloperWorkflow::catalogue()) {
        for (const auto& s : w.sources) {
            if (!s.linuxPlaces.isEmpty()) ++mapped;
            for (const QString& place : s.linuxPlaces) {
                for (const auto& m : variable.globalMatch(place)) {
                    const QString name = m.captured(1);
                    EXPECT_TRUE(bases.contains(name) || ToolEnvironment::toolVariableNames().contains(name))
                        << s.id.toStdString() << ": " << name.toStdString();
                }
                EXPECT_FALSE(env.resolve(place).isEmpty()) << s.id.toStdString() << ": " << place.toStdString();
                EXPECT_LE(place.count('*'), 1) << s.id.toStdString();
            }
        }
    }
    EXPECT_EQ(mapped, 29);
}

TEST(WorkflowCatalogueOnLinux, FindsEachToolWhereItsLinuxBuildKeepsIt)
{
    const ToolEnvironment env = environment("/h");
    const struct {
        const char* id;
        QStringList expected;
    } rows[] = {
        {"pip-cache", {"/h/.cache/pip"}},
        {"yarn-cache", {"/h/.cache/yarn"}},
        {"pnpm-store", {"/h/.local/share/pnpm/store"}},
        {"npm-cache", {"/h/.npm"}},
        {"gradle-caches", {"/h/.gradle/caches"}},
        {"android-caches", {"/h/.cache/Google/AndroidStudio*"}},
        {"android-support", {"/h/.config/Google/AndroidStudio*", "/h/.local/share/Google/AndroidStudio*"}},
        {"android-sdk", {"/h/Android/Sdk"}},
        {"brew-caches", {"/h/.cache/Homebrew"}},
        {"vscode-support", {"/h/.config/Code/User"}},
        {"vscode-caches",
         {"/h/.config/Code/Cache*", "/h/.config/Code/Code Cache", "/h/.config/Code/GPUCache",
          "/h/.config/Code/Service Worker"}},
        {"jetbrains-caches", {"/h/.cache/JetBrains"}},
        {"jetbrains-support", {"/h/.config/JetBrains", "/h/.local/share/JetBrains"}},
        {"docker-data", {"/h/.local/share/docker"}},
        {"spm-cache", {"/h/.cache/org.swift.swiftpm"}},
        {"davinci-support", {"/h/.local/share/DaVinciResolve"}},
        {"downloads-folder", {"/h/Downloads"}},
        // Tools and data that do not exist on Linux match nothing.
        {"xcode-derived", {}},
        {"brew-caskroom-intel", {}},
        {"adobe-caches", {}},
        {"finalcut-backups", {}},
        {"mobile-backup", {}},
        {"mail-data", {}},
        {"photos-library", {}},
    };
    for (const auto& row : rows) EXPECT_EQ(source(row.id).linuxBasePaths(env), row.expected) << row.id;
}

struct LinuxHomeFixture : test::StoreFixture {
    test::TempDir home;
    ScanPersistence persistence{defaults, clock};
    SourceRegistry registry{defaults, clock};
    StorageGrowthTracker tracker{defaults, clock};

    QString at(const QString& relative) const { return home.path() + "/" + relative; }

    std::vector<DetectedWorkflow> detect(const ToolEnvironment& env)
    {
        ScanEngine engine(env, persistence, registry, tracker, clock);
        return engine.detectWorkflows();
    }
};

// Allocated bytes of the regular files below a folder, as the scan counts them.
qint64 fileBlocks(const QString& folder)
{
    qint64 total = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        struct stat st {};
        if (::lstat(QFile::encodeName(it.next()).constData(), &st) == 0 && S_ISREG(st.st_mode))
            total += qint64(st.st_blocks) * 512;
    }
    return total;
}

std::map<QString, qint64> sourceSizes(const std::vector<DetectedWorkflow>& workflows)
{
    std::map<QString, qint64> sizes;
    for (const auto& w : workflows)
        for (const auto& s : w.sources) sizes[s.path] = s.sizeBytes;
    return sizes;
}

TEST(WorkflowCatalogueOnLinux, ScanOfALinuxHomeFindsEveryMappedFolderWithItsSize)
{
    LinuxHomeFixture f;
    const QStringList folders{".cache/pip",
                              ".cache/yarn/v6",
                              ".local/share/pnpm/store",
                              ".npm/_cacache",
                              ".gradle/caches",
                              ".config/Code/User",
                              ".config/Code/CachedData",
                              ".config/Code/Code Cache",
                              ".cache/JetBrains/IntelliJIdea2024.1",
                              ".config/JetBrains/IntelliJIdea2024.1",
                              ".cache/Google/AndroidStudio2024.1",
                              "Android/Sdk/platforms",
                              ".cache/Homebrew",
                              "Downloads"};
    for (int i = 0; i < folders.size(); ++i)
        test::writeFile(f.at(folders[i] + "/data"), QByteArray(4096 * (i + 1), 'x'));
    // A macOS folder in a Linux home is not what any tool there writes.
    test::writeFile(f.at("Library/Caches/pip/data"), QByteArray(8192, 'm'));

    const auto sizes = sourceSizes(f.detect(environment(f.home.path())));
    const QStringList expected{
        ".cache/pip",       ".cache/yarn",       ".local/share/pnpm/store",           ".npm",
        ".gradle/caches",   ".config/Code/User", ".config/Code/CachedData",           ".config/Code/Code Cache",
        ".cache/JetBrains", ".config/JetBrains", ".cache/Google/AndroidStudio2024.1", "Android/Sdk",
        ".cache/Homebrew",  "Downloads"};
    EXPECT_EQ(sizes.size(), size_t(expected.size()));
    for (const QString& relative : expected) {
        const auto it = sizes.find(f.at(relative));
        ASSERT_NE(it, sizes.end()) << relative.toStdString();
        EXPECT_EQ(it->second, fileBlocks(f.at(relative))) << relative.toStdString();
        EXPECT_GT(it->second, 0) << relative.toStdString();
    }
}

TEST(WorkflowCatalogueOnLinux, TheToolsVariablesMoveWhereTheScanLooks)
{
    LinuxHomeFixture f;
    test::TempDir elsewhere;
    test::writeFile(f.at(".cache/pip/data"), QByteArray(4096, 'p'));
    test::writeFile(elsewhere.file("pip/data"), QByteArray(8192, 'p'));
    test::writeFile(f.at("xdg-cache/yarn/data"), QByteArray(4096, 'y'));
    test::writeFile(f.at("xdg-cache/JetBrains/IDE/data"), QByteArray(4096, 'j'));

    PathEnvironment xdg;
    xdg.xdgCacheHome = f.at("xdg-cache");
    const auto sizes =
        sourceSizes(f.detect(environment(f.home.path(), {{"PIP_CACHE_DIR", elsewhere.file("pip")}}, xdg)));
    // pip follows its own variable even outside the home folder; yarn and the IDE caches follow XDG_CACHE_HOME.
    EXPECT_EQ(sizes.count(elsewhere.file("pip")), 1u);
    EXPECT_EQ(sizes.count(f.at(".cache/pip")), 0u);
    EXPECT_EQ(sizes.count(f.at("xdg-cache/yarn")), 1u);
    EXPECT_EQ(sizes.count(f.at("xdg-cache/JetBrains")), 1u);
}

}  // namespace
}  // namespace tc
