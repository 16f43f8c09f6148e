#pragma once

// The screens of the main window and the health status shown beside each sidebar row.

#include "telemetry/records/domain_records.h"

#include <QString>

#include <optional>
#include <vector>

namespace tc {

struct DomainReport;

// The 19 screens of the main window. Their text names (rawValue) are the enumerator names.
enum class SidebarItem {
    overview,
    storage,
    storageGrowth,
    appLeftovers,
    duplicates,
    performance,
    applications,
    network,
    startup,
    battery,
    privacy,
    system,
    profiles,
    insights,
    compatibility,
    jobs,
    settings,
    howItWorks,
    reportIssue,
};

// Where the sidebar lists an item; `none` for the three items reached only as storage tabs.
enum class SidebarSection { monitor, hardware, security, intelligence, settings, none };

// All 19 items, in the order of the enumeration.
const std::vector<SidebarItem>& allSidebarItems();

// The item's text name, its enumerator's name ("overview", "storageGrowth", ...).
QString rawValue(SidebarItem item);
// The item whose text name is exactly `text` (case-sensitive); none for anything else.
std::optional<SidebarItem> sidebarItemFromRaw(const QString& text);

// The localisation key of the item's title ("nav.overview"; "storageGrowth.title" and
// "nav.inactiveAppData" for the two exceptions).
QString titleKey(SidebarItem item);
// The localised title.
QString title(SidebarItem item);
// The symbol name drawn beside the title.
QString symbolName(SidebarItem item);
SidebarSection section(SidebarItem item);

// The sidebar's sections in order with their heading keys and rows.
struct SidebarSectionRows {
    SidebarSection section;
    QString headingKey;
    std::vector<SidebarItem> rows;
};
const std::vector<SidebarSectionRows>& sidebarSections();

// The domain whose report gives the item's status; none for items without one. `performance` combines
// CPU and memory and answers none here (see sidebarStatus).
std::optional<Domain> statusDomain(SidebarItem item);

// The status of the first report of `domain` in list order, or none.
std::optional<DomainStatus> reportStatus(Domain domain, const std::vector<DomainReport>& reports);

// The combined performance status: red wins, then yellow; a green memory status turns an unknown or
// missing CPU status into green; otherwise the CPU status (or none) is the result.
std::optional<DomainStatus> combinePerformanceStatus(std::optional<DomainStatus> cpu,
                                                     std::optional<DomainStatus> memory);

// The status the sidebar shows beside `item` for the current reports; none when it shows none.
std::optional<DomainStatus> sidebarStatus(SidebarItem item, const std::vector<DomainReport>& reports);

}  // namespace tc
