// The quick wins' cache cleaning and the storage-growth cleanup both empty a folder into the Trash entry by entry.
// They must judge the folder's path by the same rule as a single item's move: a trailing "/", a "." or ".." component
// or a link at the folder itself empties nothing, since the kernel may then reach another folder than the text
// names.

#include "cleanup/engine/quick_win_engine.h"
#include "cleanup_test_util.h"
#include "platform/path_text.h"
#include "platform/trash.h"
#include "storage/growth/growth_cleanup.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>

namespace tc {
namespace {

using test::writeFile;

// Empties the folder at `path` (below `home`) as one caller does; true when anything moved.
using Emptier = std::function<bool(const QString& path, const QString& home)>;

bool emptyAsGrowthCleanup(const QString& path, const QString& home)
{
    SystemTrash trash;
    CleanupControl control;
    control.start = pathBytes(home);
    return emptyFolderIntoTrash(path, trash, control).trashedAnything;
}

bool emptyAsQuickWin(const QString& path, const QString& home)
{
    return moveCacheEntriesToTrash(path, home).movedCount > 0;
}

// home/cache holds the user's chosen entries; other/cache holds a file of the same name. home/link points at
// other/sub, so "home/link/../cache" is other/cache to the kernel and home/cache to the text.
struct Tree {
    test::TempDir dir;
    QString home = dir.file("home");
    QString other = dir.file("other");

    Tree()
    {
        writeFile(home + "/cache/a", 4096);
        writeFile(home + "/cache/b", 4096);
        writeFile(other + "/cache/a", 4096);
        writeFile(home + "/ctl\n/a", 4096);
        QDir().mkpath(other + "/sub");
        QFile::link(other + "/sub", home + "/link");
        QFile::link(home + "/cache", home + "/cachelink");
    }
    bool homeCacheEmptied() const { return !QFile::exists(home + "/cache/a") && !QFile::exists(home + "/cache/b"); }
    bool untouched() const
    {
        return QFile::exists(home + "/cache/a") && QFile::exists(home + "/cache/b") &&
               QFile::exists(other + "/cache/a") && QFile::exists(home + "/ctl\n/a") &&
               QFileInfo(home + "/cachelink").isSymLink();
    }
};

TEST(FolderEmptying, QuickWinsAndGrowthCleanupJudgeTheFolderAlike)
{
    const struct {
        const char* path;  // below the tree's folder
        bool empties;      // true: home/cache is emptied and nothing else moves; false: nothing moves
    } rows[] = {
        {"/home/cache", true},      {"/home//cache", true},          // the same folder to the kernel
        {"/home/cache/", false},                                     // a trailing "/" would follow a link there
        {"/home/./cache", false},   {"/home/link/../cache", false},  // ".." after a link: other/cache to the kernel
        {"/home/cachelink", false},                                  // the folder itself is a link
        {"/home/ctl\n", false},                                      // a control character
        {"/home/missing", false},
    };
    const struct {
        const char* name;
        Emptier empty;
    } callers[] = {{"growth cleanup", emptyAsGrowthCleanup}, {"quick win", emptyAsQuickWin}};

    for (const auto& caller : callers) {
        for (const auto& row : rows) {
            const Tree tree;
            const bool moved = caller.empty(tree.dir.path() + QString::fromUtf8(row.path), tree.dir.path());
            EXPECT_EQ(moved, row.empties) << caller.name << ": " << row.path;
            if (row.empties) {
                EXPECT_TRUE(tree.homeCacheEmptied()) << caller.name << ": " << row.path;
                EXPECT_TRUE(QFile::exists(tree.other + "/cache/a")) << caller.name << ": " << row.path;
            } else {
                EXPECT_TRUE(tree.untouched()) << caller.name << ": " << row.path;
            }
        }
    }
}

}  // namespace
}  // namespace tc
