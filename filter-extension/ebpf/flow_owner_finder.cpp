#include "filter-extension/ebpf/flow_owner_finder.h"

#include "filter-extension/daemon/filter_log.h"
#include "filter-extension/daemon/unified_cgroup.h"

#include "flow_owner.skel.h"

#include <QFile>

#include <bpf/bpf.h>
#include <bpf/libbpf.h>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <initializer_list>
#include <sys/socket.h>
#include <unistd.h>

#ifndef SO_NETNS_COOKIE
#define SO_NETNS_COOKIE 71
#endif

namespace tc::filter {

namespace {

// libbpf's own messages (the verifier's reasons among them) go to the debug log.
int libbpfMessage(enum libbpf_print_level level, const char* format, va_list args)
{
    if (level == LIBBPF_DEBUG || !logEnabled(LogLevel::debug)) return 0;
    char line[1024];
    const int n = std::vsnprintf(line, sizeof line, format, args);
    if (n > 0) writeLog(LogLevel::debug, "filter", QString::fromLocal8Bit(line).trimmed());
    return n;
}

QString errnoText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

}  // namespace

std::uint64_t currentNetnsCookie()
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return 0;
    std::uint64_t cookie = 0;
    socklen_t len = sizeof cookie;
    if (getsockopt(fd, SOL_SOCKET, SO_NETNS_COOKIE, &cookie, &len) != 0) cookie = 0;
    ::close(fd);
    return cookie;
}

KernelOwnerMaps::~KernelOwnerMaps()
{
    for (bpf_link* link : links_) bpf_link__destroy(link);
    if (skeleton_) flow_owner_bpf__destroy(skeleton_);
}

std::unique_ptr<KernelOwnerMaps> KernelOwnerMaps::attach(int cgroupFd, std::uint64_t netnsCookie, QString* error)
{
    libbpf_set_print(libbpfMessage);
    std::unique_ptr<KernelOwnerMaps> maps(new KernelOwnerMaps);
    maps->skeleton_ = flow_owner_bpf__open();
    if (!maps->skeleton_) {
        *error = QStringLiteral("opening: %1").arg(errnoText(errno));
        return nullptr;
    }
    maps->skeleton_->rodata->tc_netns_cookie = netnsCookie;
    if (const int rc = flow_owner_bpf__load(maps->skeleton_); rc != 0) {
        *error = QStringLiteral("loading: %1").arg(errnoText(-rc));
        return nullptr;
    }
    auto& p = maps->skeleton_->progs;
    for (bpf_program* program : {p.tc_sock_create, p.tc_sock_release, p.tc_connect4, p.tc_connect6, p.tc_sendmsg4,
                                 p.tc_sendmsg6, p.tc_sockops}) {
        bpf_link* link = bpf_program__attach_cgroup(program, cgroupFd);
        if (!link) {
            *error = QStringLiteral("attaching %1: %2")
                         .arg(QString::fromLatin1(bpf_program__name(program)), errnoText(errno));
            return nullptr;
        }
        maps->links_.push_back(link);
    }
    auto& m = maps->skeleton_->maps;
    maps->flows_ = bpf_map__fd(m.flows);
    maps->sockets_ = bpf_map__fd(m.sockets);
    maps->inodes_ = bpf_map__fd(m.socket_inodes);
    maps->executables_ = bpf_map__fd(m.executables);
    return maps;
}

std::optional<tc_flow> KernelOwnerMaps::flow(const tc_flow_key& key)
{
    tc_flow value{};
    if (bpf_map_lookup_elem(flows_, &key, &value) != 0) return std::nullopt;
    return value;
}

std::optional<tc_socket> KernelOwnerMaps::socket(std::uint64_t cookie)
{
    tc_socket value{};
    if (bpf_map_lookup_elem(sockets_, &cookie, &value) != 0) return std::nullopt;
    return value;
}

std::optional<std::uint64_t> KernelOwnerMaps::cookieOfInode(std::uint64_t inode)
{
    std::uint64_t cookie = 0;
    if (bpf_map_lookup_elem(inodes_, &inode, &cookie) != 0) return std::nullopt;
    return cookie;
}

std::optional<QString> KernelOwnerMaps::executableName(std::uint32_t dev, std::uint64_t ino)
{
    tc_executable_key key{};
    key.ino = ino;
    key.dev = dev;
    tc_executable value{};
    if (bpf_map_lookup_elem(executables_, &key, &value) != 0) return std::nullopt;
    value.name[sizeof value.name - 1] = '\0';
    if (value.name[0] == '\0') return std::nullopt;  // made, its name not filled in yet
    return QFile::decodeName(QByteArray(value.name));
}

FlowOwnerFinder::FlowOwnerFinder(const Options& options)
{
    QString why;
    if (options.refuseKernelPart) {
        why = QStringLiteral("refused on request (--refuse-bpf)");
    } else {
        QFile mountinfo(QFile::decodeName(options.mountinfoPath));
        const QByteArray mounts = mountinfo.open(QIODevice::ReadOnly) ? mountinfo.readAll() : QByteArray();
        if (const std::optional<UnifiedCgroupRoot> root = openUnifiedCgroupRoot(mounts, options.scratchFolder, &why)) {
            maps_ = KernelOwnerMaps::attach(root->fd, currentNetnsCookie(), &why);
            ::close(root->fd);
            if (maps_) {
                kernel_ = std::make_unique<KernelFlowOwnerLookup>(*maps_, proc_);
                writeLog(LogLevel::info, "filter",
                         QStringLiteral("flows' programs come from the kernel's socket records (unified cgroup "
                                        "hierarchy: %1)")
                             .arg(root->where));
                return;
            }
        }
    }
    writeLog(LogLevel::warning, "filter",
             QStringLiteral("the kernel's socket records are not available (%1): flows' programs are looked up "
                            "in /proc")
                 .arg(why));
}

FlowOwnerFinder::~FlowOwnerFinder() = default;

FlowOwners FlowOwnerFinder::ownersOf(const FlowKey& key, const PacketInfo& info)
{
    return kernel_ ? kernel_->ownersOf(key, info) : proc_.ownersOf(key, info);
}

}  // namespace tc::filter
