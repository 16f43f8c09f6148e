#include "core/l10n.h"
#include "ui/screens/storage/storage_breakdown_model.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace tc::breakdown {
namespace {

QString key(const QString& k) { return k; }

std::vector<std::pair<QString, qint64>> idsAndBytes(const std::vector<BarSegment>& segments)
{
    std::vector<std::pair<QString, qint64>> out;
    for (const BarSegment& s : segments) out.emplace_back(s.id, s.bytes);
    return out;
}

TEST(BreakdownSegments, OrderAndPresence)
{
    using V = std::vector<std::pair<QString, qint64>>;
    struct Case {
        const char* name;
        DiskUsageReport report;
        V expected;
    };
    auto report = [](qint64 total, qint64 free, qint64 scanned, std::map<DiskCategory, qint64> cats) {
        DiskUsageReport r;
        r.totalBytes = total;
        r.freeBytes = free;
        r.scannedBytes = scanned;
        r.categories = std::move(cats);
        return r;
    };
    const std::vector<Case> cases{
        {"categories by size, then system and other, then free",
         report(500, 100, 300, {{DiskCategory::developer, 200}, {DiskCategory::apps, 100}, {DiskCategory::mail, 0}}),
         V{{"developer", 200}, {"apps", 100}, {"systemOther", 100}, {"free", 100}}},
        {"scanned covers the used space: no systemOther", report(500, 100, 400, {{DiskCategory::media, 400}}),
         V{{"media", 400}, {"free", 100}}},
        {"scanned above used: no systemOther", report(500, 100, 450, {{DiskCategory::media, 450}}),
         V{{"media", 450}, {"free", 100}}},
        {"no free space: no free segment", report(500, 0, 300, {{DiskCategory::photos, 300}}),
         V{{"photos", 300}, {"systemOther", 200}}},
        {"equal sizes keep the category order",
         report(0, 0, 0, {{DiskCategory::trash, 50}, {DiskCategory::apps, 50}, {DiskCategory::downloads, 50}}),
         V{{"apps", 50}, {"downloads", 50}, {"trash", 50}}},
        {"negative categories are left out", report(0, 0, 0, {{DiskCategory::other, -5}}), V{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(idsAndBytes(breakdownSegments(c.report, key)), c.expected);
    }
}

TEST(BreakdownSegments, LabelsAndColours)
{
    DiskUsageReport r;
    r.totalBytes = 100;
    r.freeBytes = 10;
    r.categories = {{DiskCategory::developer, 20}};
    const auto segments = breakdownSegments(r, key);
    ASSERT_EQ(segments.size(), 3u);
    EXPECT_EQ(segments[0].label, "storage.cat.developer");
    EXPECT_EQ(segments[0].tint, SegmentTint::category);
    EXPECT_EQ(segments[0].colorCode, diskCategoryColor(DiskCategory::developer));
    EXPECT_EQ(segments[1].label, "storage.cat.systemOther");
    EXPECT_EQ(segments[1].tint, SegmentTint::systemOther);
    EXPECT_EQ(segments[2].label, "storage.cat.free");
    EXPECT_EQ(segments[2].tint, SegmentTint::free);
}

// The hint says what the scan could not read: the home itself, else folders below it, else (a report made without
// access, before those figures were kept) the folders outside it; nothing when everything was read.
TEST(BreakdownHint, SaysWhatCouldNotBeRead)
{
    DiskUsageReport r;
    r.hadFullDiskAccess = true;
    EXPECT_FALSE(unreadableHint(r));
    r.hadFullDiskAccess = false;
    EXPECT_EQ(unreadableHint(r), L10n::string(QStringLiteral("storage.breakdown.fdaHint")));
    r.unreadableFolders = std::vector<QString>{"/h/a", "/h/b", "/h/c", "/h/d"};
    r.unreadableCount = 7;
    const auto folders = unreadableHint(r);
    ASSERT_TRUE(folders);
    EXPECT_TRUE(folders->contains("/h/a, /h/b, /h/c, …")) << folders->toStdString();
    EXPECT_TRUE(folders->startsWith("7 ")) << folders->toStdString();
    r.unreadableRoots = std::vector<QString>{"/h"};
    const auto root = unreadableHint(r);
    ASSERT_TRUE(root);
    EXPECT_TRUE(root->startsWith("/h could not be read")) << root->toStdString();
    EXPECT_NE(*root, L10n::string(QStringLiteral("storage.breakdown.fdaHint")));
}

// Used is the volume's own figure: the part not measured is used less what was scanned, not size less available.
TEST(BreakdownSegments, SystemAndOtherIsUsedLessScanned)
{
    DiskUsageReport r;
    r.totalBytes = 1000;
    r.freeBytes = 600;  // available to the user; 100 more are reserved for root
    r.usedBytes = 300;
    r.scannedBytes = 200;
    r.categories[DiskCategory::other] = 200;
    const auto segments = breakdownSegments(r, key);
    const auto ids = idsAndBytes(segments);
    EXPECT_EQ(ids, (std::vector<std::pair<QString, qint64>>{{"other", 200}, {"systemOther", 100}, {"free", 600}}));
}

TEST(CategoryBar, WidthsFollowTheBytes)
{
    auto seg = [](qint64 b) { return BarSegment{"x", "x", b, SegmentTint::category, "000000"}; };
    EXPECT_EQ(categoryBarWidths({seg(300), seg(100)}, 400), (std::vector<double>{300, 100}));
    // A total below 2 counts as 1: zero-byte segments draw no width.
    EXPECT_EQ(categoryBarWidths({seg(0), seg(0)}, 400), (std::vector<double>{0, 0}));
    EXPECT_EQ(categoryBarWidths({seg(1)}, 400), (std::vector<double>{400}));
    EXPECT_EQ(categoryBarWidths({seg(-50), seg(100)}, 100), (std::vector<double>{0, 200}));
    EXPECT_TRUE(categoryBarWidths({}, 400).empty());
}

TEST(BreakdownLists, VisibleRowsAndButton)
{
    struct Case {
        std::size_t count;
        bool expanded;
        std::size_t visible;
        bool button;
    };
    for (const Case& c : std::vector<Case>{{0, false, 0, false},
                                           {8, false, 8, false},
                                           {9, false, 8, true},
                                           {9, true, 9, true},
                                           {40, false, 8, true},
                                           {40, true, 40, true}}) {
        SCOPED_TRACE(testing::Message() << c.count << (c.expanded ? " expanded" : ""));
        EXPECT_EQ(visibleRowCount(c.count, c.expanded), c.visible);
        EXPECT_EQ(hasExpandButton(c.count), c.button);
    }
    EXPECT_EQ(expandButtonTitle(9, false),
              L10n::format(QStringLiteral("storage.breakdown.showAll"), {L10n::arg(qint64(9))}));
    EXPECT_TRUE(expandButtonTitle(9, false).contains("9"));
    EXPECT_EQ(expandButtonTitle(9, true), L10n::string(QStringLiteral("storage.breakdown.showLess")));
}

TEST(BreakdownTexts, HomeAbbreviation)
{
    struct Case {
        const char* path;
        const char* home;
        const char* shown;
    };
    for (const Case& c : std::vector<Case>{
             {"/home/ann/Movies/a.mov", "/home/ann", "~/Movies/a.mov"},
             {"/home/ann", "/home/ann", "~"},
             {"/home/ann/", "/home/ann", "~/"},
             {"/home/ann/x", "/home/ann/", "~/x"},
             // Only a leading home folder, followed by "/" or the end.
             {"/home/anna/x", "/home/ann", "/home/anna/x"},
             {"/data/home/ann/x", "/home/ann", "/data/home/ann/x"},
             {"/var/tmp/x", "/home/ann", "/var/tmp/x"},
             {"/home/ann/b/home/ann/c", "/home/ann", "~/b/home/ann/c"},
             {"/x", "", "/x"},
         }) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(displayPath(c.path, c.home), QString::fromUtf8(c.shown));
    }
}

TEST(BreakdownTexts, SizesStateAndConfirmation)
{
    EXPECT_EQ(breakdownSizeText(1'500'000), "1.5 MB");
    EXPECT_EQ(breakdownSizeText(2'340'000'000), "2.34 GB");
    EXPECT_EQ(breakdownSizeText(999'000'000), "999 MB");

    EXPECT_EQ(bodyState(true, true), BodyState::scanning);
    EXPECT_EQ(bodyState(false, false), BodyState::empty);
    EXPECT_EQ(bodyState(false, true), BodyState::report);
    EXPECT_EQ(headerButtonKey(BodyState::scanning), "common.cancel");
    EXPECT_EQ(headerButtonKey(BodyState::empty), "storage.breakdown.scan");
    EXPECT_EQ(headerButtonKey(BodyState::report), "storage.breakdown.rescan");

    const DiskUsageEntry entry{"/home/ann/Movies", "Movies", 3'000'000'000, true, DiskCategory::media};
    EXPECT_TRUE(trashConfirmTitle(entry).contains("Movies"));
    const QString message = trashConfirmMessage(entry, "/home/ann");
    EXPECT_TRUE(message.contains("~/Movies")) << message.toStdString();
    EXPECT_TRUE(message.contains("3 GB")) << message.toStdString();
    EXPECT_TRUE(trashConfirmMessage({"/srv/x", "x", 1, false, DiskCategory::other}, "/home/ann").contains("/srv/x"));

    EXPECT_EQ(safetyColorCode(diskCategorySafety(DiskCategory::developer)), "16A34A");
    EXPECT_EQ(safetyColorCode(diskCategorySafety(DiskCategory::apps)), "78909C");
    EXPECT_EQ(safetyColorCode(diskCategorySafety(DiskCategory::other)), "F59E0B");
}

TEST(BreakdownTrash, RefusesTheHomeFolderItsParentsAndMissingPaths)
{
    QTemporaryDir dir;
    const QString home = dir.path() + "/home/ann";
    ASSERT_TRUE(QDir().mkpath(home + "/Movies"));
    ASSERT_TRUE(QFile::link(dir.path() + "/nowhere", home + "/dangling"));
    struct Case {
        QString path;
        TrashCheck expected;
    };
    for (const Case& c : std::vector<Case>{
             {home + "/Movies", TrashCheck::ok},
             {home + "/dangling", TrashCheck::ok},  // the link itself is what moves
             {home + "/gone", TrashCheck::missing},
             {"Movies", TrashCheck::notAbsolute},
             {"/", TrashCheck::protectedFolder},
             {home, TrashCheck::protectedFolder},
             {home + "/", TrashCheck::protectedFolder},
             {home + "/Movies/..", TrashCheck::protectedFolder},
             {dir.path() + "/home", TrashCheck::protectedFolder},
             {dir.path(), TrashCheck::protectedFolder},
             // Never the Trash, what is in it, or the settings and data folders as a whole.
             {home + "/.local/share/Trash", TrashCheck::protectedFolder},
             {home + "/.local/share/Trash/files/Movies", TrashCheck::protectedFolder},
             {home + "/.local", TrashCheck::protectedFolder},
             {home + "/.local/share", TrashCheck::protectedFolder},
             {home + "/.config", TrashCheck::protectedFolder},
             {home + "/.cache", TrashCheck::protectedFolder},
         }) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(checkTrashTarget(c.path, home), c.expected);
    }
}

}  // namespace
}  // namespace tc::breakdown
