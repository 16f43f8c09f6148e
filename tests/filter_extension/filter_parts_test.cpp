#include "filter-extension/daemon/decision_protocol.h"
#include "filter-extension/daemon/filter_log.h"
#include "filter-extension/daemon/flow_identity.h"
#include "filter-extension/daemon/install.h"
#include "filter-extension/daemon/nft_table.h"
#include "filter-extension/rules/rules_reader.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tc::filter {
namespace {

TEST(FlowIdentityTest, PacketsReadToTheirFlow)
{
    // IPv4 TCP 198.18.0.2:40000 → 198.18.0.1:443
    const std::vector<std::uint8_t> v4 = {0x45, 0,  0, 40, 0,   0,  0x40, 0, 64,   IPPROTO_TCP, 0,    0,
                                          198,  18, 0, 2,  198, 18, 0,    1, 0x9c, 0x40,        0x01, 0xbb};
    std::optional<FlowKey> k = parsePacket(v4.data(), v4.size());
    ASSERT_TRUE(k);
    EXPECT_EQ(k->family, AF_INET);
    EXPECT_EQ(k->sourcePort, 40000);
    EXPECT_EQ(k->destinationPort, 443);
    EXPECT_EQ(remoteHostText(*k), QStringLiteral("198.18.0.1"));
    EXPECT_FALSE(parsePacket(v4.data(), 19)) << "short header";
    // A later fragment carries no ports.
    std::vector<std::uint8_t> fragment = v4;
    fragment[7] = 8;
    EXPECT_EQ(parsePacket(fragment.data(), fragment.size())->destinationPort, 0);
    // ICMP: no ports, except that an echo request's identifier stands as its source port (each ping is a flow
    // of its own).
    std::vector<std::uint8_t> icmp = v4;
    icmp[9] = IPPROTO_ICMP;
    EXPECT_EQ(parsePacket(icmp.data(), icmp.size())->sourcePort, 0) << "no echo request (type 156)";
    icmp.resize(20);
    for (const std::uint8_t b : {8, 0, 0x12, 0x34, 0x56, 0x78}) icmp.push_back(b);  // echo, id 0x5678
    EXPECT_EQ(parsePacket(icmp.data(), icmp.size())->sourcePort, 0x5678);
    EXPECT_EQ(parsePacket(icmp.data(), icmp.size())->destinationPort, 0);
    EXPECT_EQ(parsePacket(icmp.data(), icmp.size() - 1)->sourcePort, 0) << "identifier cut off";
    icmp[20] = 0;  // an echo reply
    EXPECT_EQ(parsePacket(icmp.data(), icmp.size())->sourcePort, 0);

    // IPv6 UDP behind a destination-options header, to an IPv4-mapped address.
    std::vector<std::uint8_t> v6(40 + 8 + 8, 0);
    v6[0] = 0x60;
    v6[6] = 60;  // destination options
    v6[23] = 1;  // ::1 source
    v6[34] = 0xff, v6[35] = 0xff, v6[36] = 198, v6[37] = 18, v6[38] = 0, v6[39] = 1;
    v6[40] = IPPROTO_UDP;                                        // next header after the options
    v6[41] = 0;                                                  // 8 bytes of options
    v6[48] = 0x13, v6[49] = 0x88, v6[50] = 0x00, v6[51] = 0x35;  // 5000 → 53
    k = parsePacket(v6.data(), v6.size());
    ASSERT_TRUE(k);
    EXPECT_EQ(k->protocol, IPPROTO_UDP);
    EXPECT_EQ(k->sourcePort, 5000);
    EXPECT_EQ(k->destinationPort, 53);
    EXPECT_EQ(remoteHostText(*k), QStringLiteral("198.18.0.1")) << "IPv4-mapped written as IPv4";
    v6[34] = v6[35] = 0;
    v6[24] = 0x20, v6[25] = 0x01, v6[26] = 0x0d, v6[27] = 0xb8;
    EXPECT_EQ(remoteHostText(*parsePacket(v6.data(), v6.size())), QStringLiteral("2001:db8::c612:1")) << "no brackets";
    // An ICMPv6 echo request behind the same options header.
    v6[40] = IPPROTO_ICMPV6;
    v6[48] = 128, v6[49] = 0, v6[50] = 0, v6[51] = 0, v6[52] = 0x00, v6[53] = 0x2a;
    k = parsePacket(v6.data(), v6.size());
    EXPECT_EQ(k->protocol, IPPROTO_ICMPV6);
    EXPECT_EQ(k->sourcePort, 42);
}

TEST(FlowIdentityTest, ApplicationNamesFromExecutablePaths)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/Applications/Editor.app/Contents/MacOS/Editor", "Editor"},
        {"/usr/bin/curl", "curl"},
        {"/opt/Outer.app/Contents/Inner.app/Contents/MacOS/inner", "Outer"},
        {"/opt/tools/x.application/run", "run"},
        {"curl", "curl"},
    };
    for (const auto& [path, name] : cases)
        EXPECT_EQ(appNameFromExecutablePath(QString::fromUtf8(path)), QString::fromUtf8(name)) << path;
}

TEST(DecisionProtocolTest, RepliesReadOnlyWhenExactlyAReply)
{
    const std::pair<QByteArray, std::optional<DecideReply>> cases[] = {
        {R"({"id":7,"allow":false})", DecideReply{7, false}},
        {R"({"id":9007199254740992,"allow":true})", DecideReply{9007199254740992ULL, true}},
        {R"({"id":7,"allow":"no"})", std::nullopt},
        {R"({"id":"7","allow":true})", std::nullopt},
        {R"({"id":-1,"allow":true})", std::nullopt},
        {R"({"id":1.5,"allow":true})", std::nullopt},
        {R"({"allow":true})", std::nullopt},
        {R"([7,true])", std::nullopt},
        {"", std::nullopt},
        {QByteArray(R"({"id":7,"allow":true,"pad":")") + QByteArray(5000, 'x') + "\"}", std::nullopt},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(decodeReply(text), want) << text.left(60).constData();

    EXPECT_EQ(encodeQuestion({3, std::nullopt, QStringLiteral("h"), 0}),
              QByteArray(R"({"app":null,"host":"h","id":3,"op":"decide","port":0})"));
    EXPECT_TRUE(encodeQuestion({3, QString(5000, QLatin1Char('a')), std::nullopt, 0}).isEmpty())
        << "over 4 KiB is never sent";
    EXPECT_TRUE(isRegisterMessage(registerMessage()));
    EXPECT_FALSE(isRegisterMessage(R"({"op":"decide"})"));
}

class RulesReaderTrustTest : public ::testing::Test {
protected:
    RulesReaderTrustTest()
    {
        QDir().mkpath(folder);
        chmod(QFile::encodeName(folder).constData(), 0755);
    }
    void write(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        chmod(QFile::encodeName(path).constData(), 0644);
    }
    test::TempDir dir;
    QString folder = dir.file(QStringLiteral("lib"));
    QString path = folder + QStringLiteral("/firewall-rules.json");
    std::vector<QString> problems;
    std::vector<QString> loads;
    RulesReader reader{path, [this](RulesReader::ReportKind kind, const QString& m) {
                           (kind == RulesReader::ReportKind::problem ? problems : loads).push_back(m);
                       }};
    // Reads what changed, as the watcher does, and gives the count in force.
    std::size_t countNow()
    {
        reader.refresh();
        return reader.count();
    }
};

constexpr const char* kOneRule =
    R"([{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","action":"block","port":1,"createdAt":0}])";
constexpr const char* kTwoRules =
    R"([{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","action":"block","port":1,"createdAt":0},)"
    R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E60","action":"block","port":2,"createdAt":0}])";

TEST_F(RulesReaderTrustTest, AReplacementWithTheSameModificationTimeIsStillRead)
{
    write(path, kOneRule);
    ASSERT_EQ(countNow(), 1u);
    // An atomic rewrite whose new file carries the old modification time.
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(path).constData(), &st), 0);
    const QString temp = folder + QStringLiteral("/new.json");
    write(temp, kTwoRules);
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(temp).constData(), times, 0), 0);
    ASSERT_EQ(rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()), 0);
    EXPECT_EQ(countNow(), 2u);
    EXPECT_TRUE(problems.empty());
}

// A file the filter cannot take (untrusted, unreadable as rules, damaged) never lifts the rules: the last good ones
// stay, said once per version of the file; only where no good rules were ever read do none apply, and it says so.
TEST_F(RulesReaderTrustTest, AFileThatCannotBeTakenKeepsTheLastGoodRulesAndSaysWhyOnce)
{
    write(path, kOneRule);
    chmod(QFile::encodeName(folder).constData(), 0775);  // group may swap the file
    EXPECT_EQ(countNow(), 0u);
    EXPECT_EQ(countNow(), 0u);
    ASSERT_EQ(problems.size(), 1u) << "once, not at every flow";
    EXPECT_TRUE(problems[0].contains(QLatin1String("folder"))) << problems[0].toStdString();
    EXPECT_TRUE(problems[0].contains(QLatin1String("no good rules were ever read, so no rules apply")))
        << problems[0].toStdString();

    chmod(QFile::encodeName(folder).constData(), 0755);
    write(path, kTwoRules);
    ASSERT_EQ(countNow(), 2u);
    struct Case {
        const char* name;
        QByteArray bytes;
        mode_t mode;
        const char* why;
    } cases[] = {
        {"not a rules document", "{not json", 0644, "not a rules document"},
        {"a rule that does not read", QByteArray(kOneRule).replace("block", "deny"), 0644, "1 rule(s) in it do not read"},
        {"group-writable", kOneRule, 0664, "writable"},
        {"unreadable", kOneRule, 0644, ""},
    };
    std::size_t said = problems.size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.name == std::string("unreadable")) {
            // A folder in the file's place.
            QFile::remove(path);
            ASSERT_TRUE(QDir().mkdir(path));
        } else {
            write(path, c.bytes);
            chmod(QFile::encodeName(path).constData(), c.mode);
        }
        EXPECT_EQ(countNow(), 2u) << "the last good rules stay";
        EXPECT_EQ(countNow(), 2u);
        ASSERT_EQ(problems.size(), said + 1) << "said once";
        EXPECT_TRUE(problems.back().contains(QLatin1String(c.why))) << problems.back().toStdString();
        EXPECT_TRUE(problems.back().contains(QLatin1String("the last good rules (2 rules) stay in force")))
            << problems.back().toStdString();
        said = problems.size();
        if (c.name == std::string("unreadable")) {
            ASSERT_TRUE(QDir().rmdir(path));
        }
    }
    write(path, kOneRule);
    chmod(QFile::encodeName(path).constData(), 0664);
    EXPECT_EQ(countNow(), 2u);
    chmod(QFile::encodeName(path).constData(), 0644);
    EXPECT_EQ(countNow(), 1u) << "a change of mode alone is seen";

    // The filter's own copy: in a folder only its user may enter, and what a filter started later applies
    // while the file is refused.
    const QString kept = RulesReader::keptRulesPath(path);
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(QFileInfo(kept).absolutePath()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    ASSERT_EQ(stat(QFile::encodeName(kept).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    write(path, "{not json");
    EXPECT_EQ(countNow(), 1u);
    std::vector<QString> said2;
    RulesReader restarted{path, [&](RulesReader::ReportKind, const QString& m) { said2.push_back(m); }};
    restarted.refresh();
    EXPECT_EQ(restarted.count(), 1u) << "the copy of the last good rules is in force after a restart";
    ASSERT_EQ(said2.size(), 1u);
    EXPECT_TRUE(said2[0].contains(QLatin1String("the last good rules (1 rule) stay in force"))) << said2[0].toStdString();

    // A copy in a folder others may enter is not the filter's: it is not taken.
    chmod(QFile::encodeName(QFileInfo(kept).absolutePath()).constData(), 0755);
    RulesReader untrustedCopy{path};
    untrustedCopy.refresh();
    EXPECT_EQ(untrustedCopy.count(), 0u);
    chmod(QFile::encodeName(QFileInfo(kept).absolutePath()).constData(), 0700);

    // A file of the served user (or anyone but the filter's own user and root) is not the filter's.
    if (geteuid() == 0) {
        write(path, kTwoRules);
        ASSERT_EQ(countNow(), 2u);
        said = problems.size();
        ASSERT_EQ(chown(QFile::encodeName(path).constData(), 1000, 1000), 0);
        EXPECT_EQ(countNow(), 2u);
        ASSERT_EQ(problems.size(), said + 1);
        EXPECT_TRUE(problems.back().contains(QLatin1String("owned by another user"))) << problems.back().toStdString();

        // Nor is a file in a folder of theirs, where they may remove it or put another in its place; nothing is
        // written there either.
        ASSERT_EQ(chown(QFile::encodeName(path).constData(), 0, 0), 0);
        ASSERT_EQ(chown(QFile::encodeName(folder).constData(), 1000, 1000), 0);
        EXPECT_EQ(countNow(), 2u);
        ASSERT_EQ(problems.size(), said + 2);
        EXPECT_TRUE(problems.back().contains(QLatin1String("its folder is owned by another user")))
            << problems.back().toStdString();
        const RulesReader::Replaced replaced = reader.replace(kOneRule);
        EXPECT_FALSE(replaced.ok);
        EXPECT_TRUE(replaced.problem.contains(QLatin1String("folder"))) << replaced.problem.toStdString();
        EXPECT_EQ(reader.count(), 2u);
    }
}

// Only refresh() reads: the rules in force serve until the new ones are built.
TEST_F(RulesReaderTrustTest, RulesChangeOnlyWhenReadOffThePacketPath)
{
    write(path, kOneRule);
    reader.refresh();
    const RulesReader::Snapshot before = reader.current();
    write(path, kTwoRules);
    EXPECT_EQ(reader.current(), before) << "current() never reads the file";
    EXPECT_EQ(reader.count(), 1u);
    reader.refresh();
    EXPECT_EQ(reader.count(), 2u);
    EXPECT_EQ(before->size(), 1u) << "a snapshot taken earlier stays whole";

    // The watcher reads a change on its own.
    reader.watch();
    write(path, "[]");
    EXPECT_TRUE(test::pumpUntil([&] { return reader.count() == 0; }));
}

// A file over a bound is refused by its size before it is read, or by its count; the rules in force stay.
TEST_F(RulesReaderTrustTest, AFileOverABoundIsRefusedAndTheLastGoodRulesStay)
{
    write(path, kTwoRules);
    ASSERT_EQ(countNow(), 2u);

    // 1.5 GB, sparse: a read would take seconds and gigabytes.
    QFile big(folder + QStringLiteral("/big.json"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(qint64(1536) * 1024 * 1024));
    big.close();
    chmod(QFile::encodeName(big.fileName()).constData(), 0644);
    ASSERT_EQ(rename(QFile::encodeName(big.fileName()).constData(), QFile::encodeName(path).constData()), 0);
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(countNow(), 2u);
    EXPECT_LT(t.elapsed(), 1000) << "refused by its size, unread";
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_TRUE(problems[0].contains(
        QLatin1String("refused: it holds 1.5 GiB, more than the 16 MiB allowed; the last good rules (2 rules) stay in force")))
        << problems[0].toStdString();

    // One rule too many.
    QByteArray many = "[";
    for (std::size_t i = 0; i <= kMaxRules; ++i)
        many += QByteArray(i ? "," : "") +
                R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","action":"block","port":1,"createdAt":0})";
    many += "]";
    ASSERT_LE(many.size(), kMaxRulesFileBytes);
    write(path, many);
    EXPECT_EQ(countNow(), 2u);
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_TRUE(problems[1].contains(QLatin1String("100001"))) << problems[1].toStdString();
}

// The filter is the one writer: what it takes, how it writes, and what it keeps.
TEST_F(RulesReaderTrustTest, ReplacementsAreCheckedWrittenAtomicallyAndPutInForce)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* problem;  // empty: taken
    } cases[] = {
        {"two rules", kTwoRules, ""},
        {"no rules", "[]", ""},
        {"not a rules document", R"({"rules":[]})", "not a rules document"},
        {"a rule that does not read", R"([{"id":"x","action":"block","port":1,"createdAt":0}])", "do not read"},
        {"over the size bound", QByteArray(kMaxRulesFileBytes + 1, ' '), "more than the 16 MiB allowed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(path, kOneRule);
        reader.refresh();
        const RulesReader::Replaced r = reader.replace(c.bytes);
        EXPECT_EQ(r.ok, !*c.problem);
        EXPECT_TRUE(r.problem.contains(QLatin1String(c.problem))) << r.problem.toStdString();
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), r.ok ? c.bytes : QByteArray(kOneRule));
        EXPECT_EQ(reader.count(), r.ok ? decodeRules(c.bytes).rules.size() : 1u);
        struct stat st {};
        ASSERT_EQ(stat(QFile::encodeName(path).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0644u);
        EXPECT_EQ(st.st_uid, geteuid());
    }
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/.firewall-rules.json.new"))) << "no temporary file left";

    // A file whose rules did not all read is kept before it is replaced.
    const QByteArray damaged = QByteArray(kOneRule).replace("block", "deny");
    write(path, damaged);
    reader.refresh();
    ASSERT_TRUE(reader.replace(kTwoRules).ok);
    QFile kept(path + QStringLiteral(".bak"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), damaged);

    // Into a folder others may write, nothing is written.
    chmod(QFile::encodeName(folder).constData(), 0777);
    const RulesReader::Replaced r = reader.replace("[]");
    chmod(QFile::encodeName(folder).constData(), 0755);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(reader.count(), 2u);
}

// Which changes need the user's confirmation: anything but block rules put in and allow rules taken out loosens,
// since the first matching rule decides.
TEST(OnlyTightensTest, OnlyAddedBlocksAndRemovedAllowsTighten)
{
    auto rule = [](FilterRule::Action action, const char* host, qint64 port, const char* note = nullptr) {
        FilterRule r;
        r.id = QUuid::createUuid();
        r.action = action;
        r.host = QString::fromLatin1(host);
        r.port = port;
        if (note) r.note = QString::fromLatin1(note);
        return r;
    };
    const auto block = FilterRule::Action::block;
    const auto allow = FilterRule::Action::allow;
    const FilterRule a = rule(allow, "a.test", 443), b = rule(block, "b.test", 443), c = rule(block, "c.test", 80);
    const std::vector<FilterRule> before{a, b, c};
    struct Case {
        const char* name;
        std::vector<FilterRule> after;
        bool tightens;
    } cases[] = {
        {"unchanged", {a, b, c}, true},
        {"a block put in first", {rule(block, "d.test", 1), a, b, c}, true},
        {"a block put in between", {a, b, rule(block, "d.test", 1), c}, true},
        {"a block put in last", {a, b, c, rule(block, "d.test", 1)}, true},
        {"an allow taken out", {b, c}, true},
        {"an allow turned into a block", {rule(block, "a.test", 443), b, c}, true},
        {"a block's note and date changed", {a, rule(block, "b.test", 443, "note"), c}, true},
        {"an allow put in", {a, b, c, rule(allow, "d.test", 1)}, false},
        {"a block taken out", {a, c}, false},
        {"a block weakened", {a, rule(block, "b.test", 444), c}, false},
        {"a block turned into an allow", {a, rule(allow, "b.test", 443), c}, false},
        // Tightening in effect, but not of the one form that is recognised: the user is asked (never the reverse).
        {"a block moved before an allow", {b, a, c}, false},
        {"blocks reordered", {a, c, b}, false},
        {"the set replaced", {rule(block, "e.test", 1)}, false},
        {"no rules", {}, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(onlyTightens(before, k.after), k.tightens);
    }
    EXPECT_TRUE(onlyTightens({}, {b})) << "from no rules, a block";
    EXPECT_FALSE(onlyTightens({}, {a})) << "from no rules, an allow";
}

TEST(FilterInstallTest, ConfigurationUnitAndTable)
{
    EXPECT_EQ(parseConfig(configText({1000, QStringLiteral("/opt/tc/bin/tesmircontrol")}).toUtf8())->appBinary,
              QStringLiteral("/opt/tc/bin/tesmircontrol"));
    // Read strictly: each key once, nothing unknown, no blanks around a key, a uid of digits only.
    const std::pair<QByteArray, bool> cases[] = {
        {"uid=1000\napp-binary=/a b/c\n", true},
        {"# comment\n\nuid=1000\napp-binary=/x\n", true},
        {"uid=1000\napp-binary=/x", true},
        {"uid=1000\n", false},
        {"uid=x\napp-binary=/x\n", false},
        {"uid=1000\napp-binary=relative\n", false},
        {"garbage\n", false},
        {"uid=1000\napp-binary=/x\nuid=0\n", false},
        {"uid=1000\napp-binary=/x\napp-binary=/y\n", false},
        {"uid=1000\napp-binary=/x\nextra=1\n", false},
        {" uid=1000\napp-binary=/x\n", false},
        {"uid= 1000\napp-binary=/x\n", false},
        {"uid=+1000\napp-binary=/x\n", false},
        {"uid=0\napp-binary=/x\n", true},
        {"uid=1000\napp-binary=/x\r\n", false},
        {"uid=1000\napp-binary=/x\tab\n", false},
    };
    for (const auto& [text, ok] : cases) EXPECT_EQ(parseConfig(text).has_value(), ok) << text.constData();
    EXPECT_EQ(parseConfig("uid=1000\napp-binary=/a b/c\n")->appBinary, QStringLiteral("/a b/c"));

    const QString unit = unitText();
    // The service runs the packaged program where it is: nothing is copied.
    EXPECT_TRUE(unit.contains(QStringLiteral("ExecStart=%1\n").arg(QLatin1String(kInstalledProgram))));
    for (const char* line :
         {"RuntimeDirectory=tesmircontrol-filter\n",
          "CapabilityBoundingSet=CAP_NET_ADMIN CAP_NET_RAW CAP_SYS_PTRACE CAP_DAC_READ_SEARCH CAP_BPF CAP_PERFMON "
          "CAP_SYS_ADMIN\n",
          "NoNewPrivileges=yes\n", "ProtectSystem=strict\n", "ReadWritePaths=-/run/xtables.lock\n",
          "ReadWritePaths=/var/lib/TesmirControl\n", "ProtectHome=read-only\n",
          "SyslogIdentifier=com.morvavandel.TesmirControl.filter\n"})
        EXPECT_TRUE(unit.contains(QLatin1String(line))) << line;
}

// The same rules in both forms, in the same order: DNS copied to the log group, loopback passed, a flow marked
// allowed passed first unless its socket is marked blocked or for re-judging, those sockets' packets dropped or
// queued, a new unmarked flow of a socket the kernel part judged marked allowed and passed, flows marked block
// dropped, new and re-judged flows queued (bypass: a filter that is gone fails open). What the kernel makes of them
// is checked in FilterTableVerdictTest (filter_e2e).
TEST(FilterTableTest, NftAndIptablesCarryTheSameRules)
{
    const QStringList nft = nftInstallScript(12).split(QLatin1Char('\n'));
    const QStringList nftOutput{
        QStringLiteral("    type filter hook output priority 0; policy accept;"),
        QStringLiteral("    udp dport 53 log group 12"),
        QStringLiteral("    oif \"lo\" accept"),
        QStringLiteral("    meta mark & 0x60000000 == 0 ct mark & 0x03000000 == 0x01000000 accept"),
        QStringLiteral("    meta mark & 0x40000000 == 0x40000000 drop"),
        QStringLiteral("    meta mark & 0x20000000 == 0x20000000 queue num 12 bypass"),
        QStringLiteral("    meta mark & 0x10000000 == 0x10000000 ct state new ct mark & 0x03000000 == 0 ct mark set ct "
                       "mark and 0xf0ffffff or 0x01000000 accept"),
        QStringLiteral("    ct mark & 0x03000000 == 0x02000000 drop"),
        QStringLiteral("    ct state new queue num 12 bypass"),
        QStringLiteral("    ct mark & 0x03000000 == 0x03000000 queue num 12 bypass"),
        QStringLiteral("  }"),
    };
    const qsizetype at = nft.indexOf(nftOutput.first());
    ASSERT_GE(at, 0);
    EXPECT_EQ(nft.mid(at, nftOutput.size()), nftOutput);
    EXPECT_TRUE(nft.contains(QStringLiteral("    udp sport 53 log group 12")));

    const QStringList ipt = iptablesInstallScript(12).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(ipt, (QStringList{
                       QStringLiteral("*security"),
                       QStringLiteral(":TESMIRCONTROL-OUT - [0:0]"),
                       QStringLiteral(":TESMIRCONTROL-IN - [0:0]"),
                       QStringLiteral(":TESMIRCONTROL-ALLOW - [0:0]"),
                       QStringLiteral("-A TESMIRCONTROL-OUT -p udp --dport 53 -j NFLOG --nflog-group 12"),
                       QStringLiteral("-A TESMIRCONTROL-OUT -o lo -j RETURN"),
                       QStringLiteral("-A TESMIRCONTROL-OUT -m mark --mark 0x00000000/0x60000000 -m connmark --mark "
                                      "0x01000000/0x03000000 -j RETURN"),
                       QStringLiteral("-A TESMIRCONTROL-OUT -m mark --mark 0x40000000/0x40000000 -j DROP"),
                       QStringLiteral("-A TESMIRCONTROL-OUT -m mark --mark 0x20000000/0x20000000 -j NFQUEUE "
                                      "--queue-num 12 --queue-bypass"),
                       QStringLiteral("-A TESMIRCONTROL-OUT -m mark --mark 0x10000000/0x10000000 -m conntrack "
                                      "--ctstate NEW -m connmark --mark 0x00000000/0x03000000 -g TESMIRCONTROL-ALLOW"),
                       QStringLiteral("-A TESMIRCONTROL-OUT -m connmark --mark 0x02000000/0x03000000 -j DROP"),
                       QStringLiteral("-A TESMIRCONTROL-OUT -m conntrack --ctstate NEW -j NFQUEUE --queue-num 12 "
                                      "--queue-bypass"),
                       QStringLiteral("-A TESMIRCONTROL-OUT -m connmark --mark 0x03000000/0x03000000 -j NFQUEUE "
                                      "--queue-num 12 --queue-bypass"),
                       QStringLiteral("-A TESMIRCONTROL-ALLOW -j CONNMARK --set-xmark 0x01000000/0x0f000000"),
                       QStringLiteral("-A TESMIRCONTROL-IN -p udp --sport 53 -j NFLOG --nflog-group 12"),
                       QStringLiteral("-I OUTPUT 1 -j TESMIRCONTROL-OUT"),
                       QStringLiteral("-I INPUT 1 -j TESMIRCONTROL-IN"),
                       QStringLiteral("COMMIT"),
                   }));

    // Each kind installs for both families and removes exactly what it made.
    for (const TableKind kind : {TableKind::iptablesNft, TableKind::iptablesLegacy}) {
        const QString suffix = kind == TableKind::iptablesNft ? QStringLiteral("nft") : QStringLiteral("legacy");
        const std::vector<TableCommand> install = tableInstallCommands(kind, 12);
        ASSERT_EQ(install.size(), 2u);
        EXPECT_EQ(install[0].argv, (QStringList{QStringLiteral("/usr/sbin/iptables-%1-restore").arg(suffix),
                                                QStringLiteral("-w"), QStringLiteral("--noflush")}));
        EXPECT_EQ(install[1].argv[0], QStringLiteral("/usr/sbin/ip6tables-%1-restore").arg(suffix));
        QStringList removed;
        for (const TableCommand& c : tableRemoveCommands(kind)) removed << c.argv.join(QLatin1Char(' '));
        EXPECT_EQ(removed.size(), 16);
        EXPECT_EQ(removed.mid(0, 8),
                  (QStringList{
                      QStringLiteral("/usr/sbin/iptables-%1 -w -t security -D OUTPUT -j TESMIRCONTROL-OUT").arg(suffix),
                      QStringLiteral("/usr/sbin/iptables-%1 -w -t security -D INPUT -j TESMIRCONTROL-IN").arg(suffix),
                      QStringLiteral("/usr/sbin/iptables-%1 -w -t security -F TESMIRCONTROL-OUT").arg(suffix),
                      QStringLiteral("/usr/sbin/iptables-%1 -w -t security -X TESMIRCONTROL-OUT").arg(suffix),
                      QStringLiteral("/usr/sbin/iptables-%1 -w -t security -F TESMIRCONTROL-IN").arg(suffix),
                      QStringLiteral("/usr/sbin/iptables-%1 -w -t security -X TESMIRCONTROL-IN").arg(suffix),
                      QStringLiteral("/usr/sbin/iptables-%1 -w -t security -F TESMIRCONTROL-ALLOW").arg(suffix),
                      QStringLiteral("/usr/sbin/iptables-%1 -w -t security -X TESMIRCONTROL-ALLOW").arg(suffix),
                  }));
    }
    EXPECT_EQ(tableRemoveCommands(TableKind::nftables).front().input, nftRemoveScript().toUtf8());
}

// What --install would write is checked before anything is written: a newline in the path would add a line.
TEST(FilterInstallTest, OnlyASoundConfigurationIsWritten)
{
    const std::pair<QByteArray, std::optional<uid_t>> uids[] = {
        {"1000", 1000u},
        {"0", 0u},
        {"4294967294", 4294967294u},
        {"4294967295", std::nullopt},
        {"99999999999", std::nullopt},
        {"", std::nullopt},
        {"-1", std::nullopt},
        {"+5", std::nullopt},
        {" 5", std::nullopt},
        {"5 ", std::nullopt},
        {"0x10", std::nullopt},
        {"1e3", std::nullopt},
    };
    for (const auto& [text, want] : uids) EXPECT_EQ(parseUid(text), want) << text.constData();

    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    struct Case {
        const char* name;
        ServiceConfig config;
        const char* problem;  // empty: sound
    } cases[] = {
        {"a user and a program", {1000, self}, ""},
        {"root", {0, self}, "not root"},
        {"a newline in the path", {1000, self + QStringLiteral("\nuid=0")}, "control character"},
        {"a carriage return", {1000, QStringLiteral("/usr/bin/true\r")}, "control character"},
        {"a C1 control character", {1000, QStringLiteral("/usr/bin/tr\u0085ue")}, "control character"},
        {"a relative path", {1000, QStringLiteral("usr/bin/true")}, "absolute"},
        {"no such file", {1000, QStringLiteral("/nonexistent/tesmircontrol")}, "is not a file"},
        {"a folder", {1000, QStringLiteral("/usr/bin")}, "is not a file"},
        {"not valid text", {1000, QStringLiteral("/usr/bin/\xd800x")}, "not valid text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString problem = configProblem(c.config, true);
        EXPECT_EQ(problem.isEmpty(), !*c.problem) << problem.toStdString();
        EXPECT_TRUE(problem.contains(QLatin1String(c.problem))) << problem.toStdString();
        // Whatever is sound reads back as written; nothing else is ever written.
        if (problem.isEmpty()) {
            EXPECT_EQ(parseConfig(configText(c.config).toUtf8()), c.config);
        }
    }
}

// An earlier install gave the folder and the file to the user: --install takes both back, so that no program
// of the user can change the rules except through the application.
TEST(FilterInstallTest, TheRulesFolderIsTakenBackFromTheUser)
{
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give files to another user and take them back";
    test::TempDir dir;
    const QString folder = dir.file(QStringLiteral("TesmirControl"));
    const QString file = folder + QStringLiteral("/firewall-rules.json");
    auto own = [](const QString& path, uid_t uid, mode_t mode) {
        ASSERT_EQ(lchown(QFile::encodeName(path).constData(), uid, uid), 0);
        if (mode) {
            ASSERT_EQ(chmod(QFile::encodeName(path).constData(), mode), 0);
        }
    };
    auto ownerAndMode = [](const QString& path) {
        struct stat st {};
        EXPECT_EQ(lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
        return std::make_pair(st.st_uid, st.st_mode & 07777);
    };

    // A new install: the folder is made, root's.
    EXPECT_EQ(takeRulesFolder(folder), QString());
    EXPECT_EQ(ownerAndMode(folder), std::make_pair(uid_t(0), mode_t(0755)));
    EXPECT_FALSE(QFile::exists(file));

    // The user's folder and file: both root's afterwards, the rules kept, and a descriptor the user kept open
    // no longer reaches the file the filter reads.
    own(folder, 65534, 0775);
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kOneRule);
    }
    own(file, 65534, 0666);
    const int kept = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(kept, 0);
    EXPECT_EQ(takeRulesFolder(folder), QString());
    EXPECT_EQ(ownerAndMode(folder), std::make_pair(uid_t(0), mode_t(0755)));
    EXPECT_EQ(ownerAndMode(file), std::make_pair(uid_t(0), mode_t(0644)));
    ASSERT_EQ(::write(kept, "[]", 2), 2);
    ::close(kept);
    QFile now(file);
    ASSERT_TRUE(now.open(QIODevice::ReadOnly));
    EXPECT_EQ(now.readAll(), QByteArray(kOneRule));

    // A link in the file's place is removed, never followed.
    const QString target = dir.file(QStringLiteral("elsewhere"));
    QFile(target).open(QIODevice::WriteOnly);
    own(target, 65534, 0600);
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QFile::link(target, file));
    own(file, 65534, 0);
    EXPECT_EQ(takeRulesFolder(folder), QString());
    EXPECT_FALSE(QFileInfo::exists(file) || QFileInfo(file).isSymLink());
    EXPECT_EQ(ownerAndMode(target), std::make_pair(uid_t(65534), mode_t(0600))) << "the link's target is left alone";

    // A link in the folder's place is refused.
    const QString linked = dir.file(QStringLiteral("linked"));
    ASSERT_TRUE(QFile::link(dir.path(), linked));
    EXPECT_TRUE(takeRulesFolder(linked).contains(QLatin1String("is not a folder")));
}

TEST(FilterInstallTest, AFailedTableInstallSaysWhatFailed)
{
    const std::pair<QByteArray, QString> cases[] = {
        // A kernel without nft's queue statement.
        {"/dev/stdin:6:18-22: Error: Could not process rule: No such file or directory\n"
         "    ct state new queue num 4711 bypass\n"
         "                 ^^^^^\n",
         QStringLiteral("Could not process rule: No such file or directory: ct state new queue num 4711 bypass")},
        // Two errors: the first one is the cause.
        {"/dev/stdin:1:121-121: Error: syntax error, unexpected '}', expecting newline or semicolon\n"
         "table inet t { chain o { policy accept; } }\n"
         "                                        ^\n"
         "/dev/stdin:2:1-1: Error: syntax error, unexpected end of file\n",
         QStringLiteral(
             "syntax error, unexpected '}', expecting newline or semicolon: table inet t { chain o { policy accept; } }")},
        {"Error: Could not process rule: Operation not permitted\n",
         QStringLiteral("Could not process rule: Operation not permitted")},
        {"\nnft: cannot open netlink socket\n", QStringLiteral("nft: cannot open netlink socket")},
    };
    for (const auto& [errors, want] : cases) EXPECT_EQ(nftErrorText(errors), want) << errors.constData();
}

}  // namespace
}  // namespace tc::filter
