#include "platform/folder_changes.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>

namespace tc {
namespace {

TEST(FolderChangesTest, EveryKindOfChangeIsSeenOnceAndQuietIsQuiet)
{
    test::TempDir dir;
    const QString folder = dir.file(QStringLiteral("reports"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/a.json");
    FolderChanges changes(folder);
    EXPECT_TRUE(changes.changedSinceLastCall());  // the first look
    EXPECT_FALSE(changes.changedSinceLastCall());

    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    struct Change {
        const char* name;
        std::function<bool()> make;
    };
    const Change kinds[] = {
        {"a file created", [&] { return write(file, "{}"); }},
        {"a file rewritten", [&] { return write(file, "{\"x\":1}"); }},
        {"its permissions", [&] { return QFile::setPermissions(file, QFile::ReadOwner); }},
        {"a file renamed into place",
         [&] {
             return write(folder + QStringLiteral("/b.tmp"), "{}") &&
                    QFile::rename(folder + QStringLiteral("/b.tmp"), folder + QStringLiteral("/b.json"));
         }},
        {"a file removed", [&] { return QFile::remove(folder + QStringLiteral("/b.json")); }},
        {"a link made", [&] { return QFile::link(QStringLiteral("/dev/zero"), folder + QStringLiteral("/c.json")); }},
    };
    for (const Change& change : kinds) {
        ASSERT_TRUE(change.make()) << change.name;
        EXPECT_TRUE(changes.changedSinceLastCall()) << change.name;
        EXPECT_FALSE(changes.changedSinceLastCall()) << change.name << ", asked again";
    }

    // The folder removed and made again: seen, and watched again from then on.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    EXPECT_TRUE(changes.changedSinceLastCall());
    EXPECT_TRUE(changes.changedSinceLastCall());  // no folder, nothing to watch
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_TRUE(changes.changedSinceLastCall());
    EXPECT_FALSE(changes.changedSinceLastCall());
    ASSERT_TRUE(write(file, "{}"));
    EXPECT_TRUE(changes.changedSinceLastCall());
}

TEST(FolderChangesTest, WithoutAFolderEveryCallSaysChanged)
{
    test::TempDir dir;
    FolderChanges missing(dir.file(QStringLiteral("not-there")));
    FolderChanges none{QString()};
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(missing.changedSinceLastCall());
        EXPECT_TRUE(none.changedSinceLastCall());
    }
}

}  // namespace
}  // namespace tc
