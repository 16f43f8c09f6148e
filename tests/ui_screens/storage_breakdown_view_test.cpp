#include "core/l10n.h"
#include "core/logger.h"
#include "monitoring/jobs/job_center.h"
#include "platform/clock.h"
#include "platform/path_text.h"
#include "storage/stores/disk_usage_store.h"
#include "storage/stores/full_disk_access_gate.h"
#include "ui/screens/common/failure_note.h"
#include "ui/screens/storage/storage_breakdown_view.h"

#include "tests/ui_screens/storage_fixtures.h"

#include <QDir>
#include <QFile>
#include <QPushButton>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace tc {
namespace {

class NoAccessGate final : public FullDiskAccessGate {
public:
    std::optional<bool> cached() const override { return true; }
    std::function<bool()> prober() const override
    {
        return [] { return true; };
    }
    void remember(bool) override {}
    bool ensure(const QString& reason) override
    {
        reasons << reason;
        return false;
    }
    QStringList reasons;
};

DiskUsageEntry entry(const QString& path, qint64 size, DiskCategory category = DiskCategory::media)
{
    return {path, path.section('/', -1), size, true, category};
}

struct BreakdownViewFixture : ::testing::Test {
    test::TempDir dir;
    QString home = dir.path() + "/home";
    ReportsFolder reports{dir.path() + "/reports"};
    std::shared_ptr<JobCenter> jobs = JobCenter::create(Clock::system());
    NoAccessGate gate;
    test::FixtureTrash trash{dir.path() + "/Trash"};
    std::unique_ptr<DiskUsageStore> store;

    void makeStore(const std::optional<DiskUsageReport>& saved)
    {
        if (saved) {
            ASSERT_TRUE(reports.write(reports.fileURL("storage"), saved->toJson()));
        }
        DiskUsageStore::Dependencies deps{jobs.get(),
                                          &gate,
                                          reports,
                                          home,
                                          [](const QString&) {
                                              return VolumeSpace{1000, 0, 1000};
                                          },
                                          {},
                                          [](const QString& k) { return k; }};
        store = std::make_unique<DiskUsageStore>(std::move(deps));
        ASSERT_TRUE(test::pumpUntil([&] { return store->isLoaded(); }));
    }
    DiskUsageReport report(int folders, int files)
    {
        DiskUsageReport r;
        r.totalBytes = 10'000'000'000;
        r.freeBytes = 2'000'000'000;
        r.scannedBytes = 6'000'000'000;
        r.categories = {{DiskCategory::media, 4'000'000'000}, {DiskCategory::developer, 2'000'000'000}};
        for (int i = 0; i < folders; ++i) {
            const QString path = home + QStringLiteral("/Folder%1").arg(i);
            QDir().mkpath(path);
            r.topFolders.push_back(entry(path, 1'000'000'000 - i));
        }
        for (int i = 0; i < files; ++i)
            r.topFiles.push_back(entry(home + QStringLiteral("/file%1.bin").arg(i), 500'000'000 - i));
        r.finishedAt = QDateTime::currentDateTimeUtc();
        return r;
    }
    std::unique_ptr<StorageBreakdownView> makeView()
    {
        return std::make_unique<StorageBreakdownView>(BreakdownServices{store.get(), &gate, &trash, nullptr, home});
    }
};

TEST_F(BreakdownViewFixture, EmptyStoreShowsTheEmptyCardAndScans)
{
    makeStore(std::nullopt);
    auto view = makeView();
    EXPECT_EQ(view->headerButton()->text(), L10n::string("storage.breakdown.scan"));
    EXPECT_FALSE(view->findChild<QWidget*>("breakdownEmpty")->isHidden());
    EXPECT_TRUE(view->findChild<QWidget*>("breakdownCategories")->isHidden());
    view->headerButton()->click();
    EXPECT_TRUE(store->isScanning());
    EXPECT_EQ(view->headerButton()->text(), L10n::string("common.cancel"));
    EXPECT_FALSE(view->findChild<QWidget*>("breakdownScanning")->isHidden());
    view->headerButton()->click();  // cancel
    EXPECT_FALSE(store->isScanning());
    EXPECT_TRUE(view->findChild<QWidget*>("breakdownScanning")->isHidden());
}

TEST_F(BreakdownViewFixture, ReportListsExpandIndependently)
{
    makeStore(report(9, 0));
    auto view = makeView();
    EXPECT_EQ(view->headerButton()->text(), L10n::string("storage.breakdown.rescan"));
    EXPECT_FALSE(view->findChild<QWidget*>("breakdownFdaHint")->isHidden());
    EXPECT_EQ(view->bar()->segments().size(), 4u);  // media, developer, systemOther, free
    EXPECT_EQ(view->folderRow(home + "/Folder7") != nullptr, true);
    EXPECT_EQ(view->folderRow(home + "/Folder8"), nullptr);
    auto* toggle = view->findChild<QPushButton*>("breakdownFoldersToggle");
    EXPECT_FALSE(toggle->isHidden());
    EXPECT_TRUE(toggle->text().contains("9"));
    EXPECT_TRUE(view->findChild<QPushButton*>("breakdownFilesToggle")->isHidden());
    toggle->click();
    EXPECT_TRUE(view->showFoldersExpanded());
    EXPECT_FALSE(view->showFilesExpanded());
    EXPECT_NE(view->folderRow(home + "/Folder8"), nullptr);

    view->findChild<QPushButton*>("breakdownFdaButton")->click();
    ASSERT_EQ(gate.reasons.size(), 1);
    // The question is only ever asked when the home folder cannot be listed: its reason says so, and speaks of no
    // folders outside it.
    EXPECT_TRUE(gate.reasons[0].contains("home folder cannot be read")) << gate.reasons[0].toStdString();
    EXPECT_FALSE(gate.reasons[0].contains("outside")) << gate.reasons[0].toStdString();
}

// A move that fails says in the section what failed and why; the entry stays listed, unless the move found it no
// longer there (`gone`); the next attempt takes the note away. `before` breaks the move of Folder1.
void expectFailedMoveExplained(BreakdownViewFixture& f, const std::function<void(const QString& path)>& before,
                               const char* reason, bool gone = false)
{
    f.makeStore(f.report(2, 0));
    auto view = f.makeView();
    const QString path = f.home + "/Folder1";
    EXPECT_TRUE(view->failureNote()->isHidden());
    before(path);
    view->folderRow(path)->trashButton()->click();
    view->trashDialog()->findChild<QPushButton*>("confirm")->click();
    ASSERT_TRUE(test::pumpUntil([&] { return view->pendingMoves() == 0; }));
    EXPECT_FALSE(view->failureNote()->isHidden());
    EXPECT_EQ(view->failureNote()->what(), L10n::format("storage.trashFailed.title", {L10n::arg("Folder1")}));
    EXPECT_EQ(view->failureNote()->why(), L10n::string(reason));
    EXPECT_EQ(f.store->report()->topFolders.size(), gone ? 1u : 2u);
    EXPECT_EQ(view->folderRow(path) == nullptr, gone);

    // The next move starts without the old note; one that works leaves none.
    f.trash.refuse = false;
    view->folderRow(f.home + "/Folder0")->trashButton()->click();
    view->trashDialog()->findChild<QPushButton*>("confirm")->click();
    EXPECT_TRUE(view->failureNote()->isHidden());
    ASSERT_TRUE(test::pumpUntil([&] { return view->pendingMoves() == 0; }));
    EXPECT_TRUE(view->failureNote()->isHidden());
    EXPECT_EQ(f.store->report()->topFolders.size(), gone ? 0u : 1u);
}

TEST_F(BreakdownViewFixture, FailedMoveExplainsATrashThatRefuses)
{
    expectFailedMoveExplained(
        *this, [this](const QString&) { trash.refuse = true; }, "storage.trashFailed.TrashMoveError");
}

TEST_F(BreakdownViewFixture, FailedMoveExplainsAnItemGoneSinceTheScan)
{
    expectFailedMoveExplained(
        *this, [](const QString& path) { QDir(path).removeRecursively(); }, "storage.trashFailed.NoSuchFile", true);
}

TEST_F(BreakdownViewFixture, ConfirmedTrashMovesAndRemovesTheEntry)
{
    makeStore(report(2, 1));
    auto view = makeView();
    const QString path = home + "/Folder1";
    view->folderRow(path)->trashButton()->click();
    ASSERT_TRUE(view->pendingDelete());
    ASSERT_NE(view->trashDialog(), nullptr);
    view->trashDialog()->findChild<QPushButton*>("cancel")->click();
    EXPECT_FALSE(view->pendingDelete());
    EXPECT_TRUE(QFileInfo::exists(path));

    view->folderRow(path)->trashButton()->click();
    view->trashDialog()->findChild<QPushButton*>("confirm")->click();
    EXPECT_FALSE(view->pendingDelete());
    ASSERT_TRUE(test::pumpUntil([&] { return view->pendingMoves() == 0; }));
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(trash.moves.load(), 1);
    EXPECT_EQ(store->report()->topFolders.size(), 1u);
    ASSERT_TRUE(test::pumpUntil([&] { return view->folderRow(path) == nullptr; }));
}

// The lists show the Trash and the settings folders with their sizes, but offer none of them for the Trash.
TEST_F(BreakdownViewFixture, TheTrashAndTheSettingsFoldersAreListedButNeverOffered)
{
    DiskUsageReport r = report(0, 0);
    const QStringList listed{home + "/.local",  home + "/.local/share", home + "/.local/share/Trash",
                             home + "/.config", home + "/.cache",       home + "/.cache/pip",
                             home + "/Videos"};
    for (const QString& path : listed) {
        QDir().mkpath(path);
        r.topFolders.push_back(entry(path, 900'000'000));
    }
    r.topFiles.push_back(entry(home + "/.local/share/Trash/files/old.iso", 800'000'000, DiskCategory::trash));
    makeStore(r);
    auto view = makeView();
    for (const QString& path : listed) {
        EntryRowView* row = view->folderRow(path);
        ASSERT_NE(row, nullptr) << path.toStdString();
        const bool offered = path.endsWith("/pip") || path.endsWith("/Videos");
        EXPECT_EQ(!row->trashButton()->isHidden(), offered) << path.toStdString();
    }
    ASSERT_NE(view->fileRow(home + "/.local/share/Trash/files/old.iso"), nullptr);
    EXPECT_TRUE(view->fileRow(home + "/.local/share/Trash/files/old.iso")->trashButton()->isHidden());
}

// Neither moves: both are logged; the missing file leaves the list (the move found it gone), the home folder stays.
TEST_F(BreakdownViewFixture, MissingPathsAreLoggedAndDroppedProtectedOnesLoggedAndKept)
{
    DiskUsageReport r = report(0, 1);  // the file was never made
    r.topFolders.push_back(entry(home, 9'000'000'000));
    QDir().mkpath(home);
    makeStore(r);
    auto view = makeView();
    for (const QString& path : {home + "/file0.bin", home}) {
        SCOPED_TRACE(path.toStdString());
        EntryRowView* row = path == home ? view->folderRow(path) : view->fileRow(path);
        ASSERT_NE(row, nullptr);
        row->trashButton()->click();
        view->trashDialog()->findChild<QPushButton*>("confirm")->click();
        ASSERT_TRUE(test::pumpUntil([&] { return view->pendingMoves() == 0; }));
    }
    EXPECT_EQ(trash.moves.load(), 0);
    EXPECT_TRUE(QFileInfo::exists(home));
    EXPECT_EQ(store->report()->topFiles.size(), 0u);
    EXPECT_EQ(store->report()->topFolders.size(), 1u);
    int logged = 0;
    for (const LogEntry& e : TesmirLogger::shared().recentLogs(50))
        if (e.message == "Failed to trash item" && e.category == LogCategory::disk) ++logged;
    EXPECT_GE(logged, 2);
}

// A large file whose name is not UTF-8 goes through the scan, storage.json, a reload at the next start and the Move
// to Trash by its own bytes. Decoded with U+FFFD and encoded again it would name its neighbour, which stays.
TEST_F(BreakdownViewFixture, ANameThatIsNotTextIsTrashedByItsOwnBytesAfterAReload)
{
    const QByteArray movies = QFile::encodeName(home + "/Movies");
    const QByteArray odd = movies + "/clip\xff.mov";
    const QByteArray neighbour = movies + "/clip\xef\xbf\xbd.mov";  // "clip\uFFFD.mov"
    ASSERT_TRUE(QDir().mkpath(home + "/Movies"));
    for (const auto& [path, size] : {std::pair(odd, 64 * 1024), std::pair(neighbour, 8 * 1024)}) {
        QFile f;
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(f.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle));
        f.write(QByteArray(size, 'm'));
    }
    DiskScanOptions options;
    options.home = home;
    options.fileThreshold = 32 * 1024;  // the odd file is listed, its neighbour not
    options.systemFolders = {};         // the home alone: nothing of this machine is measured
    const auto makeScanningStore = [&] {
        DiskUsageStore::Dependencies deps{jobs.get(),
                                          &gate,
                                          reports,
                                          home,
                                          [](const QString&) {
                                              return VolumeSpace{1000, 0, 1000};
                                          },
                                          options,
                                          [](const QString& k) { return k; }};
        store = std::make_unique<DiskUsageStore>(std::move(deps));
        ASSERT_TRUE(test::pumpUntil([&] { return store->isLoaded(); }));
    };
    makeScanningStore();
    store->scan();
    ASSERT_TRUE(test::pumpUntil([&] { return !store->isScanning(); }, 20000));
    ASSERT_TRUE(test::pumpUntil([&] { return QFile::exists(reports.fileURL("storage")); }));  // written atomically
    makeScanningStore();  // the next start: the report comes from storage.json
    ASSERT_TRUE(store->report());
    ASSERT_EQ(store->report()->topFiles.size(), 1u);
    const DiskUsageEntry listed = store->report()->topFiles[0];
    EXPECT_EQ(pathBytes(listed.path), odd);
    EXPECT_EQ(pathBytes(listed.name), QByteArray("clip\xff.mov"));

    auto view = makeView();
    ASSERT_NE(view->fileRow(listed.path), nullptr);
    view->fileRow(listed.path)->trashButton()->click();
    ASSERT_NE(view->trashDialog(), nullptr);
    view->trashDialog()->findChild<QPushButton*>("confirm")->click();
    ASSERT_TRUE(test::pumpUntil([&] { return view->pendingMoves() == 0; }));
    EXPECT_EQ(trash.moves.load(), 1);
    struct stat st {};
    EXPECT_NE(::lstat(odd.constData(), &st), 0);
    EXPECT_EQ(::lstat(neighbour.constData(), &st), 0);
    EXPECT_TRUE(store->report()->topFiles.empty());
}

}  // namespace
}  // namespace tc
