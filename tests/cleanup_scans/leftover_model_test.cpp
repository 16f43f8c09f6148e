#include "cleanup/leftovers/orphan_scanner.h"
#include "cleanup/leftovers/leftover_model.h"
#include "cleanup/leftovers/leftover_settings.h"
#include "core/logger.h"
#include "platform/clock.h"
#include "platform/defaults.h"
#include "tests/support/manual_clock.h"
#include "tests/support/test_support.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <unordered_set>

namespace tc {
namespace {

const QDateTime kNow(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC);

OrphanLeftover item(const QString& bundle, qint64 size, LeftoverLocationType loc = LeftoverLocationType::caches,
                    std::optional<QDateTime> modified = {},
                    OrphanClassification c = OrphanClassification::confirmedOrphan())
{
    OrphanLeftover l;
    l.bundleId = bundle;
    l.path = "/h/" + rawValue(loc) + "/" + bundle;
    l.id = rawValue(loc) + "-" + bundle + "-" + QString::number(qHash(l.path));
    l.sizeBytes = size;
    l.locationType = loc;
    l.lastModified = modified;
    l.classification = c;
    l.installStatus =
        c.kind == OrphanClassification::Kind::activeApp ? AppInstallStatus::installed : AppInstallStatus::notInstalled;
    return l;
}

constexpr qint64 MiB = 1048576;

TEST(LeftoverModel, GroupsOrderAndTotals)
{
    OrphanScanResult r;
    EXPECT_TRUE(r.groups().empty());
    EXPECT_EQ(r.cleanableSize(), 0);
    EXPECT_TRUE(r.visibleGroups(0, RecencyFilter::anyTime, kNow).empty());

    r.allLeftovers = {item("com.a.x", 3 * MiB, LeftoverLocationType::caches),
                      item("com.a.x", 4 * MiB, LeftoverLocationType::logs), item("com.A.x", 5 * MiB),
                      item("com.b.y", 3 * MiB, LeftoverLocationType::caches, {},
                           OrphanClassification::helperOfInstalledApp("com.b"))};
    const auto groups = r.groups();
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].bundleId, "com.a.x");
    EXPECT_EQ(groups[0].totalSize(), 7 * MiB);
    EXPECT_EQ(groups[0].items[0].locationType, LeftoverLocationType::caches);
    EXPECT_EQ(groups[1].bundleId, "com.A.x");
    EXPECT_EQ(groups[2].totalSize(), 3 * MiB);
    EXPECT_EQ(r.safeGroups().size(), 2u);
    EXPECT_EQ(r.cleanableSize(), 8 * MiB);  // the Logs item is to review: only caches are safe
    EXPECT_EQ(groups[0].formattedSize(), "7.3 MB");
}

// Only a removed program's caches are safe. Its settings and data (the config and data homes, ~/.var/app, ~/snap:
// mail stores, notes, hand-written configuration) are listed apart to review, never counted as cleanable.
TEST(LeftoverModel, OnlyARemovedProgramsCachesAreSafe)
{
    OrphanScanResult r;
    r.allLeftovers = {item("evolution", 2 * MiB, LeftoverLocationType::caches),
                      item("evolution", 90 * MiB, LeftoverLocationType::applicationSupport),
                      item("fish", 1 * MiB, LeftoverLocationType::preferences),
                      item("org.gone.Notes", 7 * MiB, LeftoverLocationType::containers),
                      item("com.b.y", 3 * MiB, LeftoverLocationType::preferences, {},
                           OrphanClassification::helperOfInstalledApp("com.b"))};
    const auto safe = r.safeGroups();
    ASSERT_EQ(safe.size(), 1u);
    EXPECT_EQ(safe[0].bundleId, "evolution");
    ASSERT_EQ(safe[0].items.size(), 1u);
    EXPECT_EQ(safe[0].items[0].locationType, LeftoverLocationType::caches);
    EXPECT_EQ(r.cleanableSize(), 2 * MiB);
    EXPECT_EQ(r.visibleTotalSize(0, RecencyFilter::anyTime, kNow), 2 * MiB);

    QStringList data;
    for (const auto& g : r.programDataGroups()) data << g.bundleId;
    EXPECT_EQ(data, QStringList({"evolution", "org.gone.Notes", "fish"}));  // largest first
    QStringList visibleData;
    for (const auto& g : r.visibleProgramDataGroups(5 * MiB, RecencyFilter::anyTime, kNow)) visibleData << g.bundleId;
    EXPECT_EQ(visibleData, QStringList({"evolution", "org.gone.Notes"}));
    // To review: the helper group and every program data group (the old caches are not).
    EXPECT_EQ(r.needsReviewGroups(kNow).size(), 4u);
}

TEST(LeftoverModel, VisibilityAndReview)
{
    OrphanScanResult r;
    r.allLeftovers = {
        item("com.t.exact", MiB), item("com.t.under", MiB - 1),
        item("com.t.helper", 9 * MiB, LeftoverLocationType::caches, {},
             OrphanClassification::helperOfInstalledApp("com.t")),
        item("com.t.active", 9 * MiB, LeftoverLocationType::caches, {}, OrphanClassification::activeApp())};
    QStringList visible;
    for (const auto& g : r.visibleGroups(MiB, RecencyFilter::anyTime, kNow)) visible << g.bundleId;
    EXPECT_EQ(visible, QStringList({"com.t.exact"}));

    const struct {
        std::optional<int> daysAgo;
        RecencyFilter filter;
        bool visible;
        bool review;
    } rows[] = {
        {8, RecencyFilter::days7, true, true},
        {6, RecencyFilter::days7, false, true},
        {std::nullopt, RecencyFilter::days7, true, false},
        {1, RecencyFilter::days30, false, true},
        {31, RecencyFilter::days30, true, false},
        {40, RecencyFilter::anyTime, true, false},
    };
    for (const auto& row : rows) {
        OrphanScanResult one;
        std::optional<QDateTime> when;
        if (row.daysAgo) when = kNow.addDays(-*row.daysAgo);
        one.allLeftovers = {item("com.v.app", 3 * MiB, LeftoverLocationType::caches, when)};
        EXPECT_EQ(one.visibleGroups(0, row.filter, kNow).size(), row.visible ? 1u : 0u) << row.daysAgo.value_or(-1);
        EXPECT_EQ(one.needsReviewGroups(kNow).size(), row.review ? 1u : 0u) << row.daysAgo.value_or(-1);
    }
    EXPECT_EQ(r.needsReviewGroups(kNow).size(), 1u);  // the helper group, whatever its dates
}

TEST(LeftoverModel, AppNamesAndIdentity)
{
    const struct {
        const char* bundle;
        const char* name;
    } rows[] = {{"com.example.app", "Example"},
                {"example.app", "App"},
                {"com.example.studio.client", "Studio"},
                {"nodots", "nodots"},
                {"com.example.photo-editor", "Photo-editor"},
                {"com.example.editor.mac", "Editor"}};
    for (const auto& row : rows) {
        OrphanLeftover l;
        l.bundleId = row.bundle;
        EXPECT_EQ(l.appName(), row.name) << row.bundle;
    }
    OrphanLeftover a = item("com.x.y", 10);
    OrphanLeftover b = a;
    b.sizeBytes = 99;
    std::unordered_set<OrphanLeftover, OrphanLeftoverHash> set{a, b};
    EXPECT_EQ(set.size(), 1u);
}

TEST(LeftoverModel, ReportCoding)
{
    OrphanScanResult r;
    r.allLeftovers = {item("com.example.editor.Helper", 4096, LeftoverLocationType::savedState, {},
                           OrphanClassification::helperOfInstalledApp("com.example.editor")),
                      item("com.gone.app", 8192, LeftoverLocationType::caches, kNow)};
    r.totalSize = 12288;
    r.scanDate = kNow;
    r.installedAppCount = 4;
    r.scannedLocations = 8;
    const QJsonObject o = r.toJson();
    const QJsonObject first = o["allLeftovers"].toArray()[0].toObject();
    EXPECT_FALSE(first.contains("lastModified"));
    EXPECT_EQ(first["locationType"].toString(), "Saved Application State");
    EXPECT_EQ(QJsonDocument(first["classification"].toObject()).toJson(QJsonDocument::Compact),
              R"({"helperOfInstalledApp":{"parentBundleId":"com.example.editor"}})");
    EXPECT_EQ(QJsonDocument(o["allLeftovers"].toArray()[1].toObject()["classification"].toObject())
                  .toJson(QJsonDocument::Compact),
              R"({"confirmedOrphan":{}})");
    const auto back = OrphanScanResult::fromJson(o);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->allLeftovers[0].classification, OrphanClassification::helperOfInstalledApp("com.example.editor"));
    EXPECT_EQ(back->allLeftovers[0].lastModified, std::nullopt);
    EXPECT_EQ(back->allLeftovers[1].lastModified, kNow);
    EXPECT_EQ(back->mode, LeftoverScanMode::orphansOnly);
    // The package systems that could not be read are written only when there are some, and read back.
    EXPECT_FALSE(o.contains("unjudgedPackageSystems"));
    EXPECT_TRUE(back->unjudgedPackageSystems.empty());
    r.unjudgedPackageSystems = {"flatpak", "snap"};
    const auto unjudged = OrphanScanResult::fromJson(r.toJson());
    ASSERT_TRUE(unjudged.has_value());
    EXPECT_EQ(unjudged->unjudgedPackageSystems, (std::vector<QString>{"flatpak", "snap"}));

    QJsonObject twoKeys{{"activeApp", QJsonObject()}, {"confirmedOrphan", QJsonObject()}};
    EXPECT_FALSE(OrphanClassification::fromJson(twoKeys).has_value());
    EXPECT_FALSE(OrphanClassification::fromJson(QJsonObject{{"unknown", QJsonObject()}}).has_value());
    QJsonObject bad = o;
    bad.remove("scannedLocations");
    EXPECT_FALSE(OrphanScanResult::fromJson(bad).has_value());
    EXPECT_EQ(&OrphanScanResult::empty(), &OrphanScanResult::empty());
    EXPECT_EQ(OrphanScanResult::empty().mode, LeftoverScanMode::orphansOnly);
}

// The scan finds its items in four kinds of location; a report written when it knew more kinds still reads, each
// item with its kind.
TEST(LeftoverModel, OlderReportsKeepEveryKindOfLocation)
{
    const struct {
        const char* label;
        LeftoverLocationType type;
    } rows[] = {
        {"Application Support", LeftoverLocationType::applicationSupport},
        {"Preferences", LeftoverLocationType::preferences},
        {"Caches", LeftoverLocationType::caches},
        {"Containers", LeftoverLocationType::containers},
        {"Saved Application State", LeftoverLocationType::savedState},
        {"HTTP Storages", LeftoverLocationType::httpStorages},
        {"Logs", LeftoverLocationType::logs},
        {"Crash Reporter", LeftoverLocationType::crashReporter},
    };
    for (const auto& row : rows) {
        const QByteArray text = QByteArrayLiteral(R"({"allLeftovers": [{"bundleId": "com.gone.app", )"
                                                  R"("classification": {"confirmedOrphan": {}}, "id": "x", )"
                                                  R"("installStatus": "notInstalled", "locationType": ")") +
                                QByteArray(row.label) +
                                QByteArrayLiteral(R"(", "path": "/h/x", "sizeBytes": 4096}], )"
                                                  R"("installedAppCount": 3, "mode": "orphansOnly", )"
                                                  R"("scanDate": "2024-01-02T03:04:05Z", "scannedLocations": 8, )"
                                                  R"("totalSize": 4096})");
        const auto result = OrphanScanResult::fromJson(QJsonDocument::fromJson(text).object());
        ASSERT_TRUE(result.has_value()) << row.label;
        ASSERT_EQ(result->allLeftovers.size(), 1u);
        EXPECT_EQ(result->allLeftovers[0].locationType, row.type) << row.label;
        EXPECT_EQ(rawValue(row.type), QString::fromLatin1(row.label));
    }
}

// ---- settings

class LeftoverSettingsTest : public ::testing::Test {
protected:
    test::TempDir dir;
    ManualClock clock;
    TesmirLogger logger{QString(), clock};
    UserDefaults defaults{dir.file("defaults.json")};
};

TEST_F(LeftoverSettingsTest, SummaryTexts)
{
    const LeftoverScanSettings& d = LeftoverScanSettings::defaults();
    // The defaults are the scanner's own table: Flatpak runtimes and our components, no id of the other system.
    EXPECT_EQ(d.excludedPrefixes, OrphanScanner::excludedPrefixes());
    EXPECT_EQ(d.helperSuffixes.size(), 9);
    EXPECT_TRUE((d.excludedPrefixes + d.helperSuffixes).filter("apple", Qt::CaseInsensitive).isEmpty());
    EXPECT_TRUE(d.helperSuffixes.filter("XPC").isEmpty());
    EXPECT_EQ(d.brandVariations.size(), 6u);
    EXPECT_EQ(d.statusSummary(), "Using defaults");

    LeftoverScanSettings plusOne = d;
    plusOne.excludedPrefixes << "org.extra.";
    EXPECT_EQ(plusOne.statusSummary(), "+1 excluded prefixes");
    LeftoverScanSettings minusThree = d;
    minusThree.excludedPrefixes = minusThree.excludedPrefixes.mid(3);
    EXPECT_EQ(minusThree.statusSummary(), "-3 excluded prefixes");
    LeftoverScanSettings reordered = d;
    std::reverse(reordered.excludedPrefixes.begin(), reordered.excludedPrefixes.end());
    EXPECT_EQ(reordered.statusSummary(), "modified excluded prefixes");
    EXPECT_FALSE(reordered == d);
    LeftoverScanSettings many = d;
    many.helperSuffixes << ".a"
                        << ".b";
    many.minimumSizeFilter = MinimumSizeFilter::mb1;
    many.recencyFilter = RecencyFilter::days30;
    EXPECT_EQ(many.statusSummary(), "+2 helper suffixes, size: \u22651 MB, recency: >30 days");
    LeftoverScanSettings all = d;
    all.minimumSizeFilter = MinimumSizeFilter::none;
    all.brandVariations.erase("com.ms");
    EXPECT_EQ(all.statusSummary(), "modified brand variations, size: All");
}

TEST_F(LeftoverSettingsTest, SaveLoadAndFieldByFieldDecoding)
{
    EXPECT_EQ(LeftoverScanSettings::load(defaults, logger), LeftoverScanSettings::defaults());
    LeftoverScanSettings s = LeftoverScanSettings::defaults();
    s.excludedPrefixes << "org.mine.";
    s.minimumSizeFilter = MinimumSizeFilter::mb50;
    s.save(defaults, clock);
    EXPECT_EQ(LeftoverScanSettings::load(defaults, logger), s);
    const QByteArray stored = *defaults.dataValue("LeftoverScanSettings");
    EXPECT_FALSE(stored.contains('\n'));  // compact
    EXPECT_TRUE(stored.contains("\"minimumSizeFilter\":\"\u226550 MB\""));

    // An unknown recency keeps the other fields and takes the default recency.
    QJsonObject o = QJsonDocument::fromJson(stored).object();
    o["recencyFilter"] = "sometimes";
    defaults.setData("LeftoverScanSettings", QJsonDocument(o).toJson(QJsonDocument::Compact));
    const LeftoverScanSettings partial = LeftoverScanSettings::load(defaults, logger);
    EXPECT_EQ(partial.recencyFilter, RecencyFilter::anyTime);
    EXPECT_EQ(partial.minimumSizeFilter, MinimumSizeFilter::mb50);
    EXPECT_TRUE(partial.excludedPrefixes.contains("org.mine."));
    EXPECT_EQ(partial.addedExcludedPrefixes(), QStringList({"org.mine."}));

    // A value that is not an object loads as the defaults and is kept aside before the next save.
    defaults.setData("LeftoverScanSettings", QByteArray("[1,2"));
    EXPECT_EQ(LeftoverScanSettings::load(defaults, logger), LeftoverScanSettings::defaults());
    LeftoverScanSettings::defaults().save(defaults, clock);
    EXPECT_EQ(defaults.dataValue("LeftoverScanSettings.unreadable-" + QString::number(clock.now().toSecsSinceEpoch())),
              QByteArray("[1,2"));
    EXPECT_EQ(LeftoverScanSettings::load(defaults, logger), LeftoverScanSettings::defaults());
}

}  // namespace
}  // namespace tc
