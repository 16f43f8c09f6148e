#include "ui/screens/profiles/profiles_model.h"

#include "core/l10n.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tc {
namespace {

using namespace profiles;

UserProfile custom(const QString& id, const QString& name = QStringLiteral("Mine"))
{
    UserProfile p = UserProfile::customTemplate();
    p.id = id;
    p.name = name;
    return p;
}

dashboard::SnapshotMap someSnapshots()
{
    dashboard::SnapshotMap map;
    map.emplace(Domain::disk, TelemetrySnapshot(DiskTelemetry{}));
    return map;
}

// An analysis that answers by the profile's id: developer 2 yellow + 1 red, designer all green, general one
// unknown, writer one red; custom profiles one yellow.
struct FakeAnalysis {
    int calls = 0;
    Analyzer fn()
    {
        return [this](const std::vector<TelemetrySnapshot>& snapshots, const UserProfile& p) {
            ++calls;
            EXPECT_FALSE(snapshots.empty());
            auto r = [](DomainStatus s) {
                DomainReport d;
                d.status = s;
                return d;
            };
            if (p.id == "developer")
                return std::vector{r(DomainStatus::yellow), r(DomainStatus::yellow), r(DomainStatus::red),
                                   r(DomainStatus::green)};
            if (p.id == "designer") return std::vector{r(DomainStatus::green), r(DomainStatus::green)};
            if (p.id == "general") return std::vector{r(DomainStatus::unknown)};
            if (p.id == "writer") return std::vector{r(DomainStatus::red)};
            return std::vector{r(DomainStatus::yellow)};
        };
    }
};

TEST(ProfilesModel, CombinedListAndRowInputs)
{
    FakeAnalysis analysis;
    const auto rows = profileRows({custom("custom-1"), custom("custom-2")}, "custom-1", someSnapshots(), analysis.fn());
    ASSERT_EQ(rows.size(), 6u);
    const std::vector<QString> ids{"developer", "designer", "general", "writer", "custom-1", "custom-2"};
    const std::vector<int> attention{3, 0, 0, 1, 1, 1};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(ids[i].toStdString());
        EXPECT_EQ(rows[i].profile.id, ids[i]);
        EXPECT_EQ(rows[i].isSelected, i == 4);
        EXPECT_EQ(rows[i].showDivider, i < 5);  // every row but the last of the whole list
        EXPECT_EQ(rows[i].editable, i >= 4);
        EXPECT_EQ(rows[i].attention, attention[i]);
    }
    EXPECT_EQ(analysis.calls, 6);  // one analysis per row, no cache

    // Without custom profiles the writer row is last; without snapshots nothing is analysed.
    const auto builtIns = profileRows({}, "general", {}, analysis.fn());
    ASSERT_EQ(builtIns.size(), 4u);
    EXPECT_FALSE(builtIns[3].showDivider);
    EXPECT_TRUE(builtIns[2].isSelected);
    for (const auto& r : builtIns) EXPECT_EQ(r.attention, -1);
    EXPECT_EQ(analysis.calls, 6);
}

TEST(ProfilesModel, AttentionBadges)
{
    EXPECT_FALSE(attentionBadge(-1));
    const auto clear = attentionBadge(0);
    ASSERT_TRUE(clear);
    EXPECT_EQ(clear->text, L10n::string("profiles.allClear"));
    EXPECT_EQ(clear->tint, BadgeTint::success);
    const auto three = attentionBadge(3);
    ASSERT_TRUE(three);
    EXPECT_EQ(three->text, L10n::format("profiles.needAttention", {L10n::arg(qint64(3))}));
    EXPECT_EQ(three->tint, BadgeTint::warning);
}

TEST(ProfilesModel, DetailsTruncateAndGuardStoredNumbers)
{
    const auto fmt = [](const char* key, qint64 v) { return L10n::format(QString::fromLatin1(key), {L10n::arg(v)}); };
    const DetailsTexts general = detailsTexts(UserProfile::general());
    EXPECT_EQ(general.cacheValue, fmt("profiles.cacheSizeValue", 10));
    EXPECT_EQ(general.appCountValue, fmt("profiles.upToCount", 12));
    EXPECT_EQ(general.memoryValue, fmt("profiles.memoryUsageValue", 70));  // 0.7 x 100 truncated

    UserProfile p = custom("custom-1");
    p.expectedCacheSizeGB = 7.9;
    p.normalMemoryUsagePercent = std::numeric_limits<double>::quiet_NaN();
    p.ignoredFolders = {"Logs"};
    DetailsTexts t = detailsTexts(p);
    EXPECT_EQ(t.cacheValue, fmt("profiles.cacheSizeValue", 7));
    EXPECT_EQ(t.memoryValue, QString::fromUtf8("\u2014"));
    EXPECT_TRUE(t.showFolders);
    EXPECT_FALSE(t.showProcesses);
    p.expectedCacheSizeGB = 1e300;
    EXPECT_EQ(detailsTexts(p).cacheValue, QString::fromUtf8("\u2014"));
}

TEST(ProfilesModel, FlowPositions)
{
    struct Case {
        const char* name;
        std::vector<QSize> sizes;
        int width;
        std::vector<QPoint> positions;
        int height;
    };
    const QSize chip(100, 20);
    const std::vector<Case> cases{
        {"empty", {}, 250, {}, 0},
        {"one line", {QSize(40, 20), QSize(60, 20)}, 250, {{0, 0}, {40, 0}}, 20},
        {"two per line at 250", {chip, chip, chip}, 250, {{0, 0}, {100, 0}, {0, 20}}, 40},
        {"exactly the width fits", {chip, chip, chip}, 300, {{0, 0}, {100, 0}, {200, 0}}, 20},
        {"wide chip alone, no empty line above", {QSize(400, 20)}, 250, {{0, 0}}, 20},
        {"wide chip after others", {chip, QSize(400, 20), chip}, 250, {{0, 0}, {0, 20}, {0, 40}}, 60},
        {"the opening chip's height drops the line",
         {QSize(100, 30), QSize(100, 20), QSize(100, 10)},
         250,
         {{0, 0}, {100, 0}, {0, 10}},
         30},
        // The same size twice (the same text twice) is placed by position.
        {"repeated items", {chip, chip}, 150, {{0, 0}, {0, 20}}, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FlowPlacement placement = flowPositions(c.sizes, c.width);
        EXPECT_EQ(placement.positions, c.positions);
        EXPECT_EQ(placement.height, c.height);
    }
    // Narrower width: more lines, taller.
    EXPECT_GT(flowPositions({chip, chip, chip}, 150).height, flowPositions({chip, chip, chip}, 300).height);
}

TEST(ProfilesModel, EditorLoadSaveAndReset)
{
    // No stored profile: the template, shown through its display texts.
    const EditorFields fresh = loadEditorFields(std::nullopt);
    EXPECT_EQ(fresh.profileName, UserProfile::customTemplate().displayName());
    EXPECT_EQ(fresh.profileDescription, UserProfile::customTemplate().displayDescription());
    EXPECT_EQ(fresh.expectedCacheSizeGB, 20);
    EXPECT_EQ(fresh.expectedAppCount, 15);
    EXPECT_EQ(fresh.normalMemoryUsagePercent, 75);
    EXPECT_EQ(fresh.expectedFreeSpaceGB, 15);
    EXPECT_EQ(fresh.expectedStartupItemCount, 4);
    const UserProfile savedFresh = savedProfile(fresh, "custom-new");
    EXPECT_EQ(savedFresh.id, "custom-new");
    EXPECT_EQ(savedFresh.icon, "slider.horizontal.3");
    EXPECT_TRUE(savedFresh.isCustom);

    // A stored profile without the optional expectations, with a fractional cache and an out-of-range one.
    UserProfile stored = custom("custom-1", "Studio");
    stored.description = "Audio work";
    stored.expectedCacheSizeGB = 12.5;
    stored.expectedFreeSpaceGB.reset();
    stored.expectedStartupItemCount.reset();
    stored.normalMemoryUsagePercent = 0.7;
    stored.expectedAppCount = 120;
    stored.ignoredFolders = {"Logs"};
    EditorFields f = loadEditorFields(stored);
    EXPECT_EQ(f.profileName, "Studio");
    EXPECT_DOUBLE_EQ(f.normalMemoryUsagePercent, 70);
    EXPECT_EQ(f.expectedFreeSpaceGB, 15);
    EXPECT_EQ(f.expectedStartupItemCount, 4);
    UserProfile back = savedProfile(f, "custom-1");
    EXPECT_EQ(back.expectedCacheSizeGB, 12.5);  // untouched by a slider: unchanged
    EXPECT_EQ(back.expectedAppCount, 120);
    EXPECT_DOUBLE_EQ(back.normalMemoryUsagePercent, 0.7);
    EXPECT_EQ(back.expectedFreeSpaceGB, 15.0);
    EXPECT_EQ(back.expectedStartupItemCount, 4);
    EXPECT_EQ(back.ignoredFolders, QStringList{"Logs"});

    // Empty texts get the two substitutions; blanks are kept; counts truncate.
    f.profileName.clear();
    f.profileDescription.clear();
    f.expectedAppCount = 9.9;
    back = savedProfile(f, "custom-1");
    EXPECT_EQ(back.name, "Custom");
    EXPECT_EQ(back.description, "Your personalized profile");
    EXPECT_EQ(back.expectedAppCount, 9);
    f.profileName = "   ";
    EXPECT_EQ(savedProfile(f, "custom-1").name, "   ");

    // Stored numbers that are not finite load as the template's values.
    stored.expectedCacheSizeGB = std::numeric_limits<double>::infinity();
    stored.normalMemoryUsagePercent = std::numeric_limits<double>::quiet_NaN();
    stored.expectedFreeSpaceGB = 1e300;
    f = loadEditorFields(stored);
    EXPECT_EQ(f.expectedCacheSizeGB, 20);
    EXPECT_EQ(f.normalMemoryUsagePercent, 75);
    EXPECT_EQ(f.expectedFreeSpaceGB, 15);

    // Reset: the raw template name and long description.
    const EditorFields reset = resetEditorFields();
    EXPECT_EQ(reset.profileName, "Custom");
    EXPECT_EQ(reset.profileDescription, "Your personalized profile with custom thresholds");
    EXPECT_EQ(reset.normalMemoryUsagePercent, 75);
    EXPECT_TRUE(reset.ignoredFolders.isEmpty());
}

TEST(ProfilesModel, BadgesSlidersAndExactRemoval)
{
    EXPECT_EQ(valueBadge(12.9, "GB"), "12 GB");
    EXPECT_EQ(valueBadge(120, "GB"), "120 GB");
    EXPECT_EQ(valueBadge(75, "%"), "75 %");
    EXPECT_EQ(sliderPosition(120, 5, 100), 100);
    EXPECT_EQ(sliderPosition(12.5, 5, 100), 12);
    EXPECT_EQ(sliderPosition(std::nan(""), 5, 100), 5);
    EXPECT_EQ(removeExact({"a", "b", "a", "A"}, "a"), (QStringList{"b", "A"}));
}

TEST(ProfilesModel, FolderCategoriesAndToggling)
{
    const auto& cats = folderCategories();
    ASSERT_EQ(cats.size(), 5u);
    qsizetype total = 0;
    for (const auto& c : cats) total += c.folders.size();
    EXPECT_EQ(total, 34);
    EXPECT_EQ(cats[0].folders[1], "target");
    EXPECT_EQ(cats[1].folders[0], "gimp");
    // Every name is a folder Linux programs make here: none of the other system's.
    for (const auto& c : cats)
        for (const QString& f : c.folders)
            for (const char* foreign : {"DerivedData", "CoreSimulator", ".cocoapods", "Pods", "Safari", "Photoshop"})
                EXPECT_NE(f, foreign);

    struct Case {
        const char* name;
        QStringList list;
        QString toggled;
        QStringList expected;
    };
    const std::vector<Case> cases{
        {"appends unchanged", {}, "Render Cache", {"Render Cache"}},
        {"removes every case variant, order kept", {"a", "Logs", "b", "logs"}, "LOGS", {"a", "b"}},
        {"lower-case entry hides the row", {"render cache"}, "Render Cache", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(toggleFolder(c.list, c.toggled), c.expected);
    }
    EXPECT_EQ(availableFolders(cats[2], {".MOZILLA", "Chromium"}),
              (QStringList{"google-chrome", "microsoft-edge", "BraveSoftware"}));
    EXPECT_EQ(addChosenFolders({"node_modules"}, {"/a/Build", "/b/build", "/c/node_modules", "/d/Extra"}),
              (QStringList{"node_modules", "Build", "Extra"}));
}

TEST(ProfilesModel, ProcessListsAndSearch)
{
    EXPECT_EQ(toggleProcess({}, "Safari"), QStringList{"safari"});
    EXPECT_EQ(toggleProcess({"x", "mail", "y", "Mail"}, "MAIL"), (QStringList{"x", "y"}));
    EXPECT_TRUE(isProcessSelected({"Safari"}, "safari"));
    EXPECT_FALSE(isProcessSelected({"Safari"}, "safar"));
    // Each chosen name is checked against the list as the earlier ones left it.
    EXPECT_EQ(addChosenApps({"mail"}, {"Tool", "tool", "Mail", "Editor"}), (QStringList{"mail", "tool", "editor"}));
    EXPECT_EQ(baseNameOf("/usr/share/applications/org.example.Tool.desktop"), "org.example.Tool");

    const std::vector<PickerApp> running{{"Safari", {}, {}}, {"Mail", {}, {}}, {"Safari", {}, {}}};
    const std::vector<PickerApp> installed{{"safari", {}, {}}, {"Editor", {}, {}}, {"Notes", {}, {}}};
    auto names = [](const std::vector<PickerApp>& apps) {
        QStringList out;
        for (const auto& a : apps) out << a.name;
        return out;
    };
    struct Case {
        const char* name;
        QStringList list;
        QString search;
        QStringList running;
        QStringList installed;
    };
    const std::vector<Case> cases{
        {"nothing chosen: running apps leave the installed list",
         {},
         "",
         {"Safari", "Mail", "Safari"},
         {"Editor", "Notes"}},
        {"chosen names leave both lists", {"SAFARI", "notes"}, "", {"Mail"}, {"Editor"}},
        {"search ignores case", {}, "SAF", {"Safari", "Safari"}, {}},
        {"search is not trimmed", {}, "Mail ", {}, {}},
        {"no match empties both", {}, "zzz", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(names(visibleRunningApps(running, c.list, c.search)), c.running);
        EXPECT_EQ(names(visibleInstalledApps(installed, running, c.list, c.search)), c.installed);
    }

    std::vector<PickerApp> toSort{{"beta", {}, "1"}, {"Alpha", {}, "2"}, {"beta", {}, "3"}, {"alpha", {}, "4"}};
    sortByName(toSort);
    ASSERT_EQ(toSort.size(), 4u);
    EXPECT_EQ(toSort[2].path, "1");  // equal names keep their order
    EXPECT_EQ(toSort[3].path, "3");
    EXPECT_TRUE(toSort[0].name.compare("alpha", Qt::CaseInsensitive) == 0);
}

}  // namespace
}  // namespace tc
