#pragma once

// Where the network worker's passes get their raw facts: the kernel (sock_diag netlink, /proc, getifaddrs) and
// "ip -6 neigh". Tests use fakes.

#include "lan/bonjour_browser.h"
#include "network/worker/network_parsers.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

struct ifaddrs;

namespace tc {

class NetworkShell;

// Per-process counters and connected sockets. Neither counts traffic that never leaves the machine (to a
// loopback address or to one of the machine's own addresses).
class ConnectionSource {
public:
    virtual ~ConnectionSource();
    virtual std::map<qint32, ProcessBytes> sampleProcessBytes() = 0;
    // Remote ends of the connected sockets, per process, loopback and link-local remotes left out.
    virtual std::map<qint32, std::vector<ConnectionInfo>> listConnections() = 0;
};

// The neighbour tables, the local addresses and the default route.
class NeighbourSource {
public:
    virtual ~NeighbourSource();
    virtual std::vector<LocalInterface> localInterfaces() = 0;
    // Interface names whose address is the machine's own, in order of preference (before the first entry).
    virtual QStringList preferredInterfaces() = 0;
    virtual std::optional<QString> defaultGateway() = 0;
    // IPv4 neighbours with ipAddress, macAddress (as printed), hostname and interface; unsorted.
    virtual std::vector<LANDevice> ipv4Neighbours() = 0;
    virtual std::vector<NDPEntry> ipv6Neighbours() = 0;
};

// What is already known about neighbours, and the lookups the LAN pass starts without waiting.
class LanEnrichment {
public:
    virtual ~LanEnrichment();
    virtual std::optional<BonjourBrowser::Info> bonjourInfo(const QString& ipAddress) = 0;
    virtual std::optional<QString> cachedReverseName(const QString& address) = 0;
    // Starts port probes of the hosts; returns at once.
    virtual void probeHosts(const QStringList& hosts, double timeoutSeconds) = 0;
    // Starts reverse lookups of the addresses (12 at a time, 1 s each) on a background thread; returns at once.
    virtual void resolveNames(const QStringList& addresses) = 0;
};

// The process-wide Bonjour browser, port scanner and reverse-DNS resolver.
class SystemLanEnrichment : public LanEnrichment {
public:
    std::optional<BonjourBrowser::Info> bonjourInfo(const QString& ipAddress) override;
    std::optional<QString> cachedReverseName(const QString& address) override;
    void probeHosts(const QStringList& hosts, double timeoutSeconds) override;
    void resolveNames(const QStringList& addresses) override;
};

// --- Linux ---------------------------------------------------------------------------------------------

// One inet socket as the kernel's socket table reports it.
struct KernelSocket {
    quint64 inode = 0;
    bool tcp = true;
    bool connected = false;  // TCP established, or UDP with a remote end
    QString remoteHost;      // IPv4-mapped IPv6 remotes are written as IPv4
    qint64 remotePort = 0;
    quint64 bytesReceived = 0;  // TCP only (tcpi_bytes_received)
    quint64 bytesAcked = 0;     // TCP only (tcpi_bytes_acked)
};

// TCP and UDP sockets of both families through NETLINK_SOCK_DIAG (INET_DIAG_INFO for the TCP counters).
std::vector<KernelSocket> dumpKernelSockets();

// The remote text as the pass keys it: "::ffff:a.b.c.d" becomes "a.b.c.d".
QString unmapIPv4(const QString& address);
// Remotes the pass leaves out: loopback ("127.", "::1"), link-local ("fe80") and unspecified addresses.
bool isSkippedRemote(const QString& host);
// A loopback address: 127.0.0.0/8, ::1, or 127.0.0.0/8 in IPv4-mapped form.
bool isLoopbackAddress(const QString& host);
// The addresses of the machine's interfaces (loopback included) as the socket table writes them.
QSet<QString> machineAddresses();
// Traffic of a socket that stays on the machine: its remote end is a loopback address or one of `own`.
bool staysOnMachine(const KernelSocket& socket, const QSet<QString>& own);

// Counters summed per process over the sockets its descriptors hold (/proc/<pid>/fd, only the user's own
// processes are readable), leaving out sockets whose traffic stays on the machine; name from
// /proc/<pid>/comm. Socket counters vanish when sockets close, so a process's sum can go down.
class LinuxConnectionSource : public ConnectionSource {
public:
    using SocketDump = std::function<std::vector<KernelSocket>()>;
    using OwnAddresses = std::function<QSet<QString>()>;
    explicit LinuxConnectionSource(QString procRoot = QStringLiteral("/proc"), SocketDump dump = dumpKernelSockets,
                                   OwnAddresses own = machineAddresses)
        : procRoot_(std::move(procRoot)), dump_(std::move(dump)), own_(std::move(own))
    {}
    std::map<qint32, ProcessBytes> sampleProcessBytes() override;
    std::map<qint32, std::vector<ConnectionInfo>> listConnections() override;

private:
    // Socket inodes per readable process.
    std::map<qint32, std::vector<quint64>> socketInodes() const;
    QString procRoot_;
    SocketDump dump_;
    OwnAddresses own_;
};

// Interfaces through getifaddrs (up, running, not loopback, not excluded, no 169.254/127 addresses), the
// default route and ARP table from /proc/net, IPv6 neighbours from "ip -6 neigh show".
class LinuxNeighbourSource : public NeighbourSource {
public:
    LinuxNeighbourSource(std::shared_ptr<NetworkShell> shell, QStringList exclusions = defaultInterfaceExclusions(),
                         QString procNetRoot = QStringLiteral("/proc/thread-self/net"))
        : shell_(std::move(shell)), exclusions_(std::move(exclusions)), procNet_(std::move(procNetRoot))
    {}
    std::vector<LocalInterface> localInterfaces() override;
    QStringList preferredInterfaces() override;
    std::optional<QString> defaultGateway() override;
    std::vector<LANDevice> ipv4Neighbours() override;
    std::vector<NDPEntry> ipv6Neighbours() override;

private:
    std::shared_ptr<NetworkShell> shell_;
    QStringList exclusions_;
    QString procNet_;
};

// The interfaces of an interface-address list that qualify: up and running, not loopback, IPv4, the name
// not excluded, the address not 169.254.* or 127.*.
std::vector<LocalInterface> qualifyingInterfaces(const ::ifaddrs* list, const QStringList& exclusions);

}  // namespace tc
