#include "filter-extension/daemon/decision_protocol.h"
#include "filter-extension/daemon/filter_log.h"
#include "filter-extension/daemon/flow_identity.h"
#include "filter-extension/daemon/install.h"
#include "filter-extension/daemon/nft_table.h"
#include "filter-extension/rules/rules_reader.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>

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
    RulesReader reader{path, getuid(), [this](const QString& m) { problems.push_back(m); }};
};

constexpr const char* kOneRule =
    R"([{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","action":"block","port":1,"createdAt":0}])";
constexpr const char* kTwoRules =
    R"([{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","action":"block","port":1,"createdAt":0},)"
    R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E60","action":"block","port":2,"createdAt":0}])";

TEST_F(RulesReaderTrustTest, AReplacementWithTheSameModificationTimeIsStillRead)
{
    write(path, kOneRule);
    ASSERT_EQ(reader.count(), 1u);
    // An atomic rewrite whose new file carries the old modification time.
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(path).constData(), &st), 0);
    const QString temp = folder + QStringLiteral("/new.json");
    write(temp, kTwoRules);
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(temp).constData(), times, 0), 0);
    ASSERT_EQ(rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()), 0);
    EXPECT_EQ(reader.count(), 2u);
    EXPECT_TRUE(problems.empty());
}

TEST_F(RulesReaderTrustTest, UntrustedOrUndecodableFilesGiveNoRulesAndAreLoggedOncePerChange)
{
    write(path, kOneRule);
    chmod(QFile::encodeName(folder).constData(), 0775);  // group may swap the file
    EXPECT_EQ(reader.count(), 0u);
    EXPECT_EQ(reader.count(), 0u);
    ASSERT_EQ(problems.size(), 1u) << "once, not at every flow";
    EXPECT_TRUE(problems[0].contains(QLatin1String("folder"))) << problems[0].toStdString();

    chmod(QFile::encodeName(folder).constData(), 0755);
    write(path, "{not json");
    EXPECT_EQ(reader.count(), 0u);
    EXPECT_EQ(reader.count(), 0u);
    EXPECT_EQ(problems.size(), 2u);

    write(path, kOneRule);
    chmod(QFile::encodeName(path).constData(), 0664);
    EXPECT_EQ(reader.count(), 0u) << "group-writable file";
    EXPECT_EQ(problems.size(), 3u);
    chmod(QFile::encodeName(path).constData(), 0644);
    write(path, kTwoRules);
    EXPECT_EQ(reader.count(), 2u);
    EXPECT_EQ(problems.size(), 3u);
}

TEST(FilterInstallTest, ConfigurationUnitAndTable)
{
    EXPECT_EQ(parseConfig(configText({1000, QStringLiteral("/opt/tc/bin/tesmircontrol")}).toUtf8())->appBinary,
              QStringLiteral("/opt/tc/bin/tesmircontrol"));
    const std::pair<QByteArray, bool> cases[] = {
        {"uid=1000\napp-binary=/a b/c\n", true}, {"# comment\nuid=1000\napp-binary=/x\n", true}, {"uid=1000\n", false},
        {"uid=x\napp-binary=/x\n", false},       {"uid=1000\napp-binary=relative\n", false},     {"garbage\n", false},
    };
    for (const auto& [text, ok] : cases) EXPECT_EQ(parseConfig(text).has_value(), ok) << text.constData();
    EXPECT_EQ(parseConfig("uid=1000\napp-binary=/a b/c\n")->appBinary, QStringLiteral("/a b/c"));

    const QString unit = unitText();
    for (const char* line :
         {"ExecStart=/usr/local/libexec/tesmircontrol-filter\n", "RuntimeDirectory=tesmircontrol-filter\n",
          "CapabilityBoundingSet=CAP_NET_ADMIN CAP_NET_RAW CAP_SYS_PTRACE CAP_DAC_READ_SEARCH CAP_BPF CAP_PERFMON "
          "CAP_SYS_ADMIN\n",
          "NoNewPrivileges=yes\n", "ProtectSystem=strict\n", "ReadWritePaths=-/run/xtables.lock\n",
          "ProtectHome=read-only\n", "SyslogIdentifier=com.morvavandel.TesmirControl.filter\n"})
        EXPECT_TRUE(unit.contains(QLatin1String(line))) << line;
}

// The same rules in both forms, in the same order: DNS copied to the log group, loopback passed, marked flows
// passed or dropped, new and re-judged flows queued (bypass: a filter that is gone fails open).
TEST(FilterTableTest, NftAndIptablesCarryTheSameRules)
{
    const QStringList nft = nftInstallScript(12).split(QLatin1Char('\n'));
    const QStringList nftOutput{
        QStringLiteral("    type filter hook output priority 0; policy accept;"),
        QStringLiteral("    udp dport 53 log group 12"),
        QStringLiteral("    oif \"lo\" accept"),
        QStringLiteral("    ct mark & 0x03000000 == 0x01000000 accept"),
        QStringLiteral("    ct mark & 0x03000000 == 0x02000000 drop"),
        QStringLiteral("    ct state new queue num 12 bypass"),
        QStringLiteral("    ct mark & 0x03000000 == 0x03000000 queue num 12 bypass"),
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
                       QStringLiteral("-A TESMIRCONTROL-OUT -p udp --dport 53 -j NFLOG --nflog-group 12"),
                       QStringLiteral("-A TESMIRCONTROL-OUT -o lo -j RETURN"),
                       QStringLiteral("-A TESMIRCONTROL-OUT -m connmark --mark 0x01000000/0x03000000 -j RETURN"),
                       QStringLiteral("-A TESMIRCONTROL-OUT -m connmark --mark 0x02000000/0x03000000 -j DROP"),
                       QStringLiteral("-A TESMIRCONTROL-OUT -m conntrack --ctstate NEW -j NFQUEUE --queue-num 12 "
                                      "--queue-bypass"),
                       QStringLiteral("-A TESMIRCONTROL-OUT -m connmark --mark 0x03000000/0x03000000 -j NFQUEUE "
                                      "--queue-num 12 --queue-bypass"),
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
        EXPECT_EQ(removed.size(), 12);
        EXPECT_EQ(removed.mid(0, 6),
                  (QStringList{
                      QStringLiteral("/usr/sbin/iptables-%1 -w -t security -D OUTPUT -j TESMIRCONTROL-OUT").arg(suffix),
                      QStringLiteral("/usr/sbin/iptables-%1 -w -t security -D INPUT -j TESMIRCONTROL-IN").arg(suffix),
                      QStringLiteral("/usr/sbin/iptables-%1 -w -t security -F TESMIRCONTROL-OUT").arg(suffix),
                      QStringLiteral("/usr/sbin/iptables-%1 -w -t security -X TESMIRCONTROL-OUT").arg(suffix),
                      QStringLiteral("/usr/sbin/iptables-%1 -w -t security -F TESMIRCONTROL-IN").arg(suffix),
                      QStringLiteral("/usr/sbin/iptables-%1 -w -t security -X TESMIRCONTROL-IN").arg(suffix),
                  }));
    }
    EXPECT_EQ(tableRemoveCommands(TableKind::nftables).front().input, nftRemoveScript().toUtf8());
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
