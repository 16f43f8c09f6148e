// The other programs of the filter's end-to-end test, run inside the test's network namespaces:
//   listen <address> <port>...             accepts and closes TCP connections until killed
//   connect <address> <port> <seconds>     prints "connected" (exit 0) or "failed <reason>" (exit 1)
//   decider <socket> <filter program> <mode>
//       registers with the filter as the application and answers each question by <mode>: "block",
//       "allow", "never" (no answer), "exit" (quits at the first question) or "reregister-block" (registers
//       twice, closes the first registration, then blocks). Prints "registered" once ready and one line per
//       question: "question <app> <host> <port>".

#include "network/firewall/filter_channel.h"

#include <QCoreApplication>
#include <QTimer>

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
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

int listenMode(int argc, char** argv)
{
    std::vector<pollfd> fds;
    for (int i = 3; i < argc; ++i) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int on = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in a = addressOf(argv[2], std::atoi(argv[i]));
        if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 64) != 0) {
            std::perror("listen");
            return 1;
        }
        fds.push_back({fd, POLLIN, 0});
    }
    std::puts("listening");
    std::fflush(stdout);
    for (;;) {
        if (poll(fds.data(), fds.size(), -1) < 0) continue;
        for (pollfd& p : fds)
            if (p.revents) {
                const int c = accept(p.fd, nullptr, nullptr);
                if (c >= 0) ::close(c);
            }
    }
}

int connectMode(char** argv)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in a = addressOf(argv[2], std::atoi(argv[3]));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 && errno != EINPROGRESS) {
        std::printf("failed %s\n", std::strerror(errno));
        return 1;
    }
    pollfd p{fd, POLLOUT, 0};
    const int ready = poll(&p, 1, std::atoi(argv[4]) * 1000);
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

private:
    tc::UnixDecisionChannel& channel_;
    QString mode_;
};

int deciderMode(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    tc::UnixDecisionChannel channel({QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), 0}, nullptr);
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
    std::fprintf(stderr, "usage: listen|connect|decider …\n");
    return 2;
}
