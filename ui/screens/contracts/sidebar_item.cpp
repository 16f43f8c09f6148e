#include "ui/screens/contracts/sidebar_item.h"

#include "core/l10n.h"

#include <array>

namespace tc {

namespace {

struct ItemInfo {
    SidebarItem item;
    const char* raw;
    const char* titleKey;
    const char* symbol;
    SidebarSection section;
    std::optional<Domain> domain;
};

const std::array<ItemInfo, 19>& itemTable()
{
    static const std::array<ItemInfo, 19> table{{
        {SidebarItem::overview, "overview", "nav.overview", "macwindow", SidebarSection::monitor, std::nullopt},
        {SidebarItem::storage, "storage", "nav.storage", "externaldrive", SidebarSection::monitor, Domain::disk},
        {SidebarItem::storageGrowth, "storageGrowth", "storageGrowth.title", "chart.line.uptrend.xyaxis",
         SidebarSection::none, Domain::disk},
        {SidebarItem::appLeftovers, "appLeftovers", "nav.inactiveAppData", "app.badge.checkmark", SidebarSection::none,
         Domain::disk},
        {SidebarItem::duplicates, "duplicates", "nav.duplicates", "doc.on.doc", SidebarSection::none, Domain::disk},
        {SidebarItem::performance, "performance", "nav.performance", "speedometer", SidebarSection::monitor,
         std::nullopt},
        {SidebarItem::applications, "applications", "nav.applications", "square.grid.2x2", SidebarSection::monitor,
         Domain::apps},
        {SidebarItem::network, "network", "nav.network", "network", SidebarSection::monitor, Domain::network},
        {SidebarItem::startup, "startup", "nav.startup", "power", SidebarSection::hardware, Domain::startup},
        {SidebarItem::battery, "battery", "nav.battery", "battery.100.bolt", SidebarSection::hardware, Domain::battery},
        {SidebarItem::privacy, "privacy", "nav.privacy", "hand.raised.fill", SidebarSection::security, std::nullopt},
        {SidebarItem::system, "system", "nav.system", "gearshape", SidebarSection::hardware, Domain::battery},
        {SidebarItem::profiles, "profiles", "nav.profiles", "person.crop.circle", SidebarSection::intelligence,
         std::nullopt},
        {SidebarItem::insights, "insights", "nav.insights", "lightbulb", SidebarSection::intelligence, std::nullopt},
        {SidebarItem::compatibility, "compatibility", "nav.compatibility", "checkmark.seal",
         SidebarSection::intelligence, std::nullopt},
        {SidebarItem::jobs, "jobs", "nav.jobs", "list.bullet.rectangle", SidebarSection::settings, std::nullopt},
        {SidebarItem::settings, "settings", "nav.settings", "slider.horizontal.3", SidebarSection::settings,
         std::nullopt},
        {SidebarItem::howItWorks, "howItWorks", "nav.howItWorks", "questionmark.circle", SidebarSection::settings,
         std::nullopt},
        {SidebarItem::reportIssue, "reportIssue", "nav.reportIssue", "exclamationmark.bubble", SidebarSection::settings,
         std::nullopt},
    }};
    return table;
}

const ItemInfo& info(SidebarItem item) { return itemTable()[static_cast<std::size_t>(item)]; }

}  // namespace

const std::vector<SidebarItem>& allSidebarItems()
{
    static const std::vector<SidebarItem> items = [] {
        std::vector<SidebarItem> v;
        for (const auto& entry : itemTable()) v.push_back(entry.item);
        return v;
    }();
    return items;
}

QString rawValue(SidebarItem item) { return QString::fromLatin1(info(item).raw); }

std::optional<SidebarItem> sidebarItemFromRaw(const QString& text)
{
    for (const auto& entry : itemTable()) {
        if (text == QLatin1String(entry.raw)) return entry.item;
    }
    return std::nullopt;
}

QString titleKey(SidebarItem item) { return QString::fromLatin1(info(item).titleKey); }

QString title(SidebarItem item) { return L10n::string(titleKey(item)); }

QString symbolName(SidebarItem item) { return QString::fromLatin1(info(item).symbol); }

SidebarSection section(SidebarItem item) { return info(item).section; }

const std::vector<SidebarSectionRows>& sidebarSections()
{
    using S = SidebarItem;
    static const std::vector<SidebarSectionRows> sections{
        {SidebarSection::monitor,
         QStringLiteral("nav.section.monitor"),
         {S::overview, S::performance, S::applications, S::network, S::storage}},
        {SidebarSection::hardware, QStringLiteral("nav.section.hardware"), {S::startup, S::battery, S::system}},
        {SidebarSection::security, QStringLiteral("nav.section.security"), {S::privacy}},
        {SidebarSection::intelligence,
         QStringLiteral("nav.section.intelligence"),
         {S::profiles, S::insights, S::compatibility}},
        {SidebarSection::settings,
         QStringLiteral("nav.section.settings"),
         {S::jobs, S::settings, S::howItWorks, S::reportIssue}},
    };
    return sections;
}

std::optional<Domain> statusDomain(SidebarItem item) { return info(item).domain; }

std::optional<DomainStatus> reportStatus(Domain domain, const std::vector<DomainReport>& reports)
{
    for (const auto& report : reports) {
        if (report.domain == domain) return report.status;
    }
    return std::nullopt;
}

std::optional<DomainStatus> combinePerformanceStatus(std::optional<DomainStatus> cpu,
                                                     std::optional<DomainStatus> memory)
{
    if (cpu == DomainStatus::red || memory == DomainStatus::red) return DomainStatus::red;
    if (cpu == DomainStatus::yellow || memory == DomainStatus::yellow) return DomainStatus::yellow;
    if (memory == DomainStatus::green) return DomainStatus::green;
    return cpu;
}

std::optional<DomainStatus> sidebarStatus(SidebarItem item, const std::vector<DomainReport>& reports)
{
    if (item == SidebarItem::performance)
        return combinePerformanceStatus(reportStatus(Domain::cpu, reports), reportStatus(Domain::memory, reports));
    const auto domain = statusDomain(item);
    if (!domain) return std::nullopt;
    return reportStatus(*domain, reports);
}

}  // namespace tc
