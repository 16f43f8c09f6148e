#include "platform/path_text.h"
#include "platform/paths.h"
#include "storage/user_places.h"
#include "storage/growth/growth_cleanup.h"
#include "storage/stores/storage_growth_view_model.h"
#include "tests/storage_usage/usage_test_util.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>

namespace tc {
namespace {

using test::allocated;
using test::writeBytes;

// Moves items into a folder of its own by rename; paths listed in `refuse` fail.
class FolderTrash final : public TrashMover {
public:
    explicit FolderTrash(QString dir) : dir_(std::move(dir)) { QDir().mkpath(dir_); }
    bool moveToTrash(int parentFd, const QByteArray& parentPath, const QByteArray& name) override
    {
        std::lock_guard lock(mutex_);
        const QString path = QFile::decodeName(parentPath + '/' + name);
        if (refuse.count(path)) return false;
        moved.push_back(path);
        const QByteArray target = QFile::encodeName(dir_ + "/" + QString::number(moved.size()));
        return ::renameat(parentFd, name.constData(), AT_FDCWD, target.constData()) == 0;
    }
    std::set<QString> refuse;
    std::vector<QString> moved;

private:
    QString dir_;
    std::mutex mutex_;
};

struct CleanupFixture : ::testing::Test {
    test::TempDir dir;
    QString folder = dir.path() + "/Caches";
    FolderTrash trash{dir.path() + "/trash"};
};

TEST_F(CleanupFixture, MovesEveryEntryAndMeasuresFoldersRecursively)
{
    writeBytes(folder + "/a", 4096);
    writeBytes(folder + "/.hidden", 8192);
    writeBytes(folder + "/sub/x", 4096);
    writeBytes(folder + "/sub/deeper/y", 4096);
    const qint64 subSize = allocated(folder + "/sub/x") + allocated(folder + "/sub/deeper/y");
    const qint64 total = allocated(folder + "/a") + allocated(folder + "/.hidden") + subSize;
    const CleanupOutcome outcome = emptyFolderIntoTrash(folder, trash);
    EXPECT_TRUE(outcome.folderUsable);
    EXPECT_TRUE(outcome.trashedAnything);
    ASSERT_EQ(outcome.items.size(), 3u);
    qint64 freed = 0;
    for (const auto& item : outcome.items) {
        EXPECT_TRUE(item.processed);
        freed += item.sizeBytes.value_or(-1);
        if (item.name == "sub") {
            EXPECT_EQ(item.sizeBytes, subSize);
        }
    }
    EXPECT_EQ(freed, total);
    EXPECT_TRUE(QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));

    const ActionReceipt receipt = makeCleanupReceipt("Clear", outcome, QDateTime::currentDateTimeUtc());
    EXPECT_EQ(receipt.status, ActionReceiptStatus::success);
    EXPECT_EQ(receipt.totalImpact.bytesFreed, total);
    EXPECT_EQ(receipt.totalImpact.itemsProcessed, 3);
    EXPECT_TRUE(receipt.undoAvailable);
    ASSERT_TRUE(receipt.undoExpiresAt);
    EXPECT_EQ(receipt.executedAt.secsTo(*receipt.undoExpiresAt), 3600);
}

TEST_F(CleanupFixture, AFolderThatCannotMoveHasItsChildrenTrashedNeverDeleted)
{
    writeBytes(folder + "/stuck/one", 4096);
    writeBytes(folder + "/stuck/two", 4096);
    writeBytes(folder + "/plain", 4096);
    trash.refuse = {folder + "/stuck", folder + "/stuck/two", folder + "/plain"};
    const CleanupOutcome outcome = emptyFolderIntoTrash(folder, trash);
    ASSERT_EQ(outcome.items.size(), 2u);
    for (const auto& item : outcome.items) {
        if (item.name == "stuck") {
            EXPECT_TRUE(item.processed);
            EXPECT_EQ(item.sizeBytes, allocated(dir.path() + "/trash/1"));
        } else {
            EXPECT_FALSE(item.processed);
            EXPECT_FALSE(item.sizeBytes);
        }
    }
    EXPECT_TRUE(QFile::exists(folder + "/stuck/two"));  // left in place, not deleted
    EXPECT_TRUE(QFile::exists(folder + "/plain"));
    const ActionReceipt receipt = makeCleanupReceipt("Clear", outcome, QDateTime::currentDateTimeUtc());
    EXPECT_EQ(receipt.status, ActionReceiptStatus::partialSuccess);
    EXPECT_EQ(receipt.totalImpact.itemsFailed, 1);
    EXPECT_EQ(receipt.itemsAffected.size(), 2u);

    trash.refuse.insert(folder + "/stuck/one");
    trash.refuse.insert(folder + "/stuck");
    writeBytes(folder + "/stuck/one", 4096);
    const ActionReceipt none =
        makeCleanupReceipt("Clear", emptyFolderIntoTrash(folder, trash), QDateTime::currentDateTimeUtc());
    EXPECT_EQ(none.status, ActionReceiptStatus::failed);
    EXPECT_FALSE(none.undoAvailable);
    EXPECT_FALSE(none.undoExpiresAt);
}

TEST_F(CleanupFixture, UnusableFoldersFailAndEmptyOnesSucceed)
{
    const QString real = dir.path() + "/real";
    writeBytes(real + "/keep", 4096);
    ASSERT_EQ(::symlink(QFile::encodeName(real).constData(), QFile::encodeName(folder).constData()), 0);
    writeBytes(dir.path() + "/file", 10);
    for (const QString& path : {folder, dir.path() + "/file", dir.path() + "/missing"}) {
        const CleanupOutcome outcome = emptyFolderIntoTrash(path, trash);
        EXPECT_FALSE(outcome.folderUsable) << path.toStdString();
        EXPECT_EQ(makeCleanupReceipt("x", outcome, QDateTime::currentDateTimeUtc()).status,
                  ActionReceiptStatus::failed);
    }
    EXPECT_TRUE(QFile::exists(real + "/keep"));  // a linked folder is never entered
    EXPECT_TRUE(trash.moved.empty());

    QDir().mkpath(dir.path() + "/empty");
    const CleanupOutcome empty = emptyFolderIntoTrash(dir.path() + "/empty", trash);
    const ActionReceipt receipt = makeCleanupReceipt("x", empty, QDateTime::currentDateTimeUtc());
    EXPECT_EQ(receipt.status, ActionReceiptStatus::success);
    EXPECT_TRUE(receipt.itemsAffected.empty());
    EXPECT_FALSE(receipt.undoAvailable);
}

TEST_F(CleanupFixture, TheDesktopTrashTakesNamesThatAreNotValidText)
{
    writeBytes(folder + "/plain", 4096);
    const QByteArray odd = QFile::encodeName(folder) + "/odd\xff\xfe";
    const int fd = ::open(odd.constData(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    SystemTrash system;
    const CleanupOutcome outcome = emptyFolderIntoTrash(folder, system);
    ASSERT_EQ(outcome.items.size(), 2u);
    for (const auto& item : outcome.items) EXPECT_TRUE(item.processed) << item.name.toStdString();
    EXPECT_TRUE(QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    const QByteArray trashed = QFile::encodeName(test::testHome()) + "/.local/share/Trash/files/odd\xff\xfe";
    struct stat st {};
    EXPECT_EQ(::lstat(trashed.constData(), &st), 0);
    ::unlink(trashed.constData());
}

// A folder entry whose name is not UTF-8 is measured by its own bytes: its receipt counts what it held.
TEST_F(CleanupFixture, AFolderWhoseNameIsNotTextCountsWhatItHeld)
{
    ASSERT_TRUE(QDir().mkpath(folder));
    const QByteArray odd = QFile::encodeName(folder) + "/cache\xff";
    ASSERT_EQ(::mkdir(odd.constData(), 0700), 0);
    const int fd = ::open((odd + "/blob").constData(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    const QByteArray data(64 * 1024, 'b');
    ASSERT_EQ(::write(fd, data.constData(), size_t(data.size())), data.size());
    ::fsync(fd);
    struct stat blob {};
    ASSERT_EQ(::fstat(fd, &blob), 0);
    ::close(fd);
    const CleanupOutcome outcome = emptyFolderIntoTrash(folder, trash);
    ASSERT_EQ(outcome.items.size(), 1u);
    EXPECT_TRUE(outcome.items[0].processed);
    EXPECT_EQ(pathBytes(outcome.items[0].path), odd);
    ASSERT_TRUE(outcome.items[0].sizeBytes.has_value());
    EXPECT_EQ(*outcome.items[0].sizeBytes, qint64(blob.st_blocks) * 512);
}

TEST_F(CleanupFixture, AFolderWithAControlCharacterIsNotUsable)
{
    writeBytes(folder + "/a", 4096);
    EXPECT_FALSE(emptyFolderIntoTrash(folder + QChar(0) + "/..", trash).folderUsable);
    EXPECT_FALSE(emptyFolderIntoTrash(folder + "\n", trash).folderUsable);
    EXPECT_TRUE(trash.moved.empty());
}

// The data home, the config home, a user folder and this program's own folder set below the cache folder stay where
// they are when it is emptied, whatever their names; the caches beside them go.
TEST_F(CleanupFixture, TheUsersOwnPlacesInsideTheFolderStayWhereTheyAre)
{
    const QString home = dir.path() + "/home";
    const QString cache = home + "/.cache";
    PathEnvironment xdg;
    xdg.home = home;
    xdg.xdgCacheHome = cache;
    xdg.xdgDataHome = cache + "/share";
    xdg.xdgConfigHome = cache + "/deep/config";
    const ToolEnvironment tools(Paths(xdg), {}, {{"XDG_DOCUMENTS_DIR", cache + "/docs"}});
    writeBytes(cache + "/share/evolution/mail/inbox", 4096);
    writeBytes(cache + "/share/TesmirControl/reports/storage.json", 4096);
    writeBytes(cache + "/deep/config/fish/config.fish", 4096);
    writeBytes(cache + "/docs/letter.odt", 4096);
    writeBytes(cache + "/pip/wheel", 4096);
    writeBytes(cache + "/thumb.png", 4096);

    const CleanupOutcome outcome = emptyFolderIntoTrash(cache, trash, KeptFolders(UserPlaces(tools)));
    std::map<QString, std::pair<bool, bool>> byName;  // processed, kept
    for (const auto& item : outcome.items) byName[item.name] = {item.processed, item.kept};
    EXPECT_EQ(byName, (std::map<QString, std::pair<bool, bool>>{{"deep", {false, true}},
                                                                {"docs", {false, true}},
                                                                {"pip", {true, false}},
                                                                {"share", {false, true}},
                                                                {"thumb.png", {true, false}}}));
    for (const char* kept : {"/share/evolution/mail/inbox", "/share/TesmirControl/reports/storage.json",
                             "/deep/config/fish/config.fish", "/docs/letter.odt"})
        EXPECT_TRUE(QFile::exists(cache + kept)) << kept;
    EXPECT_FALSE(QFile::exists(cache + "/pip"));

    const ActionReceipt receipt = makeCleanupReceipt("Clear", outcome, QDateTime::currentDateTimeUtc());
    EXPECT_EQ(receipt.status, ActionReceiptStatus::success);
    EXPECT_EQ(receipt.totalImpact.itemsProcessed, 2);
    EXPECT_EQ(receipt.totalImpact.itemsSkipped, 3);
    EXPECT_EQ(receipt.totalImpact.itemsFailed, 0);
    for (const ReceiptItem& item : receipt.itemsAffected) {
        if (item.name == "share") {
            EXPECT_EQ(item.status, ReceiptItemStatus::skipped);
        }
    }
}

}  // namespace
}  // namespace tc
