#include "storage/disk_usage/disk_usage_scanner.h"
#include "tests/storage_usage/usage_test_util.h"
#include "platform/paths.h"
#include "storage/growth/growth_types.h"
#include "tests/support/fixture_root.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <map>
#include <numeric>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <sys/fsuid.h>

#include <thread>

namespace tc {
namespace {

using test::allocated;
using test::writeBytes;

struct ScanFixture : ::testing::Test {
    test::TempDir dir;
    QString home = dir.path() + QStringLiteral("/Home");
    std::vector<std::pair<qint64, QString>> progress;

    DiskUsageReport scan(const QStringList& roots, DiskScanOptions options, CancelProbe probe = {})
    {
        options.home = home;
        return scanDiskUsage(
            probe, roots, 1000, 100, true,
            [this](qint64 bytes, const QString& path) { progress.emplace_back(bytes, path); }, options);
    }
    static qint64 sum(const DiskUsageReport& r)
    {
        qint64 s = 0;
        for (const auto& [c, b] : r.categories) s += b;
        return s;
    }
};

// Runs `work` on a thread of its own whose file-system identity is an unprivileged user, so folder permissions hold
// for it even when the tests run as root (setfsuid drops the thread's file capabilities).
template <class F> void asUnprivileged(F work)
{
    std::thread([&work] {
        if (::geteuid() == 0) ::setfsuid(65534);
        work();
    }).join();
}

// What the walk could not read is named: a start folder that cannot be listed (mode 0311) fails the scan's job, a
// folder below one is listed in the report; a start folder that is not there is no loss.
TEST_F(ScanFixture, UnreadableFoldersAreNamedAndAnUnreadableStartFailsTheJob)
{
    // The unprivileged walker reaches the home folder through folders every user may search, whatever the
    // temporary folder is: only the folders the test closes are closed to it.
    test::FixtureRoot open;
    TC_SKIP_WITHOUT_FIXTURE_ROOT(open);
    home = open.file(QStringLiteral("Home"));
    writeBytes(home + "/open/a.bin", 5000);
    writeBytes(home + "/closed/secret.bin", 5000);
    ASSERT_EQ(::chmod(QFile::encodeName(home + "/closed").constData(), 0311), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(home + "/open").constData(), 0755), 0);  // whatever the umask
    ASSERT_EQ(::chmod(QFile::encodeName(home).constData(), 0755), 0);
    DiskScanOptions options;
    options.threads = 1;
    DiskUsageReport below;
    asUnprivileged([&] { below = scan({home, open.file(QStringLiteral("missing"))}, options); });
    ASSERT_TRUE(below.unreadableCount);
    EXPECT_EQ(*below.unreadableCount, 1);
    EXPECT_EQ(below.unreadableFolders, std::vector<QString>{home + "/closed"});
    EXPECT_FALSE(below.unreadableRoots);  // the missing start folder holds nothing to read
    EXPECT_FALSE(jobFailureReason(below));

    ASSERT_EQ(::chmod(QFile::encodeName(home).constData(), 0311), 0);
    DiskUsageReport root;
    asUnprivileged([&] { root = scan({home}, options); });
    EXPECT_EQ(root.unreadableRoots, std::vector<QString>{home});
    EXPECT_EQ(root.scannedBytes, 0);
    ASSERT_TRUE(jobFailureReason(root));
    EXPECT_TRUE(jobFailureReason(root)->contains(home));
    ::chmod(QFile::encodeName(home).constData(), 0755);
    ::chmod(QFile::encodeName(home + "/closed").constData(), 0755);

    // The figures travel in the report file; a file without them reads as before.
    const auto back = DiskUsageReport::fromJson(root.toJson());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->unreadableRoots, root.unreadableRoots);
    QJsonObject old = below.toJson();
    for (const char* key : {"unreadableFolders", "unreadableCount", "unreadableRoots", "usedBytes"}) old.remove(key);
    ASSERT_TRUE(DiskUsageReport::fromJson(old));
    EXPECT_FALSE(DiskUsageReport::fromJson(old)->unreadableCount);
}

TEST_F(ScanFixture, CountsFilesByInheritedCategoryAndClassifiesFoldersByPath)
{
    writeBytes(home + "/top.txt", 5000);
    writeBytes(home + "/Downloads/a.bin", 9000);
    writeBytes(home + "/Downloads/project/node_modules/x.js", 3000);  // home rule first: downloads
    writeBytes(home + "/code/.venv/lib/y.py", 3000);
    writeBytes(home + "/.hidden/z", 4096);
    const DiskUsageReport r = scan({home}, {});

    const qint64 other = allocated(home + "/top.txt") + allocated(home + "/.hidden/z");
    const qint64 downloads =
        allocated(home + "/Downloads/a.bin") + allocated(home + "/Downloads/project/node_modules/x.js");
    EXPECT_EQ(r.categories.at(DiskCategory::other), other);
    EXPECT_EQ(r.categories.at(DiskCategory::downloads), downloads);
    EXPECT_EQ(r.categories.at(DiskCategory::developer), allocated(home + "/code/.venv/lib/y.py"));
    EXPECT_EQ(r.scannedBytes, sum(r));
    EXPECT_EQ(r.totalBytes, 1000);
    EXPECT_EQ(r.freeBytes, 100);
    EXPECT_TRUE(r.hadFullDiskAccess);
    EXPECT_TRUE(r.finishedAt.isValid());
    ASSERT_EQ(progress.size(), 1u);  // a quick walk: only the call after the root
    EXPECT_EQ(progress[0], std::make_pair(r.scannedBytes, home));
}

// The user's folders are those xdg-user-dirs names, in any language and wherever they were moved: a German home's
// Bilder, Dokumente, Musik, Schreibtisch count as photos, documents, media and documents, a videos folder moved out
// of the home as media, and the folder reached by another path (here a link to the home folder) is still known by
// its identity. Storage growth's categories follow (pictures and music are its media).
TEST_F(ScanFixture, UserFoldersOfAnyLanguageAndPlaceGiveTheirCategories)
{
    const QString config = dir.path() + "/config";
    const QString moved = dir.path() + "/Platte/Filme";
    ASSERT_TRUE(QDir().mkpath(config));
    QFile dirs(config + "/user-dirs.dirs");
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly | QIODevice::Truncate));
    dirs.write("# written by xdg-user-dirs-update\n"
               "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
               "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"
               "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
               "XDG_MUSIC_DIR=\"$HOME/Musik\"\n"
               "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n"
               "XDG_PUBLICSHARE_DIR=\"$HOME/\xc3\x96" "ffentlich\"\n"
               "XDG_VIDEOS_DIR=\"" +
               QFile::encodeName(moved) + "\"\n");
    dirs.close();
    writeBytes(home + "/Bilder/urlaub.jpg", 50000);
    writeBytes(home + "/Pictures/old.jpg", 10000);  // the default name still counts
    writeBytes(home + "/Dokumente/brief.odt", 7000);
    writeBytes(home + "/Schreibtisch/notiz.txt", 3000);
    writeBytes(home + "/Musik/lied.ogg", 9000);
    writeBytes(home + "/\xc3\x96" "ffentlich/geteilt.txt", 2000);
    writeBytes(moved + "/film.mkv", 20000);

    PathEnvironment env;
    env.home = home;
    env.xdgConfigHome = config;
    DiskScanOptions options;
    options.userFolders = UserFolders::forPaths(Paths(env));

    const DiskUsageReport r = scan({home, moved}, options);
    EXPECT_EQ(r.categories.at(DiskCategory::photos),
              allocated(home + "/Bilder/urlaub.jpg") + allocated(home + "/Pictures/old.jpg"));
    EXPECT_EQ(r.categories.at(DiskCategory::documents),
              allocated(home + "/Dokumente/brief.odt") + allocated(home + "/Schreibtisch/notiz.txt"));
    EXPECT_EQ(r.categories.at(DiskCategory::media),
              allocated(home + "/Musik/lied.ogg") + allocated(moved + "/film.mkv"));
    EXPECT_EQ(r.categories.at(DiskCategory::other), allocated(home + "/\xc3\x96" "ffentlich/geteilt.txt"));

    // A folder is known by its identity too: named through a link to the home folder, then renamed, it is
    // reached by no path the user folders know, and still counts as photos.
    const QString linked = dir.path() + "/linked-home";
    ASSERT_TRUE(QFile::link(home, linked));
    DiskScanOptions byIdentity;
    byIdentity.userFolders =
        std::make_shared<const UserFolders>(std::map<QString, QString>{{"XDG_PICTURES_DIR", linked + "/Bilder"}});
    ASSERT_TRUE(QDir().rename(home + "/Bilder", home + "/Fotos 2024"));
    const DiskUsageReport i = scan({home}, byIdentity);
    EXPECT_EQ(i.categories.at(DiskCategory::photos),
              allocated(home + "/Fotos 2024/urlaub.jpg") + allocated(home + "/Pictures/old.jpg"));
    // Storage growth sorts the same report: pictures, music and videos are its media.
    EXPECT_EQ(growthCategoryId(DiskCategory::photos), "media");
}

// Folder categories are decided on the path's bytes; the answers are those of the rules on the Unicode-lowercased
// path: letter case in ASCII names, a name whose letter lowercases to ASCII only as Unicode (KELVIN SIGN in
// "com.docKer"), names that are not UTF-8, and a folder inheriting its parent's category.
TEST_F(ScanFixture, FolderCategoriesFromBytesAreThoseOfTheUnicodeRules)
{
    const QByteArray base = QFile::encodeName(home);
    const QList<QByteArray> folders = {
        "/DOWNLOADS/Sub",
        "/Library/CACHES/tool",
        "/Proj/NODE_MODULES/pkg",
        "/Library/Containers/com.doc\xe2\x84\xaa"
        "er/data",  // K is U+212A
        "/Library/Containers/com.dockxr/data",
        "/Docs\xff/inner",  // not UTF-8
        "/Downloads/\xfe\xfd/deep",
        "/code/VENV/lib",
        "/Pictures Old/x",
        "/x.PhotosLibrary/y",
    };
    // Made by bytes: a name that is not UTF-8 would not survive a QString.
    const auto blocks = [](const QByteArray& path) {
        struct stat st {};
        return ::lstat(path.constData(), &st) == 0 ? qint64(st.st_blocks) * 512 : -1;
    };
    QDir().mkpath(home);
    for (const QByteArray& folder : folders) {
        for (qsizetype slash = folder.indexOf('/', 1); slash != -1; slash = folder.indexOf('/', slash + 1))
            ::mkdir((base + folder.left(slash)).constData(), 0700);
        ASSERT_EQ(::mkdir((base + folder).constData(), 0700), 0) << folder.constData();
        const int fd = ::open((base + folder + "/f").constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, QByteArray(4096, 'x').constData(), 4096), 4096);
        ::close(fd);
    }
    DiskScanOptions options;
    options.isPackage = [](std::string_view) { return false; };  // every folder judged on its own
    const DiskUsageReport r = scan({home}, options);

    // The rule of each file's nearest folder that has one, on the decoded, Unicode-lowercased path.
    const QString lowerHome = home.toLower();
    std::map<DiskCategory, qint64> expected;
    for (const QByteArray& folder : folders) {
        QByteArray path = base + folder;
        std::optional<DiskCategory> category;
        while (!category && path.size() >= base.size()) {
            category = categoryForPath(QFile::decodeName(path), lowerHome);
            path.truncate(path.lastIndexOf('/'));
        }
        expected[category.value_or(DiskCategory::other)] += blocks(base + folder + "/f");
    }
    EXPECT_EQ(r.categories, expected);
    EXPECT_EQ(r.categories.count(DiskCategory::developer), 1u);
    EXPECT_GE(r.categories.at(DiskCategory::developer), 4 * 4096);  // caches, node_modules, the KELVIN SIGN, venv
}

TEST_F(ScanFixture, ThresholdsAreInclusiveAndFoldersFollowTheirSubtree)
{
    writeBytes(home + "/d/sub/f1", 8192);
    const qint64 f1 = allocated(home + "/d/sub/f1");
    DiskScanOptions options;
    options.fileThreshold = f1;
    options.folderThreshold = f1;
    const DiskUsageReport r = scan({home}, options);
    ASSERT_EQ(r.topFiles.size(), 1u);
    EXPECT_EQ(r.topFiles[0].path, home + "/d/sub/f1");
    EXPECT_EQ(r.topFiles[0].name, QStringLiteral("f1"));
    EXPECT_FALSE(r.topFiles[0].isDirectory);
    // sub and d both hold exactly f1: the inner folder comes first, then its parent.
    ASSERT_EQ(r.topFolders.size(), 2u);
    EXPECT_EQ(r.topFolders[0].path, home + "/d/sub");
    EXPECT_EQ(r.topFolders[1].path, home + "/d");
    EXPECT_TRUE(r.topFolders[1].isDirectory);

    options.fileThreshold = f1 + 1;
    options.folderThreshold = f1 + 1;
    const DiskUsageReport above = scan({home}, options);
    EXPECT_TRUE(above.topFiles.empty());
    EXPECT_TRUE(above.topFolders.empty());
}

TEST_F(ScanFixture, PackagesCountWholeAndHideTheirContent)
{
    writeBytes(home + "/Apps/Editor.APP/Contents/big", 16384);
    writeBytes(home + "/Apps/Editor.APP/Contents/Inner.bundle/more", 4096);
    ASSERT_EQ(::symlink("/nonexistent/target", QFile::encodeName(home + "/Apps/Editor.APP/link").constData()), 0);
    const qint64 inside = allocated(home + "/Apps/Editor.APP/Contents/big") +
                          allocated(home + "/Apps/Editor.APP/Contents/Inner.bundle/more") +
                          allocated(home + "/Apps/Editor.APP/link");
    DiskScanOptions options;
    options.fileThreshold = 1;
    options.folderThreshold = inside;
    const DiskUsageReport r = scan({home}, options);
    EXPECT_EQ(r.scannedBytes, inside);
    EXPECT_TRUE(r.topFiles.empty());  // nothing inside a package is a candidate
    ASSERT_GE(r.topFolders.size(), 1u);
    EXPECT_EQ(r.topFolders[0].path, home + "/Apps/Editor.APP");
    EXPECT_TRUE(r.topFolders[0].isDirectory);
    EXPECT_TRUE(isPackageName("x.Photoslibrary"));
    EXPECT_FALSE(isPackageName("app"));
}

TEST_F(ScanFixture, SymbolicLinksAreNeitherFollowedNorCounted)
{
    const QString outside = dir.path() + "/Outside";
    writeBytes(outside + "/large", 65536);
    QDir().mkpath(home);
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(home + "/link").constData()), 0);
    ASSERT_EQ(
        ::symlink(QFile::encodeName(outside + "/large").constData(), QFile::encodeName(home + "/filelink").constData()),
        0);
    const DiskUsageReport r = scan({home}, {});
    EXPECT_EQ(r.scannedBytes, 0);
    EXPECT_TRUE(r.categories.empty());
}

TEST_F(ScanFixture, KeepsTheFiftyLargestSortedStably)
{
    for (int i = 0; i < 60; ++i)
        writeBytes(home + QStringLiteral("/f%1").arg(i, 2, 10, QChar('0')), 4096 * (1 + i % 3));
    DiskScanOptions options;
    options.fileThreshold = 1;
    const DiskUsageReport r = scan({home}, options);
    ASSERT_EQ(r.topFiles.size(), 50u);
    for (size_t i = 1; i < r.topFiles.size(); ++i) EXPECT_GE(r.topFiles[i - 1].sizeBytes, r.topFiles[i].sizeBytes);
}

TEST_F(ScanFixture, EdgesOfRootsAndCancellation)
{
    writeBytes(home + "/a", 4096);
    // No roots: no progress, empty report.
    const DiskUsageReport none = scan({}, {});
    EXPECT_TRUE(progress.empty());
    EXPECT_EQ(none.scannedBytes, 0);
    EXPECT_TRUE(none.finishedAt.isValid());
    // A probe that is true from the start walks nothing and reports nothing.
    const DiskUsageReport cancelled = scan({home}, {}, [] { return true; });
    EXPECT_TRUE(progress.empty());
    EXPECT_EQ(cancelled.scannedBytes, 0);
    // A missing root adds nothing and still reports once; a root with no category counts as other.
    const DiskUsageReport twoRoots = scan({dir.path() + "/missing", home}, {});
    EXPECT_EQ(progress.size(), 2u);
    EXPECT_EQ(twoRoots.categories.at(DiskCategory::other), allocated(home + "/a"));
}

TEST_F(ScanFixture, HardLinkedFileCountsOnceAcrossFoldersAndRoots)
{
    writeBytes(home + "/Downloads/big", 65536);
    writeBytes(home + "/Apps/Tool.app/payload", 8192);
    QDir().mkpath(home + "/other");
    QDir().mkpath(dir.path() + "/Second");
    for (const char* link : {"/other/again", "/Apps/Tool.app/big-too"})
        ASSERT_EQ(
            ::link(QFile::encodeName(home + "/Downloads/big").constData(), QFile::encodeName(home + link).constData()),
            0);
    ASSERT_EQ(::link(QFile::encodeName(home + "/Downloads/big").constData(),
                     QFile::encodeName(dir.path() + "/Second/big").constData()),
              0);
    const qint64 big = allocated(home + "/Downloads/big");
    const DiskUsageReport r = scan({home, dir.path() + "/Second"}, {});
    EXPECT_EQ(r.scannedBytes, big + allocated(home + "/Apps/Tool.app/payload"));
    EXPECT_EQ(r.scannedBytes, sum(r));
}

TEST_F(ScanFixture, ReportIsTheSameWithAnyNumberOfThreads)
{
    for (int a = 0; a < 6; ++a) {
        for (int b = 0; b < 5; ++b) {
            writeBytes(home + QStringLiteral("/Downloads/d%1/e%2/f").arg(a).arg(b), 4096 * (a + 1));
            writeBytes(home + QStringLiteral("/Library/Caches/c%1/e%2/g").arg(a).arg(b), 8192 * (b + 1));
            writeBytes(home + QStringLiteral("/x%1/Pack.bundle/e%2/h").arg(a).arg(b), 4096);
        }
    }
    DiskScanOptions options;
    options.fileThreshold = 4096;
    options.folderThreshold = 4096;
    options.threads = 1;
    DiskUsageReport expected = scan({home}, options);
    ASSERT_GT(expected.topFolders.size(), 20u);
    ASSERT_GT(expected.topFiles.size(), 20u);
    const auto progressSingle = progress;
    for (const int threads : {2, 8}) {
        progress.clear();
        options.threads = threads;
        DiskUsageReport r = scan({home}, options);
        r.finishedAt = expected.finishedAt;
        EXPECT_EQ(r, expected) << threads;
        // Calls inside the walk depend on time; the last one (after the root) does not, and the bytes only grow.
        ASSERT_FALSE(progress.empty());
        EXPECT_EQ(progress.back(), progressSingle.back()) << threads;
        for (size_t i = 1; i < progress.size(); ++i) EXPECT_LE(progress[i - 1].first, progress[i].first);
    }
}

TEST_F(ScanFixture, UnreadableFolderCountsZero)
{
    writeBytes(home + "/locked/x", 4096);
    writeBytes(home + "/open/y", 4096);
    ASSERT_EQ(::chmod(QFile::encodeName(home + "/locked").constData(), 0), 0);
    DiskUsageReport r;
    // Scanned where the folder's mode holds, also when the tests run as root.
    const bool ran = test::runWithFileModesEnforced([&] { r = scan({home}, {}); });
    ::chmod(QFile::encodeName(home + "/locked").constData(), 0755);
    ASSERT_TRUE(ran);
    EXPECT_EQ(r.scannedBytes, allocated(home + "/open/y"));
}

TEST_F(ScanFixture, AsyncFormRunsOffTheMainThreadWithItsThresholds)
{
    writeBytes(home + "/a", 8192);
    std::optional<DiskUsageReport> result;
    std::vector<QString> paths;
    auto run = [](QStringList roots, qint64 threshold, std::optional<DiskUsageReport>* out,
                  std::vector<QString>* seen) -> Task<void> {
        auto task = scanDiskUsageAsync(
            std::move(roots), 10, 5, false, [seen](qint64, const QString& p) { seen->push_back(p); }, threshold,
            threshold);
        DiskUsageReport report = co_await task;
        *out = std::move(report);
    };
    auto handle = spawn(run({home}, 1, &result, &paths));
    ASSERT_TRUE(test::pumpUntil([&] { return handle.isDone() && !paths.empty(); }));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->topFiles.size(), 1u);
    EXPECT_FALSE(result->hadFullDiskAccess);
    EXPECT_EQ(paths, std::vector<QString>{home});
}

}  // namespace
}  // namespace tc
