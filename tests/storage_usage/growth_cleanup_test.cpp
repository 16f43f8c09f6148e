#include "platform/path_text.h"
#include "platform/paths.h"
#include "storage/user_places.h"
#include "storage/growth/growth_cleanup.h"
#include "storage/stores/storage_growth_view_model.h"
#include "tests/storage_usage/usage_test_util.h"
#include "tests/support/interface_language.h"
#include "tests/support/mount_namespace.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <map>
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
    CleanupControl control = [this] {
        CleanupControl c;
        c.start = pathBytes(dir.path());
        return c;
    }();
};

TEST_F(CleanupFixture, MovesEveryEntryAndMeasuresFoldersRecursively)
{
    writeBytes(folder + "/a", 4096);
    writeBytes(folder + "/.hidden", 8192);
    writeBytes(folder + "/sub/x", 4096);
    writeBytes(folder + "/sub/deeper/y", 4096);
    const qint64 subSize = allocated(folder + "/sub/x") + allocated(folder + "/sub/deeper/y");
    const qint64 total = allocated(folder + "/a") + allocated(folder + "/.hidden") + subSize;
    const CleanupOutcome outcome = emptyFolderIntoTrash(folder, trash, control);
    EXPECT_TRUE(outcome.folderUsable);
    EXPECT_TRUE(outcome.trashedAnything);
    ASSERT_EQ(outcome.items.size(), 3u);
    qint64 freed = 0;
    for (const auto& item : outcome.items) {
        EXPECT_TRUE(item.processed());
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

// A folder entry that cannot move as a whole has its children moved one by one: processed only when all of them
// went; moved in part it failed, and the bytes of what did go still count as freed.
TEST_F(CleanupFixture, AFolderThatCannotMoveHasItsChildrenTrashedNeverDeleted)
{
    writeBytes(folder + "/stuck/one", 4096);
    writeBytes(folder + "/stuck/two", 4096);
    writeBytes(folder + "/emptied/one", 4096);
    writeBytes(folder + "/plain", 4096);
    trash.refuse = {folder + "/stuck", folder + "/stuck/two", folder + "/plain", folder + "/emptied"};
    const qint64 one = allocated(folder + "/stuck/one");
    const qint64 emptiedOne = allocated(folder + "/emptied/one");
    const CleanupOutcome outcome = emptyFolderIntoTrash(folder, trash, control);
    ASSERT_EQ(outcome.items.size(), 3u);
    for (const auto& item : outcome.items) {
        if (item.name == "stuck") {
            EXPECT_EQ(item.state, CleanupItemState::failed);  // a partly moved entry is not processed
            EXPECT_EQ(item.sizeBytes, one);
            EXPECT_FALSE(item.reason.isEmpty());
        } else if (item.name == "emptied") {
            EXPECT_EQ(item.state, CleanupItemState::processed);
            EXPECT_EQ(item.sizeBytes, emptiedOne);
        } else {
            EXPECT_EQ(item.state, CleanupItemState::failed);
            EXPECT_FALSE(item.sizeBytes);
        }
    }
    EXPECT_TRUE(QFile::exists(folder + "/stuck/two"));  // left in place, not deleted
    EXPECT_TRUE(QFile::exists(folder + "/plain"));
    const ActionReceipt receipt = makeCleanupReceipt("Clear", outcome, QDateTime::currentDateTimeUtc());
    EXPECT_EQ(receipt.status, ActionReceiptStatus::partialSuccess);
    EXPECT_EQ(receipt.totalImpact.itemsProcessed, 1);
    EXPECT_EQ(receipt.totalImpact.itemsFailed, 2);
    EXPECT_EQ(receipt.totalImpact.bytesFreed, one + emptiedOne);
    EXPECT_EQ(receipt.itemsAffected.size(), 3u);

    trash.refuse.insert(folder + "/stuck/one");
    writeBytes(folder + "/stuck/one", 4096);
    QDir(folder + "/emptied").removeRecursively();
    const ActionReceipt none =
        makeCleanupReceipt("Clear", emptyFolderIntoTrash(folder, trash, control), QDateTime::currentDateTimeUtc());
    EXPECT_EQ(none.status, ActionReceiptStatus::failed);
    EXPECT_FALSE(none.undoAvailable);
    EXPECT_FALSE(none.undoExpiresAt);
}

// Why an entry stayed, and why a scan job failed, read in the interface language (German here).
TEST_F(CleanupFixture, ReasonsAreShownInTheInterfaceLanguage)
{
    const test::InterfaceLanguage german("de");
    writeBytes(folder + "/stuck/one", 4096);
    writeBytes(folder + "/stuck/two", 4096);
    writeBytes(folder + "/plain", 4096);
    trash.refuse = {folder + "/stuck", folder + "/stuck/two", folder + "/plain"};
    const CleanupOutcome outcome = emptyFolderIntoTrash(folder, trash, control);
    std::map<QString, QString> reasons;
    for (const auto& item : outcome.items) reasons[item.name] = item.reason;
    const QString failed = QStringLiteral("Das Objekt konnte nicht in den Papierkorb verschoben werden");
    EXPECT_EQ(reasons["plain"], failed);
    EXPECT_EQ(reasons["stuck"], QStringLiteral("Nur ein Teil davon wurde verschoben: ") + failed);
    EXPECT_EQ(emptyFolderIntoTrash(dir.path() + "/missing", trash, control).folderProblem,
              QStringLiteral("Das Objekt ist nicht mehr vorhanden"));

    DiskUsageReport unread;
    unread.unreadableRoots = std::vector<QString>{QStringLiteral("/home/ann")};
    EXPECT_EQ(jobFailureReason(unread),
              QStringLiteral("/home/ann konnte nicht gelesen werden: Darin wurde nichts gemessen"));
}

// "Clean caches" meets a mount point and a folder holding a mount: both are skipped with their reason, never opened,
// and the mounted files stay where they are (before, the mount point's files were moved one by one).
TEST_F(CleanupFixture, EntriesAtOrAboveAMountAreSkippedNeverEntered)
{
    const QString documents = dir.path() + "/Documents";
    writeBytes(documents + "/report.odt", 4096);
    writeBytes(documents + "/photos/cat.jpg", 8192);
    QDir().mkpath(folder + "/downloads");
    QDir().mkpath(folder + "/holder/scratch");
    writeBytes(folder + "/holder/kept", 4096);
    writeBytes(folder + "/plain", 4096);
    const qint64 plain = allocated(folder + "/plain");
    const test::NamespaceRun run = test::runInPrivateMountNamespace([&](QByteArray& out) {
        if (!test::bindMount(documents, folder + "/downloads") || !test::mountTmpfs(folder + "/holder/scratch"))
            return 10;
        writeBytes(folder + "/holder/scratch/temp", 4096);
        const CleanupOutcome outcome = emptyFolderIntoTrash(folder, trash, control);
        const ActionReceipt receipt = makeCleanupReceipt("Clean caches", outcome, QDateTime::currentDateTimeUtc());
        for (const auto& item : outcome.items)
            out += item.name.toUtf8() + '=' + QByteArray::number(int(item.state)) + ':' +
                   QByteArray::number(item.sizeBytes.value_or(-1)) + ':' + QByteArray::number(!item.reason.isEmpty()) +
                   ' ';
        out += "skipped=" + QByteArray::number(receipt.totalImpact.itemsSkipped) +
               " failed=" + QByteArray::number(receipt.totalImpact.itemsFailed) +
               " freed=" + QByteArray::number(receipt.totalImpact.bytesFreed) +
               " status=" + QByteArray::number(int(receipt.status)) +
               " scratch=" + QByteArray::number(QFile::exists(folder + "/holder/scratch/temp"));
        return 0;
    });
    TC_SKIP_WITHOUT_MOUNT_NAMESPACE(run);
    ASSERT_EQ(run.exitCode, std::optional<int>(0)) << run.output.constData();
    const QByteArray skipped = QByteArray::number(int(CleanupItemState::skipped));
    EXPECT_TRUE(run.output.contains("downloads=" + skipped + ":-1:1 ")) << run.output.constData();
    EXPECT_TRUE(run.output.contains("holder=" + skipped + ":-1:1 ")) << run.output.constData();
    EXPECT_TRUE(run.output.contains("plain=" + QByteArray::number(int(CleanupItemState::processed)) + ':' +
                                    QByteArray::number(plain) + ":0 "))
        << run.output.constData();
    EXPECT_TRUE(run.output.contains("skipped=2 failed=0 freed=" + QByteArray::number(plain) + " status=" +
                                    QByteArray::number(int(ActionReceiptStatus::partialSuccess)) + " scratch=1"))
        << run.output.constData();
    // Outside the namespace: Documents whole, the holder whole, only the plain file in the Trash.
    EXPECT_TRUE(QFile::exists(documents + "/report.odt"));
    EXPECT_TRUE(QFile::exists(documents + "/photos/cat.jpg"));
    EXPECT_TRUE(QFile::exists(folder + "/holder/kept"));
    EXPECT_EQ(QDir(dir.path() + "/trash").entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"1"});
    EXPECT_FALSE(QFile::exists(folder + "/plain"));
}

TEST_F(CleanupFixture, ACancelStopsBeforeTheNextEntryAndSaysWhatMoved)
{
    for (const char* name : {"a", "b", "c"}) writeBytes(folder + "/" + name, 4096);
    std::vector<std::pair<qint64, qint64>> steps;
    CleanupControl stopping = control;
    stopping.progress = [&steps](qint64 done, qint64 total) { steps.emplace_back(done, total); };
    stopping.cancelled = [this] { return !trash.moved.empty(); };
    const CleanupOutcome outcome = emptyFolderIntoTrash(folder, trash, stopping);
    EXPECT_TRUE(outcome.cancelled);
    ASSERT_EQ(outcome.items.size(), 1u);
    EXPECT_TRUE(outcome.items[0].processed());
    EXPECT_EQ(steps, (std::vector<std::pair<qint64, qint64>>{{1, 3}}));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 2);
    const ActionReceipt receipt = makeCleanupReceipt("Clean caches", outcome, QDateTime::currentDateTimeUtc());
    EXPECT_EQ(receipt.status, ActionReceiptStatus::cancelled);
    EXPECT_EQ(receipt.totalImpact.itemsProcessed, 1);
    EXPECT_EQ(receipt.totalImpact.bytesFreed, *outcome.items[0].sizeBytes);
    EXPECT_TRUE(receipt.undoAvailable);
}

TEST_F(CleanupFixture, UnusableFoldersFailAndEmptyOnesSucceed)
{
    const QString real = dir.path() + "/real";
    writeBytes(real + "/keep", 4096);
    ASSERT_EQ(::symlink(QFile::encodeName(real).constData(), QFile::encodeName(folder).constData()), 0);
    writeBytes(dir.path() + "/file", 10);
    for (const QString& path : {folder, dir.path() + "/file", dir.path() + "/missing"}) {
        const CleanupOutcome outcome = emptyFolderIntoTrash(path, trash, control);
        EXPECT_FALSE(outcome.folderUsable) << path.toStdString();
        EXPECT_EQ(makeCleanupReceipt("x", outcome, QDateTime::currentDateTimeUtc()).status,
                  ActionReceiptStatus::failed);
    }
    EXPECT_TRUE(QFile::exists(real + "/keep"));  // a linked folder is never entered
    EXPECT_TRUE(trash.moved.empty());

    QDir().mkpath(dir.path() + "/empty");
    const CleanupOutcome empty = emptyFolderIntoTrash(dir.path() + "/empty", trash, control);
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
    const CleanupOutcome outcome = emptyFolderIntoTrash(folder, system, control);
    ASSERT_EQ(outcome.items.size(), 2u);
    for (const auto& item : outcome.items) EXPECT_TRUE(item.processed()) << item.name.toStdString();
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
    const CleanupOutcome outcome = emptyFolderIntoTrash(folder, trash, control);
    ASSERT_EQ(outcome.items.size(), 1u);
    EXPECT_TRUE(outcome.items[0].processed());
    EXPECT_EQ(pathBytes(outcome.items[0].path), odd);
    ASSERT_TRUE(outcome.items[0].sizeBytes.has_value());
    EXPECT_EQ(*outcome.items[0].sizeBytes, qint64(blob.st_blocks) * 512);
}

TEST_F(CleanupFixture, AFolderWithAControlCharacterIsNotUsable)
{
    writeBytes(folder + "/a", 4096);
    EXPECT_FALSE(emptyFolderIntoTrash(folder + QChar(0) + "/..", trash, control).folderUsable);
    EXPECT_FALSE(emptyFolderIntoTrash(folder + "\n", trash, control).folderUsable);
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

    CleanupControl keeping = control;
    keeping.keep = KeptFolders(UserPlaces(tools));
    const CleanupOutcome outcome = emptyFolderIntoTrash(cache, trash, keeping);
    std::map<QString, std::pair<bool, bool>> byName;  // processed, kept
    for (const auto& item : outcome.items) byName[item.name] = {item.processed(), item.kept};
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
