#include "fake_permission_store.h"

#include "core/privacy/portal_permission_store.h"
#include "tests/support/fake_workspace.h"
#include "tests/support/private_bus.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <future>

namespace tc {
namespace {

using Service = PermissionGrants::Service;
using Kind = PermissionGrants::ReadError::Kind;

class PortalPermissionStoreTest : public ::testing::Test {
protected:
    test::PrivateBus bus;
    QDBusConnection service = bus.connect(QStringLiteral("tc-permission-store"));
    QDBusConnection client = bus.connect(QStringLiteral("tc-privacy"));
    test::FakePermissionStore store{service};
    FakeWorkspace workspace;
    PortalPermissionStore reader{client, workspace};

    void SetUp() override
    {
        ASSERT_TRUE(bus.ok());
        workspace.addInstalledApplication({"org.example.Meet", QStringLiteral("Meet"), QStringLiteral("meet")});
        store.tables["devices"]["camera"] = {{"org.example.Meet", {"yes"}}, {"org.example.Old", {"no"}}, {"", {"yes"}}};
        store.tables["devices"]["microphone"] = {{"org.example.Meet", {"ask"}}};
        store.tables["location"]["location"] = {{"org.example.Maps", {"EXACT", "1710000000"}},
                                                {"org.example.Game", {"NONE", "0"}}};
        store.tables["screencast"]["restore-token-1"] = {{"org.example.Recorder", {"yes"}}};
        store.tables["screencast"]["restore-token-2"] = {{"org.example.Meet", {"yes"}}};
        store.tables["screenshot"]["screenshot"] = {{"org.example.Recorder", {"no"}}};
    }
    void publish()
    {
        ASSERT_TRUE(service.registerObject(QString::fromLatin1(PortalPermissionStore::kPath), &store,
                                           QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(service.registerService(QString::fromLatin1(PortalPermissionStore::kService)));
    }
    // Runs on a worker while this thread answers for the fake store.
    template <class F> auto onWorker(F work)
    {
        auto pending = std::async(std::launch::async, work);
        EXPECT_TRUE(
            test::pumpUntil([&] { return pending.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        return pending.get();
    }
    QStringList allowed(Service s)
    {
        const auto read = onWorker([&] { return reader.readServiceByAccess(s); });
        EXPECT_FALSE(read.error);
        QStringList ids;
        for (const auto& e : read.allowed) ids << e.bundleIdentifier;
        return ids;
    }
};

TEST_F(PortalPermissionStoreTest, AbsentStoreCannotBeRead)
{
    EXPECT_FALSE(onWorker([&] { return reader.checkDatabaseAccess(); }));
    publish();
    EXPECT_TRUE(onWorker([&] { return reader.checkDatabaseAccess(); }));
}

TEST_F(PortalPermissionStoreTest, GrantsPerPermission)
{
    publish();
    const auto camera = onWorker([&] { return reader.readService(Service::camera); });
    ASSERT_FALSE(camera.error);
    // Sorted by application id; the unsandboxed entry (no id) is not an application.
    ASSERT_EQ(camera.apps.size(), 2u);
    EXPECT_EQ(camera.apps[0].bundleIdentifier, "org.example.Meet");
    EXPECT_EQ(camera.apps[0].displayName, "Meet");  // the installed entry's name
    EXPECT_EQ(camera.apps[0].appIcon, "meet");
    EXPECT_TRUE(camera.apps[0].isAllowed);
    EXPECT_EQ(camera.apps[1].displayName, "Old");  // not installed: the id's last part
    EXPECT_FALSE(camera.apps[1].isAllowed);
    EXPECT_FALSE(camera.apps[1].isPathBased);

    EXPECT_EQ(allowed(Service::microphone), QStringList{});  // "ask" is no grant
    EXPECT_EQ(allowed(Service::location), QStringList{"org.example.Maps"});
    // Screen sharing: any persistent screen-cast grant, whatever the screenshot table says.
    EXPECT_EQ(allowed(Service::screenRecording), (QStringList{"org.example.Meet", "org.example.Recorder"}));

    for (Service s :
         {Service::contacts, Service::calendar, Service::photos, Service::fullDiskAccess, Service::accessibility}) {
        const auto read = onWorker([&] { return reader.readService(s); });
        ASSERT_TRUE(read.error);
        EXPECT_EQ(read.error->kind, Kind::notRecorded);
    }
}

TEST_F(PortalPermissionStoreTest, MissingResourcesAreEmptyAndFailuresAreErrors)
{
    publish();
    store.tables.erase("devices");
    const auto camera = onWorker([&] { return reader.readService(Service::camera); });
    EXPECT_FALSE(camera.error);
    EXPECT_TRUE(camera.apps.empty());

    store.failing.insert("screencast");
    const auto screen = onWorker([&] { return reader.readService(Service::screenRecording); });
    ASSERT_TRUE(screen.error);
    EXPECT_EQ(screen.error->kind, Kind::storeFailed);
    EXPECT_EQ(screen.error->description(), "The permission store did not answer: store broken");
}

}  // namespace
}  // namespace tc
