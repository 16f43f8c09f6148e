#include "ui/screens/privacy/privacy_model.h"

#include "core/l10n.h"
#include "core/permissions/permission_platform.h"
#include "core/privacy/privacy_platform.h"
#include "core/privacy/tcc_database_reader.h"
#include "tests/support/fake_workspace.h"
#include "tests/support/fixed_privacy_platform.h"
#include "tests/support/test_support.h"
#include "tests/telemetry/fixture_tree.h"
#include "core/security/host_firewall.h"
#include "core/security/linux_security_checks.h"

#include <QDir>
#include <QFile>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <atomic>

namespace tc {
namespace {

using Service = TCCDatabaseReader::Service;

struct Grant {
    QString client;
    Service service;
    int auth = 2;  // 2 allowed, 0 denied
};

void makeDatabase(const QString& path, const std::vector<Grant>& grants)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE access (service TEXT NOT NULL, client TEXT, auth_value INTEGER NOT NULL, "
                           "last_modified INTEGER)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO access VALUES (?, ?, ?, 1)", -1, &stmt, nullptr), SQLITE_OK);
    for (const Grant& g : grants) {
        const QByteArray service = TCCDatabaseReader::rawValue(g.service).toUtf8();
        const QByteArray client = g.client.toUtf8();
        sqlite3_bind_text(stmt, 1, service.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 2, client.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(stmt, 3, g.auth);
        ASSERT_EQ(sqlite3_step(stmt), SQLITE_DONE);
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

std::vector<Grant> many(Service service, int n, const char* prefix = "com.example.app")
{
    std::vector<Grant> grants;
    for (int i = 0; i < n; ++i)
        grants.push_back({QStringLiteral("%1%2").arg(QString::fromLatin1(prefix)).arg(i), service});
    return grants;
}

class FixedProbe final : public FullDiskAccessProbe {
public:
    explicit FixedProbe(bool granted) : granted_(granted) {}
    bool probe() const override { return granted_; }

private:
    bool granted_;
};

// Probes over a temporary privacy database, scripted platform answers and fixed security readings (each reading
// counted).
struct PrivacyWorld {
    test::TempDir dir;
    FakeWorkspace workspace;
    std::shared_ptr<FixedPrivacyPlatform> platform = std::make_shared<FixedPrivacyPlatform>();
    ProtectionState disk = ProtectionState::on;
    ProtectionState firewall = ProtectionState::on;
    std::shared_ptr<std::atomic<int>> readings = std::make_shared<std::atomic<int>>(0);
    bool fullDisk = false;

    QString userDb() const { return dir.file(QStringLiteral("user.db")); }
    void database(const std::vector<Grant>& grants) { makeDatabase(userDb(), grants); }

    PrivacyProbes probes() const
    {
        PrivacyProbes p;
        p.platform = platform;
        p.fullDiskAccess = std::make_shared<FixedProbe>(fullDisk);
        p.database = std::make_shared<TCCGrantReader>(
            std::make_shared<TCCDatabaseReader>(userDb(), dir.file(QStringLiteral("system.db")), workspace));
        p.diskEncryption = [disk = disk, readings = readings] {
            ++*readings;
            return disk;
        };
        p.firewall = [firewall = firewall, readings = readings] {
            ++*readings;
            return firewall;
        };
        p.ownPid = 100;
        return p;
    }
};

const PrivacyPermission& permission(const PrivacyResult& r, const char* id)
{
    for (const auto& p : r.permissions) {
        if (p.id == QLatin1String(id)) return p;
    }
    static PrivacyPermission none;
    ADD_FAILURE() << "no permission " << id;
    return none;
}

TEST(PrivacyModel, AuthorizationValuesFollowTheColumns)
{
    using C = AuthorizationColumn;
    using S = PermissionStatus;
    struct Case {
        int value;
        S capture, contacts, calendar;
    } cases[] = {
        {0, S::notDetermined, S::notDetermined, S::notDetermined},
        {1, S::restricted, S::restricted, S::restricted},
        {2, S::denied, S::denied, S::denied},
        {3, S::granted, S::granted, S::granted},
        {4, S::notDetermined, S::limited, S::granted},
        {5, S::notDetermined, S::notDetermined, S::notDetermined},
        {-1, S::notDetermined, S::notDetermined, S::notDetermined},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(statusFromAuthorization(c.value, C::captureOrLocation), c.capture) << c.value;
        EXPECT_EQ(statusFromAuthorization(c.value, C::contactsOrPhotos), c.contacts) << c.value;
        EXPECT_EQ(statusFromAuthorization(c.value, C::calendar), c.calendar) << c.value;
    }
}

TEST(PrivacyModel, BandsAndAddresses)
{
    struct Band {
        qint64 score;
        const char* label;
        PrivacyTint tint;
    } bands[] = {
        {100, "privacy.scoreExcellent", PrivacyTint::success}, {90, "privacy.scoreExcellent", PrivacyTint::success},
        {89, "privacy.scoreGood", PrivacyTint::success},       {80, "privacy.scoreGood", PrivacyTint::success},
        {79, "privacy.scoreGood", PrivacyTint::warning},       {60, "privacy.scoreFair", PrivacyTint::warning},
        {50, "privacy.scoreFair", PrivacyTint::error},         {59, "privacy.scoreFair", PrivacyTint::error},
        {49, "privacy.scorePoor", PrivacyTint::error},         {0, "privacy.scorePoor", PrivacyTint::error}};
    for (const Band& b : bands) {
        EXPECT_EQ(scoreLabel(b.score), L10n::string(QString::fromLatin1(b.label))) << b.score;
        EXPECT_EQ(scoreTint(b.score), b.tint) << b.score;
    }
    const QString pane = QStringLiteral("x-apple.systempreferences:com.apple.preference.security");
    EXPECT_EQ(permissionSettingsAddress(QStringLiteral("fulldisk")), pane + QStringLiteral("?Privacy_AllFiles"));
    EXPECT_EQ(permissionSettingsAddress(QStringLiteral("screenrecording")),
              pane + QStringLiteral("?Privacy_ScreenCapture"));
    EXPECT_EQ(permissionSettingsAddress(QStringLiteral("location")),
              pane + QStringLiteral("?Privacy_LocationServices"));
    EXPECT_EQ(permissionSettingsAddress(QStringLiteral("other")), pane + QStringLiteral("?Privacy"));
    EXPECT_EQ(privacyPaneAddress(QStringLiteral("Camera")), pane + QStringLiteral("?Privacy_Camera"));
    EXPECT_EQ(permissionStatusTint(PermissionStatus::unavailable), PrivacyTint::textSecondary);
    EXPECT_EQ(severityTint(ConcernSeverity::low), PrivacyTint::primary);
}

TEST(PrivacyModel, MissingDatabaseAsOnLinux)
{
    PrivacyWorld world;  // no database file at all
    world.platform->camera = 3;
    world.platform->microphone = 3;
    world.platform->trusted = true;
    world.platform->location = 3;
    const PrivacyResult r = computePrivacy(world.probes());
    EXPECT_FALSE(r.canReadTCC);
    ASSERT_EQ(r.permissions.size(), 9u);
    const PermissionGrants::ReadError notFound{PermissionGrants::ReadError::Kind::databaseNotFound, {}};
    for (const auto& p : r.permissions) {
        EXPECT_TRUE(p.allowedApps.empty() && p.deniedApps.empty()) << p.id.toStdString();
        // The reader's own words, not a request for access the system does not have.
        EXPECT_EQ(p.dataError, notFound.description()) << p.id.toStdString();
    }
    // Camera, microphone, location and accessibility granted: 4 × 5.
    EXPECT_EQ(r.permissionScore, 80);
    ASSERT_EQ(r.concerns.size(), 1u);
    EXPECT_EQ(r.concerns[0].id, QStringLiteral("location-always"));
    EXPECT_EQ(r.exposureScore, 95);
}

TEST(PrivacyModel, UnavailableQuestionsAreNeverDeniedOrNotAsked)
{
    PrivacyWorld world;
    world.fullDisk = true;
    auto probes = world.probes();
    probes.platform = std::make_shared<UnavailablePrivacyPlatform>();
    const PrivacyResult r = computePrivacy(probes);
    for (const auto& p : r.permissions) {
        if (p.id == QLatin1String("fulldisk"))
            EXPECT_EQ(p.status, PermissionStatus::granted);
        else
            EXPECT_EQ(p.status, PermissionStatus::unavailable) << p.id.toStdString();
    }
    // Nothing about other applications' grants was read and the platform answered no status: neither the
    // permissions nor the exposure are scored, and the screen says so.
    EXPECT_FALSE(r.permissionScore);
    EXPECT_FALSE(r.exposureScore);
    EXPECT_EQ(r.privacyScore, r.protectionScore);
    EXPECT_TRUE(r.notChecked.contains(L10n::string(QStringLiteral("privacy.notChecked.permissions"))));
    EXPECT_TRUE(r.concerns.empty());
}

TEST(PrivacyModel, UnreadableDatabaseAsksForAccess)
{
    PrivacyWorld world;
    world.platform->camera = 3;
    world.platform->microphone = 3;
    world.platform->trusted = true;
    world.database(many(Service::camera, 10));
    bool ran = test::runWithFileModesEnforced([&] {
        ASSERT_TRUE(QFile::setPermissions(world.userDb(), QFileDevice::Permissions()));
        const PrivacyResult r = computePrivacy(world.probes());
        EXPECT_FALSE(r.canReadTCC);
        EXPECT_EQ(permission(r, "camera").dataError, L10n::string(QStringLiteral("privacy.requiresFullDiskAccess")));
        EXPECT_EQ(r.permissionScore, 85);  // three granted
        EXPECT_TRUE(r.concerns.empty());
    });
    if (!ran) GTEST_SKIP() << "file modes are not enforced here";
}

TEST(PrivacyModel, ReadableDatabaseConcernsAndPenalties)
{
    struct Case {
        const char* name;
        std::vector<Grant> grants;
        qint64 permissionScore;
        QStringList concernIds;
    };
    auto join = [](std::vector<std::vector<Grant>> parts) {
        std::vector<Grant> all;
        for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    const Case cases[] = {
        {"ten camera apps: capped at 15", many(Service::camera, 10), 85, {QStringLiteral("camera-access")}},
        {"five camera apps: no concern", many(Service::camera, 5), 85, {}},
        {"three accessibility apps", many(Service::accessibility, 3), 91, {}},
        {"four accessibility apps", many(Service::accessibility, 4), 88, {QStringLiteral("accessibility-granted")}},
        {"one app per counted service",
         join({many(Service::camera, 1), many(Service::microphone, 1), many(Service::accessibility, 1),
               many(Service::screenRecording, 1), many(Service::fullDiskAccess, 1)}),
         85,
         {}},
        {"contacts do not count", many(Service::contacts, 9), 100, {}},
        {"denied entries do not count", {{QStringLiteral("com.example.a"), Service::camera, 0}}, 100, {}},
        {"six microphones and six cameras",
         join({many(Service::camera, 6), many(Service::microphone, 6, "org.example.mic")}),
         70,
         {QStringLiteral("camera-access"), QStringLiteral("microphone-access")}},
    };
    for (const Case& c : cases) {
        PrivacyWorld world;
        world.database(c.grants);
        const PrivacyResult r = computePrivacy(world.probes());
        EXPECT_TRUE(r.canReadTCC) << c.name;
        EXPECT_EQ(r.permissionScore, c.permissionScore) << c.name;
        QStringList ids;
        for (const auto& concern : r.concerns) ids.append(concern.id);
        EXPECT_EQ(ids, c.concernIds) << c.name;
    }
}

TEST(PrivacyModel, CameraConcernNamesTheFirstThreeAndTheCount)
{
    PrivacyWorld world;
    world.database(many(Service::camera, 10));
    const PrivacyResult r = computePrivacy(world.probes());
    ASSERT_EQ(r.concerns.size(), 1u);
    const PrivacyConcern& c = r.concerns[0];
    EXPECT_EQ(c.severity, ConcernSeverity::medium);
    EXPECT_EQ(c.description, L10n::format(QStringLiteral("privacy.concernCameraDesc"), {L10n::arg(qint64(10))}));
    EXPECT_EQ(c.affectedApps.size(), 3);
    ASSERT_TRUE(c.action);
    EXPECT_EQ(c.action->address, privacyPaneAddress(QStringLiteral("Camera")));
    EXPECT_EQ(permission(r, "camera").allowedApps.size(), 10u);
    EXPECT_EQ(r.exposureScore, 85);
}

TEST(PrivacyModel, ProtectionFromTheTwoReadings)
{
    using P = ProtectionState;
    struct Case {
        const char* name;
        P disk;
        P firewall;
        std::optional<qint64> protection;
        QStringList recommendations;
    };
    const QString review = QStringLiteral("review");
    const Case cases[] = {
        {"both on", P::on, P::on, 100, {review}},
        {"both off", P::off, P::off, 50, {QStringLiteral("filevault"), QStringLiteral("firewall"), review}},
        {"disk off", P::off, P::on, 75, {QStringLiteral("filevault"), review}},
        // Nothing readable answers: unknown, left out of the score, no recommendation.
        {"both unknown", P::unknown, P::unknown, std::nullopt, {review}},
        {"only the firewall known", P::unknown, P::on, 100, {review}},
    };
    for (const Case& c : cases) {
        PrivacyWorld world;
        world.disk = c.disk;
        world.firewall = c.firewall;
        const PrivacyResult result = computePrivacy(world.probes());
        EXPECT_EQ(result.protectionScore, c.protection) << c.name;
        QStringList ids;
        for (const auto& rec : result.recommendations) ids.append(rec.id);
        EXPECT_EQ(ids, c.recommendations) << c.name;
        EXPECT_EQ(world.readings->load(), 2) << c.name;  // each read once per refresh
    }
}

TEST(PrivacyModel, PrivacyScoreTruncates)
{
    PrivacyWorld world;
    world.platform->location = 0;  // read, so the exposure counts
    PrivacyResult r;
    r.canReadTCC = false;
    r.permissions.resize(3);
    for (auto& p : r.permissions) p.status = PermissionStatus::granted;
    r.concerns.resize(1);
    r.concerns[0].severity = ConcernSeverity::medium;
    calculateScores(world.probes(), r, ProtectionState::on, ProtectionState::off);
    EXPECT_EQ(r.permissionScore, 85);
    EXPECT_EQ(r.exposureScore, 85);
    EXPECT_EQ(r.protectionScore, 75);
    EXPECT_EQ(r.privacyScore, 81);
    // A high concern weighs 30 though no rule makes one.
    r.concerns[0].severity = ConcernSeverity::high;
    calculateScores(world.probes(), r, ProtectionState::on, ProtectionState::on);
    EXPECT_EQ(r.exposureScore, 70);
}

// The desktop portal's permission store as the privacy model sees it: fixed grants per permission; the others
// are not recorded.
class FixedGrants final : public PermissionGrantReader {
public:
    bool readable = true;
    std::map<Service, std::vector<PermissionGrants::AppEntry>> grants;
    bool checkDatabaseAccess() const override { return readable; }
    PermissionGrants::ReadResult readService(Service service) const override
    {
        PermissionGrants::ReadResult r;
        if (const auto it = grants.find(service); it != grants.end())
            r.apps = it->second;
        else
            r.error = PermissionGrants::ReadError{PermissionGrants::ReadError::Kind::notRecorded, {}};
        return r;
    }
};

// A Linux machine: no permission frameworks, the portal's grants, disk encryption and the firewall read from a
// fixture tree the way the security checks read them.
struct LinuxPrivacyMachine {
    test::FixtureTree tree;
    std::shared_ptr<FixedGrants> grants = std::make_shared<FixedGrants>();

    void encryptedRoot(bool encrypted)
    {
        tree.write("sys/devices/virtual/block/dm-0/dm/uuid", encrypted ? "CRYPT-LUKS2-abc" : "LVM-abc");
        tree.symlink("sys/dev/block/253:0", tree.path("sys/devices/virtual/block/dm-0"));
        tree.write("proc/self/mountinfo", "27 1 253:0 / / rw - ext4 /dev/dm-0 rw\n");
    }
    PrivacyProbes probes() const
    {
        PrivacyProbes p;
        p.platform = std::make_shared<UnavailablePrivacyPlatform>();
        p.fullDiskAccess = std::make_shared<FixedProbe>(true);
        p.database = grants;
        const QString root = tree.path();
        p.diskEncryption = [root] { return protectionOf(readDiskEncryption(root, QStringLiteral("/home/ann")).state); };
        p.firewall = [root] {
            HostFirewallReader::Sources s;
            s.root = root;
            return protectionOf(HostFirewallReader(s).read().state);
        };
        p.ownPid = 100;
        return p;
    }
};

PermissionGrants::AppEntry entry(const QString& name, std::optional<QString> path = std::nullopt, bool allowed = true);

TEST(PrivacyModel, OnLinuxTheScoreCountsOnlyWhatWasRead)
{
    const QString review = QStringLiteral("review");
    struct Case {
        const char* name;
        std::function<void(LinuxPrivacyMachine&)> setUp;
        std::optional<qint64> permission, exposure, protection, privacy;
        QStringList recommendations;
        QStringList notChecked;
    };
    const QString permissions = L10n::string(QStringLiteral("privacy.notChecked.permissions"));
    const QString encryption = L10n::string(QStringLiteral("privacy.notChecked.encryption"));
    const QString firewall = L10n::string(QStringLiteral("privacy.notChecked.firewall"));
    const auto twoCameras = [](LinuxPrivacyMachine& m) {
        m.grants->grants[Service::camera] = {entry(QStringLiteral("Meet"), std::nullopt, true),
                                             entry(QStringLiteral("Chat"), std::nullopt, true),
                                             entry(QStringLiteral("Old"), std::nullopt, false)};
        m.grants->grants[Service::screenRecording] = {};
    };
    const Case cases[] = {
        {"encrypted root and a firewall",
         [&](LinuxPrivacyMachine& m) {
             twoCameras(m);
             m.encryptedRoot(true);
             m.tree.write("etc/ufw/ufw.conf", "ENABLED=yes\n");
         },
         94,
         100,
         100,
         98,
         {review},
         {}},
        {"plain root, no firewall",
         [&](LinuxPrivacyMachine& m) {
             twoCameras(m);
             m.encryptedRoot(false);
         },
         94,
         100,
         50,
         81,
         {QStringLiteral("filevault"), QStringLiteral("firewall"), review},
         {}},
        {"neither protection readable",
         [&](LinuxPrivacyMachine& m) {
             twoCameras(m);
             m.tree.write("usr/sbin/firewalld", "");  // installed, and no bus to ask
         },
         94,
         100,
         std::nullopt,
         97,
         {review},
         {encryption, firewall}},
        {"no permission store",
         [&](LinuxPrivacyMachine& m) {
             m.grants->readable = false;
             m.encryptedRoot(true);
             m.tree.write("etc/ufw/ufw.conf", "ENABLED=yes\n");
         },
         std::nullopt,
         std::nullopt,
         100,
         100,
         {review},
         {permissions}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LinuxPrivacyMachine machine;
        c.setUp(machine);
        const PrivacyResult r = computePrivacy(machine.probes());
        EXPECT_EQ(r.permissionScore, c.permission);
        EXPECT_EQ(r.exposureScore, c.exposure);
        EXPECT_EQ(r.protectionScore, c.protection);
        EXPECT_EQ(r.privacyScore, c.privacy);
        QStringList ids;
        for (const auto& rec : r.recommendations) ids.append(rec.id);
        EXPECT_EQ(ids, c.recommendations);
        EXPECT_EQ(r.notChecked, c.notChecked);
        if (!machine.grants->readable) {
            EXPECT_FALSE(r.canReadTCC);
            EXPECT_EQ(permission(r, "camera").dataError,
                      L10n::string(QStringLiteral("privacy.requiresFullDiskAccess")));
        } else {
            EXPECT_EQ(permission(r, "camera").allowedApps.size(), 2u);
            EXPECT_EQ(
                permission(r, "contacts").dataError,
                (PermissionGrants::ReadError{PermissionGrants::ReadError::Kind::notRecorded, {}}.description()));
        }
    }
    EXPECT_EQ(scoreLabel(std::optional<qint64>()), L10n::string(QStringLiteral("privacy.scoreNotChecked")));
    EXPECT_EQ(notCheckedText({}), QString());
    EXPECT_EQ(
        notCheckedText({encryption, firewall}),
        L10n::format(QStringLiteral("privacy.notChecked"), {L10n::arg(encryption + QStringLiteral(", ") + firewall)}));
}

PermissionGrants::AppEntry entry(const QString& name, std::optional<QString> path, bool allowed)
{
    PermissionGrants::AppEntry e;
    e.displayName = name;
    e.subtitle = path;
    e.isPathBased = path.has_value();
    e.isAllowed = allowed;
    return e;
}

TEST(PrivacyModel, SheetAndCardTexts)
{
    PrivacyPermission p;
    p.status = PermissionStatus::granted;
    EXPECT_EQ(summaryText(p), L10n::string(QStringLiteral("privacy.statusGranted")));
    p.deniedApps = {entry(QStringLiteral("Denied"))};
    EXPECT_EQ(summaryText(p), L10n::string(QStringLiteral("privacy.statusGranted")) + QStringLiteral(" · ") +
                                  L10n::format(QStringLiteral("privacy.countDenied"), {L10n::arg(qint64(1))}));

    const std::vector<PermissionGrants::AppEntry> entries{
        entry(QStringLiteral("Mail Helper")), entry(QStringLiteral("sshd"), QStringLiteral("/usr/sbin/sshd"))};
    struct Filter {
        QString query;
        QStringList names;
    } filters[] = {{QString(), {QStringLiteral("Mail Helper"), QStringLiteral("sshd")}},
                   {QStringLiteral("mail"), {QStringLiteral("Mail Helper")}},
                   {QStringLiteral("/usr/sbin"), {QStringLiteral("sshd")}},
                   {QStringLiteral(" mail"), {}},  // used as typed, not trimmed
                   {QStringLiteral("zzz"), {}}};
    for (const Filter& f : filters) {
        QStringList names;
        for (const auto& e : filterEntries(entries, f.query)) names.append(e.displayName);
        EXPECT_EQ(names, f.names) << f.query.toStdString();
    }
}

TEST(PrivacyModel, IconRowKeepsAllowedFirstAndCountsTheRest)
{
    struct Case {
        int allowed, denied;
        int shown, overflow, shownDenied;
    } cases[] = {{4, 0, 4, 0, 0}, {5, 0, 4, 1, 0}, {3, 3, 4, 2, 1}, {0, 2, 2, 0, 2}, {0, 0, 0, 0, 0}};
    for (const Case& c : cases) {
        PrivacyPermission p;
        for (int i = 0; i < c.allowed; ++i) p.allowedApps.push_back(entry(QStringLiteral("a%1").arg(i)));
        for (int i = 0; i < c.denied; ++i)
            p.deniedApps.push_back(entry(QStringLiteral("d%1").arg(i), std::nullopt, false));
        const IconRow row = iconRow(p);
        EXPECT_EQ(int(row.shown.size()), c.shown);
        EXPECT_EQ(row.overflow, c.overflow);
        EXPECT_EQ(std::count_if(row.shown.begin(), row.shown.end(), [](const auto& e) { return !e.isAllowed; }),
                  c.shownDenied);
    }
}

TEST(PrivacyViewModelTest, PublishesInOrderAndRunsAQueuedRefreshOnce)
{
    PrivacyWorld world;
    world.database(many(Service::camera, 6));
    QStringList opened;
    PrivacyViewModel model(std::make_shared<PrivacyProbes>(world.probes()),
                           [&](const QString& address) { opened.append(address); });
    std::vector<PrivacyViewModel::Field> fields;
    int refreshes = 0;
    QObject::connect(&model, &PrivacyViewModel::fieldPublished,
                     [&](PrivacyViewModel::Field f) { fields.push_back(f); });
    QObject::connect(&model, &PrivacyViewModel::refreshed, [&] { ++refreshes; });

    model.refresh();
    model.refresh();  // while the first runs: waits, then runs once
    model.refresh();
    ASSERT_TRUE(test::pumpUntil([&] { return refreshes == 2 && !model.isRefreshing(); }));
    test::pumpFor(50);
    EXPECT_EQ(refreshes, 2);
    using F = PrivacyViewModel::Field;
    const std::vector<F> once{F::canReadTCC,      F::permissions,   F::concerns,        F::recommendations,
                              F::permissionScore, F::exposureScore, F::protectionScore, F::privacyScore};
    ASSERT_EQ(fields.size(), 16u);
    EXPECT_EQ(std::vector<F>(fields.begin(), fields.begin() + 8), once);
    EXPECT_EQ(world.readings->load(), 4);  // two per refresh

    ASSERT_EQ(model.current().concerns.size(), 1u);
    ASSERT_TRUE(model.current().concerns[0].action);
    model.current().concerns[0].action->handler();
    EXPECT_EQ(opened, QStringList{privacyPaneAddress(QStringLiteral("Camera"))});
}

}  // namespace
}  // namespace tc
