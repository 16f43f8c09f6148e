#include "filter-extension/ebpf/flow_owner_finder.h"

#include "filter-extension/daemon/filter_log.h"
#include "filter-extension/daemon/flow_marks.h"
#include "filter-extension/daemon/program_verdicts.h"
#include "filter-extension/daemon/unified_cgroup.h"

#include "flow_owner.skel.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <arpa/inet.h>
#include <bpf/bpf.h>
#include <bpf/libbpf.h>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <dirent.h>
#include <ifaddrs.h>
#include <initializer_list>
#include <iterator>
#include <map>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#ifndef SO_NETNS_COOKIE
#define SO_NETNS_COOKIE 71
#endif
#ifndef SO_COOKIE
#define SO_COOKIE 57
#endif
#ifndef SYS_pidfd_open
#define SYS_pidfd_open 434
#endif
#ifndef SYS_pidfd_getfd
#define SYS_pidfd_getfd 438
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

KernelOwnerMaps::KernelOwnerMaps()
    : refusals_(LogLevel::info, "filter", QStringLiteral("%1 more call(s) refused in the last minute"), 5)
{}

KernelOwnerMaps::~KernelOwnerMaps()
{
    if (events_) ring_buffer__free(events_);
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
    // Programs that start are announced so that they are judged before their first call; without it they are
    // judged at their first socket.
    if (bpf_link* link = bpf_program__attach(p.tc_exec))
        maps->links_.push_back(link);
    else
        writeLog(LogLevel::warning, "filter",
                 QStringLiteral("programs are judged at their first socket, not as they start: %1")
                     .arg(errnoText(errno)));
    auto& m = maps->skeleton_->maps;
    maps->flows_ = bpf_map__fd(m.flows);
    maps->sockets_ = bpf_map__fd(m.sockets);
    maps->inodes_ = bpf_map__fd(m.socket_inodes);
    maps->executables_ = bpf_map__fd(m.executables);
    maps->records_ = bpf_map__fd(m.socket_records);
    maps->blockedMap_ = bpf_map__fd(m.blocked_programs);
    maps->allowedMap_ = bpf_map__fd(m.allowed_programs);
    maps->localMap_ = bpf_map__fd(m.local_addresses);
    maps->judgedMap_ = bpf_map__fd(m.judged_sockets);
    maps->events_ = ring_buffer__new(bpf_map__fd(m.events), &KernelOwnerMaps::onEvent, maps.get(), nullptr);
    if (!maps->events_) {
        *error = QStringLiteral("opening its ring buffer: %1").arg(errnoText(errno));
        return nullptr;
    }
    return maps;
}

namespace {

// The device number as the kernel encodes it inside (major << 20 | minor), as the kernel part records it.
std::uint32_t kernelDevice(dev_t dev) { return std::uint32_t(major(dev) << 20 | minor(dev)); }

// The executable of a running process: its identity and file name (as the kernel part records them).
struct RunningExecutable {
    std::uint32_t dev = 0;
    std::uint64_t ino = 0;
    QString fileName;
};

std::optional<RunningExecutable> executableOf(const QByteArray& procDir)
{
    struct stat st {};
    if (::stat((procDir + "/exe").constData(), &st) != 0) return std::nullopt;
    char target[4096];
    const ssize_t n = ::readlink((procDir + "/exe").constData(), target, sizeof target - 1);
    if (n <= 0) return std::nullopt;
    QByteArray path(target, n);
    if (path.endsWith(" (deleted)")) path.chop(10);
    const qsizetype slash = path.lastIndexOf('/');
    return RunningExecutable{kernelDevice(st.st_dev), std::uint64_t(st.st_ino),
                             QFile::decodeName(slash < 0 ? path : path.mid(slash + 1))};
}

std::vector<pid_t> processIds()
{
    std::vector<pid_t> pids;
    if (DIR* d = ::opendir("/proc")) {
        while (const dirent* e = ::readdir(d)) {
            char* end = nullptr;
            const long pid = std::strtol(e->d_name, &end, 10);
            if (end && *end == '\0' && pid > 0) pids.push_back(pid_t(pid));
        }
        ::closedir(d);
    }
    return pids;
}

std::uint64_t startOf(pid_t pid)
{
    // Field 22 of /proc/<pid>/stat, in clock ticks (the kernel part's records hold nanoseconds: a process seen
    // both ways may hold two places in a record, which costs nothing but the place).
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QByteArray text = f.read(4096);
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0) return 0;
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    if (fields.size() < 20) return 0;
    static const long ticks = sysconf(_SC_CLK_TCK);
    return fields[19].toULongLong() * std::uint64_t(1000000000 / (ticks > 0 ? ticks : 100));
}

}  // namespace

void KernelOwnerMaps::serve(std::uint32_t servedUid, bool markJudgedSockets)
{
    skeleton_->bss->tc_served_uid = servedUid;
    skeleton_->bss->tc_judged_mark = markJudgedSockets ? kSocketJudgedMark : 0;
    skeleton_->bss->tc_rejudge_mark = markJudgedSockets ? kSocketRejudgeMark : 0;
    skeleton_->bss->tc_blocked_mark = markJudgedSockets ? kSocketBlockedMark : 0;
    rulesChanged();
}

void KernelOwnerMaps::rulesChanged()
{
    // After the change: a call judged from now on sees it, and a socket's repeat record made before it no longer
    // holds (flow_owner.bpf.c: tc_rules_version).
    __atomic_add_fetch(&skeleton_->bss->tc_rules_version, 1, __ATOMIC_SEQ_CST);
}

void KernelOwnerMaps::socketJudged(std::uint64_t cookie, const tc_flow_key& flow, std::uint32_t joins)
{
    tc_judged value{};
    value.flow = flow;
    value.joins = joins;
    bpf_map_update_elem(judgedMap_, &cookie, &value, BPF_ANY);
}

void KernelOwnerMaps::setExecutables(int map, Executables& current, const Executables& wanted)
{
    for (const auto& [dev, ino] : current) {
        if (wanted.count({dev, ino})) continue;
        tc_executable_key key{};
        key.dev = dev;
        key.ino = ino;
        bpf_map_delete_elem(map, &key);
    }
    for (const auto& [dev, ino] : wanted) {
        if (current.count({dev, ino})) continue;
        tc_executable_key key{};
        key.dev = dev;
        key.ino = ino;
        const std::uint32_t one = 1;
        if (bpf_map_update_elem(map, &key, &one, BPF_ANY) != 0)
            writeLog(LogLevel::warning, "filter",
                     QStringLiteral("a program is judged by the queue only: %1").arg(errnoText(errno)));
    }
    current = wanted;
    skeleton_->bss->tc_enforce = blocked_.empty() ? 0 : 1;
    rulesChanged();
}

void KernelOwnerMaps::judge(std::uint32_t dev, std::uint64_t ino, const QString& fileName)
{
    if (!programRules_) return;
    const ProgramVerdict verdict = programRules_->verdict(appNameFromExecutablePath(fileName), asking_);
    std::set<int>& seen = verdictsSeen_[{dev, ino}];
    seen.insert(int(verdict));
    const bool ambiguous = seen.size() > 1;
    Executables blocked = blocked_, allowed = allowed_;
    blocked.erase({dev, ino});
    allowed.erase({dev, ino});
    if (!ambiguous && verdict == ProgramVerdict::blocked) blocked.insert({dev, ino});
    if (!ambiguous && verdict == ProgramVerdict::allowed) allowed.insert({dev, ino});
    // Blocks first; the kernel part forgot the executable's allowance at its start, so it is written again here.
    const bool wasBlocked = blocked_.count({dev, ino}) > 0;
    setExecutables(blockedMap_, blocked_, blocked);
    allowed_.erase({dev, ino});
    setExecutables(allowedMap_, allowed_, allowed);
    if (wasBlocked != (blocked_.count({dev, ino}) > 0)) markBlockedSockets({{dev, ino}});
}

void KernelOwnerMaps::setAsking(bool asking)
{
    std::lock_guard lock(mutex_);
    if (asking == asking_) return;
    asking_ = asking;
    rejudgeAll();
}

void KernelOwnerMaps::rulesInForce(const RulesReader::Snapshot& rules)
{
    std::lock_guard lock(mutex_);
    if (rules == rules_) return;
    rules_ = rules;
    programRules_ = rules_ ? std::make_unique<ProgramRules>(rules_->rules()) : nullptr;
    rejudgeAll();
}

void KernelOwnerMaps::rejudgeAll()
{
    if (!programRules_) return;
    verdictsSeen_.clear();
    Executables blocked, allowed, notAllowed;  // notAllowed: seen under a name not allowed whatever the flow
    auto consider = [&](std::uint32_t dev, std::uint64_t ino, const QString& name) {
        const ProgramVerdict verdict = programRules_->verdict(appNameFromExecutablePath(name), asking_);
        verdictsSeen_[{dev, ino}].insert(int(verdict));
        switch (verdict) {
        case ProgramVerdict::blocked: blocked.insert({dev, ino}); break;
        case ProgramVerdict::allowed:
            allowed.insert({dev, ino});
            break;
        case ProgramVerdict::dependsOnTheFlow: notAllowed.insert({dev, ino}); break;
        }
    };
    // Every executable the kernel part has seen, then every running process's (started before the filter).
    tc_executable_key key{}, next{};
    bool first = true;
    while (bpf_map_get_next_key(executables_, first ? nullptr : &key, &next) == 0) {
        first = false;
        key = next;
        tc_executable value{};
        if (bpf_map_lookup_elem(executables_, &key, &value) != 0) continue;
        value.name[sizeof value.name - 1] = '\0';
        if (value.name[0]) consider(key.dev, key.ino, QFile::decodeName(QByteArray(value.name)));
    }
    for (const pid_t pid : processIds())
        if (const std::optional<RunningExecutable> exe = executableOf("/proc/" + QByteArray::number(pid)))
            consider(exe->dev, exe->ino, exe->fileName);
    // A file seen under names the rules judge differently is allowed whatever the flow under none of them.
    for (const auto& e : blocked) allowed.erase(e);
    for (const auto& e : notAllowed) allowed.erase(e);
    for (const auto& [e, verdicts] : verdictsSeen_)
        if (verdicts.size() > 1) blocked.erase(e);  // names judged differently: the queue judges each flow
    // Blocks first: an executable never counts as allowed while its block is being written.
    setExecutables(allowedMap_, allowed_, [&] {
        Executables stay;
        for (const auto& e : allowed_)
            if (allowed.count(e)) stay.insert(e);
        return stay;
    }());
    Executables changed;
    std::set_symmetric_difference(blocked_.begin(), blocked_.end(), blocked.begin(), blocked.end(),
                                  std::inserter(changed, changed.end()));
    setExecutables(blockedMap_, blocked_, blocked);
    setExecutables(allowedMap_, allowed_, allowed);
    markBlockedSockets(changed);
}

void KernelOwnerMaps::markBlockedSockets(const Executables& changed)
{
    if (changed.empty()) return;
    // The open ping and raw sockets the records know (by inode) with a holder whose verdict changed: blocked
    // exactly while one of their holders is. Each holder's descriptors are looked through once.
    struct Wanted {
        bool blocked;
        bool done = false;
    };
    std::map<std::uint64_t, Wanted> sockets;  // inode ->
    std::set<pid_t> pids;
    std::uint64_t inode = 0, next = 0;
    bool first = true;
    while (bpf_map_get_next_key(inodes_, first ? nullptr : &inode, &next) == 0) {
        first = false;
        inode = next;
        std::uint64_t cookie = 0;
        tc_socket s{};
        if (bpf_map_lookup_elem(inodes_, &inode, &cookie) != 0 || bpf_map_lookup_elem(sockets_, &cookie, &s) != 0)
            continue;
        bool blocked = false, affected = false;
        for (std::uint32_t i = 0; i < std::min<std::uint32_t>(s.count, TC_HOLDERS); ++i) {
            const std::pair<std::uint32_t, std::uint64_t> exe{s.holders[i].exe_dev, s.holders[i].exe_ino};
            blocked = blocked || blocked_.count(exe) > 0;
            affected = affected || changed.count(exe) > 0;
        }
        if (!affected) continue;
        sockets[inode] = {blocked};
        for (std::uint32_t i = 0; i < std::min<std::uint32_t>(s.count, TC_HOLDERS); ++i)
            pids.insert(pid_t(s.holders[i].tgid));
    }
    const std::uint32_t uid = skeleton_->bss->tc_served_uid;
    std::size_t left = sockets.size();
    for (const pid_t pid : pids) {
        if (left == 0) break;
        DIR* d = ::opendir(("/proc/" + QByteArray::number(pid) + "/fd").constData());
        if (!d) continue;
        const int pidfd = int(::syscall(SYS_pidfd_open, pid, 0));
        while (const dirent* e = ::readdir(d)) {
            char target[64];
            const ssize_t n = ::readlinkat(::dirfd(d), e->d_name, target, sizeof target - 1);
            if (n <= 8 || std::strncmp(target, "socket:[", 8) != 0) continue;
            target[n] = '\0';
            const auto it = sockets.find(std::strtoull(target + 8, nullptr, 10));
            if (it == sockets.end() || it->second.done || pidfd < 0) continue;
            const int fd = int(::syscall(SYS_pidfd_getfd, pidfd, std::atoi(e->d_name), 0));
            if (fd < 0) continue;
            struct stat st {};
            std::uint32_t mark = 0;
            socklen_t len = sizeof mark;
            if (::fstat(fd, &st) == 0 && st.st_uid == uid && ::getsockopt(fd, SOL_SOCKET, SO_MARK, &mark, &len) == 0) {
                const std::uint32_t wanted =
                    it->second.blocked ? (mark | kSocketBlockedMark) : (mark & ~kSocketBlockedMark);
                if (wanted != mark) ::setsockopt(fd, SOL_SOCKET, SO_MARK, &wanted, sizeof wanted);
            }
            ::close(fd);
            it->second.done = true;
            --left;
        }
        if (pidfd >= 0) ::close(pidfd);
        ::closedir(d);
    }
}

void KernelOwnerMaps::recordExistingSockets()
{
    const std::uint64_t ourNamespace = currentNetnsCookie();
    struct Held {
        pid_t pid;
        int fd;
    };
    std::map<std::uint64_t, std::vector<Held>> holders;  // socket inode -> the processes holding it
    std::map<pid_t, tc_process> processes;
    const pid_t self = ::getpid();
    for (const pid_t pid : processIds()) {
        if (pid == self) continue;
        const QByteArray dir = "/proc/" + QByteArray::number(pid);
        const std::optional<RunningExecutable> exe = executableOf(dir);
        if (!exe) continue;  // a kernel thread, or gone
        DIR* d = ::opendir((dir + "/fd").constData());
        if (!d) continue;
        bool any = false;
        while (const dirent* e = ::readdir(d)) {
            char target[64];
            const ssize_t n = ::readlinkat(::dirfd(d), e->d_name, target, sizeof target - 1);
            if (n <= 8 || std::strncmp(target, "socket:[", 8) != 0) continue;
            target[n] = '\0';
            const std::uint64_t inode = std::strtoull(target + 8, nullptr, 10);
            std::vector<Held>& list = holders[inode];
            if (std::none_of(list.begin(), list.end(), [&](const Held& h) { return h.pid == pid; }))
                list.push_back({pid, std::atoi(e->d_name)});
            any = true;
        }
        ::closedir(d);
        if (!any) continue;
        tc_process p{};
        p.tgid = std::uint32_t(pid);
        p.start = startOf(pid);
        p.exe_dev = exe->dev;
        p.exe_ino = exe->ino;
        processes[pid] = p;
        // The name as the kernel part would record it, for the filter's lookups.
        tc_executable_key key{};
        key.dev = exe->dev;
        key.ino = exe->ino;
        tc_executable name{};
        const QByteArray bytes = QFile::encodeName(exe->fileName).left(TC_NAME_MAX - 1);
        std::memcpy(name.name, bytes.constData(), std::size_t(bytes.size()));
        bpf_map_update_elem(executables_, &key, &name, BPF_NOEXIST);
    }
    int recorded = 0;
    for (const auto& [inode, list] : holders) {
        // The socket itself, lent by its first holder: its family, namespace and cookie.
        const int pidfd = int(::syscall(SYS_pidfd_open, list.front().pid, 0));
        if (pidfd < 0) continue;
        const int fd = int(::syscall(SYS_pidfd_getfd, pidfd, list.front().fd, 0));
        ::close(pidfd);
        if (fd < 0) continue;
        int domain = 0;
        socklen_t len = sizeof domain;
        std::uint64_t netns = 0, cookie = 0;
        socklen_t len2 = sizeof netns, len3 = sizeof cookie;
        if (::getsockopt(fd, SOL_SOCKET, SO_DOMAIN, &domain, &len) == 0 && (domain == AF_INET || domain == AF_INET6) &&
            ::getsockopt(fd, SOL_SOCKET, SO_NETNS_COOKIE, &netns, &len2) == 0 && netns == ourNamespace &&
            ::getsockopt(fd, SOL_SOCKET, SO_COOKIE, &cookie, &len3) == 0) {
            tc_socket record{};
            record.flags = TC_SOCKET_FROM_PROC;
            int sockType = 0, sockProtocol = 0;
            socklen_t sockTypeLen = sizeof sockType, sockProtocolLen = sizeof sockProtocol;
            const bool pingOrRaw =
                ::getsockopt(fd, SOL_SOCKET, SO_TYPE, &sockType, &sockTypeLen) == 0 &&
                ::getsockopt(fd, SOL_SOCKET, SO_PROTOCOL, &sockProtocol, &sockProtocolLen) == 0 &&
                (sockType == SOCK_RAW ||
                 (sockType == SOCK_DGRAM && (sockProtocol == IPPROTO_ICMP || sockProtocol == IPPROTO_ICMPV6)));
            // A ping or raw socket is found by its inode (and its blocked mark kept with the rules).
            if (pingOrRaw) record.inode = inode;
            for (const Held& h : list) {
                if (record.count >= TC_HOLDERS) break;
                record.holders[record.count++] = processes[h.pid];
            }
            // A record the kernel part made since it was attached is newer: it stays.
            if (bpf_map_update_elem(records_, &fd, &record, BPF_NOEXIST) == 0) {
                bpf_map_update_elem(sockets_, &cookie, &record, BPF_NOEXIST);
                if (pingOrRaw) bpf_map_update_elem(inodes_, &inode, &cookie, BPF_NOEXIST);
                ++recorded;
            }
            // The served user's UDP socket waits to be judged, as one made from now on does (flow_owner.bpf.c).
            int type = 0, protocol = 0;
            socklen_t typeLen = sizeof type, protocolLen = sizeof protocol;
            struct stat st {};
            std::uint32_t mark = 0;
            socklen_t markLen = sizeof mark;
            const std::uint32_t again = skeleton_->bss->tc_rejudge_mark;
            if (again && ::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &typeLen) == 0 && type == SOCK_DGRAM &&
                ::getsockopt(fd, SOL_SOCKET, SO_PROTOCOL, &protocol, &protocolLen) == 0 &&
                (protocol == IPPROTO_UDP || protocol == IPPROTO_UDPLITE) && ::fstat(fd, &st) == 0 &&
                st.st_uid == skeleton_->bss->tc_served_uid &&
                ::getsockopt(fd, SOL_SOCKET, SO_MARK, &mark, &markLen) == 0 && !(mark & again)) {
                mark |= again;
                ::setsockopt(fd, SOL_SOCKET, SO_MARK, &mark, sizeof mark);
            }
        }
        ::close(fd);
    }
    writeLog(LogLevel::info, "filter",
             QStringLiteral("%1 socket(s) made before the filter started recorded with their holders").arg(recorded));
}

void KernelOwnerMaps::refreshLocalAddresses()
{
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return;
    std::set<std::array<std::uint8_t, 16>> now;
    for (const ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_addr) continue;
        std::array<std::uint8_t, 16> bytes{};
        if (a->ifa_addr->sa_family == AF_INET) {
            bytes[10] = bytes[11] = 0xff;
            std::memcpy(bytes.data() + 12, &reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr, 4);
        } else if (a->ifa_addr->sa_family == AF_INET6) {
            std::memcpy(bytes.data(), &reinterpret_cast<const sockaddr_in6*>(a->ifa_addr)->sin6_addr, 16);
        } else {
            continue;
        }
        now.insert(bytes);
    }
    ::freeifaddrs(list);
    if (now == local_) return;
    for (const auto& bytes : local_)
        if (!now.count(bytes)) bpf_map_delete_elem(localMap_, bytes.data());
    const std::uint32_t one = 1;
    for (const auto& bytes : now)
        if (!local_.count(bytes)) bpf_map_update_elem(localMap_, bytes.data(), &one, BPF_ANY);
    local_ = std::move(now);
    rulesChanged();
}

int KernelOwnerMaps::eventsFd() const { return ring_buffer__epoll_fd(events_); }

void KernelOwnerMaps::readEvents()
{
    std::lock_guard lock(mutex_);
    refusedBatch_.clear();
    ring_buffer__consume(events_);
    const LogLimiter::Clock::time_point now = LogLimiter::Clock::now();
    for (const Refused& r : refusedBatch_) {
        const QString times = r.count > 1 ? QStringLiteral(", %1 times").arg(r.count) : QString();
        if (logEnabled(LogLevel::debug))
            writeLog(LogLevel::debug, "filter", QStringLiteral("%1 (refused at the call%2)").arg(r.blocked, times));
        refusals_.write(QStringLiteral("refused %1%2").arg(r.what, times), now);
    }
    refusals_.flush(now);
}

int KernelOwnerMaps::onEvent(void* self, void* data, std::size_t size)
{
    auto* maps = static_cast<KernelOwnerMaps*>(self);
    if (size < sizeof(tc_event)) return 0;
    tc_event e{};
    std::memcpy(&e, data, sizeof e);
    e.name[sizeof e.name - 1] = '\0';
    if (e.kind == TC_EVENT_EXECUTABLE) {
        maps->judge(e.exe_dev, e.exe_ino, QFile::decodeName(QByteArray(e.name)));
        return 0;
    }
    if (e.kind == TC_EVENT_SENDS_REFUSED) {
        const QString blocked = appNameFromExecutablePath(
            maps->executableName(e.blocked_dev, e.blocked_ino).value_or(QStringLiteral("?")));
        const QString what =
            QStringLiteral("sends of a %1 socket of %2 (pid %3): %4 is blocked")
                .arg(e.protocol == IPPROTO_ICMP || e.protocol == IPPROTO_ICMPV6 ? QStringLiteral("ping or raw")
                                                                                : QStringLiteral("raw"),
                     blocked)
                .arg(e.tgid)
                .arg(blocked);
        auto& batch = maps->refusedBatch_;
        auto it = std::find_if(batch.begin(), batch.end(), [&](const Refused& r) { return r.what == what; });
        if (it != batch.end())
            ++it->count;
        else
            batch.push_back({what, QStringLiteral("BLOCKED %1 → sends of a ping or raw socket").arg(blocked), 1});
        return 0;
    }
    if (e.kind != TC_EVENT_REFUSED) return 0;
    FlowKey key;
    const bool mapped = std::all_of(e.remote, e.remote + 10, [](std::uint8_t b) { return b == 0; }) &&
                        e.remote[10] == 0xff && e.remote[11] == 0xff;
    key.family = mapped ? AF_INET : AF_INET6;
    if (mapped)
        std::memcpy(key.destination.data(), e.remote + 12, 4);
    else
        std::memcpy(key.destination.data(), e.remote, 16);
    const QString host = remoteHostText(key);
    const QString blocked = appNameFromExecutablePath(
        maps->executableName(e.blocked_dev, e.blocked_ino).value_or(QStringLiteral("?")));
    const QString caller =
        e.exe_ino ? appNameFromExecutablePath(maps->executableName(e.exe_dev, e.exe_ino).value_or(QStringLiteral("?")))
                  : blocked;
    // One line per kind of refusal and batch of events: a program calling in a loop writes no line per call.
    const QString what = QStringLiteral("%1 of %2 (pid %3) to %4:%5: %6 is blocked")
                             .arg(e.connect ? QStringLiteral("connect") : QStringLiteral("send"), caller)
                             .arg(e.tgid)
                             .arg(host)
                             .arg(e.remote_port)
                             .arg(blocked);
    auto& batch = maps->refusedBatch_;
    auto it = std::find_if(batch.begin(), batch.end(), [&](const Refused& r) { return r.what == what; });
    if (it != batch.end()) {
        ++it->count;
        return 0;
    }
    batch.push_back({what, QStringLiteral("BLOCKED %1 → %2:%3").arg(blocked, host).arg(e.remote_port), 1});
    return 0;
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
