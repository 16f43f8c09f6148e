#include "platform/child_process.h"

#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

// g++ 12 at -O2/-O3 reports -Wmaybe-uninitialized for members of engaged std::optional values in this file (its
// optional analysis gives false positives, GCC bug 80635); every value is set before it is read.
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

extern char** environ;

namespace tc::detail {

namespace {

using SteadyClock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Without a pidfd the end of the leader is noticed by polling waitid at this interval.
constexpr milliseconds kExitPollInterval{10};

void closeFd(int& fd)
{
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

// Moves a descriptor to a number above the standard three, so that the spawn's own redirections of
// 0, 1 and 2 can never clobber it (possible when the application runs with a closed standard stream).
bool moveAboveStandardStreams(int& fd)
{
    if (fd > 2) return true;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    ::close(fd);
    fd = moved;
    return moved >= 0;
}

struct Pipe {
    int readEnd = -1;
    int writeEnd = -1;
    ~Pipe()
    {
        closeFd(readEnd);
        closeFd(writeEnd);
    }
    bool open()
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return false;
        readEnd = fds[0];
        writeEnd = fds[1];
        return moveAboveStandardStreams(readEnd) && moveAboveStandardStreams(writeEnd);
    }
};

// One captured stream. Complete only when its end was read without error.
struct Stream {
    int fd = -1;
    QByteArray bytes;
    qint64 cap = 0;
    bool ended = false;
    bool failed = false;
    bool overflowed = false;  // more than `cap` bytes came; the rest was read and dropped

    bool open() const { return fd >= 0; }

    // Reads everything available now; on end of file or a read error the descriptor is closed.
    void drain()
    {
        char buffer[64 * 1024];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0) {
                if (!overflowed && bytes.size() + n > cap) {
                    overflowed = true;
                    bytes = QByteArray();
                }
                if (!overflowed) bytes.append(buffer, static_cast<qsizetype>(n));
                continue;
            }
            if (n == 0) {
                ended = true;
            } else if (errno == EINTR) {
                continue;
            } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
                return;
            } else {
                failed = true;
            }
            closeFd(fd);
            return;
        }
    }

    bool complete() const { return ended && !failed; }
};

int openPidfd(pid_t pid)
{
#ifdef SYS_pidfd_open
    const long fd = ::syscall(SYS_pidfd_open, pid, 0);
    return fd >= 0 ? static_cast<int>(fd) : -1;
#else
    (void)pid;
    return -1;
#endif
}

// Milliseconds from now until `when` for poll(), rounded up so a timer is never polled early; at least 0.
int pollMillisUntil(SteadyClock::time_point now, SteadyClock::time_point when)
{
    if (when <= now) return 0;
    const auto ms = std::chrono::ceil<milliseconds>(when - now).count();
    return static_cast<int>(std::min<long long>(ms, INT_MAX));
}

class SpawnSetup {
public:
    SpawnSetup()
    {
        okActions_ = ::posix_spawn_file_actions_init(&actions_) == 0;
        okAttr_ = ::posix_spawnattr_init(&attr_) == 0;
    }
    ~SpawnSetup()
    {
        if (okActions_) ::posix_spawn_file_actions_destroy(&actions_);
        if (okAttr_) ::posix_spawnattr_destroy(&attr_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    bool prepare(const ChildLaunch& launch, int stdinFd, int stdoutFd, int stderrFd)
    {
        if (!okActions_ || !okAttr_) return false;
        const bool stdinOk = stdinFd >= 0
                                 ? ::posix_spawn_file_actions_adddup2(&actions_, stdinFd, 0) == 0
                                 : ::posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0) == 0;
        if (!stdinOk || ::posix_spawn_file_actions_adddup2(&actions_, stdoutFd, 1) != 0 ||
            ::posix_spawn_file_actions_adddup2(&actions_, stderrFd, 2) != 0)
            return false;
        if (!launch.workingDirectory.empty() &&
            ::posix_spawn_file_actions_addchdir_np(&actions_, launch.workingDirectory.c_str()) != 0)
            return false;
        // Whatever else the application has open (including other calls' pipes) stays out of the child.
        if (::posix_spawn_file_actions_addclosefrom_np(&actions_, 3) != 0) return false;

        // Own process group (so a time-out reaches grandchildren), empty signal mask and default
        // dispositions for the classic signals (an ignored SIGPIPE or SIGTERM must not be inherited).
        sigset_t mask;
        sigemptyset(&mask);
        sigset_t defaults;
        sigemptyset(&defaults);
        for (int sig = 1; sig < SIGRTMIN; ++sig) {
            if (sig != SIGKILL && sig != SIGSTOP) sigaddset(&defaults, sig);
        }
        return ::posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                                      POSIX_SPAWN_SETSIGDEF) == 0 &&
               ::posix_spawnattr_setpgroup(&attr_, 0) == 0 && ::posix_spawnattr_setsigmask(&attr_, &mask) == 0 &&
               ::posix_spawnattr_setsigdefault(&attr_, &defaults) == 0;
    }

    const posix_spawn_file_actions_t* actions() const { return &actions_; }
    const posix_spawnattr_t* attr() const { return &attr_; }

private:
    posix_spawn_file_actions_t actions_{};
    posix_spawnattr_t attr_{};
    bool okActions_ = false;
    bool okAttr_ = false;
};

std::vector<char*> pointersOf(const std::vector<std::string>& strings)
{
    std::vector<char*> out;
    out.reserve(strings.size() + 1);
    for (const std::string& s : strings) out.push_back(const_cast<char*>(s.c_str()));
    out.push_back(nullptr);
    return out;
}

std::optional<pid_t> spawnChild(const ChildLaunch& launch, int stdinFd, int stdoutFd, int stderrFd)
{
    if (launch.executable.empty()) return std::nullopt;
    SpawnSetup setup;
    if (!setup.prepare(launch, stdinFd, stdoutFd, stderrFd)) return std::nullopt;

    std::vector<std::string> argv = launch.argv;
    if (argv.empty()) argv.push_back(launch.executable);
    std::vector<char*> argvPointers = pointersOf(argv);
    std::vector<char*> envPointers;
    char** envp = environ;
    if (launch.environment) {
        envPointers = pointersOf(*launch.environment);
        envp = envPointers.data();
    }

    pid_t pid = -1;
    // glibc reports a failed exec (missing file, no permission, bad folder) as the return value.
    if (::posix_spawn(&pid, launch.executable.c_str(), setup.actions(), setup.attr(), argvPointers.data(), envp) != 0)
        return std::nullopt;
    return pid;
}

// The bytes for the child's standard input, written as the pipe takes them. A child that closed its end
// makes the write fail with EPIPE: the SIGPIPE that comes with it is kept blocked on this thread and
// taken back, so it never reaches the application.
struct StdinFeed {
    int fd = -1;
    std::string bytes;
    size_t written = 0;

    bool open() const { return fd >= 0; }

    void feed()
    {
        sigset_t pipeOnly;
        sigemptyset(&pipeOnly);
        sigaddset(&pipeOnly, SIGPIPE);
        sigset_t old;
        ::pthread_sigmask(SIG_BLOCK, &pipeOnly, &old);
        const bool wasPending = [&] {
            sigset_t pending;
            sigpending(&pending);
            return sigismember(&pending, SIGPIPE) == 1;
        }();
        bool broken = false;
        while (written < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
            if (n > 0) {
                written += size_t(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            broken = true;
            break;
        }
        if (broken && !wasPending) {
            const timespec zero{0, 0};
            while (::sigtimedwait(&pipeOnly, nullptr, &zero) < 0 && errno == EINTR) {}
        }
        ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
        if (broken || written >= bytes.size()) closeFd(fd);
    }
};

// The leader's termination, read without reaping it (so its process group id stays ours to signal).
struct ExitState {
    bool ended = false;
    bool statusKnown = false;
    int code = 0;  // exit status, or the signal number for a process ended by a signal
};

void checkExited(pid_t pid, ExitState& state)
{
    siginfo_t info;
    std::memset(&info, 0, sizeof info);
    for (;;) {
        if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0) break;
        if (errno == EINTR) continue;
        // Someone else reaped it (for instance SIGCHLD set to be ignored): it ended, status unknown.
        state.ended = true;
        return;
    }
    if (info.si_pid != pid) return;
    state.ended = true;
    state.statusKnown = true;
    state.code = info.si_status;  // CLD_EXITED: exit status; CLD_KILLED/CLD_DUMPED: signal number
}

void reap(pid_t pid, bool ended)
{
    int status = 0;
    if (ended) {
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
        return;
    }
    // The leader did not end even after SIGKILL (stuck in the kernel). Reap it whenever it goes.
    if (::waitpid(pid, &status, WNOHANG) != 0) return;
    std::thread([pid] {
        int st = 0;
        while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {}
    }).detach();
}

}  // namespace

std::optional<ShellResult> runChild(const ChildLaunch& launch, std::optional<milliseconds> timeout,
                                    const std::function<bool()>& isCancelled, ProcessStop* stop)
{
    if (stop) *stop = ProcessStop::none;
    if (isCancelled && isCancelled()) {
        if (stop) *stop = ProcessStop::cancelled;
        return ShellResult{QString(), QString(), -1};
    }
    Pipe outPipe;
    Pipe errPipe;
    Pipe inPipe;
    if (!outPipe.open() || !errPipe.open()) return std::nullopt;
    if (launch.stdinBytes && !inPipe.open()) return std::nullopt;

    const std::optional<pid_t> spawned = spawnChild(launch, inPipe.readEnd, outPipe.writeEnd, errPipe.writeEnd);
    if (!spawned) return std::nullopt;
    const pid_t pid = *spawned;
    const auto start = SteadyClock::now();
    closeFd(outPipe.writeEnd);
    closeFd(errPipe.writeEnd);
    closeFd(inPipe.readEnd);
    StdinFeed input;
    if (launch.stdinBytes) {
        input.fd = std::exchange(inPipe.writeEnd, -1);
        input.bytes = *launch.stdinBytes;
        ::fcntl(input.fd, F_SETFL, ::fcntl(input.fd, F_GETFL) | O_NONBLOCK);
        input.feed();
    }

    Stream streams[2];
    streams[0].fd = std::exchange(outPipe.readEnd, -1);
    streams[1].fd = std::exchange(errPipe.readEnd, -1);
    for (Stream& s : streams) s.cap = launch.maxStreamBytes;
    for (Stream& s : streams) ::fcntl(s.fd, F_SETFL, ::fcntl(s.fd, F_GETFL) | O_NONBLOCK);
    int pidfd = launch.usePidfd ? openPidfd(pid) : -1;

    std::optional<SteadyClock::time_point> deadline;
    if (timeout) deadline = start + *timeout;
    ExitState leader;
    bool timedOut = false;                             // stopping: after the time-out or a cancel
    bool cancelled = false;                            // the stop came from the cancel probe
    std::optional<SteadyClock::time_point> nextProbe;  // next time the cancel probe is asked
    if (isCancelled) nextProbe = start + kCancelPollInterval;
    std::optional<SteadyClock::time_point> killAt;        // SIGKILL to the group pending
    std::optional<SteadyClock::time_point> giveUpAt;      // stop waiting for the leader
    std::optional<SteadyClock::time_point> streamsUntil;  // last moment a stream may still end

    for (;;) {
        const auto now = SteadyClock::now();
        if (!leader.ended && !timedOut && nextProbe && now >= *nextProbe) {
            if (isCancelled())
                cancelled = true;
            else
                nextProbe = now + kCancelPollInterval;
        }
        if (!leader.ended && !timedOut && (cancelled || (deadline && now >= *deadline))) {
            timedOut = true;
            ::kill(-pid, SIGTERM);
            killAt = now + ShellCommandRunner::kKillGrace;
        }
        if (killAt && now >= *killAt) {
            ::kill(-pid, SIGKILL);
            killAt.reset();
            if (!leader.ended) giveUpAt = now + ShellCommandRunner::kKillGrace;
        }
        if (!leader.ended && giveUpAt && now >= *giveUpAt && !streamsUntil)
            streamsUntil = now + ShellCommandRunner::kStreamGrace;

        const bool streamsDone = !streams[0].open() && !streams[1].open();
        if (streamsUntil && (streamsDone || now >= *streamsUntil)) break;

        // Sleep until the next timer, a stream event or the leader's end.
        int waitMs = -1;
        auto consider = [&](const std::optional<SteadyClock::time_point>& when) {
            if (!when) return;
            const int ms = pollMillisUntil(now, *when);
            waitMs = waitMs < 0 ? ms : std::min(waitMs, ms);
        };
        if (!timedOut && !leader.ended) {
            consider(deadline);
            consider(nextProbe);
        }
        consider(killAt);
        if (!leader.ended) consider(giveUpAt);
        consider(streamsUntil);
        if (!leader.ended && pidfd < 0)
            waitMs = waitMs < 0 ? int(kExitPollInterval.count()) : std::min(waitMs, int(kExitPollInterval.count()));

        pollfd fds[4];
        Stream* owners[4] = {nullptr, nullptr, nullptr, nullptr};
        nfds_t count = 0;
        for (Stream& s : streams) {
            if (s.open()) {
                fds[count] = pollfd{s.fd, POLLIN, 0};
                owners[count++] = &s;
            }
        }
        const bool watchStdin = input.open();
        const nfds_t stdinIndex = count;
        if (watchStdin) fds[count++] = pollfd{input.fd, POLLOUT, 0};
        const bool watchPidfd = !leader.ended && pidfd >= 0;
        if (watchPidfd) fds[count++] = pollfd{pidfd, POLLIN, 0};

        const int ready = ::poll(fds, count, waitMs);
        if (ready < 0 && errno != EINTR) break;  // cannot wait any more; report what is complete
        for (nfds_t i = 0; i < count; ++i) {
            if (owners[i] && fds[i].revents != 0) owners[i]->drain();
        }
        if (watchStdin && fds[stdinIndex].revents != 0) input.feed();
        if (input.open() && (leader.ended || timedOut)) closeFd(input.fd);  // nobody left to read the rest
        if (!leader.ended && (!watchPidfd || fds[count - 1].revents != 0)) {
            checkExited(pid, leader);
            if (leader.ended) streamsUntil = SteadyClock::now() + ShellCommandRunner::kStreamGrace;
        }
    }

    // After a time-out, whatever is left of the group goes before the leader is reaped (while the
    // group id cannot have been handed to anyone else).
    if (timedOut) ::kill(-pid, SIGKILL);
    closeFd(input.fd);
    closeFd(pidfd);
    reap(pid, leader.ended);

    ShellResult result;
    std::optional<QString> texts[2];
    for (int i = 0; i < 2; ++i) {
        if (streams[i].complete() && !streams[i].overflowed) texts[i] = decodeUtf8Strictly(streams[i].bytes);
        result.outputOverflowed = result.outputOverflowed || streams[i].overflowed;
        closeFd(streams[i].fd);
    }
    result.stdoutUndecodable = streams[0].complete() && !texts[0];
    result.stdoutText = texts[0].value_or(QString());
    result.stderrText = texts[1].value_or(QString());
    result.exitCode = (timedOut || !leader.statusKnown) ? -1 : leader.code;
    if (stop && timedOut) *stop = cancelled ? ProcessStop::cancelled : ProcessStop::timedOut;
    return result;
}

std::vector<std::string> environmentWithPath(const std::string& path)
{
    std::vector<std::string> out;
    bool replaced = false;
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string item(*entry);
        if (item.rfind("PATH=", 0) == 0) {
            if (replaced) continue;  // a duplicated PATH would leave the choice to the child
            item = "PATH=" + path;
            replaced = true;
        }
        out.push_back(std::move(item));
    }
    if (!replaced) out.push_back("PATH=" + path);
    return out;
}

std::optional<QString> decodeUtf8Strictly(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

}  // namespace tc::detail
