#include "cleanup/model/action_receipt.h"
#include "cleanup/model/quick_win.h"
#include "core/format.h"
#include "core/l10n.h"

#include <gtest/gtest.h>

using namespace tc;

TEST(CleanupModel, RawStringsAreExactAndCaseSensitive)
{
    EXPECT_EQ(rawValue(CleanableCategory::appSupport), "appSupport");
    EXPECT_EQ(cleanableCategoryFromRaw("appSupport"), CleanableCategory::appSupport);
    EXPECT_FALSE(cleanableCategoryFromRaw("appData"));
    EXPECT_FALSE(safetyTierFromRaw("Safe"));
    EXPECT_EQ(safetyTierFromRaw("dangerous"), SafetyTier::dangerous);
    EXPECT_EQ(quickWinCategoryFromRaw("cleanup"), QuickWinCategory::cleanup);
    EXPECT_EQ(quickWinConfidenceFromRaw("review"), QuickWinConfidence::review);
    EXPECT_EQ(affectedItemTypeFromRaw("process"), AffectedItemType::process);
    EXPECT_FALSE(actionReceiptStatusFromRaw("Success"));
    EXPECT_EQ(receiptItemStatusFromRaw("skipped"), ReceiptItemStatus::skipped);
    for (auto c : allCleanableCategories()) EXPECT_EQ(cleanableCategoryFromRaw(rawValue(c)), c);
    for (auto c : allQuickWinCategories()) EXPECT_EQ(quickWinCategoryFromRaw(rawValue(c)), c);
    EXPECT_EQ(allSafetyTiers().size(), 3u);
}

TEST(CleanupModel, CategoryTiersAndKeys)
{
    EXPECT_EQ(safetyTier(CleanableCategory::caches), SafetyTier::safe);
    EXPECT_EQ(safetyTier(CleanableCategory::tempFiles), SafetyTier::safe);
    EXPECT_EQ(safetyTier(CleanableCategory::downloads), SafetyTier::review);
    EXPECT_EQ(safetyTier(CleanableCategory::devTools), SafetyTier::review);
    EXPECT_EQ(safetyTier(CleanableCategory::appSupport), SafetyTier::dangerous);
    EXPECT_EQ(descriptionKey(SafetyTier::dangerous), "safety.manual.desc");
    EXPECT_EQ(labelKey(CleanableCategory::appSupport), "cleanable.appData");
    EXPECT_EQ(descriptionKey(CleanableCategory::appSupport), "cleanable.appData.desc");
    EXPECT_EQ(descriptionKey(CleanableCategory::tempFiles), "cleanable.tempFiles.desc");
    EXPECT_EQ(labelKey(QuickWinCategory::startup), "category.startup");
    EXPECT_EQ(QuickWinAction::revealInFinder("/x").labelKey(), "action.showInFinder");
    EXPECT_EQ(QuickWinAction::quitApp("a", "b").labelKey(), "action.quit");
    EXPECT_EQ(QuickWinAction::custom("a", "b").labelKey(), "action.run");
}

TEST(CleanupModel, EveryKeyHasAnEnglishText)
{
    QStringList keys;
    for (auto c : allCleanableCategories()) keys << labelKey(c) << descriptionKey(c);
    for (auto t : allSafetyTiers()) keys << descriptionKey(t);
    for (auto c : allQuickWinCategories()) keys << labelKey(c);
    for (const auto& a :
         {QuickWinAction::moveToTrash({}), QuickWinAction::quitApp({}, {}), QuickWinAction::revealInFinder({}),
          QuickWinAction::openSystemPreference({}), QuickWinAction::cleanCache({}), QuickWinAction::custom({}, {})})
        keys << a.labelKey();
    keys << "impact.itemSingular"
         << "impact.itemPlural";
    for (const QString& k : keys) EXPECT_NE(L10n::string(k), k) << k.toStdString();
}

TEST(CleanupModel, ImpactSummaryTakesTheFirstPresentField)
{
    QuickWinImpact both;
    both.freedBytes = 2'000'000;
    both.freedMemoryBytes = 1024;
    EXPECT_EQ(both.summaryText(), fmt::byteCount(2'000'000, fmt::ByteStyle::file));

    QuickWinImpact zero;
    zero.freedBytes = 0;
    zero.note = QStringLiteral("note");
    EXPECT_EQ(zero.summaryText(), fmt::byteCount(0, fmt::ByteStyle::file));

    QuickWinImpact memory;
    memory.freedMemoryBytes = 1 << 20;
    EXPECT_EQ(memory.summaryText(), fmt::byteCount(1 << 20, fmt::ByteStyle::memory));

    QuickWinImpact note;
    note.note = QStringLiteral("Just a note");
    EXPECT_EQ(note.summaryText(), "Just a note");
    EXPECT_EQ(QuickWinImpact{}.summaryText(), "");

    struct Case {
        qint64 n;
        const char* key;
    };
    for (const Case c : {Case{1, "impact.itemSingular"}, Case{0, "impact.itemPlural"}, Case{2, "impact.itemPlural"},
                         Case{7, "impact.itemPlural"}}) {
        QuickWinImpact items;
        items.reducedStartupItems = c.n;
        EXPECT_EQ(items.summaryText(), L10n::format(c.key, {L10n::arg(c.n)}));
    }
    QuickWinImpact one;
    one.reducedStartupItems = 1;
    EXPECT_EQ(one.summaryText(), "1 item");
}

TEST(CleanupModel, ActionEqualityComparesTheFirstPayloadFieldOnly)
{
    EXPECT_EQ(QuickWinAction::quitApp("com.a", "A"), QuickWinAction::quitApp("com.a", "Other name"));
    EXPECT_EQ(QuickWinAction::custom("x", "h1"), QuickWinAction::custom("x", "h2"));
    EXPECT_FALSE(QuickWinAction::quitApp("same", "n") == QuickWinAction::revealInFinder("same"));
    EXPECT_FALSE(QuickWinAction::moveToTrash({"/a", "/b"}) == QuickWinAction::moveToTrash({"/b", "/a"}));
    EXPECT_EQ(QuickWinAction::cleanCache("npm_cache"), QuickWinAction::cleanCache("npm_cache"));
    EXPECT_FALSE(QuickWinAction::openSystemPreference("network") == QuickWinAction::openSystemPreference("Network"));
}

TEST(CleanupModel, QuickWinAndReceiptAreEqualByIdOnly)
{
    QuickWin a;
    a.title = "A";
    QuickWin b = a;
    b.title = "B";
    b.impact.freedBytes = 5;
    EXPECT_EQ(a, b);
    QuickWin c;
    c.title = "A";
    EXPECT_FALSE(a == c);

    ActionReceipt r1;
    ActionReceipt r2 = r1;
    r2.totalImpact.itemsFailed = 3;
    EXPECT_EQ(r1, r2);
    EXPECT_FALSE(r1 == ActionReceipt{});
}

TEST(CleanupModel, GroupSizeSumsItems)
{
    CleanableGroup empty;
    EXPECT_EQ(empty.formattedSize(), fmt::byteCount(0));
    CleanableGroup g;
    g.items.push_back(CleanableItem{QUuid::createUuid(), "a", "/a", 1'500'000, CleanableCategory::caches, {}, {}});
    g.items.push_back(CleanableItem{QUuid::createUuid(), "b", "/b", 500'000, CleanableCategory::caches, {}, {}});
    EXPECT_EQ(g.totalBytes(), 2'000'000);
    EXPECT_EQ(g.formattedSize(), fmt::byteCount(2'000'000));
}

TEST(CleanupModel, ReceiptCanUndoAtTheDeadlineIsFalse)
{
    const QDateTime t(QDate(2025, 1, 1), QTime(12, 0), Qt::UTC);
    ActionReceipt r;
    r.undoAvailable = false;
    r.undoExpiresAt = t.addSecs(3600);
    EXPECT_FALSE(r.canUndo(t));
    r.undoAvailable = true;
    r.undoExpiresAt.reset();
    EXPECT_TRUE(r.canUndo(t.addYears(10)));
    r.undoExpiresAt = t;
    EXPECT_TRUE(r.canUndo(t.addMSecs(-1)));
    EXPECT_FALSE(r.canUndo(t));
    EXPECT_FALSE(r.canUndo(t.addSecs(1)));
}

TEST(CleanupModel, ReceiptSummaryPhrases)
{
    struct Case {
        ReceiptImpact impact;
        QString text;
    };
    const std::vector<Case> cases{
        {{0, 0, 0, 0, 0}, "No changes"},
        {{-5, -1, -2, 0, -1}, "No changes"},
        {{0, 0, 0, 0, 2}, "2 failed"},
        {{0, 0, 1, 0, 0}, "1 item cleaned"},
        {{0, 0, 4, 0, 1}, "4 items cleaned, 1 failed"},
        {{0, 0, 0, 3, 0}, "3 skipped"},
        {{0, 1048576, 0, 0, 0}, fmt::byteCount(1048576, fmt::ByteStyle::memory) + " memory freed"},
        // Files in the Trash free nothing until it is emptied.
        {{2'000'000, 0, 3, 1, 1}, fmt::byteCount(2'000'000) + " moved to the Trash, 3 items cleaned, 1 skipped, 1 failed"},
        {{0, 0, 0, 0, 1, 2}, "2 items put back, 1 failed"},
        {{0, 0, 0, 0, 0, 1}, "1 item put back"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.impact.summaryText(), c.text);
}
