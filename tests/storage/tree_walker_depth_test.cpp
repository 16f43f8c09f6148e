#include "storage/tree_walker.h"

#include "storage_test_util.h"
#include "tests/support/few_descriptors.h"

#include <QDir>

#include <gtest/gtest.h>

#include <cstdio>

namespace tc {
namespace {

// A chain of `depth` folders named "d" below `root`, with one file in every tenth folder.
QString makeDeepTree(const QString& root, int depth, int* files) {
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
TEST(TreeWalker, ADeepTreeIsWalkedCompletelyWithFewDescriptors) {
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

// A folder that the walker let go of and that is replaced meanwhile is not walked as if it were the same one:
// it is reported as unreadable.
TEST(TreeWalker, AFolderReplacedWhileLetGoIsReportedNotWalked) {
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
