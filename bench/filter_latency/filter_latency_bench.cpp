// What the filter adds to each new TCP connection, and whether a burst of datagrams from a blocked program gets
// past it. Root only: everything happens in network namespaces the bench makes and removes again (veth pairs
// between them, no route elsewhere); no rule is ever installed in the machine's own namespace.
//
// BM_Connect/<scenario>: connects from a measuring process to a listener in the server namespace, alternately
// through the client namespace, where the filter runs (its own nftables table, or where the kernel lacks nft's
// queue statement the same rules through iptables), and through a second client namespace without any filter, so
// that both see the same machine at the same moment. The rules name a program, so that every flow's program is
// looked up. Scenarios: the machine as it is; with 1,000 extra idle processes; the measuring process itself
// holding 10,000 descriptors; a new process for every connect; and for comparison a rule that needs no program (the
// queue's own cost). A scenario may bring its own rules text (`Scenario::rules`). Counters: p50 and p99 in
// microseconds without and with the filter, and the difference. BM_BlockedBurst: 5,000 datagrams from a program
// the rules block; counter reached_peer. BM_OwnerLookup/<scenario>: the filter's own cost of finding the programs
// behind a new TCP connection (this process's, on loopback in a namespace of its own), from the kernel's records
// and from /proc, without the queue's round trip and the scheduling around it. Two more BM_Connect scenarios bring
// 100,000 host rules (none of them the server's; TC_BENCH_HOST_RULES=n for another count) before the rule naming a
// program, the second with the rules file rewritten every half second meanwhile (the filter reads each version
// off the packet thread). BM_ControlStorm: four processes of another user connecting to the filter's control
// socket and hanging up as fast as they can, in turns with blocks of connects without the storm (its processes
// stopped and continued); counters as for BM_Connect, the ratio of the filtered p99 with and without the storm,
// and the filter's log lines written meanwhile. BM_RuleDecision/<rules>: the filter's own cost of finding the rule
// that decides one flow among 10 to 100,000 host rules (the rule index, no queue; no root needed).
// BM_OneWayDatagrams: 100,000 datagrams of one UDP flow that is never answered (so it stays "new" in connection
// tracking), from the first send until a marker sent after them arrived, in rounds of three: no table at all, the
// filter's table without the filter (every datagram meets its queue rule, which passes it as nobody listens), and
// the filter with its table; counters: the medians in ms, the filter's ratio to the same table without it
// (`ratio`) and to no table (`ratio_no_table`), and the packets that went through the queue.
//
// TC_BENCH_CONNECTS=n sets the number of connects on each side (1,000), TC_BENCH_DATAGRAMS=n the one-way datagrams
// (100,000) and TC_BENCH_ROUNDS=n their rounds (5); TC_BENCH_SMOKE=1 runs a small version and fails when a connect
// fails or a datagram gets through (CI runs it as a test; without root it reports a skip).

#include "filter-extension/daemon/nft_table.h"
#include "filter-extension/daemon/socket_owner.h"
#include "filter-extension/ebpf/flow_owner_finder.h"
#include "filter-extension/rules/rule_index.h"

#include <QStringList>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <poll.h>
#include <sched.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr const char* kServerAddress = "198.18.1.1";
constexpr const char* kClientAddress = "198.18.1.2";
// The namespace without a filter reaches the same listener through a pair of its own.
constexpr const char* kPlainServerAddress = "198.18.2.1";
constexpr const char* kPlainAddress = "198.18.2.2";
constexpr int kTcpPort = 7201;
constexpr int kUdpPort = 7202;

bool smoke() { return std::getenv("TC_BENCH_SMOKE") != nullptr; }

int connects()
{
    if (smoke()) return 50;
    const char* n = std::getenv("TC_BENCH_CONNECTS");
    return n ? std::max(10, std::atoi(n)) : 1000;
}

struct Run {
    int exitCode = -1;
    std::string output;
};

// Runs a program (argument list, no shell) with `input` on its standard input; standard output and error merged.
Run run(const std::vector<std::string>& argv, const std::string& input = {})
{
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    if (rc == 0 && !input.empty()) {
        if (write(in[1], input.data(), input.size()) < 0) {}
    }
    ::close(in[1]);
    Run r;
    char buf[4096];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) r.output.append(buf, std::size_t(n));
    ::close(out[0]);
    if (rc != 0) return r;
    int status = 0;
    waitpid(pid, &status, 0);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// Enters a namespace made with `ip netns add` (this process or a child about to work there).
bool enterNamespace(const std::string& name)
{
    const int fd = open(("/run/netns/" + name).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = setns(fd, CLONE_NEWNET) == 0;
    ::close(fd);
    return ok;
}

sockaddr_in address(const char* ip, int port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(std::uint16_t(port));
    inet_pton(AF_INET, ip, &a.sin_addr);
    return a;
}

// Children that live until they are killed, in a process group of their own.
struct Children {
    std::vector<pid_t> pids;
    ~Children() { stop(); }
    void stop()
    {
        for (pid_t p : pids) kill(p, SIGKILL);
        for (pid_t p : pids) waitpid(p, nullptr, 0);
        pids.clear();
    }
};

struct Counters {
    std::atomic<long> burst{0};
    std::atomic<long> markers{0};
};

class Bench {
public:
    bool ready = false;
    std::string problem;

    Bench()
    {
        if (geteuid() != 0) {
            problem = "needs root to make network namespaces and run the filter";
            return;
        }
        const std::string id = std::to_string(getpid());
        server_ = "tcbs" + id;
        client_ = "tcbc" + id;
        plain_ = "tcbp" + id;
        const std::string vc = "vbc" + id, vs = "vbs" + id, vp = "vbp" + id, vq = "vbq" + id;
        for (const std::vector<std::string>& cmd : std::vector<std::vector<std::string>>{
                 {"/usr/sbin/ip", "netns", "add", server_},
                 {"/usr/sbin/ip", "netns", "add", client_},
                 {"/usr/sbin/ip", "netns", "add", plain_},
                 {"/usr/sbin/ip", "-n", client_, "link", "add", vc, "type", "veth", "peer", "name", vs, "netns",
                  server_},
                 {"/usr/sbin/ip", "-n", plain_, "link", "add", vp, "type", "veth", "peer", "name", vq, "netns",
                  server_},
                 {"/usr/sbin/ip", "-n", server_, "addr", "add", std::string(kServerAddress) + "/30", "dev", vs},
                 {"/usr/sbin/ip", "-n", client_, "addr", "add", std::string(kClientAddress) + "/30", "dev", vc},
                 {"/usr/sbin/ip", "-n", server_, "addr", "add", std::string(kPlainServerAddress) + "/30", "dev", vq},
                 {"/usr/sbin/ip", "-n", plain_, "addr", "add", std::string(kPlainAddress) + "/30", "dev", vp},
                 {"/usr/sbin/ip", "-n", server_, "link", "set", vs, "up"},
                 {"/usr/sbin/ip", "-n", client_, "link", "set", vc, "up"},
                 {"/usr/sbin/ip", "-n", server_, "link", "set", vq, "up"},
                 {"/usr/sbin/ip", "-n", plain_, "link", "set", vp, "up"},
                 {"/usr/sbin/ip", "-n", server_, "link", "set", "lo", "up"},
                 {"/usr/sbin/ip", "-n", client_, "link", "set", "lo", "up"},
                 {"/usr/sbin/ip", "-n", plain_, "link", "set", "lo", "up"},
             }) {
            const Run r = run(cmd);
            if (r.exitCode != 0) {
                problem = cmd[1] + " " + cmd[2] + " ...: " + r.output;
                return;
            }
            if (cmd[2] == "add" && cmd[1] == "netns") made_.push_back(cmd[3]);
        }
        counters_ = static_cast<Counters*>(
            mmap(nullptr, sizeof(Counters), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
        new (counters_) Counters;
        startServer();

        // The rules file: a rule naming a program, so that every flow's program is looked up.
        char folder[] = "/tmp/tc-filter-bench-XXXXXX";
        if (!mkdtemp(folder)) {
            problem = "no temporary folder";
            return;
        }
        dir_ = folder;
        chmod(dir_.c_str(), 0755);
        mkdir((dir_ + "/lib").c_str(), 0755);

        // A copy of this program under the name the rule blocks.
        char self[4096] = {};
        if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return;
        self_ = self;
        run({"/bin/cp", self_, dir_ + "/blocked-sender"});

        // nft's queue statement, or the same rules through iptables-legacy.
        const Run probe = run({"/usr/sbin/ip", "netns", "exec", client_, "/usr/sbin/nft", "-f", "-"},
                              tc::filter::nftInstallScript(4711).toStdString());
        nftQueue_ = probe.exitCode == 0;
        if (nftQueue_)
            run({"/usr/sbin/ip", "netns", "exec", client_, "/usr/sbin/nft", "-f", "-"},
                tc::filter::nftRemoveScript().toStdString());
        ready = true;
    }

    ~Bench()
    {
        stopFilter();
        serverChildren_.stop();
        for (const std::string& ns : made_) run({"/usr/sbin/ip", "netns", "delete", ns});
        if (!dir_.empty()) run({"/bin/rm", "-rf", dir_});
    }

    // Replaces the rules file as root may (written beside it, then renamed over it).
    void writeRules(const std::string& text)
    {
        const std::string temp = rulesPath() + ".bench";
        std::ofstream(temp, std::ios::trunc) << text;
        chmod(temp.c_str(), 0644);
        rename(temp.c_str(), rulesPath().c_str());
    }
    std::string rulesPath() const { return dir_ + "/lib/firewall-rules.json"; }
    std::string controlSocket() const { return dir_ + "/control.sock"; }
    // The lines the filter has written so far.
    std::vector<std::string> filterLog() const
    {
        std::ifstream f(dir_ + "/filter.log");
        std::vector<std::string> lines;
        for (std::string line; std::getline(f, line);) lines.push_back(line);
        return lines;
    }

    std::string queuePath() const
    {
        return nftQueue_
                   ? "nftables table of the filter"
                   : "the filter's table through " +
                         (usedTable_ ? tc::filter::tableKindName(*usedTable_).toStdString() : std::string("iptables")) +
                         " (no nft queue statement)";
    }
    const char* ownerSource() const { return kernelRecords_ ? "kernel records" : "/proc"; }
    const std::string& scratchFolder() const { return dir_; }

    // A rule naming a program (every flow's program is looked up), or a rule that needs none (a port nobody uses).
    static std::string programRule()
    {
        return R"([{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","action":"block","appName":"blocked-sender","createdAt":0}])";
    }
    static std::string portRule()
    {
        return R"([{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","action":"block","port":9,"createdAt":0}])";
    }
    const std::string& clientNamespace() const { return client_; }

    // The listener (accepts and closes) and the datagram counter, in the server namespace.
    void startServer()
    {
        const pid_t pid = fork();
        if (pid == 0) {
            if (!enterNamespace(server_)) _exit(1);
            const int tcp = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const int udp = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            int on = 1;
            setsockopt(tcp, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
            sockaddr_in a = address("0.0.0.0", kTcpPort);
            sockaddr_in u = address(kServerAddress, kUdpPort);
            if (bind(tcp, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(tcp, 4096) != 0 ||
                bind(udp, reinterpret_cast<sockaddr*>(&u), sizeof u) != 0)
                _exit(1);
            int room = 1 << 24;
            setsockopt(udp, SOL_SOCKET, SO_RCVBUFFORCE, &room, sizeof room);
            pollfd fds[2] = {{tcp, POLLIN, 0}, {udp, POLLIN, 0}};
            for (;;) {
                if (poll(fds, 2, -1) < 0) continue;
                if (fds[0].revents) {
                    const int c = accept(tcp, nullptr, nullptr);
                    if (c >= 0) ::close(c);
                }
                if (fds[1].revents) {
                    char buf[64];
                    for (ssize_t n; (n = recv(udp, buf, sizeof buf, MSG_DONTWAIT)) >= 0;) {
                        if (n >= 6 && std::memcmp(buf, "marker", 6) == 0)
                            ++counters_->markers;
                        else
                            ++counters_->burst;
                    }
                }
            }
        }
        serverChildren_.pids.push_back(pid);
    }

    // Connect latencies in microseconds, alternately through the filter's namespace and the one without a filter
    // (the order swapped every pair), measured by a child that holds `descriptors` descriptors itself, or by a new
    // process for every connect. -1 for a failed connect.
    struct Latencies {
        std::vector<double> plain, filtered;
    };
    Latencies measureInterleaved(int count, int descriptors, bool newProcessEach)
    {
        int p[2];
        if (pipe2(p, O_CLOEXEC) != 0) return {};
        const pid_t pid = fork();
        if (pid == 0) {
            ::close(p[0]);
            const int filtered = open(("/run/netns/" + client_).c_str(), O_RDONLY | O_CLOEXEC);
            const int plain = open(("/run/netns/" + plain_).c_str(), O_RDONLY | O_CLOEXEC);
            if (filtered < 0 || plain < 0) _exit(1);
            if (descriptors > 0) {
                rlimit limit{rlim_t(descriptors + 100), rlim_t(descriptors + 100)};
                setrlimit(RLIMIT_NOFILE, &limit);
                for (int i = 0; i < descriptors / 2; ++i) {
                    int pair[2];
                    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) _exit(1);
                }
            }
            for (int i = 0; i < 2 * count; ++i) {
                const bool throughFilter = ((i / 2) % 2 == 0) == (i % 2 == 0);
                if (setns(throughFilter ? filtered : plain, CLONE_NEWNET) != 0) _exit(1);
                const sockaddr_in to = address(throughFilter ? kServerAddress : kPlainServerAddress, kTcpPort);
                double us = -1;
                if (newProcessEach) {
                    int q[2];
                    if (pipe2(q, O_CLOEXEC) != 0) _exit(1);
                    const pid_t one = fork();
                    if (one == 0) {
                        const double v = timedConnect(to);
                        _exit(write(q[1], &v, sizeof v) == sizeof v ? 0 : 1);
                    }
                    ::close(q[1]);
                    if (read(q[0], &us, sizeof us) != sizeof us) us = -1;
                    ::close(q[0]);
                    waitpid(one, nullptr, 0);
                } else {
                    us = timedConnect(to);
                }
                const double record[2] = {throughFilter ? 1.0 : 0.0, us};
                if (write(p[1], record, sizeof record) != sizeof record) _exit(1);
            }
            _exit(0);
        }
        ::close(p[1]);
        Latencies out;
        double record[2] = {};
        while (read(p[0], record, sizeof record) == sizeof record)
            (record[0] != 0 ? out.filtered : out.plain).push_back(record[1]);
        ::close(p[0]);
        waitpid(pid, nullptr, 0);
        return out;
    }

    // One connect, closed with a reset (no TIME_WAIT piles up); microseconds, -1 when it failed.
    static double timedConnect(const sockaddr_in& to)
    {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        linger off{1, 0};
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &off, sizeof off);
        const auto start = std::chrono::steady_clock::now();
        const int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        ::close(fd);
        return rc == 0 ? us : -1;
    }

    bool startFilter(const std::string& rules = programRule())
    {
        const std::string log = dir_ + "/filter.log";
        writeRules(rules);
        std::vector<std::string> argv{"/usr/sbin/ip",
                                      "netns",
                                      "exec",
                                      client_,
                                      TC_FILTER_PROGRAM,
                                      "--queue-num",
                                      "4711",
                                      "--control-socket",
                                      controlSocket(),
                                      "--rules",
                                      rulesPath(),
                                      "--served-uid",
                                      "0",
                                      "--app-binary",
                                      "/nonexistent"};
        if (!nftQueue_) {
            // The filter's own table as iptables makes it, with the first iptables that takes it.
            argv.push_back("--no-table");
            installTable();
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        const int rc = posix_spawn(&filter_, args[0], &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) return false;
        for (int i = 0; i < 200; ++i) {
            std::ifstream f(log);
            const std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
            // The ready line itself: an earlier line counts the sockets "made before the filter started".
            if (text.find("filter started: queue ") != std::string::npos) {
                kernelRecords_ = text.find("come from the kernel's socket records") != std::string::npos;
                return true;
            }
            if (waitpid(filter_, nullptr, WNOHANG) == filter_) {
                filter_ = -1;
                problem = "the filter did not start: " + text;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));  // polling another process's log file
        }
        return false;
    }

    void stopFilter()
    {
        if (filter_ > 0) {
            kill(filter_, SIGTERM);
            waitpid(filter_, nullptr, 0);
            filter_ = -1;
        }
        removeTable();
    }

    // The filter's table in the client namespace with no filter running, as the filter would make it (nft's own
    // where the kernel has its queue statement, else the first iptables that takes it): every new flow meets the
    // queue rule, which lets it through as nobody listens ("bypass"). False when no kind was taken.
    bool installTable()
    {
        using tc::filter::TableKind;
        const std::vector<TableKind> kinds =
            nftQueue_ ? std::vector{TableKind::nftables}
                      : std::vector{TableKind::iptablesNft, TableKind::iptablesLegacy};
        for (const TableKind kind : kinds) {
            bool ok = true;
            for (const tc::filter::TableCommand& c : tc::filter::tableInstallCommands(kind, 4711))
                ok = ok && runInClient(c) == 0;
            if (ok) {
                table_ = usedTable_ = kind;
                return true;
            }
            for (const tc::filter::TableCommand& c : tc::filter::tableRemoveCommands(kind)) runInClient(c);
        }
        return false;
    }

    void removeTable()
    {
        if (table_)
            for (const tc::filter::TableCommand& c : tc::filter::tableRemoveCommands(*table_)) runInClient(c);
        table_.reset();
    }

    // The last filter run's count of queued packets, from its stop line.
    long queuedPackets() const
    {
        std::ifstream f(dir_ + "/filter.log");
        const std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        const std::size_t at = text.find(" packet(s) queued");
        if (at == std::string::npos) return -1;
        std::size_t from = text.rfind(' ', at - 1);
        return std::atol(text.c_str() + from + 1);
    }

    // Sends `count` datagrams of one flow from the client namespace and a marker after them on the same socket;
    // the milliseconds from the first send until the marker arrived, or -1.
    double oneWayDatagrams(int count)
    {
        int p[2];
        if (pipe2(p, O_CLOEXEC) != 0) return -1;
        const long markersBefore = counters_->markers;
        const pid_t pid = fork();
        if (pid == 0) {
            ::close(p[0]);
            if (!enterNamespace(client_)) _exit(1);
            const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            const sockaddr_in to = address(kServerAddress, kUdpPort);
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < count; ++i) sendto(fd, "bulk", 4, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
            // The marker follows the datagrams on the same flow; it is sent again every 5 ms should the receiver have
            // lost it, for up to 10 s (a busy machine may be slow to run the receiver).
            const auto giveUp = start + std::chrono::seconds(10);
            auto resend = std::chrono::steady_clock::now();
            while (counters_->markers == markersBefore && std::chrono::steady_clock::now() < giveUp) {
                if (std::chrono::steady_clock::now() >= resend) {
                    sendto(fd, "marker", 6, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
                    resend += std::chrono::milliseconds(5);
                }
                std::this_thread::sleep_for(std::chrono::microseconds(50));  // waiting on the other process's counter
            }
            const double ms =
                counters_->markers == markersBefore
                    ? -1
                    : std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            if (write(p[1], &ms, sizeof ms) != sizeof ms) _exit(1);
            _exit(0);
        }
        ::close(p[1]);
        double ms = -1;
        if (read(p[0], &ms, sizeof ms) != sizeof ms) ms = -1;
        ::close(p[0]);
        waitpid(pid, nullptr, 0);
        return ms;
    }

    // Sends `count` datagrams from the blocked program, then a marker from this one; the datagrams that got
    // through by the time the marker arrived.
    // The blocked program's connects, each timed until it failed (`blocked-sender --blocked-connect`): its own
    // report, "refused <n> other <n> p50 <us> p99 <us> max <us>".
    std::string blockedConnects(int count)
    {
        return run({"/usr/sbin/ip", "netns", "exec", client_, dir_ + "/blocked-sender", "--blocked-connect",
                    kServerAddress, std::to_string(kTcpPort), std::to_string(count)})
            .output;
    }

    long blockedBurst(int count)
    {
        counters_->burst = 0;
        const long markersBefore = counters_->markers;
        run({"/usr/sbin/ip", "netns", "exec", client_, dir_ + "/blocked-sender", "--burst", kServerAddress,
             std::to_string(kUdpPort), std::to_string(count)});
        const pid_t pid = fork();
        if (pid == 0) {
            if (!enterNamespace(client_)) _exit(1);
            const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            const sockaddr_in to = address(kServerAddress, kUdpPort);
            for (int i = 0; i < 100 && counters_->markers == markersBefore; ++i) {
                sendto(fd, "marker", 6, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
                pollfd none{fd, POLLIN, 0};
                poll(&none, 1, 100);  // the listener does not answer: this only paces the resends
            }
            _exit(counters_->markers == markersBefore ? 1 : 0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
        return counters_->burst;
    }

private:
    int runInClient(const tc::filter::TableCommand& c)
    {
        std::vector<std::string> argv{"/usr/sbin/ip", "netns", "exec", client_};
        for (const QString& a : c.argv) argv.push_back(a.toStdString());
        return run(argv, c.input.toStdString()).exitCode;
    }

    std::optional<tc::filter::TableKind> table_, usedTable_;
    std::string server_, client_, plain_, dir_, self_;
    std::vector<std::string> made_;
    Counters* counters_ = nullptr;
    Children serverChildren_;
    pid_t filter_ = -1;
    bool nftQueue_ = false;
    bool kernelRecords_ = false;
};

Bench& bench()
{
    static Bench b;
    return b;
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t i = std::min(v.size() - 1, std::size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

// The machine's own price of a new process's first wait, which the scenario "a new process per connect" pays
// only through the filter: there the connect waits for the verdict, while without a filter the handshake over
// the veth pair completes within the call and the process never waits. Measured without any network: a 20 us
// sleep timed in a process that has waited before and, alternately, in a process forked for it; p50 of each in
// microseconds.
std::pair<double, double> firstWaitCost(int count)
{
    auto sleepUs = [] {
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::microseconds(20));  // the wait being measured
        return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    };
    sleepUs();
    std::vector<double> old, fresh;
    for (int i = 0; i < count; ++i) {
        old.push_back(sleepUs());
        int q[2];
        if (pipe2(q, O_CLOEXEC) != 0) break;
        const pid_t pid = fork();
        if (pid == 0) {
            const double us = sleepUs();
            _exit(write(q[1], &us, sizeof us) == sizeof us ? 0 : 1);
        }
        ::close(q[1]);
        double us = -1;
        if (read(q[0], &us, sizeof us) == sizeof us) fresh.push_back(us);
        ::close(q[0]);
        waitpid(pid, nullptr, 0);
    }
    return {percentile(old, 0.5), percentile(fresh, 0.5)};
}

int processCount()
{
    int n = 0;
    const std::string text = run({"/bin/ls", "/proc"}).output;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && std::all_of(line.begin(), line.end(), ::isdigit)) ++n;
    return n;
}

double loadAverage()
{
    std::ifstream f("/proc/loadavg");
    double l = 0;
    f >> l;
    return l;
}

// The host rules of the host-rule scenarios (none of them the server's), then the rule naming a program, in the
// application's format; `variant` makes another version of the file.
int hostRuleCount()
{
    const char* wanted = std::getenv("TC_BENCH_HOST_RULES");
    // With the rule naming a program, the file holds at most the 100,000 rules the filter takes (one more and it
    // refuses the file, and no rule is in force).
    return wanted ? std::max(1, std::atoi(wanted)) : smoke() ? 5000 : 99999;
}
std::string hostRules(int variant)
{
    std::string out = "[";
    char rule[256];
    for (int i = 0, count = hostRuleCount(); i < count; ++i) {
        std::snprintf(
            rule, sizeof rule,
            R"({"action":"block","createdAt":820000000.5,"host":"h%d-%d.example.test","id":"E621E1F8-C36C-495A-93FC-%012X"},)",
            i, variant, i);
        out += rule;
    }
    return out + Bench::programRule().substr(1);
}
std::string firstHostRules() { return hostRules(0); }

struct Scenario {
    const char* name;
    int idle = 0;                                     // extra idle processes
    int descriptors = 0;                              // descriptors the connecting process holds
    bool newProcessEach = false;                      // a new process for every connect
    std::string (*rules)() = &Bench::programRule;     // the rules file's text (further scenarios bring their own)
    std::string (*nextRules)(int variant) = nullptr;  // when set: the file rewritten meanwhile,
    int rewritesPerSecond = 2;                        // this many times a second
};

// The program rule and a port rule that changes with each version: a storm of small changes.
std::string stormRules(int variant)
{
    char port[96];
    std::snprintf(port, sizeof port,
                  R"(,{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E60","action":"block","port":%d,"createdAt":0}])",
                  1 + variant % 60000);
    std::string text = Bench::programRule();
    text.pop_back();
    return text + port;
}
// The same rules, not rewritten: what the storm is measured against.
std::string firstStormRules() { return stormRules(0); }

std::vector<std::string> failures;

// Extra idle processes for a scenario.
void makeScenario(Children& extra, const Scenario& s)
{
    const int idle = smoke() ? s.idle / 20 : s.idle;
    for (int i = 0; i < idle; ++i) {
        const pid_t pid = fork();
        if (pid == 0) {
            for (;;) pause();
        }
        extra.pids.push_back(pid);
    }
}

void connectBench(benchmark::State& state, Scenario s)
{
    Bench& b = bench();
    if (!b.ready) {
        state.SkipWithError(b.problem.c_str());
        return;
    }
    for (auto _ : state) {
        Children extra;
        makeScenario(extra, s);
        const int processes = processCount();
        if (!b.startFilter(s.rules())) {
            state.SkipWithError(("the filter did not start: " + b.problem).c_str());
            return;
        }
        // A writer that replaces the rules file (rewritesPerSecond times a second), as root may.
        std::atomic<bool> writing{s.nextRules != nullptr};
        std::thread writer([&] {
            const auto period = std::chrono::nanoseconds(1000000000 / std::max(1, s.rewritesPerSecond));
            auto next = std::chrono::steady_clock::now();
            for (int variant = 1; writing; ++variant) {
                b.writeRules(s.nextRules(variant));
                next += period;
                while (writing && std::chrono::steady_clock::now() < next)
                    std::this_thread::sleep_for(std::min<std::chrono::nanoseconds>(
                        next - std::chrono::steady_clock::now(), std::chrono::milliseconds(50)));
            }
        });
        const int held = smoke() ? s.descriptors / 20 : s.descriptors;
        const Bench::Latencies l = b.measureInterleaved(connects(), held, s.newProcessEach);
        writing = false;
        writer.join();
        b.stopFilter();
        const auto failed = [](const std::vector<double>& v) { return std::count(v.begin(), v.end(), -1.0); };
        if (failed(l.plain) || failed(l.filtered) || l.plain.empty() || l.filtered.empty())
            failures.push_back(std::string(s.name) + ": connects failed");
        const double p50 = percentile(l.plain, 0.5), p99 = percentile(l.plain, 0.99);
        const double f50 = percentile(l.filtered, 0.5), f99 = percentile(l.filtered, 0.99);
        state.SetIterationTime((f50 - p50) / 1e6 > 0 ? (f50 - p50) / 1e6 : 1e-9);
        state.counters["processes"] = processes;
        state.counters["plain_p50_us"] = p50;
        state.counters["plain_p99_us"] = p99;
        state.counters["filter_p50_us"] = f50;
        state.counters["filter_p99_us"] = f99;
        state.counters["added_p50_us"] = f50 - p50;
        state.counters["added_p99_us"] = f99 - p99;
        state.counters["load"] = loadAverage();
        if (s.newProcessEach) {
            const auto [old, fresh] = firstWaitCost(smoke() ? 20 : 1000);
            state.counters["sleep_p50_us"] = old;
            state.counters["new_process_sleep_p50_us"] = fresh;
            std::printf("first wait of a new process (no network): a 20 us sleep takes %.1f us p50 in a process that "
                        "waited before, %.1f us in a new one\n",
                        old, fresh);
        }
        std::printf(
            "%-26s %5d processes  no filter p50 %7.1f us p99 %7.1f us   filter p50 %7.1f us p99 %7.1f us   added p50 "
            "%7.1f us p99 %7.1f us   (%s, programs from %s, load %.2f)\n",
            s.name, processes, p50, p99, f50, f99, f50 - p50, f99 - p99, b.queuePath().c_str(), b.ownerSource(),
            loadAverage());
    }
}

void BM_BlockedBurst(benchmark::State& state)
{
    Bench& b = bench();
    if (!b.ready) {
        state.SkipWithError(b.problem.c_str());
        return;
    }
    for (auto _ : state) {
        if (!b.startFilter()) {
            state.SkipWithError(("the filter did not start: " + b.problem).c_str());
            return;
        }
        const int count = smoke() ? 500 : 5000;
        const long reached = b.blockedBurst(count);
        b.stopFilter();
        state.SetIterationTime(1e-9);
        state.counters["datagrams"] = count;
        state.counters["reached_peer"] = double(reached);
        std::printf("blocked burst: %d datagrams sent, %ld reached the peer\n", count, reached);
        if (reached != 0)
            failures.push_back("blocked burst: " + std::to_string(reached) + " datagram(s) reached the peer");
    }
}

// A blocked program's connect: refused at the call by the kernel part (EPERM), no queue, no time-out.
void BM_BlockedConnect(benchmark::State& state)
{
    Bench& b = bench();
    if (!b.ready) {
        state.SkipWithError(b.problem.c_str());
        return;
    }
    for (auto _ : state) {
        if (!b.startFilter()) {
            state.SkipWithError(("the filter did not start: " + b.problem).c_str());
            return;
        }
        const int count = smoke() ? 20 : 1000;
        const std::string report = b.blockedConnects(count);
        b.stopFilter();
        int refused = 0, other = 0, first = -1;
        double p50 = 0, p99 = 0, max = 0;
        if (std::sscanf(report.c_str(), "refused %d other %d first %d p50 %lf p99 %lf max %lf", &refused, &other,
                        &first, &p50, &p99, &max) != 6) {
            failures.push_back("blocked connects: no report: " + report);
            continue;
        }
        state.SetIterationTime(p50 / 1e6 > 0 ? p50 / 1e6 : 1e-9);
        state.counters["refused"] = refused;
        state.counters["not_refused"] = other;
        state.counters["before_judged"] = first;
        state.counters["p50_us"] = p50;
        state.counters["p99_us"] = p99;
        state.counters["max_us"] = max;
        std::printf("blocked connects: %d of %d refused at the call, p50 %.1f us p99 %.1f us max %.1f us; %d went out "
                    "before the program was judged (the queue dropped them) (programs from %s)\n",
                    refused, refused + other, p50, p99, max, first, b.ownerSource());
        // Every connect refused at the call is the program's rule; the time is the bench's figure, which a small
        // smoke run on a busy machine cannot judge.
        if (b.ownerSource() == std::string("kernel records") && other != 0)
            failures.push_back("blocked connects: not all refused at the call: " + report);
        else if (b.ownerSource() == std::string("kernel records") && !smoke() && p99 > 100)
            failures.push_back("blocked connects: refused at the call, but not under 0.1 ms: " + report);
    }
}

void BM_OneWayDatagrams(benchmark::State& state)
{
    Bench& b = bench();
    if (!b.ready) {
        state.SkipWithError(b.problem.c_str());
        return;
    }
    const char* n = std::getenv("TC_BENCH_DATAGRAMS");
    const int count = smoke() ? 5000 : n ? std::max(1000, std::atoi(n)) : 100000;
    const char* r = std::getenv("TC_BENCH_ROUNDS");
    const int rounds = smoke() ? 1 : r ? std::max(1, std::atoi(r)) : 5;
    for (auto _ : state) {
        // Each round: no table at all, the filter's table with no filter, then the filter with its table.
        std::vector<double> plain, table, filtered;
        long queued = 0;
        for (int round = 0; round < rounds; ++round) {
            plain.push_back(b.oneWayDatagrams(count));
            if (!b.installTable()) {
                state.SkipWithError("no kind of the filter's table was taken");
                return;
            }
            table.push_back(b.oneWayDatagrams(count));
            b.removeTable();
            if (!b.startFilter(Bench::portRule())) {
                state.SkipWithError(("the filter did not start: " + b.problem).c_str());
                return;
            }
            filtered.push_back(b.oneWayDatagrams(count));
            b.stopFilter();
            queued = std::max(queued, b.queuedPackets());
        }
        for (const auto* ms : {&plain, &table, &filtered})
            if (std::count(ms->begin(), ms->end(), -1.0))
                failures.push_back("one-way datagrams: a marker never arrived");
        const double p = percentile(plain, 0.5), t = percentile(table, 0.5), f = percentile(filtered, 0.5);
        state.SetIterationTime(f / 1e3);
        state.counters["datagrams"] = count;
        state.counters["plain_ms"] = p;
        state.counters["table_ms"] = t;
        state.counters["filter_ms"] = f;
        state.counters["ratio"] = t > 0 ? f / t : 0;
        state.counters["ratio_no_table"] = p > 0 ? f / p : 0;
        state.counters["queued_packets"] = double(queued);
        state.counters["load"] = loadAverage();
        std::printf("one-way datagrams: %d in %.1f ms with the filter's table and no filter, %.1f ms with the filter "
                    "(x%.2f), %.1f ms with no table at all (the filter x%.2f of it); medians of %d rounds; at most "
                    "%ld packets went through the queue (%s, load %.2f)\n",
                    count, t, f, t > 0 ? f / t : 0, p, p > 0 ? f / p : 0, rounds, queued, b.queuePath().c_str(),
                    loadAverage());
    }
}

// The owner lookup alone, in a network namespace of this thread's own (the kernel part records that namespace's
// sockets only), from the kernel's records or from /proc.
void ownerLookupBench(benchmark::State& state, Scenario s, bool kernel)
{
    Bench& b = bench();
    if (!b.ready) {
        state.SkipWithError(b.problem.c_str());
        return;
    }
    Children extra;
    makeScenario(extra, s);
    const int held = smoke() ? s.descriptors / 20 : s.descriptors;
    std::vector<int> heldFds;
    if (held > 0) {
        rlimit limit{rlim_t(held + 1000), rlim_t(held + 1000)};
        setrlimit(RLIMIT_NOFILE, &limit);
        for (int i = 0; i < held / 2; ++i) {
            int pair[2];
            if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) break;
            heldFds.insert(heldFds.end(), {pair[0], pair[1]});
        }
    }
    const int machine = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    if (!enterNamespace(b.clientNamespace())) {
        state.SkipWithError("cannot enter the client namespace");
        return;
    }
    {
        const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in at = address("127.0.0.1", 0);
        socklen_t len = sizeof at;
        if (bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || listen(listener, 16) != 0 ||
            getsockname(listener, reinterpret_cast<sockaddr*>(&at), &len) != 0) {
            state.SkipWithError("no loopback listener");
            return;
        }
        tc::filter::FlowOwnerFinder::Options options;
        options.scratchFolder = QByteArray::fromStdString(b.scratchFolder());
        options.refuseKernelPart = !kernel;
        tc::filter::FlowOwnerFinder owners(options);
        if (kernel && !owners.usesKernelRecords()) state.SkipWithError("the kernel refused the filter's part");
        std::vector<double> us;
        long missed = 0;
        for (auto _ : state) {
            const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            linger off{1, 0};
            setsockopt(fd, SOL_SOCKET, SO_LINGER, &off, sizeof off);
            if (::connect(fd, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0) {
                state.SkipWithError("connect failed");
                break;
            }
            const int peer = accept(listener, nullptr, nullptr);
            sockaddr_in local{};
            len = sizeof local;
            getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len);
            tc::filter::FlowKey key;
            key.family = AF_INET;
            key.protocol = IPPROTO_TCP;
            std::memcpy(key.source.data(), &local.sin_addr, 4);
            std::memcpy(key.destination.data(), &at.sin_addr, 4);
            key.sourcePort = ntohs(local.sin_port);
            key.destinationPort = ntohs(at.sin_port);
            const auto start = std::chrono::steady_clock::now();
            const bool found = owners.ownersOf(key, {}).known();
            const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            state.SetIterationTime(t);
            us.push_back(t * 1e6);
            missed += found ? 0 : 1;
            ::close(peer);
            ::close(fd);
        }
        ::close(listener);
        state.counters["p50_us"] = percentile(us, 0.5);
        state.counters["p99_us"] = percentile(us, 0.99);
        state.counters["not_found"] = double(missed);
        if (missed)
            failures.push_back(std::string("owner lookup, ") + s.name + ": " + std::to_string(missed) + " not found");
    }
    setns(machine, CLONE_NEWNET);
    ::close(machine);
    for (int fd : heldFds) ::close(fd);
}

// Four processes of another user (nobody) connect to the control socket and hang up as fast as they can, in
// turns with blocks of connects without the storm; the first connect of each block is dropped (it pays for the
// switch).
void BM_ControlStorm(benchmark::State& state)
{
    Bench& b = bench();
    if (!b.ready) {
        state.SkipWithError(b.problem.c_str());
        return;
    }
    for (auto _ : state) {
        if (!b.startFilter(Bench::portRule())) {
            state.SkipWithError(("the filter did not start: " + b.problem).c_str());
            return;
        }
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const std::string path = b.controlSocket();
        std::memcpy(addr.sun_path, path.c_str(), std::min(path.size(), sizeof addr.sun_path - 1));
        Children storm;
        auto* made = static_cast<std::atomic<long>*>(
            mmap(nullptr, sizeof(std::atomic<long>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
        new (made) std::atomic<long>(0);
        for (int i = 0; i < 4; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0) _exit(1);
                raise(SIGSTOP);  // until the first storm block
                for (;;) {
                    const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
                    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) ++*made;
                    ::close(fd);
                }
            }
            storm.pids.push_back(pid);
        }
        for (pid_t pid : storm.pids) waitpid(pid, nullptr, WUNTRACED);
        const std::size_t linesBefore = b.filterLog().size();
        constexpr int kBlocks = 20;
        const int each = std::max(4, connects() / kBlocks) + 1;
        std::vector<double> quiet, stormy;
        for (int i = 0; i < kBlocks; ++i) {
            for (const bool on : {false, true}) {
                for (pid_t pid : storm.pids) kill(pid, on ? SIGCONT : SIGSTOP);
                std::vector<double> v = b.measureInterleaved(each, 0, false).filtered;
                if (!v.empty()) v.erase(v.begin());
                (on ? stormy : quiet).insert((on ? stormy : quiet).end(), v.begin(), v.end());
            }
        }
        storm.stop();
        const std::size_t lines = b.filterLog().size() - linesBefore;
        b.stopFilter();
        const long connections = made->load();
        munmap(made, sizeof(std::atomic<long>));

        if (std::count(quiet.begin(), quiet.end(), -1.0) || std::count(stormy.begin(), stormy.end(), -1.0) ||
            quiet.empty() || stormy.empty())
            failures.push_back("control storm: connects failed");
        const double p50 = percentile(quiet, 0.5), p99 = percentile(quiet, 0.99);
        const double s50 = percentile(stormy, 0.5), s99 = percentile(stormy, 0.99);
        const double ratio = p99 > 0 ? s99 / p99 : 0;
        state.SetIterationTime(s99 / 1e6 > 0 ? s99 / 1e6 : 1e-9);
        state.counters["quiet_p50_us"] = p50;
        state.counters["quiet_p99_us"] = p99;
        state.counters["storm_p50_us"] = s50;
        state.counters["storm_p99_us"] = s99;
        state.counters["p99_ratio"] = ratio;
        state.counters["storm_connections"] = double(connections);
        state.counters["log_lines"] = double(lines);
        state.counters["load"] = loadAverage();
        std::printf("control storm of another user: through the filter without it p50 %7.1f us p99 %7.1f us, with it "
                    "p50 %7.1f us p99 %7.1f us (p99 x%.2f); %ld connections refused, %zu log line(s) written "
                    "meanwhile (%s, load %.2f)\n",
                    p50, p99, s50, s99, ratio, connections, lines, b.queuePath().c_str(), loadAverage());
        if (lines > 2) failures.push_back("control storm: " + std::to_string(lines) + " log lines");
    }
}

// One flow's decision against `rules` host rules and a rule naming a program: a name below none of them, a name
// below one of them, and an address; the program is looked up (a fixed name) when a rule needs it.
void BM_RuleDecision(benchmark::State& state)
{
    const int count = int(state.range(0));
    std::vector<tc::filter::FilterRule> rules;
    for (int i = 0; i < count; ++i) {
        tc::filter::FilterRule r;
        r.host = QStringLiteral("h%1.example.test").arg(i);
        rules.push_back(r);
    }
    tc::filter::FilterRule program;
    program.appName = QStringLiteral("blocked-sender");
    program.port = 443;
    rules.push_back(program);
    const tc::filter::RuleIndex index(std::move(rules));
    const std::vector<QString> hosts = {QStringLiteral("www.elsewhere.example.org"),
                                        QStringLiteral("cdn.h%1.example.test").arg(count / 2),
                                        QStringLiteral("198.18.1.1")};
    std::size_t i = 0, decided = 0;
    for (auto _ : state) {
        tc::filter::FlowDescription flow;
        flow.host = hosts[i++ % hosts.size()];
        flow.port = 443;
        const auto match = index.decide(flow, true, [] { return std::optional<QString>(QStringLiteral("curl")); });
        decided += match ? 1 : 0;
        benchmark::DoNotOptimize(match);
    }
    state.counters["decided"] = double(decided);
}

// The blocked program's part: sends the datagrams and exits.
int burstSender(char** argv)
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    int size = 1 << 24;
    setsockopt(fd, SOL_SOCKET, SO_SNDBUFFORCE, &size, sizeof size);
    const sockaddr_in to = address(argv[2], std::atoi(argv[3]));
    const int count = std::atoi(argv[4]);
    for (int i = 0; i < count; ++i)
        sendto(fd, "burst", 5, MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    return 0;
}

// --blocked-connect <address> <port> <count>: connects (non-blocking) until the first is refused at the call
// (EPERM; at most for a second: the filter judges a program as it starts), then <count> more, each timed until
// connect() returned; prints "refused <n> other <n> first <i> p50 <us> p99 <us> max <us>": of the timed ones those
// refused and the others, the number of connects before the first refusal (they went out before the program was
// judged, so their first packet went to the queue), and the percentiles of the refused ones.
int blockedConnecter(char** argv)
{
    const sockaddr_in to = address(argv[2], std::atoi(argv[3]));
    const int count = std::atoi(argv[4]);
    auto attempt = [&](double* us) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        const auto start = std::chrono::steady_clock::now();
        const int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        const int error = errno;
        *us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        ::close(fd);
        return rc != 0 && error == EPERM;
    };
    double us = 0;
    int before = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (!attempt(&us) && std::chrono::steady_clock::now() < deadline) ++before;
    std::vector<double> times;
    int refused = 0, other = 0;
    for (int i = 0; i < count; ++i) {
        if (attempt(&us)) {
            ++refused;
            times.push_back(us);
        } else {
            ++other;
        }
    }
    std::sort(times.begin(), times.end());
    std::printf("refused %d other %d first %d p50 %.2f p99 %.2f max %.2f\n", refused, other, before,
                percentile(times, 0.5), percentile(times, 0.99), times.empty() ? 0.0 : times.back());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--burst") == 0) return burstSender(argv);
    if (argc == 5 && std::strcmp(argv[1], "--blocked-connect") == 0) return blockedConnecter(argv);
    std::signal(SIGPIPE, SIG_IGN);
    // The scenarios. One that needs rules of its own (many host rules, say) adds a row with `rules` set.
    const Scenario machine{"machine as it is"};
    Scenario idle{"1,000 idle processes"};
    idle.idle = 1000;
    Scenario descriptors{"10,000 descriptors"};
    descriptors.descriptors = 10000;
    Scenario newProcesses{"a new process per connect"};
    newProcesses.newProcessEach = true;
    Scenario noProgram{"no rule needs a program"};
    noProgram.rules = &Bench::portRule;
    Scenario manyHostRules{"100,000 host rules"};
    manyHostRules.rules = &firstHostRules;
    Scenario rewritten{"100,000 host rules, rewritten"};
    rewritten.rules = &firstHostRules;
    rewritten.nextRules = &hostRules;
    Scenario stormRulesAlone{"a program rule and a port rule"};
    stormRulesAlone.rules = &firstStormRules;
    Scenario storm{"680 rule changes a second"};
    storm.rules = &firstStormRules;
    storm.nextRules = &stormRules;
    storm.rewritesPerSecond = 680;
    for (const Scenario& s :
         {machine, idle, descriptors, newProcesses, noProgram, manyHostRules, rewritten, stormRulesAlone, storm})
        benchmark::RegisterBenchmark((std::string("BM_Connect/") + s.name).c_str(), connectBench, s)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_BlockedBurst", BM_BlockedBurst)->Iterations(1)->UseManualTime();
    benchmark::RegisterBenchmark("BM_BlockedConnect", BM_BlockedConnect)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_OneWayDatagrams", BM_OneWayDatagrams)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_ControlStorm", BM_ControlStorm)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_RuleDecision", BM_RuleDecision)
        ->Arg(10)
        ->Arg(1000)
        ->Arg(100000)
        ->Unit(benchmark::kMicrosecond);
    for (const bool kernel : {true, false})
        for (const Scenario& s : {machine, idle, descriptors})
            benchmark::RegisterBenchmark(
                (std::string("BM_OwnerLookup/") + (kernel ? "kernel records/" : "/proc/") + s.name).c_str(),
                ownerLookupBench, s, kernel)
                ->Iterations(smoke() ? 50 : 2000)
                ->UseManualTime()
                ->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    if (!bench().ready) std::printf("skipped: %s\n", bench().problem.c_str());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const std::string& f : failures) std::fprintf(stderr, "FAILED: %s\n", f.c_str());
    return failures.empty() ? 0 : 1;
}
