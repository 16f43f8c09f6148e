#include "ui/screens/startup/startup_model.h"

#include "core/l10n.h"
#include "platform/system_uptime.h"
#include "telemetry/startup/startup_sources.h"
#include "tests/support/fake_workspace.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <algorithm>
#include <map>
#include <set>

namespace tc {
namespace {

using namespace startup;

startup_keys::Dictionary dict(std::initializer_list<std::pair<const char*, startup_keys::Value>> values)
{
    startup_keys::Dictionary d;
    for (const auto& [k, v] : values) d[QString::fromLatin1(k)] = v;
    return d;
}

startup_keys::Value b(bool v) { return startup_keys::Value::ofBoolean(v); }
startup_keys::Value t(const char* v) { return startup_keys::Value::ofText(QString::fromLatin1(v)); }

struct FixedSource final : StartupSource {
    std::vector<StartupFile> login, user, system;
    std::vector<StartupFile> loginItemFiles() const override { return login; }
    std::vector<StartupFile> agentFiles(bool isSystem) const override { return isSystem ? system : user; }
};

struct FixedState final : AgentStateQuery {
    std::set<QString> running;
    mutable int asked = 0;
    bool isRunning(const QString& label) const override
    {
        ++asked;
        return running.count(label) > 0;
    }
};

struct FixedUptime final : UptimeSource {
    double seconds = 0;
    double uptimeSeconds() const override { return seconds; }
};

StartupFile file(const char* name, startup_keys::Dictionary d)
{
    return {QStringLiteral("/folder/") + QString::fromLatin1(name), QString::fromLatin1(name), std::move(d)};
}

TEST(StartupModel, DisplayNamesImpactAndIdentifiers)
{
    const std::pair<const char*, const char*> names[] = {{"com.example.sync-helper_tool", "Sync Helper Tool"},
                                                         {"com.example.my-agent_v2", "My Agent V2"},
                                                         {"sync", "Sync"},
                                                         {"org.example.LOUD", "Loud"},
                                                         {"pipewire.service", "Service"}};
    for (const auto& [label, name] : names)
        EXPECT_EQ(displayNameForLabel(QString::fromLatin1(label)), QString::fromLatin1(name)) << label;

    struct Impact {
        startup_keys::Dictionary d;
        StartupImpact impact;
    } impacts[] = {{dict({{"RunAtLoad", b(true)}, {"KeepAlive", startup_keys::Value::other()}}), StartupImpact::medium},
                   {dict({{"RunAtLoad", b(true)}, {"KeepAlive", b(true)}}), StartupImpact::high},
                   {dict({{"KeepAlive", b(true)}}), StartupImpact::low},
                   {dict({{"RunAtLoad", t("true")}, {"KeepAlive", b(true)}}), StartupImpact::low},
                   {dict({{"RunAtLoad", b(true)}, {"KeepAlive", b(false)}}), StartupImpact::medium},
                   {dict({}), StartupImpact::low}};
    for (const auto& c : impacts) EXPECT_EQ(estimateImpact(c.d), c.impact);

    EXPECT_EQ(bundleIdentifierFromLabel(QStringLiteral("com.example.sync")), QStringLiteral("com.example.sync"));
    EXPECT_EQ(bundleIdentifierFromLabel(QStringLiteral("example.sync")), std::nullopt);
    EXPECT_EQ(bundleIdentifierFromLabel(QStringLiteral("sync")), std::nullopt);

    for (const char* id : {"com.example.HelperApp", "org.x.AGENT", "launcher.app", "my.startup.thing"})
        EXPECT_TRUE(isLoginHelper(QString::fromLatin1(id))) << id;
    EXPECT_FALSE(isLoginHelper(QStringLiteral("org.example.Editor")));
}

TEST(StartupModel, FormatDuration)
{
    const std::pair<double, const char*> cases[] = {
        {59, "0m"},
        {59.9, "0m"},
        {2700, "45m"},
        {3600, "1h 0m"},
        {3 * 3600 + 12 * 60, "3h 12m"},
        {90061, "1d 1h"},
        {2 * 86400 + 5 * 3600, "2d 5h"},
        {-30, "0m"},
        {std::numeric_limits<double>::quiet_NaN(), "0m"},
        {std::numeric_limits<double>::infinity(), "0m"},
        {-std::numeric_limits<double>::infinity(), "0m"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(formatDuration(seconds), QString::fromLatin1(text)) << seconds;

    FixedUptime uptime;
    for (double bad : {-5.0, std::nan("")}) {
        uptime.seconds = bad;
        EXPECT_EQ(loadUptime(uptime), 0) << bad;
    }
    uptime.seconds = 4000.5;
    EXPECT_EQ(loadUptime(uptime), 4000.5);
}

TEST(StartupModel, LoginItemsFromFilesThenRunningHelpers)
{
    FixedSource source;
    source.login = {
        file("com.example.sync.plist",
             dict({{"Label", t("com.example.sync")}, {"RunAtLoad", b(true)}, {"KeepAlive", b(true)}})),
        file("nolabel.plist", dict({{"RunAtLoad", b(true)}})),
        file("com.example.off.plist", dict({{"Label", t("com.example.off")}, {"Disabled", b(true)}})),
        file("org.example.Helper.desktop", dict({{"Label", t("org.example.Helper")}})),
        // An entry's own name wins over one made from its label.
        file("at-spi-dbus-bus.desktop", dict({{"Label", t("at-spi-dbus-bus")}, {"Name", t("AT-SPI D-Bus Bus")}}))};
    FakeWorkspace workspace;
    auto app = [](const char* id, WorkspaceActivationPolicy policy, const char* name = nullptr) {
        WorkspaceApplication a;
        a.pid = 10;
        if (id) a.bundleIdentifier = QString::fromLatin1(id);
        if (name) a.localizedName = QString::fromLatin1(name);
        a.activationPolicy = policy;
        return a;
    };
    workspace.setRunningApplications({app("org.example.SyncHelper", WorkspaceActivationPolicy::regular, "Sync Helper"),
                                      app("org.example.Helper", WorkspaceActivationPolicy::regular),
                                      app("org.example.BackgroundAgent", WorkspaceActivationPolicy::background),
                                      app(nullptr, WorkspaceActivationPolicy::regular, "No id helper"),
                                      app("org.example.Editor", WorkspaceActivationPolicy::regular),
                                      app("org.example.Launcher", WorkspaceActivationPolicy::regular)});
    workspace.addInstalledApplication(
        {QStringLiteral("org.example.SyncHelper"), std::nullopt, QStringLiteral("sync-icon")});

    auto items = loadLoginItems(source, &workspace);
    QStringList ids;
    for (const auto& i : items) ids.append(i.id);
    EXPECT_EQ(ids, (QStringList{"com.example.sync", "com.example.off", "org.example.Helper", "at-spi-dbus-bus",
                                "org.example.SyncHelper", "org.example.Launcher"}));
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(items[3].name, QStringLiteral("AT-SPI D-Bus Bus"));
    items.erase(items.begin() + 3);
    EXPECT_EQ(items[0].name, QStringLiteral("Sync"));
    EXPECT_EQ(items[0].impact, StartupImpact::high);
    EXPECT_EQ(items[0].path, QStringLiteral("/folder/com.example.sync.plist"));
    EXPECT_TRUE(items[0].isEnabled);
    EXPECT_FALSE(items[1].isEnabled);  // "Disabled" true is shown as such
    EXPECT_EQ(items[3].name, QStringLiteral("Sync Helper"));
    EXPECT_EQ(items[3].impact, StartupImpact::unknown);
    EXPECT_EQ(items[3].icon, QStringLiteral("sync-icon"));
    EXPECT_EQ(items[4].name, QStringLiteral("org.example.Launcher"));
    EXPECT_EQ(items[4].path, std::nullopt);
}

TEST(StartupModel, AgentsSortedByLabelWithTheirPaths)
{
    FixedSource source;
    source.user = {file("b.plist", dict({{"Label", t("b.agent")},
                                         {"RunAtLoad", b(true)},
                                         {"ProgramArguments", startup_keys::Value::ofStrings({"/usr/bin/b", "--x"})}})),
                   file("same.plist", dict({{"Label", t("same")}, {"Program", t("/user/same")}})),
                   file("Zed.plist", dict({{"Label", t("Zed")}, {"ProgramArguments", startup_keys::Value::ofStrings({})}})),
                   file("nolabel.agent.plist", dict({{"Program", startup_keys::Value::ofInteger(4)}}))};
    source.system = {file("a.plist", dict({{"Label", t("a.agent")},
                                           {"Program", t("/usr/bin/a")},
                                           {"ProgramArguments", startup_keys::Value::ofStrings({"/usr/bin/other"})}})),
                     file("same.plist", dict({{"Label", t("same")}, {"Program", t("/system/same")}})),
                     file("com.example.tool.plist", dict({{"Label", t("com.example.tool")}}))};
    FixedState state;
    state.running = {QStringLiteral("a.agent"), QStringLiteral("com.example.tool")};
    const auto agents = loadLaunchAgents(source, state);
    QStringList labels;
    for (const auto& a : agents) labels.append(a.label + (a.isSystem ? QStringLiteral("/s") : QStringLiteral("/u")));
    // Byte order: capitals first; equal labels keep the user's before the machine's.
    EXPECT_EQ(labels, (QStringList{"Zed/u", "a.agent/s", "b.agent/u", "com.example.tool/s", "nolabel.agent/u", "same/u",
                                   "same/s"}));
    std::map<QString, LaunchAgent> byLabel;
    for (const auto& a : agents) byLabel.emplace(a.label, a);
    EXPECT_EQ(byLabel[QStringLiteral("b.agent")].path, QStringLiteral("/usr/bin/b"));
    EXPECT_TRUE(byLabel[QStringLiteral("b.agent")].runAtLoad);
    EXPECT_EQ(byLabel[QStringLiteral("a.agent")].path, QStringLiteral("/usr/bin/a"));
    EXPECT_TRUE(byLabel[QStringLiteral("a.agent")].isRunning);
    EXPECT_EQ(byLabel[QStringLiteral("Zed")].path, QStringLiteral("/folder/Zed.plist"));
    EXPECT_EQ(byLabel[QStringLiteral("nolabel.agent")].path, QStringLiteral("/folder/nolabel.agent.plist"));
    EXPECT_EQ(byLabel[QStringLiteral("com.example.tool")].bundleIdentifier, QStringLiteral("com.example.tool"));
    EXPECT_EQ(byLabel[QStringLiteral("a.agent")].bundleIdentifier, std::nullopt);

    const auto user = filteredAgents(agents, AgentFilter::user);
    const auto system = filteredAgents(agents, AgentFilter::system);
    EXPECT_EQ(user.size(), 4u);
    EXPECT_EQ(system.size(), 3u);
    EXPECT_TRUE(std::all_of(system.begin(), system.end(), [](const LaunchAgent& a) { return a.isSystem; }));
    EXPECT_EQ(filteredAgents(agents, AgentFilter::all).size(), agents.size());

    // A cancelled refresh asks for no more states.
    state.asked = 0;
    const auto stopped = loadLaunchAgents(source, state, [] { return true; });
    EXPECT_EQ(state.asked, 0);
    EXPECT_TRUE(std::none_of(stopped.begin(), stopped.end(), [](const LaunchAgent& a) { return a.isRunning; }));
}

TEST(StartupModel, Recommendations)
{
    auto items = [](int n, int high) {
        std::vector<LoginItem> list(n);
        for (int i = 0; i < n; ++i) {
            list[i].id = QString::number(i);
            list[i].impact = i < high ? StartupImpact::high : StartupImpact::medium;
        }
        return list;
    };
    struct Case {
        int n, high;
        QStringList ids;
    } cases[] = {
        {0, 0, {}}, {10, 0, {}}, {11, 0, {"too-many"}}, {12, 1, {"high-impact", "too-many"}}, {3, 2, {"high-impact"}}};
    for (const Case& c : cases) {
        int reviewed = 0;
        const auto recs = generateRecommendations(items(c.n, c.high), [&] { ++reviewed; });
        QStringList ids;
        for (const auto& r : recs) ids.append(r.id);
        EXPECT_EQ(ids, c.ids) << c.n;
        for (const auto& r : recs) {
            if (r.id == QLatin1String("too-many")) {
                EXPECT_EQ(r.description,
                          L10n::format(QStringLiteral("startup.recTooManyDesc"), {L10n::arg(qint64(c.n))}));
                ASSERT_TRUE(r.action);
                r.action->handler();
                EXPECT_EQ(reviewed, 1);
            } else {
                EXPECT_FALSE(r.action);
                EXPECT_EQ(r.description,
                          L10n::format(QStringLiteral("startup.recHighImpactDesc"), {L10n::arg(qint64(c.high))}));
            }
        }
    }
}

std::shared_ptr<StartupProbes> probes(std::shared_ptr<FixedSource> source, std::shared_ptr<FixedState> state)
{
    auto p = std::make_shared<StartupProbes>();
    auto uptime = std::make_shared<FixedUptime>();
    uptime->seconds = 7200;
    p->uptime = uptime;
    p->source = source;
    p->agentState = state;
    return p;
}

TEST(StartupViewModelTest, PublishesOffTheMainThreadAndHoldsItselfWeakly)
{
    auto source = std::make_shared<FixedSource>();
    for (int i = 0; i < 11; ++i)
        source->login.push_back(
            file("x.plist", dict({{"Label", startup_keys::Value::ofText(QStringLiteral("com.example.i%1").arg(i))}})));
    source->user = {file("u.plist", dict({{"Label", t("u.agent")}}))};
    source->system = {file("s.plist", dict({{"Label", t("s.agent")}}))};
    auto state = std::make_shared<FixedState>();
    QStringList opened;
    auto model = std::make_unique<StartupViewModel>(probes(source, state), [&](const QString& a) { opened.append(a); });
    int published = 0;
    QObject::connect(model.get(), &StartupViewModel::published, [&] { ++published; });
    model->setAgentFilter(AgentFilter::system);
    model->refresh();
    model->refresh();  // waits for the first, then runs once
    ASSERT_TRUE(test::pumpUntil([&] { return published == 2 && !model->isRefreshing(); }));
    test::pumpFor(30);
    EXPECT_EQ(published, 2);
    EXPECT_EQ(model->lastBootDuration(), 7200);
    EXPECT_EQ(model->loginItems().size(), 11u);
    EXPECT_EQ(model->launchAgents().size(), 2u);
    EXPECT_EQ(model->agentFilter(), AgentFilter::system);  // survives refreshes
    ASSERT_EQ(model->filteredAgents().size(), 1u);
    EXPECT_EQ(model->filteredAgents()[0].label, QStringLiteral("s.agent"));

    ASSERT_EQ(model->recommendations().size(), 1u);
    const auto action = model->recommendations()[0].action;
    ASSERT_TRUE(action);
    action->handler();
    EXPECT_EQ(opened, QStringList{StartupViewModel::loginItemsSettingsAddress()});
    model.reset();
    action->handler();  // the model is gone: nothing happens
    EXPECT_EQ(opened.size(), 1);
}

}  // namespace
}  // namespace tc
