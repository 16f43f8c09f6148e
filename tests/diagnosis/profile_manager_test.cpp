#include "diagnosis/profiles/profile_manager.h"

#include "core/json_coding.h"
#include "core/l10n.h"
#include "diagnosis_test_util.h"
#include "platform/defaults.h"
#include "storage/detected_workflow.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

#include <functional>

namespace tc {
namespace {

QByteArray encodeList(const std::vector<UserProfile>& list)
{
    QJsonArray a;
    for (const auto& p : list) a.append(p.toJson());
    return QJsonDocument(a).toJson(QJsonDocument::Compact);
}

UserProfile customNamed(const QString& id, const QString& name)
{
    UserProfile p = UserProfile::customTemplate();
    p.id = id;
    p.name = name;
    return p;
}

struct ManagerFixture : ::testing::Test {
    test::TempDir dir;
    UserDefaults defaults{dir.file("defaults.json")};
    int currentChanges = 0;
    int listChanges = 0;

    std::unique_ptr<ProfileManager> make()
    {
        auto m = std::make_unique<ProfileManager>(defaults);
        QObject::connect(m.get(), &ProfileManager::currentProfileChanged, [this] { ++currentChanges; });
        QObject::connect(m.get(), &ProfileManager::customProfilesChanged, [this] { ++listChanges; });
        return m;
    }
};

TEST_F(ManagerFixture, FirstLaunchIsGeneralAndWritesNothing)
{
    auto m = make();
    EXPECT_EQ(m->currentProfile(), UserProfile::general());
    EXPECT_TRUE(m->customProfiles().empty());
    EXPECT_FALSE(QFile::exists(dir.file("defaults.json")));
}

TEST_F(ManagerFixture, LegacyProfileUsedOnlyWhenListMissingOrNotArray)
{
    const UserProfile legacy = customNamed("custom", "Mine");
    defaults.setData("customProfile", QJsonDocument(legacy.toJson()).toJson());
    defaults.setString("selectedProfileId", "custom");
    {
        auto m = make();
        ASSERT_EQ(m->customProfiles().size(), 1u);
        EXPECT_EQ(m->currentProfile(), legacy);
        EXPECT_FALSE(defaults.contains("customProfiles"));
    }
    defaults.setData("customProfiles", "not json");
    EXPECT_EQ(make()->customProfiles().size(), 1u);
    defaults.setData("customProfiles", "[]");
    EXPECT_TRUE(make()->customProfiles().empty());
}

TEST_F(ManagerFixture, UndecodableElementIsSkippedLoggedAndBackedUpBeforeSave)
{
    QJsonArray stored;
    stored.append(customNamed("custom-A", "Alpha").toJson());
    QJsonObject broken = customNamed("custom-B", "Secret name").toJson();
    broken.remove("isCustom");
    stored.append(broken);
    stored.append(customNamed("custom-C", "Gamma").toJson());
    const QByteArray original = QJsonDocument(stored).toJson(QJsonDocument::Compact);
    defaults.setData("customProfiles", original);

    auto m = make();
    ASSERT_EQ(m->customProfiles().size(), 2u);
    EXPECT_EQ(m->customProfiles()[1].id, "custom-C");

    const auto warnings = test::logsWithMessage("Skipped unreadable custom profile");
    ASSERT_FALSE(warnings.empty());
    const LogEntry& w = warnings.back();
    EXPECT_EQ(w.level, LogLevel::warning);
    EXPECT_EQ(w.category, LogCategory::profile);
    EXPECT_EQ(test::metadataValue(w, "key"), "customProfiles");
    EXPECT_EQ(test::metadataValue(w, "index"), "1");
    for (const auto& [k, v] : *w.metadata) EXPECT_FALSE(v.contains("Secret"));

    EXPECT_FALSE(defaults.contains("customProfiles.backup"));  // nothing written at load
    m->deleteCustomProfile("custom-A");
    EXPECT_EQ(defaults.dataValue("customProfiles.backup"), original);
    EXPECT_FALSE(test::logsWithMessage("Stored custom profiles copied before replacing them").empty());
    // The list now holds the one readable survivor.
    const auto saved = json::decode(*defaults.dataValue("customProfiles"));
    ASSERT_TRUE(saved && saved->isArray());
    EXPECT_EQ(saved->toArray().size(), 1);

    // A later save does not overwrite the backup with the new list.
    m->deleteCustomProfile("custom-C");
    EXPECT_EQ(defaults.dataValue("customProfiles.backup"), original);
}

TEST_F(ManagerFixture, AStoredListOfAnotherTypeIsBackedUpBeforeTheFirstSave)
{
    const QByteArray large = QByteArray("[") + QByteArray(100 * 1024, 'x');  // kept in a side file
    struct Case {
        const char* name;
        std::function<void(UserDefaults&)> store;
    };
    const Case cases[] = {
        {"text", [](UserDefaults& d) { d.setString("customProfiles", "not a list"); }},
        {"plain array",
         [](UserDefaults& d) {
             d.setArray("customProfiles", QJsonArray{1, 2});
         }},
        {"large bytes", [&](UserDefaults& d) { d.setData("customProfiles", large); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UserDefaults d(dir.file(QString::fromLatin1(c.name) + ".json"));
        c.store(d);
        const QJsonValue before = d.rawValue("customProfiles");
        const std::optional<QByteArray> beforeBytes = d.dataValue("customProfiles");
        {
            ProfileManager m(d);
            m.createCustomProfile(*UserProfile::builtIn("developer"));
        }
        if (beforeBytes) {
            EXPECT_EQ(d.dataValue("customProfiles.backup"), beforeBytes);
        } else {
            EXPECT_EQ(d.rawValue("customProfiles.backup"), before);
        }
        ASSERT_TRUE(d.dataValue("customProfiles"));
        EXPECT_EQ(ProfileManager(d).customProfiles().size(), 1u);
    }
}

TEST_F(ManagerFixture, InitialisationPrefersBuiltInSelectionPrefersCustom)
{
    const UserProfile shadow = customNamed("general", "My general");
    defaults.setData("customProfiles", encodeList({shadow}));
    defaults.setString("selectedProfileId", "general");
    auto m = make();
    EXPECT_EQ(m->currentProfile(), UserProfile::general());
    m->selectProfile(UserProfile::general());
    EXPECT_EQ(m->currentProfile().name, "My general");
}

TEST_F(ManagerFixture, SelectUnknownProfileAndRelaunch)
{
    auto m = make();
    UserProfile stray = customNamed("elsewhere", "Elsewhere");
    m->selectProfile(stray);
    EXPECT_EQ(m->currentProfile(), stray);
    EXPECT_EQ(defaults.stringValue("selectedProfileId"), "elsewhere");
    m->selectProfile(stray);
    EXPECT_EQ(currentChanges, 2);  // every selection publishes
    EXPECT_EQ(make()->currentProfile(), UserProfile::general());
}

TEST_F(ManagerFixture, UpdateCloneDeleteReset)
{
    auto m = make();
    UserProfile other = customNamed("custom-X", "Other");
    other.isCustom = false;
    m->updateCustomProfile(other);
    EXPECT_EQ(m->currentProfile(), UserProfile::general());
    EXPECT_TRUE(m->customProfiles()[0].isCustom);
    EXPECT_EQ(listChanges, 1);
    EXPECT_EQ(currentChanges, 0);
    ASSERT_TRUE(defaults.dataValue("customProfiles"));

    const UserProfile clone = m->createCustomProfile(*UserProfile::builtIn("developer"));
    EXPECT_TRUE(clone.id.startsWith("custom-"));
    EXPECT_EQ(clone.id.size(), 15);
    EXPECT_EQ(clone.id.mid(7), clone.id.mid(7).toUpper());
    EXPECT_EQ(clone.name, "Custom (" + L10n::string("profile.developer.name") + ")");
    EXPECT_EQ(clone.expectedFreeSpaceGB, 25.0);
    EXPECT_EQ(clone.expectedStartupItemCount, 8);
    EXPECT_EQ(m->currentProfile(), clone);
    EXPECT_EQ(defaults.stringValue("selectedProfileId"), clone.id);

    UserProfile bare = other;
    bare.expectedFreeSpaceGB.reset();
    bare.expectedStartupItemCount.reset();
    const UserProfile clone2 = m->createCustomProfile(bare);
    EXPECT_EQ(clone2.expectedFreeSpaceGB, 15.0);
    EXPECT_EQ(clone2.expectedStartupItemCount, 4);

    UserProfile edited = clone2;
    edited.expectedAppCount = 99;
    edited.isCustom = false;
    m->updateCustomProfile(edited);
    EXPECT_EQ(m->currentProfile().expectedAppCount, 99);
    EXPECT_TRUE(m->currentProfile().isCustom);

    m->resetCustomProfile(clone2.id);
    EXPECT_EQ(m->currentProfile().name, clone2.name);
    EXPECT_EQ(m->currentProfile().expectedAppCount, 15);
    EXPECT_EQ(m->currentProfile().expectedCacheSizeGB, 20.0);
    EXPECT_EQ(m->currentProfile().normalMemoryUsagePercent, 0.75);
    EXPECT_TRUE(m->currentProfile().expectedProcesses.isEmpty());

    const int before = listChanges;
    m->resetCustomProfile("nope");
    EXPECT_EQ(listChanges, before);
    m->deleteCustomProfile("nope");
    EXPECT_EQ(listChanges, before + 1);

    m->deleteCustomProfile(clone2.id);
    EXPECT_EQ(m->currentProfile(), UserProfile::general());
    EXPECT_EQ(defaults.stringValue("selectedProfileId"), "general");

    // What was saved comes back on the next launch.
    auto again = make();
    EXPECT_EQ(again->customProfiles(), m->customProfiles());
}

TEST_F(ManagerFixture, NonFiniteProfileIsNotStored)
{
    auto m = make();
    m->updateCustomProfile(customNamed("custom-A", "A"));
    const auto stored = defaults.dataValue("customProfiles");
    UserProfile bad = customNamed("custom-B", "B");
    bad.expectedCacheSizeGB = std::numeric_limits<double>::infinity();
    m->updateCustomProfile(bad);
    EXPECT_EQ(m->customProfiles().size(), 2u);  // memory keeps it
    EXPECT_EQ(defaults.dataValue("customProfiles"), stored);
}

TEST_F(ManagerFixture, FailedDefaultsWriteIsLoggedAtError)
{
    // A defaults file inside a path that cannot be a folder: every write fails.
    QFile blocker(dir.file("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    UserDefaults broken(dir.file("blocker/defaults.json"));
    broken.setProblemReporter([](const QString&) {});
    ProfileManager m(broken);
    m.selectProfile(*UserProfile::builtIn("designer"));
    EXPECT_EQ(m.currentProfile().id, "designer");  // memory keeps the change
    const auto errors = test::logsWithMessage("Failed to write user defaults");
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back().level, LogLevel::error);
    EXPECT_EQ(test::metadataValue(errors.back(), "key"), "selectedProfileId");
    EXPECT_EQ(errors.back().metadata->size(), 1u);
}

TEST_F(ManagerFixture, UpdateTellsWhetherTheListWasStored)
{
    auto m = make();
    EXPECT_TRUE(m->updateCustomProfile(customNamed("custom-A", "Mine")));
    QFile blocker(dir.file("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    UserDefaults broken(dir.file("blocker/defaults.json"));
    broken.setProblemReporter([](const QString&) {});
    ProfileManager failing(broken);
    EXPECT_FALSE(failing.updateCustomProfile(customNamed("custom-A", "Mine")));
    ASSERT_EQ(failing.customProfiles().size(), 1u);  // memory keeps the change
}

TEST_F(ManagerFixture, ChipTexts)
{
    auto m = make();
    const QString general = UserProfile::general().displayName();
    EXPECT_EQ(m->cacheSizeNote(10.0), L10n::format("profile.cacheSizeTypical", {L10n::arg(general)}));
    EXPECT_EQ(m->cacheSizeNote(12.0), *UserProfile::general().cacheExceedsNote(12.0));
    EXPECT_EQ(m->appCountNote(13),
              L10n::format("profile.appCountHigh", {L10n::arg(qint64(13)), L10n::arg(general), L10n::arg(qint64(12))}));
    EXPECT_EQ(m->appCountNote(12), L10n::format("profile.appCountTypical", {L10n::arg(general)}));

    std::map<Domain, TelemetrySnapshot> snaps;
    EXPECT_FALSE(m->profileEvaluation(Domain::memory, snaps));
    snaps[Domain::memory] = CPUTelemetry{};  // wrong payload for the key
    EXPECT_FALSE(m->profileEvaluation(Domain::memory, snaps));

    MemoryTelemetry memory;
    snaps[Domain::memory] = memory;
    EXPECT_EQ(m->profileEvaluation(Domain::memory, snaps), L10n::format("profile.memNormal", {L10n::arg(general)}));
    memory.pressureLevel = MemoryPressureLevel::warn;
    snaps[Domain::memory] = memory;
    EXPECT_EQ(m->profileEvaluation(Domain::memory, snaps), L10n::format("profile.memWarnLight", {L10n::arg(general)}));
    m->selectProfile(*UserProfile::builtIn("designer"));
    const QString designer = m->currentProfile().displayName();
    EXPECT_EQ(m->profileEvaluation(Domain::memory, snaps), L10n::format("profile.memWarnHeavy", {L10n::arg(designer)}));
    memory.pressureLevel = MemoryPressureLevel::critical;
    snaps[Domain::memory] = memory;
    EXPECT_EQ(m->profileEvaluation(Domain::memory, snaps), L10n::string("profile.memCritical"));

    snaps[Domain::disk] = DiskTelemetry{};
    EXPECT_FALSE(m->profileEvaluation(Domain::disk, snaps));
    DiskTelemetry disk;
    auto wf = std::make_shared<DetectedWorkflow>();
    DetectedWorkflowSource source;
    source.sizeBytes = 40LL * 1073741824LL;
    wf->sources = {source};
    disk.detectedWorkflows = {wf};
    snaps[Domain::disk] = disk;
    EXPECT_EQ(m->profileEvaluation(Domain::disk, snaps), *m->currentProfile().cacheExceedsNote(40.0));

    UserProfile noStartup = customNamed("custom-S", "S");
    noStartup.expectedStartupItemCount.reset();
    m->selectProfile(noStartup);
    StartupTelemetry startup;
    for (int i = 0; i < 6; ++i) {
        StartupItem item;
        item.isEnabled = i != 5;
        startup.items.push_back(item);
    }
    snaps[Domain::startup] = startup;
    EXPECT_EQ(
        m->profileEvaluation(Domain::startup, snaps),
        L10n::format("profile.startupHigh", {L10n::arg(qint64(5)), L10n::arg(qint64(4)), L10n::arg(QString("S"))}));
    snaps[Domain::cpu] = CPUTelemetry{};
    EXPECT_FALSE(m->profileEvaluation(Domain::cpu, snaps));
}

}  // namespace
}  // namespace tc
