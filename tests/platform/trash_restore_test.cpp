#include "platform/path_text.h"
#include "platform/trash.h"
#include "platform/trash_restore.h"
#include "tests/support/mount_namespace.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <unistd.h>

namespace tc::trash_restore_test {

using test::put;
using test::slurp;

// What trash-cli lists of the user's Trashes; none when it is not installed.
std::optional<QByteArray> trashList()
{
    if (!QFile::exists(QStringLiteral("/usr/bin/trash-list"))) return std::nullopt;
    FILE* list = ::popen("/usr/bin/trash-list 2>&1", "r");
    if (!list) return std::nullopt;
    QByteArray out;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, list)) > 0;) out.append(buffer, qsizetype(n));
    ::pclose(list);
    return out;
}

TrashMove moveOut(const DesktopTrash& trash, const QString& path, const QString& start)
{
    return trash.moveItem({pathBytes(path), pathBytes(start)});
}

// A clean of three items (a file, a folder with files, a name that is not UTF-8) put back by their records: every
// byte comes back, and no record is left for another Trash tool to offer.
TEST(TrashRestore, PutsBackThreeItemsByteExactAndLeavesNoRecord)
{
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    ASSERT_FALSE(dataHome.isEmpty());
    const DesktopTrash trash(dataHome + "/Trash");
    const QString home = test::testHome();
    const QString cache = home + "/restore-three/cache";
    const QString odd = cache + "/" + QFile::decodeName("bad\xff name");
    put(cache + "/a.bin", QByteArray("\0\1\2 first", 10));
    put(cache + "/folder/inner/b.txt", "second");
    put(cache + "/folder/c.txt", "third");
    put(odd, "fourth");
    std::vector<TrashRecord> records;
    for (const QString& item : {cache + "/a.bin", cache + "/folder", odd}) {
        const TrashMove move = moveOut(trash, item, home);
        ASSERT_TRUE(move.moved) << move.reason().toStdString();
        ASSERT_TRUE(move.record);
        records.push_back(*move.record);
    }
    ASSERT_FALSE(QFileInfo::exists(cache + "/a.bin"));
    for (const TrashRecord& record : records) {
        const RestoreResult back = restoreFromTrash(record);
        EXPECT_TRUE(back.restored) << record.name.constData() << ": " << back.reason().toStdString();
        EXPECT_FALSE(QFileInfo::exists(trash.folder() + "/info/" + QFile::decodeName(record.entry) + ".trashinfo"));
        EXPECT_FALSE(QFileInfo::exists(trash.folder() + "/files/" + QFile::decodeName(record.entry)));
    }
    EXPECT_EQ(slurp(cache + "/a.bin"), QByteArray("\0\1\2 first", 10));
    EXPECT_EQ(slurp(cache + "/folder/inner/b.txt"), "second");
    EXPECT_EQ(slurp(cache + "/folder/c.txt"), "third");
    EXPECT_EQ(slurp(odd), "fourth");
    // Put back once: a second Undo finds nothing in the Trash and says so.
    EXPECT_EQ(restoreFromTrash(records[0]).refusal, RestoreRefusal::notInTrash);
    // Trashed again, it has one record again, which trash-cli lists.
    const TrashMove again = moveOut(trash, cache + "/a.bin", home);
    ASSERT_TRUE(again.moved);
    EXPECT_EQ(again.record->entry, records[0].entry);  // the name in the Trash is free again: no stale record
    if (const std::optional<QByteArray> listed = trashList()) {
        EXPECT_EQ(listed->count(pathBytes(cache + "/a.bin")), 1) << listed->constData();
        EXPECT_FALSE(listed->contains(pathBytes(cache + "/folder"))) << listed->constData();
    }
    EXPECT_TRUE(restoreFromTrash(*again.record).restored);
}

// With one original path made again meanwhile, the other two come back, that one stays in the Trash with its
// record (trash-cli still lists it, and only it), and what was made in its place is untouched.
TEST(TrashRestore, AnOccupiedPlaceIsNeverReplaced)
{
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    const DesktopTrash trash(dataHome + "/Trash");
    const QString home = test::testHome();
    const QString cache = home + "/restore-occupied";
    put(cache + "/one", "1");
    put(cache + "/two/x", "2");
    put(cache + "/three", "3");
    std::vector<TrashRecord> records;
    for (const char* name : {"one", "two", "three"}) {
        const TrashMove move = moveOut(trash, cache + "/" + name, home);
        ASSERT_TRUE(move.moved && move.record);
        records.push_back(*move.record);
    }
    put(cache + "/two", "made again");
    EXPECT_TRUE(restoreFromTrash(records[0]).restored);
    const RestoreResult occupied = restoreFromTrash(records[1]);
    EXPECT_FALSE(occupied.restored);
    EXPECT_EQ(occupied.refusal, RestoreRefusal::occupied);
    EXPECT_EQ(occupied.reason(), "Something else is at its original place now");
    EXPECT_TRUE(restoreFromTrash(records[2]).restored);
    EXPECT_EQ(slurp(cache + "/one"), "1");
    EXPECT_EQ(slurp(cache + "/three"), "3");
    EXPECT_EQ(slurp(cache + "/two"), "made again");
    EXPECT_EQ(slurp(trash.folder() + "/files/" + QFile::decodeName(records[1].entry) + "/x"), "2");
    if (const std::optional<QByteArray> listed = trashList()) {
        EXPECT_TRUE(listed->contains(pathBytes(cache + "/two"))) << listed->constData();
        EXPECT_FALSE(listed->contains(pathBytes(cache + "/one"))) << listed->constData();
        EXPECT_FALSE(listed->contains(pathBytes(cache + "/three"))) << listed->constData();
    }
}

// Every reason an item cannot be put back: nothing moves, the Trash keeps the item (when it still has it) and its
// record, and the answer says why.
TEST(TrashRestore, RefusesWhatIsNoLongerTheItemOrItsPlace)
{
    struct Case {
        const char* name;
        std::function<void(const QString& items, const QString& trash, const TrashRecord&)> meanwhile;
        RestoreRefusal expected;
    };
    const auto info = [](const QString& trash, const TrashRecord& r) {
        return trash + "/info/" + QFile::decodeName(r.entry) + ".trashinfo";
    };
    const auto inTrash = [](const QString& trash, const TrashRecord& r) {
        return trash + "/files/" + QFile::decodeName(r.entry);
    };
    const std::vector<Case> cases = {
        {"emptied from the Trash", [&](const QString&, const QString& t, const TrashRecord& r) { QFile::remove(inTrash(t, r)); QFile::remove(info(t, r)); },
         RestoreRefusal::notInTrash},
        {"another file in its place in the Trash",
         [&](const QString&, const QString& t, const TrashRecord& r) {
             // Made before the moved file goes, so it never takes over its freed inode number (a file system may hand
             // a freed number straight to the next file, and then it would be the same item by identity).
             put(inTrash(t, r) + ".impostor", "impostor");
             ASSERT_EQ(::rename(QFile::encodeName(inTrash(t, r) + ".impostor").constData(),
                                QFile::encodeName(inTrash(t, r)).constData()),
                       0);
         },
         RestoreRefusal::replaced},
        {"record removed", [&](const QString&, const QString& t, const TrashRecord& r) { QFile::remove(info(t, r)); },
         RestoreRefusal::recordChanged},
        {"record names another place",
         [&](const QString&, const QString& t, const TrashRecord& r) {
             put(info(t, r), "[Trash Info]\nPath=/elsewhere/item\nDeletionDate=2026-01-01T00:00:00\n");
         },
         RestoreRefusal::recordChanged},
        {"record is a link to a record", [&](const QString& items, const QString& t, const TrashRecord& r) {
             QFile::rename(info(t, r), items + "/../saved.trashinfo");
             QFile::link(items + "/../saved.trashinfo", info(t, r));
         },
         RestoreRefusal::recordChanged},
        {"folder made again under its name",
         [](const QString& items, const QString&, const TrashRecord&) {
             QDir().rename(items, items + ".old");
             QDir().mkpath(items);
         },
         RestoreRefusal::folderChanged},
        {"folder reached through a link now",
         [](const QString& items, const QString&, const TrashRecord&) {
             QDir().rename(items, items + ".moved");
             QFile::link(items + ".moved", items);
         },
         RestoreRefusal::folderChanged},
        {"a parent above reached through a link now",
         [](const QString& items, const QString&, const TrashRecord&) {
             const QString parent = QFileInfo(items).path();
             QDir().rename(parent, parent + ".moved");
             QFile::link(parent + ".moved", parent);
         },
         RestoreRefusal::folderChanged},
        {"folder gone", [](const QString& items, const QString&, const TrashRecord&) { QDir(items).removeRecursively(); },
         RestoreRefusal::folderChanged},
        {"an empty folder at its name", [](const QString& items, const QString&, const TrashRecord&) { QDir().mkpath(items + "/item"); },
         RestoreRefusal::occupied},
        {"a link at its name",
         [](const QString& items, const QString&, const TrashRecord&) { QFile::link("/nonexistent", items + "/item"); },
         RestoreRefusal::occupied},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        const QString items = dir.file("place/items");
        const DesktopTrash trash(dir.file("data/Trash"));
        put(items + "/item", "precious");
        const TrashMove move = moveOut(trash, items + "/item", dir.path());
        ASSERT_TRUE(move.moved && move.record) << c.name;
        c.meanwhile(items, trash.folder(), *move.record);
        const RestoreResult result = restoreFromTrash(*move.record);
        EXPECT_FALSE(result.restored) << c.name;
        EXPECT_EQ(result.refusal, c.expected) << c.name << ": " << result.reason().toStdString();
        EXPECT_FALSE(result.reason().isEmpty()) << c.name;
        if (c.expected != RestoreRefusal::notInTrash && c.expected != RestoreRefusal::replaced) {
            EXPECT_EQ(slurp(inTrash(trash.folder(), *move.record)), "precious") << c.name;
        }
    }
    EXPECT_EQ(restoreFromTrash(TrashRecord{}).refusal, RestoreRefusal::unknown);
}

// An item on another mount went to that volume's Trash (.Trash-<uid> at its top): it comes back from there, and
// its record there goes.
TEST(TrashRestore, PutsBackFromAVolumeTrash)
{
    test::TempDir dir;
    const QString volume = dir.file("volume");
    QDir().mkpath(volume);
    const DesktopTrash trash(dir.file("data/Trash"));
    const test::NamespaceRun run = test::runInPrivateMountNamespace([&](QByteArray& out) {
        if (!test::mountTmpfs(volume)) return 10;
        put(volume + "/sub/photo.jpg", "pixels");
        const TrashMove move = moveOut(trash, volume + "/sub/photo.jpg", "/");
        if (!move.moved || !move.record) return 11;
        const QString volumeTrash = volume + "/.Trash-" + QString::number(::geteuid());
        if (!QFileInfo::exists(volumeTrash + "/files/photo.jpg")) return 12;
        const RestoreResult back = restoreFromTrash(*move.record);
        out = back.reason().toUtf8();
        if (!back.restored) return 13;
        if (slurp(volume + "/sub/photo.jpg") != "pixels") return 14;
        if (QFileInfo::exists(volumeTrash + "/info/photo.jpg.trashinfo")) return 15;
        return 0;
    });
    TC_SKIP_WITHOUT_MOUNT_NAMESPACE(run);
    EXPECT_EQ(run.exitCode, std::optional<int>(0)) << run.output.constData();
}

TEST(TrashRestore, ReadsThePathOfAnInfoFile)
{
    EXPECT_EQ(trashInfoPath("[Trash Info]\nPath=/a%20b/c%FF\nDeletionDate=x\n"), QByteArray("/a b/c\xff"));
    EXPECT_EQ(trashInfoPath("[Trash Info]\r\nPath=rel/x\r\n"), QByteArray("rel/x"));
    EXPECT_EQ(trashInfoPath("[Other]\nPath=/a\n"), std::nullopt);
    EXPECT_EQ(trashInfoPath("Path=/a\n"), std::nullopt);
}

}  // namespace tc::trash_restore_test
