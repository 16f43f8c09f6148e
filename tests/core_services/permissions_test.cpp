#include "core/logger.h"
#include "core/permissions/permissions_manager.h"
#include "platform/clock.h"
#include "platform/defaults.h"
#include "platform/defaults_codec.h"
#include "tests/support/manual_clock.h"
#include "tests/support/test_support.h"

#include <QDir>

#include <gtest/gtest.h>

#include <atomic>

namespace tc {
namespace {

class SwitchProbe final : public FullDiskAccessProbe {
public:
    bool probe() const override
    {
        ++calls;
        return granted.load();
    }
    std::atomic<bool> granted{false};
    mutable std::atomic<int> calls{0};
};

// Path bookmarks, with switches for failing and stale answers.
class TestBookmarks final : public FolderBookmarks {
public:
    std::variant<QByteArray, Failure> create(const QString& path) const override
    {
        if (failCreate) return Failure{QStringLiteral("create failed")};
        return (QStringLiteral("v2:") + path).toUtf8();
    }
    std::variant<Resolved, Failure> resolve(const QByteArray& data) const override
    {
        const QString text = QString::fromUtf8(data);
        if (text.startsWith("v1:")) return Resolved{text.mid(3), true};  // an old form: stale
        if (text.startsWith("v2:")) return Resolved{text.mid(3), false};
        return Failure{QStringLiteral("bad bookmark")};
    }
    bool startAccess(const QString&) const override { return true; }
    bool failCreate = false;
};

class TestPicker final : public FolderPicker {
public:
    void pickFolder(const Request& request, std::function<void(std::optional<QString>)> completion) override
    {
        requests.push_back(request);
        this->completion = std::move(completion);
    }
    std::vector<Request> requests;
    std::function<void(std::optional<QString>)> completion;
};

class PermissionsTest : public ::testing::Test {
protected:
    PermissionsTest() : defaults(dir.file("config/defaults.json")), logger(QString(), clock)
    {
        QDir().mkpath(dir.file("home/Téléchargements"));
        QDir().mkpath(dir.file("cache"));
    }

    std::shared_ptr<PermissionsManager> make()
    {
        PermissionsManager::Dependencies d;
        d.home = dir.file("home");
        d.cacheHome = dir.file("cache");
        d.dataHome = dir.file("data/");
        d.downloads = dir.file("home/Téléchargements");  // a French desktop's XDG_DOWNLOAD_DIR
        d.defaults = &defaults;
        d.clock = &clock;
        d.logger = &logger;
        d.probe = probe;
        d.bookmarks = bookmarks;
        d.picker = picker;
        auto m = PermissionsManager::create(std::move(d));
        settle(*m);
        return m;
    }
    // Waits until the pass started at creation (or by a pick) has written every row.
    void settle(PermissionsManager& m)
    {
        ASSERT_TRUE(test::pumpUntil([&] {
            if (m.isChecking()) return false;
            for (const auto& p : m.permissions()) {
                if (!p.lastChecked) return false;
            }
            return true;
        }));
    }
    void storeRaw(const QJsonObject& store) { defaults.setRaw(PermissionsManager::bookmarksKey, store); }
    QJsonObject storedObject()
    {
        return defaults.objectValue(PermissionsManager::bookmarksKey).value_or(QJsonObject{});
    }
    std::vector<LogEntry> logs() { return logger.recentLogs(1000); }

    test::TempDir dir;
    ManualClock clock;
    UserDefaults defaults;
    TesmirLogger logger;
    std::shared_ptr<SwitchProbe> probe = std::make_shared<SwitchProbe>();
    std::shared_ptr<TestBookmarks> bookmarks = std::make_shared<TestBookmarks>();
    std::shared_ptr<TestPicker> picker = std::make_shared<TestPicker>();
};

TEST_F(PermissionsTest, FreshInstallTestsEveryRow)
{
    probe->granted = true;
    auto m = make();
    const auto& rows = m->permissions();
    ASSERT_EQ(rows.size(), 5u);
    const QString ids[] = {"downloads", "library_caches", "library_app_support", "developer", "full_disk"};
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(rows[i].id, ids[i]);
    EXPECT_EQ(rows[1].checkMethod.path, dir.file("cache"));
    EXPECT_EQ(rows[2].checkMethod.path, dir.file("data"));  // no trailing slash
    EXPECT_EQ(rows[0].checkMethod.path, dir.file("home/Téléchargements"));
    EXPECT_EQ(rows[3].checkMethod.path, "");  // no fixed place: the folder the user picks
    EXPECT_EQ(rows[4].category, AppPermission::PermissionCategory::privacy);
    EXPECT_TRUE(rows[0].isGranted);  // listable
    EXPECT_TRUE(rows[1].isGranted);
    EXPECT_FALSE(rows[2].isGranted);  // missing
    EXPECT_FALSE(rows[3].isGranted);
    EXPECT_TRUE(rows[4].isGranted);           // probe
    EXPECT_FALSE(m->cachedFullDiskAccess());  // a pass leaves the cache alone
    EXPECT_TRUE(m->grantedFolders().empty());
}

TEST_F(PermissionsTest, PromptCoolDown)
{
    auto m = make();
    EXPECT_FALSE(m->ensureFullDiskAccess("first"));
    EXPECT_TRUE(m->showFullDiskAccessPrompt());
    EXPECT_FALSE(m->ensureFullDiskAccess("second"));
    EXPECT_EQ(m->fullDiskAccessReason(), "second");

    m->dismissFullDiskAccessPrompt();
    EXPECT_FALSE(m->showFullDiskAccessPrompt());
    clock.advance(std::chrono::seconds(599));
    EXPECT_FALSE(m->ensureFullDiskAccess("third"));
    EXPECT_FALSE(m->showFullDiskAccessPrompt());
    EXPECT_EQ(m->fullDiskAccessReason(), "second");
    clock.advance(std::chrono::seconds(1));
    EXPECT_FALSE(m->ensureFullDiskAccess("third"));
    EXPECT_TRUE(m->showFullDiskAccessPrompt());
    EXPECT_EQ(m->fullDiskAccessReason(), "third");
}

TEST_F(PermissionsTest, CachedAnswerHoldsUntilRefresh)
{
    auto m = make();
    EXPECT_FALSE(m->hasFullDiskAccess());
    probe->granted = true;
    EXPECT_FALSE(m->hasFullDiskAccess());  // cached false holds
    EXPECT_FALSE(m->ensureFullDiskAccess("why"));
    EXPECT_TRUE(m->showFullDiskAccessPrompt());
    m->refreshFullDiskAccess();
    EXPECT_TRUE(m->hasFullDiskAccess());
    EXPECT_FALSE(m->showFullDiskAccessPrompt());
    EXPECT_TRUE(m->permissions()[4].isGranted);

    // With access, ensure touches nothing, even inside a cool-down.
    m->dismissFullDiskAccessPrompt();
    EXPECT_TRUE(m->ensureFullDiskAccess("other"));
    EXPECT_EQ(m->fullDiskAccessReason(), "why");
    EXPECT_FALSE(m->showFullDiskAccessPrompt());
}

// "Check Again" probes again: without access the prompt stays (it says what to do), with access it goes; an
// activation does the same.
TEST_F(PermissionsTest, CheckAgainKeepsThePromptUntilAccessIsThere)
{
    auto m = make();
    m->ensureFullDiskAccess("why");
    m->refreshFullDiskAccess();
    EXPECT_TRUE(m->showFullDiskAccessPrompt());

    const int before = probe->calls.load();
    m->checkAgainFromPrompt();
    EXPECT_EQ(probe->calls.load(), before + 1);
    EXPECT_TRUE(m->showFullDiskAccessPrompt());
    m->applicationDidBecomeActive();
    EXPECT_TRUE(m->showFullDiskAccessPrompt());

    probe->granted = true;
    m->checkAgainFromPrompt();
    EXPECT_FALSE(m->showFullDiskAccessPrompt());
    EXPECT_EQ(m->cachedFullDiskAccess(), std::optional<bool>(true));
}

TEST_F(PermissionsTest, FolderRequests)
{
    auto m = make();
    m->requestFolderAccess("full_disk");
    m->requestFolderAccess("nope");
    EXPECT_TRUE(picker->requests.empty());

    m->requestFolderAccess("developer");
    ASSERT_EQ(picker->requests.size(), 1u);
    EXPECT_EQ(picker->requests[0].startFolder, dir.file("home"));
    EXPECT_EQ(picker->requests[0].prompt, "Grant Access");
    EXPECT_EQ(picker->requests[0].title, "Grant Access to Developer");

    picker->completion(std::nullopt);  // cancelled
    test::pumpFor(50);
    EXPECT_TRUE(storedObject().isEmpty());

    // The user picks the folder: the grant lands under that folder and the row is granted by it, also after a
    // restart (from the stored bookmark).
    QDir().mkpath(dir.file("elsewhere"));
    m->requestFolderAccess("developer");
    picker->completion(dir.file("elsewhere"));
    ASSERT_TRUE(test::pumpUntil([&] { return storedObject().contains("developer"); }));
    settle(*m);
    EXPECT_EQ(m->grantedFolders().count(dir.file("elsewhere")), 1u);
    ASSERT_TRUE(test::pumpUntil([&] { return m->permissions()[3].isGranted; }));
    settle(*m);
    auto restarted = make();
    EXPECT_TRUE(restarted->permissions()[3].isGranted);

    // Picking the row's own (unlistable) folder grants it from the bookmark.
    m->requestFolderAccess("library_app_support");
    picker->completion(dir.file("data"));
    ASSERT_TRUE(test::pumpUntil([&] { return m->permissions()[2].isGranted; }));
    settle(*m);  // the re-check pass still runs over the remaining rows; it must end before the fixture goes
}

TEST_F(PermissionsTest, BookmarkStoreKeepsWhatItCannotRead)
{
    QJsonObject store;
    store.insert("downloads", defaults_codec::encodeInlineData(("v2:" + dir.file("home/Downloads")).toUtf8()));
    store.insert("library_caches", QStringLiteral("not bytes"));
    store.insert("developer", defaults_codec::encodeInlineData(QByteArray("garbage")));
    storeRaw(store);

    auto m = make();
    EXPECT_EQ(m->grantedFolders().count(dir.file("home/Downloads")), 1u);
    const auto entries = logs();
    EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [](const LogEntry& e) {
        return e.message == "Failed to resolve bookmark" && e.metadata && e.metadata->at("error") == "bad bookmark";
    }));
    EXPECT_TRUE(std::any_of(entries.begin(), entries.end(),
                            [](const LogEntry& e) { return e.message == "Skipped unreadable bookmark"; }));

    m->saveBookmark(dir.file("cache"), "library_app_support");
    const QJsonObject after = storedObject();
    EXPECT_EQ(after.value("library_caches").toString(), "not bytes");  // untouched
    EXPECT_TRUE(after.contains("downloads"));
    EXPECT_TRUE(after.contains("developer"));
    EXPECT_TRUE(after.contains("library_app_support"));
}

TEST_F(PermissionsTest, BookmarkStoreOfAnotherTypeIsBackedUpBeforeTheFirstSave)
{
    const QJsonValue cases[] = {QJsonValue(QStringLiteral("not a store")), QJsonArray{1, 2},
                                defaults_codec::encodeInlineData(QByteArray("bytes"))};
    for (const QJsonValue& before : cases) {
        defaults.remove(PermissionsManager::bookmarksBackupKey);
        defaults.setRaw(PermissionsManager::bookmarksKey, before);
        auto m = make();
        m->saveBookmark(dir.file("cache"), "library_caches");
        EXPECT_EQ(defaults_codec::canonical(defaults.rawValue(PermissionsManager::bookmarksBackupKey)),
                  defaults_codec::canonical(before));
        EXPECT_TRUE(storedObject().contains("library_caches"));
        settle(*m);
    }
}

TEST_F(PermissionsTest, StaleBookmarkIsRenewedAndCreateFailureLogged)
{
    QJsonObject store;
    store.insert("downloads", defaults_codec::encodeInlineData(("v1:" + dir.file("home/Downloads")).toUtf8()));
    storeRaw(store);
    auto m = make();
    const auto renewed = defaults_codec::decodeInlineData(storedObject().value("downloads"));
    ASSERT_TRUE(renewed);
    EXPECT_TRUE(renewed->startsWith("v2:"));

    bookmarks->failCreate = true;
    m->saveBookmark(dir.file("cache"), "library_caches");
    EXPECT_FALSE(storedObject().contains("library_caches"));
    EXPECT_EQ(m->grantedFolders().count(dir.file("cache")), 0u);
    const auto entries = logs();
    EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [](const LogEntry& e) {
        return e.message == "Failed to create bookmark" && e.level == LogLevel::error && e.category == LogCategory::app;
    }));
}

TEST(FullDiskAccessProbeTest, HomeListing)
{
    test::TempDir home;
    EXPECT_TRUE(HomeListingProbe(home.path()).probe());
    EXPECT_FALSE(HomeListingProbe(home.file("missing")).probe());
}

TEST(PathBookmarksTest, PathRoundTrip)
{
    test::TempDir dir;
    PathBookmarks b;
    const auto data = b.create(dir.path());
    ASSERT_TRUE(std::holds_alternative<QByteArray>(data));
    const auto resolved = b.resolve(std::get<QByteArray>(data));
    ASSERT_TRUE(std::holds_alternative<FolderBookmarks::Resolved>(resolved));
    EXPECT_EQ(std::get<FolderBookmarks::Resolved>(resolved).path, dir.path());
    EXPECT_FALSE(std::get<FolderBookmarks::Resolved>(resolved).isStale);
    EXPECT_TRUE(std::holds_alternative<FolderBookmarks::Failure>(b.resolve(dir.file("gone").toUtf8())));
}

}  // namespace
}  // namespace tc
