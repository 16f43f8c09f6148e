#include "core/reports.h"
#include "platform/clock.h"
#include "storage/volumes/volume_store.h"
#include "tests/support/manual_clock.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <map>
#include <mutex>

namespace tc {
namespace {

constexpr const char* kTable = "22 1 0:21 / /proc rw,nosuid - proc proc rw\n"
                               "25 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                               "30 25 8:17 / /media/ann/My\\040Disk rw,nosuid master:2 - exfat /dev/sdb1 rw\n"
                               "31 25 8:33 / /mnt/backup ro,relatime - ext4 /dev/sdc1 rw\n"
                               "32 25 0:50 / /mnt/share rw - nfs4 server:/export rw\n"
                               "33 25 0:51 / /run/media/ann/phone rw - fuse.gvfsd ann rw\n"
                               "34 25 8:1 /srv /mnt/bind rw - ext4 /dev/sda1 rw\n"
                               "35 25 8:49 / /home/ann/elsewhere rw - ext4 /dev/sdd1 rw\n"
                               "36 25 8:65 / /mnt/empty rw - ext4 /dev/sde1 rw\n"
                               "37 25 0:60 / /run/user/1000 rw - tmpfs tmpfs rw\n"
                               "38 25 8:81 / /media/ann/alpha rw - fuseblk /dev/sdf1 rw\n"
                               "garbage line\n";

class FakeVolumes final : public VolumeSystem {
public:
    std::optional<QByteArray> table = QByteArray(kTable);
    std::map<QString, FileSystemCapacity> capacities{{"/", {1000, 400, std::nullopt}},
                                                     {"/media/ann/My Disk", {500, 100, std::nullopt}},
                                                     {"/mnt/backup", {300, 300, std::nullopt}},
                                                     {"/mnt/empty", {0, 0, std::nullopt}},
                                                     {"/media/ann/alpha", {50, 5, std::nullopt}},
                                                     {"/mnt/share", {1, 1, std::nullopt}},
                                                     {"/home/ann/elsewhere", {9, 9, std::nullopt}}};
    mutable std::mutex mutex;
    mutable QStringList statted;

    std::optional<QByteArray> mountInfo() const override { return table; }
    std::optional<FileSystemCapacity> capacity(const QString& path) const override
    {
        std::lock_guard lock(mutex);
        statted << path;
        const auto it = capacities.find(path);
        if (it == capacities.end()) return std::nullopt;
        return it->second;
    }
    BlockDeviceFacts deviceFacts(unsigned major, unsigned minor) const override
    {
        BlockDeviceFacts f;
        if (major == 8 && minor == 1) f.uuid = QStringLiteral("ROOT-UUID");
        if (major == 8 && minor == 17) {
            f.uuid = QStringLiteral("DISK-UUID");
            f.label = QStringLiteral("My Disk");
            f.removable = true;
        }
        if (major == 8 && minor == 81) f.label = QStringLiteral("Alpha");
        return f;
    }
};

TEST(MountTableTest, ParsesLinesAndDecodesEscapes)
{
    const auto entries = parseMountInfo(kTable);
    ASSERT_EQ(entries.size(), 11u);
    EXPECT_EQ(entries[2].mountPoint, QStringLiteral("/media/ann/My Disk"));
    EXPECT_EQ(entries[2].major, 8u);
    EXPECT_EQ(entries[2].minor, 17u);
    EXPECT_EQ(entries[2].fsType, QStringLiteral("exfat"));
    EXPECT_EQ(entries[6].root, QStringLiteral("/srv"));
    EXPECT_TRUE(entries[3].mountOptions.contains("ro"));
    EXPECT_EQ(decodeMountField("a\\011b\\134c\\12"), QStringLiteral("a\tb\\c\\12"));
    EXPECT_TRUE(isNetworkFileSystem("fuse.sshfs"));
    EXPECT_FALSE(isNetworkFileSystem("fuseblk"));
    EXPECT_TRUE(isPseudoFileSystem("overlay"));
    EXPECT_FALSE(isVolumeMountPath("/home/ann"));
    EXPECT_TRUE(isVolumeMountPath("/run/media/ann/x"));
    EXPECT_EQ(decodeUdevName("My\\x20Disk\\x2fx\\xZZ\\x2"), QStringLiteral("My Disk/x\\xZZ\\x2"));
    EXPECT_EQ(decodeUdevName("Fotos\\xc3\\xa4"), QStringLiteral("Fotos\u00e4"));
}

TEST(VolumeEnumerationTest, SubvolumesAndOverlayRootsAreVolumes)
{
    struct Case {
        const char* what;
        const char* table;
        QStringList paths;
    };
    const Case cases[] = {
        {"btrfs subvolumes at / and under /mnt; a bind of a folder of one and a second mount of one are not",
         "25 1 0:31 /@ / rw - btrfs /dev/nvme0n1p2 rw,subvol=/@\n"
         "26 25 0:31 /@home /home rw - btrfs /dev/nvme0n1p2 rw,subvol=/@home\n"
         "27 25 0:31 /@/srv /mnt/srv rw - btrfs /dev/nvme0n1p2 rw\n"
         "28 25 0:31 /@snapshots /mnt/snapshots rw - btrfs /dev/nvme0n1p2 rw,subvol=/@snapshots\n"
         "29 25 0:31 /@ /mnt/again rw - btrfs /dev/nvme0n1p2 rw,subvol=/@\n",
         {"/", "/mnt/snapshots"}},
        {"overlay root",
         "25 1 0:40 / / rw - overlay overlay rw,lowerdir=/a,upperdir=/b\n"
         "26 25 0:41 / /mnt/ro rw - overlay overlay rw\n",
         {"/"}},
        {"whole file system and a bind of its folder",
         "25 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
         "26 25 8:1 /srv /mnt/srv rw - ext4 /dev/sda1 rw\n",
         {"/"}},
    };
    for (const Case& c : cases) {
        FakeVolumes system;
        system.table = QByteArray(c.table);
        system.capacities = {{"/", {1000, 400, std::nullopt}},
                             {"/mnt/srv", {1000, 400, std::nullopt}},
                             {"/mnt/snapshots", {1000, 400, std::nullopt}},
                             {"/mnt/again", {1000, 400, std::nullopt}},
                             {"/mnt/ro", {10, 1, std::nullopt}},
                             {"/home", {1000, 400, std::nullopt}}};
        const VolumeEnumeration found = enumerateVolumes(system);
        EXPECT_TRUE(found.succeeded) << c.what;
        QStringList paths;
        for (const VolumeInfo& v : found.volumes) paths << v.path;
        EXPECT_EQ(paths, c.paths) << c.what;
    }
}

TEST(VolumeEnumerationTest, FiltersDerivesAndSorts)
{
    FakeVolumes system;
    const VolumeEnumeration found = enumerateVolumes(system);
    EXPECT_TRUE(found.succeeded);
    ASSERT_EQ(found.volumes.size(), 4u);
    EXPECT_EQ(found.volumes[0].path, QStringLiteral("/"));
    EXPECT_EQ(found.volumes[0].id, QStringLiteral("ROOT-UUID"));
    EXPECT_EQ(found.volumes[0].name, QStringLiteral("/"));
    EXPECT_TRUE(found.volumes[0].isInternal);
    // Then by name, case-insensitively: Alpha, backup, My Disk.
    EXPECT_EQ(found.volumes[1].name, QStringLiteral("Alpha"));
    EXPECT_EQ(found.volumes[1].id, QStringLiteral("/media/ann/alpha"));  // no UUID: the mount path
    EXPECT_EQ(found.volumes[2].name, QStringLiteral("backup"));
    EXPECT_TRUE(found.volumes[2].isReadOnly);
    EXPECT_FALSE(found.volumes[2].isInternal);
    EXPECT_EQ(found.volumes[3].name, QStringLiteral("My Disk"));
    EXPECT_TRUE(found.volumes[3].isRemovable);
    EXPECT_TRUE(found.volumes[3].isEjectable);
    EXPECT_EQ(found.volumes[3].totalBytes, 500);
    EXPECT_EQ(found.volumes[3].freeBytes, 100);
    // Network, pseudo and out-of-place mounts are never statted.
    for (const char* never : {"/mnt/share", "/run/media/ann/phone", "/proc", "/home/ann/elsewhere", "/mnt/bind"})
        EXPECT_FALSE(system.statted.contains(QString::fromLatin1(never))) << never;
}

TEST(VolumeEnumerationTest, UnreadableVolumesAndMissingRoot)
{
    FakeVolumes system;
    system.capacities.erase("/mnt/backup");
    const VolumeEnumeration found = enumerateVolumes(system);
    EXPECT_EQ(found.volumes.size(), 3u);
    EXPECT_EQ(found.unreadableIds, (std::set<QString>{"_mnt_backup"}));
    system.table = QByteArray("31 25 8:33 / /mnt/backup ro - ext4 /dev/sdc1 rw\n");
    EXPECT_FALSE(enumerateVolumes(system).succeeded);
    system.table.reset();
    EXPECT_FALSE(enumerateVolumes(system).succeeded);
}

TEST(VolumeInfoTest, SortIsStableForEqualNamesAndExternalLeavesRootOut)
{
    std::vector<VolumeInfo> v{{"b", "disk", "/mnt/b", false, false, false, false, 1, 0, std::nullopt},
                              {"a", "DISK", "/mnt/a", false, false, false, false, 1, 0, std::nullopt},
                              {"r", "zzz", "/", false, false, false, false, 1, 0, std::nullopt}};
    sortVolumes(v);
    EXPECT_EQ(v[0].id, "r");
    EXPECT_EQ(v[1].id, "b");
    EXPECT_EQ(v[2].id, "a");
    EXPECT_EQ(externalVolumes(v).size(), 2u);  // "/" is left out even when not internal
}

struct VolumeStoreFixture : ::testing::Test {
    test::TempDir dir;
    ReportsFolder reports{dir.path()};
    ManualClock clock{QDateTime(QDate(2025, 6, 1), QTime(12, 0), Qt::UTC)};
    std::shared_ptr<FakeVolumes> system = std::make_shared<FakeVolumes>();

    void touch(const QString& name)
    {
        reports.ensureExists();
        QFile f(dir.file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{}");
    }
};

TEST_F(VolumeStoreFixture, RefreshPublishesWritesAndPrunes)
{
    for (const char* name : {"volume-DISK-UUID.json", "volume-dup-_media_ann_alpha.json", "volume-GONE.json",
                             "volume-dup-GONE.json", "volume-_mnt_backup.json", "storage.json"})
        touch(QString::fromLatin1(name));
    system->capacities.erase("/mnt/backup");  // unreadable this time: its reports stay
    VolumeStore store({system, reports, &clock, false});
    EXPECT_TRUE(store.volumes().empty());
    ASSERT_TRUE(test::pumpUntil([&] { return store.hasRefreshed(); }));
    EXPECT_EQ(store.volumes().size(), 3u);
    EXPECT_EQ(store.volume("DISK-UUID")->name, QStringLiteral("My Disk"));
    EXPECT_FALSE(store.volume("nope"));
    EXPECT_EQ(*store.publishedReportIds(), (std::set<QString>{"ROOT-UUID", "DISK-UUID", "_media_ann_alpha"}));
    EXPECT_EQ(*store.publishedVolumeIds(), (std::set<QString>{"ROOT-UUID", "DISK-UUID", "/media/ann/alpha"}));

    const auto written = readRecord<VolumesReport>(reports, reports.fileURL("volumes"));
    ASSERT_TRUE(written);
    EXPECT_EQ(written->volumes, store.volumes());
    EXPECT_EQ(written->scannedAt, clock.now());
    EXPECT_EQ(written->schemaVersion, 1);

    const QStringList left = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(left, (QStringList{"storage.json", "volume-DISK-UUID.json", "volume-_mnt_backup.json",
                                 "volume-dup-_media_ann_alpha.json", "volumes.json"}));
}

// Whoever reads volumes.json (the developer API's clients) can name what it lists at once: the ids that other
// threads check are set before the file is written, without waiting for the main thread.
TEST_F(VolumeStoreFixture, IdsAreSetBeforeTheListFileIsWritten)
{
    VolumeStore store({system, reports, &clock, false});
    QElapsedTimer waited;
    waited.start();
    // No event loop runs here: the main thread cannot have taken the list yet.
    while (!QFile::exists(reports.fileURL("volumes")) && waited.elapsed() < 10000) QThread::msleep(2);
    ASSERT_TRUE(QFile::exists(reports.fileURL("volumes")));
    EXPECT_FALSE(store.hasRefreshed());
    EXPECT_EQ(*store.publishedVolumeIds(),
              (std::set<QString>{"ROOT-UUID", "DISK-UUID", "/media/ann/alpha", "/mnt/backup"}));
}

TEST_F(VolumeStoreFixture, FailedEnumerationKeepsReportsAndVolumeWhenReadyWaits)
{
    touch("volume-DISK-UUID.json");
    system->table.reset();
    VolumeStore store({system, reports, &clock, false});
    std::optional<std::optional<VolumeInfo>> found;
    auto lookup = [](VolumeStore* s, std::optional<std::optional<VolumeInfo>>* out) -> Task<void> {
        auto task = s->volumeWhenReady(QStringLiteral("DISK-UUID"));
        std::optional<VolumeInfo> v = co_await task;
        *out = v;
    };
    auto handle = spawn(lookup(&store, &found));
    ASSERT_TRUE(test::pumpUntil([&] { return handle.isDone(); }));
    ASSERT_TRUE(found);
    EXPECT_FALSE(*found);  // the list is empty
    EXPECT_TRUE(QFile::exists(dir.file("volume-DISK-UUID.json")));
    EXPECT_FALSE(QFile::exists(dir.file("volumes.json")));
}

TEST_F(VolumeStoreFixture, AnUnreadableMountTableKeepsThePreviousListAndFile)
{
    VolumeStore store({system, reports, &clock, false});
    ASSERT_TRUE(test::pumpUntil([&] { return store.refreshCount() == 1; }));
    const std::vector<VolumeInfo> before = store.volumes();
    ASSERT_EQ(before.size(), 4u);
    const auto written = readRecord<VolumesReport>(reports, reports.fileURL("volumes"));
    ASSERT_TRUE(written);

    for (auto broken : {std::optional<QByteArray>(), std::optional<QByteArray>(QByteArray("garbage\n"))}) {
        system->table = broken;
        clock.advance(std::chrono::seconds(60));
        const quint64 count = store.refreshCount();
        store.refresh();
        ASSERT_TRUE(test::pumpUntil([&] { return store.refreshCount() == count + 1; }));
        EXPECT_EQ(store.volumes(), before);
        EXPECT_EQ(store.publishedVolumeIds()->size(), before.size());
        const auto after = readRecord<VolumesReport>(reports, reports.fileURL("volumes"));
        ASSERT_TRUE(after);
        EXPECT_EQ(after->scannedAt, written->scannedAt);
        EXPECT_EQ(after->volumes, before);
    }
}

}  // namespace
}  // namespace tc
