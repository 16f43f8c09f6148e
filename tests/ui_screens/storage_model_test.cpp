#include "ui/screens/storage/storage_model.h"

#include "core/format.h"
#include "core/l10n.h"
#include "diagnosis/policy/optimization_policy.h"
#include "diagnosis/profiles/user_profile.h"
#include "platform/trash.h"
#include "ui/screens/common/ds_inputs.h"
#include "tests/support/test_support.h"
#include "ui/design/style/symbols.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

namespace tc {

using namespace tc::fmt;
namespace {

constexpr qint64 GiB = 1073741824;

DetectedWorkflowSource source(const QString& id, qint64 size, std::optional<qint64> weekAgo = std::nullopt)
{
    DetectedWorkflowSource s;
    s.id = id;
    s.definition.id = id;
    s.definition.name = id;
    s.path = QStringLiteral("/home/u/") + id;
    s.sizeBytes = size;
    s.size7DaysAgo = weekAgo;
    return s;
}

DetectedWorkflow workflow(const QString& id, std::vector<DetectedWorkflowSource> sources,
                          WorkflowDomain domain = WorkflowDomain::developer, const QString& name = {})
{
    DetectedWorkflow w;
    w.id = id;
    w.workflow.id = id;
    w.workflow.name = name.isEmpty() ? id : name;
    w.workflow.icon = QStringLiteral("hammer");
    w.workflow.domain = domain;
    w.sources = std::move(sources);
    return w;
}

DiskTelemetry disk(qint64 total, qint64 free)
{
    DiskTelemetry d;
    d.totalBytes = total;
    d.freeBytes = free;
    return d;
}

CleanableItem item(const QString& name, qint64 size, CleanableCategory category)
{
    CleanableItem i;
    i.name = name;
    i.path = QStringLiteral("/home/u/") + name;
    i.sizeBytes = size;
    i.category = category;
    return i;
}

CleanableGroup group(CleanableCategory category, std::vector<CleanableItem> items)
{
    CleanableGroup g;
    g.category = category;
    g.items = std::move(items);
    return g;
}

QString fmt(const char* key, const L10n::Args& args) { return L10n::format(QString::fromLatin1(key), args); }

TEST(StorageModelTest, DiskHealthStatusAndBarUseTheirOwnThresholds)
{
    struct Case {
        std::optional<DiskTelemetry> disk;
        const char* health;
        StorageTone healthTone;
        const char* status;
        StorageTone bar;
        int used;
        int free;
        double fraction;
    };
    const std::vector<Case> cases = {
        {std::nullopt, "status.loading", StorageTone::textSecondary, "storage.loading", StorageTone::textSecondary, 0,
         100, 0},
        {disk(500, 120), "storage.healthy", StorageTone::success, "storage.statusHealthy", StorageTone::primary, 76, 24,
         0.76},
        {disk(500, 100), "storage.normal", StorageTone::primary, "storage.statusAdequate", StorageTone::primary, 80, 20,
         0.8},
        {disk(1000, 150), "storage.normal", StorageTone::primary, "storage.statusAdequate", StorageTone::primary, 85,
         15, 0.85},
        {disk(1000, 100), "storage.review", StorageTone::warning, "storage.statusAttention", StorageTone::warning, 90,
         10, 0.9},
        {disk(1000, 999), "storage.healthy", StorageTone::success, "storage.statusHealthy", StorageTone::primary, 0, 99,
         0.001},
        {disk(0, 0), "storage.healthy", StorageTone::success, "storage.statusHealthy", StorageTone::primary, 0, 100, 0},
        {disk(-5, 10), "storage.healthy", StorageTone::success, "storage.statusHealthy", StorageTone::primary, 0, 100,
         0},
        // More free than total (a bad reading): nothing is used, and the figures stay within the bar.
        {disk(100, 300), "storage.healthy", StorageTone::success, "storage.statusHealthy", StorageTone::primary, 0, 100,
         0},
    };
    for (const Case& c : cases) {
        const DiskState s = diskState(c.disk);
        const QString at =
            c.disk ? QStringLiteral("%1/%2").arg(c.disk->freeBytes).arg(c.disk->totalBytes) : QStringLiteral("none");
        EXPECT_EQ(s.health.labelKey, QString::fromLatin1(c.health)) << at.toStdString();
        EXPECT_EQ(s.health.tone, c.healthTone) << at.toStdString();
        EXPECT_EQ(s.statusText, L10n::string(QString::fromLatin1(c.status))) << at.toStdString();
        EXPECT_EQ(s.barTone, c.bar) << at.toStdString();
        EXPECT_EQ(s.usedPercent, c.used) << at.toStdString();
        EXPECT_EQ(s.freePercent, c.free) << at.toStdString();
        EXPECT_NEAR(s.usedFraction, c.fraction, 1e-9) << at.toStdString();
        EXPECT_GE(s.usedFraction, 0.0);
        EXPECT_LE(s.usedFraction, 1.0);
    }
}

TEST(StorageModelTest, TilesShowZeroAndEmptySubtitlesWithoutTelemetry)
{
    const DiskState none = diskState(std::nullopt);
    ASSERT_EQ(none.tiles.size(), 3u);
    for (const DiskTile& t : none.tiles) EXPECT_EQ(t.value, byteCount(0, ByteStyle::file, kUnitMB | kUnitGB));
    EXPECT_FALSE(none.tiles[0].subtitle);
    EXPECT_EQ(none.tiles[1].subtitle, QString());
    EXPECT_EQ(none.tiles[2].subtitle, QString());

    const DiskState s = diskState(disk(500'000'000'000, 120'000'000'000));
    EXPECT_EQ(s.tiles[1].value, byteCount(380'000'000'000, ByteStyle::file, kUnitMB | kUnitGB));
    EXPECT_EQ(s.tiles[1].subtitle, fmt("storage.ofTotal", {L10n::arg(76)}));
    EXPECT_EQ(s.tiles[2].subtitle, fmt("storage.percentAvailable", {L10n::arg(24)}));
}

// A volume with blocks reserved for root (the machine this was measured on: 270.5 GB, 23.6 GB used, 79.1 GB
// available to the user, df "23%"): used is the volume's own figure, the shares are df's, and the third tile is
// the space available to the user, with the reserved rest said beside it.
TEST(StorageModelTest, ReservedBlocksAreNeitherUsedNorFree)
{
    DiskTelemetry d = disk(270'553'174'016, 79'124'750'336);
    d.usedBytes = 23'620'530'176;
    const DiskState s = diskState(d);
    EXPECT_EQ(s.tiles[0].value, byteCount(270'553'174'016, ByteStyle::file, kUnitMB | kUnitGB));
    EXPECT_EQ(s.tiles[1].value, byteCount(23'620'530'176, ByteStyle::file, kUnitMB | kUnitGB));
    EXPECT_EQ(s.tiles[1].subtitle, fmt("storage.ofTotal", {L10n::arg(22)}));  // 22.99 %, truncated as before
    EXPECT_EQ(s.tiles[2].value, byteCount(79'124'750'336, ByteStyle::file, kUnitMB | kUnitGB));
    // The reserved 167.8 GB is said where the available space is, so the figures add up to the total.
    EXPECT_EQ(s.tiles[2].subtitle, fmt("storage.percentAvailableReserved",
                                       {L10n::arg(77), L10n::arg(byteCount(270'553'174'016 - 23'620'530'176 -
                                                                               79'124'750'336,
                                                                           ByteStyle::file, kUnitMB | kUnitGB))}));
    EXPECT_TRUE(s.tiles[2].subtitle->contains(QStringLiteral("reserved for the system")));
    EXPECT_EQ(s.tiles[2].titleKey, QStringLiteral("storage.free"));
    EXPECT_EQ(L10n::string(QStringLiteral("storage.free")), QStringLiteral("Available"));
    EXPECT_NEAR(s.usedFraction, 23'620'530'176.0 / (23'620'530'176.0 + 79'124'750'336.0), 1e-9);
    EXPECT_EQ(s.health.labelKey, QStringLiteral("storage.healthy"));
}

TEST(StorageModelTest, ProfileContextComparesWholeGigabytesWithTheExpectation)
{
    UserProfile profile = UserProfile::general();
    profile.expectedCacheSizeGB = 12;
    const QString name = profile.displayName();
    // 12.9 GiB against 12 expected: high, with 12 and 12.
    const auto high =
        profileContextText({workflow(QStringLiteral("a"), {source(QStringLiteral("s"), qint64(12.9 * GiB))})}, profile);
    EXPECT_EQ(high, fmt("storage.contextProfileHigh", {L10n::arg(12), L10n::arg(12), L10n::arg(name)}));
    // Exactly the expectation: OK, with the name first.
    const auto ok = profileContextText({workflow(QStringLiteral("a"), {source(QStringLiteral("s"), 6 * GiB)}),
                                        workflow(QStringLiteral("b"), {source(QStringLiteral("t"), 6 * GiB)})},
                                       profile);
    EXPECT_EQ(ok, fmt("storage.contextProfileOK", {L10n::arg(name), L10n::arg(12)}));
    EXPECT_FALSE(profileContextText({}, profile));
    // An expectation that is not a finite in-range number gives no line at all.
    for (double bad :
         {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(), 1e30}) {
        profile.expectedCacheSizeGB = bad;
        EXPECT_FALSE(profileContextText({workflow(QStringLiteral("a"), {source(QStringLiteral("s"), GiB)})}, profile))
            << bad;
    }
}

TEST(StorageModelTest, WorkflowsArePrioritisedThenByDomainThenLargerFirst)
{
    OptimizationPolicy policy = OptimizationPolicy::forProfileId(UserProfile::general().id);
    policy.prioritizedWorkflowIDs = {QStringLiteral("node")};
    const std::vector<DetectedWorkflow> in = {
        workflow(QStringLiteral("photos"), {source(QStringLiteral("p"), 900)}, WorkflowDomain::media),
        workflow(QStringLiteral("xcode"), {source(QStringLiteral("x"), 500)}),
        workflow(QStringLiteral("adobe"), {source(QStringLiteral("a"), 800)}, WorkflowDomain::creative),
        workflow(QStringLiteral("docker"), {source(QStringLiteral("d"), 700)}),
        workflow(QStringLiteral("nodejs"), {source(QStringLiteral("n"), 10)}, WorkflowDomain::system),
        workflow(QStringLiteral("mail"), {source(QStringLiteral("m"), 1000)}, WorkflowDomain::system),
    };
    QStringList ids;
    for (const DetectedWorkflow& w : orderedWorkflows(in, policy)) ids << w.id;
    EXPECT_EQ(ids.join(QLatin1Char(',')), QStringLiteral("nodejs,docker,xcode,adobe,photos,mail"));
    // Prioritised ids are compared case-sensitively.
    policy.prioritizedWorkflowIDs = {QStringLiteral("Node")};
    EXPECT_EQ(orderedWorkflows(in, policy).front().id, QStringLiteral("docker"));
}

TEST(StorageModelTest, FocusPrefersProfileMatchThenGrowthThenSize)
{
    UserProfile profile = UserProfile::general();
    profile.expectedProcesses = {QStringLiteral("XCODE"), QStringLiteral("docker")};
    struct Case {
        const char* name;
        std::vector<DetectedWorkflow> workflows;
        TimePeriod period;
        std::optional<QString> focus;
    };
    const std::vector<Case> cases = {
        {"none", {}, TimePeriod::sevenDays, std::nullopt},
        {"matches, equal size: first wins",
         {workflow(QStringLiteral("npm"), {source(QStringLiteral("n"), 9000)}),
          workflow(QStringLiteral("docker"), {source(QStringLiteral("d"), 500)}),
          workflow(QStringLiteral("xcode"), {source(QStringLiteral("x"), 500)})},
         TimePeriod::sevenDays,
         QStringLiteral("docker")},
        {"match by id when the name does not match",
         {workflow(QStringLiteral("npm"), {source(QStringLiteral("n"), 9000)}),
          workflow(QStringLiteral("xcode-beta"), {source(QStringLiteral("x"), 10)}, WorkflowDomain::developer,
                   QStringLiteral("Beta"))},
         TimePeriod::sevenDays,
         QStringLiteral("xcode-beta")},
    };
    for (const Case& c : cases) EXPECT_EQ(mostRelevantWorkflowId(c.workflows, c.period, profile), c.focus) << c.name;

    profile.expectedProcesses = {};
    const std::vector<DetectedWorkflow> growing = {
        workflow(QStringLiteral("big"), {source(QStringLiteral("b"), 9000, 9500)}),  // shrinking
        workflow(QStringLiteral("zero"), {source(QStringLiteral("z"), 100, 100)}),   // 0 growth: skipped
        workflow(QStringLiteral("grow1"), {source(QStringLiteral("g"), 300, 100)}),  // +200
        workflow(QStringLiteral("grow2"), {source(QStringLiteral("h"), 500, 300)}),  // +200, later
        workflow(QStringLiteral("nohist"), {source(QStringLiteral("n"), 8000)}),
    };
    EXPECT_EQ(mostRelevantWorkflowId(growing, TimePeriod::sevenDays, profile), QStringLiteral("grow1"));
    // Over 30 days no source has a baseline: the largest workflow.
    EXPECT_EQ(mostRelevantWorkflowId(growing, TimePeriod::thirtyDays, profile), QStringLiteral("big"));
}

TEST(StorageModelTest, ScanStatusAndContent)
{
    const auto scanning = scanStatusLine(true, std::nullopt, QStringLiteral("5m ago"), 0, TimePeriod::sevenDays);
    EXPECT_EQ(scanning.kind, ScanStatusLine::Kind::scanning);
    EXPECT_EQ(scanning.text, L10n::string(QStringLiteral("status.scanning")));
    EXPECT_EQ(scanStatusLine(true, QStringLiteral("R"), std::nullopt, 0, TimePeriod::sevenDays).text,
              QStringLiteral("R"));

    struct Case {
        qint64 days;
        TimePeriod period;
        bool note;
    };
    for (const Case& c : {Case{6, TimePeriod::sevenDays, true}, Case{7, TimePeriod::sevenDays, false},
                          Case{7, TimePeriod::thirtyDays, true}, Case{365, TimePeriod::oneYear, false}}) {
        const auto line = scanStatusLine(false, std::nullopt, QStringLiteral("just now"), c.days, c.period);
        EXPECT_EQ(line.kind, ScanStatusLine::Kind::updated);
        EXPECT_EQ(line.text, fmt("domain.updated", {L10n::arg(QStringLiteral("just now"))}));
        EXPECT_EQ(line.showsBaselineNote, c.note) << c.days;
    }
    const auto none = scanStatusLine(false, std::nullopt, std::nullopt, 0, TimePeriod::sevenDays);
    EXPECT_EQ(none.kind, ScanStatusLine::Kind::noData);
    EXPECT_FALSE(none.showsBaselineNote);

    EXPECT_EQ(workflowsContent(true, false, false), WorkflowsContent::emptyState);
    EXPECT_EQ(workflowsContent(false, true, false), WorkflowsContent::scanningCard);
    EXPECT_EQ(workflowsContent(false, true, true), WorkflowsContent::list);
    EXPECT_EQ(workflowsContent(false, false, false), WorkflowsContent::list);
}

TEST(StorageModelTest, QuickActionsOfferReviewElseFixPaths)
{
    const std::vector<DetectedWorkflow> ws = {workflow(QStringLiteral("xcode"), {source(QStringLiteral("x"), 1)},
                                                       WorkflowDomain::developer, QStringLiteral("Xcode"))};
    const auto ids = [](const std::vector<storage::QuickAction>& actions) {
        QStringList out;
        for (const storage::QuickAction& a : actions) out << a.id();
        return out.join(QLatin1Char(','));
    };
    EXPECT_EQ(ids(storage::quickActions({}, std::nullopt, false)), QStringLiteral("scan-now,storage-settings"));
    EXPECT_EQ(ids(storage::quickActions({}, std::nullopt, true)),
              QStringLiteral("scan-now,storage-settings,fix-paths"));
    EXPECT_EQ(ids(storage::quickActions(ws, QStringLiteral("xcode"), true)),
              QStringLiteral("scan-now,storage-settings,review-xcode"));
    // A focus id that no workflow carries offers no review.
    EXPECT_EQ(ids(storage::quickActions(ws, QStringLiteral("gone"), false)),
              QStringLiteral("scan-now,storage-settings"));
    // While a scan runs, the scan chip is the same chip and cancels it.
    const std::vector<storage::QuickAction> scanning = storage::quickActions({}, std::nullopt, false, true);
    EXPECT_EQ(ids(scanning), QStringLiteral("scan-now,storage-settings"));
    EXPECT_EQ(scanning[0].title(), L10n::string(QStringLiteral("actions.cancel")));
    EXPECT_EQ(scanning[0].icon(), QStringLiteral("xmark"));
    EXPECT_EQ(storage::quickActions({}, std::nullopt, false)[0].title(), L10n::string(QStringLiteral("actions.scan")));

    const auto actions = storage::quickActions(ws, QStringLiteral("xcode"), false);
    EXPECT_FALSE(actions[0].isPrimary());
    EXPECT_FALSE(actions[1].isPrimary());
    EXPECT_TRUE(actions[2].isPrimary());
    EXPECT_EQ(actions[2].icon(), QStringLiteral("hammer"));
    EXPECT_EQ(actions[2].title(), L10n::string(QStringLiteral("status.review")) + QStringLiteral(" Xcode"));
    EXPECT_EQ(actions[0].icon(), QStringLiteral("arrow.clockwise"));
    EXPECT_TRUE((storage::QuickAction{storage::QuickAction::Kind::fixMissingPaths, std::nullopt}.isPrimary()));
}

TEST(StorageModelTest, GroupsShowInCategoryOrderAndOnlySafeTierCounts)
{
    using C = CleanableCategory;
    const std::vector<CleanableGroup> engine = {
        group(C::devTools, {item(QStringLiteral("d"), 900, C::devTools)}),
        group(C::logs, {item(QStringLiteral("l"), 300, C::logs)}),
        group(C::appSupport, {item(QStringLiteral("a"), 800, C::appSupport)}),
        group(C::caches, {item(QStringLiteral("c1"), 200, C::caches), item(QStringLiteral("c2"), 100, C::caches)}),
        group(C::downloads, {item(QStringLiteral("w"), 700, C::downloads)}),
    };
    std::vector<C> order;
    for (const CleanableGroup& g : displayOrderedGroups(engine)) order.push_back(g.category);
    EXPECT_EQ(order, (std::vector<C>{C::caches, C::logs, C::downloads, C::devTools, C::appSupport}));
    EXPECT_EQ(safeBytes(engine), 600);
    ASSERT_EQ(safeGroups(displayOrderedGroups(engine)).size(), 2u);
    EXPECT_EQ(safeBytes({engine[0], engine[4]}), 0);

    const std::vector<std::pair<C, bool>> atOnce = {{C::caches, true},    {C::logs, true},
                                                    {C::tempFiles, true}, {C::downloads, false},
                                                    {C::devTools, false}, {C::appSupport, false}};
    for (const auto& [category, expected] : atOnce)
        EXPECT_EQ(cleansAtOnce(category), expected) << rawValue(category).toStdString();
    EXPECT_EQ(categoryIcon(C::appSupport), QStringLiteral("app.badge"));
    EXPECT_EQ(groupJobTitle(C::caches), QStringLiteral("Cleaning ") + label(C::caches));
}

TEST(StorageModelTest, ReceiptsCountMovesAndOfferUndoOnlyWhenSomethingMoved)
{
    using C = CleanableCategory;
    const QDateTime now(QDate(2025, 3, 4), QTime(15, 0), Qt::UTC);
    const CleanableItem a = item(QStringLiteral("a"), 100, C::caches);
    const CleanableItem b = item(QStringLiteral("b"), 200, C::caches);
    const CleanableItem c = item(QStringLiteral("c"), 400, C::caches);
    struct Case {
        const char* name;
        std::vector<TrashAttempt> attempts;
        ActionReceiptStatus status;
        qint64 freed, processed, failed;
        bool undo;
    };
    const std::vector<Case> cases = {
        {"all moved", {{a, true}, {b, true}}, ActionReceiptStatus::success, 300, 2, 0, true},
        {"second fails", {{a, true}, {b, false}, {c, true}}, ActionReceiptStatus::partialSuccess, 500, 2, 1, true},
        {"all fail", {{a, false}, {b, false}}, ActionReceiptStatus::failed, 0, 0, 2, false},
        {"nothing attempted", {}, ActionReceiptStatus::success, 0, 0, 0, false},
    };
    for (const Case& k : cases) {
        const ActionReceipt r = trashReceipt(QStringLiteral("T"), k.attempts, now);
        EXPECT_EQ(r.actionTitle, QStringLiteral("T"));
        EXPECT_EQ(r.status, k.status) << k.name;
        EXPECT_EQ(r.totalImpact.bytesFreed, k.freed) << k.name;
        EXPECT_EQ(r.totalImpact.itemsProcessed, k.processed) << k.name;
        EXPECT_EQ(r.totalImpact.itemsFailed, k.failed) << k.name;
        EXPECT_EQ(r.totalImpact.itemsSkipped, 0);
        EXPECT_EQ(r.undoAvailable, k.undo) << k.name;
        EXPECT_EQ(r.undoExpiresAt.has_value(), k.undo) << k.name;
        if (k.undo) {
            EXPECT_EQ(*r.undoExpiresAt, now.addSecs(3600));
        }
        ASSERT_EQ(r.itemsAffected.size(), k.attempts.size());
        for (std::size_t i = 0; i < k.attempts.size(); ++i) {
            EXPECT_EQ(r.itemsAffected[i].name, k.attempts[i].item.name);
            EXPECT_EQ(r.itemsAffected[i].sizeBytes, k.attempts[i].item.sizeBytes);
            EXPECT_EQ(r.itemsAffected[i].status,
                      k.attempts[i].moved ? ReceiptItemStatus::processed : ReceiptItemStatus::failed);
        }
    }
    // A failed move keeps the reason it gave, and the toast names the item with it.
    TrashMove refused;
    refused.refusal = TrashRefusal::failed;
    refused.error = EACCES;
    const TrashAttempt denied = trashAttempt(a, refused);
    const ActionReceipt why = trashReceipt(QStringLiteral("T"), {denied, {b, true}, {c, false}}, now);
    ASSERT_TRUE(why.itemsAffected[0].reason);
    EXPECT_TRUE(why.itemsAffected[0].reason->contains(QString::fromLocal8Bit(std::strerror(EACCES))))
        << why.itemsAffected[0].reason->toStdString();
    EXPECT_FALSE(why.itemsAffected[1].reason);
    EXPECT_FALSE(why.itemsAffected[2].reason) << "no reason is made up";
    const QString shown = toDSReceipt(why).failureText;
    EXPECT_TRUE(shown.contains(QStringLiteral("a")) && shown.contains(*why.itemsAffected[0].reason))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("1 other"))) << shown.toStdString();
    EXPECT_TRUE(toDSReceipt(trashReceipt(QStringLiteral("T"), {{b, true}}, now)).failureText.isEmpty());

    const ActionReceipt failedItem = itemReceipt(a, false, now);
    EXPECT_EQ(failedItem.actionTitle, QStringLiteral("Removed a"));
    EXPECT_EQ(failedItem.status, ActionReceiptStatus::failed);
    EXPECT_FALSE(failedItem.undoAvailable);
    EXPECT_EQ(itemJobTitle(a), QStringLiteral("Removing a"));

    for (const auto& [i, n, p] :
         std::vector<std::tuple<int, int, double>>{{0, 4, 0}, {1, 4, 0.25}, {3, 4, 0.75}, {0, 0, 0}})
        EXPECT_DOUBLE_EQ(groupProgress(i, n), p);
}

TEST(StorageModelTest, TrashTargetsExcludeRootHomeAndItsParents)
{
    test::TempDir dir;
    const QString home = dir.path() + QStringLiteral("/home/user");
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/.cache/npm")));
    QFile::link(home + QStringLiteral("/.cache/npm"), home + QStringLiteral("/link"));
    QFile::link(home + QStringLiteral("/nowhere"), home + QStringLiteral("/dangling"));
    struct Case {
        QString path;
        bool allowed;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("/"), false},
        {home, false},
        {home + QStringLiteral("/"), false},
        {dir.path() + QStringLiteral("/home"), false},
        {dir.path(), false},
        {QStringLiteral("relative/path"), false},
        {QString(), false},
        {home + QStringLiteral("/.cache/npm"), true},
        {home + QStringLiteral("/missing"), false},
        {home + QStringLiteral("/link"), true},      // the link itself goes
        {home + QStringLiteral("/dangling"), true},  // a dangling link is still there to move
        {home + QStringLiteral("/.cache/npm/../.."), false},
    };
    for (const Case& c : cases) EXPECT_EQ(trashTargetAllowed(c.path, home), c.allowed) << c.path.toStdString();
}

TEST(StorageModelTest, DeltaAndBaselineTextsUseTheirBands)
{
    const QString size5MB = byteCount(5'000'000, ByteStyle::file, kUnitMB | kUnitGB);
    struct Case {
        std::optional<qint64> weekAgoDelta;  // current 2e9, baseline 2e9 - delta
        TimePeriod period;
        QString text;
    };
    const std::vector<Case> cases = {
        {std::nullopt, TimePeriod::sevenDays, QString(QChar(0x2014))},
        {999'999, TimePeriod::sevenDays, L10n::string(QStringLiteral("storage.stable"))},
        {-999'999, TimePeriod::sevenDays, L10n::string(QStringLiteral("storage.stable"))},
        {1'000'000, TimePeriod::sevenDays,
         QStringLiteral("+") + byteCount(1'000'000, ByteStyle::file, kUnitMB | kUnitGB) + QStringLiteral(" / 7d")},
        {-5'000'000, TimePeriod::sevenDays, size5MB + QStringLiteral(" / 7d")},
    };
    for (const Case& c : cases) {
        DetectedWorkflowSource s = source(QStringLiteral("s"), 2'000'000'000);
        if (c.weekAgoDelta) s.size7DaysAgo = 2'000'000'000 - *c.weekAgoDelta;
        EXPECT_EQ(deltaText(workflow(QStringLiteral("w"), {s}), c.period), c.text);
    }
    DetectedWorkflowSource half = source(QStringLiteral("s"), 2'000'000'000);
    half.size6MonthsAgo = 1'000'000'000;
    EXPECT_TRUE(
        deltaText(workflow(QStringLiteral("w"), {half}), TimePeriod::sixMonths).endsWith(QStringLiteral(" / 6m")));

    EXPECT_EQ(baselineText(999'999), L10n::string(QStringLiteral("baseline.stable")));
    EXPECT_EQ(baselineText(1'000'000),
              fmt("baseline.format", {L10n::arg(QStringLiteral("+")),
                                      L10n::arg(byteCount(1'000'000, ByteStyle::file, kUnitMB | kUnitGB))}));
    EXPECT_EQ(baselineText(-2'000'000),
              fmt("baseline.format",
                  {L10n::arg(QString()), L10n::arg(byteCount(2'000'000, ByteStyle::file, kUnitMB | kUnitGB))}));

    EXPECT_EQ(rowBackgroundTone(true, true), StorageTone::surfaceSecondary);
    EXPECT_EQ(rowBackgroundTone(false, true), StorageTone::primary);
    EXPECT_EQ(rowBackgroundTone(false, false), StorageTone::surface);
}

TEST(StorageModelTest, GrowthColoursAndLabels)
{
    EXPECT_EQ(growthStatusLabel(WorkflowGrowthStatus::collectingBaseline),
              QStringLiteral("Collecting baseline") + QChar(0x2026));
    EXPECT_EQ(growthStatusColor(WorkflowGrowthStatus::expected), StorageTone::textSecondary);
    EXPECT_EQ(growthStatusColor(WorkflowGrowthStatus::fasterThanBaseline), StorageTone::primary);
    EXPECT_EQ(growthStatusColor(WorkflowGrowthStatus::stable), StorageTone::textTertiary);
    EXPECT_EQ(growthStatusColor(WorkflowGrowthStatus::collectingBaseline), StorageTone::textTertiary);
    EXPECT_EQ(growthStatusColor(WorkflowGrowthStatus::shrinking), StorageTone::success);
    EXPECT_EQ(growthStatusIcon(WorkflowGrowthStatus::collectingBaseline), QStringLiteral("clock"));

    struct Case {
        std::optional<qint64> delta;
        TimePeriod period;
        StorageTone tone;
    };
    const std::vector<Case> cases = {
        {std::nullopt, TimePeriod::sevenDays, StorageTone::textTertiary},
        {10'000'000, TimePeriod::sevenDays, StorageTone::textSecondary},
        {-10'000'000, TimePeriod::sevenDays, StorageTone::textSecondary},
        {5'000'000, TimePeriod::sevenDays, StorageTone::textSecondary},
        {-10'000'001, TimePeriod::sevenDays, StorageTone::success},
        {10'000'001, TimePeriod::thirtyDays, StorageTone::textPrimary},
    };
    for (const Case& c : cases) {
        DetectedWorkflowSource s = source(QStringLiteral("s"), 3'000'000'000);
        if (c.delta) {
            s.size7DaysAgo = 3'000'000'000 - *c.delta;
            s.size30DaysAgo = 3'000'000'000 - *c.delta;
        }
        EXPECT_EQ(growthDeltaColor(workflow(QStringLiteral("w"), {s}), c.period), c.tone) << c.delta.value_or(0);
    }
    // Growing faster than its baseline over 7 days: primary.
    DetectedWorkflowSource fast = source(QStringLiteral("s"), 3'000'000'000, 2'000'000'000);
    fast.averageBaseline7Days = 100'000'000;
    const DetectedWorkflow fastWorkflow = workflow(QStringLiteral("w"), {fast});
    ASSERT_EQ(fastWorkflow.growthStatus(TimePeriod::sevenDays), WorkflowGrowthStatus::fasterThanBaseline);
    EXPECT_EQ(growthDeltaColor(fastWorkflow, TimePeriod::sevenDays), StorageTone::primary);
}

TEST(StorageModelTest, SourceRowTexts)
{
    struct Case {
        qint64 delta;
        std::optional<QString> text;
        StorageTone tone;
    };
    const std::vector<Case> cases = {
        {1'000'000, std::nullopt, StorageTone::textSecondary},
        {-1'000'000, std::nullopt, StorageTone::textSecondary},
        {1'000'001, QStringLiteral("+") + byteCount(1'000'001, ByteStyle::file, kUnitMB | kUnitGB),
         StorageTone::textSecondary},
        {-1'000'001, byteCount(1'000'001, ByteStyle::file, kUnitMB | kUnitGB), StorageTone::success},
    };
    for (const Case& c : cases) {
        const auto change =
            sourceChangeText(source(QStringLiteral("s"), 50'000'000, 50'000'000 - c.delta), TimePeriod::sevenDays);
        EXPECT_EQ(change ? std::optional<QString>(change->text) : std::nullopt, c.text) << c.delta;
        if (change) {
            EXPECT_EQ(change->tone, c.tone);
        }
    }
    EXPECT_FALSE(sourceChangeText(source(QStringLiteral("s"), 50'000'000, 1), TimePeriod::thirtyDays));

    EXPECT_EQ(explanationText(source(QStringLiteral("pip-cache"), 1)),
              L10n::string(QStringLiteral("workflow.source.pip-cache")) + QStringLiteral(". ") +
                  L10n::string(QStringLiteral("storage.hintPackageCacheSafe")));
    EXPECT_EQ(explanationText(source(QStringLiteral("xcode-device-support"), 1)),
              L10n::string(QStringLiteral("workflow.source.xcode-device-support")));
    // Every hint id of the table has a hint; ids compare exactly.
    for (const char* id : {"xcode-derived", "xcode-simulators", "xcode-archives", "gradle-caches", "gradle-wrapper",
                           "docker-data", "npm-cache", "yarn-cache", "pnpm-store", "pip-cache", "brew-cellar-arm",
                           "brew-cellar-intel", "brew-caches", "cargo-cache", "cocoapods-cache", "cocoapods-repos"})
        EXPECT_TRUE(sourceHintKey(QString::fromLatin1(id))) << id;
    EXPECT_FALSE(sourceHintKey(QStringLiteral("NPM-cache")));
    // The 16 sources of the hint table have their explanations too.
    EXPECT_NE(L10n::string(QStringLiteral("workflow.source.npm-cache")), QStringLiteral("workflow.source.npm-cache"));

    const std::vector<std::tuple<QString, QString>> paths = {
        {QStringLiteral("/home/u/.cache/npm"), QStringLiteral("~/.cache/npm")},
        {QStringLiteral("/home/u"), QStringLiteral("~")},
        {QStringLiteral("/home/user2/.cache"), QStringLiteral("/home/user2/.cache")},
        {QStringLiteral("/var/lib/docker"), QStringLiteral("/var/lib/docker")},
        {QStringLiteral("/srv/home/u/x"), QStringLiteral("/srv/home/u/x")},
    };
    for (const auto& [path, shown] : paths)
        EXPECT_EQ(displayPath(path, QStringLiteral("/home/u")), shown) << path.toStdString();

    EXPECT_FALSE(offersSubfolders(source(QStringLiteral("s"), 100'000'000)));
    EXPECT_TRUE(offersSubfolders(source(QStringLiteral("s"), 100'000'001)));
}

TEST(StorageModelTest, SubfolderListMeasuresOnceAndKeepsALateResult)
{
    SubfolderListState s;
    EXPECT_TRUE(s.toggle());  // open: measure
    EXPECT_TRUE(s.loading);
    EXPECT_FALSE(s.toggle());  // closed while loading
    s.loaded({Subfolder{QStringLiteral("/a"), QStringLiteral("a"), QStringLiteral("/a"), 5}});
    EXPECT_FALSE(s.loading);
    EXPECT_FALSE(s.expanded);
    EXPECT_FALSE(s.toggle());  // open again: shown without measuring
    ASSERT_TRUE(s.subfolders);
    EXPECT_EQ(s.subfolders->size(), 1u);

    SubfolderListState empty;
    empty.toggle();
    empty.loaded({});
    empty.toggle();
    EXPECT_FALSE(empty.toggle());  // an empty list is a result too
}

TEST(StorageModelTest, DerivedDataBlockAndCommandStates)
{
    DetectedWorkflowSource derived = source(QStringLiteral("xcode-derived"), 100'000'000);
    DetectedWorkflowSource derived2 = source(QStringLiteral("xcode-derived"), 900'000'000);
    derived2.path = QStringLiteral("/second");
    EXPECT_FALSE(derivedDataSource(workflow(QStringLiteral("xcode"), {derived, derived2})));  // only the first counts
    derived.sizeBytes = 100'000'001;
    ASSERT_TRUE(derivedDataSource(workflow(QStringLiteral("xcode"), {derived, derived2})));
    EXPECT_EQ(derivedDataSource(workflow(QStringLiteral("xcode"), {derived, derived2}))->path, derived.path);
    EXPECT_FALSE(derivedDataSource(workflow(QStringLiteral("android"), {derived})));

    EXPECT_EQ(commandRowState(false, false, false), CommandRowState::idle);
    EXPECT_EQ(commandRowState(false, false, true), CommandRowState::confirming);
    EXPECT_EQ(commandRowState(true, true, false), CommandRowState::running);
    EXPECT_EQ(commandRowState(false, true, false), CommandRowState::finished);
    EXPECT_EQ(commandConfirmationMessage(QStringLiteral("N"), QStringLiteral("D")),
              QStringLiteral("N\n\nD\n\n") + L10n::string(QStringLiteral("storage.actionMayTakeMoment")));

    WorkflowCommandState state;
    state.started(QStringLiteral("a"));
    state.started(QStringLiteral("b"));
    CommandResult ra;
    ra.commandId = QStringLiteral("a");
    ra.success = true;
    state.finished(QStringLiteral("a"), ra);
    // b still runs: its spinner stays; the last result to arrive is kept.
    EXPECT_TRUE(state.isRunning(QStringLiteral("b")));
    EXPECT_TRUE(state.resultFor(QStringLiteral("a")));
    EXPECT_FALSE(state.resultFor(QStringLiteral("b")));
    CommandResult rb;
    rb.commandId = QStringLiteral("b");
    state.finished(QStringLiteral("b"), rb);
    EXPECT_FALSE(state.runningCommandId);
    EXPECT_FALSE(state.resultFor(QStringLiteral("a")));
    EXPECT_TRUE(state.resultFor(QStringLiteral("b")));
}

TEST(StorageModelTest, EverySymbolTheScreenNamesIsDrawn)
{
    QStringList names;
    for (const DeveloperWorkflow& w : DeveloperWorkflow::catalogue()) names << w.icon;
    for (CleanableCategory c : allCleanableCategories()) names << categoryIcon(c);
    for (auto s :
         {WorkflowGrowthStatus::expected, WorkflowGrowthStatus::faster, WorkflowGrowthStatus::fasterThanBaseline,
          WorkflowGrowthStatus::stable, WorkflowGrowthStatus::shrinking, WorkflowGrowthStatus::collectingBaseline})
        names << growthStatusIcon(s);
    for (auto k : {storage::QuickAction::Kind::scanNow, storage::QuickAction::Kind::storageSettings,
                   storage::QuickAction::Kind::fixMissingPaths})
        names << storage::QuickAction{k, std::nullopt}.icon();
    names << QStringLiteral("internaldrive") << QStringLiteral("chart.pie") << QStringLiteral("checkmark.circle")
          << QStringLiteral("sparkles") << QStringLiteral("checkmark.shield") << QStringLiteral("checkmark.shield.fill")
          << QStringLiteral("arrow.right.circle.fill") << QStringLiteral("trash") << QStringLiteral("folder")
          << QStringLiteral("folder.fill") << QStringLiteral("arrow.up.forward.square")
          << QStringLiteral("folder.badge.gearshape") << QStringLiteral("magnifyingglass")
          << QStringLiteral("chart.line.uptrend.xyaxis") << QStringLiteral("lightbulb") << QStringLiteral("terminal")
          << QStringLiteral("doc.on.doc") << QStringLiteral("checkmark.circle.fill")
          << QStringLiteral("xmark.circle.fill") << QStringLiteral("chevron.down") << QStringLiteral("chevron.right");
    for (const QString& name : names) EXPECT_NE(symbolFor(name), nullptr) << name.toStdString();
}

}  // namespace
}  // namespace tc
