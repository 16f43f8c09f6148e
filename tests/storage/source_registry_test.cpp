#include "storage/source_registry.h"

#include "core/json_coding.h"
#include "storage_test_util.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace tc {
namespace {

const QString kOverrides = SourceRegistry::kOverridesKey;
const QString kCustom = SourceRegistry::kCustomSourcesKey;
const QString kDisabled = SourceRegistry::kDisabledSourcesKey;

CustomSource custom(QString id, QString group = "Custom", QString path = "/data")
{
    CustomSource s;
    s.id = std::move(id);
    s.name = "Name " + s.id;
    s.path = std::move(path);
    s.groupName = std::move(group);
    s.dateAdded = QDateTime(QDate(2025, 3, 4), QTime(5, 6, 7, 250), Qt::UTC);
    return s;
}

QJsonDocument storedDocument(UserDefaults& defaults, const QString& key)
{
    const auto data = defaults.dataValue(key);
    EXPECT_TRUE(data.has_value()) << key.toStdString();
    return QJsonDocument::fromJson(data.value_or(QByteArray()));
}

TEST(SourceRegistry, OverridesRoundTripAndRemoveWritesBack)
{
    test::StoreFixture f;
    SourceRegistry registry(f.defaults, f.clock);
    EXPECT_FALSE(f.defaults.contains(kOverrides));  // creating it writes nothing
    EXPECT_EQ(registry.overridePath("npm-cache"), std::nullopt);

    registry.removeOverride("npm-cache");  // absent key: now an empty JSON object
    EXPECT_TRUE(storedDocument(f.defaults, kOverrides).object().isEmpty());
    EXPECT_TRUE(storedDocument(f.defaults, kOverrides).isObject());

    registry.setOverride("npm-cache", "/first");
    registry.setOverride("npm-cache", "/second");
    registry.setOverride("cargo-cache", "/cargo");
    EXPECT_EQ(registry.overridePath("npm-cache"), "/second");
    EXPECT_EQ(registry.loadOverrides().size(), 2u);

    // A second registry on a fresh store object reads what the first wrote (as after a restart).
    UserDefaults reopened(f.dir.file("defaults.json"));
    SourceRegistry again(reopened, f.clock);
    EXPECT_EQ(again.overridePath("cargo-cache"), "/cargo");
    again.removeOverride("cargo-cache");
    EXPECT_EQ(again.overridePath("cargo-cache"), std::nullopt);
    again.clearOverrides();
    EXPECT_FALSE(reopened.contains(kOverrides));
}

TEST(SourceRegistry, CustomSourcesKeepOrderAndMatchById)
{
    test::StoreFixture f;
    SourceRegistry registry(f.defaults, f.clock);
    registry.removeCustomSource("nothing");  // absent key: now an empty JSON array
    EXPECT_TRUE(storedDocument(f.defaults, kCustom).isArray());

    registry.addCustomSource(custom("A"));
    registry.addCustomSource(custom("B"));
    registry.addCustomSource(custom("A", "Other"));  // same id: both stored
    ASSERT_EQ(registry.loadCustomSources().size(), 3u);

    CustomSource changed = custom("A");
    changed.isEnabled = false;
    changed.notes = "changed";
    registry.updateCustomSource(changed);  // only the first A
    auto list = registry.loadCustomSources();
    EXPECT_EQ(list[0], changed);
    EXPECT_EQ(list[2].groupName, "Other");
    EXPECT_TRUE(list[2].isEnabled);

    const QByteArray before = f.defaults.dataValue(kCustom).value();
    registry.updateCustomSource(custom("missing"));
    EXPECT_EQ(f.defaults.dataValue(kCustom).value(), before);  // nothing written

    registry.removeCustomSource("A");
    list = registry.loadCustomSources();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].id, "B");
    EXPECT_EQ(list[0].dateAdded, custom("B").dateAdded);  // the date survives the 2001-based number
    registry.clearCustomSources();
    EXPECT_FALSE(f.defaults.contains(kCustom));
}

TEST(SourceRegistry, DecodesStrictlyWithGroupNameDefault)
{
    test::StoreFixture f;
    SourceRegistry registry(f.defaults, f.clock);
    const QByteArray minimal =
        R"([{"id":"X","name":"N","path":"/p","tags":[],"notes":"","isEnabled":true,"dateAdded":700000000.5}])";
    f.defaults.setData(kCustom, minimal);
    auto list = registry.loadCustomSources();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].groupName, "Custom");
    EXPECT_EQ(list[0].workflowId, std::nullopt);
    EXPECT_EQ(list[0].dateAdded, QDateTime::fromMSecsSinceEpoch((978307200LL + 700000000) * 1000 + 500, Qt::UTC));

    // Writing it back leaves workflowId out.
    registry.addCustomSource(custom("Y"));
    const QJsonArray stored = storedDocument(f.defaults, kCustom).array();
    EXPECT_FALSE(stored[0].toObject().contains("workflowId"));
    EXPECT_FALSE(stored[1].toObject().contains("workflowId"));
    EXPECT_TRUE(stored[0].toObject()["dateAdded"].isDouble());

    // One element without tags makes the whole list unreadable.
    f.defaults.setData(kCustom, R"([{"id":"X","name":"N","path":"/p","notes":"","isEnabled":true,"dateAdded":1}])");
    EXPECT_TRUE(registry.loadCustomSources().empty());
    f.defaults.setData(kCustom, "not json");
    EXPECT_TRUE(registry.loadCustomSources().empty());
}

TEST(SourceRegistry, UnreadableValueIsKeptBeforeBeingReplaced)
{
    test::StoreFixture f;
    SourceRegistry registry(f.defaults, f.clock);
    const QByteArray damaged = R"([{"id":"X","name":"N"}])";
    f.defaults.setData(kCustom, damaged);
    const auto before = test::logsWithMessage("Kept unreadable stored value before replacing it").size();
    registry.addCustomSource(custom("new"));
    EXPECT_EQ(registry.loadCustomSources().size(), 1u);  // the read gave an empty list, as before

    const QString backup = kCustom + ".unreadable-" + QString::number(f.clock.now().toSecsSinceEpoch());
    EXPECT_EQ(f.defaults.dataValue(backup), damaged);
    const auto logs = test::logsWithMessage("Kept unreadable stored value before replacing it");
    ASSERT_EQ(logs.size(), before + 1);
    EXPECT_EQ(logs.back().level, LogLevel::warning);
    EXPECT_EQ(test::metadataValue(logs.back(), "key"), kCustom);

    // A second damaged value in the same second does not overwrite the first backup.
    f.defaults.setData(kOverrides, "[1]");
    f.defaults.setData(kCustom, "{}");
    registry.addCustomSource(custom("newer"));
    EXPECT_EQ(f.defaults.dataValue(backup), damaged);
    EXPECT_EQ(f.defaults.dataValue(backup + "-2"), QByteArray("{}"));
    registry.setOverride("a", "/b");
    EXPECT_EQ(f.defaults.dataValue(kOverrides + ".unreadable-" + QString::number(f.clock.now().toSecsSinceEpoch())),
              QByteArray("[1]"));

    // A readable value is simply replaced.
    const auto count = test::logsWithMessage("Kept unreadable stored value before replacing it").size();
    registry.setOverride("a", "/c");
    EXPECT_EQ(test::logsWithMessage("Kept unreadable stored value before replacing it").size(), count);
}

TEST(SourceRegistry, DisabledSourcesAreReadOnly)
{
    test::StoreFixture f;
    SourceRegistry registry(f.defaults, f.clock);
    EXPECT_FALSE(registry.isSourceDisabled("xcode-derived"));
    f.defaults.setData(kDisabled, R"(["xcode-derived","xcode-derived"])");
    EXPECT_TRUE(registry.isSourceDisabled("xcode-derived"));
    EXPECT_FALSE(registry.isSourceDisabled("npm-cache"));
    EXPECT_EQ(registry.loadDisabledSources().size(), 1u);
    f.defaults.setData(kDisabled, R"(["a", 3])");
    EXPECT_TRUE(registry.loadDisabledSources().empty());
}

TEST(SourceRegistry, GroupNamesInCodePointOrderOfNfc)
{
    test::StoreFixture f;
    SourceRegistry registry(f.defaults, f.clock);
    EXPECT_TRUE(registry.groupNames().isEmpty());
    for (const char* g : {"Work", "Archive", "Work", "archive"}) registry.addCustomSource(custom("id", g));
    EXPECT_EQ(registry.groupNames(), (QStringList{"Archive", "Work", "archive"}));

    // U+1D11E (a surrogate pair in UTF-16) sorts after U+FB01 by code point, though not by UTF-16 unit.
    registry.clearCustomSources();
    const QString clef = QString::fromUcs4(U"\U0001D11E");
    const QString ligature = QString::fromUcs4(U"\uFB01");
    const QString decomposed = QString::fromUtf8("e\u0301");  // NFC: U+00E9
    for (const QString& g : {clef, ligature, decomposed, QString("z")}) registry.addCustomSource(custom("id", g));
    EXPECT_EQ(registry.groupNames(), (QStringList{"z", decomposed, ligature, clef}));
}

}  // namespace
}  // namespace tc
