#include "storage/tree_walker.h"

#include "storage_test_util.h"

#include <QDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace tc {
namespace {

qint64 allocated(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return -1;
    return static_cast<qint64>(st.st_blocks) * 512;
}

// Entries removed after their folder was listed cannot be examined, whoever runs the walk (root included): a
// folder that is gone contributes no children, a file that is gone has no size, and the walk goes on with the
// rest. The entries are removed from inside the walk, right after the first entry of the root is reported.
TEST(TreeWalker, EntriesGoneAfterTheListingArePassedOver)
{
    test::TempDir tmp;
    const QString root = tmp.file("root");
    for (const char* name : {"keep", "gone1", "gone2"})
        test::writeFile(root + "/" + name + "/inner", QByteArray(4096, 'i'));
    for (const char* name : {"keep.bin", "gone3.bin", "gone4.bin"})
        test::writeFile(root + "/" + name, QByteArray(8192, 'f'));
    const qint64 kept = allocated(root + "/keep/inner") + allocated(root + "/keep.bin");

    bool removed = false;
    QStringList reported;
    qint64 measured = 0;
    const bool walked = walkTree(root, [&](const WalkItem& item) {
        if (!removed) {
            removed = true;
            for (const QString& name : QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
                if (!name.startsWith("gone")) continue;
                const QString path = root + "/" + name;
                EXPECT_TRUE(QFileInfo(path).isDir() ? QDir(path).removeRecursively() : QFile::remove(path));
            }
        }
        const QString name = QFile::decodeName(item.name);
        reported << (item.depth == 1 ? name : "  " + name);
        if (item.type == DirEntryType::regularFile) {
            const auto size = regularFileAllocatedSize(item.parentFd, item.name);
            EXPECT_EQ(size.has_value(), !name.startsWith("gone")) << name.toStdString();
            measured += size.value_or(0);
        }
        return WalkControl::proceed;
    });
    EXPECT_TRUE(walked);
    EXPECT_EQ(measured, kept);
    // Everything that is still there is reported; the folders that went have no children.
    EXPECT_TRUE(reported.contains("keep"));
    EXPECT_TRUE(reported.contains("keep.bin"));
    EXPECT_EQ(reported.count("  inner"), 1);
    EXPECT_FALSE(QDir(root + "/gone1").exists());
}

}  // namespace
}  // namespace tc
