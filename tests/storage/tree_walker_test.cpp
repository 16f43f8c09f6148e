#include "storage/tree_walker.h"

#include "storage/growth/folder_size.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tc {
namespace {

int openDescriptors()
{
    int count = 0;
    DIR* d = ::opendir("/proc/self/fd");
    if (!d) return -1;
    while (const dirent* e = ::readdir(d)) {
        if (e->d_name[0] != '.') ++count;
    }
    ::closedir(d);
    return count;
}

void writeFile(const QString& path, qint64 size)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(QByteArray(static_cast<qsizetype>(size), 'x'));
}

// A tree with the shapes that matter for the order of a walk read by several threads: wide folders, a deep chain,
// empty folders, links, a fifo, hard links and names that sort differently from the listing order.
class WalkFixture : public ::testing::Test {
protected:
    test::TempDir dir;
    QString root = dir.path() + QStringLiteral("/tree");

    void SetUp() override
    {
        QDir().mkpath(root);
        for (int a = 0; a < 12; ++a) {
            const QString top = root + (a % 3 == 0 ? QStringLiteral("/skip %1") : QStringLiteral("/top %1")).arg(a);
            for (int b = 0; b < 8; ++b) {
                const QString mid = top + QStringLiteral("/m%1").arg(b);
                QDir().mkpath(mid + QStringLiteral("/leaf"));
                QDir().mkpath(mid + QStringLiteral("/empty"));
                for (int f = 0; f < 4; ++f) writeFile(mid + QStringLiteral("/leaf/f%1").arg(f), 100 * (a + b + f));
                writeFile(mid + QStringLiteral("/file"), 5000);
            }
            ASSERT_EQ(::symlink("m1", QFile::encodeName(top + "/to-m1").constData()), 0);
        }
        QString chain = root + QStringLiteral("/chain");
        for (int i = 0; i < 40; ++i) chain += QStringLiteral("/d%1").arg(i);
        QDir().mkpath(chain);
        writeFile(chain + "/bottom", 9000);
        writeFile(root + "/linked", 20000);
        ASSERT_EQ(::link(QFile::encodeName(root + "/linked").constData(),
                         QFile::encodeName(root + "/top 1/m0/second-link").constData()),
                  0);
        ASSERT_EQ(::mkfifo(QFile::encodeName(root + "/fifo").constData(), 0600), 0);
    }
};

struct Seen {
    int depth;
    std::string name;
    DirEntryType type;
    qint64 size;  // -1 without a read stat
    bool operator==(const Seen&) const = default;
};

enum class Control { all, skipNamedSkip, stopAfter150 };

std::vector<Seen> walk(const QString& root, int threads, Control control)
{
    std::vector<Seen> seen;
    WalkOptions options;
    options.threads = threads;
    const bool ok = walkTree(root, options, [&](const WalkItem& item) {
        seen.push_back(Seen{item.depth, item.name, item.type, item.stat ? item.stat->allocatedBytes : -1});
        if (control == Control::stopAfter150 && seen.size() == 150) return WalkControl::stop;
        if (control == Control::skipNamedSkip && std::string(item.name).rfind("skip", 0) == 0)
            return WalkControl::skipChildren;
        return WalkControl::proceed;
    });
    EXPECT_TRUE(ok);
    return seen;
}

TEST_F(WalkFixture, ReadAheadWalkGivesTheSingleThreadedItemsInTheSameOrder)
{
    const int before = openDescriptors();
    for (const Control control : {Control::all, Control::skipNamedSkip, Control::stopAfter150}) {
        const std::vector<Seen> expected = walk(root, 1, control);
        ASSERT_GT(expected.size(), 100u);
        for (const int threads : {2, 3, 8}) {
            for (int round = 0; round < 3; ++round) {
                EXPECT_EQ(walk(root, threads, control), expected)
                    << "threads " << threads << " control " << static_cast<int>(control);
            }
        }
        EXPECT_EQ(openDescriptors(), before) << "control " << static_cast<int>(control);
    }
}

// Folders of thousands of entries (the root among them) have their stats read in slices by several threads: the
// items, their order and what was read of them are still those of the one-thread walk, also when the visit stops
// or skips inside them.
TEST(WalkLargeFolders, SlicedFoldersGiveTheSingleThreadedItems)
{
    test::TempDir dir;
    const QString root = dir.path() + QStringLiteral("/wide");
    QDir().mkpath(root + "/big");
    for (int i = 0; i < 1500; ++i) {
        writeFile(root + QStringLiteral("/f%1").arg(i), i % 7 == 0 ? 5000 : 0);
        if (i % 100 == 0) QDir().mkpath(root + QStringLiteral("/big/skip%1/inner").arg(i));
        writeFile(root + QStringLiteral("/big/g%1").arg(i), i % 5 == 0 ? 9000 : 1);
    }
    ASSERT_EQ(::symlink("f1", QFile::encodeName(root + "/big/link").constData()), 0);
    for (const Control control : {Control::all, Control::skipNamedSkip, Control::stopAfter150}) {
        const std::vector<Seen> expected = walk(root, 1, control);
        ASSERT_GT(expected.size(), control == Control::stopAfter150 ? 100u : 3000u);
        for (const int threads : {2, 8}) {
            for (int round = 0; round < 3; ++round)
                EXPECT_EQ(walk(root, threads, control), expected) << "threads " << threads;
        }
    }
}

TEST_F(WalkFixture, EntriesCarryWhatWasReadOfThemAndFoldersNothing)
{
    for (const int threads : {1, 4}) {
        bool sawFifo = false, sawLink = false, sawChainEnd = false;
        WalkOptions options;
        options.threads = threads;
        walkTree(root, options, [&](const WalkItem& item) {
            const std::string name = item.name;
            if (item.type == DirEntryType::directory) {
                EXPECT_EQ(item.stat, nullptr);
                return WalkControl::proceed;
            }
            EXPECT_NE(item.stat, nullptr) << name;
            if (!item.stat) return WalkControl::proceed;
            struct stat st {};
            EXPECT_EQ(::fstatat(item.parentFd, item.name, &st, AT_SYMLINK_NOFOLLOW), 0);
            EXPECT_EQ(item.stat->allocatedBytes, qint64(st.st_blocks) * 512) << name;
            EXPECT_EQ(item.stat->inode, st.st_ino) << name;
            EXPECT_EQ(item.stat->linkCount, st.st_nlink) << name;
            sawFifo |= name == "fifo" && item.type == DirEntryType::other;
            sawLink |= name == "to-m1" && item.type == DirEntryType::symlink;
            sawChainEnd |= name == "bottom" && item.depth == 42;
            return WalkControl::proceed;
        });
        EXPECT_TRUE(sawFifo && sawLink && sawChainEnd) << "threads " << threads;
    }
}

TEST_F(WalkFixture, RootProblemsFailAndUnwantedStatsAreNotRead)
{
    WalkOptions options;
    options.threads = 4;
    EXPECT_FALSE(walkTree(root + "/missing", options, [](const WalkItem&) { return WalkControl::proceed; }));
    EXPECT_FALSE(walkTree(root + "/linked", options, [](const WalkItem&) { return WalkControl::proceed; }));
    options.statEntries = false;
    int items = 0;
    EXPECT_TRUE(walkTree(root, options, [&](const WalkItem& item) {
        ++items;
        EXPECT_EQ(item.stat, nullptr);
        return WalkControl::proceed;
    }));
    EXPECT_GT(items, 100);
}

TEST_F(WalkFixture, OpenDescriptorsStayBoundedOnAWideTree)
{
    const QString wide = dir.path() + QStringLiteral("/wide");
    for (int i = 0; i < 800; ++i) QDir().mkpath(wide + QStringLiteral("/w%1/inner").arg(i));
    const int before = openDescriptors();
    int most = 0, items = 0;
    WalkOptions options;
    options.threads = 8;
    walkTree(wide, options, [&](const WalkItem&) {
        if (++items % 10 == 0) {
            most = std::max(most, openDescriptors());
            ::usleep(200);  // a slow visit: the helpers run ahead as far as they may
        }
        return WalkControl::proceed;
    });
    EXPECT_EQ(items, 1600);
    EXPECT_LT(most - before, 300);
    EXPECT_EQ(openDescriptors(), before);
}

// Helpers fit the machine: one per processor this process may use that neither the other runnable threads nor the
// caller take; none on a busy machine, where they would only wait for a processor.
TEST(WalkThreads, HelpersFollowTheProcessorsAllowedAndTheLoad)
{
    const struct {
        int wanted, allowed, online, runnable, helpers;
        const char* machine;
    } cases[] = {
        {7, 8, 8, 1, 7, "quiet, only the caller runs"},
        {7, 8, 8, 3, 5, "two other threads run"},
        {7, 8, 8, 5, 3, "half the processors busy"},
        {7, 8, 8, 9, 0, "a busy thread per processor"},
        {7, 8, 8, 40, 0, "far more runnable than processors"},
        {1, 2, 8, 1, 1, "two processors allowed"},
        {7, 4, 8, 6, 2, "four allowed, five others run"},
        {7, 1, 8, 1, 0, "one processor allowed"},
        {3, 8, 8, 1, 3, "fewer wanted than idle"},
        {0, 8, 8, 1, 0, "none wanted"},
        {7, 8, 8, -1, 7, "load unknown"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(walkHelpersFor(c.wanted, c.allowed, c.online, c.runnable), c.helpers) << c.machine;
    const int threads = defaultWalkThreads();
    EXPECT_GE(threads, 1);
    EXPECT_LE(threads, 8);
    // The program's run kept to one processor (TC_TEST_ONE_CPU=1) walks on one thread.
    if (const char* one = std::getenv("TC_TEST_ONE_CPU"); one && std::string(one) == "1") {
        EXPECT_EQ(threads, 1);
    }
}

TEST_F(WalkFixture, HardLinkedFilesCountOnceInTotalsOfSpaceUsed)
{
    HardLinkSet links;
    EXPECT_TRUE(links.firstSighting(EntryStat{10, 1, 7, 1}));
    EXPECT_TRUE(links.firstSighting(EntryStat{10, 1, 7, 1}));  // one link: never remembered
    EXPECT_TRUE(links.firstSighting(EntryStat{10, 1, 8, 2}));
    EXPECT_FALSE(links.firstSighting(EntryStat{10, 1, 8, 2}));
    EXPECT_TRUE(links.firstSighting(EntryStat{10, 2, 8, 2}));  // same inode on another device

    // The measuring fallback of the growth sources counts the file linked twice once, as du does.
    qint64 expected = 0;
    WalkOptions options;
    options.threads = 1;
    walkTree(root, options, [&](const WalkItem& item) {
        if (item.stat && std::string(item.name) != "second-link") expected += item.stat->allocatedBytes;
        return WalkControl::proceed;
    });
    EXPECT_EQ(recursiveAllocatedSize(root), expected);
}

}  // namespace
}  // namespace tc
