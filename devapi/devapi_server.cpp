#include "devapi/devapi_server.h"

#include "devapi/devapi_actions.h"
#include "devapi/devapi_backend.h"
#include "devapi/devapi_request.h"
#include "devapi/devapi_settings.h"
#include "devapi/devapi_worker.h"
#include "platform/defaults.h"
#include "platform/main_executor.h"

#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

namespace tc {

// ---- Connection -------------------------------------------------------------------------------------------

DevAPIConnection::DevAPIConnection(int fd, DevAPIWorker* worker) : QObject(worker), fd_(fd), worker_(worker)
{
    readNotifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(readNotifier_, &QSocketNotifier::activated, this, &DevAPIConnection::onReadable);
    writeNotifier_ = new QSocketNotifier(fd_, QSocketNotifier::Write, this);
    writeNotifier_->setEnabled(false);
    connect(writeNotifier_, &QSocketNotifier::activated, this, &DevAPIConnection::onWritable);
    idle_ = new QTimer(this);
    idle_->setSingleShot(true);
    connect(idle_, &QTimer::timeout, this, &DevAPIConnection::finish);
    idle_->start(worker_->idleTimeoutMs_);
}

DevAPIConnection::~DevAPIConnection()
{
    if (!closed_) ::close(fd_);
}

void DevAPIConnection::onReadable()
{
    char chunk[DevAPIServer::kReceiveChunk];
    for (;;) {
        const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n > 0) {
            idle_->start(worker_->idleTimeoutMs_);
            if (answered_) continue;  // draining what the client still sends after the answer
            buffer_.append(chunk, n);
            if (buffer_.size() > DevAPIServer::kMaxRequestBytes) return finish();
            if (buffer_.contains("\r\n\r\n")) return respond();
            continue;
        }
        if (n == 0) {  // the client finished sending
            if (answered_ || buffer_.isEmpty()) return finish();
            return respond();
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return;
        return finish();  // a receive error: no answer
    }
}

void DevAPIConnection::respond()
{
    answered_ = true;
    const QString text = QString::fromUtf8(buffer_);
    buffer_.clear();
    HTTPResponse response;
    if (auto refusal = DevAPIRequest::admit(text, worker_->port_)) {
        response = std::move(*refusal);
    } else {
        const DevAPIRequest::RequestLine line = DevAPIRequest::parseRequest(text);
        response = worker_->router_.route(line.method, line.path, line.query);
    }
    head_ = response.head();
    body_ = std::move(response.body);
    flush();
}

void DevAPIConnection::flush()
{
    const qsizetype total = head_.size() + body_.size();
    while (sent_ < total) {
        iovec parts[2];
        int count = 0;
        if (sent_ < head_.size()) {
            parts[count++] = {const_cast<char*>(head_.constData()) + sent_, static_cast<size_t>(head_.size() - sent_)};
            parts[count++] = {const_cast<char*>(body_.constData()), static_cast<size_t>(body_.size())};
        } else {
            const qsizetype offset = sent_ - head_.size();
            parts[count++] = {const_cast<char*>(body_.constData()) + offset, static_cast<size_t>(body_.size() - offset)};
        }
        msghdr message{};
        message.msg_iov = parts;
        message.msg_iovlen = static_cast<size_t>(count);
        const ssize_t n = ::sendmsg(fd_, &message, MSG_NOSIGNAL);
        if (n > 0) {
            sent_ += n;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            writeNotifier_->setEnabled(true);
            return;
        }
        return finish();  // the client went away: nothing more to do
    }
    writeNotifier_->setEnabled(false);
    // Half-close and wait for the client to close (or the idle time-out): closing with unread bytes in the
    // receive buffer would reset the connection and could destroy the answer in flight.
    ::shutdown(fd_, SHUT_WR);
}

void DevAPIConnection::onWritable()
{
    flush();
}

void DevAPIConnection::finish()
{
    if (closed_) return;
    closed_ = true;
    readNotifier_->setEnabled(false);
    writeNotifier_->setEnabled(false);
    idle_->stop();
    ::close(fd_);
    worker_->connectionClosed();
    deleteLater();
}

// ---- Worker -----------------------------------------------------------------------------------------------

DevAPIWorker::DevAPIWorker(const DevApiBackend& backend, DevAPIRouter::ActionHandoff handoff, int maxConnections,
                           int idleTimeoutMs)
    : backend_(backend), router_(backend, std::move(handoff)), maxConnections_(maxConnections),
      idleTimeoutMs_(idleTimeoutMs)
{
}

DevAPIWorker::~DevAPIWorker() = default;

void DevAPIWorker::listen(quint16 port, ListenReport report)
{
    close();
    listener_ = new DescriptorListener(this);
    listener_->setListenBacklogSize(DevAPIServer::kListenBacklog);
    listener_->onConnection = [this](qintptr descriptor) { accept(descriptor); };
    if (!listener_->listen(QHostAddress::LocalHost, port)) {
        const QString error = listener_->errorString();
        delete listener_;
        listener_ = nullptr;
        report(false, error);
        return;
    }
    port_ = port;
    if (openConnections_ >= maxConnections_) listener_->pauseAccepting();
    report(true, QString());
}

void DevAPIWorker::close()
{
    // Open connections finish their one request; only the listener goes.
    delete listener_;
    listener_ = nullptr;
}

void DevAPIWorker::accept(qintptr descriptor)
{
    ++openConnections_;
    new DevAPIConnection(static_cast<int>(descriptor), this);
    if (openConnections_ >= maxConnections_ && listener_) listener_->pauseAccepting();
}

void DevAPIWorker::connectionClosed()
{
    --openConnections_;
    if (openConnections_ < maxConnections_ && listener_) listener_->resumeAccepting();
}

// ---- Server -----------------------------------------------------------------------------------------------

DevAPIServer::DevAPIServer(DevApiBackend& backend, Limits limits, QObject* parent)
    : QObject(parent), backend_(backend), limits_(limits), actions_(std::make_unique<DevAPIActions>(backend))
{
    UserDefaults& defaults = backend_.defaults();
    port_ = DevAPISettings::effectivePort(defaults.intValue(QString::fromLatin1(DevAPISettings::kPortKey)).value_or(0));
    enabled_ = defaults.boolValue(QString::fromLatin1(DevAPISettings::kEnabledKey)).value_or(false);

    thread_ = new QThread(this);
    thread_->setObjectName(QStringLiteral("com.tesmircontrol.devapi"));
    const QPointer<DevAPIServer> weak(this);
    DevAPIActions* actions = actions_.get();
    auto handoff = [weak, actions](const QString& path) {
        MainExecutor::post([weak, actions, path] {
            if (weak) actions->handle(path);
        });
    };
    worker_ = new DevAPIWorker(backend_, std::move(handoff), limits_.maxConnections, limits_.idleTimeoutMs);
    worker_->moveToThread(thread_);
    connect(thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_->start();
}

DevAPIServer::~DevAPIServer()
{
    thread_->quit();
    thread_->wait();
}

namespace {
std::function<DevAPIServer&()>& sharedMaker()
{
    static std::function<DevAPIServer&()> maker;
    return maker;
}
}  // namespace

DevAPIServer* DevAPIServer::shared()
{
    auto& maker = sharedMaker();
    return maker ? &maker() : nullptr;
}

void DevAPIServer::setSharedMaker(std::function<DevAPIServer&()> maker) { sharedMaker() = std::move(maker); }

QString DevAPIServer::baseURLString() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port_);
}

void DevAPIServer::setPort(qint64 port)
{
    port_ = port;
    backend_.defaults().setInt(QString::fromLatin1(DevAPISettings::kPortKey), port);
    emit stateChanged();
}

void DevAPIServer::setEnabled(bool enabled)
{
    enabled_ = enabled;
    backend_.defaults().setBool(QString::fromLatin1(DevAPISettings::kEnabledKey), enabled);
    emit stateChanged();
}

void DevAPIServer::stop()
{
    ++generation_;
    if (listening_) {
        DevAPIWorker* worker = worker_;
        QMetaObject::invokeMethod(worker, [worker] { worker->close(); }, Qt::QueuedConnection);
    }
    listening_ = false;
    const bool changed = running_;
    running_ = false;
    if (changed) emit stateChanged();
}

void DevAPIServer::start()
{
    stop();
    // 0 would bind a random port that baseURLString() cannot show.
    if (port_ <= 0 || port_ > 65535) {
        lastError_ = QStringLiteral("Invalid port %1").arg(port_);
        emit stateChanged();
        return;
    }
    const quint64 generation = generation_;
    const quint16 port = static_cast<quint16>(port_);
    listening_ = true;
    const QPointer<DevAPIServer> weak(this);
    auto report = [weak, generation](bool ok, const QString& error) {
        MainExecutor::post([weak, generation, ok, error] {
            if (weak) weak->onListenResult(generation, ok, error);
        });
    };
    DevAPIWorker* worker = worker_;
    QMetaObject::invokeMethod(worker, [worker, port, report] { worker->listen(port, report); }, Qt::QueuedConnection);
}

void DevAPIServer::onListenResult(quint64 generation, bool ok, const QString& error)
{
    if (generation != generation_) return;  // a stop or a later start came in between
    if (ok) {
        running_ = true;
        lastError_.reset();
        emit stateChanged();
        backend_.refreshNetwork();
        backend_.refreshDashboard();
        return;
    }
    listening_ = false;
    running_ = false;
    lastError_ = error;
    emit stateChanged();
}

}  // namespace tc
