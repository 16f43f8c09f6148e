// The rules file and the meaning of a rule, checked against both copies of the reading code: the
// application's (network/firewall) and the filter's (filter-extension/rules).

#include "filter-extension/rules/filter_rule.h"
#include "filter-extension/rules/rules_reader.h"
#include "network/firewall/filter_rule.h"
#include "network/firewall/filter_rule_store.h"
#include "core/format.h"
#include "platform/clock.h"
#include "tests/support/fake_rules_writer.h"
#include "tests/support/manual_clock.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tc {
namespace {

const char* kId1 = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
const char* kId2 = "0B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0";

// --- the shared table of file cases ---------------------------------------------------------------------

struct FileCase {
    const char* name;
    const char* json;
    std::vector<QString> ids;  // ids of the rules that read, in order
    int skipped;
    bool unreadable;
};

const std::vector<FileCase>& fileCases()
{
    static const std::vector<FileCase> cases = {
        {"empty array", "[]", {}, 0, false},
        {"two rules in order",
         R"([{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","action":"block","appName":"Safari","createdAt":1.5},
             {"id":"0B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0","action":"allow","host":"x.org","port":443,"createdAt":2}])",
         {kId1, kId2},
         0,
         false},
        {"lower-case id accepted",
         R"([{"id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","action":"block","host":"a","createdAt":0}])",
         {kId1},
         0,
         false},
        {"nulls read as absent, extra keys ignored",
         R"([{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","action":"allow","appName":null,"host":"h","port":null,
              "note":null,"extra":{"x":1},"createdAt":3}])",
         {kId1},
         0,
         false},
        // One bad rule is skipped on its own; the others stay.
        {"unknown action skipped alone",
         R"([{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","action":"deny","host":"a","createdAt":0},
             {"id":"0B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0","action":"block","host":"b","createdAt":0}])",
         {kId2},
         1,
         false},
        {"missing createdAt skipped",
         R"([{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","action":"block","host":"a"},
             {"id":"0B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0","action":"block","host":"b","createdAt":0}])",
         {kId2},
         1,
         false},
        {"wrong types skipped",
         R"([{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","action":"block","host":7,"createdAt":0},
             {"id":"0B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0","action":"block","port":"443","createdAt":0},
             {"id":"not-a-uuid","action":"block","host":"c","createdAt":0},
             {"id":"0B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0","action":"block","port":44.5,"createdAt":0},
             "text", 5])",
         {},
         6,
         false},
        {"not an array", R"({"id":"x"})", {}, 0, true},
        {"not JSON", "garbage[", {}, 0, true},
        {"empty file", "", {}, 0, true},
    };
    return cases;
}

template <class Decode> void runFileCases(Decode decode, const char* side)
{
    for (const FileCase& c : fileCases()) {
        const auto result = decode(QByteArray(c.json));
        std::vector<QString> ids;
        for (const auto& r : result.rules) ids.push_back(r.id.toString(QUuid::WithoutBraces).toUpper());
        EXPECT_EQ(ids, c.ids) << side << ": " << c.name;
        EXPECT_EQ(result.skipped, c.skipped) << side << ": " << c.name;
        EXPECT_EQ(result.unreadable, c.unreadable) << side << ": " << c.name;
    }
}

TEST(FilterRulesFileTest, BothCopiesReadTheFileAlike)
{
    runFileCases([](const QByteArray& b) { return decodeRules(b); }, "application");
    runFileCases([](const QByteArray& b) { return filter::decodeRules(b); }, "filter");
    // One bound for both: what the store sends, the filter takes.
    EXPECT_EQ(kMaxRules, filter::kMaxRules);
    EXPECT_EQ(kMaxRulesFileBytes, filter::kMaxRulesFileBytes);
}

// --- the shared table of match cases --------------------------------------------------------------------

struct MatchCase {
    const char* name;
    const char* rule;  // the rule object's condition keys
    std::optional<QString> app;
    std::optional<QString> host;
    std::optional<qint64> port;
    bool matches;
};

const std::vector<MatchCase>& matchCases()
{
    static const std::vector<MatchCase> cases = {
        {"name containment, case aside", R"("appName":"safari")", "Safari Technology Preview", "a.com", 1, true},
        {"name not contained", R"("appName":"Mail")", "Safari", "a.com", 1, false},
        {"no app name in flow", R"("appName":"Mail")", std::nullopt, "a.com", 1, false},
        {"host equal", R"("host":"example.com")", "X", "example.com", 443, true},
        {"host below", R"("host":"example.com")", "X", "api.example.com", 443, true},
        {"longer name without dot", R"("host":"example.com")", "X", "badexample.com", 443, false},
        {"host letter case aside", R"("host":"Example.COM")", "X", "api.example.com", 443, true},
        {"trailing dot aside (flow)", R"("host":"example.com")", "X", "example.com.", 443, true},
        {"trailing dot aside (rule)", R"("host":"example.com.")", "X", "www.example.com", 443, true},
        {"composed equals decomposed", R"("host":"caf\u00e9.fr")", "X", QString::fromUtf8("cafe\xCC\x81.fr"), 1, true},
        {"port equal", R"("port":53)", "X", "h", 53, true},
        {"port differs", R"("port":53)", "X", "h", 54, false},
        {"all conditions hold", R"("appName":"curl","host":"h.org","port":80)", "curl", "www.h.org", 80, true},
        {"one condition fails", R"("appName":"curl","host":"h.org","port":80)", "curl", "www.h.org", 81, false},
        {"bundle id never supplied", R"("appBundleID":"com.x")", "X", "h", 1, false},
        {"empty rule matches nothing", R"("appName":"")", "X", "h", 1, false},
        {"no condition matches nothing", "", "X", "h", 1, false},
        {"empty host sets no condition", R"("appName":"X","host":"")", "X", "anything", 1, true},
    };
    return cases;
}

QByteArray ruleJson(const char* conditions)
{
    QByteArray body = QByteArray(R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","action":"block","createdAt":0)");
    if (*conditions) body += QByteArray(",") + conditions;
    return "[" + body + "}]";
}

TEST(FilterRulesFileTest, BothCopiesMatchFlowsAlike)
{
    for (const MatchCase& c : matchCases()) {
        const auto app = decodeRules(ruleJson(c.rule));
        ASSERT_EQ(app.rules.size(), 1u) << c.name;
        EXPECT_EQ(ruleMatches(app.rules[0], FlowDescription{c.app, std::nullopt, c.host, c.port}), c.matches)
            << "application: " << c.name;
        const auto flt = filter::decodeRules(ruleJson(c.rule));
        ASSERT_EQ(flt.rules.size(), 1u) << c.name;
        EXPECT_EQ(filter::ruleMatches(flt.rules[0], filter::FlowDescription{c.app, std::nullopt, c.host, c.port, {}}),
                  c.matches)
            << "filter: " << c.name;
    }
}

TEST(FilterRulesFileTest, FirstMatchWins)
{
    const auto rules = decodeRules(R"([
        {"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","action":"allow","appName":"Safari","createdAt":0},
        {"id":"0B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0","action":"block","appName":"Safari","createdAt":0}])");
    const auto i = firstMatch(rules.rules, FlowDescription{QStringLiteral("Safari"), {}, QStringLiteral("h"), 1});
    ASSERT_TRUE(i);
    EXPECT_EQ(rules.rules[*i].action, FilterRule::Action::allow);
}

TEST(FilterRuleTest, RoundTripKeepsEveryField)
{
    FilterRule r = FilterRule::make(FilterRule::Action::allow, QStringLiteral("App, \"Inc\""), QStringLiteral("h.org"),
                                    786297600.123456789);
    r.port = 8443;
    r.note = QStringLiteral("kept");
    r.appBundleID = QStringLiteral("com.example");
    const auto bytes = encodeRules({r});
    ASSERT_TRUE(bytes);
    EXPECT_FALSE(bytes->contains('\n'));
    EXPECT_TRUE(bytes->contains(fmt::uuidString(r.id).toLatin1()));  // upper-case id
    const auto back = decodeRules(*bytes);
    ASSERT_EQ(back.rules.size(), 1u);
    EXPECT_EQ(back.rules[0], r);

    FilterRule sparse = FilterRule::make(FilterRule::Action::block, std::nullopt, QStringLiteral("h"), 1);
    const auto sparseBytes = encodeRules({sparse});
    EXPECT_FALSE(sparseBytes->contains("null"));
    EXPECT_FALSE(sparseBytes->contains("appName"));
}

TEST(FilterRuleTest, Summaries)
{
    struct Case {
        std::optional<QString> app, bundle, host;
        std::optional<qint64> port;
        QString expected;
    };
    const std::vector<Case> cases = {
        {"Safari", std::nullopt, "apple.com", 443, QStringLiteral("Safari \u2192 apple.com :443")},
        {std::nullopt, "com.x", std::nullopt, std::nullopt, "com.x"},
        {"", "com.x", std::nullopt, std::nullopt, "com.x"},
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt, "(empty rule)"},
        {std::nullopt, std::nullopt, std::nullopt, 53, ":53"},
        {std::nullopt, std::nullopt, "", std::nullopt, "(empty rule)"},
    };
    for (const auto& c : cases) {
        FilterRule r;
        r.appName = c.app;
        r.appBundleID = c.bundle;
        r.host = c.host;
        r.port = c.port;
        EXPECT_EQ(r.summary(), c.expected);
    }
}

// --- the store ------------------------------------------------------------------------------------------

class FilterRuleStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = dir.file("TesmirControl");
        ASSERT_TRUE(QDir().mkpath(folder));
        ::chmod(QFile::encodeName(folder).constData(), 0755);
        writer = std::make_unique<test::FolderRulesWriter>(folder);
        store = std::make_unique<FilterRuleStore>(folder, clock, *writer);
    }
    void writeFile(const QByteArray& bytes, mode_t mode = 0644)
    {
        QFile f(store->filePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        ::chmod(QFile::encodeName(store->filePath()).constData(), mode);
    }
    QByteArray readFile(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    test::TempDir dir;
    QString folder;
    ManualClock clock;
    std::unique_ptr<test::FolderRulesWriter> writer;
    std::unique_ptr<FilterRuleStore> store;
};

TEST_F(FilterRuleStoreTest, NoFileThenFirstAddCreatesIt)
{
    EXPECT_TRUE(store->load().empty());
    EXPECT_FALSE(store->isAppBlocked(QStringLiteral("Safari")));
    const auto rule = FilterRule::make(FilterRule::Action::block, QStringLiteral("Safari"), std::nullopt, 5.25);
    EXPECT_TRUE(store->add(rule).ok());
    const auto back = decodeRules(readFile(store->filePath()));
    ASSERT_EQ(back.rules.size(), 1u);
    EXPECT_EQ(back.rules[0], rule);
    EXPECT_EQ(writer->calls, 1) << "the change went to the filter";
}

TEST_F(FilterRuleStoreTest, MissingFolderMeansNotInstalledAndIsNeverCreated)
{
    FilterRuleStore absent(dir.file("not-installed"), clock, *writer);
    const auto result = absent.add(FilterRule::make(FilterRule::Action::block, QStringLiteral("A"), std::nullopt, 0));
    EXPECT_EQ(result.status, RuleSaveResult::Status::notInstalled);
    EXPECT_FALSE(result.message.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(dir.file("not-installed")));
    EXPECT_EQ(writer->calls, 0) << "the filter is not asked";
}

// The filter refuses or cannot be reached: the store says so, and shows the file's list still.
TEST_F(FilterRuleStoreTest, AChangeTheFilterDidNotMakeIsAFailureAndTheCacheKeepsTheFilesList)
{
    const auto first = FilterRule::make(FilterRule::Action::block, QStringLiteral("A"), std::nullopt, 0);
    ASSERT_TRUE(store->add(first).ok());
    for (const RuleSaveResult& failure :
         {RuleSaveResult{RuleSaveResult::Status::refused,
                         LookedUpText::verbatim(QStringLiteral("The filter refused the rules: no."))},
          RuleSaveResult{RuleSaveResult::Status::failed,
                         LookedUpText::verbatim(QStringLiteral("The rules were not changed: gone."))}}) {
        writer->failure = failure;
        const auto result =
            store->add(FilterRule::make(FilterRule::Action::block, QStringLiteral("B"), std::nullopt, 0));
        EXPECT_EQ(result.status, failure.status);
        EXPECT_EQ(result.message, failure.message);
        const auto rules = store->load();
        ASSERT_EQ(rules.size(), 1u);
        EXPECT_EQ(rules[0], first);
    }
}

// Lists over the bounds are refused before the filter is asked; the file's own bound is checked by its size.
TEST_F(FilterRuleStoreTest, ListsOverTheBoundsAreNotSentAndAnOversizedFileIsNotRead)
{
    std::vector<FilterRule> many(kMaxRules + 1,
                                 FilterRule::make(FilterRule::Action::block, std::nullopt, QStringLiteral("h"), 0));
    EXPECT_EQ(store->save(many).status, RuleSaveResult::Status::refused);
    const QString longHost(int(kMaxRulesFileBytes), QLatin1Char('a'));
    EXPECT_EQ(store->add(FilterRule::make(FilterRule::Action::block, std::nullopt, longHost, 0)).status,
              RuleSaveResult::Status::refused);
    EXPECT_EQ(writer->calls, 0);

    QFile f(store->filePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(kMaxRulesFileBytes + 1));  // sparse: nothing of it is read
    f.close();
    ::chmod(QFile::encodeName(store->filePath()).constData(), 0644);
    EXPECT_TRUE(store->load().empty());
}

TEST_F(FilterRuleStoreTest, BadRuleIsSkippedAndTheWholeListIsSent)
{
    const QByteArray original =
        R"([{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","action":"block","host":"a.com","createdAt":0},
            {"id":"0B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0","action":"deny","host":"b.com","createdAt":0}])";
    writeFile(original);
    ASSERT_EQ(store->load().size(), 1u);
    EXPECT_TRUE(store->lastReadWasDamaged());
    ASSERT_TRUE(store->toggleHostBlock(QStringLiteral("c.com")).ok());
    const auto now = decodeRules(readFile(store->filePath()));
    EXPECT_EQ(now.skipped, 0);
    ASSERT_EQ(now.rules.size(), 2u);
    EXPECT_EQ(*now.rules[0].host, QStringLiteral("a.com"));
    EXPECT_EQ(*now.rules[1].host, QStringLiteral("c.com"));
    EXPECT_FALSE(store->lastReadWasDamaged());
}

TEST_F(FilterRuleStoreTest, UntrustedFilesReadAsEmpty)
{
    const QByteArray rules =
        R"([{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","action":"block","host":"a","createdAt":0}])";
    writeFile(rules, 0666);
    EXPECT_TRUE(store->load().empty()) << "world-writable";
    filter::RulesReader reader(store->filePath());
    reader.refresh();
    EXPECT_TRUE(reader.rules().empty());

    writeFile(rules, 0644);
    EXPECT_EQ(store->load().size(), 1u);
    filter::RulesReader fresh(store->filePath());
    fresh.refresh();
    EXPECT_EQ(fresh.rules().size(), 1u);

    // A symlink is never followed: the filter keeps the last good rules it read (its own copy), not the link's.
    QFile::remove(store->filePath());
    QFile real(dir.file("elsewhere.json"));
    ASSERT_TRUE(real.open(QIODevice::WriteOnly));
    real.write(QByteArray(rules).replace("]", R"(,{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E60","action":"block","host":"b","createdAt":0}])"));
    real.close();
    ASSERT_TRUE(QFile::link(dir.file("elsewhere.json"), store->filePath()));
    EXPECT_TRUE(store->load().empty());
    filter::RulesReader linked(store->filePath());
    linked.refresh();
    EXPECT_EQ(linked.rules().size(), 1u);
}

TEST_F(FilterRuleStoreTest, TogglesAndBlockQueries)
{
    const QString app = QStringLiteral("Safari");
    ASSERT_TRUE(store->toggleAppBlock(app).ok());
    EXPECT_TRUE(store->isAppBlocked(app));
    EXPECT_FALSE(store->isAppBlocked(QStringLiteral("safari")));  // letter case counts for applications
    ASSERT_TRUE(store->toggleAppBlock(app).ok());
    EXPECT_TRUE(store->load().empty());

    // A block rule that also names a port is not the application's block rule.
    FilterRule withPort = FilterRule::make(FilterRule::Action::block, app, std::nullopt, 0);
    withPort.port = 443;
    ASSERT_TRUE(store->add(withPort).ok());
    EXPECT_FALSE(store->isAppBlocked(app));

    // Two identical host blocks: one toggle removes only the first. Hosts compare without case or trailing dot.
    const auto h1 = FilterRule::make(FilterRule::Action::block, std::nullopt, QStringLiteral("ads.example"), 0);
    const auto h2 = FilterRule::make(FilterRule::Action::block, std::nullopt, QStringLiteral("ads.example"), 0);
    ASSERT_TRUE(store->add(h1).ok());
    ASSERT_TRUE(store->add(h2).ok());
    EXPECT_TRUE(store->isHostBlocked(QStringLiteral("ADS.example.")));
    ASSERT_TRUE(store->toggleHostBlock(QStringLiteral("Ads.Example")).ok());
    EXPECT_TRUE(store->isHostBlocked(QStringLiteral("ads.example")));
    const auto rules = store->load();
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_EQ(rules[1].id, h2.id);
}

TEST_F(FilterRuleStoreTest, RulesWithoutConditionAreRefused)
{
    EXPECT_EQ(store->add(FilterRule::make(FilterRule::Action::block, std::nullopt, std::nullopt, 0)).status,
              RuleSaveResult::Status::refused);
    EXPECT_EQ(store->add(FilterRule::make(FilterRule::Action::allow, QString(), QString(), 0)).status,
              RuleSaveResult::Status::refused);
    EXPECT_EQ(store->toggleHostBlock(QString()).status, RuleSaveResult::Status::refused);
    EXPECT_FALSE(QFileInfo::exists(store->filePath()));
}

TEST_F(FilterRuleStoreTest, UnchangedFileIsParsedOnce)
{
    writeFile(R"([{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","action":"block","host":"a","createdAt":0}])");
    ASSERT_EQ(store->load().size(), 1u);
    // Same size, same modification time: the cached list is kept.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(store->filePath()).constData(), &st), 0);
    writeFile(R"([{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","action":"block","host":"b","createdAt":0}])");
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(store->filePath()).constData(), times, 0), 0);
    EXPECT_EQ(*store->load()[0].host, QStringLiteral("a"));
    // A new modification time makes it read again.
    times[1].tv_nsec = (times[1].tv_nsec + 1) % 1000000000;
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(store->filePath()).constData(), times, 0), 0);
    EXPECT_EQ(*store->load()[0].host, QStringLiteral("b"));
}

TEST_F(FilterRuleStoreTest, PerformRunsOffTheMainThreadAndAnswersInOrder)
{
    std::vector<int> order;
    for (int i = 0; i < 5; ++i) {
        store->perform<RuleSaveResult>(
            [i](FilterRuleStore& s) { return s.toggleHostBlock(QStringLiteral("h%1.example").arg(i)); },
            [&order, i](RuleSaveResult r) {
                EXPECT_TRUE(r.ok());
                order.push_back(i);
            });
    }
    ASSERT_TRUE(test::pumpUntil([&] { return order.size() == 5; }));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(store->load().size(), 5u);
}

}  // namespace
}  // namespace tc
