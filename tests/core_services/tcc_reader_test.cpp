#include "core/privacy/tcc_database_reader.h"
#include "tests/support/fake_workspace.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>

#include <sqlite3.h>

#include <gtest/gtest.h>
#include <unistd.h>

namespace tc {
namespace {

using Reader = TCCDatabaseReader;

struct Row {
    std::optional<QString> client;
    int auth;
    std::optional<qint64> modified;
    QString service = QStringLiteral("kTCCServiceCamera");
};

// Builds a TCC-shaped database at `path` with the given rows.
void makeDatabase(const QString& path, const std::vector<Row>& rows)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE access (service TEXT NOT NULL, client TEXT, auth_value INTEGER NOT NULL, "
                           "last_modified INTEGER)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO access VALUES (?, ?, ?, ?)", -1, &stmt, nullptr), SQLITE_OK);
    for (const Row& r : rows) {
        const QByteArray service = r.service.toUtf8();
        const QByteArray client = r.client.value_or(QString()).toUtf8();
        sqlite3_bind_text(stmt, 1, service.constData(), -1, SQLITE_TRANSIENT);
        if (r.client)
            sqlite3_bind_text(stmt, 2, client.constData(), -1, SQLITE_TRANSIENT);
        else
            sqlite3_bind_null(stmt, 2);
        sqlite3_bind_int(stmt, 3, r.auth);
        if (r.modified)
            sqlite3_bind_int64(stmt, 4, *r.modified);
        else
            sqlite3_bind_null(stmt, 4);
        ASSERT_EQ(sqlite3_step(stmt), SQLITE_DONE);
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

class TccReaderTest : public ::testing::Test {
protected:
    QString userDb() const { return dir.file("user.db"); }
    QString systemDb() const { return dir.file("system.db"); }
    Reader reader() const { return Reader(userDb(), systemDb(), workspace); }

    test::TempDir dir;
    FakeWorkspace workspace;
};

TEST_F(TccReaderTest, MissingUserDatabaseIsNotFound)
{
    makeDatabase(systemDb(), {{"com.example.App", 2, 1}});
    const auto result = reader().readService(Reader::Service::camera);
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->kind, Reader::ReadError::Kind::databaseNotFound);
    EXPECT_EQ(result.error->description(), "TCC database not found");
    EXPECT_EQ(result.source, Reader::ReadResult::DataSource::unavailable);
    EXPECT_TRUE(result.apps.empty());
}

TEST_F(TccReaderTest, MergesUserThenSystemRows)
{
    makeDatabase(userDb(), {{"com.example.Both", 2, 100},
                            {"com.example.Twice", 0, std::nullopt},
                            {"com.example.Twice", 2, 5},
                            {std::nullopt, 2, 1},
                            {"com.other.Service", 2, 1, "kTCCServiceMicrophone"}});
    makeDatabase(systemDb(), {{"com.example.Both", 0, 1},
                              {"/usr/local/bin/tool", 3, 7},
                              {"/usr/local/bin/tool", 2, 8},
                              {"/Applications/Foo.app/Contents/MacOS/foo", 2, 9}});
    const auto result = reader().readService(Reader::Service::camera);
    EXPECT_FALSE(result.error);
    EXPECT_EQ(result.source, Reader::ReadResult::DataSource::combined);
    ASSERT_EQ(result.apps.size(), 5u);
    // User rows first, in client order; duplicates kept.
    EXPECT_EQ(result.apps[0].bundleIdentifier, "com.example.Both");
    EXPECT_TRUE(result.apps[0].isAllowed);  // the user database wins
    EXPECT_EQ(result.apps[0].lastModified, QDateTime::fromSecsSinceEpoch(100, Qt::UTC));
    EXPECT_EQ(result.apps[1].bundleIdentifier, "com.example.Twice");
    EXPECT_FALSE(result.apps[1].lastModified);
    EXPECT_EQ(result.apps[2].bundleIdentifier, "com.example.Twice");
    // System rows sorted by client; the repeated tool collapses to its first row.
    EXPECT_EQ(result.apps[3].bundleIdentifier, "/Applications/Foo.app/Contents/MacOS/foo");
    EXPECT_EQ(result.apps[3].displayName, "Foo");
    EXPECT_EQ(result.apps[4].bundleIdentifier, "/usr/local/bin/tool");
    EXPECT_EQ(result.apps[4].displayName, "tool");
    EXPECT_EQ(result.apps[4].subtitle, QStringLiteral("/usr/local/bin/tool"));
    EXPECT_TRUE(result.apps[4].isPathBased);
    EXPECT_FALSE(result.apps[4].isAllowed);  // auth 3

    const auto byAccess = reader().readServiceByAccess(Reader::Service::camera);
    EXPECT_EQ(byAccess.allowed.size(), 3u);
    EXPECT_EQ(byAccess.denied.size(), 2u);
    EXPECT_EQ(byAccess.denied.back().bundleIdentifier, "/usr/local/bin/tool");
}

TEST_F(TccReaderTest, SourcesAndEmptyResults)
{
    makeDatabase(userDb(), {});
    auto result = reader().readService(Reader::Service::photos);
    EXPECT_FALSE(result.error);
    EXPECT_EQ(result.source, Reader::ReadResult::DataSource::userDatabase);

    makeDatabase(systemDb(), {});
    result = reader().readService(Reader::Service::photos);
    EXPECT_FALSE(result.error);
    EXPECT_TRUE(result.apps.empty());
    EXPECT_EQ(result.source, Reader::ReadResult::DataSource::combined);
}

TEST_F(TccReaderTest, BrokenDatabasesGiveNoData)
{
    QFile f(userDb());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a database at all, just some text that is long enough to look like a header....");
    f.close();
    const auto result = reader().readService(Reader::Service::camera);
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->kind, Reader::ReadError::Kind::queryFailed);
    EXPECT_EQ(result.error->description(), "Failed to query TCC database: No data retrieved");
}

// A database whose rows cannot all be read (a damaged page part way through) gives no rows rather than some.
TEST_F(TccReaderTest, ADatabaseThatFailsPartWayGivesNoRows)
{
    std::vector<Row> rows;
    for (int i = 0; i < 3000; ++i)
        rows.push_back({QStringLiteral("com.example.App%1").arg(i, 5, 10, QChar('0')), 2, i});
    makeDatabase(userDb(), rows);
    {
        QFile f(userDb());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        const qint64 size = f.size();
        ASSERT_GT(size, 8 * 4096);
        ASSERT_TRUE(f.seek(size - 2 * 4096));  // the last leaves of the table
        f.write(QByteArray(2 * 4096, '\xff'));
    }
    makeDatabase(systemDb(), {{"com.example.System", 2, 1}});
    const auto result = reader().readService(Reader::Service::camera);
    EXPECT_FALSE(result.error);
    EXPECT_EQ(result.source, Reader::ReadResult::DataSource::systemDatabase);
    ASSERT_EQ(result.apps.size(), 1u);
    EXPECT_EQ(result.apps[0].bundleIdentifier, "com.example.System");
}

TEST_F(TccReaderTest, UnreadableUserDatabaseNeedsFullDiskAccess)
{
    makeDatabase(userDb(), {{"com.example.App", 2, 1}});
    QFile::setPermissions(userDb(), QFileDevice::Permissions());
    // Read where the file's mode holds, also when the tests run as root.
    const bool ran = test::runWithFileModesEnforced([&] {
        EXPECT_FALSE(reader().checkDatabaseAccess());
        const auto result = reader().readService(Reader::Service::camera);
        ASSERT_TRUE(result.error);
        EXPECT_EQ(result.error->kind, Reader::ReadError::Kind::fullDiskAccessRequired);
    });
    EXPECT_TRUE(ran);
}

TEST_F(TccReaderTest, NamesAndIconsFromTheWorkspace)
{
    workspace.addInstalledApplication(
        {"org.example.Editor", QStringLiteral("Example Editor"), QStringLiteral("editor")});
    const Reader r = reader();
    EXPECT_EQ(r.clientDisplayName("org.example.Editor"), "Example Editor");
    EXPECT_EQ(r.clientDisplayName("com.example.Tool"), "Tool");
    EXPECT_EQ(r.clientDisplayName("..."), "...");
    EXPECT_EQ(Reader::pathDisplayName("/Library/Frameworks/Kit.framework/Versions/A/kit"), "Kit");
    EXPECT_EQ(Reader::pathDisplayName("/A.app/Contents/B.app/x"), "B");
    EXPECT_EQ(Reader::pathDisplayName("/"), "/");

    makeDatabase(userDb(), {{"org.example.Editor", 2, 1}, {"com.missing.App", 2, 1}});
    const auto result = r.readService(Reader::Service::camera);
    ASSERT_EQ(result.apps.size(), 2u);
    EXPECT_EQ(result.apps[1].appIcon, QStringLiteral("editor"));
    EXPECT_FALSE(result.apps[0].appIcon);
}

TEST_F(TccReaderTest, ServiceTable)
{
    EXPECT_EQ(Reader::allServices().size(), 14u);
    EXPECT_EQ(Reader::rawValue(Reader::Service::contacts), "kTCCServiceAddressBook");
    EXPECT_EQ(Reader::displayName(Reader::Service::inputMonitoring), "Input Monitoring");
    EXPECT_EQ(Reader::serviceFromRawValue("kTCCServiceScreenCapture"), Reader::Service::screenRecording);
    EXPECT_FALSE(Reader::serviceFromRawValue("kTCCServicecamera"));
}

}  // namespace
}  // namespace tc
