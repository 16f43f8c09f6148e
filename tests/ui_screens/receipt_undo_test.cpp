#include "cleanup/engine/quick_win_engine.h"
#include "cleanup/engine/receipt_undo.h"
#include "platform/path_text.h"
#include "storage/growth/growth_cleanup.h"
#include "storage/stores/storage_growth_view_model.h"
#include "tests/support/test_support.h"
#include "ui/screens/storage/storage_model.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

namespace tc {
namespace {

using test::put;
using test::slurp;

ActionReceipt quickWin(const QString& home, QuickWinAction action)
{
    QuickWinServices services;
    services.home = home;
    const QuickWinEngine engine(services);
    QuickWin win;
    win.title = QStringLiteral("Quick win");
    win.action = std::move(action);
    std::optional<ActionReceipt> receipt;
    spawn([](const QuickWinEngine& e, QuickWin w, std::optional<ActionReceipt>& out) -> Task<void> {
        out = co_await e.execute(std::move(w));
    }(engine, win, receipt));
    test::pumpUntil([&] { return receipt.has_value(); }, 20000);
    return receipt.value_or(ActionReceipt{});
}

// Every mover whose receipt offers Undo: the receipt holds where each item went, and its Undo puts all three
// items back byte for byte, leaving no record behind.
TEST(ReceiptUndo, EveryMoversReceiptPutsBackWhatItMoved)
{
    struct Case {
        const char* mover;
        QString folder;  // below the home: the three items are made in it
        std::function<ActionReceipt(const QString& home, const QString& folder, const QStringList& items)> run;
    };
    const std::vector<Case> cases = {
        {"storage groups, items and clean all", ".cache/storage",
         [](const QString& home, const QString&, const QStringList& items) {
             SystemTrash trash;
             std::vector<TrashAttempt> attempts;
             for (const QString& path : items) {
                 CleanableItem item;
                 item.name = QFileInfo(path).fileName();
                 item.path = path;
                 const QByteArray bytes = pathBytes(path);
                 attempts.push_back(
                     trashAttempt(item, trash.moveItemToTrash({bytes, trashStartFor(bytes, pathBytes(home))})));
             }
             return trashReceipt(QStringLiteral("Cleaning Caches"), attempts, QDateTime::currentDateTimeUtc());
         }},
        {"growth suggestion", ".cache/growth",
         [](const QString& home, const QString& folder, const QStringList&) {
             SystemTrash trash;
             CleanupControl control;
             control.start = pathBytes(home);
             return makeCleanupReceipt(QStringLiteral("Clear caches"), emptyFolderIntoTrash(folder, trash, control),
                                       QDateTime::currentDateTimeUtc());
         }},
        {"quick win: move to the Trash", "Downloads/old",
         [](const QString& home, const QString&, const QStringList& items) {
             return quickWin(home, QuickWinAction::moveToTrash(items));
         }},
        {"quick win: clean a cache", ".gradle/caches",
         [](const QString& home, const QString&, const QStringList&) {
             return quickWin(home, QuickWinAction::cleanCache(QStringLiteral("gradle_cache")));
         }},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        const QString home = dir.file("home");
        const QString folder = home + "/" + c.folder;
        const QStringList items = {folder + "/a.bin", folder + "/sub", folder + "/c.txt"};
        put(items[0], QByteArray("\0\1\2\3", 4));
        put(items[1] + "/inner/b", "folder content");
        put(items[2], "third");
        const ActionReceipt receipt = c.run(home, folder, items);
        ASSERT_TRUE(receipt.undoAvailable) << c.mover;
        ASSERT_EQ(receipt.trashed.size(), 3u) << c.mover;
        for (const QString& item : items) ASSERT_FALSE(QFileInfo::exists(item)) << c.mover;
        const ActionReceipt undone = undoTrashMoves(receipt, QDateTime::currentDateTimeUtc());
        EXPECT_EQ(undone.status, ActionReceiptStatus::success) << c.mover;
        EXPECT_EQ(undone.totalImpact.itemsRestored, 3) << c.mover;
        EXPECT_EQ(undone.totalImpact.summaryText(), "3 items put back") << c.mover;
        EXPECT_FALSE(undone.undoAvailable) << c.mover;
        EXPECT_EQ(slurp(items[0]), QByteArray("\0\1\2\3", 4)) << c.mover;
        EXPECT_EQ(slurp(items[1] + "/inner/b"), "folder content") << c.mover;
        EXPECT_EQ(slurp(items[2]), "third") << c.mover;
        for (const TrashedItem& t : receipt.trashed) {
            const QString info = QFile::decodeName(t.record->trashFolder + "/info/" + t.record->entry) + ".trashinfo";
            EXPECT_FALSE(QFileInfo::exists(info)) << c.mover << ": " << info.toStdString();
        }
        // A second Undo has nothing left to put back, and says so for each item.
        const ActionReceipt again = undoTrashMoves(receipt, QDateTime::currentDateTimeUtc());
        EXPECT_EQ(again.status, ActionReceiptStatus::failed) << c.mover;
        ASSERT_EQ(again.itemsAffected.size(), 3u) << c.mover;
        EXPECT_EQ(again.itemsAffected[0].reason, restoreRefusalText(RestoreRefusal::notInTrash)) << c.mover;
    }
}

// A receipt whose moves left no record (a mover that cannot say where an item went) has an Undo that says it
// cannot put anything back, naming the item.
TEST(ReceiptUndo, WithoutARecordTheUndoSaysWhy)
{
    ActionReceipt receipt;
    receipt.actionTitle = QStringLiteral("Clean");
    receipt.undoAvailable = true;
    ActionReceipt undone = undoTrashMoves(receipt, QDateTime::currentDateTimeUtc());
    EXPECT_EQ(undone.status, ActionReceiptStatus::failed);
    ASSERT_EQ(undone.itemsAffected.size(), 1u);
    EXPECT_FALSE(undone.itemsAffected[0].reason->isEmpty());
    receipt.trashed.push_back(TrashedItem{QStringLiteral("cache.db"), std::nullopt});
    undone = undoTrashMoves(receipt, QDateTime::currentDateTimeUtc());
    ASSERT_EQ(undone.itemsAffected.size(), 1u);
    EXPECT_EQ(undone.itemsAffected[0].name, "cache.db");
    EXPECT_EQ(undone.itemsAffected[0].reason, restoreRefusalText(RestoreRefusal::unknown));
}

}  // namespace
}  // namespace tc
