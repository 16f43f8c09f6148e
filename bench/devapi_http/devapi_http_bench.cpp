// Requests per second of the developer API on loopback, one new connection per request.
//
// Starts the server on a free loopback port over a fixture reports folder (a 100 KB storage.json) and runs
// Debian's wrk against "/v1/health" and "/v1/reports/storage": `wrk -t2 -c32 -d10s -H "Connection: close"`.
// Prints requests per second, p99 latency and socket errors per route. Run it inside a fresh network namespace:
//
//   unshare -rn sh -c 'ip link set lo up; build/release/bin/bench_devapi_http'
//
// TC_BENCH_SMOKE=1 (CI) skips wrk and only checks that 200 sequential requests per route are all answered 200.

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

#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace tc;

class BenchBackend final : public DevApiBackend {
public:
    explicit BenchBackend(const QString& dir)
        : reports_(dir + QStringLiteral("/reports")), defaults_(dir + QStringLiteral("/defaults.json"))
    {
    }
    const ReportsFolder& reports() const override { return reports_; }
    UserDefaults& defaults() const override { return defaults_; }
    std::shared_ptr<const std::set<QString>> mountedVolumeIds() const override
    {
        return std::make_shared<const std::set<QString>>();
    }
    MachineProfile probeMachine() const override { return {}; }
    bool moveToTrash(const QString&) const override { return false; }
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

private:
    ReportsFolder reports_;
    mutable UserDefaults defaults_;
};

QByteArray fixtureReport()
{
    QByteArray out = "{\n  \"folders\": [\n";
    int i = 0;
    while (out.size() < 100 * 1024) {
        out += "    {\"path\": \"/home/user/project-" + QByteArray::number(i) + "/node_modules\", \"sizeBytes\": " +
               QByteArray::number(1000000 + i) + "},\n";
        ++i;
    }
    out += "    {\"path\": \"/\", \"sizeBytes\": 0}\n  ]\n}\n";
    return out;
}

// One request on a new connection; the status code, or 0 on any failure.
int fetchStatus(quint16 port, const QByteArray& path)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return 0;
    }
    const QByteArray request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
                               "\r\nConnection: close\r\n\r\n";
    ::send(fd, request.constData(), request.size(), MSG_NOSIGNAL);
    QByteArray reply;
    char buf[65536];
    for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) reply.append(buf, n);
    ::close(fd);
    if (!reply.startsWith("HTTP/1.1 ")) return 0;
    return reply.mid(9, 3).toInt();
}

int runWrk(const QString& wrk, quint16 port, const QString& path)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(wrk, {QStringLiteral("-t2"), QStringLiteral("-c32"), QStringLiteral("-d10s"), QStringLiteral("--latency"),
                        QStringLiteral("-H"), QStringLiteral("Connection: close"),
                        QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path)});
    if (!process.waitForFinished(60000)) {
        std::printf("%s: wrk did not finish\n", qPrintable(path));
        return 1;
    }
    const QString out = QString::fromUtf8(process.readAll());
    const auto rps = QRegularExpression(QStringLiteral("Requests/sec:\\s+([0-9.]+)")).match(out);
    const auto p99 = QRegularExpression(QStringLiteral("99%\\s+(\\S+)")).match(out);
    const auto errors = QRegularExpression(QStringLiteral("Socket errors:[^\\n]*")).match(out);
    const auto non2xx = QRegularExpression(QStringLiteral("Non-2xx or 3xx responses: (\\d+)")).match(out);
    std::printf("%-22s %10s req/s   p99 %-9s %s%s\n", qPrintable(path),
                rps.hasMatch() ? qPrintable(rps.captured(1)) : "?", p99.hasMatch() ? qPrintable(p99.captured(1)) : "?",
                errors.hasMatch() ? qPrintable(errors.captured(0)) : "Socket errors: none",
                non2xx.hasMatch() ? qPrintable(QStringLiteral("  non-2xx: ") + non2xx.captured(1)) : "");
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    BenchBackend backend(dir.path());
    backend.reports().ensureExists();
    {
        QFile storage(backend.reports().fileURL(QStringLiteral("storage")));
        storage.open(QIODevice::WriteOnly);
        storage.write(fixtureReport());
    }
    quint16 port = 0;
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        port = probe.serverPort();
    }
    DevAPIServer server(backend);
    server.setPort(port);
    server.start();
    for (int i = 0; i < 500 && !server.isRunning(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    if (!server.isRunning()) {
        std::printf("server did not start: %s\n", qPrintable(server.lastError().value_or(QString())));
        return 1;
    }
    const QStringList routes{QStringLiteral("/v1/health"), QStringLiteral("/v1/reports/storage")};

    const char* smoke = std::getenv("TC_BENCH_SMOKE");
    if (smoke && *smoke && std::string(smoke) != "0") {
        int ok = 0;
        for (const QString& route : routes) {
            for (int i = 0; i < 200; ++i) ok += fetchStatus(port, route.toUtf8()) == 200;
        }
        std::printf("smoke: %d/%d answered 200\n", ok, 200 * static_cast<int>(routes.size()));
        return ok == 200 * routes.size() ? 0 : 1;
    }

    const QString wrk = QStandardPaths::findExecutable(QStringLiteral("wrk"));
    if (wrk.isEmpty()) {
        std::printf("wrk is not installed (Debian package wrk); nothing measured\n");
        return 0;
    }
    int rc = 0;
    for (const QString& route : routes) rc |= runWrk(wrk, port, route);
    return rc;
}
