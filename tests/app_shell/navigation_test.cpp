#include "app/shell/detail_mapping.h"
#include "app/shell/navigation.h"
#include "app/shell/sidebar_item.h"

#include <gtest/gtest.h>

namespace tc {
namespace {

DomainReport report(Domain domain, DomainStatus status)
{
    DomainReport r;
    r.domain = domain;
    r.status = status;
    return r;
}

TEST(SidebarItemTest, ParsingIsExactAndCoversEveryItem)
{
    EXPECT_EQ(allSidebarItems().size(), 19u);
    for (auto item : allSidebarItems()) EXPECT_EQ(sidebarItemFromRaw(rawValue(item)), item);
    EXPECT_EQ(sidebarItemFromRaw(QStringLiteral("appLeftovers")), SidebarItem::appLeftovers);
    EXPECT_FALSE(sidebarItemFromRaw(QStringLiteral("Overview")));
    EXPECT_FALSE(sidebarItemFromRaw(QString()));
    EXPECT_FALSE(sidebarItemFromRaw(QStringLiteral("overview ")));
    EXPECT_EQ(titleKey(SidebarItem::storageGrowth), "storageGrowth.title");
    EXPECT_EQ(titleKey(SidebarItem::appLeftovers), "nav.inactiveAppData");
    EXPECT_EQ(titleKey(SidebarItem::reportIssue), "nav.reportIssue");
}

TEST(SidebarItemTest, SectionsListEverySidebarItemOnce)
{
    int rows = 0;
    for (const auto& section : sidebarSections()) {
        for (auto item : section.rows) {
            EXPECT_EQ(tc::section(item), section.section) << rawValue(item).toStdString();
            ++rows;
        }
    }
    EXPECT_EQ(rows, 16);
    EXPECT_EQ(tc::section(SidebarItem::duplicates), SidebarSection::none);
}

TEST(SidebarStatusTest, SingleDomainItemsTakeTheFirstReport)
{
    const std::vector<DomainReport> none;
    for (auto item : allSidebarItems()) EXPECT_FALSE(sidebarStatus(item, none));

    const std::vector<DomainReport> reports{
        report(Domain::disk, DomainStatus::yellow), report(Domain::disk, DomainStatus::red),
        report(Domain::battery, DomainStatus::red), report(Domain::energy, DomainStatus::yellow)};
    EXPECT_EQ(sidebarStatus(SidebarItem::storage, reports), DomainStatus::yellow);
    EXPECT_EQ(sidebarStatus(SidebarItem::duplicates, reports), DomainStatus::yellow);
    EXPECT_EQ(sidebarStatus(SidebarItem::battery, reports), DomainStatus::red);
    EXPECT_EQ(sidebarStatus(SidebarItem::system, reports), DomainStatus::red);
    EXPECT_FALSE(sidebarStatus(SidebarItem::network, reports));
    EXPECT_FALSE(sidebarStatus(SidebarItem::insights, reports));
}

TEST(SidebarStatusTest, PerformanceCombinesCpuAndMemory)
{
    using S = DomainStatus;
    using O = std::optional<DomainStatus>;
    const O n;
    // rows: memory; columns: cpu green, yellow, red, unknown, none
    const std::vector<std::pair<O, std::vector<O>>> table{
        {S::green, {S::green, S::yellow, S::red, S::green, S::green}},
        {S::yellow, {S::yellow, S::yellow, S::red, S::yellow, S::yellow}},
        {S::red, {S::red, S::red, S::red, S::red, S::red}},
        {S::unknown, {S::green, S::yellow, S::red, S::unknown, n}},
        {n, {S::green, S::yellow, S::red, S::unknown, n}},
    };
    const std::vector<O> cpus{S::green, S::yellow, S::red, S::unknown, n};
    for (const auto& [memory, expected] : table) {
        for (std::size_t i = 0; i < cpus.size(); ++i) {
            std::vector<DomainReport> reports;
            if (cpus[i]) reports.push_back(report(Domain::cpu, *cpus[i]));
            if (memory) reports.push_back(report(Domain::memory, *memory));
            EXPECT_EQ(sidebarStatus(SidebarItem::performance, reports), expected[i]) << "row/col " << i;
        }
    }
}

TEST(NavigationCoordinatorTest, NavigateMapsStorageItemsToTabs)
{
    NavigationCoordinator nav;
    nav.navigate(SidebarItem::storageGrowth);
    EXPECT_EQ(nav.selection(), SidebarItem::storage);
    EXPECT_EQ(nav.storageTab(), StorageTab::growth);
    nav.navigate(SidebarItem::storage);
    EXPECT_EQ(nav.storageTab(), StorageTab::overview);
    nav.navigate(SidebarItem::appLeftovers);
    EXPECT_EQ(nav.storageTab(), StorageTab::inactive);
    nav.navigate(SidebarItem::duplicates);
    EXPECT_EQ(nav.storageTab(), StorageTab::duplicates);

    nav.setSettingsCategory(SettingsCategory::firewall);
    nav.navigate(SidebarItem::network);
    EXPECT_EQ(nav.selection(), SidebarItem::network);
    EXPECT_EQ(nav.storageTab(), StorageTab::duplicates);
    nav.navigate(SidebarItem::settings);
    EXPECT_EQ(nav.settingsCategory(), SettingsCategory::firewall);
}

TEST(NavigationCoordinatorTest, SelectionChangesAreAnnouncedWithBothValues)
{
    NavigationCoordinator nav;
    std::vector<std::pair<std::optional<SidebarItem>, std::optional<SidebarItem>>> seen;
    QObject::connect(&nav, &NavigationCoordinator::selectionChanged,
                     [&](auto previous, auto current) { seen.emplace_back(previous, current); });
    nav.setSelection(SidebarItem::overview);  // same value: nothing
    nav.setSelection(SidebarItem::insights);
    nav.setSelection(std::nullopt);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].first, SidebarItem::overview);
    EXPECT_EQ(seen[0].second, SidebarItem::insights);
    EXPECT_EQ(seen[1].second, std::nullopt);
}

TEST(PreviousSelectionTest, RecordedOnlyWhenEnteringSettingsFromAnItem)
{
    using S = SidebarItem;
    struct Case {
        S remembered;
        std::optional<S> from, to;
        S expected;
    };
    const std::vector<Case> cases{
        {S::overview, S::insights, S::settings, S::insights},  {S::insights, S::settings, S::network, S::insights},
        {S::insights, std::nullopt, S::settings, S::insights}, {S::insights, S::settings, S::settings, S::insights},
        {S::overview, S::network, S::battery, S::overview},
    };
    for (const auto& c : cases) EXPECT_EQ(nextPreviousSelection(c.remembered, c.from, c.to), c.expected);
}

TEST(DetailMappingTest, ScreensAndIdentities)
{
    EXPECT_EQ(detailScreenFor(std::nullopt), DetailScreen::dashboard);
    EXPECT_EQ(detailScreenFor(SidebarItem::overview), DetailScreen::dashboard);
    for (auto item :
         {SidebarItem::storage, SidebarItem::storageGrowth, SidebarItem::appLeftovers, SidebarItem::duplicates})
        EXPECT_EQ(detailScreenFor(item), DetailScreen::storageHub);
    EXPECT_EQ(detailScreenFor(SidebarItem::jobs), DetailScreen::jobs);
    EXPECT_EQ(detailColumnIdentity(std::nullopt, "system"), "detail-none-system");
    EXPECT_EQ(detailColumnIdentity(SidebarItem::storageGrowth, "de"), "detail-storageGrowth-de");
    EXPECT_EQ(rootIdentity("fr"), "app-language-fr");
    EXPECT_EQ(sidebarIdentity("system"), "sidebar-system");
    EXPECT_EQ(settingsIdentity("ja"), "settings-ja");
    EXPECT_FALSE(showsProfileChip("general"));
    EXPECT_TRUE(showsProfileChip("developer"));
}

}  // namespace
}  // namespace tc
