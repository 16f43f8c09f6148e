// The developer API of the whole application, driven over loopback from outside: the program runs in a network and
// mount namespace of its own, with a small ext4 volume mounted under /mnt that only it sees.

#include "devapi/devapi_settings.h"
#include "platform/defaults.h"
#include "tests/support/isolated_process.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>

namespace tc {
namespace {

constexpr const char* kMountPoint = "/mnt/tcvol";

// Why the test cannot run here, or empty.
QString whyNoVolume()
{
    if (::geteuid() != 0) return QStringLiteral("mounting a volume for the application needs root");
    for (const char* tool : {"/sbin/mkfs.ext4", "/usr/bin/unshare", "/bin/mount", "/bin/mkdir"}) {
        if (!QFile::exists(QLatin1String(tool))) return QStringLiteral("%1 is not installed").arg(QLatin1String(tool));
    }
    if (!QFile::exists(QStringLiteral("/dev/loop-control"))) return QStringLiteral("no loop devices here");
    return test::networkIsolationUnavailableReason();
}

// One HTTP request to the application's loopback, from a socket made inside the application's network namespace.
class AppClient {
public:
    explicit AppClient(qint64 pid) : netns_(QStringLiteral("/proc/%1/ns/net").arg(pid).toUtf8()) {}

    // The whole reply, or empty when nothing answers (yet).
    QByteArray request(const QByteArray& method, const QByteArray& target) const
    {
        int fd = -1;
        // Network namespaces belong to threads: join the application's on a thread of its own just to make the
        // socket, which stays in that namespace.
        std::thread maker([&] {
            const int ns = ::open(netns_.constData(), O_RDONLY | O_CLOEXEC);
            if (ns >= 0 && ::setns(ns, CLONE_NEWNET) == 0) fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (ns >= 0) ::close(ns);
        });
        maker.join();
        if (fd < 0) return {};
        timeval limit{10, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(DevAPISettings::kDefaultPort);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        QByteArray reply;
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            const QByteArray bytes = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" +
                                     QByteArray::number(DevAPISettings::kDefaultPort) + "\r\nConnection: close\r\n\r\n";
            if (::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size()) {
                char buffer[65536];
                for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) reply.append(buffer, n);
            }
        }
        ::close(fd);
        return reply;
    }

    static int status(const QByteArray& reply) { return reply.startsWith("HTTP/1.1 ") ? reply.mid(9, 3).toInt() : 0; }
    static QJsonObject body(const QByteArray& reply)
    {
        return QJsonDocument::fromJson(reply.mid(reply.indexOf("\r\n\r\n") + 4)).object();
    }

private:
    QByteArray netns_;
};

// Repeats `attempt` every 100 ms until it holds or `ms` pass (the application is another process: there is no
// signal to wait on).
bool within(int ms, const std::function<bool()>& attempt)
{
    QElapsedTimer clock;
    clock.start();
    while (!attempt()) {
        if (clock.elapsed() > ms) return false;
        QThread::msleep(100);
    }
    return true;
}

TEST(DeveloperAPIEndToEndTest, AVolumeScanStartedOverTheAPIYieldsItsReportAtTheAdvertisedEndpoint)
{
    if (const QString why = whyNoVolume(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    test::TempDir home;

    // The volume: a 16 MiB ext4 image with a few files, made from a folder.
    const QString content = home.file(QStringLiteral("content"));
    ASSERT_TRUE(QDir().mkpath(content + QStringLiteral("/data")));
    {
        QFile big(content + QStringLiteral("/data/big.bin"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        big.write(QByteArray(3 << 20, 'b'));
        QFile small(content + QStringLiteral("/notes.txt"));
        ASSERT_TRUE(small.open(QIODevice::WriteOnly));
        small.write("notes");
    }
    const QString image = home.file(QStringLiteral("volume.img"));
    QProcess mkfs;
    mkfs.start(QStringLiteral("/sbin/mkfs.ext4"), {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-d"),
                                                   content, image, QStringLiteral("16M")});
    ASSERT_TRUE(mkfs.waitForFinished(60000));
    if (mkfs.exitCode() != 0) GTEST_SKIP() << "mkfs.ext4 failed: " << mkfs.readAllStandardError().toStdString();

    // The API is on, at its default port.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    for (const char* var : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        env.insert(QLatin1String(var), home.file(QString::fromLatin1(var).toLower()));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
               QStringLiteral("unix:path=") + home.file(QStringLiteral("no-bus")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    {
        UserDefaults defaults(home.file(QStringLiteral("xdg_config_home/TesmirControl/defaults.json")));
        defaults.setBool(QString::fromLatin1(DevAPISettings::kEnabledKey), true);
    }

    // A mount namespace of the program's own: a private /mnt holding the volume, nothing changed for the machine.
    const QString script =
        QStringLiteral("/bin/mount --make-rprivate / && /bin/mount -t tmpfs tc /mnt && /bin/mkdir %1 && "
                       "/bin/mount -o loop,ro \"$1\" %1 && exec \"$2\"")
            .arg(QLatin1String(kMountPoint));
    QProcess app;
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    test::startIsolated(app, QStringLiteral("/usr/bin/unshare"),
                        {QStringLiteral("--mount"), QStringLiteral("/bin/sh"), QStringLiteral("-c"), script,
                         QStringLiteral("sh"), image, QStringLiteral(TC_APP_EXECUTABLE)});
    ASSERT_TRUE(app.waitForStarted(10000));
    const auto stop = qScopeGuard([&] {
        app.terminate();
        if (!app.waitForFinished(30000)) app.kill();
        app.waitForFinished(10000);
    });
    const AppClient client(app.processId());

    // The volumes list advertises the volume with an id a URL can carry.
    QJsonObject volume;
    ASSERT_TRUE(within(90000, [&] {
        if (app.state() != QProcess::Running) return true;
        const QByteArray reply = client.request("GET", "/v1/reports/volumes");
        for (const QJsonValue& v : AppClient::body(reply).value(QStringLiteral("volumes")).toArray()) {
            if (v[QStringLiteral("path")].toString() == QLatin1String(kMountPoint)) volume = v.toObject();
        }
        return !volume.isEmpty();
    }));
    ASSERT_EQ(app.state(), QProcess::Running) << "the application ended: exit code " << app.exitCode();
    const QString endpoint = volume[QStringLiteral("scan")][QStringLiteral("endpoint")].toString();
    const QString id = endpoint.section(QLatin1Char('/'), 4);
    EXPECT_TRUE(endpoint.startsWith(QStringLiteral("/v1/reports/volumes/"))) << endpoint.toStdString();
    EXPECT_FALSE(id.isEmpty() || id.contains(QLatin1Char('/')) || id.contains(QLatin1Char(' ')))
        << endpoint.toStdString();
    EXPECT_FALSE(volume[QStringLiteral("scan")][QStringLiteral("available")].toBool());
    // Before a scan both advertised endpoints answer with their route's own "not yet".
    EXPECT_EQ(AppClient::status(client.request("GET", endpoint.toUtf8())), 404);
    const QByteArray duplicates =
        client.request("GET", volume[QStringLiteral("duplicates")][QStringLiteral("endpoint")].toString().toUtf8());
    EXPECT_EQ(AppClient::status(duplicates), 404);
    EXPECT_TRUE(AppClient::body(duplicates)
                    .value(QStringLiteral("error"))
                    .toString()
                    .startsWith(QStringLiteral("No duplicate scan for volume '") + id + QLatin1Char('\'')));

    // Start the scan with that id, then poll the advertised endpoint until the report is there.
    EXPECT_EQ(AppClient::status(client.request("POST", "/v1/actions/scan/volume/" + id.toUtf8())), 202);
    QJsonObject report;
    ASSERT_TRUE(within(90000,
                       [&] {
                           const QByteArray reply = client.request("GET", endpoint.toUtf8());
                           if (AppClient::status(reply) == 200) report = AppClient::body(reply);
                           return !report.isEmpty() || app.state() != QProcess::Running;
                       }))
        << "no report at " << endpoint.toStdString();
    ASSERT_FALSE(report.isEmpty());
    // What that volume holds: its 3 MiB file and little more (the 16 MiB volume, not the machine's own disk).
    EXPECT_GE(report.value(QStringLiteral("scannedBytes")).toInteger(), 3 << 20);
    EXPECT_LT(report.value(QStringLiteral("scannedBytes")).toInteger(), 16 << 20);
    EXPECT_EQ(report.value(QStringLiteral("totalBytes")).toInteger(),
              volume.value(QStringLiteral("totalBytes")).toInteger());
    // The list now says so.
    const QByteArray after = client.request("GET", "/v1/reports/volumes");
    for (const QJsonValue& v : AppClient::body(after).value(QStringLiteral("volumes")).toArray()) {
        if (v[QStringLiteral("path")].toString() == QLatin1String(kMountPoint)) {
            EXPECT_TRUE(v[QStringLiteral("scan")][QStringLiteral("available")].toBool());
        }
    }
}

}  // namespace
}  // namespace tc
