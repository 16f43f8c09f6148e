#include "lan/device_database_manager.h"
#include "lan/device_db.h"
#include "monitoring/jobs/job_center.h"
#include "platform/clock.h"
#include "tests/support/interface_language.h"
#include "tests/support/manual_clock.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <atomic>
#include <chrono>
#include <thread>

#include <sys/stat.h>

using namespace tc;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// An IEEE-style CSV with `n` distinct assignments (and one repeat).
QByteArray ieeeCSV(int n)
{
    QByteArray csv = "Registry,Assignment,Organization Name,Organization Address\r\n";
    for (int i = 0; i < n; ++i)
        csv +=
            QStringLiteral("MA-L,%1,\"Maker %2, Inc.\",Somewhere\r\n").arg(i, 6, 16, QLatin1Char('0')).arg(i).toUtf8();
    csv += "MA-L,000000,Maker Again,Somewhere\r\n";
    return csv;
}

class DeviceDatabase : public ::testing::Test {
protected:
    void SetUp() override { locations.folder = dir.file(QStringLiteral("data/DeviceDB")); }

    DeviceDatabaseManager& manager()
    {
        if (!manager_) manager_ = std::make_unique<DeviceDatabaseManager>(db, *jobs, clock, locations);
        return *manager_;
    }

    void load()
    {
        TaskHandle<void> handle = manager().loadInBackground();
        ASSERT_TRUE(test::pumpUntil([&] { return handle.isDone(); }));
    }

    void import(const QString& path)
    {
        TaskHandle<void> handle = spawn(manager().importVendorList(path));
        ASSERT_TRUE(test::pumpUntil([&] { return handle.isDone(); }));
    }

    QString folderFile(const char* name) const { return locations.folder + u'/' + QLatin1String(name); }

    test::TempDir dir;
    DeviceDatabaseLocations locations;
    DeviceDB db;
    ManualClock clock{QDateTime(QDate(2026, 1, 5), QTime(12, 0), Qt::UTC)};
    std::shared_ptr<JobCenter> jobs = JobCenter::create(clock);
    std::unique_ptr<DeviceDatabaseManager> manager_;
};

TEST_F(DeviceDatabase, StartsEmpty)
{
    EXPECT_EQ(manager().ouiVendorCount(), 0);
    EXPECT_EQ(manager().ouiUpdatedDate(), QStringLiteral("bundled"));
    EXPECT_EQ(manager().typeRulesVersion(), QStringLiteral("\u2014"));
    EXPECT_FALSE(manager().isUpdatingOUI());
    EXPECT_FALSE(manager().lastUpdateError());
    EXPECT_EQ(DeviceDatabaseManager::ieeeOUIURL().path(), QStringLiteral("/oui/oui.csv"));
}

TEST_F(DeviceDatabase, LoadsTheShippedFilesAsAJob)
{
    load();
    EXPECT_GT(manager().ouiVendorCount(), 30000);
    EXPECT_EQ(manager().ouiUpdatedDate(), QStringLiteral("bundled"));
    EXPECT_EQ(manager().typeRulesVersion(), db.rules().version);
    EXPECT_NE(manager().typeRulesVersion(), QStringLiteral("0"));
    EXPECT_EQ(db.vendorForKey(QStringLiteral("000393")), QStringLiteral("Apple, Inc."));
    ASSERT_EQ(jobs->jobs().size(), 1u);
    EXPECT_EQ(jobs->jobs()[0].kind, JobKind::other);
    EXPECT_EQ(jobs->jobs()[0].title, QStringLiteral("Loading device database"));
    EXPECT_EQ(jobs->jobs()[0].state, JobState::completed);
    const QFile::Permissions groupOrOther =
        QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(QFile(locations.folder).permissions() & groupOrOther, QFile::Permissions());
}

TEST_F(DeviceDatabase, LoadSources)
{
    struct Case {
        const char* name;
        const char* folderList;  // nullptr: no folder oui.txt
        const char* date;        // nullptr: no oui.date
        bool bundled;            // the shipped list exists
        int count;
        const char* label;
    };
    const Case cases[] = {
        {"folder with date", "a1b2c3\tAcme\nd4e5f6\tOther", " 2026-01-05\n", true, 2, "2026-01-05"},
        {"folder without date", "a1b2c3\tAcme", nullptr, true, 1, "updated"},
        {"empty folder list wins over the shipped one", "", "2026-01-05", true, 0, "2026-01-05"},
        {"not UTF-8 falls back to the shipped list", "a1b2c3\t\xff\xfe", nullptr, false, 0, "bundled"},
        {"nothing at all", nullptr, nullptr, false, 0, "bundled"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        manager_.reset();
        jobs = JobCenter::create(clock);
        QDir(locations.folder).removeRecursively();
        QDir().mkpath(locations.folder);
        if (c.folderList) write(folderFile("oui.txt"), c.folderList);
        if (c.date) write(folderFile("oui.date"), c.date);
        locations.bundledVendorList =
            c.bundled ? QStringLiteral(":/devicedb/oui.txt") : dir.file(QStringLiteral("none"));
        load();
        EXPECT_EQ(manager().ouiVendorCount(), c.count);
        EXPECT_EQ(manager().ouiUpdatedDate(), QString::fromLatin1(c.label));
    }
}

TEST_F(DeviceDatabase, InvalidRulesKeepThePreviousOnes)
{
    DeviceTypeRules before;
    before.version = QStringLiteral("kept");
    db.replaceRules(before);
    write(dir.file(QStringLiteral("rules.json")), R"({"version": 2})");
    locations.bundledTypeRules = dir.file(QStringLiteral("rules.json"));
    load();
    EXPECT_EQ(db.rules().version, QStringLiteral("kept"));
    EXPECT_EQ(manager().typeRulesVersion(), QStringLiteral("\u2014"));
}

TEST_F(DeviceDatabase, ImportThresholdCountsDistinctKeys)
{
    write(dir.file(QStringLiteral("small.csv")), ieeeCSV(1000));
    import(dir.file(QStringLiteral("small.csv")));
    EXPECT_EQ(manager().lastUpdateError(), DeviceDatabaseManager::notIEEEListError());
    EXPECT_FALSE(QFile::exists(folderFile("oui.txt")));
    EXPECT_TRUE(db.ouiVendors().isEmpty());
    EXPECT_EQ(manager().ouiVendorCount(), 0);
    EXPECT_FALSE(manager().isUpdatingOUI());

    write(dir.file(QStringLiteral("oui.csv")), ieeeCSV(1001));
    import(dir.file(QStringLiteral("oui.csv")));
    EXPECT_FALSE(manager().lastUpdateError());
    EXPECT_EQ(manager().ouiVendorCount(), 1001);
    EXPECT_EQ(manager().ouiUpdatedDate(), QStringLiteral("2026-01-05 (imported)"));
    EXPECT_EQ(db.vendorForKey(QStringLiteral("0003e8")), QStringLiteral("Maker 1000, Inc."));
    const QByteArray stored = readAll(folderFile("oui.txt"));
    EXPECT_TRUE(stored.startsWith("000000\tMaker 0, Inc.\n000000\tMaker Again\n000001\tMaker 1, Inc.\n"));
    EXPECT_FALSE(stored.endsWith('\n'));
    EXPECT_EQ(readAll(folderFile("oui.date")), QByteArray("2026-01-05"));
    EXPECT_FALSE(manager().isUpdatingOUI());

    // The job, its title and its progress details.
    ASSERT_FALSE(jobs->jobs().empty());
    const Job& job = jobs->jobs().front();
    EXPECT_EQ(job.title, QStringLiteral("Importing vendor database"));
    EXPECT_EQ(job.kind, JobKind::other);
    EXPECT_EQ(job.detail, QStringLiteral("Parsing\u2026"));

    // The next launch reads the imported list with its date.
    manager_.reset();
    DeviceDB fresh;
    DeviceDatabaseManager next(fresh, *jobs, clock, locations);
    TaskHandle<void> handle = next.loadInBackground();
    ASSERT_TRUE(test::pumpUntil([&] { return handle.isDone(); }));
    EXPECT_EQ(next.ouiUpdatedDate(), QStringLiteral("2026-01-05"));
    EXPECT_EQ(next.ouiVendorCount(), 1001);
}

TEST_F(DeviceDatabase, ImportOfOurOwnFormatIsStoredUnchanged)
{
    QByteArray list;
    for (int i = 1100; i > 0; --i)
        list += QStringLiteral("%1\tVendor %2\r\n").arg(i, 6, 16, QLatin1Char('0')).arg(i).toUtf8();
    write(dir.file(QStringLiteral("list.txt")), list);
    import(dir.file(QStringLiteral("list.txt")));
    EXPECT_FALSE(manager().lastUpdateError());
    EXPECT_EQ(manager().ouiVendorCount(), 1100);
    EXPECT_TRUE(readAll(folderFile("oui.txt")) == list);
}

TEST_F(DeviceDatabase, UnreadableImportIsRefused)
{
    write(dir.file(QStringLiteral("empty.csv")), QByteArray());
    write(dir.file(QStringLiteral("header-only.csv")), "Registry,Assignment,Organization Name\n");
    for (const char* name : {"empty.csv", "header-only.csv"}) {  // a missing file: see the test below
        import(dir.file(QString::fromLatin1(name)));
        EXPECT_EQ(manager().lastUpdateError(), DeviceDatabaseManager::unreadableFileError()) << name;
        EXPECT_FALSE(manager().isUpdatingOUI());
    }
}

// Why an import was refused is shown in the interface language (German here).
TEST_F(DeviceDatabase, ARefusedImportIsShownInTheInterfaceLanguage)
{
    const test::InterfaceLanguage german("de");
    QDir().mkpath(dir.file(QStringLiteral("folder.csv")));
    TaskHandle<void> handle = spawn(manager().importVendorList(dir.file(QStringLiteral("folder.csv"))));
    ASSERT_TRUE(test::pumpUntil([&] { return handle.isDone(); }, 10000));
    EXPECT_EQ(manager().lastUpdateError(),
              QStringLiteral("Das ist keine reguläre Datei. Wählen Sie die heruntergeladene Datei oui.csv."));
}

// Only a regular file of bounded size is read, without blocking: a FIFO (no writer: a blocking open would hang the
// job and every later import) and a 65 MB file are refused at once, each saying why, a missing file names the
// system's reason, a cancelled import says so; after each the next import works.
TEST_F(DeviceDatabase, ImportRefusesFifosAndOversizedFilesSaysWhyAndStaysUsable)
{
    const QString fifo = dir.file(QStringLiteral("pipe.csv"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString large = dir.file(QStringLiteral("large.csv"));
    {
        QFile f(large);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(ieeeCSV(1200));
        ASSERT_TRUE(f.resize(DeviceDatabaseManager::kMaxImportBytes + 1));  // sparse: no disk used
    }
    write(dir.file(QStringLiteral("oui.csv")), ieeeCSV(1200));
    QDir().mkpath(dir.file(QStringLiteral("folder.csv")));
    struct Case {
        const char* name;
        QString error;
    } cases[] = {
        {"pipe.csv", DeviceDatabaseManager::notRegularFileError()},
        {"folder.csv", DeviceDatabaseManager::notRegularFileError()},
        {"large.csv", DeviceDatabaseManager::tooLargeError()},
        {"missing.csv", DeviceDatabaseManager::unreadableFileError() + QStringLiteral(" (No such file or directory)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TaskHandle<void> handle = spawn(manager().importVendorList(dir.file(QString::fromLatin1(c.name))));
        ASSERT_TRUE(test::pumpUntil([&] { return handle.isDone(); }, 10000));
        EXPECT_EQ(manager().lastUpdateError(), c.error);
        EXPECT_FALSE(manager().isUpdatingOUI());
        EXPECT_EQ(manager().ouiVendorCount(), 0);
        import(dir.file(QStringLiteral("oui.csv")));  // the next import is possible and works
        EXPECT_FALSE(manager().lastUpdateError());
        EXPECT_EQ(manager().ouiVendorCount(), 1200);
        manager_.reset();
    }

    // Cancel is honoured: a cancelled import (here while it waits for its lane behind another job of its kind)
    // reads nothing into the list, says so, and the next one works.
    std::atomic<bool> release{false};
    TaskHandle<void> blocker = spawn([](JobCenter* center, std::atomic<bool>* go) -> Task<void> {
        co_await center->runBoolJob(JobKind::other, QStringLiteral("blocker"), [go](const ProgressHandle&,
                                                                                     const CancelProbe&) {
            while (!go->load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return true;
        });
    }(jobs.get(), &release));
    TaskHandle<void> cancelled = spawn(manager().importVendorList(dir.file(QStringLiteral("oui.csv"))));
    const auto importJob = [&]() -> std::optional<QUuid> {
        for (const Job& j : jobs->jobs())
            if (j.title == QStringLiteral("Importing vendor database") && j.isActive()) return j.id;
        return std::nullopt;
    };
    ASSERT_TRUE(test::pumpUntil([&] { return importJob().has_value(); }, 10000));
    jobs->cancel(*importJob());
    release = true;
    ASSERT_TRUE(test::pumpUntil([&] { return cancelled.isDone() && blocker.isDone(); }, 10000));
    EXPECT_EQ(manager().lastUpdateError(), DeviceDatabaseManager::cancelledError());
    EXPECT_EQ(manager().ouiVendorCount(), 0);
    EXPECT_FALSE(manager().isUpdatingOUI());
    import(dir.file(QStringLiteral("oui.csv")));
    EXPECT_FALSE(manager().lastUpdateError());
    EXPECT_EQ(manager().ouiVendorCount(), 1200);
}

TEST_F(DeviceDatabase, SecondImportWhileOneRunsDoesNothing)
{
    write(dir.file(QStringLiteral("a.csv")), ieeeCSV(1200));
    write(dir.file(QStringLiteral("b.csv")), ieeeCSV(1500));
    TaskHandle<void> first = spawn(manager().importVendorList(dir.file(QStringLiteral("a.csv"))));
    TaskHandle<void> second = spawn(manager().importVendorList(dir.file(QStringLiteral("b.csv"))));
    ASSERT_TRUE(test::pumpUntil([&] { return first.isDone() && second.isDone(); }));
    EXPECT_EQ(manager().ouiVendorCount(), 1200);
    EXPECT_EQ(jobs->jobs().size(), 1u);
}

// A failed save must not look like success: the list stays installed for this run, and the user is told.
TEST_F(DeviceDatabase, FailedSaveIsReported)
{
    QDir().mkpath(dir.path() + QStringLiteral("/data"));
    write(locations.folder, "a file where the folder belongs");
    write(dir.file(QStringLiteral("oui.csv")), ieeeCSV(1001));
    import(dir.file(QStringLiteral("oui.csv")));
    EXPECT_EQ(manager().lastUpdateError(), DeviceDatabaseManager::notSavedError());
    EXPECT_EQ(manager().ouiVendorCount(), 1001);
    EXPECT_EQ(manager().ouiUpdatedDate(), QStringLiteral("2026-01-05 (imported)"));
    EXPECT_EQ(db.ouiVendors().size(), 1001);
    EXPECT_FALSE(manager().isUpdatingOUI());
}

}  // namespace
