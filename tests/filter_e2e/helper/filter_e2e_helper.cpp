// The other programs of the filter's end-to-end test, run inside the test's network namespaces:
//   listen <address> <port>...             accepts and closes TCP connections until killed
//   connect <address> <port> <seconds>     prints "connected" (exit 0) or "failed <reason>" (exit 1)
//   udp-listen <port> <address>...         prints "datagram <payload>" per datagram; a datagram starting with
//                                          "marker" is echoed and printed as "marker <payload>", after
//                                          "bulk <n>" when n datagrams starting with "bulk" came since the last
//                                          marker (those are only counted)
//   send <kind> <address> <port> [count]   sends datagrams "data <kind>": kinds udp-connect and udp-sendto keep
//                                          the socket open until standard input ends, udp-close closes it right
//                                          after the send and exits, udp-burst sends <count> and exits; prints
//                                          "sent" once done
//   marker <address> <port> <token>        sends "marker <token>" until it comes back (5 s), prints "echoed"
//   bulk <address> <port> <count>          sends <count> datagrams "bulk" from one socket as fast as it takes
//                                          them (blocking sends), prints "sent <count> in <ms> ms"
//   echo-stream <address> <port>           one socket: for each line read, sends "marker <line>" and prints
//                                          "echoed <line>" when it comes back within a second, else "lost <line>"
//   dns <address> <name> <ipv4> [hold <n>] a DNS server on <address>:53 answering A questions for <name> with
//                                          <ipv4> (time to live 300 s; with "hold", only once <n> further
//                                          questions have come), questions for names starting with "noanswer" not
//                                          at all, every other question with "no such name"
//   resolve <server> <name> [seconds]      asks <server>:53 for the A record of <name>, prints the address (with
//                                          [seconds]: asks once, prints "asked", waits that long for the answer)
//   flood <server> <count> [each]          sends <count> questions for noanswer.test to <server>:53 (each its
//                                          own message id; one socket, or with "each" a new socket for each),
//                                          prints "sent"
//   hold <tcp|udp> <address> <port> <seconds>
//                                          fork and hold: makes the socket without close-on-exec, forks a child
//                                          that execs /bin/sleep holding it, then connects (prints "connected" or
//                                          "failed <reason>") or sends one datagram "data hold" (prints "sent")
//   churn-pass-on <tcp|udp> <address> <port> <seconds> <program> <count>
//                                          pass-on with <count> further sockets made, used and closed before the exec
//   pre-made <tcp|udp> <address> <port> <seconds> <program>
//                                          makes the socket, prints "made", waits for the end of standard input,
//                                          then execs <program> use-fd ... (a socket older than the filter)
//   from-port <tcp|udp|udp-connected> <address> <port> <local port> <count> [hold]
//                                          from <local port> (SO_REUSEADDR): tcp connects (<count> seconds) and
//                                          resets; udp sends <count> datagrams with sendto, udp-connected connects
//                                          and sends them with send, both print "sent <n> refused <m>"; with
//                                          "hold" the socket stays open until standard input ends
//   pass-on <tcp|udp> <address> <port> <seconds> <program>
//                                          makes the socket and execs <program> use-fd <fd> ..., which connects
//                                          or sends on it (the socket's maker and caller are two programs)
//   then-exec <tcp|udp> <address> <port> <seconds> <program>
//                                          connects without waiting (or sends "data then-exec") and at once execs
//                                          <program> await-fd <fd> ..., which prints the outcome
//   icmp <ping|raw> <address> <seconds> [wait]
//                                          one echo request from a ping socket or a raw socket; prints "echoed"
//                                          or "no reply"; with "wait" it makes the socket, prints "made" and
//                                          sends once standard input gives a line
//   tamper <rules file> <socket>           what a blocked program of the served user may try against the rules:
//                                          write the file, rename another over it, send the filter new rules and
//                                          register as the application; prints one line per try, "<try> refused"
//                                          or "<try> done"
//   replace-rules <socket> <filter program> <json>
//                                          asks the filter for new rules as the application does; prints "saved"
//                                          or "failed <message>"
//   storm <socket> <count>                 connects to the socket and hangs up, <count> times; prints "done"
//   exec-race <socket> <program> <tries>   the exec race against the control socket: a child sharing the
//                                          descriptor table connects a socket this program made and execs
//                                          <program> idle 10 at once, while this program sends new rules (none)
//                                          on it; prints "accepted <n> unconfirmed <n>
//                                          refused <n> asked <pids>" (asked: the pids whose changes reached the
//                                          user's confirmation)
//   idle <seconds>                         sleeps
//   polkit <bus address> <answer file>     plays polkit's authority on the bus: answers each CheckAuthorization
//                                          by the file's first word ("grant", else refused), printing "check
//                                          <action> pid=<pid> start=<start time> uid=<uid> flags=<flags>
//                                          <grant|refuse>"; "authority ready" once on the bus
// Addresses are IPv4 or IPv6 text; "::ffff:a.b.c.d" makes a dual-stack IPv6 socket that sends IPv4. A datagram
// refused at the call (EPERM: the filter's kernel part) prints "refused" and counts as the mode's send.
//   decider <socket> <filter program> <mode>
//       registers with the filter as the application and answers each question by <mode>: "block",
//       "allow", "never" (no answer), "exit" (quits at the first question) or "reregister-block" (registers
//       twice, closes the first registration, then blocks). Prints "registered" once ready and one line per
//       question: "question <app> <host> <port>".

#include "network/firewall/filter_channel.h"
#include "network/firewall/filter_rule_store.h"
#include "platform/unix_datagram.h"
#include "tests/support/build_tree_program.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QFile>
#include <QTimer>

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <csignal>
#include <sched.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

sockaddr_in addressOf(const char* ip, int port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(std::uint16_t(port));
    inet_pton(AF_INET, ip, &a.sin_addr);
    return a;
}

// An address of either family; the socket made for it (dual-stack for IPv4-mapped IPv6).
struct Endpoint {
    sockaddr_storage address{};
    socklen_t length = 0;
    int family = AF_INET;
};

Endpoint endpointOf(const char* ip, int port)
{
    Endpoint e;
    if (std::strchr(ip, ':')) {
        auto* a = reinterpret_cast<sockaddr_in6*>(&e.address);
        a->sin6_family = AF_INET6;
        a->sin6_port = htons(std::uint16_t(port));
        inet_pton(AF_INET6, ip, &a->sin6_addr);
        e.length = sizeof(sockaddr_in6);
        e.family = AF_INET6;
    } else {
        const sockaddr_in a = addressOf(ip, port);
        std::memcpy(&e.address, &a, sizeof a);
        e.length = sizeof a;
    }
    return e;
}

int socketFor(const Endpoint& e, int type, bool closeOnExec = true)
{
    const int fd = socket(e.family, type | (closeOnExec ? SOCK_CLOEXEC : 0), 0);
    if (e.family == AF_INET6) {
        int off = 0;
        setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
    }
    return fd;
}

// Sockets bound (and for TCP listening) at each endpoint; prints "listening" once all are; none on failure.
std::vector<pollfd> boundSockets(int type, const std::vector<Endpoint>& endpoints)
{
    std::vector<pollfd> fds;
    for (const Endpoint& e : endpoints) {
        const int fd = socket(e.family, type | SOCK_CLOEXEC, 0);
        int on = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (bind(fd, reinterpret_cast<const sockaddr*>(&e.address), e.length) != 0 ||
            (type == SOCK_STREAM && listen(fd, 64) != 0)) {
            std::perror("listen");
            return {};
        }
        fds.push_back({fd, POLLIN, 0});
    }
    std::puts("listening");
    std::fflush(stdout);
    return fds;
}

int udpListenMode(int argc, char** argv)
{
    std::vector<Endpoint> at;
    for (int i = 3; i < argc; ++i) at.push_back(endpointOf(argv[i], std::atoi(argv[2])));
    std::vector<pollfd> fds = boundSockets(SOCK_DGRAM, at);
    if (fds.empty()) return 1;
    for (const pollfd& p : fds) {
        int size = 1 << 24;  // room for a bulk sent faster than it is read
        setsockopt(p.fd, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size);
    }
    long bulk = 0;
    for (;;) {
        if (poll(fds.data(), fds.size(), -1) < 0) continue;
        for (pollfd& p : fds) {
            if (!p.revents) continue;
            char buf[512];
            sockaddr_storage from{};
            socklen_t len = sizeof from;
            const ssize_t n = recvfrom(p.fd, buf, sizeof buf - 1, 0, reinterpret_cast<sockaddr*>(&from), &len);
            if (n < 0) continue;
            buf[n] = '\0';
            if (std::strncmp(buf, "bulk", 4) == 0) {
                ++bulk;
                continue;
            }
            const bool marker = std::strncmp(buf, "marker", 6) == 0;
            if (marker) sendto(p.fd, buf, std::size_t(n), 0, reinterpret_cast<sockaddr*>(&from), len);
            if (marker && bulk) {
                std::printf("bulk %ld\n", bulk);
                bulk = 0;
            }
            std::printf("%s %s\n", marker ? "marker" : "datagram", buf);
            std::fflush(stdout);
        }
    }
}

int sendMode(int argc, char** argv)
{
    const std::string kind = argv[2];
    const Endpoint to = endpointOf(argv[3], std::atoi(argv[4]));
    const int count = argc > 5 ? std::atoi(argv[5]) : 1;
    const int fd = socketFor(to, SOCK_DGRAM);
    const std::string payload = "data " + kind;
    if (kind == "udp-connect") {
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&to.address), to.length) != 0 ||
            send(fd, payload.data(), payload.size(), 0) < 0) {
            if (errno != EPERM) {
                std::printf("failed %s\n", std::strerror(errno));
                return 1;
            }
            std::puts("refused");  // by the filter's kernel part, at the call
        }
    } else {
        if (kind == "udp-burst") {
            // Room for every datagram while the filter holds them, so that the burst never waits for it.
            int size = 1 << 26;
            if (setsockopt(fd, SOL_SOCKET, SO_SNDBUFFORCE, &size, sizeof size) != 0)
                setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
        }
        for (int i = 0; i < count; ++i)
            sendto(fd, payload.data(), payload.size(), MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&to.address),
                   to.length);
    }
    if (kind == "udp-close" || kind == "udp-burst") {
        ::close(fd);
        std::puts("sent");
        return 0;
    }
    std::puts("sent");
    std::fflush(stdout);
    char c;
    while (read(0, &c, 1) > 0) {}
    ::close(fd);
    return 0;
}

int markerMode(char** argv)
{
    const Endpoint to = endpointOf(argv[2], std::atoi(argv[3]));
    const int fd = socketFor(to, SOCK_DGRAM);
    const std::string payload = std::string("marker ") + argv[4];
    for (int attempt = 0; attempt < 10; ++attempt) {
        sendto(fd, payload.data(), payload.size(), 0, reinterpret_cast<const sockaddr*>(&to.address), to.length);
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 500) == 1) {
            std::puts("echoed");
            return 0;
        }
    }
    std::puts("no echo");
    return 1;
}

std::string dnsName(const char* dotted)
{
    std::string out;
    std::string label;
    for (const char* p = dotted;; ++p) {
        if (*p == '.' || *p == '\0') {
            out += char(label.size());
            out += label;
            label.clear();
            if (*p == '\0') break;
        } else {
            label += *p;
        }
    }
    return out + '\0';
}

int dnsMode(int argc, char** argv)
{
    // "hold <n>": an answer for <name> waits until <n> further questions have come.
    const int hold = argc == 7 && !std::strcmp(argv[5], "hold") ? std::atoi(argv[6]) : 0;
    struct Held {
        std::string reply;
        sockaddr_storage to;
        socklen_t length;
        int after;  // questions still to come first
    };
    std::vector<Held> held;
    const Endpoint at = endpointOf(argv[2], 53);
    const int fd = socket(at.family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&at.address), at.length) != 0) {
        std::perror("dns");
        return 1;
    }
    const std::string name = dnsName(argv[3]);
    in_addr answer{};
    inet_pton(AF_INET, argv[4], &answer);
    std::puts("listening");
    std::fflush(stdout);
    for (;;) {
        unsigned char q[512];
        sockaddr_storage from{};
        socklen_t len = sizeof from;
        const ssize_t n = recvfrom(fd, q, sizeof q, 0, reinterpret_cast<sockaddr*>(&from), &len);
        if (n < 12 + 5) continue;
        for (auto h = held.begin(); h != held.end();) {
            if (--h->after > 0) {
                ++h;
                continue;
            }
            sendto(fd, h->reply.data(), h->reply.size(), 0, reinterpret_cast<sockaddr*>(&h->to), h->length);
            h = held.erase(h);
        }
        const std::size_t questionEnd = 12 + std::strlen(reinterpret_cast<char*>(q) + 12) + 1 + 4;
        if (questionEnd > std::size_t(n)) continue;
        std::string reply(reinterpret_cast<char*>(q), questionEnd);
        reply[2] = char(0x81);
        reply[6] = 0, reply[7] = 0, reply[8] = 0, reply[9] = 0, reply[10] = 0,
        reply[11] = 0;  // counts after the question
        if (reply.compare(12, 9, std::string("\x08noanswer", 9)) == 0) continue;
        const bool known = reply.compare(12, name.size(), name) == 0 && q[questionEnd - 3] == 1;
        if (known) {
            reply[3] = char(0x80);
            reply[7] = 1;
            const char record[] = {char(0xc0), 12, 0, 1, 0, 1, 0, 0, 1, 44, 0, 4};
            reply.append(record, sizeof record);
            reply.append(reinterpret_cast<const char*>(&answer), 4);
            if (hold > 0) {
                held.push_back({reply, from, len, hold});
                continue;
            }
        } else {
            reply[3] = char(0x83);  // no such name
        }
        sendto(fd, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), len);
    }
}

int resolveMode(int argc, char** argv)
{
    // [seconds]: one question, waited for that long (else five, a second each).
    const int wait = argc == 5 ? std::atoi(argv[4]) : 0;
    const Endpoint server = endpointOf(argv[2], 53);
    const int fd = socketFor(server, SOCK_DGRAM);
    const std::string name = dnsName(argv[3]);
    std::string query =
        std::string("\x12\x34\x01\x00\x00\x01\x00\x00\x00\x00\x00\x00", 12) + name + std::string("\x00\x01\x00\x01", 4);
    for (int attempt = 0; attempt < (wait > 0 ? 1 : 5); ++attempt) {
        sendto(fd, query.data(), query.size(), 0, reinterpret_cast<const sockaddr*>(&server.address), server.length);
        if (wait > 0) {
            std::puts("asked");
            std::fflush(stdout);
        }
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, wait > 0 ? wait * 1000 : 1000) != 1) continue;
        unsigned char r[512];
        const ssize_t n = recv(fd, r, sizeof r, 0);
        if (n < ssize_t(query.size()) + 16 || r[7] == 0) break;
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, r + n - 4, text, sizeof text);
        std::printf("%s\n", text);
        return 0;
    }
    std::puts("no answer");
    return 1;
}

int floodMode(char** argv)
{
    const Endpoint server = endpointOf(argv[2], 53);
    const bool each = argv[4] && !std::strcmp(argv[4], "each");
    int fd = socketFor(server, SOCK_DGRAM);
    const int count = std::atoi(argv[3]);
    const std::string name = dnsName("noanswer.test");
    for (int i = 0; i < count; ++i) {
        std::string query =
            std::string("\0\0\x01\x00\x00\x01\x00\x00\x00\x00\x00\x00", 12) + name + std::string("\x00\x01\x00\x01", 4);
        query[0] = char(i >> 8), query[1] = char(i);
        if (each && i > 0) {
            ::close(fd);
            fd = socketFor(server, SOCK_DGRAM);
        }
        sendto(fd, query.data(), query.size(), 0, reinterpret_cast<const sockaddr*>(&server.address), server.length);
    }
    std::puts("sent");
    return 0;
}

int bulkMode(char** argv)
{
    const Endpoint to = endpointOf(argv[2], std::atoi(argv[3]));
    const int fd = socketFor(to, SOCK_DGRAM);
    const int count = std::atoi(argv[4]);
    timespec start{}, end{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (int i = 0; i < count; ++i) sendto(fd, "bulk", 4, 0, reinterpret_cast<const sockaddr*>(&to.address), to.length);
    clock_gettime(CLOCK_MONOTONIC, &end);
    std::printf("sent %d in %ld ms\n", count,
                long((end.tv_sec - start.tv_sec) * 1000 + (end.tv_nsec - start.tv_nsec) / 1000000));
    return 0;
}

int echoStreamMode(char** argv)
{
    const Endpoint to = endpointOf(argv[2], std::atoi(argv[3]));
    const int fd = socketFor(to, SOCK_DGRAM);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&to.address), to.length) != 0) {
        std::printf("failed %s\n", std::strerror(errno));
        return 1;
    }
    char line[256];
    while (std::fgets(line, sizeof line, stdin)) {
        line[std::strcspn(line, "\n")] = '\0';
        const std::string payload = std::string("marker ") + line;
        send(fd, payload.data(), payload.size(), 0);
        pollfd p{fd, POLLIN, 0};
        char echo[512];
        const bool back = poll(&p, 1, 1000) == 1 && recv(fd, echo, sizeof echo, 0) > 0;
        std::printf("%s %s\n", back ? "echoed" : "lost", line);
        std::fflush(stdout);
    }
    return 0;
}

int listenMode(int argc, char** argv)
{
    std::vector<Endpoint> at;
    for (int i = 3; i < argc; ++i) at.push_back(endpointOf(argv[2], std::atoi(argv[i])));
    std::vector<pollfd> fds = boundSockets(SOCK_STREAM, at);
    if (fds.empty()) return 1;
    for (;;) {
        if (poll(fds.data(), fds.size(), -1) < 0) continue;
        for (pollfd& p : fds)
            if (p.revents) {
                const int c = accept(p.fd, nullptr, nullptr);
                if (c >= 0) ::close(c);
            }
    }
}

// Waits for a started connection: prints "connected" (0) or "failed <reason>" (1).
int awaitConnection(int fd, int seconds)
{
    pollfd p{fd, POLLOUT, 0};
    const int ready = poll(&p, 1, seconds * 1000);
    int err = 0;
    socklen_t len = sizeof err;
    getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
    if (ready == 1 && err == 0) {
        std::puts("connected");
        return 0;
    }
    std::printf("failed %s\n", ready == 0 ? "timeout" : std::strerror(err));
    return 1;
}

int connectMode(char** argv)
{
    const Endpoint to = endpointOf(argv[2], std::atoi(argv[3]));
    const int fd = socketFor(to, SOCK_STREAM);
    fcntl(fd, F_SETFL, O_NONBLOCK);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&to.address), to.length) != 0 && errno != EINPROGRESS) {
        std::printf("failed %s\n", std::strerror(errno));
        return 1;
    }
    return awaitConnection(fd, std::atoi(argv[4]));
}

// A socket for `e` that child processes and exec'd programs keep.
int inheritedSocketFor(const Endpoint& e, int type) { return socketFor(e, type, false); }

// Starts a connection without waiting (tcp) or sends one datagram "data <label>" (udp); false on failure.
bool startOn(int fd, bool tcp, const Endpoint& to, const char* label)
{
    if (tcp) {
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        return ::connect(fd, reinterpret_cast<const sockaddr*>(&to.address), to.length) == 0 || errno == EINPROGRESS;
    }
    const std::string payload = std::string("data ") + label;
    if (sendto(fd, payload.data(), payload.size(), 0, reinterpret_cast<const sockaddr*>(&to.address), to.length) >= 0)
        return true;
    // Refused at the call by the filter's kernel part: nothing left, which is the outcome the caller reports.
    if (errno != EPERM) return false;
    std::puts("refused");
    return true;
}

// The outcome of startOn: for tcp, waits for the connection.
int finish(int fd, bool tcp, int seconds)
{
    if (!tcp) {
        std::puts("sent");
        return 0;
    }
    return awaitConnection(fd, seconds);
}

int holdMode(char** argv)
{
    const bool tcp = !std::strcmp(argv[2], "tcp");
    const Endpoint to = endpointOf(argv[3], std::atoi(argv[4]));
    const int fd = inheritedSocketFor(to, tcp ? SOCK_STREAM : SOCK_DGRAM);
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) return 1;
    const pid_t child = fork();
    if (child == 0) {
        execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
        _exit(127);
    }
    // The exec closes the pipe's write end: the child runs sleep, holding the socket.
    ::close(ready[1]);
    char c;
    while (read(ready[0], &c, 1) > 0) {}
    const int rc = startOn(fd, tcp, to, "hold") ? finish(fd, tcp, std::atoi(argv[5])) : 1;
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return rc;
}

int passOnMode(char** argv, bool startFirst)
{
    const bool tcp = !std::strcmp(argv[2], "tcp");
    const Endpoint to = endpointOf(argv[3], std::atoi(argv[4]));
    const int fd = inheritedSocketFor(to, tcp ? SOCK_STREAM : SOCK_DGRAM);
    if (startFirst && !startOn(fd, tcp, to, "then-exec")) return 1;
    const std::string number = std::to_string(fd);
    execl(argv[6], argv[6], startFirst ? "await-fd" : "use-fd", number.c_str(), argv[2], argv[3], argv[4], argv[5],
          static_cast<char*>(nullptr));
    std::perror("exec");
    return 1;
}

// churn-pass-on <tcp|udp> <address> <port> <seconds> <program> <count>: as pass-on, with <count> further sockets
// made, used (one datagram each to a closed port on loopback) and closed between making the socket and the exec.
int churnPassOnMode(char** argv)
{
    const bool tcp = !std::strcmp(argv[2], "tcp");
    const Endpoint to = endpointOf(argv[3], std::atoi(argv[4]));
    const int fd = inheritedSocketFor(to, tcp ? SOCK_STREAM : SOCK_DGRAM);
    const sockaddr_in loopback = addressOf("127.0.0.1", 9);
    const int count = std::atoi(argv[7]);
    for (int i = 0; i < count; ++i) {
        const int other = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (other < 0) {
            std::printf("failed %s\n", std::strerror(errno));
            return 1;
        }
        sendto(other, "x", 1, MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&loopback), sizeof loopback);
        ::close(other);
    }
    const std::string number = std::to_string(fd);
    execl(argv[6], argv[6], "use-fd", number.c_str(), argv[2], argv[3], argv[4], argv[5], static_cast<char*>(nullptr));
    std::perror("exec");
    return 1;
}

// pre-made <tcp|udp> <address> <port> <seconds> <program>: makes the socket, prints "made", waits until standard
// input ends, then execs <program> use-fd ... (a socket made before the filter starts).
int preMadeMode(char** argv)
{
    const bool tcp = !std::strcmp(argv[2], "tcp");
    const Endpoint to = endpointOf(argv[3], std::atoi(argv[4]));
    const int fd = inheritedSocketFor(to, tcp ? SOCK_STREAM : SOCK_DGRAM);
    std::puts("made");
    std::fflush(stdout);
    char c;
    while (read(0, &c, 1) > 0) {}
    const std::string number = std::to_string(fd);
    execl(argv[6], argv[6], "use-fd", number.c_str(), argv[2], argv[3], argv[4], argv[5], static_cast<char*>(nullptr));
    std::perror("exec");
    return 1;
}

// from-port <tcp|udp> <address> <port> <local port> <count>: binds <local port> with SO_REUSEADDR, then tcp:
// connects (waiting up to <count> seconds; prints "connected" or "failed <reason>") and resets the connection;
// udp: sends <count> datagrams "data from-port", prints "sent <n> refused <m>".
int fromPortMode(int argc, char** argv)
{
    const bool tcp = !std::strcmp(argv[2], "tcp");
    const bool connected = !std::strcmp(argv[2], "udp-connected");
    const Endpoint to = endpointOf(argv[3], std::atoi(argv[4]));
    const int fd = socketFor(to, tcp ? SOCK_STREAM : SOCK_DGRAM);
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    Endpoint local = endpointOf(to.family == AF_INET6 ? "::" : "0.0.0.0", std::atoi(argv[5]));
    if (bind(fd, reinterpret_cast<const sockaddr*>(&local.address), local.length) != 0) {
        std::printf("failed bind %s\n", std::strerror(errno));
        return 1;
    }
    const int count = std::atoi(argv[6]);
    if (tcp) {
        const linger reset{1, 0};
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        fcntl(fd, F_SETFL, O_NONBLOCK);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&to.address), to.length) != 0 && errno != EINPROGRESS) {
            std::printf("failed %s\n", std::strerror(errno));
            return 1;
        }
        return awaitConnection(fd, count);
    }
    int sent = 0, refused = 0;
    if (connected && ::connect(fd, reinterpret_cast<const sockaddr*>(&to.address), to.length) != 0) {
        if (errno != EPERM) {
            std::printf("failed %s\n", std::strerror(errno));
            return 1;
        }
        refused = count;
    } else {
        for (int i = 0; i < count; ++i) {
            static const char payload[] = "data from-port";
            const ssize_t n = connected ? send(fd, payload, sizeof payload - 1, 0)
                                        : sendto(fd, payload, sizeof payload - 1, 0,
                                                 reinterpret_cast<const sockaddr*>(&to.address), to.length);
            if (n >= 0)
                ++sent;
            else if (errno == EPERM)
                ++refused;
        }
    }
    std::printf("sent %d refused %d\n", sent, refused);
    std::fflush(stdout);
    if (argc == 8 && !std::strcmp(argv[7], "hold")) {
        char c;
        while (read(0, &c, 1) > 0) {}
    }
    return 0;
}

// use-fd|await-fd <fd> <tcp|udp> <address> <port> <seconds>: the exec'd program's part.
int inheritedMode(char** argv, bool start)
{
    const int fd = std::atoi(argv[2]);
    const bool tcp = !std::strcmp(argv[3], "tcp");
    const Endpoint to = endpointOf(argv[4], std::atoi(argv[5]));
    if (start && !startOn(fd, tcp, to, "pass-on")) {
        std::printf("failed %s\n", std::strerror(errno));
        return 1;
    }
    return finish(fd, tcp, std::atoi(argv[6]));
}

std::uint16_t icmpChecksum(const unsigned char* data, std::size_t size)
{
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < size; i += 2) sum += std::uint32_t(data[i] << 8 | data[i + 1]);
    if (size % 2) sum += std::uint32_t(data[size - 1] << 8);
    while (sum >> 16) sum = (sum & 0xffff) + (sum >> 16);
    return std::uint16_t(~sum);
}

int icmpMode(int argc, char** argv)
{
    const bool raw = !std::strcmp(argv[2], "raw");
    const Endpoint to = endpointOf(argv[3], 0);
    const bool v6 = to.family == AF_INET6;
    const int fd =
        socket(to.family, (raw ? SOCK_RAW : SOCK_DGRAM) | SOCK_CLOEXEC, v6 ? int(IPPROTO_ICMPV6) : int(IPPROTO_ICMP));
    if (fd < 0) {
        std::printf("failed %s\n", std::strerror(errno));
        return 1;
    }
    // "wait": the socket is made first, then the request goes once standard input gives a line.
    if (argc == 6 && !std::strcmp(argv[5], "wait")) {
        std::puts("made");
        std::fflush(stdout);
        char c = 0;
        while (read(0, &c, 1) == 1 && c != '\n') {}
    }
    const std::uint16_t id = std::uint16_t(getpid());
    unsigned char request[16] = {std::uint8_t(v6 ? 128 : 8),
                                 0,
                                 0,
                                 0,
                                 std::uint8_t(id >> 8),
                                 std::uint8_t(id),
                                 0,
                                 1,
                                 'f',
                                 'i',
                                 'l',
                                 't',
                                 'e',
                                 'r',
                                 'e',
                                 '2'};
    if (raw && !v6) {
        const std::uint16_t sum = icmpChecksum(request, sizeof request);
        request[2] = std::uint8_t(sum >> 8);
        request[3] = std::uint8_t(sum);
    }
    if (sendto(fd, request, sizeof request, 0, reinterpret_cast<const sockaddr*>(&to.address), to.length) < 0) {
        std::printf("failed %s\n", std::strerror(errno));
        return 1;
    }
    const int deadline = std::atoi(argv[4]) * 1000;
    for (int waited = 0; waited < deadline; waited += 100) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) != 1) continue;
        unsigned char reply[1500];
        const ssize_t n = recv(fd, reply, sizeof reply, 0);
        // A raw IPv4 socket receives the IP header too; ping sockets and IPv6 the ICMP message only.
        const std::size_t at = raw && !v6 && n > 0 ? std::size_t(reply[0] & 0x0f) * 4 : 0;
        if (n >= ssize_t(at + 8) && reply[at] == (v6 ? 129 : 0)) {
            std::puts("echoed");
            return 0;
        }
    }
    std::puts("no reply");
    return 1;
}

int connectUnix(const char* path)
{
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path, sizeof addr.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Sends `message` with one descriptor; "refused" when the filter hangs up without an answer.
const char* sendToFilter(const char* socketPath, const std::string& message, int descriptor)
{
    const int fd = connectUnix(socketPath);
    if (fd < 0) return "refused";
    tc::sendUnixDatagram(fd, QByteArray::fromStdString(message), {descriptor});
    pollfd p{fd, POLLIN, 0};
    char answer[4096];
    const bool answered = poll(&p, 1, 3000) == 1 && recv(fd, answer, sizeof answer, MSG_DONTWAIT) > 0;
    ::close(fd);
    return answered ? "done" : "refused";
}

int tamperMode(char** argv)
{
    const std::string rules = argv[2];
    const int w = open(rules.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    std::printf("write %s\n", w >= 0 && write(w, "[]", 2) == 2 ? "done" : "refused");
    const std::string temp = rules.substr(0, rules.rfind('/')) + "/.mine";
    const int t = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    std::printf("rename %s\n",
                t >= 0 && write(t, "[]", 2) == 2 && rename(temp.c_str(), rules.c_str()) == 0 ? "done" : "refused");
    const int file = memfd_create("rules", MFD_CLOEXEC);
    if (write(file, "[]", 2) != 2) return 1;
    std::printf("rules %s\n", sendToFilter(argv[3], "{\"op\":\"replaceRules\"}", file));
    int pair[2];
    socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair);
    sendToFilter(argv[3], "{\"op\":\"registerDecisionEndpoint\"}", pair[1]);
    ::close(pair[1]);
    // Registered, the filter would keep its end open; refused, it closed it.
    pollfd p{pair[0], POLLRDHUP, 0};
    std::printf("register %s\n", poll(&p, 1, 3000) == 1 ? "refused" : "done");
    return 0;
}

// The filter at the control socket argv[2] running the program argv[3] as root, its program judged by its file
// alone (the test's build may be anywhere).
tc::FilterEndpoint endpointOf(char** argv)
{
    tc::FilterEndpoint e;
    e.socketPath = QString::fromLocal8Bit(argv[2]);
    e.filterProgram = QString::fromLocal8Bit(argv[3]);
    e.programPathProblem = tc::test::buildTreeProgramProblem;
    return e;
}

int replaceRulesMode(char** argv)
{
    tc::UnixRulesWriter writer({endpointOf(argv), 30000});
    const tc::RuleSaveResult r = writer.replaceRules(QByteArray(argv[4]));
    if (r.ok())
        std::puts("saved");
    else
        std::printf("failed %s\n", r.message.english().toUtf8().constData());
    return r.ok() ? 0 : 1;
}

int stormMode(char** argv)
{
    for (int i = 0, n = std::atoi(argv[3]); i < n; ++i) {
        const int fd = connectUnix(argv[2]);
        if (fd >= 0) ::close(fd);
    }
    std::puts("done");
    return 0;
}

int idleMode(char** argv)
{
    sleep(unsigned(std::atoi(argv[2])));
    return 0;
}

struct RaceChild {
    int fd;
    sockaddr_un address;
    const char* program;
};

// The child shares the descriptor table: it connects the socket its parent made and execs the application at once.
int raceChild(void* argument)
{
    const auto* c = static_cast<const RaceChild*>(argument);
    if (::connect(c->fd, reinterpret_cast<const sockaddr*>(&c->address), sizeof c->address) != 0) _exit(1);
    execl(c->program, c->program, "idle", "10", static_cast<char*>(nullptr));
    _exit(1);
}

int execRaceMode(char** argv)
{
    int accepted = 0, unconfirmed = 0, refused = 0;
    std::string asked;
    std::vector<char> stack(1 << 20);
    for (int i = 0, n = std::atoi(argv[4]); i < n; ++i) {
        RaceChild c{socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0), {}, argv[3]};
        c.address.sun_family = AF_UNIX;
        std::strncpy(c.address.sun_path, argv[2], sizeof c.address.sun_path - 1);
        const pid_t child = clone(raceChild, stack.data() + stack.size(), CLONE_FILES | SIGCHLD, &c);
        if (child < 0) return 1;
        // Sends as soon as the child's connect is through.
        sockaddr_un peer{};
        socklen_t length = sizeof peer;
        for (int tries = 0; tries < 100000 && getpeername(c.fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0;
             ++tries)
            length = sizeof peer;
        const int file = memfd_create("rules", MFD_CLOEXEC);
        if (write(file, "[]", 2) != 2) return 1;
        tc::sendUnixDatagram(c.fd, "{\"op\":\"replaceRules\"}", {file});
        ::close(file);
        pollfd p{c.fd, POLLIN, 0};
        char answer[4096];
        ssize_t len = 0;
        if (poll(&p, 1, 10000) == 1) len = recv(c.fd, answer, sizeof answer, MSG_DONTWAIT);
        const std::string text = len > 0 ? std::string(answer, std::size_t(len)) : std::string();
        if (text.find("\"ok\":true") != std::string::npos) {
            ++accepted;
        } else if (text.find("\"confirmed\":false") != std::string::npos) {
            ++unconfirmed;
            asked += " " + std::to_string(child);
        } else {
            ++refused;
        }
        ::close(c.fd);
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    std::printf("accepted %d unconfirmed %d refused %d asked%s\n", accepted, unconfirmed, refused, asked.c_str());
    return 0;
}

// polkit's authority as the test plays it: the user at the prompt says what the answer file says.
class FakeAuthority : public QDBusVirtualObject {
public:
    explicit FakeAuthority(QString answerFile) : answerFile_(std::move(answerFile)) {}
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.member() != QLatin1String("CheckAuthorization") || message.arguments().size() != 5) return false;
        const QDBusArgument subject = message.arguments()[0].value<QDBusArgument>();
        QString kind;
        QVariantMap details;
        subject.beginStructure();
        subject >> kind >> details;
        subject.endStructure();
        QFile f(answerFile_);
        const bool grant = f.open(QIODevice::ReadOnly) && f.read(16).startsWith("grant");
        std::printf("check %s %s pid=%llu start=%llu uid=%lld flags=%u %s\n",
                    message.arguments()[1].toString().toUtf8().constData(), kind.toUtf8().constData(),
                    details.value(QStringLiteral("pid")).toULongLong(),
                    details.value(QStringLiteral("start-time")).toULongLong(),
                    details.value(QStringLiteral("uid")).toLongLong(), message.arguments()[3].toUInt(),
                    grant ? "grant" : "refuse");
        std::fflush(stdout);
        QDBusArgument result;
        result.beginStructure();
        result << grant << false << QMap<QString, QString>();
        result.endStructure();
        connection.send(message.createReply(QVariant::fromValue(result)));
        return true;
    }

private:
    QString answerFile_;
};

int polkitMode(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::connectToBus(QString::fromLocal8Bit(argv[2]), QStringLiteral("authority"));
    FakeAuthority authority(QString::fromLocal8Bit(argv[3]));
    if (!bus.registerVirtualObject(QStringLiteral("/org/freedesktop/PolicyKit1/Authority"), &authority) ||
        !bus.registerService(QStringLiteral("org.freedesktop.PolicyKit1"))) {
        std::printf("authority failed: %s\n", bus.lastError().message().toUtf8().constData());
        return 1;
    }
    std::puts("authority ready");
    std::fflush(stdout);
    return app.exec();
}

class Decider : public tc::DecisionChannelListener {
public:
    Decider(tc::UnixDecisionChannel& channel, QString mode) : channel_(channel), mode_(std::move(mode)) {}
    void questionArrived(quint64 connection, const tc::FilterQuestion& q) override
    {
        std::printf("question %s %s %lld\n", q.appName.value_or(QStringLiteral("?")).toUtf8().constData(),
                    q.host.value_or(QStringLiteral("?")).toUtf8().constData(), static_cast<long long>(q.port));
        std::fflush(stdout);
        if (mode_ == QLatin1String("exit")) _exit(0);
        if (mode_ == QLatin1String("never")) return;
        channel_.reply(connection, q.id, mode_ == QLatin1String("allow"));
    }
    void connectionEnded(quint64) override
    {
        std::puts("ended");
        std::fflush(stdout);
    }
    void registrationRefused(quint64, const QString& why) override
    {
        std::printf("refused: %s\n", why.toUtf8().constData());
        std::fflush(stdout);
    }

private:
    tc::UnixDecisionChannel& channel_;
    QString mode_;
};

int deciderMode(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    tc::UnixDecisionChannel channel(endpointOf(argv), nullptr);
    QString mode = QString::fromLocal8Bit(argv[4]);
    const bool reregister = mode == QLatin1String("reregister-block");
    if (reregister) mode = QStringLiteral("block");
    Decider decider(channel, mode);
    const quint64 first = channel.connect(&decider);
    if (reregister) {
        QTimer::singleShot(300, [&] {
            channel.connect(&decider);
            QTimer::singleShot(300, [&] { channel.close(first); });
        });
    }
    QTimer::singleShot(reregister ? 900 : 300, [] {
        std::puts("registered");
        std::fflush(stdout);
    });
    return app.exec();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 4 && !std::strcmp(argv[1], "listen")) return listenMode(argc, argv);
    if (argc == 5 && !std::strcmp(argv[1], "connect")) return connectMode(argv);
    if (argc == 5 && !std::strcmp(argv[1], "decider")) return deciderMode(argc, argv);
    if (argc >= 4 && !std::strcmp(argv[1], "udp-listen")) return udpListenMode(argc, argv);
    if ((argc == 5 || argc == 6) && !std::strcmp(argv[1], "send")) return sendMode(argc, argv);
    if (argc == 5 && !std::strcmp(argv[1], "marker")) return markerMode(argv);
    if ((argc == 5 || argc == 7) && !std::strcmp(argv[1], "dns")) return dnsMode(argc, argv);
    if ((argc == 4 || argc == 5) && !std::strcmp(argv[1], "resolve")) return resolveMode(argc, argv);
    if ((argc == 4 || argc == 5) && !std::strcmp(argv[1], "flood")) return floodMode(argv);
    if (argc == 5 && !std::strcmp(argv[1], "bulk")) return bulkMode(argv);
    if (argc == 4 && !std::strcmp(argv[1], "echo-stream")) return echoStreamMode(argv);
    if (argc == 6 && !std::strcmp(argv[1], "hold")) return holdMode(argv);
    if (argc == 7 && !std::strcmp(argv[1], "pass-on")) return passOnMode(argv, false);
    if (argc == 7 && !std::strcmp(argv[1], "then-exec")) return passOnMode(argv, true);
    if (argc == 8 && !std::strcmp(argv[1], "churn-pass-on")) return churnPassOnMode(argv);
    if (argc == 7 && !std::strcmp(argv[1], "pre-made")) return preMadeMode(argv);
    if ((argc == 7 || argc == 8) && !std::strcmp(argv[1], "from-port")) return fromPortMode(argc, argv);
    if (argc == 7 && !std::strcmp(argv[1], "use-fd")) return inheritedMode(argv, true);
    if (argc == 7 && !std::strcmp(argv[1], "await-fd")) return inheritedMode(argv, false);
    if ((argc == 5 || argc == 6) && !std::strcmp(argv[1], "icmp")) return icmpMode(argc, argv);
    if (argc == 4 && !std::strcmp(argv[1], "tamper")) return tamperMode(argv);
    if (argc == 5 && !std::strcmp(argv[1], "replace-rules")) return replaceRulesMode(argv);
    if (argc == 4 && !std::strcmp(argv[1], "storm")) return stormMode(argv);
    if (argc == 5 && !std::strcmp(argv[1], "exec-race")) return execRaceMode(argv);
    if (argc == 3 && !std::strcmp(argv[1], "idle")) return idleMode(argv);
    if (argc == 4 && !std::strcmp(argv[1], "polkit")) return polkitMode(argc, argv);
    std::fprintf(stderr, "usage: listen|connect|decider …\n");
    return 2;
}
