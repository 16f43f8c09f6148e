#include "platform/single_instance.h"

#include "platform/path_text.h"
#include "platform/paths.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace tc {

namespace {

constexpr auto kAnswerTimeout = std::chrono::milliseconds(3000);
constexpr auto kRetryPause = std::chrono::milliseconds(50);
constexpr qint64 kLongestLine = 64;

// A descriptor closed when it goes.
struct Descriptor {
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0) ::close(fd);
    }
};

bool sameUser(qintptr descriptor)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::getuid();
}

}  // namespace

SingleInstance::SingleInstance(QString folder, QObject* parent) : QObject(parent), folder_(std::move(folder)) {}

SingleInstance::~SingleInstance()
{
    if (server_) server_->close();  // removes the socket file while the lock is still held
}

QString SingleInstance::folderFor(const ::tc::Paths& paths) { return paths.lockDir(); }

QString SingleInstance::socketPath() const { return folder_ + QStringLiteral("/instance.socket"); }

SingleInstance::Claim SingleInstance::claim(std::chrono::milliseconds patience)
{
    if (folder_.isEmpty()) return Claim::unavailable;
    refusal_ = ::tc::Paths::makePrivateDir(folder_);
    if (!refusal_.isEmpty()) return Claim::refused;
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        lock_ = ProcessLock::tryTake(folder_, QStringLiteral("instance.lock"));
        if (lock_.isHeld()) {
            listen();
            return Claim::first;
        }
        if (ask() == Answer::ok) return Claim::forwarded;
        // The holder is ending (a relaunch) or not listening yet: try again until the patience runs out.
        if (std::chrono::steady_clock::now() >= deadline) return Claim::unavailable;
        std::this_thread::sleep_for(kRetryPause);
    }
}

SingleInstance::Answer SingleInstance::ask() const
{
    const QByteArray path = pathBytes(socketPath());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (std::size_t(path.size()) >= sizeof address.sun_path) return Answer::none;
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    Descriptor socket{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    if (socket.fd < 0 || ::connect(socket.fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return Answer::none;
    static const char request[] = "activate\n";
    if (::send(socket.fd, request, sizeof request - 1, MSG_NOSIGNAL) != ssize_t(sizeof request - 1))
        return Answer::none;
    QByteArray answer;
    const auto deadline = std::chrono::steady_clock::now() + kAnswerTimeout;
    while (!answer.contains('\n') && answer.size() < kLongestLine) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return Answer::none;
        pollfd wait{socket.fd, POLLIN, 0};
        const int ready = ::poll(&wait, 1, int(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return Answer::none;
        char buffer[kLongestLine];
        const ssize_t got = ::recv(socket.fd, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        answer.append(buffer, got);
    }
    const QByteArray line = answer.left(answer.indexOf('\n')).trimmed();
    if (line == "ok") return Answer::ok;
    if (line == "ending") return Answer::ending;
    return Answer::none;
}

void SingleInstance::listen()
{
    // The lock is ours: a socket file left there belongs to an instance that is gone.
    QLocalServer::removeServer(socketPath());
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(socketPath())) {
        delete server_;
        server_ = nullptr;  // still the only instance; later starts cannot reach it and run on their own
        return;
    }
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::serve);
}

void SingleInstance::serve()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!sameUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // A peer that says nothing is dropped.
        QTimer::singleShot(kAnswerTimeout, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        const auto read = [this, socket] {
            if (!socket->canReadLine() && socket->bytesAvailable() < kLongestLine) return;
            const QByteArray line = socket->readLine(kLongestLine).trimmed();
            if (line == "activate") {
                if (ending_) {
                    socket->write("ending\n");
                } else {
                    emit activationRequested();
                    socket->write("ok\n");
                }
                ++answered_;
            }
            socket->flush();
            socket->disconnectFromServer();
        };
        connect(socket, &QLocalSocket::readyRead, this, read);
        if (socket->bytesAvailable() > 0) read();
    }
}

}  // namespace tc
