// The network screen over a fixed source: the loop follows the screen, sorting and paging, block toggles
// against a temporary rules folder, resizing and the row hooks. No store, worker or network is involved.

#include "tests/support/screenshots.h"
#include "core/l10n.h"
#include "network/firewall/filter_rule_store.h"
#include "platform/clock.h"
#include "tests/support/fake_rules_writer.h"
#include "tests/support/manual_clock.h"
#include "tests/support/network_screen_fakes.h"
#include "tests/ui_screens/network_history_fakes.h"
#include "tests/ui_screens/screen_fixtures.h"
#include "tests/ui_screens/tab_switch_checks.h"
#include "ui/screens/common/height_slide.h"
#include "ui/screens/network/model/firewall_status.h"
#include "ui/design/primitives.h"
#include "ui/screens/network/network_history_section.h"
#include "ui/screens/network/network_pages.h"
#include "ui/screens/network/network_screen.h"
#include "ui/screens/network/network_view.h"
#include "ui/screens/network/model/socketfilterfw_status.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QPointer>
#include <QVariantAnimation>

#include "ui/design/button.h"

#include <gtest/gtest.h>

namespace tc {
namespace {

template <class T> T* findNamed(QObject* root, const char* name)
{
    T* found = root->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

class RecordingActions final : public NetworkRowActions {
public:
    void copyText(const QString& text) override { copies << text; }
    void openUrl(const QUrl& url) override { opened << url; }
    bool startDetached(const QStringList& argv) override
    {
        started << argv.join(u' ');
        return true;
    }
    bool terminalAvailable() const override { return terminal; }

    QStringList copies;
    QList<QUrl> opened;
    QStringList started;
    bool terminal = true;
};

ProcessNetworkUsage talker(qint32 pid, const QString& name, double in)
{
    ProcessNetworkUsage p;
    p.pid = pid;
    p.processName = name;
    p.bytesInPerSec = in;
    p.connectionCount = 1;
    return p;
}

struct NetworkWorld {
    test::ScreenWorld world;
    test::TempDir rulesDir;
    ManualClock clock{QDateTime(QDate(2025, 3, 4), QTime(15, 0), Qt::UTC)};
    FixedNetworkSource source;
    RecordingActions actions;
    test::FolderRulesWriter ruleWriter{rulesDir.path() + QStringLiteral("/rules")};
    std::unique_ptr<FilterRuleStore> ruleStore;
    std::unique_ptr<StoreRuleAccess> rules;

    explicit NetworkWorld(bool filterInstalled = true)
    {
        const QString folder = rulesDir.path() + QStringLiteral("/rules");
        if (filterInstalled) QDir().mkpath(folder);
        ruleStore = std::make_unique<FilterRuleStore>(folder, clock, ruleWriter);
        rules = std::make_unique<StoreRuleAccess>(*ruleStore);
    }

    NetworkScreenServices services()
    {
        NetworkScreenServices s;
        s.source = &source;
        s.rules = rules.get();
        s.executableOf = [](qint32 pid) { return ProcessExecutable{42, QStringLiteral("/usr/bin/tool%1").arg(pid)}; };
        s.actions = &actions;
        return s;
    }

    std::unique_ptr<NetworkView> makeView() { return std::make_unique<NetworkView>(world.environment(), services()); }
};

void settle(NetworkView& view, NetworkTab tab)
{
    test::pumpUntil([&] { return !view.page(tab)->refreshPending(); });
}

// A view of the world, shown on `tab` once that tab has settled.
std::unique_ptr<NetworkView> shownOn(NetworkWorld& w, NetworkTab tab)
{
    auto view = w.makeView();
    view->selectTab(tab);
    view->show();
    settle(*view, tab);
    return view;
}

TEST(NetworkViewTest, AFreshScreenStartsFromTheDefaultsAndTheLoopFollowsShowAndHide)
{
    NetworkWorld w;
    auto view = w.makeView();
    const NetworkScreenState& st = view->state();
    EXPECT_EQ(st.tab, NetworkTab::overview);
    EXPECT_EQ(st.lanPageSize, 5);
    EXPECT_EQ(st.appsSortColumn, AppsSortColumn::traffic);
    EXPECT_FALSE(st.appsSortAscending);
    EXPECT_EQ(st.destSortColumn, DestSortColumn::connections);
    EXPECT_EQ(st.lanSortColumn, LANSortColumn::ip);
    EXPECT_TRUE(st.lanSortAscending);
    EXPECT_EQ(st.lanColMAC, 145);
    EXPECT_EQ(w.source.startRequests, 0);

    view->show();
    EXPECT_EQ(w.source.startRequests, 1);
    EXPECT_EQ(w.source.lastInterval, 5.0);
    view->show();
    EXPECT_EQ(w.source.startRequests, 1);
    view->hide();
    EXPECT_EQ(w.source.stopRequests, 1);
    view->show();
    EXPECT_EQ(w.source.startRequests, 2);
    view.reset();
    EXPECT_EQ(w.source.stopRequests, 2);
    EXPECT_FALSE(w.source.running);
}

TEST(NetworkViewTest, HeadersSortWithoutMovingThePageAndAShrunkListShowsTheLastPage)
{
    NetworkWorld w;
    std::vector<ProcessNetworkUsage> talkers;
    for (int i = 0; i < 12; ++i)
        talkers.push_back(talker(100 + i, QStringLiteral("p%1").arg(i, 2, 10, QChar(u'0')), 1000.0 * (i + 1)));
    NetworkConnectionData data;
    data.topTalkers = talkers;
    w.source.setRefreshCount(3);
    w.source.setConnectionData(data);
    auto view = shownOn(w, NetworkTab::apps);
    QWidget* page = view->page(NetworkTab::apps);

    auto* next = findNamed<ScreenBox>(page, "pageNext");
    next->click();
    settle(*view, NetworkTab::apps);
    next->click();
    settle(*view, NetworkTab::apps);
    EXPECT_EQ(view->state().appsCurrentPage, 2);
    EXPECT_FALSE(next->isClickEnabled());

    findNamed<ScreenBox>(page, "sortHeader.name")->click();
    settle(*view, NetworkTab::apps);
    EXPECT_EQ(view->state().appsSortColumn, AppsSortColumn::name);
    EXPECT_FALSE(view->state().appsSortAscending);
    EXPECT_EQ(view->state().appsCurrentPage, 2);
    findNamed<ScreenBox>(page, "sortHeader.name")->click();
    settle(*view, NetworkTab::apps);
    EXPECT_TRUE(view->state().appsSortAscending);

    // The list drops to 8: the third page no longer exists, the second (last) page shows rows 6 to 8.
    data.topTalkers.resize(8);
    w.source.setConnectionData(data);
    settle(*view, NetworkTab::apps);
    EXPECT_EQ(view->state().appsCurrentPage, 1);
    EXPECT_EQ(page->findChildren<QWidget*>(QStringLiteral("appRow")).size(), 3);
    EXPECT_EQ(findNamed<DSText>(page, "pageText")->text(),
              L10n::format(QStringLiteral("pagination.pageOf"), {L10n::arg(2), L10n::arg(2)}));
}

// Every pass makes its records afresh (new ids); a row stays the same widget while it shows the same process, host
// or device, so selection, hover and scroll survive a refresh.
TEST(NetworkViewTest, RowsStayWhilePassesShowTheSameProcessesHostsAndDevices)
{
    NetworkWorld w;
    const auto pass = [] {
        NetworkConnectionData data;
        data.topTalkers = {talker(7, QStringLiteral("curl"), 5000), talker(8, QStringLiteral("ssh"), 4000)};
        AggregatedDestination d;
        d.host = QStringLiteral("example.com");
        d.connectionCount = 1;
        data.allDestinations = {d};
        return data;
    };
    const auto lanPass = [] {
        LANDiscoveryData lan;
        LANDevice device;
        device.ipAddress = QStringLiteral("127.0.0.2");
        device.macAddress = QStringLiteral("02:00:00:00:00:02");
        device.interface = QStringLiteral("lo");
        lan.devices = {device};
        return lan;
    };
    w.source.setRefreshCount(3);
    w.source.setConnectionData(pass());
    w.source.setLanData(lanPass());
    auto view = w.makeView();
    view->show();
    const struct {
        NetworkTab tab;
        const char* row;
    } tabs[] = {
        {NetworkTab::apps, "appRow"}, {NetworkTab::destinations, "destinationRow"}, {NetworkTab::devices, "deviceRow"}};
    for (const auto& t : tabs) {
        SCOPED_TRACE(t.row);
        view->selectTab(t.tab);
        settle(*view, t.tab);
        QWidget* page = view->page(t.tab);
        const QList<QWidget*> before = page->findChildren<QWidget*>(QString::fromLatin1(t.row));
        ASSERT_FALSE(before.isEmpty());
        w.source.setConnectionData(pass());
        w.source.setLanData(lanPass());
        settle(*view, t.tab);
        EXPECT_EQ(page->findChildren<QWidget*>(QString::fromLatin1(t.row)), before);
    }
}

TEST(NetworkViewTest, ABlockWritesAHostOrApplicationRuleAndAFailedSaveIsNoSuccess)
{
    NetworkWorld w;
    NetworkConnectionData data;
    data.topTalkers = {talker(7, QStringLiteral("reported-name"), 5000)};
    AggregatedDestination d;
    d.host = QStringLiteral("Example.COM.");
    d.connectionCount = 1;
    data.allDestinations = {d};
    w.source.setRefreshCount(3);
    w.source.setConnectionData(data);
    auto view = w.makeView();
    int activated = 0;
    QObject::connect(view.get(), &NetworkView::applicationActivated, [&] { ++activated; });
    view->selectTab(NetworkTab::apps);
    view->show();
    QWidget* apps = view->page(NetworkTab::apps);
    // The button waits for the executable and the rules snapshot.
    ASSERT_TRUE(test::pumpUntil([&] {
        auto* button = apps->findChild<ScreenBox*>(QStringLiteral("blockButton"));
        return button && button->isClickEnabled();
    }));
    apps->findChild<ScreenBox*>(QStringLiteral("blockButton"))->click();
    ASSERT_TRUE(test::pumpUntil([&] { return view->state().ruleRefresh == 1; }));
    EXPECT_EQ(activated, 0);  // the button's click never reaches the row
    // The rule names the program as the filter does, not the reported name.
    EXPECT_TRUE(w.ruleStore->isAppBlocked(QStringLiteral("tool7")));
    EXPECT_FALSE(w.ruleStore->isAppBlocked(QStringLiteral("reported-name")));

    view->selectTab(NetworkTab::destinations);
    QWidget* dests = view->page(NetworkTab::destinations);
    settle(*view, NetworkTab::destinations);
    dests->findChild<ScreenBox*>(QStringLiteral("blockButton"))->click();
    ASSERT_TRUE(test::pumpUntil([&] { return view->state().ruleRefresh == 2; }));
    EXPECT_TRUE(w.ruleStore->isHostBlocked(QStringLiteral("example.com")));

    // The filter's folder disappears: the save fails, the counter stays, the error shows.
    QDir(w.ruleStore->folder()).removeRecursively();
    dests->findChild<ScreenBox*>(QStringLiteral("blockButton"))->click();
    auto* error = findNamed<DSText>(dests, "ruleError");
    ASSERT_TRUE(test::pumpUntil([&] { return !error->isHidden(); }));
    EXPECT_EQ(view->state().ruleRefresh, 2);
    EXPECT_FALSE(error->text().isEmpty());
}

TEST(NetworkViewTest, WithoutTheFilterBlockButtonsAreDisabled)
{
    NetworkWorld w(false);
    NetworkConnectionData data;
    data.topTalkers = {talker(7, QStringLiteral("x"), 5000)};
    w.source.setRefreshCount(3);
    w.source.setConnectionData(data);
    auto view = w.makeView();
    view->selectTab(NetworkTab::apps);
    view->show();
    ASSERT_TRUE(test::pumpUntil([&] { return view->executableOf(7).has_value(); }));
    settle(*view, NetworkTab::apps);
    auto* button = findNamed<ScreenBox>(view->page(NetworkTab::apps), "blockButton");
    EXPECT_FALSE(button->isClickEnabled());
    EXPECT_TRUE(button->toolTip().contains(QStringLiteral("not installed")));
}

TEST(NetworkViewTest, DevicesResizeOnReleaseAndRowsReportActivationAndCopy)
{
    NetworkWorld w;
    LANDiscoveryData lan;
    LANDevice gateway;
    gateway.ipAddress = QStringLiteral("127.0.0.1");
    gateway.macAddress = QStringLiteral("02:00:00:00:00:01");
    gateway.interface = QStringLiteral("lo");
    lan.devices = {gateway};
    lan.gatewayIP = QStringLiteral("127.0.0.1");
    w.source.setRefreshCount(3);
    w.source.setLanData(lan);
    auto view = w.makeView();
    QStringList activated;
    QObject::connect(view.get(), &NetworkView::deviceActivated,
                     [&](const QString& key, const LANDevice&) { activated << key; });
    view->selectTab(NetworkTab::devices);
    view->resize(1200, 800);
    view->show();
    settle(*view, NetworkTab::devices);
    QWidget* page = view->page(NetworkTab::devices);
    EXPECT_FALSE(findNamed<QWidget>(page, "gatewayBadge")->isHidden());

    // A drag narrower than the minimum leaves the minimum; nothing changes before the release.
    auto* handle = findNamed<ColumnResizeHandle>(page, "resizeHandle.type");
    const auto mouse = [handle](QEvent::Type type, double x) {
        const QPointF at(x, 5);
        QMouseEvent event(type, at, handle->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, {});
        QCoreApplication::sendEvent(handle, &event);
    };
    mouse(QEvent::MouseButtonPress, 6);
    mouse(QEvent::MouseMove, -34);
    EXPECT_TRUE(handle->isDragging());
    EXPECT_EQ(view->state().lanColType, 90);
    mouse(QEvent::MouseButtonRelease, -34);
    EXPECT_EQ(view->state().lanColType, 70);
    mouse(QEvent::MouseButtonPress, 6);
    mouse(QEvent::MouseButtonRelease, 31);
    EXPECT_EQ(view->state().lanColType, 95);

    auto* line = findNamed<ScreenBox>(findNamed<QWidget>(page, "deviceRow"), "rowLine");
    line->click();
    EXPECT_EQ(activated, QStringList{QStringLiteral("02:00:00:00:00:01")});

    // Hover shows the copy button; a copy reaches the clipboard fake, never the row.
    line->setHovered(true);
    auto* copy = findNamed<ScreenBox>(page, "copyButton");
    EXPECT_FALSE(copy->isHidden());
    copy->click();
    EXPECT_EQ(w.actions.copies, QStringList{QStringLiteral("127.0.0.1")});
    EXPECT_EQ(activated.size(), 1);
    findNamed<ScreenBox>(page, "openRouterButton")->click();
    ASSERT_EQ(w.actions.opened.size(), 1);
    EXPECT_EQ(w.actions.opened[0].toString(), QStringLiteral("http://127.0.0.1"));
    ASSERT_TRUE(test::pumpUntil([&] { return view->terminalAvailable().has_value(); }));
    settle(*view, NetworkTab::devices);
    findNamed<ScreenBox>(page, "pingButton")->click();
    EXPECT_EQ(w.actions.started, QStringList{QStringLiteral("/usr/bin/x-terminal-emulator -e ping -c 5 127.0.0.1")});
}

// The scan button starts a scan; while one runs it reads Cancel and stops it, and the page is idle again once
// the source says the scan ended.
TEST(NetworkViewTest, TheScanButtonCancelsARunningScan)
{
    NetworkWorld w;
    w.source.setRefreshCount(3);
    auto view = shownOn(w, NetworkTab::devices);
    QWidget* page = view->page(NetworkTab::devices);
    auto* button = findNamed<ScreenBox>(page, "scanButton");
    const auto label = [button] { return button->findChild<DSText*>()->text(); };
    const auto scanningShown = [page] {
        for (DSText* text : page->findChildren<DSText*>())
            if (text->text() == L10n::string(QStringLiteral("status.scanning")) && text->isVisibleTo(page)) return true;
        return false;
    };
    EXPECT_EQ(label(), L10n::string(QStringLiteral("actions.scan")));
    button->click();
    EXPECT_EQ(w.source.scanRequests, 1);

    w.source.setLoading(false, true);
    settle(*view, NetworkTab::devices);
    EXPECT_EQ(label(), L10n::string(QStringLiteral("actions.cancel")));
    EXPECT_TRUE(button->isClickEnabled());
    EXPECT_TRUE(scanningShown());
    button->click();
    EXPECT_EQ(w.source.cancelRequests, 1);
    EXPECT_EQ(w.source.scanRequests, 1);

    w.source.setLoading(false, false);
    settle(*view, NetworkTab::devices);
    EXPECT_EQ(label(), L10n::string(QStringLiteral("actions.scan")));
    EXPECT_FALSE(scanningShown());
}

// A scan the user asked for says that it ran and what it found, also when that is nothing or there was no network
// to scan; a cancelled scan tells nothing.
TEST(NetworkViewTest, AFinishedScanSaysWhatItFound)
{
    NetworkWorld w;
    w.source.setRefreshCount(3);
    auto view = shownOn(w, NetworkTab::devices);
    QWidget* page = view->page(NetworkTab::devices);
    auto* button = findNamed<ScreenBox>(page, "scanButton");
    auto* outcome = findNamed<DSText>(page, "scanOutcome");
    ASSERT_TRUE(button && outcome);
    EXPECT_FALSE(outcome->isVisibleTo(page));

    const auto scan = [&](bool cancel) {
        button->click();
        w.source.setLoading(false, true);
        settle(*view, NetworkTab::devices);
        EXPECT_FALSE(outcome->isVisibleTo(page));  // not while it runs
        if (cancel) button->click();
        w.source.setLoading(false, false);
        settle(*view, NetworkTab::devices);
    };
    scan(false);  // no local address: nothing to scan
    ASSERT_TRUE(outcome->isVisibleTo(page));
    if (const QString dir = screenshotFolder(); !dir.isEmpty())
        saveShot(view.get(), dir, "i73-devices-scan-no-network");
    EXPECT_TRUE(outcome->text().contains(QStringLiteral("no local network connection")))
        << outcome->text().toStdString();

    LANDiscoveryData lan;
    lan.localIP = QStringLiteral("192.0.2.10");
    w.source.setLanData(lan);
    scan(false);
    EXPECT_TRUE(outcome->text().contains(QStringLiteral("no device answered"))) << outcome->text().toStdString();

    LANDevice printer;
    printer.ipAddress = QStringLiteral("192.0.2.20");
    printer.macAddress = QStringLiteral("00:11:22:33:44:55");
    lan.devices = {printer};
    w.source.setLanData(lan);
    scan(false);
    EXPECT_TRUE(outcome->text().contains(QStringLiteral("1 device on the local network")))
        << outcome->text().toStdString();

    scan(true);
    EXPECT_FALSE(outcome->isVisibleTo(page));
}

TEST(NetworkViewTest, TheHistorySlotIsHiddenUntilASectionIsPut)
{
    NetworkWorld w;
    auto view = w.makeView();
    QWidget* slot = view->historySlot(NetworkTab::devices);
    ASSERT_NE(slot, nullptr);
    EXPECT_TRUE(slot->isHidden());
    EXPECT_EQ(view->historySlot(NetworkTab::overview), nullptr);
    auto* section = new QWidget;
    view->setHistorySection(NetworkTab::devices, section);
    EXPECT_FALSE(slot->isHidden());
    EXPECT_EQ(section->parentWidget(), slot);
}

// The screen as registered: each table tab gets a fresh history section each time it is chosen, and an activated
// application or device row opens its sheet.
TEST(NetworkViewTest, HistorySectionsAndSheetsFollowTheTabsAndRows)
{
    NetworkWorld w;
    test::FakeHistoryQueries history;
    NetworkDetailServices details;
    details.history = &history;
    details.clock = &w.clock;
    details.processForKey = [](const QString& key) -> std::optional<ProcessNetworkUsage> {
        if (key != QStringLiteral("4242")) return std::nullopt;
        ProcessNetworkUsage p;
        p.pid = 4242;
        p.processName = QStringLiteral("browser");
        return p;
    };
    ScreenEnvironment env = w.world.environment();
    env.networkDetails = &details;
    NetworkView view(env, w.services());
    connectNetworkDetails(view);

    view.selectTab(NetworkTab::apps);
    QPointer<EntityHistorySection> first = view.historySlot(NetworkTab::apps)->findChild<EntityHistorySection*>();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->entity(), nethistory::Entity::apps);
    EXPECT_FALSE(view.historySlot(NetworkTab::apps)->isHidden());
    view.selectTab(NetworkTab::devices);
    EXPECT_EQ(view.historySlot(NetworkTab::devices)->findChild<EntityHistorySection*>()->entity(),
              nethistory::Entity::devices);
    view.selectTab(NetworkTab::apps);
    ASSERT_TRUE(test::pumpUntil([&] { return first.isNull(); }));  // replaced, not stacked
    EXPECT_EQ(view.historySlot(NetworkTab::apps)->findChildren<EntityHistorySection*>().size(), 1);

    ProcessNetworkUsage row;
    row.pid = 4242;
    row.processName = QStringLiteral("browser");
    emit view.applicationActivated(applicationRowKey(row), row);
    EXPECT_EQ(view.findChildren<QDialog*>().size(), 1);
    for (QDialog* d : view.findChildren<QDialog*>()) d->close();
}

TEST(NetworkViewTest, TheFirewallCardShowsTheUnknownStateWithoutTheTool)
{
    NetworkWorld w;
    auto view = w.makeView();
    view->show();
    QWidget* page = view->page(NetworkTab::overview);
    auto* badge = findNamed<DSText>(page, "firewallBadgeText");
    ASSERT_TRUE(test::pumpUntil([&] { return view->state().firewall.readFinished; }));
    settle(*view, NetworkTab::overview);
    EXPECT_EQ(badge->text(), L10n::string(QStringLiteral("domain.status.unknown")));
    EXPECT_EQ(findNamed<DSText>(page, "firewallSentence")->text(),
              L10n::string(QStringLiteral("network.firewall.statusUnknown")));
}

// On Linux the card reads the host firewall as the security checks do and lists our own filter's per-program rules.
TEST(NetworkViewTest, TheCardShowsTheHostFirewallAndTheFiltersProgramRules)
{
    NetworkWorld w;
    auto host = std::make_shared<HostFirewallState>();
    host->state = FeatureState::active;
    host->note = LookedUpText("security.firewall.ufwOn");
    host->ownFilterRunning = false;
    NetworkScreenServices services = w.services();
    services.hostFirewall = [host] { return *host; };
    ASSERT_TRUE(w.ruleStore
                    ->save({FilterRule::make(FilterRule::Action::block, QStringLiteral("firefox"), std::nullopt, 1),
                            FilterRule::make(FilterRule::Action::allow, QStringLiteral("curl"), std::nullopt, 2),
                            FilterRule::make(FilterRule::Action::block, QStringLiteral("curl"),
                                             QStringLiteral("example.com"), 3)})
                    .ok());
    w.rules->reload();
    auto view = std::make_unique<NetworkView>(w.world.environment(), services);
    view->resize(1000, 1400);
    view->show();
    QWidget* page = view->page(NetworkTab::overview);
    ASSERT_TRUE(test::pumpUntil([&] { return view->state().firewall.readFinished && w.rules->rules().size() == 3; }));
    view->refreshAllNow();
    EXPECT_EQ(findNamed<DSText>(page, "firewallBadgeText")->text(), L10n::string(QStringLiteral("status.enabled")));
    EXPECT_EQ(findNamed<DSText>(page, "firewallSentence")->text(), QStringLiteral("ufw is enabled"));
    auto* empty = findNamed<DSText>(page, "firewallAppsEmpty");
    auto* header = findNamed<ScreenBox>(page, "firewallAppsHeader");
    // The filter is not running: no rule applies, and the card says so.
    EXPECT_TRUE(view->state().firewall.appRules.empty());
    EXPECT_TRUE(empty->isVisibleTo(page));
    EXPECT_EQ(empty->text(), L10n::string(QStringLiteral("network.firewall.filterOff")));
    EXPECT_FALSE(header->isVisibleTo(page));

    host->ownFilterRunning = true;
    host->note = LookedUpText("security.firewall.ownFilterRunning");
    view->readFirewall();
    ASSERT_TRUE(test::pumpUntil([&] { return view->state().firewall.filterRunning == true; }));
    view->refreshAllNow();
    // The two per-program rules; the rule for one host is not a program's rule.
    ASSERT_EQ(view->state().firewall.appRules.size(), 2u);
    EXPECT_EQ(view->state().firewall.appRules[0].displayName(), QStringLiteral("firefox"));
    EXPECT_FALSE(view->state().firewall.appRules[0].isAllowed);
    EXPECT_TRUE(view->state().firewall.appRules[1].isAllowed);
    EXPECT_FALSE(empty->isVisibleTo(page));
    EXPECT_TRUE(header->isVisibleTo(page));

    host->state = FeatureState::unknown;
    host->note = LookedUpText("security.firewall.unknown");
    host->ownFilterRunning.reset();
    view->readFirewall();
    ASSERT_TRUE(test::pumpUntil([&] { return !view->state().firewall.filterRunning; }));
    view->refreshAllNow();
    EXPECT_EQ(findNamed<DSText>(page, "firewallBadgeText")->text(),
              L10n::string(QStringLiteral("domain.status.unknown")));
    EXPECT_EQ(empty->text(), L10n::string(QStringLiteral("network.firewall.filterOff")));
}

// The overview's system monitor and network settings are the desktop's own: enabled where installed (a click
// opens them), disabled with the reason where not.
TEST(NetworkViewTest, SystemMonitorAndNetworkSettingsOpenTheDesktopsTools)
{
    for (const bool installed : {false, true}) {
        SCOPED_TRACE(installed ? "installed" : "none installed");
        NetworkWorld w;
        if (installed) w.world.desktopTools.installed = {DesktopTool::systemMonitor, DesktopTool::networkSettings};
        auto view = w.makeView();
        view->show();
        QWidget* page = view->page(NetworkTab::overview);
        auto* monitor = findNamed<DSButton>(page, "activityMonitorButton");
        auto* settings = findNamed<DSButton>(page, "networkSettingsButton");
        ASSERT_TRUE(monitor && settings);
        EXPECT_EQ(monitor->toolTip().isEmpty(), installed);
        EXPECT_EQ(settings->toolTip().isEmpty(), installed);
        settings->click();
        monitor->click();
        EXPECT_EQ(w.world.desktopTools.opened,
                  installed ? (std::vector{DesktopTool::networkSettings, DesktopTool::systemMonitor})
                            : std::vector<DesktopTool>{});
    }
}

TEST(NetworkViewTest, ASwitchDuringTheTabFadeLandsOnTheLastTab)
{
    NetworkWorld w;
    auto view = w.makeView();
    view->show();
    std::vector<int> ids;
    for (NetworkTab tab : allNetworkTabs()) ids.push_back(int(tab));
    std::vector<NetworkTab> selected;
    QObject::connect(view.get(), &NetworkView::tabSelected, [&](NetworkTab tab) { selected.push_back(tab); });
    test::expectSwitchDuringFadeLandsOnSecond(*view->tabBar(), ids, int(NetworkTab::apps), int(NetworkTab::devices),
                                              [&] { return int(view->tab()); });
    EXPECT_EQ(selected, (std::vector<NetworkTab>{NetworkTab::apps, NetworkTab::devices}));
    EXPECT_TRUE(view->page(NetworkTab::devices)->isVisible());
}

TEST(NetworkViewTest, TheFirewallListSlidesOpenAndClosedOverAFifthOfASecond)
{
    NetworkWorld w;
    auto view = w.makeView();
    view->resize(1000, 1400);
    view->show();
    ASSERT_TRUE(test::pumpUntil([&] { return view->state().firewall.readFinished; }));
    FirewallOutputs outputs{QStringLiteral("Firewall is enabled. (State = 1)"), QStringLiteral("Stealth mode enabled"),
                            QStringLiteral("Block all DISABLED!"),
                            QStringLiteral("1:   /Applications/Mail.app\n( Allow incoming connections )\n"
                                           "2:   /usr/local/bin/server\n( Block incoming connections )\n")};
    applyFirewallOutputs(view->mutableState().firewall, outputs);
    view->refreshAllNow();
    QWidget* page = view->page(NetworkTab::overview);
    auto* box = findNamed<QWidget>(page, "firewallAppsBox");
    auto* slide = findNamed<QVariantAnimation>(page, "firewallAppsSlide");
    auto* header = findNamed<ScreenBox>(page, "firewallAppsHeader");
    ASSERT_TRUE(box && slide && header);
    EXPECT_EQ(slide->duration(), 200);
    EXPECT_TRUE(box->isHidden());  // collapsed on a new screen

    header->click();
    EXPECT_TRUE(view->state().firewall.showApps);
    EXPECT_FALSE(box->isHidden());
    ASSERT_EQ(slide->state(), QAbstractAnimation::Running);
    slide->setCurrentTime(100);
    EXPECT_LT(box->maximumHeight(), QWIDGETSIZE_MAX);
    const QString dir = qEnvironmentVariable("TC_SCREENSHOT_DIR");  // to look at the slide halfway
    if (!dir.isEmpty()) {
        test::pumpFor(0);
        findNamed<QWidget>(page, "firewallCard")->grab().save(dir + QStringLiteral("/firewall-list-slide-mid.png"));
    }
    const int rows = int(box->findChildren<DSSymbol*>().size());
    EXPECT_EQ(rows, 2);

    // Collapsed midway: the list keeps its rows while it closes, then hides.
    header->click();
    EXPECT_FALSE(view->state().firewall.showApps);
    EXPECT_FALSE(box->isHidden());
    EXPECT_EQ(int(box->findChildren<DSSymbol*>().size()), rows);
    slide->setCurrentTime(200);
    EXPECT_TRUE(box->isHidden());
    EXPECT_EQ(box->maximumHeight(), QWIDGETSIZE_MAX);

    // A read while open redraws the list at once, without sliding.
    header->click();
    slide->setCurrentTime(200);
    EXPECT_FALSE(box->isHidden());
    view->refreshAllNow();
    EXPECT_NE(slide->state(), QAbstractAnimation::Running);
    EXPECT_FALSE(box->isHidden());
}

}  // namespace
}  // namespace tc
