#include "storage/tree_walker.h"

#include "storage_test_util.h"
#include "tests/support/few_descriptors.h"

#include <QDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>
#include <sys/stat.h>

namespace tc {
namespace {

// A chain of `depth` folders named "d" below `root`, with one file in every tenth folder.
QString makeDeepTree(const QString& root, int depth, int* files)
{
    QString path = root;
    *files = 0;
    for (int level = 1; level <= depth; ++level) {
        path += QStringLiteral("/d");
        if (!QDir().mkpath(path)) return {};
        if (level % 10 == 0) {
            test::writeFile(path + QStringLiteral("/f"), QByteArray(10, 'x'));
            ++*files;
        }
    }
    return path;
}

// A tree deeper than the descriptors the process has left is walked completely.
TEST(TreeWalker, ADeepTreeIsWalkedCompletelyWithFewDescriptors)
{
    test::TempDir dir;
    constexpr int kDepth = 150;
    int files = 0;
    ASSERT_FALSE(makeDeepTree(dir.path(), kDepth, &files).isEmpty());
    int folders = 0;
    int seenFiles = 0;
    int deepest = 0;
    QStringList unreadable;
    bool walked = false;
    {
        test::FewDescriptors limit(48);
        ASSERT_TRUE(limit.applied());
        walked = walkTree(
            dir.path(),
            [&](const WalkItem& item) {
                if (item.type == DirEntryType::directory) ++folders;
                if (item.type == DirEntryType::regularFile) ++seenFiles;
                deepest = std::max(deepest, item.depth);
                return WalkControl::proceed;
            },
            [&](const QString& path) { unreadable << path; });
    }
    EXPECT_TRUE(walked);
    EXPECT_EQ(folders, kDepth);
    EXPECT_EQ(seenFiles, files);
    EXPECT_EQ(deepest, kDepth + 1);  // the file of the deepest folder
    EXPECT_TRUE(unreadable.isEmpty()) << unreadable.join(',').toStdString();
}

// A tree far deeper than the descriptors the process may open (a chain of 1,500 folders with a side folder at every
// level, and a limit of 1,024 descriptors) is walked completely, read by one thread or read ahead by eight, and
// nothing is reported unreadable.
TEST(TreeWalker, AChainDeeperThanTheDescriptorLimitIsWalkedCompletelyByEveryThreadCount)
{
    test::TempDir dir;
    constexpr int kDepth = 1500;
    QByteArray path = QFile::encodeName(dir.path());
    int files = 0;
    for (int level = 1; level <= kDepth; ++level) {
        // Side folders of changing names, made before the way down on even levels and after it on odd ones, so that
        // whether a file system lists by name hash or by creation, some levels have a folder left to visit on the
        // way back up and some do not.
        const QByteArray side = path + "/s" + QByteArray::number(level);
        const QByteArray down = path + "/d";
        for (const QByteArray& folder : level % 2 == 0 ? QList<QByteArray>{side, down} : QList<QByteArray>{down, side})
            ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
        if (level % 50 == 0) {
            test::writeFile(QFile::decodeName(side + "/f"), QByteArray(10, 'x'));
            ++files;
        }
        path = down;
    }
    for (const int threads : {1, 8}) {
        int folders = 0, seenFiles = 0, deepest = 0;
        QStringList unreadable;
        bool walked = false;
        {
            test::FewDescriptors limit(test::FewDescriptors::total, 1024);
            ASSERT_TRUE(limit.applied());
            WalkOptions options;
            options.threads = threads;
            walked = walkTree(
                dir.path(), options,
                [&](const WalkItem& item) {
                    if (item.type == DirEntryType::directory) ++folders;
                    if (item.type == DirEntryType::regularFile) ++seenFiles;
                    deepest = std::max(deepest, item.depth);
                    return WalkControl::proceed;
                },
                [&](const QString& relative) { unreadable << relative.right(60); });
        }
        EXPECT_TRUE(walked) << threads;
        EXPECT_EQ(folders, 2 * kDepth) << threads;
        EXPECT_EQ(seenFiles, files) << threads;
        EXPECT_EQ(deepest, kDepth + 1) << threads;  // the file of the deepest side folder
        EXPECT_TRUE(unreadable.isEmpty())
            << threads << ": " << unreadable.size() << " unreadable, the first " << unreadable.value(0).toStdString();
    }
}

// Leaves exactly one descriptor free: the free numbers below the highest one open are taken (the limit bounds
// the numbers, not the count), then the limit is set just above the next one.
class OneFreeDescriptor {
public:
    OneFreeDescriptor()
    {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        int highest = 0;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
            highest = std::max(highest, std::atoi(entry.path().filename().c_str()));
        for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0 && fd <= highest;) fillers_.push_back(fd);
        rlimit low = saved_;
        low.rlim_cur = rlim_t(highest + 2);
        // The last open above gave highest + 1: closed, it is the one left.
        ::close(highest + 1);
        applied_ = ::setrlimit(RLIMIT_NOFILE, &low) == 0;
    }
    ~OneFreeDescriptor()
    {
        ::setrlimit(RLIMIT_NOFILE, &saved_);
        for (int fd : fillers_) ::close(fd);
    }
    bool applied() const { return applied_; }

private:
    rlimit saved_{};
    std::vector<int> fillers_;
    bool applied_ = false;
};

// Folders that cannot be opened (here: no descriptor left once the root is open) are reported, relative to the
// root, by the walk that reads ahead as by the one-thread walk, and the walk still succeeds.
TEST(TreeWalker, FoldersThatCannotBeOpenedAreReportedByEveryThreadCount)
{
    test::TempDir dir;
    for (const char* folder : {"/a", "/b/inner", "/b/other"}) ASSERT_TRUE(QDir().mkpath(dir.path() + folder));
    test::writeFile(dir.path() + "/file", QByteArray(10, 'x'));
    for (const int threads : {1, 8}) {
        QStringList unreadable, seen;
        bool walked = false;
        {
            OneFreeDescriptor limit;
            ASSERT_TRUE(limit.applied());
            WalkOptions options;
            options.threads = threads;
            walked = walkTree(
                dir.path(), options,
                [&](const WalkItem& item) {
                    seen << QString::fromUtf8(item.name);
                    return WalkControl::proceed;
                },
                [&](const QString& relative) { unreadable << relative; });
        }
        EXPECT_TRUE(walked) << threads;
        seen.sort();
        unreadable.sort();
        EXPECT_EQ(seen, QStringList({"a", "b", "file"})) << threads;
        EXPECT_EQ(unreadable, QStringList({"a", "b"})) << threads;
    }
}

// A folder that the walker let go of and that is replaced meanwhile is not walked as if it were the same one:
// it is reported as unreadable.
TEST(TreeWalker, AFolderReplacedWhileLetGoIsReportedNotWalked)
{
    test::TempDir dir;
    int files = 0;
    ASSERT_FALSE(makeDeepTree(dir.path(), 60, &files).isEmpty());
    // Level 30 holds more entries, so the walk comes back to a folder it let go of.
    QString level30 = dir.path();
    for (int i = 0; i < 30; ++i) level30 += QStringLiteral("/d");
    for (int i = 0; i < 40; ++i) test::writeFile(level30 + QStringLiteral("/x%1").arg(i), QByteArray(1, 'x'));
    bool replaced = false;
    bool shallowAfter = false;  // an entry at level 30 or above came after the replacement
    QStringList unreadable;
    walkTree(
        dir.path(),
        [&](const WalkItem& item) {
            if (replaced && item.depth <= 31) shallowAfter = true;
            if (!replaced && item.depth == 60) {
                replaced = true;
                EXPECT_EQ(std::rename(QFile::encodeName(dir.path() + "/d/d").constData(),
                                      QFile::encodeName(dir.path() + "/d/moved").constData()),
                          0);
                EXPECT_TRUE(QDir().mkpath(dir.path() + "/d/d/d"));
            }
            return WalkControl::proceed;
        },
        [&](const QString& path) { unreadable << path; });
    ASSERT_TRUE(replaced);
    if (unreadable.isEmpty() && !shallowAfter) GTEST_SKIP() << "the listing order left nothing to come back to";
    ASSERT_FALSE(unreadable.isEmpty());
    EXPECT_FALSE(shallowAfter);  // nothing of the replaced folder was walked
    EXPECT_TRUE(unreadable.front().startsWith("d/d/d")) << unreadable.front().toStdString();
}

}  // namespace
}  // namespace tc
