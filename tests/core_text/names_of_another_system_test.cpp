// The program's tables of names (applications, processes, folders, domains, chip families, bundle ids, tool paths)
// name nothing of another operating system: no "com.apple." id or settings address, no ".app" bundle, no
// /Applications or Library folder, no Xcode, Safari, Finder or launchd, no DerivedData or CoreSimulator, no
// /opt/homebrew, no "macOS", no chip family of another maker's computers. Every string literal of the program's code is
// read, so a new table is read too (the texts of the English tables are keys here: the shown-texts test reads what
// they say). A literal that holds such a name stays only with an entry below that says why; an entry that no longer
// matches anything fails, so the list only shrinks.
//
// To extend: a new name of another system goes into kTokens; a literal that must keep one goes into allowedNames()
// with its file, a piece of its text and the reason. An entry marked pending names a table whose Linux names are being
// written in work under way: it is allowed to stop matching (the test then prints a note instead of failing, so that
// work can land before or after this list changes); remove it, or drop its mark, once that work is in.

#include "tests/core_text/source_literals.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <vector>

namespace {

struct Token {
    const char* pattern;
    bool caseSensitive;
};

// Names of the other system, as regular expressions over one literal.
constexpr Token kTokens[] = {
    {R"(com\.apple\.)", false},      // its bundle ids and settings panes
    {R"(x-apple\.)", false},         // its settings addresses
    {R"(\.app(?:/|$))", true},       // an application bundle
    {R"(/Applications\b)", true},    // its application folders
    {R"(^/applications\b)", false},  // the same as a folder name at the root
    {R"(~/Library\b)", true},        // its per-user Library folder
    {R"((?:^|/)Library/)", false},   // a path through a Library folder
    {R"(/Library$)", false},        {R"(\bXcode\b)", false},     {R"(\bSafari\b)", false},
    {R"(\bFinder\b)", false},       {R"(\blaunchd\b)", false},   {R"(DerivedData)", false},
    {R"(CoreSimulator)", false},    {R"(/opt/homebrew)", true},   // Homebrew's prefix on that system
    {R"(\bmacOS\b)", false},        {R"(\bApple M[1-9])", true},  // its chip families
};

bool namesAnotherSystem(const QString& text)
{
    static const std::vector<QRegularExpression> expressions = [] {
        std::vector<QRegularExpression> list;
        for (const Token& t : kTokens) {
            list.emplace_back(QString::fromLatin1(t.pattern), t.caseSensitive
                                                                  ? QRegularExpression::NoPatternOption
                                                                  : QRegularExpression::CaseInsensitiveOption);
        }
        return list;
    }();
    for (const QRegularExpression& re : expressions) {
        if (re.match(text).hasMatch()) return true;
    }
    return false;
}

struct AllowedName {
    const char* file;
    const char* text;  // a piece of the literal (case-sensitive)
    const char* reason;
    bool pending = false;  // a table being rewritten: may stop matching without failing
};

constexpr bool kPending = true;

const std::vector<AllowedName>& allowedNames()
{
    // clang-format off
    static const std::vector<AllowedName> names{
        // ---- Branches only the other system reaches, and its formats kept by design ----
        {"core/privacy/tcc_database_reader.cpp", ".app", "the application bundle a record of that database names"},
        {"monitoring/scheduler/launchd_agent_format.cpp", "Library/LaunchAgents/", "the other system's launch agent file, still written and tested; Linux schedules through a systemd user timer"},
        {"telemetry/smc/smc_key_tables.cpp", "Apple M", "the chip families of the sensor controller's key tables; Linux names the processor from /proc/cpuinfo"},
        {"cleanup/leftovers/leftover_model.cpp", "/Library", "the Library locations of a leftover, judged only where the scanner walks Library folders (never on Linux)", kPending},
        {"network/firewall/network_filter_manager.cpp", "macOS should now show", "a log line of the filter's activation, reworded with the firewall's Linux activation"},
        {"compatibility/app_verdict.cpp", "macOS ", "the macOS version a program needs, shown only for a machine that runs macOS"},
        {"compatibility/compat_records.cpp", "macOS", "the stored names of the macOS platform and bottleneck, and the name of a profile recorded on a Mac"},
        {"compatibility/software_catalog.cpp", "macOS 1", "the macOS versions the publishers require, judged only on a Mac"},
        {"compatibility/software_catalog.cpp", "Xcode", "a program of the catalogue, published for macOS only (its verdict on Linux says so)"},
        {"compatibility/software_catalog.cpp", "developer.apple.com/xcode", "the publisher's page of that program's requirements"},
        {"storage/workflow_catalogue.cpp", "Library/", "the macOS place of each source beside its Linux places in the same row"},
        {"storage/workflow_catalogue.cpp", "/opt/homebrew/", "the macOS place of Homebrew's sources beside Linuxbrew's in the same row"},
        {"storage/workflow_catalogue.cpp", "Xcode", "the other system's IDE workflow: none of its sources has a Linux place, so it is never found here"},
        {"storage/workflow_catalogue.cpp", "xcode", "the ids of that workflow and its sources, stored keys of the scan snapshots"},
        {"storage/workflow_catalogue.cpp", "DerivedData", "the name of that workflow's build-output source"},
        {"cleanup/engine/quick_win_tables.cpp", "/Library/", "the macOS folder of each cache beside its Linux place in the same row", kPending},
        {"diagnosis/engine/disk_diagnosis.cpp", "DerivedData", "a rule for the build output of the other system's IDE; no Linux folder is so named"},
        {"diagnosis/engine/simulation_engine.cpp", "DerivedData", "a rule for the build output of the other system's IDE; no Linux folder is so named"},
        // ---- Settings addresses carried as data: the Linux layer opens the desktop's tool for those it has and
        //      answers the others unavailable ----
        {"telemetry/workspace/desktop_tools.cpp", "x-apple.", "where those addresses are mapped to the desktop's tools"},
        {"telemetry/workspace/desktop_tools.cpp", "com.apple.", "the panes of those addresses that have a desktop tool"},
        {"cleanup/engine/quick_win_tables.cpp", "x-apple.", "the panes the quick wins name, carried as data", kPending},
        {"cleanup/engine/quick_win_tables.h", "x-apple.", "the panes the quick wins name, carried as data", kPending},
        {"diagnosis/engine/report_building.h", "x-apple.", "the panes the reports' suggestions name, carried as data", kPending},
        {"network/firewall/network_filter_manager.h", "x-apple.", "the pane of the filter's approval, answered unavailable"},
        {"ui/screens/network/network_overview.cpp", "x-apple.", "the panes of two buttons, whose unavailable reason the Linux layer gives"},
        {"ui/screens/onboarding/onboarding_view.cpp", "x-apple.", "the pane of Full Disk Access, shown only where that access is a permission"},
        {"ui/screens/privacy/privacy_model.cpp", "x-apple.", "the security pane, answered unavailable, and its firewall page, which opens the firewall's settings program where one is installed"},
        {"ui/screens/settings/notifications_pane.cpp", "x-apple.", "the notifications pane, answered unavailable", kPending},
        {"ui/screens/settings/permissions_pane_model.h", "x-apple.", "the pane of Full Disk Access, answered unavailable", kPending},
        {"ui/screens/startup/startup_model.cpp", "x-apple.", "the login items pane, answered unavailable"},
        // ---- Stored keys, names of this program's own things, and Linux places that only look alike ----
        {"cleanup/commands/directory_removal.cpp", "xcode-derived", "the id of a workflow source, a stored key"},
        {"cleanup/engine/quick_win_tables.cpp", "xcode-derived", "the id of a workflow source, a stored key", kPending},
        {"ui/screens/storage/storage_model.cpp", "xcode", "the ids of the IDE workflow and its sources, stored keys"},
        {"ui/screens/storage/storage_rows.cpp", "erivedData", "object names of the IDE workflow's guidance block, shown only when that workflow is found"},
        {"ui/screens/storage/storage_view_actions.cpp", "derivedData", "object names of that block's confirmation and result"},
        {"cleanup/leftovers/leftover_model.cpp", "macos", "a generic last word of an application id (org.example.Editor.macos names the editor)", kPending},
        {"telemetry/linux/desktop_entry.cpp", "/applications", "the applications folder below each XDG data folder"},
        {"telemetry/workspace/desktop_tools.cpp", "/applications", "the applications folder below each XDG data folder"},
        {"ui/design/style/symbols.cpp", "xmark.app", "the name of a glyph of the symbol table (a crossed-out window)"},
        {"ui/design/style/symbols.cpp", "safari", "the name of a glyph of the symbol table (a compass)"},
        {"ui/screens/system/battery_model.cpp", "xmark.app", "the name of a glyph (a crossed-out window)"},
        {"ui/screens/network/network_devices_page.cpp", "safari", "the name of a glyph (a compass)"},
        {"filter-extension/daemon/flow_identity.cpp", ".app/", "a program inside an application bundle is named by the bundle (rules written elsewhere); a Linux path is named by its last part"},
        {"ui/screens/network/network_services.cpp", ".app/", "a program inside an application bundle is named by the bundle; a Linux path is named by its last part"},
        {"ui/screens/network/model/firewall_status.cpp", ".app", "a rule's program inside an application bundle is shown by the bundle's name"},
        // ---- Pending: tables whose Linux names are being written ----
        {"cleanup/commands/command_runner.h", "/opt/homebrew/bin", "the approved commands' search path", kPending},
        {"cleanup/engine/quick_win_tables.cpp", "Safari", "the known applications the quit quick win looks up by bundle id", kPending},
        {"cleanup/engine/quick_win_tables.cpp", "Xcode", "the known applications the quit quick win looks up by bundle id", kPending},
        {"diagnosis/profiles/user_profile.cpp", "Xcode", "the built-in profiles' description, expected processes and ignored folders", kPending},
        {"diagnosis/profiles/user_profile.cpp", "xcode", "the built-in profiles' expected processes", kPending},
        {"diagnosis/profiles/user_profile.cpp", "safari", "the built-in profiles' expected processes", kPending},
        {"diagnosis/profiles/user_profile.cpp", "DerivedData", "the built-in profiles' ignored folders", kPending},
        {"diagnosis/profiles/user_profile.cpp", "CoreSimulator", "the built-in profiles' ignored folders", kPending},
        {"diagnosis/policy/optimization_policy.cpp", "Xcode", "the per-profile policy lists", kPending},
        {"ui/screens/profiles/profiles_model.cpp", "DerivedData", "the folder picker's category grids", kPending},
        {"ui/screens/profiles/profiles_model.cpp", "CoreSimulator", "the folder picker's category grids", kPending},
        {"ui/screens/profiles/profiles_model.cpp", "Safari", "the folder picker's category grids", kPending},
        {"storage/disk_usage/disk_usage_roots.cpp", "/Applications", "the disk breakdown's roots", kPending},
        {"storage/disk_usage/disk_usage_roots.cpp", "/Library", "the disk breakdown's roots", kPending},
        {"storage/disk_usage/disk_category.cpp", "/library", "the disk breakdown's category folders", kPending},
        {"storage/disk_usage/disk_category.cpp", "/applications", "the disk breakdown's category folders", kPending},
        {"storage/disk_usage/disk_category.cpp", "/deriveddata", "the disk breakdown's category folders", kPending},
        {"storage/disk_usage/disk_category.cpp", "/coresimulator", "the disk breakdown's category folders", kPending},
        {"storage/disk_usage/disk_usage_scanner.cpp", ".app", "the folder suffixes measured as one package", kPending},
        {"storage/growth/growth_sources.cpp", "~/Library/", "the growth sources' folders", kPending},
        {"storage/growth/growth_types.cpp", "~/Library/", "the folders that sort growth into categories", kPending},
        {"storage/growth/growth_types.cpp", "/Applications", "the folders that sort growth into categories", kPending},
        {"cleanup/duplicates/duplicate_finder.cpp", "DerivedData", "the folders the duplicate finder skips", kPending},
        {"cleanup/leftovers/leftover_settings.cpp", "com.apple.", "the leftover settings' default prefixes", kPending},
        {"cleanup/leftovers/orphan_scanner.cpp", "com.apple.", "the leftover scan's excluded prefixes and development tools", kPending},
        {"cleanup/leftovers/orphan_scanner.cpp", ".Safari", "the leftover scan's helper suffixes", kPending},
        {"core/permissions/permissions_manager.cpp", "/Library/Developer", "the Permissions pane's Developer row", kPending},
        {"ui/design/style/security_models.cpp", "x-apple.", "the security rows' action addresses", kPending},
    };
    // clang-format on
    return names;
}

struct Finding {
    int line = 0;
    QString text;
};

// The keys of the English tables (their texts are read by the shown-texts test).
const QSet<QString>& tableKeys()
{
    static const QSet<QString> keys = [] {
        QSet<QString> set;
        const QDir tables(QStringLiteral(":/l10n/en.lproj"));
        for (const QString& name : tables.entryList({QStringLiteral("*.json")}, QDir::Files)) {
            QFile file(tables.filePath(name));
            if (!file.open(QIODevice::ReadOnly)) continue;
            for (const QString& key : QJsonDocument::fromJson(file.readAll()).object().keys()) set.insert(key);
        }
        return set;
    }();
    return keys;
}

// The literals of one source that name another system and have no entry; `used` marks the entries that matched.
std::vector<Finding> unexplainedNames(const QString& relative, const QString& source, std::vector<bool>& used)
{
    std::vector<Finding> findings;
    const auto& allowed = allowedNames();
    tc::test::forEachLiteralIn(source, [&](int line, const QString& text) {
        if (tableKeys().contains(text) || !namesAnotherSystem(text)) return;
        bool explained = false;
        for (std::size_t i = 0; i < allowed.size(); ++i) {
            if (relative == QLatin1String(allowed[i].file) && text.contains(QString::fromUtf8(allowed[i].text))) {
                used[i] = true;
                explained = true;
            }
        }
        if (!explained) findings.push_back({line, text});
    });
    return findings;
}

QString readSource(const QString& relative)
{
    QFile file(tc::test::sourceRoot() + u'/' + relative);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << relative.toStdString();
    return QString::fromUtf8(file.readAll());
}

TEST(NamesOfAnotherSystem, WhatCountsAsOne)
{
    const std::pair<const char*, bool> cases[] = {
        {"com.apple.Safari", true},
        {"x-apple.systempreferences:com.apple.preference.security", true},
        {"/Applications/Some App.app/Contents/MacOS/Some App", true},
        {"Some App.app", true},
        {"~/Library/Caches", true},
        {"Library/Developer/Xcode/DerivedData", true},
        {"/opt/homebrew/bin", true},
        {"macOS 14 Sonoma", true},
        {"Apple M2 Pro", true},
        {"launchd", true},
        {"org.gnome.Nautilus", false},
        {"/usr/share/applications", false},
        {"compat.app.lever.proxies", false},
        {"minMacOS", false},
        {"macOSVersion", false},
        {"/home/linuxbrew/.linuxbrew/bin", false},
        {"Apple Device", false},
        {"systemd", false},
    };
    for (const auto& [text, names] : cases) EXPECT_EQ(namesAnotherSystem(QString::fromUtf8(text)), names) << text;
    EXPECT_EQ(tc::test::withoutLineComment(QStringLiteral(R"(f("a//b"); // "c")")), QStringLiteral(R"(f("a//b"); )"));
}

TEST(NamesOfAnotherSystem, TheProgramsTablesNameOnlyLinuxThings)
{
    ASSERT_FALSE(tableKeys().isEmpty());
    std::vector<bool> used(allowedNames().size(), false);
    const int scanned = tc::test::forEachProgramSource([&](const QString& relative, const QString& source) {
        for (const Finding& f : unexplainedNames(relative, source, used))
            ADD_FAILURE() << relative.toStdString() << ':' << f.line << ": \"" << f.text.toStdString()
                          << "\" names another system: use the Linux name, or add an entry that says why it stays";
    });
    EXPECT_GT(scanned, 100);
    for (std::size_t i = 0; i < used.size(); ++i) {
        const AllowedName& a = allowedNames()[i];
        if (used[i]) continue;
        if (a.pending) {
            std::cout << "note: " << a.file << " \"" << a.text << "\" (pending) no longer matches: remove its entry\n";
            continue;
        }
        ADD_FAILURE() << a.file << " \"" << a.text << "\" (" << a.reason << ") no longer needs its place on the list";
    }
}

// A row of the other system's names added to a table is found, also in a file that keeps other such names.
TEST(NamesOfAnotherSystem, APlantedRowIsFound)
{
    const struct {
        const char* file;
        const char* anchor;  // the planted row goes after the first line holding this
    } tables[] = {
        {"network/network_types.cpp", "static const Known names[] = {"},
        {"telemetry/running_application.cpp", "constexpr const char* kSystemNames[] = {"},
        {"compatibility/software_catalog.cpp", "{\"DaVinci Resolve\""},
    };
    for (const auto& table : tables) {
        SCOPED_TRACE(table.file);
        const QString relative = QString::fromLatin1(table.file);
        QString source = readSource(relative);
        std::vector<bool> used(allowedNames().size(), false);
        ASSERT_TRUE(unexplainedNames(relative, source, used).empty());
        const qsizetype at = source.indexOf(QString::fromLatin1(table.anchor));
        ASSERT_GE(at, 0);
        const qsizetype lineEnd = source.indexOf(u'\n', at);
        source.insert(lineEnd + 1, QStringLiteral("    {\"com.apple.Planted\", \"Planted\"},\n"));
        const std::vector<Finding> found = unexplainedNames(relative, source, used);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found.front().text, "com.apple.Planted");
    }
}

}  // namespace
