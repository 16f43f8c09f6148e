#include "filter-extension/daemon/kernel_flow_owners.h"
#include "tests/support/flow_keys.h"
#include "tests/support/test_support.h"

#include <QFile>

#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <climits>
#include <cstring>
#include <map>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tc::filter {
namespace {

// The kernel's records, set by hand.
class FixedRecords : public OwnerRecords {
public:
    std::optional<tc_flow> flow(const tc_flow_key& key) override
    {
        const auto it = flows.find(bytesOf(key));
        if (it == flows.end()) return std::nullopt;
        return it->second;
    }
    std::optional<tc_socket> socket(std::uint64_t cookie) override
    {
        const auto it = sockets.find(cookie);
        if (it == sockets.end()) return std::nullopt;
        return it->second;
    }
    std::optional<std::uint64_t> cookieOfInode(std::uint64_t inode) override
    {
        const auto it = inodes.find(inode);
        if (it == inodes.end()) return std::nullopt;
        return it->second;
    }
    std::optional<QString> executableName(std::uint32_t dev, std::uint64_t ino) override
    {
        ++nameReads;
        if (dev != 1) return std::nullopt;
        const auto it = names.find(ino);
        if (it == names.end()) return std::nullopt;
        return it->second;
    }

    static QByteArray bytesOf(const tc_flow_key& key)
    {
        return QByteArray(reinterpret_cast<const char*>(&key), sizeof key);
    }
    // A process running the executable `name` (its inode is its first letter).
    tc_process process(char name, std::uint32_t tgid = 0)
    {
        names[std::uint64_t(name)] = QString(QLatin1Char(name));
        tc_process p{};
        p.tgid = tgid ? tgid : std::uint32_t(name);
        p.exe_dev = 1;
        p.exe_ino = std::uint64_t(name);
        return p;
    }
    void addFlow(const FlowKey& key, std::uint64_t cookie, std::vector<tc_process> holders)
    {
        tc_flow f{};
        f.cookie = cookie;
        f.count = std::uint32_t(holders.size());
        std::copy(holders.begin(), holders.end(), f.holders);
        flows[bytesOf(recordKeyOf(key))] = f;
    }
    void addSocket(std::uint64_t cookie, std::vector<tc_process> holders, std::uint32_t caller)
    {
        tc_socket s{};
        s.count = std::uint32_t(holders.size());
        s.caller = caller;
        std::copy(holders.begin(), holders.end(), s.holders);
        sockets[cookie] = s;
    }

    std::map<QByteArray, tc_flow> flows;
    std::map<std::uint64_t, tc_socket> sockets;
    std::map<std::uint64_t, std::uint64_t> inodes;
    std::map<std::uint64_t, QString> names;
    int nameReads = 0;
};

std::vector<QString> nameList(std::initializer_list<const char*> list)
{
    std::vector<QString> out;
    for (const char* n : list) out.push_back(QString::fromLatin1(n));
    return out;
}

// A UDP socket of this process on loopback, sending to a port nobody listens on; its flow.
struct LiveSocket {
    int fd = -1;
    FlowKey key;
    std::uint64_t cookie = 0;
    LiveSocket(bool connected)
    {
        fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(9);
        inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        if (connected) {
            EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
            EXPECT_EQ(send(fd, "x", 1, 0), 1);
        } else {
            EXPECT_EQ(sendto(fd, "x", 1, 0, reinterpret_cast<sockaddr*>(&to), sizeof to), 1);
        }
        sockaddr_in local{};
        socklen_t len = sizeof local;
        getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len);
        key = test::udpFlowKey(AF_INET, "127.0.0.1", ntohs(local.sin_port), "127.0.0.1", 9);
        len = sizeof cookie;
        getsockopt(fd, SOL_SOCKET, SO_COOKIE, &cookie, &len);
    }
    ~LiveSocket() { ::close(fd); }
};

QString thisExecutable()
{
    char path[PATH_MAX + 1] = {};
    EXPECT_GT(readlink("/proc/self/exe", path, PATH_MAX), 0);
    return QFile::decodeName(path);
}

class KernelFlowOwnersTest : public ::testing::Test {
protected:
    FixedRecords records;
    ProcFlowOwnerLookup fallback;
    KernelFlowOwnerLookup lookup{records, fallback};
    // An address nothing on this machine sends from or to.
    FlowKey nobodys = test::udpFlowKey(AF_INET, "198.18.77.2", 40001, "198.18.77.1", 53);
};

TEST_F(KernelFlowOwnersTest, TheCallsRecordNamesTheCallerThenTheSocketsOtherHolders)
{
    const tc_process creator = records.process('c'), caller = records.process('a'), later = records.process('l');
    records.addFlow(nobodys, 7, {caller, creator});
    records.addSocket(7, {creator, caller, later}, 1);
    EXPECT_EQ(lookup.ownersOf(nobodys, {}).executables, nameList({"a", "c", "l"}));

    // Each executable's name is read once, however many records name its process.
    EXPECT_EQ(records.nameReads, 3);

    // A holder whose executable the records no longer name is left out.
    records.names.erase(std::uint64_t('l'));
    EXPECT_EQ(lookup.ownersOf(nobodys, {}).executables, nameList({"a", "c"}));
}

TEST_F(KernelFlowOwnersTest, ARecordOfAClosedSocketStandsUnlessAnotherSocketSendsTheFlow)
{
    // Sent just before the socket closed: only the record tells who.
    records.addFlow(nobodys, 8, {records.process('a')});
    EXPECT_EQ(lookup.ownersOf(nobodys, {}).executables, nameList({"a"}));

    // The record is an older flow's: a socket of this process sends the same flow now (a connected UDP socket,
    // whose flow no call recorded). The socket tables find it; the records do not know it: /proc tells.
    const LiveSocket live(true);
    records.addFlow(live.key, 9, {records.process('s')});
    EXPECT_EQ(lookup.ownersOf(live.key, {}).executables, std::vector<QString>{thisExecutable()});
    // The records know the live socket by its cookie: its holders, the latest caller first.
    ASSERT_NE(live.cookie, 0u);
    records.addSocket(live.cookie, {records.process('c'), records.process('d')}, 1);
    EXPECT_EQ(lookup.ownersOf(live.key, {}).executables, nameList({"d", "c"}));
}

TEST_F(KernelFlowOwnersTest, ACallsRecordCountsWhileItsSocketIsOpenThoughTheSocketsRecordWasForgotten)
{
    // The socket's own record went (a full map forgets the oldest); the flow's record names the process that sent
    // on it, and the socket is open: that process is judged too, with the holders /proc finds.
    const LiveSocket live(false);
    ASSERT_NE(live.cookie, 0u);
    records.addFlow(live.key, live.cookie, {records.process('b')});
    EXPECT_EQ(lookup.ownersOf(live.key, {}).executables, (std::vector<QString>{QStringLiteral("b"), thisExecutable()}));
}

TEST_F(KernelFlowOwnersTest, AFlowWithoutRecordIsFoundByItsSocketsCookie)
{
    const LiveSocket live(true);
    records.addSocket(live.cookie, {records.process('c'), records.process('d')}, 0);
    EXPECT_EQ(lookup.ownersOf(live.key, {}).executables, nameList({"c", "d"}));
    EXPECT_FALSE(lookup.ownersOf(nobodys, {}).known()) << "no record, no socket";
}

TEST_F(KernelFlowOwnersTest, PingAndRawSocketsAreFoundByTheirInode)
{
    test::TempDir procNet;
    QFile icmp(procNet.file(QStringLiteral("icmp")));
    ASSERT_TRUE(icmp.open(QIODevice::WriteOnly));
    icmp.write("   sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
               "  1: 00000000:1234 00000000:0000 07 00000000:00000000 00:00000000 00000000  1000 0 11 2 0 0\n");
    icmp.close();
    ProcFlowOwnerLookup tables(QFile::encodeName(procNet.path()));
    KernelFlowOwnerLookup pings(records, tables);
    FlowKey echo = nobodys;
    echo.protocol = IPPROTO_ICMP;
    echo.sourcePort = 0x1234;
    echo.destinationPort = 0;
    PacketInfo info;
    info.socketUid = 1000;
    records.inodes[11] = 30;
    records.addSocket(30, {records.process('p'), records.process('q')}, 1);
    EXPECT_EQ(pings.ownersOf(echo, info).executables, nameList({"q", "p"}));
    records.inodes.clear();
    EXPECT_FALSE(pings.ownersOf(echo, info).known()) << "not in the records, and no process holds inode 11";
}

}  // namespace
}  // namespace tc::filter
