#include "ui/screens/storage/storage_hub_model.h"
#include "ui/screens/storage/storage_settings_model.h"

#include "core/l10n.h"

#include <QSet>

#include <gtest/gtest.h>

namespace tc {
namespace {

using namespace storage;

// ---- Hub ----

TEST(StorageHubModelTest, TabsParseAndCarryTheirTitlesAndIcons)
{
    struct Case {
        const char* raw;
        std::optional<StorageTab> tab;
        const char* icon;
    };
    const Case cases[] = {
        {"overview", StorageTab::overview, "externaldrive"},
        {"growth", StorageTab::growth, "chart.line.uptrend.xyaxis"},
        {"inactive", StorageTab::inactive, "app.badge.checkmark"},
        {"duplicates", StorageTab::duplicates, "doc.on.doc"},
        {"volumes", StorageTab::volumes, "externaldrive.badge.plus"},
        {"Overview", std::nullopt, ""},
        {"", std::nullopt, ""},
        {"volumes ", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(storageTabFromRaw(QString::fromLatin1(c.raw)), c.tab);
        if (c.tab) {
            EXPECT_EQ(rawValue(*c.tab), QString::fromLatin1(c.raw));
            EXPECT_EQ(icon(*c.tab), QString::fromLatin1(c.icon));
            EXPECT_EQ(titleKey(*c.tab), QStringLiteral("storage.tab.") + QString::fromLatin1(c.raw));
            EXPECT_NE(title(*c.tab), titleKey(*c.tab));  // the table has a text for it
        }
    }
}

TEST(StorageHubModelTest, VolumesTabOnlyWithAnExternalVolumeAndNeverStoredAway)
{
    using T = StorageTab;
    EXPECT_EQ(visibleTabs(false), (std::vector<T>{T::overview, T::growth, T::inactive, T::duplicates}));
    EXPECT_EQ(visibleTabs(true), (std::vector<T>{T::overview, T::growth, T::inactive, T::duplicates, T::volumes}));
    struct Case {
        T stored;
        bool external;
        T active;
    };
    const Case cases[] = {
        {T::volumes, false, T::overview},     {T::volumes, true, T::volumes},    {T::growth, false, T::growth},
        {T::duplicates, true, T::duplicates}, {T::overview, false, T::overview},
    };
    for (const Case& c : cases)
        EXPECT_EQ(activeTab(c.stored, c.external), c.active) << rawValue(c.stored).toStdString() << c.external;
}

// ---- Catalogue ----

WorkflowSourceDefinition source(const QString& id, const QString& relative, bool absolute = false)
{
    WorkflowSourceDefinition s;
    s.id = id;
    s.name = id;
    s.relativePath = relative;
    s.isAbsolute = absolute;
    s.linuxPlaces = {absolute ? relative : QStringLiteral("~/") + relative};
    return s;
}

DeveloperWorkflow workflow(const QString& id, const QString& name, WorkflowDomain domain,
                           std::vector<WorkflowSourceDefinition> sources)
{
    DeveloperWorkflow w;
    w.id = id;
    w.name = name;
    w.icon = QStringLiteral("hammer");
    w.domain = domain;
    w.sources = std::move(sources);
    return w;
}

std::vector<QString> ids(const DomainGroup& g)
{
    std::vector<QString> out;
    for (const WorkflowWithStatus& w : g.workflows) out.push_back(w.workflow.id);
    return out;
}

TEST(StorageSettingsModelTest, CatalogueGroupsByDomainDetectedFirstThenCodePointOrder)
{
    const QString home = QStringLiteral("/h");
    const QSet<QString> present = {QStringLiteral("/h/a1"), QStringLiteral("/h/b2"), QStringLiteral("/h/z"),
                                   QStringLiteral("/opt/x")};
    int tests = 0;
    const PathExists exists = [&](const QString& p) {
        ++tests;
        return present.contains(p);
    };
    using D = WorkflowDomain;
    const std::vector<DeveloperWorkflow> catalogue = {
        workflow("sys", "System", D::system, {source("s1", "nothing")}),
        workflow("a", "alpha", D::developer, {source("a1", "a1"), source("a2", "a2")}),
        workflow("zeta", "Zeta", D::developer, {source("z", "z")}),
        workflow("b", "Beta", D::developer, {source("b1", "b1"), source("b2", "b2"), source("b3", "b3")}),
        workflow("empty", "Empty", D::developer, {}),
        workflow("undetA", "Apple", D::developer, {source("u", "missing")}),
        workflow("dupe1", "Same", D::media, {source("m1", "m1")}),
        workflow("dupe2", "Same", D::media, {source("abs", "/opt/x", true)}),
        workflow("dupe3", "Same", D::media, {source("m3", "m3")}),
    };
    const std::vector<DomainGroup> groups = workflowsByDomain(catalogue, home, exists);
    // Developer, media, system: no creative group, order of the domains kept.
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].domain, D::developer);
    EXPECT_EQ(groups[1].domain, D::media);
    EXPECT_EQ(groups[2].domain, D::system);
    // Detected first, then names in code-point order (capitals before small letters); the empty one nowhere.
    EXPECT_EQ(ids(groups[0]), (std::vector<QString>{"b", "zeta", "a", "undetA"}));
    // Equal names keep catalogue order within their detection part.
    EXPECT_EQ(ids(groups[1]), (std::vector<QString>{"dupe2", "dupe1", "dupe3"}));
    EXPECT_EQ(groups[0].workflows[0].detectedCount, 1);
    EXPECT_EQ(groups[0].workflows[2].detectedCount, 1);
    EXPECT_FALSE(groups[0].workflows[3].isDetected);
    EXPECT_EQ(groups[0].detectedCount(), 3);
    EXPECT_EQ(detectedWorkflowCount(groups), 4);
    EXPECT_EQ(totalWorkflowCount(groups), 8);
    EXPECT_GT(tests, 0);
}

TEST(StorageSettingsModelTest, WildcardWithoutMatchIsNotFoundAndShowsItsPattern)
{
    const QString home = QStringLiteral("/nonexistent-home-for-test");
    const WorkflowSourceDefinition wild = source("w", "Library/*.cache");
    const std::vector<DeveloperWorkflow> catalogue = {workflow("w", "W", WorkflowDomain::developer, {wild})};
    const auto groups = workflowsByDomain(catalogue, home, [](const QString&) { return true; });
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_FALSE(groups[0].workflows[0].isDetected);  // nothing to test, even with everything "existing"
    const SourcePathInfo info = sourcePathInfo(wild, {}, home, [](const QString&) { return false; });
    EXPECT_EQ(info.defaultPath, QStringLiteral("/nonexistent-home-for-test/Library/*.cache"));
    EXPECT_EQ(info.currentPath, info.defaultPath);
    EXPECT_FALSE(info.pathExists);

    // A tool that keeps no such data on this system shows no path, not the folder it uses elsewhere.
    WorkflowSourceDefinition macOnly = source("m", "Library/Developer/Xcode/DerivedData");
    macOnly.linuxPlaces.clear();
    EXPECT_EQ(sourcePathInfo(macOnly, {}, home, [](const QString&) { return true; }).defaultPath, QString());
}

// The catalogue lists only what has a place on this system: a workflow with no Linux place is not listed (never
// as "not installed"), nor is a source without one; the shipped catalogue's rows without a place (Xcode, Final Cut
// Pro, Mail, ...) all go.
TEST(StorageSettingsModelTest, RowsWithoutALinuxPlaceAreNotListed)
{
    const QString home = QStringLiteral("/nonexistent-home-for-test");
    const auto everything = [](const QString&) { return true; };
    WorkflowSourceDefinition macOnly = source("m", "Library/Developer/Xcode/DerivedData");
    macOnly.linuxPlaces.clear();
    EXPECT_TRUE(
        workflowsByDomain({workflow("m", "M", WorkflowDomain::developer, {macOnly})}, home, everything).empty());
    const auto mixed = workflowsByDomain({workflow("x", "X", WorkflowDomain::developer, {macOnly, source("l", "l")})},
                                         home, everything);
    ASSERT_EQ(mixed.size(), 1u);
    ASSERT_EQ(mixed[0].workflows[0].sources.size(), 1u);
    EXPECT_EQ(mixed[0].workflows[0].sources[0].id, "l");
    EXPECT_EQ(mixed[0].workflows[0].detectedCount, 1);

    int withoutPlace = 0;
    for (const DeveloperWorkflow& w : DeveloperWorkflow::catalogue()) {
        const bool none = std::none_of(w.sources.begin(), w.sources.end(),
                                       [](const WorkflowSourceDefinition& s) { return !s.linuxPlaces.isEmpty(); });
        withoutPlace += none ? 1 : 0;
    }
    EXPECT_GT(withoutPlace, 0);
    const auto listed = workflowsByDomain(DeveloperWorkflow::catalogue(), home, everything);
    EXPECT_EQ(totalWorkflowCount(listed), int(DeveloperWorkflow::catalogue().size()) - withoutPlace);
    for (const DomainGroup& g : listed)
        for (const WorkflowWithStatus& w : g.workflows) {
            EXPECT_FALSE(w.sources.empty()) << w.workflow.id.toStdString();
            for (const WorkflowSourceDefinition& s : w.sources)
                EXPECT_FALSE(s.linuxPlaces.isEmpty()) << s.id.toStdString();
        }
}

TEST(StorageSettingsModelTest, OverridesMarkSourcesAndDecideWhichPathIsTested)
{
    const QString home = QStringLiteral("/h");
    const std::vector<WorkflowSourceDefinition> sources = {source("a", "a"), source("b", "b"), source("c", "c")};
    const Overrides none;
    const Overrides some = {{QStringLiteral("a"), QStringLiteral("/elsewhere/a")},
                            {QStringLiteral("c"), QString()},
                            {QStringLiteral("other"), QStringLiteral("/x")}};
    EXPECT_FALSE(hasOverrides(sources, none));
    EXPECT_EQ(overrideCount(sources, none), 0);
    EXPECT_TRUE(hasOverrides(sources, some));
    EXPECT_EQ(overrideCount(sources, some), 2);  // the empty path counts, the foreign id does not
    EXPECT_TRUE(isSourceOverridden(some, QStringLiteral("c")));
    EXPECT_FALSE(isSourceOverridden(some, QStringLiteral("b")));

    // The default folder exists but the override does not: not found. Detection never sees overrides.
    const PathExists exists = [](const QString& p) { return p == QStringLiteral("/h/a"); };
    const SourcePathInfo a = sourcePathInfo(sources[0], some, home, exists);
    EXPECT_EQ(a.defaultPath, QStringLiteral("/h/a"));
    EXPECT_EQ(a.overridePath, QStringLiteral("/elsewhere/a"));
    EXPECT_EQ(a.currentPath, QStringLiteral("/elsewhere/a"));
    EXPECT_FALSE(a.pathExists);
    const SourcePathInfo plain = sourcePathInfo(sources[0], none, home, exists);
    EXPECT_EQ(plain.currentPath, QStringLiteral("/h/a"));
    EXPECT_TRUE(plain.pathExists);
    const auto groups = workflowsByDomain({workflow("w", "W", WorkflowDomain::developer, {sources[1]})}, home,
                                          [](const QString& p) { return p == QStringLiteral("/elsewhere/b"); });
    EXPECT_FALSE(groups[0].workflows[0].isDetected);
}

TEST(StorageSettingsModelTest, CodePointOrderDiffersFromUtf16AboveTheBasicPlane)
{
    const QString supplementary = QString::fromUcs4(U"\U0001F600");  // surrogates D83D DE00
    const QString privateUse = QString::fromUcs4(U"\uFF21");         // U+FF21, below U+1F600
    EXPECT_TRUE(codePointLess(privateUse, supplementary));
    EXPECT_TRUE(codePointLess(QStringLiteral("Z"), QStringLiteral("a")));
    EXPECT_FALSE(codePointLess(QStringLiteral("a"), QStringLiteral("a")));
}

// ---- Add custom source ----

TEST(StorageSettingsModelTest, TildeExpandsOnlyForTheHomeForms)
{
    const QString home = QStringLiteral("/home/me");
    const std::pair<const char*, const char*> cases[] = {
        {"~", "/home/me"},
        {"~/Projects", "/home/me/Projects"},
        {"~/", "/home/me/"},
        {"~other/Projects", "~other/Projects"},
        {"~x", "~x"},
        {"Projects/~/a", "Projects/~/a"},
        {"relative/path", "relative/path"},
        {"/abs", "/abs"},
        {"  ", "  "},
    };
    for (const auto& [typed, stored] : cases)
        EXPECT_EQ(expandTilde(QString::fromUtf8(typed), home), QString::fromUtf8(stored)) << typed;
}

TEST(StorageSettingsModelTest, AddFormEnablesAddAndBuildsTheRecord)
{
    struct Case {
        const char* name;
        const char* path;
        bool canAdd;
    };
    for (const Case& c : {Case{"", "/p", false}, Case{"n", "", false}, Case{" ", " ", true}, Case{"n", "/p", true}}) {
        AddSourceForm form;
        form.name = QString::fromLatin1(c.name);
        form.path = QString::fromLatin1(c.path);
        EXPECT_EQ(form.canAdd(), c.canAdd) << '"' << c.name << "\" \"" << c.path << '"';
    }

    AddSourceForm form;
    form.groupName = QStringLiteral("Custom");
    form.name = QStringLiteral(" Assets ");
    form.path = QStringLiteral("~/Assets");
    form.useNewGroup();  // left empty: the default group name
    const QDateTime now(QDate(2025, 3, 4), QTime(15, 0), Qt::UTC);
    const CustomSource s =
        customSourceRecord(form, QStringLiteral("ID"), now, QStringLiteral("/home/me"), QStringLiteral("Custom"));
    EXPECT_EQ(s.id, QStringLiteral("ID"));
    EXPECT_EQ(s.name, QStringLiteral(" Assets "));
    EXPECT_EQ(s.path, QStringLiteral("/home/me/Assets"));
    EXPECT_EQ(s.groupName, QStringLiteral("Custom"));
    EXPECT_EQ(s.workflowId, std::nullopt);
    EXPECT_TRUE(s.tags.isEmpty());
    EXPECT_EQ(s.notes, QString());
    EXPECT_TRUE(s.isEnabled);
    EXPECT_EQ(s.dateAdded, now);
}

TEST(StorageSettingsModelTest, GroupModes)
{
    const QStringList stored = {QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("alpha")};
    AddSourceForm form;
    form.groupName = QStringLiteral("Custom");
    // No stored names: the default stays and the block is a text field.
    form.preselectGroup({});
    EXPECT_EQ(form.groupName, QStringLiteral("Custom"));
    EXPECT_FALSE(form.showsPicker({}));
    // Stored names: the first is chosen and a picker shows.
    form.preselectGroup(stored);
    EXPECT_EQ(form.groupName, QStringLiteral("Alpha"));
    EXPECT_TRUE(form.showsPicker(stored));
    // A new group empties the field; back to existing picks the first again.
    form.useNewGroup();
    EXPECT_TRUE(form.isNewGroup);
    EXPECT_EQ(form.groupName, QString());
    EXPECT_FALSE(form.showsPicker(stored));
    form.groupName = QStringLiteral("Mine");
    form.useExistingGroup(stored);
    EXPECT_EQ(form.groupName, QStringLiteral("Alpha"));
    // Without stored names the field keeps what it holds (possibly nothing).
    form.useNewGroup();
    form.useExistingGroup({});
    EXPECT_FALSE(form.isNewGroup);
    EXPECT_EQ(form.groupName, QString());

    // A chosen folder fills the name only while it is empty.
    AddSourceForm browse;
    browse.folderChosen(QStringLiteral("/home/me/Projects"));
    EXPECT_EQ(browse.path, QStringLiteral("/home/me/Projects"));
    EXPECT_EQ(browse.name, QStringLiteral("Projects"));
    browse.folderChosen(QStringLiteral("/data/Other"));
    EXPECT_EQ(browse.path, QStringLiteral("/data/Other"));
    EXPECT_EQ(browse.name, QStringLiteral("Projects"));
}

// ---- Data management ----

TEST(StorageSettingsModelTest, DataRowsTextsAndDisabledRules)
{
    const DataRow empty = historyRow(0);
    EXPECT_FALSE(empty.buttonEnabled);
    EXPECT_EQ(empty.status, L10n::format(QStringLiteral("storageSettings.scansRecorded"), {L10n::arg(0)}));
    EXPECT_TRUE(historyRow(3).buttonEnabled);
    EXPECT_TRUE(historyRow(3).status.contains(QLatin1Char('3')));

    const DataRow none = snapshotRow(std::nullopt);
    EXPECT_FALSE(none.buttonEnabled);
    EXPECT_EQ(none.status, L10n::string(QStringLiteral("storageSettings.noCachedData")));
    const DataRow some = snapshotRow(QStringLiteral("1m ago"));
    EXPECT_TRUE(some.buttonEnabled);
    EXPECT_TRUE(some.status.contains(QStringLiteral("1m ago")));  // inserted unchanged, in English

    EXPECT_TRUE(resetRow().buttonEnabled);
}

}  // namespace
}  // namespace tc
