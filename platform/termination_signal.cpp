#include "platform/termination_signal.h"

#include <QSocketNotifier>

#include <atomic>
#include <iterator>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tc {

namespace {

std::atomic<int> writeEnd{-1};
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
struct sigaction previousActions[std::size(kSignals)]{};
bool caught[std::size(kSignals)] = {};

void restorePrevious()
{
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        if (caught[i]) ::sigaction(kSignals[i], &previousActions[i], nullptr);
        caught[i] = false;
    }
}

void onSignal(int)
{
    const int saved = errno;
    const int fd = writeEnd.load();
    if (fd >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);  // a full pipe already has a wake-up queued
    }
    errno = saved;
}

}  // namespace

TerminationSignal::TerminationSignal(std::function<void()> onTerminate, QObject* parent)
    : QObject(parent), onTerminate_(std::move(onTerminate))
{
    if (writeEnd.load() >= 0) return;  // another one is active
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds_) != 0) return;
    writeEnd = fds_[1];
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        const int signal = kSignals[i];
        if (::sigaction(signal, nullptr, &previousActions[i]) != 0) continue;
        // A start that asked to ignore an interrupt or a hang-up (nohup, a background job) keeps it ignored.
        if (signal != SIGTERM && previousActions[i].sa_handler == SIG_IGN) continue;
        caught[i] = ::sigaction(signal, &action, nullptr) == 0;
        if (signal == SIGTERM && !caught[i]) {
            restorePrevious();
            writeEnd = -1;
            return;
        }
    }
    installed_ = true;
    notifier_ = new QSocketNotifier(fds_[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char buffer[16];
        while (::read(fds_[0], buffer, sizeof buffer) > 0) {}
        if (onTerminate_) onTerminate_();
    });
}

TerminationSignal::~TerminationSignal()
{
    if (installed_) {
        restorePrevious();
        writeEnd = -1;
    }
    delete notifier_;
    for (int fd : fds_) {
        if (fd >= 0) ::close(fd);
    }
}

}  // namespace tc
