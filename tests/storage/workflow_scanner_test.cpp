#include "storage/workflow_scanner.h"

#include "storage_test_util.h"

#include <QDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tc {
namespace {

using test::writeFile;

qint64 allocated(const QString& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return static_cast<qint64>(st.st_blocks) * 512;
}

// An independent reference: std::filesystem walk without following links, lstat of every regular file.
qint64 referenceSize(const QString& root)
{
    namespace fs = std::filesystem;
    qint64 total = 0;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root.toStdString(), fs::directory_options::skip_permission_denied, ec),
         end;
         it != end; it.increment(ec)) {
        if (it->is_symlink(ec)) continue;
        if (it->is_regular_file(ec)) total += allocated(QString::fromStdString(it->path().string()));
    }
    return total;
}

void makeSparse(const QString& path, qint64 logicalSize)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const QByteArray block(4096, 'x');
    ASSERT_EQ(::write(fd, block.constData(), block.size()), block.size());
    ASSERT_EQ(::ftruncate(fd, logicalSize), 0);
    ::close(fd);
}

TEST(WorkflowScanner, FolderSizeCountsAllocatedBytesOfRegularFilesOnly)
{
    test::TempDir tmp;
    const QString root = tmp.file("root");
    writeFile(root + "/a.bin", QByteArray(10000, 'a'));
    writeFile(root + "/.hidden/h.bin", QByteArray(5000, 'h'));
    writeFile(root + "/nested/deeper/n.bin", QByteArray(20000, 'n'));
    writeFile(root + "/empty.txt", QByteArray());
    writeFile(root + "/Some App.app/Contents/x", QByteArray(3000, 'x'));  // package insides are walked
    writeFile(root + QString::fromUtf8("/n\u00e4me w\u00eft\u0127 sp\u00e4ces/f"), QByteArray(100, 'f'));
    makeSparse(root + "/sparse.img", 64LL * 1024 * 1024);
    // A big folder outside, reached only through links: never followed.
    writeFile(tmp.file("outside/big.bin"), QByteArray(1 << 20, 'o'));
    ASSERT_EQ(::symlink(QFile::encodeName(tmp.file("outside")).constData(),
                        QFile::encodeName(root + "/link-to-outside").constData()),
              0);
    ASSERT_EQ(::symlink(QFile::encodeName(tmp.file("outside/big.bin")).constData(),
                        QFile::encodeName(root + "/link-to-file").constData()),
              0);
    ASSERT_EQ(::symlink(QFile::encodeName(root).constData(), QFile::encodeName(root + "/loop").constData()), 0);

    WorkflowScanner scanner;
    const qint64 size = scanner.folderSize(root);
    EXPECT_EQ(size, referenceSize(root));
    // The sparse file counts with what it occupies, far below its 64 MiB length; the linked megabyte not at all.
    EXPECT_LT(size, 1 << 20);
    EXPECT_GE(size, 10000 + 5000 + 20000 + 3000);
    EXPECT_EQ(scanner.folderSize(tmp.file("outside")), allocated(tmp.file("outside/big.bin")));
}

TEST(WorkflowScanner, HardLinkedFileCountsEachTimeItIsMet)
{
    test::TempDir tmp;
    const QString root = tmp.file("root");
    writeFile(root + "/one", QByteArray(8192, '1'));
    ASSERT_EQ(::link(QFile::encodeName(root + "/one").constData(), QFile::encodeName(root + "/two").constData()), 0);
    EXPECT_EQ(WorkflowScanner().folderSize(root), 2 * allocated(root + "/one"));
}

TEST(WorkflowScanner, UnopenableFolderGivesZeroAndLogsError)
{
    test::TempDir tmp;
    writeFile(tmp.file("plain-file"), QByteArray(100, 'p'));
    WorkflowScanner scanner;
    for (const QString& path : {tmp.file("missing"), tmp.file("plain-file")}) {
        const auto before = test::logsWithMessage("Failed to create enumerator").size();
        EXPECT_EQ(scanner.folderSize(path), 0);
        const auto logs = test::logsWithMessage("Failed to create enumerator");
        ASSERT_EQ(logs.size(), before + 1);
        EXPECT_EQ(logs.back().level, LogLevel::error);
        EXPECT_EQ(logs.back().category, LogCategory::scan);
        EXPECT_EQ(test::metadataValue(logs.back(), "path"), path);
    }
    EXPECT_EQ(scanner.subfolderSize(tmp.file("missing")), 0);
    EXPECT_TRUE(scanner.topSubfolders(tmp.file("missing"), 3).empty());
}

TEST(WorkflowScanner, UnreadableFolderBelowRootIsPassedOver)
{
    test::TempDir tmp;
    const QString root = tmp.file("root");
    writeFile(root + "/ok", QByteArray(4096, 'k'));
    writeFile(root + "/locked/secret", QByteArray(1 << 16, 's'));
    ASSERT_EQ(::chmod(QFile::encodeName(root + "/locked").constData(), 0), 0);
    qint64 measured = -1;
    // Measured where the folder's mode holds, also when the tests run as root.
    const bool ran = test::runWithFileModesEnforced([&] { measured = WorkflowScanner().folderSize(root); });
    ::chmod(QFile::encodeName(root + "/locked").constData(), 0755);
    ASSERT_TRUE(ran);
    EXPECT_EQ(measured, allocated(root + "/ok"));
}

TEST(WorkflowScanner, EmptyFolderMeasuresZeroWithoutSubfolders)
{
    test::TempDir tmp;
    WorkflowScanner scanner;
    EXPECT_EQ(scanner.folderSize(tmp.path()), 0);
    EXPECT_TRUE(scanner.topSubfolders(tmp.path(), 5).empty());
}

// Every item counts toward the cap; the item at the cap is not measured.
TEST(WorkflowScanner, ItemCapStopsTheWalkAndEstimates)
{
    test::TempDir tmp;
    const QString root = tmp.file("root");
    constexpr int kFiles = 12;
    for (int i = 0; i < kFiles; ++i) writeFile(root + QString("/f%1").arg(i), QByteArray(4096, 'c'));
    const qint64 perFile = allocated(root + "/f0");
    ASSERT_GT(perFile, 0);

    const auto before = test::logsWithMessage("Hit file limit, estimating total").size();
    EXPECT_EQ(WorkflowScanner(kFiles + 1).folderSize(root), kFiles * perFile);  // under the cap: exact
    EXPECT_EQ(test::logsWithMessage("Hit file limit, estimating total").size(), before);

    const qint64 capped = WorkflowScanner(kFiles).folderSize(root);  // the 12th item is not measured
    EXPECT_EQ(capped, WorkflowScanner::cappedEstimate((kFiles - 1) * perFile));
    const auto logs = test::logsWithMessage("Hit file limit, estimating total");
    ASSERT_EQ(logs.size(), before + 1);
    EXPECT_EQ(logs.back().level, LogLevel::debug);
    EXPECT_EQ(test::metadataValue(logs.back(), "fileCount"), QString::number(kFiles));

    // Folders count as items too: a folder holding one file is two items.
    const QString nested = tmp.file("nested");
    writeFile(nested + "/d/file", QByteArray(4096, 'd'));
    EXPECT_EQ(WorkflowScanner(2).folderSize(nested), 0);
    EXPECT_EQ(WorkflowScanner(3).folderSize(nested), perFile);
}

TEST(WorkflowScanner, CappedEstimateUsesIntegerDivision)
{
    struct Case {
        qint64 total, expected;
    };
    for (const Case c : {Case{123'456'789, 135'796'789}, Case{99'999, 99'999}, Case{100'000, 110'000}, Case{0, 0}})
        EXPECT_EQ(WorkflowScanner::cappedEstimate(c.total), c.expected) << c.total;
}

// The real cap is 100,000 items (a tree that large takes too long to build here; the cap logic is covered above).
static_assert(WorkflowScanner::kItemCap == 100'000);

TEST(WorkflowScanner, SubfolderSizeReturnsDirectFilesAloneAboveLimit)
{
    test::TempDir tmp;
    const QString big = tmp.file("big");
    writeFile(big + "/direct", QByteArray(1'200'000, 'd'));
    writeFile(big + "/nested/more", QByteArray(300'000, 'm'));
    const QString small = tmp.file("small");
    writeFile(small + "/direct", QByteArray(4096, 'd'));
    writeFile(small + "/nested/more", QByteArray(300'000, 'm'));

    WorkflowScanner scanner;
    EXPECT_EQ(scanner.subfolderSize(big), allocated(big + "/direct"));
    EXPECT_EQ(scanner.subfolderSize(small), allocated(small + "/direct") + allocated(small + "/nested/more"));
}

TEST(WorkflowScanner, TopSubfoldersLargestFirstSkippingHiddenAndLinks)
{
    test::TempDir tmp;
    const QString root = tmp.file("root");
    // Two blocks: a 10-byte file takes one, so "small" and "tiny" never tie on any file system.
    writeFile(root + "/small/f", QByteArray(8192, 's'));
    writeFile(root + "/large/f", QByteArray(40960, 'l'));
    writeFile(root + "/medium/f", QByteArray(16384, 'm'));
    writeFile(root + "/tiny/f", QByteArray(10, 't'));
    writeFile(root + "/.hidden/f", QByteArray(100000, 'h'));
    writeFile(root + "/plain-file", QByteArray(100000, 'p'));
    ASSERT_EQ(::symlink(QFile::encodeName(root + "/large").constData(),
                        QFile::encodeName(root + "/link-to-large").constData()),
              0);

    WorkflowScanner scanner;
    const auto top = scanner.topSubfolders(root, 3);
    ASSERT_EQ(top.size(), 3u);
    EXPECT_EQ(top[0].name, "large");
    EXPECT_EQ(top[1].name, "medium");
    EXPECT_EQ(top[2].name, "small");
    EXPECT_EQ(top[0].path, root + "/large");
    EXPECT_EQ(top[0].id, top[0].path);
    EXPECT_EQ(top[0].sizeBytes, allocated(root + "/large/f"));
    EXPECT_EQ(scanner.topSubfolders(root, 10).size(), 4u);
    EXPECT_TRUE(scanner.topSubfolders(root, 0).empty());
}

// A child replaced by a link between the listing and its measurement is not followed.
TEST(WorkflowScanner, ChildSwappedForALinkAfterTheListingIsNotMeasured)
{
    test::TempDir tmp;
    const QString root = tmp.file("root");
    writeFile(root + "/a/f", QByteArray(4096, 'a'));
    writeFile(root + "/b/f", QByteArray(8192, 'b'));
    writeFile(tmp.file("elsewhere/nested/big"), QByteArray(400'000, 'e'));
    writeFile(tmp.file("elsewhere/direct"), QByteArray(2'000'000, 'e'));

    for (const char* target : {"elsewhere", "elsewhere/nested"}) {  // direct files over and under the limit
        SCOPED_TRACE(target);
        WorkflowScanner scanner;
        scanner.setAfterListingHook([&] {
            ASSERT_TRUE(QDir(root).rename("a", "a.moved"));
            ASSERT_EQ(
                ::symlink(QFile::encodeName(tmp.file(target)).constData(), QFile::encodeName(root + "/a").constData()),
                0);
        });
        const auto top = scanner.topSubfolders(root, 5);
        ASSERT_EQ(top.size(), 1u);
        EXPECT_EQ(top[0].name, "b");
        EXPECT_EQ(top[0].sizeBytes, allocated(root + "/b/f"));
        ASSERT_EQ(::unlink(QFile::encodeName(root + "/a").constData()), 0);
        ASSERT_TRUE(QDir(root).rename("a.moved", "a"));
    }
}

TEST(WorkflowScanner, EqualSubfoldersKeepListingOrder)
{
    test::TempDir tmp;
    const QString root = tmp.file("root");
    for (const char* name : {"a", "b", "c", "d"}) writeFile(root + "/" + name + "/f", QByteArray(4096, 'x'));
    QStringList listing;
    for (const auto& e : std::filesystem::directory_iterator(root.toStdString()))
        listing.append(QString::fromStdString(e.path().filename().string()));
    QStringList got;
    for (const auto& s : WorkflowScanner().topSubfolders(root, 4)) got.append(s.name);
    EXPECT_EQ(got, listing);  // the file system's order (readdir), not sorted
}

}  // namespace
}  // namespace tc
