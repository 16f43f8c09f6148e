#include "filter-extension/daemon/dns_names.h"
#include "filter-extension/daemon/system_resolvers.h"
#include "tests/support/test_support.h"

#include <QFile>

#include <gtest/gtest.h>
#include <arpa/inet.h>

namespace tc::filter {
namespace {

using namespace std::chrono_literals;
using Clock = DnsNames::Clock;
using Address = std::array<std::uint8_t, 16>;

QByteArray wireName(const char* dotted)
{
    QByteArray out;
    for (const QByteArray& label : QByteArray(dotted).split('.')) {
        if (label.isEmpty()) continue;
        out += char(label.size());
        out += label;
    }
    return out + '\0';
}

QByteArray u16(int v) { return QByteArray(1, char(v >> 8)) + char(v & 0xff); }
QByteArray u32(std::uint32_t v) { return u16(int(v >> 16)) + u16(int(v & 0xffff)); }

QByteArray record(const QByteArray& owner, int type, std::uint32_t ttl, const QByteArray& data)
{
    return owner + u16(type) + u16(1) + u32(ttl) + u16(int(data.size())) + data;
}

QByteArray v4Data(const char* text)
{
    QByteArray b(4, '\0');
    inet_pton(AF_INET, text, b.data());
    return b;
}

// A DNS message: header, one question (type A unless told), the given answer records.
QByteArray message(int id, bool response, const char* question, const std::vector<QByteArray>& answers = {},
                   int type = 1)
{
    return u16(id) + u16(response ? 0x8180 : 0x0100) + u16(1) + u16(int(answers.size())) + u16(0) + u16(0) +
           wireName(question) + u16(type) + u16(1) + [&] {
               QByteArray all;
               for (const QByteArray& a : answers) all += a;
               return all;
           }();
}

Address v4(const char* text)
{
    Address a{};
    a[10] = a[11] = 0xff;
    inet_pton(AF_INET, text, a.data() + 12);
    return a;
}

std::optional<DnsMessage> parse(const QByteArray& m)
{
    return parseDnsMessage(reinterpret_cast<const std::uint8_t*>(m.constData()), std::size_t(m.size()));
}

class DnsNamesTest : public ::testing::Test {
protected:
    DnsNamesTest() { names.setServers({v4("10.0.0.1"), v4("127.0.0.53")}); }
    void ask(int id, const char* name, DnsNames::Exchange e, int type = 1, std::optional<std::uint32_t> uid = 1000)
    {
        names.question(e, *parse(message(id, false, name, {}, type)), uid, t0);
    }
    void hear(const QByteArray& answer, DnsNames::Exchange e, Clock::time_point at)
    {
        const std::optional<DnsMessage> m = parse(answer);
        ASSERT_TRUE(m);
        names.answer(e, *m, at);
    }
    DnsNames names;
    DnsNames::Exchange client{v4("10.0.0.2"), v4("10.0.0.1"), 40000, 53};
    Clock::time_point t0 = Clock::now();
};

TEST_F(DnsNamesTest, AnswersNameTheirAddressesThroughCnameChainsForTheirTimeToLive)
{
    ask(7, "WWW.Example.com", client);
    // The answer's names point back at the question (compression), as resolvers write them.
    const QByteArray atQuestion = u16(0xc00c);
    hear(message(7, true, "www.example.com",
                 {record(atQuestion, 5, 300, wireName("edge.cdn.net")),
                  record(wireName("edge.cdn.net"), 1, 3600, v4Data("93.184.216.34")),
                  record(wireName("unrelated.org"), 1, 3600, v4Data("93.184.216.99"))}),
         client, t0);
    EXPECT_EQ(names.namesOf(v4("93.184.216.34"), t0), (QStringList{"www.example.com", "edge.cdn.net"}));
    EXPECT_TRUE(names.namesOf(v4("93.184.216.99"), t0).isEmpty()) << "a record the question does not lead to";
    // The chain's shortest time to live counts.
    EXPECT_EQ(names.namesOf(v4("93.184.216.34"), t0 + 299s).size(), 2);
    EXPECT_TRUE(names.namesOf(v4("93.184.216.34"), t0 + 301s).isEmpty());

    // AAAA, and a very short time to live is kept a minute.
    ask(8, "v6.example.com", client, 28);
    QByteArray six(16, '\0');
    inet_pton(AF_INET6, "2001:db8::7", six.data());
    hear(message(8, true, "v6.example.com", {record(u16(0xc00c), 28, 0, six)}, 28), client, t0);
    Address a{};
    inet_pton(AF_INET6, "2001:db8::7", a.data());
    EXPECT_EQ(names.namesOf(a, t0 + 59s), QStringList{"v6.example.com"});
    EXPECT_TRUE(names.namesOf(a, t0 + 61s).isEmpty());
}

TEST_F(DnsNamesTest, OnlyAnswersToQuestionsSeenLeavingCount)
{
    ask(9, "bank.example", client);
    const QByteArray answer = message(9, true, "bank.example", {record(u16(0xc00c), 1, 600, v4Data("198.51.100.9"))});
    struct Case {
        const char* name;
        QByteArray answer;
        DnsNames::Exchange ends;
    } cases[] = {
        {"another message id", message(10, true, "bank.example", {record(u16(0xc00c), 1, 600, v4Data("198.51.100.9"))}),
         client},
        {"another question", message(9, true, "evil.example", {record(u16(0xc00c), 1, 600, v4Data("198.51.100.9"))}),
         client},
        {"from another server", answer, {client.client, v4("10.0.0.66"), 40000, 53}},
        {"to another port", answer, {client.client, client.server, 40001, 53}},
    };
    for (const Case& c : cases) {
        hear(c.answer, c.ends, t0);
        EXPECT_TRUE(names.namesOf(v4("198.51.100.9"), t0).isEmpty()) << c.name;
    }
    hear(answer, client, t0);
    EXPECT_EQ(names.namesOf(v4("198.51.100.9"), t0), QStringList{"bank.example"});

    // An answer long after the question, or a second answer to it, is not taken.
    ask(11, "late.example", client);
    hear(message(11, true, "late.example", {record(u16(0xc00c), 1, 600, v4Data("198.51.100.11"))}), client, t0 + 16s);
    EXPECT_TRUE(names.namesOf(v4("198.51.100.11"), t0 + 16s).isEmpty());
    hear(message(9, true, "bank.example", {record(u16(0xc00c), 1, 600, v4Data("198.51.100.12"))}), client, t0);
    EXPECT_TRUE(names.namesOf(v4("198.51.100.12"), t0).isEmpty());
}

TEST_F(DnsNamesTest, PacketsLeavingAskAndPacketsArrivingAnswer)
{
    auto udp4 = [](const char* from, const char* to, int sourcePort, int destinationPort, const QByteArray& payload) {
        QByteArray ip(20, '\0');
        ip[0] = 0x45;
        ip[9] = 17;
        inet_pton(AF_INET, from, ip.data() + 12);
        inet_pton(AF_INET, to, ip.data() + 16);
        return ip + u16(sourcePort) + u16(destinationPort) + u16(int(payload.size()) + 8) + u16(0) + payload;
    };
    auto feed = [&](const QByteArray& packet, bool outgoing) {
        names.packet(reinterpret_cast<const std::uint8_t*>(packet.constData()), std::size_t(packet.size()), outgoing,
                     1000, t0);
    };
    const QByteArray answer = message(3, true, "a.test", {record(u16(0xc00c), 1, 600, v4Data("192.0.2.3"))});
    feed(udp4("10.0.0.2", "10.0.0.1", 5353, 53, message(3, false, "a.test")), false);  // a question to this machine
    feed(udp4("10.0.0.1", "10.0.0.2", 53, 5353, answer), true);                        // this machine answering
    EXPECT_TRUE(names.namesOf(v4("192.0.2.3"), t0).isEmpty());
    feed(udp4("10.0.0.2", "10.0.0.1", 5353, 53, message(3, false, "a.test")), true);
    feed(udp4("10.0.0.1", "10.0.0.2", 53, 5353, answer), false);
    EXPECT_EQ(names.namesOf(v4("192.0.2.3"), t0), QStringList{"a.test"});
}

// A program cannot make an address carry a name: only an answer of the system's resolvers to a question that
// went to it counts. Each row asks (or not) and answers; the address is named only where `learned`.
TEST_F(DnsNamesTest, OnlyTheSystemsResolversNameAddresses)
{
    const DnsNames::Exchange toSystem{v4("10.0.0.2"), v4("10.0.0.1"), 40000, 53};
    const DnsNames::Exchange toStub{v4("127.0.0.1"), v4("127.0.0.53"), 40000, 53};
    const DnsNames::Exchange toOwnServer{v4("10.0.0.2"), v4("203.0.113.53"), 40000, 53};
    const DnsNames::Exchange toOtherPort{v4("10.0.0.2"), v4("10.0.0.1"), 40000, 5353};
    struct Case {
        const char* name;
        std::optional<DnsNames::Exchange> asked;  // none: never asked
        DnsNames::Exchange answered;
        int answerId;
        bool learned;
    } cases[] = {
        {"the system's resolver", toSystem, toSystem, 1, true},
        {"the local stub resolver", toStub, toStub, 1, true},
        {"a server of the program's own choosing", toOwnServer, toOwnServer, 1, false},
        {"the system's resolver on another port", toOtherPort, toOtherPort, 1, false},
        {"asked the system, answered by another server",
         toSystem,
         {toSystem.client, v4("203.0.113.53"), 40000, 53},
         1,
         false},
        {"answered from another port of the server",
         toSystem,
         {toSystem.client, toSystem.server, 40000, 5353},
         1,
         false},
        {"answered to another port of the client", toSystem, {toSystem.client, toSystem.server, 40001, 53}, 1, false},
        {"answered to another client address", toSystem, {v4("10.0.0.3"), toSystem.server, 40000, 53}, 1, false},
        {"another message id", toSystem, toSystem, 2, false},
        {"an answer to a question never asked", std::nullopt, toSystem, 1, false},
    };
    std::uint8_t last = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DnsNames fresh;
        fresh.setServers({v4("10.0.0.1"), v4("127.0.0.53")});
        const std::string address = "198.51.100." + std::to_string(++last);
        if (c.asked) fresh.question(*c.asked, *parse(message(1, false, "allowed.example")), 1000, t0);
        fresh.answer(c.answered,
                     *parse(message(c.answerId, true, "allowed.example",
                                    {record(u16(0xc00c), 1, 600, v4Data(address.c_str()))})),
                     t0);
        EXPECT_EQ(fresh.namesOf(v4(address.c_str()), t0), c.learned ? QStringList{"allowed.example"} : QStringList{});
    }
}

// A program flooding unanswered questions never switches learning off, for its own user or another: a flood from
// one socket turns over that socket's share only; a flood from many sockets turns over its user's share, oldest
// first, so each new question of the user still waits for its answer.
TEST_F(DnsNamesTest, AFloodOfUnansweredQuestionsNeverStopsALaterQuestionBeingLearned)
{
    struct Case {
        const char* name;
        std::optional<std::uint32_t> floodUid;
        bool manySockets;
        std::size_t floodLeft;  // the flooding user's questions waiting afterwards
    } cases[] = {
        {"the served user, one socket", 1000, false, DnsNames::kMaxPendingPerSocket},
        {"the served user, a socket per question", 1000, true, DnsNames::kMaxPendingPerUid},
        {"another user, a socket per question", 65534, true, DnsNames::kMaxPendingPerUid},
        {"the kernel's own questions", std::nullopt, true, DnsNames::kMaxPendingPerUid},
    };
    std::uint8_t last = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DnsNames fresh;
        fresh.setServers({v4("10.0.0.1")});
        for (int i = 0; i < 5000; ++i)
            fresh.question({v4("10.0.0.2"), v4("10.0.0.1"), std::uint16_t(c.manySockets ? 20000 + i : 20000), 53},
                           *parse(message(i, false, "noanswer.example")), c.floodUid, t0);
        EXPECT_EQ(fresh.pendingQuestionsOf(c.floodUid), c.floodLeft);
        // The served user's own question, asked after the flood, is answered and learned.
        const std::string address = "198.51.100." + std::to_string(++last);
        fresh.question(client, *parse(message(7, false, "blocked.example")), 1000, t0);
        fresh.answer(client,
                     *parse(message(7, true, "blocked.example", {record(u16(0xc00c), 1, 600, v4Data(address.c_str()))})),
                     t0);
        EXPECT_EQ(fresh.namesOf(v4(address.c_str()), t0), QStringList{"blocked.example"});
    }

    // The shares free as their questions expire.
    for (int i = 0; i < 2000; ++i)
        names.question({v4("10.0.0.2"), v4("10.0.0.1"), std::uint16_t(20000 + i), 53},
                       *parse(message(i, false, "flood.example")), 65534, t0);
    EXPECT_EQ(names.pendingQuestionsOf(65534), DnsNames::kMaxPendingPerUid);
    names.question({v4("10.0.0.2"), v4("10.0.0.1"), 50001, 53}, *parse(message(9, false, "later.example")), 65534,
                   t0 + 16s);
    EXPECT_EQ(names.pendingQuestionsOf(65534), 1u);
}

// A process's question waiting for its answer is kept while another process of the same user floods questions,
// from one socket or a socket per question: the flood turns over its own process's share only, and the answer that
// comes after the flood is learned. The process comes from the kernel part's records (here a fixed lookup).
TEST_F(DnsNamesTest, AFloodFromOneProcessKeepsAnotherProcesssWaitingQuestion)
{
    const DnsNames::AskingProcess flooder{100, 1}, asker{200, 2};
    for (const bool manySockets : {false, true}) {
        SCOPED_TRACE(manySockets ? "a socket per question" : "one socket");
        DnsNames fresh;
        fresh.setServers({v4("10.0.0.1")});
        fresh.setAskerLookup([&](const DnsNames::Exchange& e, std::optional<std::uint32_t>) {
            return std::optional(e.clientPort == client.clientPort ? asker : flooder);
        });
        fresh.question(client, *parse(message(7, false, "blocked.example")), 1000, t0);
        for (int i = 0; i < 5000; ++i)
            fresh.question({v4("10.0.0.2"), v4("10.0.0.1"), std::uint16_t(manySockets ? 20000 + i : 20000), 53},
                           *parse(message(i, false, "noanswer.example")), 1000, t0);
        EXPECT_EQ(fresh.pendingQuestionsOf(1000, flooder),
                  manySockets ? DnsNames::kMaxPendingPerProcess : DnsNames::kMaxPendingPerSocket);
        EXPECT_EQ(fresh.pendingQuestionsOf(1000, asker), 1u);
        fresh.answer(client,
                     *parse(message(7, true, "blocked.example", {record(u16(0xc00c), 1, 600, v4Data("198.51.100.9"))})),
                     t0);
        EXPECT_EQ(fresh.namesOf(v4("198.51.100.9"), t0), QStringList{"blocked.example"});
    }

    // Many processes of one user, each under its own bound: the user's share is full, and the process with the
    // most questions waiting gives up its oldest.
    DnsNames many;
    many.setServers({v4("10.0.0.1")});
    many.setAskerLookup([&](const DnsNames::Exchange& e, std::optional<std::uint32_t>) {
        return std::optional(e.clientPort == client.clientPort ? asker
                                                               : DnsNames::AskingProcess{std::uint32_t(e.clientPort / 200), 1});
    });
    many.question(client, *parse(message(7, false, "blocked.example")), 1000, t0);
    for (int i = 0; i < 5000; ++i)
        many.question({v4("10.0.0.2"), v4("10.0.0.1"), std::uint16_t(20000 + i), 53},
                      *parse(message(i, false, "noanswer.example")), 1000, t0);
    EXPECT_EQ(many.pendingQuestionsOf(1000), DnsNames::kMaxPendingPerUid);
    EXPECT_EQ(many.pendingQuestionsOf(1000, asker), 1u);
}

TEST(SystemResolversTest, NameserversOfResolvConfAndTheLocalResolversUpstream)
{
    const QByteArray text = "# comment\nsearch example.com\nnameserver 10.0.0.1\nnameserver  fe80::1%eth0\n"
                            "nameserver 10.0.0.1\nnameserver not-an-address\noptions edns0\n  nameserver 9.9.9.9\n";
    std::array<std::uint8_t, 16> linkLocal{};
    inet_pton(AF_INET6, "fe80::1", linkLocal.data());
    EXPECT_EQ(parseNameservers(text),
              (std::vector<std::array<std::uint8_t, 16>>{v4("10.0.0.1"), linkLocal, v4("9.9.9.9")}));
    std::array<std::uint8_t, 16> v6Loopback{};
    v6Loopback[15] = 1;
    EXPECT_TRUE(isLoopbackAddress(v4("127.0.0.53")));
    EXPECT_TRUE(isLoopbackAddress(v6Loopback));
    EXPECT_FALSE(isLoopbackAddress(v4("10.0.0.1")));

    test::TempDir dir;
    const QString resolv = dir.file(QStringLiteral("resolv.conf"));
    const QString upstream = dir.file(QStringLiteral("upstream.conf"));
    auto write = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    write(resolv, "nameserver 10.0.0.1\n");
    write(upstream, "nameserver 192.0.2.53\n");
    SystemResolvers resolvers(QFile::encodeName(resolv), QFile::encodeName(upstream));
    const auto t0 = SystemResolvers::Clock::now();
    EXPECT_TRUE(resolvers.refresh(t0));
    EXPECT_EQ(resolvers.servers(), (std::vector<std::array<std::uint8_t, 16>>{v4("10.0.0.1")}))
        << "the upstream of a local resolver only counts when the system asks one";

    // A local stub: its upstream servers count too. Changes are seen at the next look, a second later.
    write(resolv, "nameserver 127.0.0.53\noptions edns0 trust-ad\n");
    EXPECT_FALSE(resolvers.refresh(t0 + 500ms));
    EXPECT_TRUE(resolvers.refresh(t0 + 1s));
    EXPECT_EQ(resolvers.servers(), (std::vector<std::array<std::uint8_t, 16>>{v4("127.0.0.53"), v4("192.0.2.53")}));
    EXPECT_FALSE(resolvers.refresh(t0 + 2s)) << "unchanged files";
    write(upstream, "nameserver 192.0.2.54\n");
    EXPECT_TRUE(resolvers.refresh(t0 + 3s));
    EXPECT_EQ(resolvers.servers(), (std::vector<std::array<std::uint8_t, 16>>{v4("127.0.0.53"), v4("192.0.2.54")}));
    QFile::remove(resolv);
    EXPECT_TRUE(resolvers.refresh(t0 + 4s));
    EXPECT_EQ(resolvers.servers(), (std::vector<std::array<std::uint8_t, 16>>{v4("127.0.0.1"), v4("192.0.2.54")}))
        << "without a nameserver line the resolver library asks 127.0.0.1";
}

TEST(DnsMessageTest, MalformedMessagesDoNotRead)
{
    const QByteArray good = message(1, true, "a.example", {record(u16(0xc00c), 1, 60, v4Data("192.0.2.1"))});
    ASSERT_TRUE(parse(good));
    QByteArray loop = good;
    loop.replace(loop.size() - 16, 2, u16(0xc000 | (loop.size() - 16)));  // the answer's name points at itself
    QByteArray tooLong = u16(1) + u16(0x8180) + u16(1) + u16(0) + u16(0) + u16(0);
    for (int i = 0; i < 5; ++i) tooLong += char(63) + QByteArray(63, 'a');
    tooLong += '\0' + u16(1) + u16(1);
    const std::pair<const char*, QByteArray> cases[] = {
        {"shorter than a header", good.left(11)},
        {"question cut short", good.left(20)},
        {"record data cut short", good.left(good.size() - 1)},
        {"compression loop", loop},
        {"pointer past the end", good.left(good.size() - 16) + u16(0xcfff) + good.right(14)},
        {"name over 255 bytes", tooLong},
    };
    for (const auto& [name, bytes] : cases) EXPECT_FALSE(parse(bytes)) << name;

    // Odd bytes in a label are escaped, so that a name cannot pass for another.
    const QByteArray label = u16(1) + u16(0x0100) + u16(1) + u16(0) + u16(0) + u16(0) +
                             QByteArray("\x05"
                                        "a.b\x01Z",
                                        6) +
                             '\0' + u16(1) + u16(1);
    const std::optional<DnsMessage> escaped = parse(label);
    ASSERT_TRUE(escaped);
    EXPECT_EQ(escaped->question, QStringLiteral("a\\.b\\001z"));
}

}  // namespace
}  // namespace tc::filter
