#include "network/worker/network_parsers.h"
#include "network/worker/nettop_lsof_arp_ndp_parsers.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

namespace tc {
namespace {

QString lines(std::initializer_list<const char*> parts)
{
    QStringList out;
    for (const char* p : parts) out << QString::fromUtf8(p);
    return out.join(QLatin1Char('\n'));
}

TEST(NetworkParsersTest, NettopCounters)
{
    const auto out =
        parseNettopOutput(lines({",bytes_in,bytes_out,", "kernel_task.0,10,20,", "my.tool.812,5,6,", "noid,1,2,",
                                 "bad.x1,1,2,", "counter.5,abc,+7,", "short.9,1", "dup.3,1,1,", "dup.3,9,8,", ""}));
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out.at(0).name, "kernel_task");
    EXPECT_EQ(out.at(0).bytesIn, 10);
    EXPECT_EQ(out.at(812).name, "my.tool");
    EXPECT_EQ(out.at(812).bytesOut, 6);
    EXPECT_EQ(out.at(5).bytesIn, 0);  // not a number reads as 0
    EXPECT_EQ(out.at(5).bytesOut, 7);
    EXPECT_EQ(out.at(3).bytesIn, 9);  // the later line wins
}

TEST(NetworkParsersTest, LsofConnections)
{
    const auto out = parseLsofOutput(lines({
        "COMMAND PID USER FD TYPE DEVICE SIZE/OFF NODE NAME",
        "nginx 90 me 6u IPv4 0x1 0t0 TCP *:443 (LISTEN)",
        "tool 812 me 7u IPv4 0x2 0t0 TCP 10.0.0.5:600->203.0.113.7:443 (ESTABLISHED)",
        "tool 812 me 8u IPv4 0x3 0t0 TCP 10.0.0.5:601->127.0.0.1:80 (ESTABLISHED)",
        "tool 812 me 9u IPv6 0x4 0t0 TCP [fe80::1]:5->[fe80::2]:6 (ESTABLISHED)",
        "tool 812 me 9u IPv6 0x4 0t0 TCP [2001:db8::1]:5->[2001:db8::2]:8443 (ESTABLISHED)",
        "tool 812 me 9u IPv4 0x4 0t0 UDP 10.0.0.5:5->198.51.100.1",
        "tool x me 9u IPv4 0x4 0t0 TCP 10.0.0.5:5->198.51.100.2:1 (ESTABLISHED)",
        "short 1 me 9u IPv4 0x4 TCP 10.0.0.5:5->198.51.100.3:1",
    }));
    ASSERT_EQ(out.size(), 1u);
    const auto& list = out.at(812);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].remoteHost, "203.0.113.7");
    EXPECT_EQ(list[0].remotePort, 443);
    EXPECT_EQ(list[1].remoteHost, "2001:db8::2");
    EXPECT_EQ(list[1].remotePort, 8443);
    EXPECT_EQ(list[2].remoteHost, "198.51.100.1");
    EXPECT_EQ(list[2].remotePort, 0);
}

TEST(NetworkParsersTest, MacArpAndNdpTables)
{
    const auto arp = parseArpOutput(lines({
        "? (192.168.1.1) at 0:11:22:33:44:55 on en0 ifscope [ethernet]",
        "printer.local (192.168.1.20) at aa:bb:cc:dd:ee:ff on en0 ifscope [ethernet]",
        "? (192.168.1.30) at (incomplete) on en0 ifscope [ethernet]",
        "? (224.0.0.251) at 1:0:5e:0:0:fb on en0 ifscope permanent [ethernet]",
        "? (255.255.255.255) at ff:ff:ff:ff:ff:ff on en0 ifscope [ethernet]",
        "? (192.168.1.255) at ff:ff:ff:ff:ff:ff on en0 ifscope [ethernet]",
        "odd ) line ( at x on en0",
    }));
    ASSERT_EQ(arp.size(), 3u);
    EXPECT_EQ(arp[0].ipAddress, "192.168.1.1");
    EXPECT_EQ(arp[0].macAddress, "0:11:22:33:44:55");
    EXPECT_FALSE(arp[0].hostname);
    EXPECT_EQ(arp[0].interface, "en0");
    EXPECT_EQ(arp[1].hostname, QStringLiteral("printer.local"));
    EXPECT_EQ(arp[2].ipAddress, "192.168.1.255");

    const auto ndp = parseNdpOutput(lines({
        "Neighbor                        Linklayer Address  Netif Expire    St Flgs Prbs",
        "2001:db8::5                     0:1b:63:a:b:c      en0 23h59m58s S  R",
        "fe80::1%en0                     0:1b:63:a:b:c      en0 permanent R",
        "fe80::2%lo0                     0:0:0:0:0:1        lo0 permanent R",
        "fe80::3%utun0                   0:0:0:0:0:2        utun0 permanent R",
        "ff02::1%en0                     33:33:0:0:0:1      en0 permanent R",
        "2001:db8::9                     (incomplete)       en0 expired   N",
    }));
    ASSERT_EQ(ndp.size(), 2u);
    EXPECT_EQ(ndp[0].mac, "00:1b:63:0a:0b:0c");
    EXPECT_EQ(ndp[1].ipv6, "fe80::1");
    EXPECT_EQ(parseGatewayOutput(QStringLiteral("  192.168.1.1\n")), QStringLiteral("192.168.1.1"));
    EXPECT_FALSE(parseGatewayOutput(QStringLiteral(" \n")));
}

TEST(NetworkParsersTest, LinuxProcNetFiles)
{
    const QString arp = lines({
        "IP address       HW type     Flags       HW address            Mask     Device",
        "192.168.1.1      0x1         0x2         00:11:22:33:44:55     *        eth0",
        "192.168.1.7      0x1         0x0         00:00:00:00:00:00     *        eth0",
        "192.168.1.8      0x1         0x2         66:77:88:99:aa:bb     *        docker0",
        "10.9.0.2         0x1         0x2         66:77:88:99:aa:cc     *        veth1",
        "224.0.0.251      0x1         0x2         01:00:5e:00:00:fb     *        eth0",
    });
    const auto devices = parseProcNetArp(arp, defaultInterfaceExclusions());
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].ipAddress, "192.168.1.1");
    EXPECT_EQ(devices[0].interface, "eth0");
    // A caller that allows veth links (the namespace tests) sees that neighbour too.
    EXPECT_EQ(parseProcNetArp(arp, {QStringLiteral("docker")}).size(), 2u);

    const QString route = lines({
        "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT",
        "wlan0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0",
        "eth0\t00000000\t FE01A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0",
        "eth0\t0001A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0",
    });
    const auto best = parseDefaultRoute(route);
    ASSERT_TRUE(best);
    EXPECT_EQ(best->interface, "eth0");
    EXPECT_EQ(best->gateway, "192.168.1.254");
    EXPECT_FALSE(
        parseProcNetRoute(lines({"Iface\tDestination", "eth0\t0001A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF"})));

    const auto neigh = parseIpNeighShow(lines({
                                            "fe80::1 dev eth0 lladdr 00:11:22:33:44:55 router REACHABLE",
                                            "2001:db8::5 dev eth0 lladdr 00:1B:63:0A:0B:0C STALE",
                                            "fe80::9 dev eth0  INCOMPLETE",
                                            "fe80::a dev eth0 lladdr 00:11:22:33:44:66 FAILED",
                                            "fe80::b dev lo lladdr 00:00:00:00:00:00 NOARP",
                                            "fe80::c dev tun0 lladdr 00:11:22:33:44:77 STALE",
                                            "ff02::1 dev eth0 lladdr 33:33:00:00:00:01 NOARP",
                                        }),
                                        defaultInterfaceExclusions());
    ASSERT_EQ(neigh.size(), 2u);
    EXPECT_EQ(neigh[1].mac, "00:1b:63:0a:0b:0c");
    EXPECT_EQ(neigh[1].interface, "eth0");
}

TEST(NetworkParsersTest, AddressHelpers)
{
    EXPECT_EQ(normalizeMAC(QStringLiteral("0:1b:63:a:b:c")), "00:1b:63:0a:0b:0c");
    EXPECT_EQ(normalizeMAC(QStringLiteral("AA:BB:CC:DD:EE:FF")), "aa:bb:cc:dd:ee:ff");
    EXPECT_EQ(normalizeMAC(QStringLiteral("zz:100:1")), "00:00:01");

    auto dev = [](const char* ip) {
        LANDevice d;
        d.ipAddress = QString::fromLatin1(ip);
        return d;
    };
    EXPECT_TRUE(ipAddressPrecedes(dev("192.168.1.9"), dev("192.168.1.10")));
    EXPECT_FALSE(ipAddressPrecedes(dev("192.168.1.10"), dev("192.168.1.9")));
    EXPECT_FALSE(ipAddressPrecedes(dev("192.168.1"), dev("192.168.1.9")));

    in_addr a{};
    ::inet_pton(AF_INET, "10.1.2.3", &a);
    EXPECT_EQ(dottedIPv4(a), "10.1.2.3");

    const std::pair<const char*, int> masks[] = {{"255.255.255.0", 24}, {"255.255.252.0", 22}, {"", 24},
                                                 {"255.0.255.0", 16},   {"255.255.256.0", 24}, {"255.255.255.255", 32}};
    for (const auto& [mask, bits] : masks) EXPECT_EQ(netmaskPrefixLength(QString::fromLatin1(mask)), bits) << mask;
    EXPECT_EQ(parseIPv4(QStringLiteral("10.0.5.9")), (10u << 24) | (5u << 8) | 9u);
    EXPECT_FALSE(parseIPv4(QStringLiteral("10.0.5.256")));
    EXPECT_FALSE(parseIPv4(QStringLiteral("10.0.5")));
    EXPECT_FALSE(parseIPv4(QStringLiteral("fe80::1")));
}

TEST(NetworkParsersTest, SweepTargets)
{
    struct Case {
        const char* ip;
        int prefix;
        qsizetype count;
        const char* first;
        const char* last;
    };
    const Case cases[] = {
        {"192.168.1.23", 24, 254, "192.168.1.1", "192.168.1.254"},
        {"10.0.5.9", 22, 1022, "10.0.4.1", "10.0.7.254"},
        {"10.0.5.9", 21, 254, "10.0.5.1", "10.0.5.254"},  // too large: the own /24
        {"10.0.0.6", 30, 2, "10.0.0.5", "10.0.0.6"},
        {"10.0.0.6", 32, 254, "10.0.0.1", "10.0.0.254"},
        {"10.0.0.6", 31, 254, "10.0.0.1", "10.0.0.254"},
    };
    for (const Case& c : cases) {
        const QStringList t = sweepTargets(QString::fromLatin1(c.ip), c.prefix, 1024);
        ASSERT_EQ(t.size(), c.count) << c.ip << "/" << c.prefix;
        EXPECT_EQ(t.first(), QString::fromLatin1(c.first));
        EXPECT_EQ(t.last(), QString::fromLatin1(c.last));
    }
    EXPECT_TRUE(sweepTargets(QStringLiteral("not an address"), 24, 1024).isEmpty());
    EXPECT_TRUE(sweepTargets(QStringLiteral("192.168.1.23"), 24, 1024).contains(QStringLiteral("192.168.1.23")));
}

}  // namespace
}  // namespace tc
