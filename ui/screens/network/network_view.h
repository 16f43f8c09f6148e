#pragma once

// The network screen: a tab bar (overview, applications, destinations, devices) above one page per tab.
// The overview shows the traffic state, six figures, the top consumers, insights, the high-activity banner
// and the platform firewall card; the three table tabs show paged, sortable tables with block buttons
// (applications, destinations) and hover actions (devices). All sections are made once and refreshed in
// place from the network source's publications. The store's refresh loop runs while the screen is shown.
//
// Hooks for the detail sheets and the history: the activation signals carry the row's record and its stable
// key, and each table tab holds an empty, hidden history slot (setHistorySection puts a section in it).

#include "ui/screens/common/screen_environment.h"
#include "ui/screens/common/screen_frame.h"
#include "ui/screens/network/model/firewall_status.h"
#include "ui/screens/network/model/network_model.h"
#include "ui/screens/network/network_services.h"

#include <QPointer>
#include <QWidget>

#include <map>

class QStackedWidget;

namespace tc {

class NetworkView;
class ScreenTabBar;

// The screen's own state: nothing of it is persisted; a new screen starts from these values.
struct NetworkScreenState {
    NetworkTab tab = NetworkTab::overview;
    int lanPageSize = 5;
    int lanCurrentPage = 0;
    LANSortColumn lanSortColumn = LANSortColumn::ip;
    bool lanSortAscending = true;
    double lanColType = 90;
    double lanColHostname = 180;
    double lanColIP = 130;
    double lanColVendor = 130;
    double lanColOUI = 80;
    double lanColMAC = 145;
    double lanColInterface = 50;
    int appsPageSize = 5;
    int appsCurrentPage = 0;
    AppsSortColumn appsSortColumn = AppsSortColumn::traffic;
    bool appsSortAscending = false;
    int destPageSize = 5;
    int destCurrentPage = 0;
    DestSortColumn destSortColumn = DestSortColumn::connections;
    bool destSortAscending = false;
    int ruleRefresh = 0;
    FirewallState firewall;
};

// The stable keys the activation signals carry: the process id and reported name, the host as gathered,
// the hardware address (the IP address when there is none).
QString applicationRowKey(const ProcessNetworkUsage& process);
QString destinationRowKey(const AggregatedDestination& destination);
QString deviceRowKey(const LANDevice& device);

class NetworkView : public QWidget {
    Q_OBJECT
public:
    NetworkView(const ScreenEnvironment& env, NetworkScreenServices services, QWidget* parent = nullptr);
    ~NetworkView() override;

    NetworkTab tab() const { return state_.tab; }
    void selectTab(NetworkTab tab);
    const NetworkScreenState& state() const { return state_; }
    NetworkScreenState& mutableState() { return state_; }
    const NetworkScreenServices& services() const { return services_; }
    const ScreenEnvironment& environment() const { return env_; }

    // The page of a tab (a ScreenPage).
    ScreenPage* page(NetworkTab tab) const;
    ScreenTabBar* tabBar() const { return tabBar_; }
    // The hidden container under a table tab where its history section goes (none for the overview).
    QWidget* historySlot(NetworkTab tab) const;
    // Puts `section` into the tab's history slot (the slot takes it, and the section there before is deleted)
    // and shows the slot.
    void setHistorySection(NetworkTab tab, QWidget* section);

    // Refreshes every page now (tests, screenshots).
    void refreshAllNow();
    // Asks every page to refresh (coalesced; hidden pages refresh when shown).
    void requestRefreshAll();

    // For the pages: the cached executable of a process and the resolution of missing ones.
    std::optional<ProcessExecutable> executableOf(qint32 pid) const;
    void resolveExecutables(const std::vector<qint32>& pids);
    // Whether the ping terminal exists (none until the check off the main thread has answered).
    std::optional<bool> terminalAvailable() const { return terminal_; }
    // Whether something listens to destinationActivated (destination rows are inert otherwise).
    bool destinationActivationConnected() const;
    // Starts a read of the platform firewall (the overview does, each time it is shown).
    void readFirewall();

signals:
    // After selectTab() chose a tab (also the one already shown).
    void tabSelected(tc::NetworkTab tab);
    void applicationActivated(const QString& key, const tc::ProcessNetworkUsage& process);
    // Emitted only while something listens; without a listener destination rows are inert.
    void destinationActivated(const QString& key, const tc::AggregatedDestination& destination);
    void deviceActivated(const QString& key, const tc::LANDevice& device);
    // After every finished block or unblock (the rule-change counter was raised).
    void rulesChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void startLoop();
    void stopLoop();

    ScreenEnvironment env_;
    NetworkScreenServices services_;
    NetworkScreenState state_;
    QStackedWidget* stack_ = nullptr;
    ScreenTabBar* tabBar_ = nullptr;
    std::map<NetworkTab, ScreenPage*> pages_;
    std::map<NetworkTab, QWidget*> historySlots_;
    std::map<qint32, ProcessExecutable> executables_;
    std::optional<bool> terminal_;
    bool loopStarted_ = false;
    int firewallGeneration_ = 0;
    int executableGeneration_ = 0;
};

}  // namespace tc
