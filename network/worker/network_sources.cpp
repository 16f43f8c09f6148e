#include "network/worker/network_sources.h"

#include "platform/path_text.h"
#include "core/small_file.h"
#include "lan/port_scanner.h"
#include "lan/reverse_dns.h"
#include "network/worker/network_shell.h"
#include "platform/sock_diag.h"
#include "platform/thread_pool.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstring>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/inet_diag.h>
#include <linux/rtnetlink.h>
#include <linux/tcp.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tc {

ConnectionSource::~ConnectionSource() = default;
NeighbourSource::~NeighbourSource() = default;
LanEnrichment::~LanEnrichment() = default;

// --- system enrichment ---------------------------------------------------------------------------------

std::optional<BonjourBrowser::Info> SystemLanEnrichment::bonjourInfo(const QString& ipAddress)
{
    return BonjourBrowser::shared().info(ipAddress);
}

std::optional<QString> SystemLanEnrichment::cachedReverseName(const QString& address)
{
    return cachedReverseDNSName(address);
}

void SystemLanEnrichment::probeHosts(const QStringList& hosts, double timeoutSeconds)
{
    PortScanner::shared().probeHost(hosts, timeoutSeconds);
}

void SystemLanEnrichment::resolveNames(const QStringList& addresses)
{
    // A background thread of the pool waits for the batch; the resolver's in-flight set keeps an address
    // whose lookup still hangs from being asked again by a later batch.
    dispatchGlobal(QoS::utility, [addresses] { PortScanner::resolveNames(addresses, 12, 1.0); });
}

// --- interfaces ------------------------------------------------------------------------------------------

std::vector<LocalInterface> qualifyingInterfaces(const ::ifaddrs* list, const QStringList& exclusions)
{
    std::vector<LocalInterface> out;
    for (const ::ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        const unsigned flags = entry->ifa_flags;
        if (!(flags & IFF_UP) || !(flags & IFF_RUNNING) || (flags & IFF_LOOPBACK)) continue;
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || !entry->ifa_name) continue;
        const QString name = QString::fromUtf8(entry->ifa_name);
        if (isExcludedInterface(name, otherPlatformLinkKinds()) || isExcludedInterface(name, exclusions)) continue;
        const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        const QString ipv4 = dottedIPv4(address->sin_addr);
        if (ipv4.isEmpty() || ipv4.startsWith(QLatin1String("169.254")) || ipv4.startsWith(QLatin1String("127.")))
            continue;
        QString netmask;
        if (entry->ifa_netmask && entry->ifa_netmask->sa_family == AF_INET)
            netmask = dottedIPv4(reinterpret_cast<const sockaddr_in*>(entry->ifa_netmask)->sin_addr);
        out.push_back(LocalInterface{name, ipv4, netmask});
    }
    return out;
}

// --- Linux -----------------------------------------------------------------------------------------------

QString unmapIPv4(const QString& address)
{
    const QLatin1String prefix("::ffff:");
    if (address.startsWith(prefix, Qt::CaseInsensitive) && address.count(QLatin1Char('.')) == 3)
        return address.mid(prefix.size());
    return address;
}

bool isLoopbackAddress(const QString& host)
{
    const QByteArray text = host.toLatin1();
    unsigned char bytes[16];
    if (::inet_pton(AF_INET, text.constData(), bytes) == 1) return bytes[0] == 127;
    if (::inet_pton(AF_INET6, text.constData(), bytes) != 1) return false;
    static const unsigned char loopback6[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    static const unsigned char mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    return std::memcmp(bytes, loopback6, 16) == 0 || (std::memcmp(bytes, mapped, 12) == 0 && bytes[12] == 127);
}

QSet<QString> machineAddresses()
{
    QSet<QString> out;
    ::ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return out;
    for (const ::ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr) continue;
        char buffer[INET6_ADDRSTRLEN] = {};
        if (entry->ifa_addr->sa_family == AF_INET) {
            const auto* a = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
            if (::inet_ntop(AF_INET, &a->sin_addr, buffer, sizeof buffer)) out.insert(QString::fromLatin1(buffer));
        } else if (entry->ifa_addr->sa_family == AF_INET6) {
            const auto* a = reinterpret_cast<const sockaddr_in6*>(entry->ifa_addr);
            if (::inet_ntop(AF_INET6, &a->sin6_addr, buffer, sizeof buffer))
                out.insert(unmapIPv4(QString::fromLatin1(buffer)));
        }
    }
    ::freeifaddrs(list);
    return out;
}

bool staysOnMachine(const KernelSocket& socket, const QSet<QString>& own)
{
    const QString remote = unmapIPv4(socket.remoteHost);
    return isLoopbackAddress(remote) || own.contains(remote);
}

bool isSkippedRemote(const QString& host)
{
    return host.isEmpty() || host.startsWith(QLatin1String("127.")) || host.startsWith(QLatin1String("::1")) ||
           host.startsWith(QLatin1String("fe80"), Qt::CaseInsensitive) || host == QLatin1String("0.0.0.0") ||
           host == QLatin1String("::");
}

namespace {

constexpr int kTcpEstablished = 1;

QString addressText(int family, const __be32* words)
{
    char buffer[INET6_ADDRSTRLEN] = {};
    if (!::inet_ntop(family, words, buffer, sizeof buffer)) return {};
    return unmapIPv4(QString::fromLatin1(buffer));
}

// One dump of one family and protocol; false when the socket or the request failed.
bool dumpFamily(int family, int protocol, std::vector<KernelSocket>& out)
{
    SockDiag diag;
    if (!diag.open()) return false;
    inet_diag_req_v2 request = SockDiag::request(family, protocol);
    if (protocol == IPPROTO_TCP) request.idiag_ext = 1u << (INET_DIAG_INFO - 1);
    return diag.ask(request, true, [&](const inet_diag_msg& msg, const rtattr* attributes, int attributesLength) {
        KernelSocket socket;
        socket.inode = msg.idiag_inode;
        socket.tcp = protocol == IPPROTO_TCP;
        socket.remoteHost = addressText(family, msg.id.idiag_dst);
        socket.remotePort = ntohs(msg.id.idiag_dport);
        socket.connected = msg.idiag_state == kTcpEstablished && socket.remotePort != 0;
        if (socket.tcp) {
            for (auto* attr = attributes; RTA_OK(attr, attributesLength); attr = RTA_NEXT(attr, attributesLength)) {
                if (attr->rta_type != INET_DIAG_INFO) continue;
                tcp_info info{};
                const size_t available = RTA_PAYLOAD(attr);
                std::memcpy(&info, RTA_DATA(attr), std::min(available, sizeof info));
                if (available >= offsetof(tcp_info, tcpi_bytes_received) + sizeof info.tcpi_bytes_received) {
                    socket.bytesReceived = info.tcpi_bytes_received;
                    socket.bytesAcked = info.tcpi_bytes_acked;
                }
            }
        }
        out.push_back(std::move(socket));
    });
}

}  // namespace

std::vector<KernelSocket> dumpKernelSockets()
{
    std::vector<KernelSocket> out;
    for (int family : {AF_INET, AF_INET6}) {
        for (int protocol : {IPPROTO_TCP, IPPROTO_UDP}) dumpFamily(family, protocol, out);
    }
    return out;
}

std::map<qint32, std::vector<quint64>> LinuxConnectionSource::socketInodes() const
{
    std::map<qint32, std::vector<quint64>> out;
    const QDir proc(procRoot_);
    const QStringList entries = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool ok = false;
        const int pid = entry.toInt(&ok, 10);
        if (!ok || pid <= 0) continue;
        const QDir fdDir(proc.filePath(entry + QStringLiteral("/fd")));
        const QStringList fds = fdDir.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        std::vector<quint64> inodes;
        for (const QString& fd : fds) {
            const QByteArray path = pathBytes(fdDir.filePath(fd));
            char target[128];
            const ssize_t n = ::readlink(path.constData(), target, sizeof target - 1);
            if (n <= 0) continue;
            target[n] = '\0';
            unsigned long long inode = 0;
            if (std::sscanf(target, "socket:[%llu]", &inode) == 1) inodes.push_back(inode);
        }
        if (!inodes.empty()) out[qint32(pid)] = std::move(inodes);
    }
    return out;
}

namespace {

// A process is named by the file of the executable the kernel gives for it (/proc/<pid>/exe), never by the name it
// gives itself (its comm, which prctl(PR_SET_NAME) sets, or its argv). Where the kernel will not show it: "pid <n>".
QString processName(const QString& procRoot, qint32 pid)
{
    const QByteArray link = pathBytes(procRoot + QLatin1Char('/') + QString::number(pid) + QStringLiteral("/exe"));
    char target[4096];
    const ssize_t n = ::readlink(link.constData(), target, sizeof target);
    if (n <= 0 || n >= ssize_t(sizeof target)) return QStringLiteral("pid %1").arg(pid);
    QByteArray path(target, int(n));
    if (path.endsWith(" (deleted)")) path.chop(10);
    const qsizetype slash = path.lastIndexOf('/');
    const QString name = QFile::decodeName(slash < 0 ? path : path.mid(slash + 1));
    return name.isEmpty() ? QStringLiteral("pid %1").arg(pid) : name;
}

// The start time of a process (clock ticks since boot), from /proc/<pid>/stat; none when it cannot be read.
std::optional<quint64> startTime(const QString& procRoot, qint32 pid)
{
    const std::optional<QByteArray> stat =
        readSmallRegularFile(procRoot + QLatin1Char('/') + QString::number(pid) + QStringLiteral("/stat"), 4096);
    if (!stat) return std::nullopt;
    // The name may hold spaces and parentheses: fields count from the last ')'; the start time is field 22.
    const qsizetype close = stat->lastIndexOf(')');
    if (close < 0) return std::nullopt;
    const QList<QByteArray> fields = stat->mid(close + 2).split(' ');
    if (fields.size() < 20) return std::nullopt;
    bool ok = false;
    const quint64 start = fields[19].toULongLong(&ok);
    return ok ? std::optional<quint64>(start) : std::nullopt;
}

qint64 clampedCounter(quint64 sum) { return sum > quint64(INT64_MAX) ? INT64_MAX : qint64(sum); }

}  // namespace

std::map<qint32, ProcessBytes> LinuxConnectionSource::sampleProcessBytes()
{
    // Traffic that stays on the machine (loopback) is no network traffic: such sockets count for nothing.
    std::map<quint64, const KernelSocket*> byInode;
    const std::vector<KernelSocket> sockets = dump_();
    const QSet<QString> own = own_ ? own_() : QSet<QString>{};
    for (const KernelSocket& s : sockets) {
        if (!staysOnMachine(s, own)) byInode[s.inode] = &s;
    }
    // Each socket counts once, for the process that made it: of the processes holding it, the one that has run
    // longest (a socket is inherited or handed on by its maker, and only to processes alive then; the lowest pid
    // on a tie). The others are told it is shared.
    std::map<quint64, std::vector<qint32>> holders;
    const std::map<qint32, std::vector<quint64>> held = socketInodes();
    for (const auto& [pid, inodes] : held)
        for (quint64 inode : inodes)
            if (byInode.count(inode)) {
                std::vector<qint32>& h = holders[inode];
                if (h.empty() || h.back() != pid) h.push_back(pid);  // one entry per process
            }
    std::map<qint32, std::optional<quint64>> starts;
    auto startOf = [&](qint32 pid) {
        const auto it = starts.find(pid);
        return it != starts.end() ? it->second : (starts[pid] = startTime(procRoot_, pid));
    };
    std::map<quint64, qint32> maker;
    for (const auto& [inode, pids] : holders) {
        qint32 first = pids.front();
        for (qint32 pid : pids) {
            const std::optional<quint64> a = startOf(pid), b = startOf(first);
            if (a && (!b || *a < *b)) first = pid;
        }
        maker[inode] = first;
    }
    std::map<qint32, ProcessBytes> out;
    for (const auto& [pid, descriptors] : held) {
        // A socket a process holds under several descriptors is one socket.
        std::vector<quint64> inodes = descriptors;
        std::sort(inodes.begin(), inodes.end());
        inodes.erase(std::unique(inodes.begin(), inodes.end()), inodes.end());
        quint64 in = 0;
        quint64 sent = 0;
        bool any = false;
        int shared = 0;
        for (quint64 inode : inodes) {
            const auto it = byInode.find(inode);
            if (it == byInode.end()) continue;
            if (holders[inode].size() > 1) ++shared;
            if (maker[inode] != pid) continue;
            any = true;
            in = (in + it->second->bytesReceived < in) ? UINT64_MAX : in + it->second->bytesReceived;
            sent = (sent + it->second->bytesAcked < sent) ? UINT64_MAX : sent + it->second->bytesAcked;
        }
        if (!any && shared == 0) continue;
        out[pid] = ProcessBytes{processName(procRoot_, pid), clampedCounter(in), clampedCounter(sent), shared};
    }
    return out;
}

std::map<qint32, std::vector<ConnectionInfo>> LinuxConnectionSource::listConnections()
{
    std::map<quint64, const KernelSocket*> byInode;
    const std::vector<KernelSocket> sockets = dump_();
    const QSet<QString> own = own_ ? own_() : QSet<QString>{};
    for (const KernelSocket& s : sockets) {
        if (!staysOnMachine(s, own)) byInode[s.inode] = &s;
    }
    std::map<qint32, std::vector<ConnectionInfo>> out;
    for (const auto& [pid, inodes] : socketInodes()) {
        for (quint64 inode : inodes) {
            const auto it = byInode.find(inode);
            if (it == byInode.end() || !it->second->connected) continue;
            const QString host = unmapIPv4(it->second->remoteHost);
            if (isSkippedRemote(host)) continue;
            out[pid].push_back(ConnectionInfo{host, it->second->remotePort});
        }
    }
    return out;
}

std::vector<LocalInterface> LinuxNeighbourSource::localInterfaces()
{
    ::ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return {};
    std::vector<LocalInterface> out = qualifyingInterfaces(list, exclusions_);
    ::freeifaddrs(list);
    return out;
}

namespace {

QString readProcText(const QString& path)
{
    const std::optional<QByteArray> bytes = readSmallRegularFile(path, 4 * 1024 * 1024);
    return bytes ? QString::fromUtf8(*bytes) : QString();
}

}  // namespace

QStringList LinuxNeighbourSource::preferredInterfaces()
{
    const std::optional<DefaultRoute> route = parseDefaultRoute(readProcText(procNet_ + QStringLiteral("/route")));
    return route ? QStringList{route->interface} : QStringList{};
}

std::optional<QString> LinuxNeighbourSource::defaultGateway()
{
    return parseProcNetRoute(readProcText(procNet_ + QStringLiteral("/route")));
}

std::vector<LANDevice> LinuxNeighbourSource::ipv4Neighbours()
{
    return parseProcNetArp(readProcText(procNet_ + QStringLiteral("/arp")), exclusions_);
}

std::vector<NDPEntry> LinuxNeighbourSource::ipv6Neighbours()
{
    const std::optional<QString> out = shell_->run(QStringLiteral("ip -6 neigh show 2>/dev/null"), std::nullopt, 3.0);
    return out ? parseIpNeighShow(*out, exclusions_) : std::vector<NDPEntry>{};
}

}  // namespace tc
