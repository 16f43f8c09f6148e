// Memory of the application across storage scans: the real program (`tesmircontrol`), offscreen, with a generated
// home of 150,000 files in 7,500 folders and its developer API switched on, runs ten disk-usage scans one after
// another (POST /v1/actions/scan/storage, each awaited until /v1/reports/storage shows a new finishedAt); its
// resident size (VmRSS) is read before the first scan and two seconds after each. Counters: before_kib,
// first_kib, last_kib and growth_kib (last - first; the goal is under 10 MiB).
//
// The program and this benchmark's client run in a fresh network namespace with only loopback up: the benchmark
// starts itself again inside `unshare -rn` and talks to the program on 127.0.0.1 there.
//
//   TC_BENCH_SCANS           scans (default 10)
//   TC_BENCH_SETTLE_SECONDS  wait after the program answers, before the first reading (default 20)
//   TC_BENCH_SMOKE=1         a home of 120 files, two scans, 2 s: only checks that it runs (CI)

#include "bench/support/program_environment.h"
#include "platform/defaults.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <spawn.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kInside = "--inside-namespace";
constexpr quint16 kPort = 19872;  // the API's default port; the namespace is private

bool smoke()
{
    const char* text = std::getenv("TC_BENCH_SMOKE");
    return text && std::string(text) == "1";
}

void sleepSeconds(double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); }

// One HTTP/1.1 exchange with the program on loopback (Connection: close); the status and the body, none when the
// program does not answer.
std::optional<std::pair<int, QByteArray>> http(const char* method, const char* path)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::nullopt;
    const timeval timeout{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(kPort);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return std::nullopt;
    }
    const QByteArray request = QByteArray(method) + ' ' + path +
                               " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(kPort) +
                               "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    if (::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) != request.size()) {
        ::close(fd);
        return std::nullopt;
    }
    QByteArray answer;
    char buffer[16384];
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, qsizetype(n));
    ::close(fd);
    const qsizetype headEnd = answer.indexOf("\r\n\r\n");
    if (!answer.startsWith("HTTP/1.1 ") || headEnd < 0) return std::nullopt;
    return std::make_pair(answer.mid(9, 3).toInt(), answer.mid(headEnd + 4));
}

// The storage report's finishedAt, empty while there is none.
QString reportTime()
{
    const auto answer = http("GET", "/v1/reports/storage");
    if (!answer || answer->first != 200) return {};
    return QJsonDocument::fromJson(answer->second).object().value(QStringLiteral("finishedAt")).toString();
}

// A home like a user's: folders of documents, downloads, caches and a project, 20 files each, one in five written.
void makeHome(const QString& home, bool small)
{
    const char* tops[] = {
        "Documents", "Downloads",    "Pictures", "Music", ".cache/pip", ".local/share/x", "code/app/node_modules",
        "Videos",    ".config/tool", "misc"};
    const int outer = small ? 2 : 30, inner = small ? 3 : 25, files = small ? 2 : 20;
    const QByteArray block(4096, 'x');
    for (int t = 0; t < (small ? 2 : 10); ++t) {
        for (int a = 0; a < outer; ++a) {
            for (int b = 0; b < inner; ++b) {
                const QString folder = home + QStringLiteral("/%1/d%2/e%3").arg(QLatin1String(tops[t])).arg(a).arg(b);
                QDir().mkpath(folder);
                const QByteArray base = QFile::encodeName(folder);
                for (int f = 0; f < files; ++f) {
                    const int fd = ::open((base + "/f" + QByteArray::number(f)).constData(),
                                          O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
                    if (fd < 0) continue;
                    if (f % 5 == 0) (void)!::write(fd, block.constData(), size_t(block.size()));
                    ::close(fd);
                }
            }
        }
    }
}

// Inside the namespace: starts the program, runs the scans, prints "before <kib>" and "scan <n> <kib> <seconds>"
// lines. Returns the exit status.
int measureInside()
{
    const bool quick = smoke();
    const int scans = quick ? 2 : int(bench::positiveSetting("TC_BENCH_SCANS", 10));
    const double settle = quick ? 2 : bench::positiveSetting("TC_BENCH_SETTLE_SECONDS", 20);
    QTemporaryDir base;
    if (!base.isValid()) return 2;
    const QString home = base.filePath(QStringLiteral("home"));
    const QString state = base.filePath(QStringLiteral("state"));
    makeHome(home, quick);
    QDir(state).mkpath(QStringLiteral("run"));
    QFile::setPermissions(state + QStringLiteral("/run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    {
        tc::UserDefaults defaults(state + QStringLiteral("/config/TesmirControl/defaults.json"));
        defaults.setBool(QStringLiteral("hasCompletedOnboarding"), true);
        defaults.setBool(QStringLiteral("TesmirControl.DevAPI.enabled"), true);
    }

    const QByteArray s = QFile::encodeName(state);
    bench::ProgramEnvironment env(
        {QFile::encodeName(home), s + "/config", s + "/data", s + "/cache", s + "/statehome", s + "/run"});
    std::string program = TC_APP_BINARY;
    char* argv[] = {program.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string log = (state + QStringLiteral("/program.log")).toStdString();
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, env.envp());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return 3;
    const auto stop = [pid] {
        ::kill(pid, SIGTERM);
        for (int i = 0; i < 100; ++i) {
            if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
            sleepSeconds(0.05);
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    };

    bool answering = false;
    for (int i = 0; i < 600 && !answering; ++i) {
        const auto health = http("GET", "/v1/health");
        answering = health && health->first == 200;
        if (!answering) sleepSeconds(0.1);
    }
    if (!answering) {
        stop();
        return 4;
    }
    sleepSeconds(settle);
    std::printf("before %ld\n", bench::residentKib(pid));
    QString last = reportTime();
    for (int scan = 1; scan <= scans; ++scan) {
        const auto start = Clock::now();
        const auto posted = http("POST", "/v1/actions/scan/storage");
        if (!posted || posted->first / 100 != 2) {
            stop();
            return 5;
        }
        QString now;
        while (std::chrono::duration<double>(Clock::now() - start).count() < 600) {
            sleepSeconds(0.2);
            now = reportTime();
            if (!now.isEmpty() && now != last) break;
        }
        if (now.isEmpty() || now == last) {
            stop();
            return 6;
        }
        last = now;
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        sleepSeconds(2);
        std::printf("scan %d %ld %.1f\n", scan, bench::residentKib(pid), seconds);
        std::fflush(stdout);
    }
    stop();
    return 0;
}

// Runs this program again inside a fresh network namespace with only loopback up; its output and exit status.
std::pair<int, std::string> runInsideNamespace()
{
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return {-1, {}};
    self[n] = '\0';
    std::vector<std::string> args = {
        "unshare", "-rn", "--", "/bin/sh", "-c", "ip link set lo up 2>/dev/null; exec \"$0\" \"$1\"", self, kInside};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    char outPath[] = "/tmp/tc-app-memory-XXXXXX";
    const int out = ::mkstemp(outPath);
    if (out < 0) return {-1, {}};
    ::unlink(outPath);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out, 1);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, "unshare", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = -1;
    if (spawned == 0) {
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    }
    std::string text;
    char buffer[4096];
    ::lseek(out, 0, SEEK_SET);
    for (ssize_t r; (r = ::read(out, buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(r));
    ::close(out);
    return {spawned == 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
}

void BM_AppMemory(benchmark::State& state)
{
    for (auto _ : state) {
        const auto [status, text] = runInsideNamespace();
        if (status != 0) {
            const std::string why = "the measurement failed (status " + std::to_string(status) +
                                    "; is unshare installed, may this user make namespaces?)";
            state.SkipWithError(why.c_str());
            return;
        }
        long before = -1, first = -1, last = -1;
        std::printf("\nresident KiB of the application:");
        for (const QByteArray& line : QByteArray::fromStdString(text).split('\n')) {
            const QByteArrayList fields = line.split(' ');
            if (fields.value(0) == "before") {
                before = fields.value(1).toLong();
                std::printf(" before %ld", before);
            } else if (fields.value(0) == "scan") {
                last = fields.value(2).toLong();
                if (first < 0) first = last;
                std::printf(", scan %s %ld (%s s)", fields.value(1).constData(), last, fields.value(3).constData());
            }
        }
        std::printf("\n");
        if (before < 0 || first < 0) {
            state.SkipWithError("no reading");
            return;
        }
        state.counters["before_kib"] = double(before);
        state.counters["first_kib"] = double(first);
        state.counters["last_kib"] = double(last);
        state.counters["growth_kib"] = double(last - first);
    }
}
BENCHMARK(BM_AppMemory)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], kInside) == 0) return measureInside();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
