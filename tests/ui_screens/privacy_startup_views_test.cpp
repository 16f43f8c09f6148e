// The privacy and startup screens on fixture probes; with TC_SCREENSHOT_DIR set it also writes their light and
// dark PNGs (run offscreen, inside a fresh network namespace).

#include "tests/support/contrast_audit.h"
#include "tests/support/fixed_privacy_platform.h"
#include "tests/support/screenshots.h"
#include "tests/ui_screens/screen_fixtures.h"
#include "ui/design/button.h"
#include "ui/design/controls.h"
#include "ui/design/keyboard_focus.h"
#include "ui/design/primitives.h"
#include "ui/design/security_section.h"
#include "ui/design/style/appearance.h"
#include "ui/screens/privacy/privacy_view.h"
#include "ui/screens/startup/startup_view.h"

#include <QDir>
#include <QLineEdit>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace tc {
namespace {

using Service = PermissionGrants::Service;

// Says every address can be opened and records what was opened.
struct RecordingOpener final : DSUrlOpening {
    QStringList opened;
    std::optional<QString> unavailableReason(const std::optional<QString>&) const override { return std::nullopt; }
    void open(const QString& address) override { opened.append(address); }
};

template <class W> W* find(QWidget* root, const char* name) { return root->findChild<W*>(QString::fromLatin1(name)); }

bool shownIn(QWidget* w) { return w && w->isVisibleTo(w->window()); }

std::vector<std::tuple<QString, Service, int>> richDatabase()
{
    std::vector<std::tuple<QString, Service, int>> rows;
    const char* apps[] = {"org.example.Chat",  "org.example.Meet",     "org.example.Studio", "org.example.Browser",
                          "org.example.Notes", "org.example.Recorder", "org.example.Photos"};
    for (const char* a : apps) rows.emplace_back(QString::fromLatin1(a), Service::camera, 2);
    rows.emplace_back(QStringLiteral("org.example.Old"), Service::camera, 0);
    rows.emplace_back(QStringLiteral("org.example.Chat"), Service::microphone, 2);
    rows.emplace_back(QStringLiteral("org.example.Spy"), Service::microphone, 0);
    rows.emplace_back(QStringLiteral("/usr/libexec/remote-helper"), Service::accessibility, 2);
    rows.emplace_back(QStringLiteral("org.example.Keys"), Service::accessibility, 2);
    rows.emplace_back(QStringLiteral("org.example.Denied"), Service::screenRecording, 0);
    return rows;
}

struct PrivacyFixture {
    test::ScreenWorld world;
    RecordingOpener opener;
    std::shared_ptr<FixedPrivacyPlatform> platform = std::make_shared<FixedPrivacyPlatform>();
    ProtectionState disk = ProtectionState::off;

    ScreenEnvironment environment(bool readable, bool recordOpens = true)
    {
        if (readable) {
            EXPECT_TRUE(test::writePrivacyDatabase(world.dir.file(QStringLiteral("user.db")), richDatabase()));
        }
        ScreenEnvironment env = world.environment();
        env.privacy = test::privacyProbes(world.dir.path(), world.workspace, platform, disk);
        if (recordOpens) env.urlOpener = &opener;
        return env;
    }
};

void waitForPublication(PrivacyView& view)
{
    ASSERT_TRUE(test::pumpUntil(
        [&] { return view.model()->current().permissions.size() == 9 && !view.model()->isRefreshing(); }));
    ASSERT_TRUE(test::pumpUntil([&] { return !view.refreshPending(); }));
}

TEST(PrivacyViewTest, MissingDatabaseShowsTheBannerAndTheReadersText)
{
    PrivacyFixture f;
    PrivacyView view(f.environment(false, false));
    view.resize(1000, 1400);
    view.show();
    waitForPublication(view);
    EXPECT_TRUE(shownIn(find<QWidget>(&view, "privacyBanner")));
    auto* enable = find<DSButton>(&view, "privacyBannerEnable");
    ASSERT_TRUE(enable);
    EXPECT_TRUE(enable->isDisabledState());  // no such settings pane here
    EXPECT_FALSE(enable->toolTip().isEmpty());
    auto* camera = find<PermissionCard>(&view, "permission_camera");
    ASSERT_TRUE(camera);
    const PermissionGrants::ReadError notFound{PermissionGrants::ReadError::Kind::databaseNotFound, {}};
    EXPECT_EQ(camera->detailLabel()->text(), notFound.description());
    EXPECT_NE(camera->detailLabel()->text(), L10n::string(QStringLiteral("privacy.noApps")));
    EXPECT_FALSE(shownIn(find<QWidget>(&view, "privacyConcerns")));
    EXPECT_TRUE(shownIn(find<QWidget>(&view, "privacyRecommendations")));
    // Nothing told about other applications' grants: the screen says the permissions were not checked.
    auto* notChecked = find<DSText>(&view, "privacyNotChecked");
    ASSERT_TRUE(notChecked);
    EXPECT_TRUE(shownIn(notChecked));
    EXPECT_TRUE(notChecked->text().contains(L10n::string(QStringLiteral("privacy.notChecked.permissions"))));
}

// The recommendations' buttons do what they say on this system: the firewall's opens its settings program where one
// is installed and is absent, saying why, where none is; disk encryption, which no switch turns on for the disk in
// use, has no button and says so.
TEST(PrivacyViewTest, RecommendationsOfferOnlyWhatThisSystemCanDo)
{
    for (const bool installed : {false, true}) {
        SCOPED_TRACE(installed ? "firewall settings installed" : "none installed");
        PrivacyFixture f;
        if (installed) f.world.desktopTools.installed = {DesktopTool::firewallSettings};
        ScreenEnvironment env = f.world.environment();
        auto probes = test::privacyProbes(f.world.dir.path(), f.world.workspace, f.platform);
        probes->diskEncryption = [] { return ProtectionState::off; };
        probes->firewall = [] { return ProtectionState::off; };
        env.privacy = probes;
        PrivacyView view(env);
        view.resize(1000, 1400);
        view.show();
        waitForPublication(view);
        RecommendationRow* disk = nullptr;
        RecommendationRow* firewall = nullptr;
        for (RecommendationRow* row : view.findChildren<RecommendationRow*>()) {
            const QString text = row->descriptionLabel()->text();
            if (text.startsWith(L10n::string(QStringLiteral("privacy.recFileVaultDesc")))) disk = row;
            if (text.startsWith(L10n::string(QStringLiteral("privacy.recFirewallDesc")))) firewall = row;
        }
        ASSERT_TRUE(disk && firewall);
        if (const QString dir = screenshotFolder(); !dir.isEmpty()) {
            view.resize(900, 2200);
            test::pumpUntil([&] { return !view.refreshPending(); });
            saveShot(&view, dir, installed ? "i73-privacy-recommendations-tool" : "i73-privacy-recommendations-none");
        }
        EXPECT_EQ(disk->actionButton(), nullptr);
        EXPECT_TRUE(disk->descriptionLabel()->text().contains(L10n::string(QStringLiteral("privacy.recFileVaultHow"))));
        const QString missing = L10n::string(QStringLiteral("privacy.firewallToolMissing"));
        EXPECT_EQ(firewall->descriptionLabel()->text().contains(missing), !installed);
        ASSERT_EQ(firewall->actionButton() != nullptr, installed);
        if (!installed) continue;
        EXPECT_FALSE(firewall->actionButton()->isDisabledState());
        firewall->actionButton()->click();
        EXPECT_EQ(f.world.desktopTools.opened, std::vector{DesktopTool::firewallSettings});
    }
}

TEST(PrivacyViewTest, ReadableDatabaseCardsConcernsAndTheDetailSheet)
{
    PrivacyFixture f;
    PrivacyView view(f.environment(true));
    view.resize(1000, 1400);
    view.show();
    waitForPublication(view);
    EXPECT_FALSE(shownIn(find<QWidget>(&view, "privacyBanner")));
    EXPECT_TRUE(shownIn(find<QWidget>(&view, "privacyConcerns")));
    auto* camera = find<PermissionCard>(&view, "permission_camera");
    ASSERT_TRUE(camera);
    EXPECT_EQ(camera->shownIcons(), 4);
    EXPECT_EQ(camera->overflowText(), QStringLiteral("+4"));  // 7 allowed + 1 denied

    camera->click();
    ASSERT_TRUE(view.openSheet());
    PermissionDetailSheet* sheet = view.openSheet();
    EXPECT_EQ(sheet->size(), QSize(460, 580));
    EXPECT_EQ(sheet->shownTexts().size(), 2 + 8);
    sheet->searchField()->setText(QStringLiteral("chat"));
    EXPECT_EQ(sheet->shownTexts(), (QStringList{L10n::string(QStringLiteral("privacy.granted")) + QStringLiteral(" 1"),
                                                sheet->shownTexts().value(1)}));
    sheet->searchField()->setText(QStringLiteral("nothing matches"));
    EXPECT_TRUE(sheet->shownTexts().isEmpty());  // no section, no "no apps" text
    EXPECT_TRUE(sheet->searchField()->isVisibleTo(sheet));

    // A refresh while the sheet is open keeps the typed query.
    view.model()->refresh();
    waitForPublication(view);
    EXPECT_EQ(sheet->searchField()->text(), QStringLiteral("nothing matches"));

    auto* open = find<DSButton>(sheet, "sheetOpenSettings");
    ASSERT_TRUE(open);
    open->click();
    EXPECT_EQ(f.opener.opened, QStringList{permissionSettingsAddress(QStringLiteral("camera"))});
    EXPECT_TRUE(sheet->isVisible());  // stays open

    view.showPermission(QStringLiteral("accessibility"));
    ASSERT_TRUE(view.openSheet());
    const QStringList rows = view.openSheet()->shownTexts();
    EXPECT_TRUE(rows.contains(QStringLiteral("/usr/libexec/remote-helper")));  // a path-based row's tooltip is its path
    view.openSheet()->searchField()->setText(QStringLiteral("libexec"));
    EXPECT_EQ(view.openSheet()->shownTexts().size(), 2);
}

// The permission sheet takes the keyboard focus each time it is shown, the second time too, where the window manager
// leaves the focus on the window below (as one that prevents focus stealing did with a sheet opened again).
TEST(PrivacyViewTest, ThePermissionSheetTakesTheFocusEachTimeItOpens)
{
    DSKeyboardFocus::install();
    PrivacyFixture f;
    QWidget window;
    auto* view = new PrivacyView(f.environment(true), &window);
    window.resize(1000, 1400);
    view->resize(1000, 1400);
    window.show();
    waitForPublication(*view);
    for (const char* id : {"camera", "camera", "accessibility"}) {
        SCOPED_TRACE(id);
        view->showPermission(QString::fromLatin1(id));
        QPointer<PermissionDetailSheet> sheet = view->openSheet();
        ASSERT_TRUE(sheet);
        test::pumpFor(20);
        QApplication::setActiveWindow(&window);  // the window manager hands the focus back to the window below
        EXPECT_TRUE(test::pumpUntil([&] { return sheet && QApplication::activeWindow() == sheet; }, 2000));
        ASSERT_TRUE(sheet);
        EXPECT_TRUE(QApplication::focusWidget() && sheet->isAncestorOf(QApplication::focusWidget()));
        sheet->close();
        test::pumpFor(20);
    }
}

struct StartupFixture {
    test::ScreenWorld world;
    std::shared_ptr<test::FixedStartupSource> source = std::make_shared<test::FixedStartupSource>();
    std::shared_ptr<test::FixedAgentState> state = std::make_shared<test::FixedAgentState>();

    StartupFixture()
    {
        using V = startup_keys::Value;
        const QString home = QStringLiteral("/home/user/.config/autostart/");
        source->login = {
            test::startupFile(home + "org.example.Sync.desktop",
                              {{"Label", V::ofText("org.example.Sync")}, {"RunAtLoad", V::ofBoolean(true)}}),
            test::startupFile(home + "com.example.watch-dog_service.desktop",
                              {{"Label", V::ofText("com.example.watch-dog_service")},
                               {"RunAtLoad", V::ofBoolean(true)},
                               {"KeepAlive", V::ofBoolean(true)}}),
            test::startupFile(home + "org.example.Off.desktop",
                              {{"Label", V::ofText("org.example.Off")}, {"Disabled", V::ofBoolean(true)}}),
        };
        for (int i = 0; i < 9; ++i) {
            const QString label = QStringLiteral("org.example.tool%1").arg(i);
            source->login.push_back(test::startupFile(
                home + label + ".desktop", {{"Label", V::ofText(label)}, {"RunAtLoad", V::ofBoolean(true)}}));
        }
        const QString user = QStringLiteral("/home/user/.config/systemd/user/");
        source->user = {test::startupFile(user + "sync.service", {{"Label", V::ofText("sync.service")},
                                                                  {"RunAtLoad", V::ofBoolean(true)},
                                                                  {"Program", V::ofText("/usr/bin/sync")}})};
        source->system = {
            test::startupFile("/usr/lib/systemd/user/pipewire.service", {{"Label", V::ofText("pipewire.service")},
                                                                         {"RunAtLoad", V::ofBoolean(true)},
                                                                         {"Program", V::ofText("/usr/bin/pipewire")}}),
            test::startupFile(
                "/usr/lib/systemd/user/org.example.Portal.service",
                {{"Label", V::ofText("org.example.Portal.service")}, {"Program", V::ofText("/usr/libexec/portal")}})};
        state->running = {QStringLiteral("pipewire.service")};
    }
    ScreenEnvironment environment()
    {
        ScreenEnvironment env = world.environment();
        env.startup = test::startupProbes(source, state, 2 * 86400 + 5 * 3600 + 60);
        return env;
    }
};

TEST(StartupViewTest, ListsFilterAndStates)
{
    StartupFixture f;
    StartupView view(f.environment());
    view.resize(1000, 1600);
    view.show();
    ASSERT_TRUE(test::pumpUntil([&] { return view.model()->loginItems().size() == 12 && !view.refreshPending(); }));
    EXPECT_EQ(find<DSText>(&view, "startupUptime")->text(), QStringLiteral("2d 5h"));
    EXPECT_EQ(find<DSText>(&view, "startupLoginCount")->text(), QStringLiteral("12"));
    EXPECT_EQ(find<DSText>(&view, "startupAgentCount")->text(), QStringLiteral("3"));

    const auto rows = view.findChildren<LoginItemRow*>();
    ASSERT_EQ(rows.size(), 12);
    int disabled = 0;
    for (LoginItemRow* row : rows)
        disabled += row->stateLabel()->text() == L10n::string(QStringLiteral("startup.disabled"));
    EXPECT_EQ(disabled, 1);
    EXPECT_TRUE(shownIn(find<QWidget>(&view, "startupRecommendations")));
    EXPECT_EQ(view.findChildren<RecommendationCard*>().size(), 2);

    auto agentRows = [&] {
        int n = 0;
        for (LaunchAgentRow* row : view.findChildren<LaunchAgentRow*>()) n += row->isVisibleTo(&view);
        return n;
    };
    EXPECT_EQ(agentRows(), 3);
    auto* filter = find<DSSegmentedControl>(&view, "agentFilter");
    filter->select(1);
    ASSERT_TRUE(test::pumpUntil([&] { return !view.refreshPending(); }));
    EXPECT_EQ(agentRows(), 1);
    f.source->user.clear();
    view.model()->refresh();  // the filter survives, the user's list is now empty
    ASSERT_TRUE(test::pumpUntil([&] { return view.model()->launchAgents().size() == 2 && !view.refreshPending(); }));
    EXPECT_EQ(view.model()->agentFilter(), startup::AgentFilter::user);
    EXPECT_TRUE(shownIn(find<QWidget>(&view, "agentsEmpty")));
    EXPECT_EQ(find<DSText>(&view, "startupAgentCount")->text(), QStringLiteral("2"));
}

// An impact badge's tint is what its label is drawn on: the label takes a shade of the tint that reads there ("Medium"
// was 4.2:1 on its pale yellow, "Low" 3.8:1, "High" 3.8:1 in the dark).
TEST(StartupViewTest, ImpactBadgesReadOnTheirTint)
{
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        DSAppearance::shared().setScheme(scheme);
        DSBox row(token(&DSColors::surface), std::nullopt, 0, nullptr);
        auto* line = new QHBoxLayout(&row);
        for (auto impact : {startup::StartupImpact::low, startup::StartupImpact::medium, startup::StartupImpact::high,
                            startup::StartupImpact::unknown}) {
            auto* badge = new ImpactBadge(&row);
            badge->setImpact(impact);
            line->addWidget(badge);
        }
        row.resize(400, 40);
        row.show();
        for (const QString& unreadable : test::unreadableTexts(&row))
            ADD_FAILURE() << (scheme == ColorScheme::dark ? "dark: " : "light: ") << unreadable.toStdString();
    }
    DSAppearance::shared().setScheme(ColorScheme::light);
}

TEST(PrivacyStartupScreenshots, Render)
{
    const QString dir = qEnvironmentVariable("TC_SCREENSHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "TC_SCREENSHOT_DIR not set";
    QDir().mkpath(dir);
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        DSAppearance::shared().setScheme(scheme);
        const QString suffix = scheme == ColorScheme::dark ? QStringLiteral("-dark") : QStringLiteral("-light");
        {
            PrivacyFixture f;
            f.platform->camera = 3;
            f.platform->microphone = 2;
            f.platform->location = 3;
            f.platform->contacts = 4;
            f.platform->calendar = 0;
            f.platform->photos = 1;
            f.platform->trusted = true;
            f.platform->windowList = true;
            f.disk = ProtectionState::on;
            PrivacyView view(f.environment(true, false));
            view.resize(1000, 1700);
            view.show();
            waitForPublication(view);
            test::pumpFor(50);
            saveShot(&view, dir, "privacy-readable" + suffix);
            view.showPermission(QStringLiteral("accessibility"));
            view.openSheet()->searchField()->setText(QStringLiteral("e"));
            test::pumpFor(50);
            saveShot(view.openSheet(), dir, "privacy-sheet" + suffix);
            view.openSheet()->close();
        }
        {
            PrivacyFixture f;
            PrivacyView view(f.environment(false, false));
            view.resize(1000, 1400);
            view.show();
            waitForPublication(view);
            test::pumpFor(50);
            saveShot(&view, dir, "privacy-missing" + suffix);
        }
        {
            StartupFixture f;
            StartupView view(f.environment());
            view.resize(1000, 1700);
            view.show();
            ASSERT_TRUE(test::pumpUntil([&] { return !view.model()->loginItems().empty() && !view.refreshPending(); }));
            test::pumpFor(50);
            saveShot(&view, dir, "startup-all" + suffix);
            view.model()->setAgentFilter(startup::AgentFilter::system);
            test::pumpUntil([&] { return !view.refreshPending(); });
            view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
            test::pumpFor(50);
            saveShot(&view, dir, "startup-system" + suffix);
        }
        {
            test::ScreenWorld world;
            StartupView view(world.environment());
            view.resize(1000, 900);
            view.show();
            test::pumpFor(200);
            saveShot(&view, dir, "startup-empty" + suffix);
        }
    }
    DSAppearance::shared().setScheme(ColorScheme::light);
}

}  // namespace
}  // namespace tc
