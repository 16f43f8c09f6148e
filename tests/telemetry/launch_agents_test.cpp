#include "fixture_tree.h"
#include "telemetry/launchagents/launch_agents.h"

#include <gtest/gtest.h>

#include <QDirIterator>

#include <algorithm>
#include <numeric>

#include <sys/stat.h>

using namespace tc;
using Source = StartupItem::StartupSource;
using plist::Value;

namespace {

// A writable copy of the fixture folder of launch agents (hidden files included).
void copyAgents(const test::FixtureTree& t, const QString& relative)
{
    const QString from = QStringLiteral(TC_FIXTURES_DIR "/telemetry/launchagents");
    t.mkdir(relative);
    QDirIterator it(from, QDir::Files | QDir::Hidden);
    while (it.hasNext()) {
        it.next();
        QFile::copy(it.filePath(), t.path(relative + '/' + it.fileName()));
    }
}

// Sorted through an order of indexes: g++ 12 reports a false -Wmaybe-uninitialized (its bug 80635) for the
// std::optional<QString> members when StartupItem values themselves are rotated by std::stable_sort.
std::vector<StartupItem> byName(const std::vector<StartupItem>& items)
{
    std::vector<std::size_t> order(items.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return items[a].name < items[b].name; });
    std::vector<StartupItem> sorted;
    sorted.reserve(items.size());
    for (const std::size_t i : order) sorted.push_back(items[i]);
    return sorted;
}

}  // namespace

TEST(TelemetryLaunchAgents, ItemFieldsFromDictionary)
{
    struct Case {
        const char* what;
        QString fileName;
        plist::Dictionary dictionary;
        QString name;
        std::optional<QString> bundle;
        std::optional<QString> path;
        bool enabled;
    } cases[] = {
        {"label from the file name", "com.example.updater.plist", {}, "updater", "com.example.updater", {}, true},
        {"every .plist removed", "a.plist.b.plist", {}, "a.b", "a.b", {}, true},
        {"label of two parts stays",
         "x.plist",
         {{"Label", Value::ofText("example.agent")}},
         "example.agent",
         "example.agent",
         {},
         true},
        {"label without a dot", "x.plist", {{"Label", Value::ofText("agent")}}, "agent", {}, {}, true},
        {"label not text", "com.a.b.plist", {{"Label", Value::ofInteger(5)}}, "b", "com.a.b", {}, true},
        {"empty parts dropped",
         "x.plist",
         {{"Label", Value::ofText("com..example.x.y")}},
         "x y",
         "com..example.x.y",
         {},
         true},
        {"Disabled true", "a.plist", {{"Disabled", Value::ofBoolean(true)}}, "a", {}, {}, false},
        {"Disabled false", "a.plist", {{"Disabled", Value::ofBoolean(false)}}, "a", {}, {}, true},
        {"Disabled 1", "a.plist", {{"Disabled", Value::ofInteger(1)}}, "a", {}, {}, false},
        {"Disabled 1.0", "a.plist", {{"Disabled", Value::ofReal(1.0)}}, "a", {}, {}, false},
        {"Disabled 0", "a.plist", {{"Disabled", Value::ofInteger(0)}}, "a", {}, {}, true},
        {"Disabled 2", "a.plist", {{"Disabled", Value::ofInteger(2)}}, "a", {}, {}, true},
        {"Disabled YES", "a.plist", {{"Disabled", Value::ofText("YES")}}, "a", {}, {}, true},
        {"Program text", "a.plist", {{"Program", Value::ofText("/usr/bin/x")}}, "a", {}, "/usr/bin/x", true},
        {"Program not text", "a.plist", {{"Program", Value::ofInteger(1)}}, "a", {}, {}, true},
        {"first of ProgramArguments",
         "a.plist",
         {{"ProgramArguments", Value::ofStrings({"/usr/local/bin/tool", "--daemon"})}},
         "a",
         {},
         "/usr/local/bin/tool",
         true},
        {"empty ProgramArguments", "a.plist", {{"ProgramArguments", Value::ofStrings({})}}, "a", {}, {}, true},
        {"ProgramArguments not all strings", "a.plist", {{"ProgramArguments", Value::other()}}, "a", {}, {}, true},
        {"ProgramArguments a string",
         "a.plist",
         {{"ProgramArguments", Value::ofText("/usr/bin/x")}},
         "a",
         {},
         {},
         true},
        {"Program wins over ProgramArguments",
         "a.plist",
         {{"Program", Value::ofText("/usr/bin/x")}, {"ProgramArguments", Value::ofStrings({"/usr/bin/y"})}},
         "a",
         {},
         "/usr/bin/x",
         true},
        {"Program not text, ProgramArguments used",
         "a.plist",
         {{"Program", Value::ofInteger(1)}, {"ProgramArguments", Value::ofStrings({"/usr/bin/y"})}},
         "a",
         {},
         "/usr/bin/y",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const StartupItem item = launchAgentItem(c.fileName, c.dictionary, Source::launchAgent);
        EXPECT_EQ(item.name, c.name);
        EXPECT_EQ(item.bundleIdentifier, c.bundle);
        EXPECT_EQ(item.path, c.path);
        EXPECT_EQ(item.isEnabled, c.enabled);
        EXPECT_EQ(item.source, Source::launchAgent);
        EXPECT_FALSE(item.canToggle);
    }
}

TEST(TelemetryLaunchAgents, ScansXmlAndBinaryListsAndSkipsTheRest)
{
    test::FixtureTree t;
    copyAgents(t, "agents");
    t.mkdir("agents/folder.plist");                                                            // not a regular file
    ASSERT_EQ(::mkfifo(QFile::encodeName(t.path("agents/fifo.plist")).constData(), 0600), 0);  // must not hang

    const auto items = byName(scanLaunchAgentFolder(t.path("agents"), Source::launchAgent));
    ASSERT_EQ(items.size(), 5u);

    const auto& agent = items[0];  // XML; "Disabled" 2, empty "ProgramArguments"
    EXPECT_EQ(agent.name, QStringLiteral("agent"));
    EXPECT_FALSE(agent.bundleIdentifier);
    EXPECT_FALSE(agent.path);
    EXPECT_TRUE(agent.isEnabled);

    const auto& both = items[1];  // binary; "Program" wins over "ProgramArguments"; "Disabled" 1
    EXPECT_EQ(both.name, QStringLiteral("example.agent"));
    EXPECT_EQ(both.path, QStringLiteral("/opt/example/prog"));
    EXPECT_FALSE(both.isEnabled);

    const auto& real = items[2];  // XML; "Disabled" 1.0, "Program" a number
    EXPECT_EQ(real.name, QStringLiteral("real"));
    EXPECT_FALSE(real.path);
    EXPECT_FALSE(real.isEnabled);

    const auto& sync = items[3];  // XML
    EXPECT_EQ(sync.name, QStringLiteral("sync agent"));
    EXPECT_EQ(sync.bundleIdentifier, QStringLiteral("com.example.sync.agent"));
    EXPECT_EQ(sync.path, QStringLiteral("/usr/local/bin/sync"));
    EXPECT_FALSE(sync.isEnabled);

    const auto& updater = items[4];  // binary, no "Label", "Disabled" "YES", "ProgramArguments" tool --daemon
    EXPECT_EQ(updater.name, QStringLiteral("updater"));
    EXPECT_EQ(updater.bundleIdentifier, QStringLiteral("com.example.updater"));
    EXPECT_EQ(updater.path, QStringLiteral("/usr/local/bin/tool"));
    EXPECT_TRUE(updater.isEnabled);

    for (const auto& item : items) {
        EXPECT_EQ(item.source, Source::launchAgent);
        EXPECT_FALSE(item.canToggle);
    }
}

TEST(TelemetryLaunchAgents, EntriesThatGiveNoItem)
{
    test::FixtureTree t;
    copyAgents(t, "agents");
    const QString folder = t.path("agents");
    for (const char* name : {"README.PLIST", ".DS_Store", "notes.txt", "com.example.array.plist",
                             "com.example.damaged.plist", "missing.plist"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(readLaunchAgentEntry(QLatin1StringView(name), folder, Source::launchAgent));
    }
    t.write("big/huge.plist", QByteArray(2 * 1024 * 1024, ' '));
    EXPECT_FALSE(readLaunchAgentEntry("huge.plist", t.path("big"), Source::launchAgent));

    EXPECT_TRUE(scanLaunchAgentFolder(t.path("nothing-here"), Source::launchAgent).empty());
    t.write("junk/.DS_Store", "x");
    t.write("junk/readme.txt", "text");
    EXPECT_TRUE(scanLaunchAgentFolder(t.path("junk"), Source::launchAgent).empty());
    t.write("file", "x");
    EXPECT_TRUE(scanLaunchAgentFolder(t.path("file"), Source::launchAgent).empty());
}

TEST(TelemetryLaunchAgents, SameLabelTwiceAndFreshIds)
{
    test::FixtureTree t;
    copyAgents(t, "user");
    copyAgents(t, "machine");
    const auto first = scanLaunchAgentFolder(t.path("user"), Source::launchAgent);
    const auto second = scanLaunchAgentFolder(t.path("machine"), Source::launchAgent);
    ASSERT_EQ(first.size(), second.size());
    const auto again = byName(scanLaunchAgentFolder(t.path("user"), Source::launchAgent));
    const auto once = byName(first);
    for (std::size_t i = 0; i < once.size(); ++i) {
        EXPECT_EQ(once[i].name, again[i].name);
        EXPECT_EQ(once[i].path, again[i].path);
        EXPECT_NE(once[i].id, again[i].id);
    }
}
