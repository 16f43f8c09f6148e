// Requests per second of the developer API on loopback, one new connection per request, and how it answers while
// clients stall.
//
// Starts the server on a free loopback port over a fixture reports folder (a 100 KB storage.json), or, with
// `--port N`, measures a server that already runs there (the whole application: see app_load.sh beside this file).
// Runs Debian's wrk (`wrk -t2 -c32 -d10s -H "Connection: close"`) against "/v1/health" and "/v1/reports/storage"
// (own server only), then "/v1/health" again while one client holds a connection with one byte, then probes
// "/v1/health" one request at a time for 20 s while that client holds one byte and 130 others each send one byte
// every 5 s (every stalled client connects again as soon as the server has closed it). Prints requests per second,
// p99 latency and socket errors per run, and the probes' latencies. Run it inside a fresh network namespace:
//
//   unshare -rn sh -c 'ip link set lo up; build/release/bin/bench_devapi_http'
//
// Then two hostile loads: two flooders running as another user (uid 65534; needs root, else skipped), each keeping
// up to 500 connections open that never send and opening new ones as fast as it can, while wrk measures
// "/v1/health" again (rows: the same flood at a closed port, no flood, the flood at the server), then (own server
// only) how long one "/v1/health" takes behind 500 silent connections of that user waiting in the listen queue;
// and 120 clients that ask for a 30 MB report and never read it (each connects again once the server has closed
// it), while "/v1/health" is probed every 20 ms for 20 s and the server's resident size is sampled (`--pid N` names
// the application's process; own server: this process). The report is "/v1/reports/duplicates": written here for
// the own server, by app_load.sh for the application.
//
// `--flood-only` runs only the rows of the flood.
//
// TC_BENCH_SMOKE=1 (CI) skips wrk and the timing, and only checks that 200 sequential requests per route are all
// answered 200, also while a client holds one byte and ten others dribble.

#include "devapi/devapi_backend.h"
#include "devapi/devapi_server.h"
#include "platform/defaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <csignal>
#include <grp.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace tc;

class BenchBackend final : public DevApiBackend {
public:
    explicit BenchBackend(const QString& dir)
        : reports_(dir + QStringLiteral("/reports")), defaults_(dir + QStringLiteral("/defaults.json"))
    {}
    const ReportsFolder& reports() const override { return reports_; }
    UserDefaults& defaults() const override { return defaults_; }
    std::shared_ptr<const std::set<QString>> mountedVolumeIds() const override
    {
        // A held look-up keeps the server's worker busy (see behindQueuedConnections).
        if (hold.load()) {
            held = true;
            while (hold.load()) std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        return std::make_shared<const std::set<QString>>();
    }
    MachineProfile probeMachine() const override { return {}; }
    tc::TrashMove moveToTrash(const tc::CleanupTarget&, const tc::TrashOptions&) const override { return {}; }
    QString homeDirectory() const override { return {}; }
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
    bool scanVolume(const QString&) override { return false; }
    void scanStorage() override {}
    void scanDuplicates() override {}
    void scanLeftovers() override {}
    void scanWorkflows() override {}
    void refreshDashboard() override {}
    void refreshNetwork() override {}
    void refreshVolumes() override {}
    std::optional<std::vector<CleanupTargetGroup>> cleanableGroups() override { return std::nullopt; }

    std::atomic<bool> hold{false};
    mutable std::atomic<bool> held{false};

private:
    ReportsFolder reports_;
    mutable UserDefaults defaults_;
};

QByteArray fixtureReport()
{
    QByteArray out = "{\n  \"folders\": [\n";
    int i = 0;
    while (out.size() < 100 * 1024) {
        out += "    {\"path\": \"/home/user/project-" + QByteArray::number(i) +
               "/node_modules\", \"sizeBytes\": " + QByteArray::number(1000000 + i) + "},\n";
        ++i;
    }
    out += "    {\"path\": \"/\", \"sizeBytes\": 0}\n  ]\n}\n";
    return out;
}

// One request on a new connection; the status code, or 0 on any failure.
int fetchStatus(quint16 port, const QByteArray& path)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    timeval limit{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return 0;
    }
    const QByteArray request =
        "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) + "\r\nConnection: close\r\n\r\n";
    ::send(fd, request.constData(), request.size(), MSG_NOSIGNAL);
    QByteArray reply;
    char buf[65536];
    for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) reply.append(buf, n);
    ::close(fd);
    if (!reply.startsWith("HTTP/1.1 ")) return 0;
    return reply.mid(9, 3).toInt();
}

int runWrk(const QString& wrk, quint16 port, const QString& path, const char* label = "")
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(wrk, {QStringLiteral("-t2"), QStringLiteral("-c32"), QStringLiteral("-d10s"),
                        QStringLiteral("--latency"), QStringLiteral("-H"), QStringLiteral("Connection: close"),
                        QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path)});
    if (!process.waitForFinished(60000)) {
        std::printf("%s: wrk did not finish\n", qPrintable(path));
        return 1;
    }
    const QString out = QString::fromUtf8(process.readAll());
    const auto rps = QRegularExpression(QStringLiteral("Requests/sec:\\s+([0-9.]+)")).match(out);
    const auto p99 =
        QRegularExpression(QStringLiteral("^\\s+99%\\s+(\\S+)"), QRegularExpression::MultilineOption).match(out);
    const auto errors = QRegularExpression(QStringLiteral("Socket errors:[^\\n]*")).match(out);
    const auto non2xx = QRegularExpression(QStringLiteral("Non-2xx or 3xx responses: (\\d+)")).match(out);
    std::printf("%-22s%-28s %10s req/s   p99 %-9s %s%s\n", qPrintable(path), label,
                rps.hasMatch() ? qPrintable(rps.captured(1)) : "?", p99.hasMatch() ? qPrintable(p99.captured(1)) : "?",
                errors.hasMatch() ? qPrintable(errors.captured(0)) : "Socket errors: none",
                non2xx.hasMatch() ? qPrintable(QStringLiteral("  non-2xx: ") + non2xx.captured(1)) : "");
    return 0;
}

// Clients that stall, on a thread of their own: `holders` connections that each send one byte and then nothing,
// and `dribblers` that each send one byte every `dribbleMs`. A connection the server has closed is opened again
// (and starts over) on the next tick, 50 ms later.
class Stallers {
public:
    Stallers(quint16 port, int holders, int dribblers, int dribbleMs)
        : port_(port), dribbleMs_(dribbleMs), clients_(static_cast<size_t>(holders + dribblers))
    {
        for (size_t i = 0; i < clients_.size(); ++i) clients_[i].dribbles = i >= static_cast<size_t>(holders);
        thread_ = std::thread([this] { run(); });
    }
    ~Stallers()
    {
        stop_ = true;
        thread_.join();
        for (Client& c : clients_) {
            if (c.fd >= 0) ::close(c.fd);
        }
    }
    int reconnects() const { return reconnects_.load(); }

private:
    struct Client {
        int fd = -1;
        bool dribbles = false;
        std::chrono::steady_clock::time_point next;
    };

    void open(Client& c, std::chrono::steady_clock::time_point now)
    {
        if (c.fd >= 0) {
            ::close(c.fd);
            ++reconnects_;
        }
        c.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port_);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(c.fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) ::send(c.fd, "G", 1, MSG_NOSIGNAL);
        // Spread the dribblers over the interval.
        c.next = now + std::chrono::milliseconds(dribbleMs_ * ((&c - clients_.data()) % 100) / 100 + 1);
    }

    void run()
    {
        auto now = std::chrono::steady_clock::now();
        for (Client& c : clients_) open(c, now);
        while (!stop_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            now = std::chrono::steady_clock::now();
            for (Client& c : clients_) {
                pollfd p{c.fd, POLLRDHUP, 0};
                if (c.fd < 0 || (::poll(&p, 1, 0) == 1 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)))) {
                    open(c, now);
                } else if (c.dribbles && now >= c.next) {
                    ::send(c.fd, "E", 1, MSG_NOSIGNAL);
                    c.next = now + std::chrono::milliseconds(dribbleMs_);
                }
            }
        }
    }

    quint16 port_;
    int dribbleMs_;
    std::vector<Client> clients_;
    std::atomic<bool> stop_{false};
    std::atomic<int> reconnects_{0};
    std::thread thread_;
};

// One "/v1/health" request at a time for `seconds`, a new one every `pauseMs`, calling `tick` after each; prints
// the latencies under `label`. True when every probe was answered 200.
bool probeHealth(quint16 port, int seconds, int pauseMs, const char* label, const std::function<void()>& tick = {})
{
    std::vector<double> latencies;
    int failures = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        const auto start = std::chrono::steady_clock::now();
        failures += fetchStatus(port, "/v1/health") == 200 ? 0 : 1;
        latencies.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (tick) tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    }
    std::sort(latencies.begin(), latencies.end());
    const auto at = [&](double q) {
        return latencies[std::min(latencies.size() - 1, size_t(q * double(latencies.size())))];
    };
    std::printf("%-22s%-28s %6zu probes  p50 %.2f ms  p99 %.2f ms  max %.2f ms  failed %d\n", "/v1/health", label,
                latencies.size(), at(0.5), at(0.99), latencies.back(), failures);
    return failures == 0;
}

bool probeWhileStalled(quint16 port, int seconds) { return probeHealth(port, seconds, 50, " (1 holds, 130 dribble)"); }

bool waitUntilAnswering(quint16 port, int seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (fetchStatus(port, "/v1/health") == 200) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// Processes that flood the server as another user: each keeps up to 500 connections open that never send a byte
// and opens new ones (closing its oldest) as fast as it can. Ended when this object goes.
class Flooders {
public:
    Flooders(quint16 port, int count, uid_t uid)
    {
        for (int i = 0; i < count; ++i) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0) ::_exit(3);
                flood(port);
            }
            if (pid > 0) pids_.push_back(pid);
        }
    }
    ~Flooders()
    {
        for (pid_t pid : pids_) ::kill(pid, SIGKILL);
        for (pid_t pid : pids_) ::waitpid(pid, nullptr, 0);
    }
    bool running() const
    {
        for (pid_t pid : pids_) {
            if (::waitpid(pid, nullptr, WNOHANG) != 0) return false;
        }
        return !pids_.empty();
    }

private:
    [[noreturn]] static void flood(quint16 port)
    {
        std::vector<int> open;
        size_t oldest = 0;
        for (;;) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in addr{};
            addr.sin_family = AF_INET;
            addr.sin_port = htons(port);
            addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
                ::close(fd);
                continue;
            }
            if (open.size() < 500) {
                open.push_back(fd);
            } else {
                ::close(open[oldest]);
                open[oldest] = fd;
                oldest = (oldest + 1) % open.size();
            }
        }
    }

    std::vector<pid_t> pids_;
};

// One "/v1/health" on a new connection, timed from before connect() to the end of the answer (what wrk leaves out:
// a connection the kernel dropped from a full listen queue waits for its SYN to be sent again); microseconds, or
// -1 when it failed (5 s at most).
qint64 timedRequest(quint16 port)
{
    const auto start = std::chrono::steady_clock::now();
    return fetchStatus(port, "/v1/health") == 200
               ? std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count()
               : -1;
}

// The user's requests one after another, connect time counted, in alternating blocks without a flood and with two
// flooders of uid 65534 at the server (`pairs` pairs of `perBlock` requests each). Prints p50, p99 and the largest
// of each side, and how many failed.
bool connectTimeUnderFlood(quint16 port, int pairs, int perBlock)
{
    std::vector<qint64> quiet;
    std::vector<qint64> flooded;
    int failed[2] = {0, 0};
    for (int pair = 0; pair < pairs; ++pair) {
        for (int side = 0; side < 2; ++side) {
            std::unique_ptr<Flooders> flooders;
            if (side == 1) {
                flooders = std::make_unique<Flooders>(port, 2, 65534);
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                if (!flooders->running()) {
                    std::printf("the flooders could not start as uid 65534\n");
                    return false;
                }
            }
            for (int i = 0; i < perBlock; ++i) {
                const qint64 us = timedRequest(port);
                if (us < 0) {
                    ++failed[side];
                } else {
                    (side == 0 ? quiet : flooded).push_back(us);
                }
            }
        }
    }
    const auto show = [](const char* label, std::vector<qint64>& v, int failures) {
        std::sort(v.begin(), v.end());
        if (v.empty()) {
            std::printf("%50s %s: none answered, %d failed\n", "", label, failures);
            return;
        }
        const auto at = [&](double q) { return double(v[std::min(v.size() - 1, size_t(q * double(v.size())))]) / 1000.0; };
        std::printf("%50s %s: %zu requests, p50 %.2f ms, p99 %.2f ms, max %.2f ms, %d failed\n", "", label, v.size(),
                    at(0.5), at(0.99), double(v.back()) / 1000.0, failures);
    };
    std::printf("the user's /v1/health, connect time counted, %d alternating pairs of %d:\n", pairs, perBlock);
    show("no flood", quiet, failed[0]);
    show("2 flooders of uid 65534", flooded, failed[1]);
    return failed[0] == 0 && failed[1] == 0;
}

// How long "/v1/health" takes when `count` silent connections of uid 65534 wait in the listen queue ahead of it,
// `runs` times (own server only: a request that looks up the mounted volumes holds the worker while the queue
// fills, and the time runs from its release to the user's whole answer). Prints the median and the largest. The
// connections come from one child made at the start, so that no fork between runs makes the server's pages
// copy-on-write while it is timed.
bool behindQueuedConnections(quint16 port, BenchBackend& backend, int count, int runs)
{
    int toChild[2];
    int fromChild[2];
    if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0) return false;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(toChild[1]);
        ::close(fromChild[0]);
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
        std::vector<int> fds;
        // "c": open `count` connections; "x": close them; each acknowledged with the same letter.
        for (char command = 0; ::read(toChild[0], &command, 1) == 1;) {
            if (command == 'c') {
                for (int i = 0; i < count; ++i) {
                    fds.push_back(::socket(AF_INET, SOCK_STREAM, 0));
                    sockaddr_in addr{};
                    addr.sin_family = AF_INET;
                    addr.sin_port = htons(port);
                    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                    if (::connect(fds.back(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) ::_exit(4);
                }
            } else {
                for (int fd : fds) ::close(fd);
                fds.clear();
            }
            if (::write(fromChild[1], &command, 1) != 1) ::_exit(5);
        }
        ::_exit(0);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    const auto tell = [&](char command) {
        char answer = 0;
        return ::write(toChild[1], &command, 1) == 1 && ::read(fromChild[0], &answer, 1) == 1 && answer == command;
    };
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        backend.held = false;
        backend.hold = true;
        std::thread holder([port] { fetchStatus(port, "/v1/reports/volumes/held"); });
        while (!backend.held.load()) std::this_thread::sleep_for(std::chrono::microseconds(100));
        double ms = -1;
        if (tell('c')) {
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in addr{};
            addr.sin_family = AF_INET;
            addr.sin_port = htons(port);
            addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
            const QByteArray request = "GET /v1/health HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
                                       "\r\nConnection: close\r\n\r\n";
            ::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL);
            const auto start = std::chrono::steady_clock::now();
            backend.hold = false;
            QByteArray reply;
            char buf[4096];
            for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) reply.append(buf, n);
            if (reply.startsWith("HTTP/1.1 200"))
                ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            ::close(fd);
        }
        backend.hold = false;
        holder.join();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the refusals are closed meanwhile
        if (ms < 0 || !tell('x')) {
            std::printf("the user's request behind %d queued connections failed\n", count);
            break;
        }
        times.push_back(ms);
    }
    ::close(toChild[1]);
    ::close(fromChild[0]);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    if (times.size() != size_t(runs)) return false;
    std::sort(times.begin(), times.end());
    char label[64];
    std::snprintf(label, sizeof label, " (behind %d of uid 65534)", count);
    std::printf("%-22s%-28s %6d runs    median %.2f ms  max %.2f ms\n", "/v1/health", label, runs,
                times[times.size() / 2], times.back());
    return true;
}

qint64 residentKiB(pid_t pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').front().toLongLong();
    }
    return 0;
}

// `count` clients that ask for `path` with a small receive window and never read; a connection the server has
// closed is opened again on the next tick (50 ms later).
class SlowReaders {
public:
    SlowReaders(quint16 port, int count, QByteArray path) : port_(port), path_(std::move(path)), fds_(size_t(count), -1)
    {
        thread_ = std::thread([this] { run(); });
    }
    ~SlowReaders()
    {
        stop_ = true;
        thread_.join();
        for (int fd : fds_) {
            if (fd >= 0) ::close(fd);
        }
    }
    int reconnects() const { return reconnects_.load(); }

private:
    void open(int& fd)
    {
        if (fd >= 0) {
            ::close(fd);
            ++reconnects_;
        }
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int window = 4096;
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &window, sizeof window);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port_);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const QByteArray request = "GET " + path_ + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port_) +
                                   "\r\nConnection: close\r\n\r\n";
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0)
            ::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL);
    }
    void run()
    {
        for (int& fd : fds_) open(fd);
        while (!stop_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            for (int& fd : fds_) {
                pollfd p{fd, POLLRDHUP, 0};
                if (fd < 0 || (::poll(&p, 1, 0) == 1 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL))))
                    open(fd);
            }
        }
    }

    quint16 port_;
    QByteArray path_;
    std::vector<int> fds_;
    std::atomic<bool> stop_{false};
    std::atomic<int> reconnects_{0};
    std::thread thread_;
};

// "/v1/health" every 20 ms for `seconds` while 120 slow readers hold the large report; prints the probes'
// latencies and the server's largest resident size seen. True when every probe was answered 200.
bool probeWhileSlowReaders(quint16 port, pid_t server, const QByteArray& report, int seconds)
{
    SlowReaders readers(port, 120, report);
    qint64 peak = residentKiB(server);
    const bool ok = probeHealth(port, seconds, 20, " (120 slow readers, 30 MB)",
                                [&] { peak = std::max(peak, residentKiB(server)); });
    std::printf("%50s server's largest resident size %.1f MiB; %d slow readers reconnected\n", "",
                double(peak) / 1024.0, readers.reconnects());
    return ok;
}

// A report of about `bytes`, valid JSON.
QByteArray largeReport(qint64 bytes)
{
    QByteArray out = "{\n  \"groups\": [\n";
    for (int i = 0; out.size() < bytes; ++i) {
        out += "    {\"path\": \"/home/user/photos/2024/IMG_" + QByteArray::number(i) +
               ".jpg\", \"sizeBytes\": " + QByteArray::number(4000000 + i) + "},\n";
    }
    out += "    {\"path\": \"/\", \"sizeBytes\": 0}\n  ]\n}\n";
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // --port N: measure the server that listens there (the application) instead of one of our own.
    quint16 port = 0;
    pid_t serverPid = ::getpid();
    // --flood-only: only the three rows of the flood, for comparing runs; --connect-time-only: only the user's
    // requests timed with their connect, alternating without and with the flood.
    bool floodOnly = false;
    bool connectTimeOnly = false;
    for (int i = 1; i < argc; ++i) {
        floodOnly |= std::string(argv[i]) == "--flood-only";
        connectTimeOnly |= std::string(argv[i]) == "--connect-time-only";
    }
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--port") port = static_cast<quint16>(std::atoi(argv[i + 1]));
        if (std::string(argv[i]) == "--pid") serverPid = static_cast<pid_t>(std::atoi(argv[i + 1]));
    }
    const bool external = port != 0;

    QTemporaryDir dir;
    BenchBackend backend(dir.path());
    std::unique_ptr<DevAPIServer> server;
    if (!external) {
        backend.reports().ensureExists();
        {
            QFile storage(backend.reports().fileURL(QStringLiteral("storage")));
            storage.open(QIODevice::WriteOnly);
            storage.write(fixtureReport());
        }
        {
            QFile duplicates(backend.reports().fileURL(QStringLiteral("duplicates")));
            duplicates.open(QIODevice::WriteOnly);
            duplicates.write(largeReport(30'000'000));
        }
        {
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost, 0);
            port = probe.serverPort();
        }
        server = std::make_unique<DevAPIServer>(backend);
        server->setPort(port);
        server->start();
        for (int i = 0; i < 500 && !server->isRunning(); ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(5);
        }
        if (!server->isRunning()) {
            std::printf("server did not start: %s\n", qPrintable(server->lastError().value_or(QString())));
            return 1;
        }
    } else if (!waitUntilAnswering(port, 120)) {
        std::printf("nothing answers /v1/health on 127.0.0.1:%d\n", port);
        return 1;
    }
    QStringList routes{QStringLiteral("/v1/health")};
    if (!external) routes << QStringLiteral("/v1/reports/storage");

    const char* smoke = std::getenv("TC_BENCH_SMOKE");
    if (smoke && *smoke && std::string(smoke) != "0") {
        int ok = 0;
        int asked = 0;
        for (const QString& route : routes) {
            for (int i = 0; i < 200; ++i, ++asked) ok += fetchStatus(port, route.toUtf8()) == 200;
        }
        {
            Stallers stallers(port, 1, 10, 200);
            for (int i = 0; i < 200; ++i, ++asked) ok += fetchStatus(port, "/v1/health") == 200;
        }
        std::printf("smoke: %d/%d answered 200\n", ok, asked);
        return ok == asked ? 0 : 1;
    }

    if (connectTimeOnly) {
        if (::geteuid() != 0) {
            std::printf("flooders of another uid need root: not run\n");
            return 0;
        }
        return connectTimeUnderFlood(port, 5, 400) ? 0 : 1;
    }
    const QString wrk = QStandardPaths::findExecutable(QStringLiteral("wrk"));
    if (wrk.isEmpty()) {
        std::printf("wrk is not installed (Debian package wrk); nothing measured\n");
        return 0;
    }
    std::printf("load average: %s", qPrintable(QString::fromLatin1([] {
                    QFile f(QStringLiteral("/proc/loadavg"));
                    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("?\n");
                }())));
    int rc = 0;
    if (!floodOnly) {
        for (const QString& route : routes) rc |= runWrk(wrk, port, route);
        {
            Stallers stallers(port, 1, 0, 5000);
            rc |= runWrk(wrk, port, QStringLiteral("/v1/health"), " (1 client holds 1 byte)");
        }
        {
            Stallers stallers(port, 1, 130, 5000);
            rc |= probeWhileStalled(port, 20) ? 0 : 1;
            std::printf("%50s %d stalled connections closed by the server and opened again\n", "",
                        stallers.reconnects());
        }
    }
    if (::geteuid() == 0) {
        {
            // The same flood at a port where nothing listens: what the flood costs the machine, not the server.
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost, 0);
            const quint16 closed = probe.serverPort();
            probe.close();
            Flooders flooders(closed, 2, 65534);
            std::this_thread::sleep_for(std::chrono::seconds(1));
            rc |= runWrk(wrk, port, QStringLiteral("/v1/health"), " (2 flooders, closed port)");
        }
        rc |= runWrk(wrk, port, QStringLiteral("/v1/health"), " (no flood)");
        {
            Flooders flooders(port, 2, 65534);
            std::this_thread::sleep_for(std::chrono::seconds(1));
            if (flooders.running()) {
                rc |= runWrk(wrk, port, QStringLiteral("/v1/health"), " (2 flooders of uid 65534)");
            } else {
                std::printf("the flooders could not start as uid 65534\n");
            }
        }
        if (!external) rc |= behindQueuedConnections(port, backend, 500, 21) ? 0 : 1;
        rc |= connectTimeUnderFlood(port, 5, 400) ? 0 : 1;
    } else {
        std::printf("flooders of another uid need root: not run\n");
    }
    if (!floodOnly) rc |= probeWhileSlowReaders(port, serverPid, "/v1/reports/duplicates", 20) ? 0 : 1;
    return rc;
}
