#include "devapi/devapi_actions.h"
#include "devapi/devapi_snapshots.h"
#include "platform/file_identity.h"
#include "tests/devapi/fake_backend.h"
#include "tests/support/mount_namespace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace tc {
namespace {

class ActionsTest : public ::testing::Test {
protected:
    // The bytes a file takes on disk: what a move of it frees.
    static qint64 allocated(const QString& path)
    {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? qint64(st.st_blocks) * 512 : -1;
    }
    QString makeFile(const QString& relative)
    {
        const QString path = backend.home + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("x");
        return path;
    }
    QJsonObject receipt()
    {
        DevAPISnapshots::flushWrites();
        return QJsonDocument::fromJson(backend.readReport(QStringLiteral("cleanup"))).object();
    }

    test::FakeBackend backend;
    DevAPIActions actions{backend};
};

TEST_F(ActionsTest, HandleStartsTheNamedWorkOnly)
{
    backend.setMountedVolumes({QStringLiteral("v1"), QStringLiteral("/"), QStringLiteral("/media/ann/My Disk")});
    struct Case {
        const char* path;
        QStringList calls;
    };
    const Case cases[] = {
        {"/v1/actions/scan/storage", {QStringLiteral("scanStorage")}},
        {"/v1/actions/scan/duplicates", {QStringLiteral("scanDuplicates")}},
        {"/v1/actions/scan/leftovers", {QStringLiteral("scanLeftovers")}},
        {"/v1/actions/scan/workflows", {QStringLiteral("scanWorkflows")}},
        {"/v1/actions/scan/volume/v1", {QStringLiteral("scanVolume:v1")}},
        {"/v1/actions/scan/volume/", {}},
        {"/v1/actions/scan/volume/V1", {}},
        // Mount-path ids in the form the volumes list advertises, and as they are.
        {"/v1/actions/scan/volume/_", {QStringLiteral("scanVolume:/")}},
        {"/v1/actions/scan/volume/_media_ann_My%20Disk", {QStringLiteral("scanVolume:/media/ann/My Disk")}},
        {"/v1/actions/scan/volume//", {QStringLiteral("scanVolume:/")}},
        {"/v1/actions/scan/volume/_media_ann_My Disk", {}},
        // The volume list first, then the two refreshes that run as tasks.
        {"/v1/actions/refresh",
         {QStringLiteral("refreshVolumes"), QStringLiteral("refreshDashboard"), QStringLiteral("refreshNetwork")}},
        {"/v1/actions/refresh/", {}},
        {"/v1/actions/Refresh", {}},
        {"/v1/actions/nothing", {}},
    };
    for (const Case& c : cases) {
        backend.calls.clear();
        actions.handle(QString::fromUtf8(c.path));
        EXPECT_EQ(backend.calls, c.calls) << c.path;
    }
    EXPECT_EQ(actions.handle(QStringLiteral("/v1/actions/scan/volume/zz")),
              QStringLiteral("Unknown volume id 'zz' — list /v1/reports/volumes"));
}

TEST_F(ActionsTest, NothingHappensWithoutADiskReading)
{
    EXPECT_EQ(actions.cleanSafe(), 0);
    DevAPISnapshots::flushWrites();
    EXPECT_FALSE(QFileInfo::exists(backend.reports().fileURL(QStringLiteral("cleanup"))));
}

TEST_F(ActionsTest, OnlyUnsafeGroupsWriteAnEmptyReceiptAtOnce)
{
    const QString dev = makeFile(QStringLiteral("dev/node_modules"));
    backend.groups = std::vector<CleanupTargetGroup>{{false, {{dev, 900'000'000}}}};
    EXPECT_EQ(actions.cleanSafe(), 0);
    EXPECT_FALSE(actions.isCleaning());
    const QJsonObject r = receipt();
    EXPECT_EQ(r.value(QStringLiteral("items")).toArray().size(), 0);
    EXPECT_EQ(r.value(QStringLiteral("bytesFreed")).toInteger(), 0);
    EXPECT_EQ(r.value(QStringLiteral("itemsRemoved")).toInteger(), 0);
    EXPECT_EQ(r.value(QStringLiteral("itemsFailed")).toInteger(), 0);
    EXPECT_EQ(r.value(QStringLiteral("at")).toString(), QStringLiteral("2026-01-31T09:05:00Z"));
    EXPECT_EQ(r.value(QStringLiteral("schemaVersion")).toInt(), 1);
    EXPECT_TRUE(QFileInfo::exists(dev));
}

TEST_F(ActionsTest, SafeCleanupMovesSafeItemsAndRecordsFailures)
{
    const QString big = makeFile(QStringLiteral(".cache/big"));
    const QString missing = backend.home + QStringLiteral("/.cache/gone");
    const QString outside = backend.dir.file(QStringLiteral("outside"));
    QFile(outside).open(QIODevice::WriteOnly);
    const QString escaping = backend.home + QStringLiteral("/../outside");
    backend.groups = std::vector<CleanupTargetGroup>{
        {true, {{big, 200'000'000}, {missing, 50'000'000}}},
        {false, {{makeFile(QStringLiteral("Downloads/a")), 1}}},
        {true, {{outside, 7}, {escaping, 8}, {backend.home, 9}}},
    };
    const qint64 bigBytes = allocated(big);
    EXPECT_EQ(actions.cleanSafe(), 5);
    EXPECT_TRUE(actions.isCleaning());
    ASSERT_TRUE(test::pumpUntil([&] { return !actions.isCleaning(); }));

    const QJsonObject r = receipt();
    const QJsonArray items = r.value(QStringLiteral("items")).toArray();
    ASSERT_EQ(items.size(), 5);
    // The receipt says what went to the Trash as the move measured it, not the scan's 200,000,000.
    EXPECT_EQ(items[0].toObject(), QJsonObject({{QStringLiteral("path"), big},
                                                {QStringLiteral("removed"), true},
                                                {QStringLiteral("sizeBytes"), bigBytes}}));
    EXPECT_EQ(items[1].toObject().value(QStringLiteral("path")).toString(), missing);
    for (int i = 1; i < 5; ++i) {
        EXPECT_FALSE(items[i].toObject().value(QStringLiteral("removed")).toBool()) << i;
        EXPECT_FALSE(items[i].toObject().value(QStringLiteral("reason")).toString().isEmpty()) << i;
    }
    EXPECT_EQ(r.value(QStringLiteral("bytesFreed")).toInteger(), bigBytes);
    EXPECT_EQ(r.value(QStringLiteral("itemsRemoved")).toInteger(), 1);
    EXPECT_EQ(r.value(QStringLiteral("itemsFailed")).toInteger(), 4);
    // Targets outside the home folder (or the home folder itself) are never touched.
    EXPECT_TRUE(QFileInfo::exists(outside));
    EXPECT_TRUE(QFileInfo::exists(backend.home));
    EXPECT_EQ(backend.trashed, QStringList({big}));
    // Keys are written sorted.
    const QByteArray bytes = backend.readReport(QStringLiteral("cleanup"));
    EXPECT_LT(bytes.indexOf("\"at\""), bytes.indexOf("\"bytesFreed\""));
    EXPECT_LT(bytes.indexOf("\"itemsRemoved\""), bytes.indexOf("\"schemaVersion\""));
}

TEST_F(ActionsTest, ASecondCleanupWhileOneRunsDoesNothing)
{
    const QString a = makeFile(QStringLiteral(".cache/a"));
    backend.groups = std::vector<CleanupTargetGroup>{{true, {{a, 20'000'000}}}};
    backend.holdTrash = true;
    EXPECT_EQ(actions.cleanSafe(), 1);
    test::pumpFor(20);
    EXPECT_EQ(actions.cleanSafe(), 0);
    EXPECT_EQ(actions.handle(QStringLiteral("/v1/actions/clean/safe")),
              QStringLiteral("Cleaning 0 safe item(s) to the Trash (reversible)"));
    backend.holdTrash = false;
    ASSERT_TRUE(test::pumpUntil([&] { return !actions.isCleaning(); }));
    const QJsonObject r = receipt();
    EXPECT_EQ(r.value(QStringLiteral("items")).toArray().size(), 1);
    EXPECT_EQ(r.value(QStringLiteral("itemsRemoved")).toInteger(), 1);
    // The disk reading is not renewed: the same item is offered again and comes out as failed.
    EXPECT_EQ(actions.cleanSafe(), 1);
    ASSERT_TRUE(test::pumpUntil([&] { return !actions.isCleaning(); }));
    EXPECT_EQ(receipt().value(QStringLiteral("itemsFailed")).toInteger(), 1);
}

// A target that holds a mount stays where it is and frees nothing; one that is no longer the folder the scan
// measured is refused; each with its reason in the receipt. (A mount of one of the user's own folders is refused
// before the move, as a user's place: see the user places tests.)
TEST_F(ActionsTest, ATargetHoldingAMountOrSwappedSinceTheScanStaysAndFreesNothing)
{
    const QString documents = backend.home + QStringLiteral("/projects");
    makeFile(QStringLiteral("projects/report.odt"));
    const QString holder = backend.home + QStringLiteral("/.cache/Homebrew");
    QDir().mkpath(holder + QStringLiteral("/downloads"));
    makeFile(QStringLiteral(".cache/Homebrew/api.json"));
    const QString swapped = makeFile(QStringLiteral(".cache/pip/wheel"));
    const CleanupTarget swappedTarget{swapped, 5, identityOfPath(QFile::encodeName(swapped))};
    QFile::remove(swapped);
    makeFile(QStringLiteral(".cache/pip/wheel"));  // another file at the scanned path
    const QString plain = makeFile(QStringLiteral(".cache/plain"));
    const qint64 plainBytes = allocated(plain);
    const test::NamespaceRun run = test::runInPrivateMountNamespace([&](QByteArray& out) {
        if (!test::bindMount(documents, holder + QStringLiteral("/downloads"))) return 10;
        const CleanupReport report = DevAPIActions::trashTargets(
            backend, {{holder, 300'000'000, std::nullopt}, swappedTarget, {plain, 9, std::nullopt}});
        out = QJsonDocument(report.toJson()).toJson(QJsonDocument::Compact);
        return 0;
    });
    TC_SKIP_WITHOUT_MOUNT_NAMESPACE(run);
    ASSERT_EQ(run.exitCode, std::optional<int>(0)) << run.output.constData();
    const QJsonObject r = QJsonDocument::fromJson(run.output).object();
    const QJsonArray items = r.value(QStringLiteral("items")).toArray();
    ASSERT_EQ(items.size(), 3);
    EXPECT_FALSE(items[0].toObject().value(QStringLiteral("removed")).toBool());
    EXPECT_TRUE(items[0].toObject().value(QStringLiteral("reason")).toString().contains(QStringLiteral("mounted")));
    EXPECT_FALSE(items[1].toObject().value(QStringLiteral("removed")).toBool());
    EXPECT_TRUE(items[1].toObject().value(QStringLiteral("reason")).toString().contains(QStringLiteral("scanned")));
    EXPECT_TRUE(items[2].toObject().value(QStringLiteral("removed")).toBool());
    // The 300,000,000 that stayed are not counted; what moved counts as the move measured it, not as the scan's 9.
    EXPECT_EQ(r.value(QStringLiteral("bytesFreed")).toInteger(), plainBytes);
    EXPECT_EQ(r.value(QStringLiteral("itemsFailed")).toInteger(), 2);
    EXPECT_TRUE(QFileInfo::exists(documents + QStringLiteral("/report.odt")));
    EXPECT_TRUE(QFileInfo::exists(holder + QStringLiteral("/api.json")));
    EXPECT_TRUE(QFileInfo::exists(swapped));
}

TEST(IsStrictlyInsideTest, Cases)
{
    struct Case {
        const char* path;
        bool inside;
    };
    const Case cases[] = {
        {"/home/u/.cache/x", true}, {"/home/u/a/../b", true},  {"/home/u", false},
        {"/home/u/", false},        {"/home/u/..", false},     {"/home/u2/x", false},
        {"relative/x", false},      {"/home/u/../v/x", false}, {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isStrictlyInside(QString::fromUtf8(c.path), QStringLiteral("/home/u")), c.inside) << c.path;
}

}  // namespace
}  // namespace tc
