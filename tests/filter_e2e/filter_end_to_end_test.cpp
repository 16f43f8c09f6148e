// The filter program deciding real flows between two network namespaces that the test makes itself and
// removes again: nothing here touches the machine's own interfaces or firewall. Root only. Most cases run the
// test build with the table installed by the test (or by the filter where nft has its queue statement); the
// shipped program's service mode runs with its own table, its configuration and state folders being the test's
// in a private mount namespace.

#include "filter-extension/daemon/nft_table.h"
#include "filter-extension/daemon/unified_cgroup.h"
#include "filter-extension/rules/rules_reader.h"
#include "platform/root_owned_path.h"
#include "tests/support/fixture_root.h"
#include "tests/support/private_bus.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>
#include <iostream>
#include <csignal>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace tc {
namespace {

constexpr const char* kBlockPort7001 =
    R"([{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","action":"block","port":7001,"createdAt":0}])";
constexpr const char* kBlockTheHelper =
    R"([{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","action":"block","appName":"filter_e2e_helper","createdAt":0}])";
// The helper is blocked for port 7003 only: judged per flow, not at the call.
constexpr const char* kBlockTheHelperOnPort7003 =
    R"([{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","action":"block","appName":"filter_e2e_helper","port":7003,)"
    R"("createdAt":0}])";
constexpr const char* kBlockHostByName =
    R"([{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","action":"block","host":"blocked.test","createdAt":0}])";
constexpr const char* kBlockPort7003 =
    R"([{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","action":"block","port":7003,"createdAt":0}])";
// Port 7001 only for allowed.test.
constexpr const char* kOnlyAllowedTest =
    R"([{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","action":"allow","host":"allowed.test","port":7001,"createdAt":0},)"
    R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E60","action":"block","port":7001,"createdAt":0}])";

// Prepares the shipped program's folders and runs it: $1 the service folder (etc-upper already holds the
// configuration and resolv.conf), $2 the rules folder, $3 the runtime folder, $4 the program.
constexpr const char* kServiceScript = R"(set -e
mount -t overlay overlay -o "lowerdir=/etc,upperdir=$1/etc-upper,workdir=$1/etc-work" /etc
mount -t tmpfs tmpfs /var/lib
mkdir /var/lib/TesmirControl
mount --bind "$2" /var/lib/TesmirControl
mount -t tmpfs tmpfs /run
mkdir /run/tesmircontrol-filter
mount --bind "$3" /run/tesmircontrol-filter
exec "$4"
)";

// The line the filter writes once its queue is bound and its table sends flows to it (an earlier line says how
// many sockets "made before the filter started" it recorded, so the words alone do not tell).
constexpr const char* kStartedLine = "filter started: queue ";

struct ToolRun {
    int exitCode = -1;
    QString output;
};

ToolRun run(const QString& program, const QStringList& args, const QByteArray& input = {}, int timeoutMs = 30000)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted()) return {};
    if (!input.isEmpty()) p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAll())};
}

// Waits until the process has written a line containing `text` (on the channel read by `read`).
bool waitForText(QProcess& p, QString& seen, const QString& text, int timeoutMs, bool errorChannel)
{
    QElapsedTimer t;
    t.start();
    for (;;) {
        seen += QString::fromUtf8(errorChannel ? p.readAllStandardError() : p.readAllStandardOutput());
        if (seen.contains(text)) return true;
        if (t.elapsed() > timeoutMs || p.state() == QProcess::NotRunning) return false;
        p.waitForReadyRead(100);
    }
}

class FilterEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (geteuid() != 0) GTEST_SKIP() << "needs root to make network namespaces and run the filter";
        TC_SKIP_WITHOUT_FIXTURE_ROOT(dir);
        ASSERT_TRUE(QFileInfo(QStringLiteral("/usr/sbin/nft")).isExecutable()) << "nftables is not installed";
        const QString id = QString::number(getpid());
        server = QStringLiteral("tcfs") + id;
        client = QStringLiteral("tcfc") + id;
        queue = QString::number(2000 + getpid() % 20000);
        ASSERT_EQ(ip({QStringLiteral("netns"), QStringLiteral("add"), server}), 0);
        madeServer = true;
        ASSERT_EQ(ip({QStringLiteral("netns"), QStringLiteral("add"), client}), 0);
        madeClient = true;
        // The pair is made inside the client namespace with its peer in the server one: it never exists outside.
        ASSERT_EQ(ip({QStringLiteral("-n"), client, QStringLiteral("link"), QStringLiteral("add"),
                      QStringLiteral("vc") + id, QStringLiteral("type"), QStringLiteral("veth"), QStringLiteral("peer"),
                      QStringLiteral("name"), QStringLiteral("vs") + id, QStringLiteral("netns"), server}),
                  0);
        for (const auto& [ns, dev, address, address6] :
             {std::tuple{server, QStringLiteral("vs") + id, QStringLiteral("198.18.0.1/30"),
                         QStringLiteral("fd00::1/64")},
              std::tuple{client, QStringLiteral("vc") + id, QStringLiteral("198.18.0.2/30"),
                         QStringLiteral("fd00::2/64")}}) {
            ASSERT_EQ(ip({QStringLiteral("-n"), ns, QStringLiteral("addr"), QStringLiteral("add"), address,
                          QStringLiteral("dev"), dev}),
                      0);
            ASSERT_EQ(ip({QStringLiteral("-n"), ns, QStringLiteral("addr"), QStringLiteral("add"), address6,
                          QStringLiteral("dev"), dev, QStringLiteral("nodad")}),
                      0);
            ASSERT_EQ(ip({QStringLiteral("-n"), ns, QStringLiteral("link"), QStringLiteral("set"), dev,
                          QStringLiteral("up")}),
                      0);
            ASSERT_EQ(ip({QStringLiteral("-n"), ns, QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"),
                          QStringLiteral("up")}),
                      0);
        }
        // The client namespace, where the filter runs, holds only loopback and its end of the pair.
        const ToolRun links = run(QStringLiteral("/usr/sbin/ip"), {QStringLiteral("-n"), client, QStringLiteral("-o"),
                                                                   QStringLiteral("link"), QStringLiteral("show")});
        // Only the links: ip also writes notes of its own among them (a peer in a namespace that another test is
        // making or removing at that moment is "invalid"), which say nothing of this namespace.
        const QStringList lines =
            links.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                .filter(QRegularExpression(QStringLiteral("^[0-9]+: ")));
        ASSERT_EQ(lines.size(), 2) << links.output.toStdString();
        ASSERT_TRUE(lines[0].contains(QLatin1String(": lo:")) && lines[1].contains(QStringLiteral(": vc%1@").arg(id)))
            << links.output.toStdString();

        for (auto [process, arguments] :
             {std::pair{&listener, QStringList{QStringLiteral("listen"), QStringLiteral("198.18.0.1"),
                                               QStringLiteral("7001"), QStringLiteral("7002")}},
              std::pair{&listener6, QStringList{QStringLiteral("listen"), QStringLiteral("fd00::1"),
                                                QStringLiteral("7001"), QStringLiteral("7002")}},
              std::pair{&udpListener, QStringList{QStringLiteral("udp-listen"), QStringLiteral("7003"),
                                                  QStringLiteral("198.18.0.1"), QStringLiteral("fd00::1")}}}) {
            process->start(QStringLiteral("/usr/sbin/ip"),
                           QStringList{QStringLiteral("netns"), QStringLiteral("exec"), server, helper} + arguments);
            QString seen;
            ASSERT_TRUE(waitForText(*process, seen, QStringLiteral("listening"), 10000, false))
                << arguments.join(QLatin1Char(' ')).toStdString();
        }

        QDir().mkpath(rulesFolder);
        chmod(QFile::encodeName(rulesFolder).constData(), 0755);

        // Where the kernel has nft's queue statement the test build makes its own table; elsewhere the test
        // installs the same table (startDaemon).
        const ToolRun probe = inClient({QStringLiteral("/usr/sbin/nft"), QStringLiteral("-f"), QStringLiteral("-")},
                                       filter::nftInstallScript(queue.toInt()).toUtf8());
        if (probe.exitCode == 0) {
            ASSERT_EQ(inClient({QStringLiteral("/usr/sbin/nft"), QStringLiteral("-f"), QStringLiteral("-")},
                               filter::nftRemoveScript().toUtf8())
                          .exitCode,
                      0);
        } else {
            filterMakesTable = false;
            nftProblem = filter::nftErrorText(probe.output.toUtf8());
        }
        QDir().mkpath(runFolder);
        chmod(QFile::encodeName(runFolder).constData(), 0755);  // other users reach the control socket
        // polkit's authority, played by the helper on a private bus that stands for the system bus (the filter
        // finds it through DBUS_SYSTEM_BUS_ADDRESS): the user at the prompt confirms unless a test says otherwise.
        ASSERT_TRUE(bus.ok()) << "no private bus (dbus-daemon)";
        userAnswers(true);
        polkit.start(helper, {QStringLiteral("polkit"), bus.address(), answerFile});
        ASSERT_TRUE(polkit.waitForStarted());
        ASSERT_TRUE(waitForText(polkit, polkitSeen, QStringLiteral("authority ready"), 10000, false))
            << polkitSeen.toStdString() << polkit.readAllStandardError().toStdString();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), bus.address());
        daemon.setProcessEnvironment(env);
        // A copy of the helper under another name: a program the rules about "filter_e2e_helper" do not name.
        ASSERT_TRUE(QFile::copy(helper, other));
        chmod(QFile::encodeName(other).constData(), 0755);
    }

    void TearDown() override
    {
        for (QProcess* p : {&decider, &daemon, &listener, &listener6, &udpListener, &extra, &extra2, &polkit}) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
        if (madeClient) ip({QStringLiteral("netns"), QStringLiteral("delete"), client});
        if (madeServer) ip({QStringLiteral("netns"), QStringLiteral("delete"), server});
    }

    int ip(const QStringList& args) { return run(QStringLiteral("/usr/sbin/ip"), args).exitCode; }

    // What the user answers at polkit's prompt from now on.
    void userAnswers(bool confirm)
    {
        QFile f(answerFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(confirm ? "grant\n" : "refuse\n");
    }
    // The questions polkit's authority was asked so far, one line each.
    QStringList polkitChecks()
    {
        polkit.waitForReadyRead(200);
        polkitSeen += QString::fromUtf8(polkit.readAllStandardOutput());
        QStringList checks;
        for (const QString& line : polkitSeen.split(QLatin1Char('\n')))
            if (line.startsWith(QLatin1String("check "))) checks << line;
        return checks;
    }
    ToolRun inClient(const QStringList& command, const QByteArray& input = {}, int timeoutMs = 30000)
    {
        return run(QStringLiteral("/usr/sbin/ip"),
                   QStringList{QStringLiteral("netns"), QStringLiteral("exec"), client} + command, input, timeoutMs);
    }

    // The filter serving `servedUid` whose application is `application` (default: root, and the helper).
    QStringList daemonArguments(const QString& servedUid = QStringLiteral("0"), const QString& application = {}) const
    {
        QStringList args{QStringLiteral("netns"),
                         QStringLiteral("exec"),
                         client,
                         filterProgram,
                         QStringLiteral("--queue-num"),
                         queue,
                         QStringLiteral("--control-socket"),
                         socketPath,
                         QStringLiteral("--rules"),
                         rulesPath,
                         QStringLiteral("--served-uid"),
                         servedUid,
                         QStringLiteral("--app-binary"),
                         application.isEmpty() ? helper : application,
                         QStringLiteral("--verbose")};
        if (!filterMakesTable) args << QStringLiteral("--no-table");
        // The test's applications live in the build tree, which others than root may change, or in a folder the
        // served user owns; the filter trusts them here unless a test asks for the shipped check.
        if (!checkAppPath) args << QStringLiteral("--any-app-path");
        return args + extraDaemonArguments;
    }

    // The table the test build does not make itself: with the first iptables that takes it.
    void installTestTable()
    {
        if (filterMakesTable || testTable) return;
        QString said;
        for (const filter::TableKind kind : {filter::TableKind::iptablesNft, filter::TableKind::iptablesLegacy}) {
            bool ok = true;
            for (const filter::TableCommand& c : filter::tableInstallCommands(kind, queue.toInt())) {
                const ToolRun r = inClient(c.argv, c.input);
                ok = ok && r.exitCode == 0;
                said += r.output;
            }
            if (ok) {
                testTable = kind;
                return;
            }
            for (const filter::TableCommand& c : filter::tableRemoveCommands(kind)) inClient(c.argv, c.input);
        }
        FAIL() << "neither nft's queue statement nor the NFQUEUE target works here: " << nftProblem.toStdString()
               << "; " << said.toStdString();
    }

    // Every kind of socket of a blocked program sends nothing (`everyKind`: else one IPv4 row per kind).
    void blockedProgramSendsNothing(bool everyKind);

    // `ip netns exec` gives the filter a /sys of its own, without the machine's cgroup mounts: the filter mounts
    // the unified hierarchy itself. `nsenter` keeps the machine's mounts (`viaNsenter`). `arguments`: the
    // filter's, else daemonArguments().
    void startDaemon(bool viaNsenter = false, QStringList arguments = {})
    {
        installTestTable();
        runningFilter = filterProgram;
        if (arguments.isEmpty()) arguments = daemonArguments();
        if (viaNsenter) {
            daemon.start(QStringLiteral("/usr/bin/nsenter"),
                         QStringList{QStringLiteral("--net=/run/netns/") + client, QStringLiteral("--")} +
                             arguments.mid(3));
        } else {
            daemon.start(QStringLiteral("/usr/sbin/ip"), arguments);
        }
        ASSERT_TRUE(waitForText(daemon, daemonLog, QString::fromLatin1(kStartedLine), 15000, true))
            << daemonLog.toStdString();
        kernelRecords = daemonLog.contains(QLatin1String("flows' programs come from the kernel's socket records"));
    }
    // Why the kernel's records are not in use (for a skip), from the filter's own line.
    std::string noKernelRecordsReason() const
    {
        const qsizetype at = daemonLog.indexOf(QLatin1String("the kernel's socket records are not available"));
        return at < 0 ? std::string("no line about them")
                      : daemonLog.mid(at).section(QLatin1Char('\n'), 0, 0).toStdString();
    }

    // The shipped program as its service runs, with its own table: /etc/tesmircontrol-filter.conf (serving uid 0
    // and the helper as the application), /etc/resolv.conf, the rules folder and the runtime folder are the
    // test's, in a private mount namespace inside the client's network namespace.
    void startService(const QByteArray& resolvConf = "nameserver 198.18.0.1\n")
    {
        // The shipped filter trusts only an application at a path only root may change, which a build in a
        // checkout below a folder others may write (such as /tmp) is not: the service's application is a copy of
        // the helper in the fixture root.
        serviceApplication = rootOnlyCopy(helper);
        ASSERT_FALSE(serviceApplication.isEmpty()) << "no folder only root may change takes a copy of the helper";
        const QString service = dir.file(QStringLiteral("service"));
        for (const char* sub : {"etc-upper", "etc-work"}) QDir().mkpath(service + QLatin1Char('/') + sub);
        for (const auto& [name, text] : {std::pair{"tesmircontrol-filter.conf", QByteArray("uid=0\napp-binary=") +
                                                                                    serviceApplication.toUtf8() + '\n'},
                                         std::pair{"resolv.conf", resolvConf}}) {
            QFile f(service + QStringLiteral("/etc-upper/") + QLatin1String(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(text);
            f.close();
            chmod(QFile::encodeName(f.fileName()).constData(), 0644);
        }
        runningFilter = shippedProgram;
        deciderProgram = serviceApplication;
        daemon.start(QStringLiteral("/usr/sbin/ip"),
                     {QStringLiteral("netns"), QStringLiteral("exec"), client, QStringLiteral("/usr/bin/unshare"),
                      QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"),
                      QStringLiteral("/bin/sh"), QStringLiteral("-c"), QString::fromLatin1(kServiceScript),
                      QStringLiteral("service"), service, rulesFolder, runFolder, shippedProgram});
        ASSERT_TRUE(waitForText(daemon, daemonLog, QString::fromLatin1(kStartedLine), 15000, true))
            << daemonLog.toStdString();
    }

    // Stops the filter (SIGTERM) and gives its last line's counts: packets queued and flows decided.
    std::pair<long, long> stopAndCount()
    {
        daemon.terminate();
        EXPECT_TRUE(daemon.waitForFinished(10000));
        const QString log = readDaemonLog() + QString::fromUtf8(daemon.readAllStandardError());
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("(\\d+) packet\\(s\\) queued, (\\d+) flow\\(s\\) decided")).match(log);
        EXPECT_TRUE(m.hasMatch()) << log.toStdString();
        return {m.captured(1).toLong(), m.captured(2).toLong()};
    }

    QString readDaemonLog()
    {
        daemon.waitForReadyRead(200);
        daemonLog += QString::fromUtf8(daemon.readAllStandardError());
        return daemonLog;
    }
    // Waits a little for the filter to log `text`.
    bool daemonLogged(const QString& text) { return waitForText(daemon, daemonLog, text, 3000, true); }

    // A copy of `program` in a folder of the fixture root, at a path rootOnlyPathProblem trusts (every folder above
    // it is root's alone); empty when it is not.
    QString rootOnlyCopy(const QString& program)
    {
        const QString folder = dir.folder(QStringLiteral("trusted"), 0755);
        const QString copy = folder + QStringLiteral("/") + QFileInfo(program).fileName();
        if (folder.isEmpty() || !QFile::copy(program, copy) || ::chmod(QFile::encodeName(copy).constData(), 0755) != 0)
            return {};
        const QString problem = rootOnlyPathProblem(copy);
        if (!problem.isEmpty()) {
            ADD_FAILURE() << problem.toStdString();
            return {};
        }
        return copy;
    }

    // Starts a decider as the application (or through `program`, e.g. an impostor) and waits until it is set.
    void startDecider(const QString& mode, const QStringList& prefix = {}, const QString& program = {})
    {
        if (decider.state() != QProcess::NotRunning) {
            decider.kill();
            decider.waitForFinished(5000);
        }
        deciderOutput.clear();
        decider.start(QStringLiteral("/usr/sbin/ip"),
                      QStringList{QStringLiteral("netns"), QStringLiteral("exec"), client} + prefix +
                          QStringList{program.isEmpty() ? deciderProgram : program, QStringLiteral("decider"),
                                      socketPath, runningFilter, mode});
        ASSERT_TRUE(waitForText(decider, deciderOutput, QStringLiteral("registered"), 10000, false))
            << deciderOutput.toStdString();
        QThread::msleep(200);  // let the filter take the registration
    }

    struct Connect {
        bool connected = false;
        qint64 ms = 0;
        QString output;
    };
    Connect connectTo(int port, int seconds, const QString& address = QStringLiteral("198.18.0.1"))
    {
        QElapsedTimer t;
        t.start();
        const ToolRun r =
            inClient({helper, QStringLiteral("connect"), address, QString::number(port), QString::number(seconds)});
        return {r.exitCode == 0, t.elapsed(), r.output};
    }

    // Runs a program as another user (setpriv), in the client namespace.
    static QStringList asUser(int uid)
    {
        return {QStringLiteral("/usr/bin/setpriv"), QStringLiteral("--reuid=%1").arg(uid),
                QStringLiteral("--regid=%1").arg(uid), QStringLiteral("--clear-groups")};
    }
    Connect connectAs(int uid, int port, int seconds)
    {
        QElapsedTimer t;
        t.start();
        const ToolRun r =
            inClient(asUser(uid) + QStringList{servedHelper, QStringLiteral("connect"), QStringLiteral("198.18.0.1"),
                                               QString::number(port), QString::number(seconds)});
        return {r.exitCode == 0, t.elapsed(), r.output};
    }

    // Copies of the helper that other users may run: one under the helper's own name (the program the rules
    // name) and one as the served user's application. Empty when setpriv is missing.
    QString prepareOtherUsers()
    {
        if (!QFileInfo(QStringLiteral("/usr/bin/setpriv")).isExecutable()) return QStringLiteral("no setpriv");
        const QString bin = dir.file(QStringLiteral("bin"));
        QDir().mkpath(bin);
        chmod(QFile::encodeName(bin).constData(), 0755);
        for (const QString& copy : {servedHelper, application}) {
            if (!QFile::copy(helper, copy)) return QStringLiteral("cannot copy the helper");
            chmod(QFile::encodeName(copy).constData(), 0755);
        }
        if (!QFile::copy(QStringLiteral(TC_FILTER_E2E_PRELOAD), preload)) return QStringLiteral("cannot copy the library");
        chmod(QFile::encodeName(preload).constData(), 0755);
        return {};
    }

    // Sends a marker from the other program to `address` and waits until the UDP listener got it: every datagram
    // queued before it has been decided by then. The listener's lines up to the marker.
    QString datagramsUpToMarker(const QString& address)
    {
        const QString token = QString::number(++markers);
        const ToolRun m = inClient({other, QStringLiteral("marker"), address, QStringLiteral("7003"), token});
        EXPECT_EQ(m.exitCode, 0) << m.output.toStdString();
        const bool arrived =
            waitForText(udpListener, udpSeen, QStringLiteral("marker marker %1\n").arg(token), 5000, false);
        EXPECT_TRUE(arrived) << udpSeen.toStdString();
        QString upTo = udpSeen;
        udpSeen.clear();
        return upTo;
    }

    // Writes the rules file through a rename, as root may, and waits until a running filter read it.
    void writeRules(const QByteArray& json, mode_t mode = 0644)
    {
        const bool running = daemon.state() != QProcess::NotRunning;
        const qsizetype before = readDaemonLog().count(QLatin1String("rules file "));
        const QString temp = rulesFolder + QStringLiteral("/.rules.tmp");
        QFile f(temp);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(json);
        f.close();
        chmod(QFile::encodeName(temp).constData(), mode);
        ASSERT_EQ(rename(QFile::encodeName(temp).constData(), QFile::encodeName(rulesPath).constData()), 0);
        if (!running) return;
        QElapsedTimer t;
        t.start();
        while (readDaemonLog().count(QLatin1String("rules file ")) == before && t.elapsed() < 5000) {}
        EXPECT_GT(daemonLog.count(QLatin1String("rules file ")), before) << "the filter read the new file";
    }

    // Other users reach the control socket and run the helper's copies: a folder every user may search, below
    // folders only root may change, on a file system that runs programs, whatever the temporary folder is.
    test::FixtureRoot dir;
    QString rulesFolder = dir.file(QStringLiteral("lib"));
    QString rulesPath = rulesFolder + QStringLiteral("/firewall-rules.json");
    QString runFolder = dir.file(QStringLiteral("run"));
    QString socketPath = runFolder + QStringLiteral("/control.sock");
    QString filterProgram = QFileInfo(QStringLiteral(TC_FILTER_PROGRAM)).canonicalFilePath();
    QString shippedProgram = QFileInfo(QStringLiteral(TC_FILTER_SHIPPED_PROGRAM)).canonicalFilePath();
    QString runningFilter = filterProgram;
    QString helper = QFileInfo(QStringLiteral(TC_FILTER_E2E_HELPER)).canonicalFilePath();
    QString deciderProgram = helper;  // the application that registers (the service's copy while it runs)
    QString serviceApplication;       // the helper's copy the shipped service trusts
    QString other = dir.file(QStringLiteral("e2e_marker"));
    QString servedHelper = dir.file(QStringLiteral("bin/filter_e2e_helper"));
    QString application = dir.file(QStringLiteral("bin/e2e_application"));
    QString preload = dir.file(QStringLiteral("bin/libe2e_preload.so"));  // what a program of the user loads into it
    test::PrivateBus bus;
    QString answerFile = dir.file(QStringLiteral("polkit-answer"));
    QProcess polkit;
    QString polkitSeen;
    QString server, client, queue;
    bool madeServer = false, madeClient = false, filterMakesTable = true;
    std::optional<filter::TableKind> testTable;
    QString nftProblem;  // why nft's queue statement does not work here
    QStringList extraDaemonArguments;
    bool kernelRecords = false;  // the filter took its programs from the kernel's records
    bool checkAppPath = false;   // the filter checks that only root may change the application's path
    QProcess listener, listener6, udpListener, daemon, decider, extra, extra2;
    QString daemonLog, deciderOutput, udpSeen;
    int markers = 0;
};

TEST_F(FilterEndToEndTest, RulesDecideAndOnlyATrustedFileCounts)
{
    writeRules(kBlockPort7001);
    startDaemon();
    Connect c = connectTo(7001, 2);
    EXPECT_FALSE(c.connected) << "blocked port";
    EXPECT_TRUE(connectTo(7002, 5).connected) << "the rule stops that port only";
    EXPECT_TRUE(daemonLogged(QStringLiteral("BLOCKED - → 198.18.0.1:7001")))
        << "decided without the program: " << daemonLog.toStdString();

    writeRules("[]");
    EXPECT_TRUE(connectTo(7001, 5).connected) << "an atomic rewrite lifts the rule";

    // A file the filter cannot trust lifts nothing: the last good rules stay.
    writeRules(kBlockPort7001);
    writeRules("[]", 0664);
    EXPECT_FALSE(connectTo(7001, 2).connected) << "a group-writable rules file is refused";
    EXPECT_TRUE(daemonLogged(QStringLiteral("it is writable by group or others; the last good rules (1 rule) stay")))
        << daemonLog.toStdString();

    const QString elsewhere = rulesFolder + QStringLiteral("/elsewhere.json");
    QFile f(elsewhere);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[]");
    f.close();
    chmod(QFile::encodeName(elsewhere).constData(), 0644);
    const QString link = rulesFolder + QStringLiteral("/link.json");
    ASSERT_TRUE(QFile::link(elsewhere, link));
    ASSERT_EQ(rename(QFile::encodeName(link).constData(), QFile::encodeName(rulesPath).constData()), 0);
    EXPECT_TRUE(daemonLogged(QStringLiteral("it is a symbolic link; the last good rules (1 rule) stay")))
        << daemonLog.toStdString();
    EXPECT_FALSE(connectTo(7001, 2).connected) << "a symlinked rules file is refused";
}

TEST_F(FilterEndToEndTest, TheApplicationDecidesUnmatchedFlows)
{
    startDaemon();
    struct Case {
        const char* mode;
        bool connected;
    } cases[] = {{"block", false}, {"allow", true}, {"exit", true}, {"reregister-block", false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.mode);
        startDecider(QString::fromLatin1(k.mode));
        const Connect c = connectTo(7002, 4);
        EXPECT_EQ(c.connected, k.connected) << c.output.toStdString() << readDaemonLog().toStdString();
        if (k.connected) {
            EXPECT_LT(c.ms, 4000);
        }
        decider.waitForReadyRead(200);
        deciderOutput += QString::fromUtf8(decider.readAllStandardOutput());
        EXPECT_TRUE(deciderOutput.contains(QLatin1String("question filter_e2e_helper 198.18.0.1 7002")))
            << deciderOutput.toStdString();
    }

    // No answer: the flow is let through after about 10 s (the client's own retries join the held flow).
    startDecider(QStringLiteral("never"));
    const Connect c = connectTo(7002, 25);
    EXPECT_TRUE(c.connected) << c.output.toStdString();
    EXPECT_GE(c.ms, 9000);
    EXPECT_LT(c.ms, 16000);
}

TEST_F(FilterEndToEndTest, OtherPeersAreRefusedAndAStoppedFilterFailsOpen)
{
    startDaemon();
    // The same program under another path is not the application.
    const QString impostor = dir.file(QStringLiteral("impostor"));
    ASSERT_TRUE(QFile::copy(helper, impostor));
    chmod(QFile::encodeName(impostor).constData(), 0755);
    startDecider(QStringLiteral("block"), {}, impostor);
    EXPECT_TRUE(connectTo(7002, 4).connected);
    EXPECT_TRUE(daemonLogged(QStringLiteral("control connection refused"))) << daemonLog.toStdString();

    // Another user running the application: hung up on without a line of its own.
    if (QFileInfo(QStringLiteral("/usr/bin/setpriv")).isExecutable()) {
        readDaemonLog();
        const qsizetype registered = daemonLog.count(QLatin1String("App registered"));
        startDecider(QStringLiteral("block"), {QStringLiteral("/usr/bin/setpriv"), QStringLiteral("--reuid=65534"),
                                               QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups")});
        EXPECT_TRUE(connectTo(7002, 4).connected);
        EXPECT_EQ(readDaemonLog().count(QLatin1String("App registered")), registered) << daemonLog.toStdString();
    }

    // A second filter on the same queue cannot start and says why.
    const ToolRun second = run(QStringLiteral("/usr/sbin/ip"), [&] {
        QStringList a = daemonArguments();
        a[a.indexOf(QStringLiteral("--control-socket")) + 1] = dir.file(QStringLiteral("second.sock"));
        return a;
    }());
    EXPECT_NE(second.exitCode, 0);
    EXPECT_TRUE(second.output.contains(QLatin1String("startFilter apply failed"))) << second.output.toStdString();

    // SIGTERM while a flow waits for an answer: the flow goes through, the filter ends cleanly.
    startDecider(QStringLiteral("never"));
    QProcess pending;
    QElapsedTimer t;
    pending.start(QStringLiteral("/usr/sbin/ip"),
                  {QStringLiteral("netns"), QStringLiteral("exec"), client, helper, QStringLiteral("connect"),
                   QStringLiteral("198.18.0.1"), QStringLiteral("7002"), QStringLiteral("25")});
    QString seen;
    ASSERT_TRUE(waitForText(decider, seen, QStringLiteral("question"), 10000, false));
    t.start();
    daemon.terminate();
    ASSERT_TRUE(pending.waitForFinished(15000));
    EXPECT_EQ(pending.exitCode(), 0) << pending.readAll().toStdString();
    EXPECT_LT(t.elapsed(), 5000);
    ASSERT_TRUE(daemon.waitForFinished(10000));
    EXPECT_EQ(daemon.exitCode(), 0) << readDaemonLog().toStdString();
    if (filterMakesTable) {
        const ToolRun tables = run(QStringLiteral("/usr/sbin/ip"),
                                   {QStringLiteral("netns"), QStringLiteral("exec"), client,
                                    QStringLiteral("/usr/sbin/nft"), QStringLiteral("list"), QStringLiteral("tables")});
        EXPECT_FALSE(tables.output.contains(QLatin1String("tesmircontrol"))) << "the table is removed on exit";
    }
    // With the filter gone, flows pass.
    EXPECT_TRUE(connectTo(7001, 4).connected);
}

// One row per protocol and socket kind, as the table of the owner lookup has them, here with real packets: with
// the kernel's records of sockets, and with the lookup in /proc that stands in where the kernel refuses them.
void FilterEndToEndTest::blockedProgramSendsNothing(bool everyKind)
{
    writeRules(kBlockTheHelper);
    startDaemon();
    // The harness sees datagrams that are let through: the other program's come in.
    extra.start(QStringLiteral("/usr/sbin/ip"),
                {QStringLiteral("netns"), QStringLiteral("exec"), client, other, QStringLiteral("send"),
                 QStringLiteral("udp-sendto"), QStringLiteral("198.18.0.1"), QStringLiteral("7003")});
    QString sent;
    ASSERT_TRUE(waitForText(extra, sent, QStringLiteral("sent"), 20000, false)) << sent.toStdString();
    EXPECT_TRUE(datagramsUpToMarker(QStringLiteral("198.18.0.1")).contains(QLatin1String("datagram data udp-sendto")));
    extra.closeWriteChannel();
    ASSERT_TRUE(extra.waitForFinished(10000));

    struct Row {
        const char* name;
        const char* kind;
        const char* address;
        const char* host;  // as the filter writes it
        bool stillOpen;    // the socket is open while the filter looks for its program
        int count = 1;
    } rows[] = {
        {"TCP over IPv4", "tcp", "198.18.0.1", "198.18.0.1", true},
        {"TCP over IPv6", "tcp", "fd00::1", "fd00::1", true},
        {"TCP to IPv4 from a dual-stack socket", "tcp", "::ffff:198.18.0.1", "198.18.0.1", true},
        {"UDP connected, IPv4", "udp-connect", "198.18.0.1", "198.18.0.1", true},
        {"UDP connected, IPv6", "udp-connect", "fd00::1", "fd00::1", true},
        {"UDP connected to IPv4 from a dual-stack socket", "udp-connect", "::ffff:198.18.0.1", "198.18.0.1", true},
        {"UDP sendto, IPv4", "udp-sendto", "198.18.0.1", "198.18.0.1", true},
        {"UDP sendto, IPv6", "udp-sendto", "fd00::1", "fd00::1", true},
        {"UDP sendto IPv4 from a dual-stack socket", "udp-sendto", "::ffff:198.18.0.1", "198.18.0.1", true},
        {"UDP sent just before the socket closes", "udp-close", "198.18.0.1", "198.18.0.1", false},
        {"a burst of 5,000 datagrams", "udp-burst", "198.18.0.1", "198.18.0.1", false, 5000},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const QString address = QString::fromLatin1(r.address);
        const int port = QString::fromLatin1(r.kind) == QLatin1String("tcp") ? 7001 : 7003;
        if (!everyKind && address.contains(QLatin1Char(':'))) continue;  // one IPv4 row per kind of socket
        if (port == 7001) {
            const Connect c = connectTo(7001, 2, address);
            EXPECT_FALSE(c.connected) << c.output.toStdString();
        } else {
            QStringList args{QStringLiteral("netns"), QStringLiteral("exec"),      client,  helper,
                             QStringLiteral("send"),  QString::fromLatin1(r.kind), address, QStringLiteral("7003")};
            if (r.count > 1) args << QString::number(r.count);
            extra.start(QStringLiteral("/usr/sbin/ip"), args);
            sent.clear();
            ASSERT_TRUE(waitForText(extra, sent, QStringLiteral("sent"), 20000, false)) << sent.toStdString();
            const QString seen =
                datagramsUpToMarker(address.startsWith(QLatin1String("::ffff:")) ? address.mid(7) : address);
            EXPECT_FALSE(seen.contains(QLatin1String("datagram data")))
                << seen.count(QLatin1String("datagram data")) << " datagram(s) got through";
            extra.closeWriteChannel();
            ASSERT_TRUE(extra.waitForFinished(10000));
        }
        // Where the socket was still open, the filter found the program itself; with the kernel's records, also
        // where it was closed by then (the call was recorded).
        if (r.stillOpen || kernelRecords) {
            EXPECT_TRUE(daemonLogged(
                QStringLiteral("BLOCKED filter_e2e_helper → %1:%2").arg(QString::fromLatin1(r.host)).arg(port)))
                << daemonLog.toStdString();
        }
        daemonLog.clear();
    }

    if (!everyKind) return;
    // More datagrams than the queue holds while the filter is stopped: the overflow is dropped, not let through
    // unexamined.
    ASSERT_EQ(kill(pid_t(daemon.processId()), SIGSTOP), 0);
    const ToolRun burst = inClient({helper, QStringLiteral("send"), QStringLiteral("udp-burst"),
                                    QStringLiteral("198.18.0.1"), QStringLiteral("7003"), QStringLiteral("20000")});
    ASSERT_EQ(kill(pid_t(daemon.processId()), SIGCONT), 0);
    EXPECT_EQ(burst.exitCode, 0);
    const QString seen = datagramsUpToMarker(QStringLiteral("198.18.0.1"));
    EXPECT_FALSE(seen.contains(QLatin1String("datagram data")))
        << seen.count(QLatin1String("datagram data")) << " datagram(s) got through";
}

TEST_F(FilterEndToEndTest, AProgramBlockedByNameSendsNothingByAnyProtocolOrSocketKind)
{
    blockedProgramSendsNothing(true);
}

// The IPv4 rows, with the lookup in /proc (the test build acts as if the kernel refused its part).
TEST_F(FilterEndToEndTest, WhereTheKernelRefusesItsPartTheSameFlowsAreBlocked)
{
    extraDaemonArguments << QStringLiteral("--refuse-bpf");
    blockedProgramSendsNothing(false);
    EXPECT_FALSE(kernelRecords);
}

// A socket that another process holds too, or whose program execs another: the flow is judged by the process
// that made the call and by every process known to hold the socket.
TEST_F(FilterEndToEndTest, ABlockedProgramsSocketSendsNothingWhoeverElseHoldsIt)
{
    writeRules(kBlockTheHelper);
    startDaemon();
    if (!kernelRecords) GTEST_SKIP() << "the kernel refused the filter's part here: " << noKernelRecordsReason();
    struct Row {
        const char* name;
        const char* runs;  // the program that runs the mode: "helper" (blocked) or "other"
        const char* mode;  // hold, pass-on or then-exec (see the helper)
        const char* kind;  // tcp (port 7001) or udp (7003)
        const char* address;
        const char* execs;  // the program pass-on and then-exec exec: "helper" or "other"
        bool passes;
    } rows[] = {
        {"fork and hold, TCP: a child runs sleep holding the socket, the blocked parent connects", "helper", "hold",
         "tcp", "198.18.0.1", nullptr, false},
        {"fork and hold, UDP", "helper", "hold", "udp", "198.18.0.1", nullptr, false},
        {"fork and hold by another program passes", "other", "hold", "tcp", "198.18.0.1", nullptr, true},
        {"made by the blocked program, connected by another it execs", "helper", "pass-on", "tcp", "198.18.0.1",
         "other", false},
        {"made by the blocked program, sent on by another it execs, dual-stack", "helper", "pass-on", "udp",
         "::ffff:198.18.0.1", "other", false},
        {"the blocked program connects and at once execs another", "helper", "then-exec", "tcp", "198.18.0.1", "other",
         false},
        {"the blocked program sends and at once execs another", "helper", "then-exec", "udp", "fd00::1", "other",
         false},
        {"another program connects and execs the blocked one", "other", "then-exec", "tcp", "198.18.0.1", "helper",
         true},
    };
    auto programNamed = [&](const char* which) {
        return QLatin1String(which) == QLatin1String("other") ? other : helper;
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const bool udp = QLatin1String(r.kind) == QLatin1String("udp");
        QStringList command{programNamed(r.runs),
                            QString::fromLatin1(r.mode),
                            QString::fromLatin1(r.kind),
                            QString::fromLatin1(r.address),
                            udp ? QStringLiteral("7003") : QStringLiteral("7001"),
                            r.passes ? QStringLiteral("5") : QStringLiteral("1")};
        if (r.execs) command << programNamed(r.execs);
        const ToolRun run = inClient(command);
        if (!udp) {
            EXPECT_EQ(run.output.contains(QLatin1String("connected")), r.passes) << run.output.toStdString();
        } else {
            EXPECT_TRUE(run.output.contains(QLatin1String("sent"))) << run.output.toStdString();
            QString address = QString::fromLatin1(r.address);
            if (address.startsWith(QLatin1String("::ffff:"))) address = address.mid(7);
            const QString seen = datagramsUpToMarker(address);
            EXPECT_EQ(seen.contains(QLatin1String("datagram data")), r.passes) << seen.toStdString();
        }
        if (!r.passes) {
            EXPECT_TRUE(daemonLogged(QStringLiteral("BLOCKED filter_e2e_helper → "))) << daemonLog.toStdString();
        }
        daemonLog.clear();
    }
}

// A verdict is the socket's, not the addresses and ports': a blocked program that binds the local port of an
// allowed program's flow (SO_REUSEADDR) and sends to the same server sends nothing, by UDP and by TCP, and its
// calls fail at once (EPERM from the filter's kernel part), however the flow was marked.
TEST_F(FilterEndToEndTest, ABlockedProgramOnTheAddressesAndPortsOfAnAllowedFlowSendsNothing)
{
    writeRules(kBlockTheHelper);
    startDaemon();
    if (!kernelRecords) GTEST_SKIP() << "the kernel refused the filter's part here: " << noKernelRecordsReason();
    struct Row {
        const char* name;
        const char* kind;
        const char* port;
    } rows[] = {{"UDP", "udp", "7003"}, {"TCP", "tcp", "7001"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const bool udp = QLatin1String(r.kind) == QLatin1String("udp");
        const QStringList flow{QString::fromLatin1(r.kind), QStringLiteral("198.18.0.1"), QString::fromLatin1(r.port),
                               QStringLiteral("40000")};
        // The allowed program's flow from port 40000: let through (and marked so).
        const ToolRun allowed = inClient(QStringList{other, QStringLiteral("from-port")} + flow +
                                         QStringList{udp ? QStringLiteral("1") : QStringLiteral("5")});
        if (udp) {
            EXPECT_TRUE(allowed.output.contains(QLatin1String("sent 1 refused 0"))) << allowed.output.toStdString();
            EXPECT_TRUE(datagramsUpToMarker(QStringLiteral("198.18.0.1")).contains(QLatin1String("datagram data from-port")));
        } else {
            EXPECT_TRUE(allowed.output.contains(QLatin1String("connected"))) << allowed.output.toStdString();
        }
        // The blocked program on the same addresses and ports.
        QElapsedTimer t;
        t.start();
        const ToolRun blocked = inClient(QStringList{helper, QStringLiteral("from-port")} + flow +
                                         QStringList{udp ? QStringLiteral("100") : QStringLiteral("2")});
        if (udp) {
            EXPECT_TRUE(blocked.output.contains(QLatin1String("sent 0 refused 100"))) << blocked.output.toStdString();
            const QString seen = datagramsUpToMarker(QStringLiteral("198.18.0.1"));
            EXPECT_FALSE(seen.contains(QLatin1String("datagram data from-port")))
                << seen.count(QLatin1String("datagram data")) << " datagram(s) got through";
        } else {
            EXPECT_FALSE(blocked.output.contains(QLatin1String("connected"))) << blocked.output.toStdString();
            EXPECT_TRUE(blocked.output.contains(QString::fromLocal8Bit(std::strerror(EPERM))))
                << "refused at the call: " << blocked.output.toStdString();
            EXPECT_LT(t.elapsed(), 1500) << "no wait for a time-out";
        }
        EXPECT_TRUE(daemonLogged(QStringLiteral("BLOCKED filter_e2e_helper → 198.18.0.1:%1").arg(QLatin1String(r.port))))
            << daemonLog.toStdString();
        daemonLog.clear();
    }
}

// A flow's connection mark is a verdict for the holders judged, not for its addresses and ports: a program that
// the rules block for one port only (judged per flow, by the queue) binds the local port of an allowed program's
// UDP flow (SO_REUSEADDR) and sends to the same server: nothing arrives, whether the allowed program's socket is
// closed or still open, by sendto or on a connected socket, IPv4 or IPv6.
TEST_F(FilterEndToEndTest, AProgramJudgedPerFlowOnTheAddressesAndPortsOfAnAllowedFlowIsJudgedAgain)
{
    writeRules(kBlockTheHelperOnPort7003);
    startDaemon();
    if (!kernelRecords) GTEST_SKIP() << "the kernel refused the filter's part here: " << noKernelRecordsReason();
    struct Row {
        const char* name;
        const char* address;
        const char* localPort;
        bool allowedHolds;  // the allowed program's socket stays open meanwhile
        const char* kind;   // how the blocked program sends: udp (sendto) or udp-connected (send)
    } rows[] = {
        {"the allowed program's socket closed, sendto", "198.18.0.1", "40000", false, "udp"},
        {"the allowed program's socket open, sendto", "198.18.0.1", "40001", true, "udp"},
        {"the allowed program's socket closed, a connected socket", "198.18.0.1", "40002", false, "udp-connected"},
        {"IPv6, the allowed program's socket open", "fd00::1", "40003", true, "udp"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const QString address = QString::fromLatin1(r.address);
        const QStringList to{address, QStringLiteral("7003"), QString::fromLatin1(r.localPort)};
        // The allowed program's flow: let through, and its connection marked so.
        QString allowedSaid;
        if (r.allowedHolds) {
            extra.start(QStringLiteral("/usr/sbin/ip"),
                        QStringList{QStringLiteral("netns"), QStringLiteral("exec"), client, other,
                                    QStringLiteral("from-port"), QStringLiteral("udp")} +
                            to + QStringList{QStringLiteral("1"), QStringLiteral("hold")});
            ASSERT_TRUE(waitForText(extra, allowedSaid, QStringLiteral("sent "), 10000, false));
        } else {
            allowedSaid = inClient(QStringList{other, QStringLiteral("from-port"), QStringLiteral("udp")} + to +
                                   QStringList{QStringLiteral("1")})
                              .output;
        }
        EXPECT_TRUE(allowedSaid.contains(QLatin1String("sent 1 refused 0"))) << allowedSaid.toStdString();
        EXPECT_TRUE(datagramsUpToMarker(address).contains(QLatin1String("datagram data from-port")));

        // The program blocked for this port, from the same port to the same server.
        const ToolRun blocked =
            inClient(QStringList{helper, QStringLiteral("from-port"), QString::fromLatin1(r.kind)} + to +
                     QStringList{QStringLiteral("100")});
        // (A datagram the table drops fails with EPERM too: the output does not tell where it stopped.)
        EXPECT_TRUE(blocked.output.contains(QLatin1String("sent "))) << blocked.output.toStdString();
        const QString seen = datagramsUpToMarker(address);
        EXPECT_FALSE(seen.contains(QLatin1String("datagram data from-port")))
            << seen.count(QLatin1String("datagram data")) << " datagram(s) got through";
        EXPECT_TRUE(daemonLogged(QStringLiteral("BLOCKED filter_e2e_helper → %1:7003").arg(address)))
            << daemonLog.toStdString();
        if (r.allowedHolds) {
            extra.closeWriteChannel();
            EXPECT_TRUE(extra.waitForFinished(5000));
        }
        daemonLog.clear();
    }
}

// Where only program rules apply, an allowed program's new flows are judged in the kernel and pass without the
// queue (their connection marked allowed by the table); a rule that needs the flow (a port) sends them through the
// queue again.
TEST_F(FilterEndToEndTest, AnAllowedProgramsFlowsPassWithoutTheQueueWhereOnlyProgramRulesApply)
{
    writeRules(kBlockTheHelper);
    startDaemon();
    if (!kernelRecords) GTEST_SKIP() << "the kernel refused the filter's part here: " << noKernelRecordsReason();
    for (int i = 0; i < 5; ++i) {
        const ToolRun c = inClient({other, QStringLiteral("connect"), QStringLiteral("198.18.0.1"),
                                    QStringLiteral("7002"), QStringLiteral("5")});
        EXPECT_TRUE(c.output.contains(QLatin1String("connected"))) << c.output.toStdString();
    }
    writeRules(QByteArray(kBlockPort7001).replace("7001", "7002"));
    const ToolRun c = inClient({other, QStringLiteral("connect"), QStringLiteral("198.18.0.1"), QStringLiteral("7002"),
                                QStringLiteral("2")});
    EXPECT_FALSE(c.output.contains(QLatin1String("connected"))) << "the port rule holds: " << c.output.toStdString();
    const auto [queued, decided] = stopAndCount();
    EXPECT_LE(decided, 2) << "the five allowed connects were decided in the kernel (one may come before the filter "
                             "judged the program), the blocked one by the queue";
}

// Who made a socket is never forgotten: not after 20,000 further sockets, and not for a socket made before the
// filter started (recorded at its start with the processes holding it). The blocked program makes the socket and
// execs another program, which connects or sends on it: refused.
TEST_F(FilterEndToEndTest, WhoMadeASocketIsNeverForgotten)
{
    writeRules(kBlockTheHelper);
    // Sockets made before the filter starts, by the blocked program, which waits to exec the other one.
    QProcess* preMade[] = {&extra, &extra2};
    const char* preMadeKinds[] = {"tcp", "udp"};
    for (int i = 0; i < 2; ++i) {
        const bool udp = i == 1;
        preMade[i]->start(QStringLiteral("/usr/sbin/ip"),
                          {QStringLiteral("netns"), QStringLiteral("exec"), client, helper, QStringLiteral("pre-made"),
                           QString::fromLatin1(preMadeKinds[i]), QStringLiteral("198.18.0.1"),
                           udp ? QStringLiteral("7003") : QStringLiteral("7001"), QStringLiteral("2"), other});
        QString seen;
        ASSERT_TRUE(waitForText(*preMade[i], seen, QStringLiteral("made"), 10000, false)) << seen.toStdString();
    }
    startDaemon();
    if (!kernelRecords) GTEST_SKIP() << "the kernel refused the filter's part here: " << noKernelRecordsReason();
    EXPECT_TRUE(daemonLogged(QStringLiteral("made before the filter started recorded"))) << daemonLog.toStdString();

    struct Row {
        const char* name;
        const char* kind;
        QProcess* preMade;  // else: made now, 20,000 sockets before the exec
    } rows[] = {
        {"20,000 further sockets, TCP", "tcp", nullptr},
        {"20,000 further sockets, UDP", "udp", nullptr},
        {"made before the filter started, TCP", "tcp", &extra},
        {"made before the filter started, UDP", "udp", &extra2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const bool udp = QLatin1String(r.kind) == QLatin1String("udp");
        QString output;
        if (r.preMade) {
            r.preMade->closeWriteChannel();
            ASSERT_TRUE(r.preMade->waitForFinished(20000));
            output = QString::fromUtf8(r.preMade->readAll());
        } else {
            output = inClient({helper, QStringLiteral("churn-pass-on"), QString::fromLatin1(r.kind),
                               QStringLiteral("198.18.0.1"), udp ? QStringLiteral("7003") : QStringLiteral("7001"),
                               QStringLiteral("2"), other, QStringLiteral("20000")},
                              {}, 120000)
                         .output;
        }
        if (udp) {
            EXPECT_TRUE(output.contains(QLatin1String("sent"))) << output.toStdString();
            const QString seen = datagramsUpToMarker(QStringLiteral("198.18.0.1"));
            EXPECT_FALSE(seen.contains(QLatin1String("datagram data"))) << seen.toStdString();
        } else {
            EXPECT_FALSE(output.contains(QLatin1String("connected"))) << output.toStdString();
        }
        EXPECT_TRUE(daemonLogged(QStringLiteral("BLOCKED filter_e2e_helper → 198.18.0.1:%1")
                                     .arg(udp ? QStringLiteral("7003") : QStringLiteral("7001"))))
            << daemonLog.toStdString();
        daemonLog.clear();
    }
}

// ICMP has an owner like any flow: a rule about one program leaves every other program's ping alone.
TEST_F(FilterEndToEndTest, AnotherProgramsPingPassesWhileAProgramIsBlocked)
{
    writeRules(kBlockTheHelper);
    const QString ping = QStringLiteral("/usr/bin/ping");
    ASSERT_TRUE(QFileInfo(ping).isExecutable()) << "iputils-ping is not installed";
    for (const bool refuse : {false, true}) {
        SCOPED_TRACE(refuse ? "without the kernel's records" : "with the kernel's records");
        if (refuse) extraDaemonArguments << QStringLiteral("--refuse-bpf");
        startDaemon();
        struct Row {
            const char* name;
            QStringList command;
            bool passes;
        } rows[] = {
            {"ping from a raw socket",
             {ping, QStringLiteral("-c1"), QStringLiteral("-W2"), QStringLiteral("198.18.0.1")},
             true},
            {"the blocked program's raw socket",
             {helper, QStringLiteral("icmp"), QStringLiteral("raw"), QStringLiteral("198.18.0.1"), QStringLiteral("1")},
             false},
            {"another program's raw socket",
             {other, QStringLiteral("icmp"), QStringLiteral("raw"), QStringLiteral("198.18.0.1"), QStringLiteral("1")},
             true},
            {"the blocked program's raw socket, IPv6",
             {helper, QStringLiteral("icmp"), QStringLiteral("raw"), QStringLiteral("fd00::1"), QStringLiteral("1")},
             false},
            // Ping sockets, once this namespace lets every group make them.
            {"ping from a ping socket",
             {ping, QStringLiteral("-c1"), QStringLiteral("-W2"), QStringLiteral("198.18.0.1")},
             true},
            {"ping from a ping socket, IPv6",
             {ping, QStringLiteral("-6"), QStringLiteral("-c1"), QStringLiteral("-W2"), QStringLiteral("fd00::1")},
             true},
            {"the blocked program's ping socket",
             {helper, QStringLiteral("icmp"), QStringLiteral("ping"), QStringLiteral("198.18.0.1"),
              QStringLiteral("1")},
             false},
            {"the blocked program's ping socket, IPv6",
             {helper, QStringLiteral("icmp"), QStringLiteral("ping"), QStringLiteral("fd00::1"), QStringLiteral("1")},
             false},
            {"another program's ping socket",
             {other, QStringLiteral("icmp"), QStringLiteral("ping"), QStringLiteral("198.18.0.1"), QStringLiteral("1")},
             true},
        };
        ASSERT_EQ(inClient({QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                            QStringLiteral("echo 1 0 > /proc/sys/net/ipv4/ping_group_range")})
                      .exitCode,
                  0);
        for (const Row& r : rows) {
            SCOPED_TRACE(r.name);
            if (QString::fromLatin1(r.name).contains(QLatin1String("ping socket"))) {
                ASSERT_EQ(inClient({QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                                    QStringLiteral("echo 0 2147483647 > /proc/sys/net/ipv4/ping_group_range")})
                              .exitCode,
                          0);
            }
            const ToolRun run = inClient(r.command);
            EXPECT_EQ(run.exitCode == 0, r.passes) << run.output.toStdString() << readDaemonLog().toStdString();
        }
        if (kernelRecords) {
            // Refused at the call: the kernel part marks the blocked program's sockets, the table drops their sends.
            EXPECT_TRUE(daemonLogged(QStringLiteral("BLOCKED filter_e2e_helper → sends of a ping or raw socket")))
                << daemonLog.toStdString();
        } else {
            EXPECT_TRUE(daemonLogged(QStringLiteral("BLOCKED filter_e2e_helper → 198.18.0.1:0")))
                << daemonLog.toStdString();
            EXPECT_TRUE(daemonLogged(QStringLiteral("BLOCKED filter_e2e_helper → fd00::1:0")))
                << daemonLog.toStdString();
        }
        daemon.terminate();
        ASSERT_TRUE(daemon.waitForFinished(10000));
        daemonLog.clear();
    }
}

// A blocked program's ping and raw sockets' sends fail at the call (EPERM at once, as its connect() and UDP sends
// do), IPv4 and IPv6, and the refusal is logged; another program's pass. A socket kept open follows the rules: one
// made while its program was allowed fails once a rule blocks the program, and one made while it was blocked sends
// once the rule is gone.
TEST_F(FilterEndToEndTest, ABlockedProgramsPingAndRawSendsFailAtTheCall)
{
    writeRules(kBlockTheHelper);
    startDaemon();
    if (!kernelRecords) GTEST_SKIP() << "the kernel refused the filter's part here: " << noKernelRecordsReason();
    ASSERT_EQ(inClient({QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                        QStringLiteral("echo 0 2147483647 > /proc/sys/net/ipv4/ping_group_range")})
                  .exitCode,
              0);
    const QString refused = QStringLiteral("failed %1").arg(QString::fromLocal8Bit(std::strerror(EPERM)));
    struct Row {
        const char* kind;  // the helper's icmp mode: a raw or a ping socket
        const char* address;
        bool told;  // the call fails (the kernel's IPv6 ping send drops the error of a dropped request: nothing leaves)
    } rows[] = {{"raw", "198.18.0.1", true},
                {"raw", "fd00::1", true},
                {"ping", "198.18.0.1", true},
                {"ping", "fd00::1", false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.kind) + " " + r.address);
        const QStringList args{QStringLiteral("icmp"), QString::fromLatin1(r.kind), QString::fromLatin1(r.address),
                               QStringLiteral("2")};
        const ToolRun blocked = inClient(QStringList{helper} + args);
        EXPECT_TRUE(blocked.output.contains(r.told ? refused : QStringLiteral("no reply")))
            << "refused at the call: " << blocked.output.toStdString();
        EXPECT_TRUE(daemonLogged(QStringLiteral("BLOCKED filter_e2e_helper → sends of a ping or raw socket")))
            << daemonLog.toStdString();
        const ToolRun passes = inClient(QStringList{other} + args);
        EXPECT_EQ(passes.exitCode, 0) << passes.output.toStdString();
        daemonLog.clear();
    }

    // Sockets kept open across a change of the rules.
    struct Change {
        const char* name;
        const char* before;  // the rules when the socket is made
        const char* after;   // the rules when it sends
        bool passes;
    } changes[] = {{"made while allowed, sent while blocked", kBlockPort7001, kBlockTheHelper, false},
                   {"made while blocked, sent while allowed", kBlockTheHelper, kBlockPort7001, true}};
    for (const Change& c : changes) {
        for (const char* kind : {"raw", "ping"}) {
            SCOPED_TRACE(std::string(c.name) + ", " + kind);
            writeRules(c.before);
            extra.start(QStringLiteral("/usr/sbin/ip"),
                        {QStringLiteral("netns"), QStringLiteral("exec"), client, helper, QStringLiteral("icmp"),
                         QString::fromLatin1(kind), QStringLiteral("198.18.0.1"), QStringLiteral("2"),
                         QStringLiteral("wait")});
            QString said;
            ASSERT_TRUE(waitForText(extra, said, QStringLiteral("made"), 10000, false)) << said.toStdString();
            writeRules(c.after);
            extra.write("\n");
            ASSERT_TRUE(extra.waitForFinished(10000));
            said += QString::fromUtf8(extra.readAllStandardOutput());
            if (c.passes)
                EXPECT_TRUE(said.contains(QLatin1String("echoed"))) << said.toStdString();
            else
                EXPECT_TRUE(said.contains(refused)) << said.toStdString();
        }
    }
}

// The kernel's part is attached to the unified cgroup hierarchy: the machine's where the filter sees it, else a
// mount of the filter's own (`ip netns exec` gives the filter a /sys without the machine's cgroup mounts).
TEST_F(FilterEndToEndTest, TheKernelPartIsAttachedWithOrWithoutAUnifiedHierarchyMounted)
{
    writeRules(kBlockPort7001);
    QFile mounts(QStringLiteral("/proc/self/mountinfo"));
    ASSERT_TRUE(mounts.open(QIODevice::ReadOnly));
    // By the filter's own rule, line by line: a cgroup2 mount of the hierarchy's root (a mount of a part of it does
    // not count). `ip netns exec` mounts a /sys of its own, so there only one outside /sys stays in sight (a chroot's
    // mount of the hierarchy, say).
    bool machineHasOne = false;
    bool machineHasOneOutsideSys = false;
    for (const QByteArray& line : mounts.readAll().split('\n')) {
        if (const std::optional<QByteArray> point = filter::unifiedCgroupMountPoint(line)) {
            machineHasOne = true;
            machineHasOneOutsideSys |= *point != "/sys" && !point->startsWith("/sys/");
        }
    }
    for (const bool viaNsenter : {false, true}) {
        SCOPED_TRACE(viaNsenter ? "the machine's mounts" : "no cgroup mounts");
        startDaemon(viaNsenter);
        if (!kernelRecords) GTEST_SKIP() << "the kernel refused the filter's part here: " << noKernelRecordsReason();
        const bool own = daemonLog.contains(QLatin1String("(unified cgroup hierarchy: a mount of its own)"));
        EXPECT_EQ(own, !(viaNsenter ? machineHasOne : machineHasOneOutsideSys)) << daemonLog.toStdString();
        writeRules(kBlockTheHelper);
        EXPECT_FALSE(connectTo(7001, 2).connected);
        EXPECT_TRUE(daemonLogged(QStringLiteral("BLOCKED filter_e2e_helper → 198.18.0.1:7001")))
            << daemonLog.toStdString();
        EXPECT_TRUE(inClient({other, QStringLiteral("connect"), QStringLiteral("198.18.0.1"), QStringLiteral("7001"),
                              QStringLiteral("5")})
                        .output.contains(QLatin1String("connected")));
        daemon.terminate();
        ASSERT_TRUE(daemon.waitForFinished(10000));
        daemonLog.clear();
        writeRules(kBlockPort7001);
    }
}

TEST_F(FilterEndToEndTest, TrafficWithinTheMachineNeverWaitsAndAKilledFilterFailsOpen)
{
    // A rule that needs the flow: every new flow leaving the machine goes through the queue.
    writeRules(kBlockPort7003);
    // Listeners inside the client's namespace: on loopback and on the namespace's own address.
    extra.start(QStringLiteral("/usr/sbin/ip"),
                {QStringLiteral("netns"), QStringLiteral("exec"), client, helper, QStringLiteral("listen"),
                 QStringLiteral("127.0.0.1"), QStringLiteral("7101")});
    QString seen;
    ASSERT_TRUE(waitForText(extra, seen, QStringLiteral("listening"), 10000, false));
    QProcess own;
    own.start(QStringLiteral("/usr/sbin/ip"),
              {QStringLiteral("netns"), QStringLiteral("exec"), client, helper, QStringLiteral("listen"),
               QStringLiteral("198.18.0.2"), QStringLiteral("7101")});
    seen.clear();
    ASSERT_TRUE(waitForText(own, seen, QStringLiteral("listening"), 10000, false));
    startDaemon();
    // The filter is bound to its queue by the time it says it started: a flow queued now waits for it.
    const ToolRun queues = inClient({QStringLiteral("/bin/cat"), QStringLiteral("/proc/net/netfilter/nfnetlink_queue")});
    EXPECT_TRUE(QRegularExpression(QStringLiteral("(^|\\n) *%1 ").arg(queue)).match(queues.output).hasMatch())
        << queues.output.toStdString();
    ASSERT_EQ(kill(pid_t(daemon.processId()), SIGSTOP), 0);

    const Connect stalled = connectTo(7002, 2);
    EXPECT_FALSE(stalled.connected) << "a stopped filter holds new flows leaving the machine";
    // A queued first packet would wait for the stopped filter and the connect would time out.
    for (const char* address : {"127.0.0.1", "198.18.0.2"}) {
        const Connect c = connectTo(7101, 2, QString::fromLatin1(address));
        EXPECT_TRUE(c.connected) << address << ": " << c.output.toStdString();
    }

    ASSERT_EQ(kill(pid_t(daemon.processId()), SIGCONT), 0);
    EXPECT_TRUE(connectTo(7002, 5).connected);
    daemon.kill();  // SIGKILL: no clean-up at all
    ASSERT_TRUE(daemon.waitForFinished(5000));
    const Connect after = connectTo(7002, 5);
    EXPECT_TRUE(after.connected) << after.output.toStdString();
    own.kill();
    own.waitForFinished(5000);
}

// Host names come only from the system's resolver (the service's resolv.conf names 198.18.0.1): a DNS server of
// the program's own choosing cannot make an address carry an allowed name, and a flood of unanswered questions
// from another user does not stop names being learned.
TEST_F(FilterEndToEndTest, NamesComeOnlyFromTheSystemsResolverWhateverOtherProgramsAsk)
{
    for (const auto& [process, address, name] :
         {std::tuple{&extra, "198.18.0.1", "blocked.test"}, std::tuple{&extra2, "fd00::1", "allowed.test"}}) {
        process->start(QStringLiteral("/usr/sbin/ip"),
                       {QStringLiteral("netns"), QStringLiteral("exec"), server, helper, QStringLiteral("dns"),
                        QString::fromLatin1(address), QString::fromLatin1(name), QStringLiteral("198.18.0.1")});
        QString seen;
        ASSERT_TRUE(waitForText(*process, seen, QStringLiteral("listening"), 10000, false));
    }
    writeRules(kOnlyAllowedTest);
    startService();
    EXPECT_TRUE(daemonLogged(QStringLiteral("filter table: "))) << daemonLog.toStdString();
    EXPECT_FALSE(connectTo(7001, 2).connected) << "198.18.0.1 carries no allowed name";

    // The program's own server says allowed.test is 198.18.0.1.
    const ToolRun own =
        inClient({helper, QStringLiteral("resolve"), QStringLiteral("fd00::1"), QStringLiteral("allowed.test")});
    ASSERT_EQ(own.exitCode, 0) << own.output.toStdString();
    EXPECT_EQ(own.output.trimmed(), QStringLiteral("198.18.0.1"));
    const Connect laundered = connectTo(7001, 2);
    EXPECT_FALSE(laundered.connected) << "a name from a server of the program's choosing counted";

    // Another user floods the system's resolver with questions it never answers; then a name this user asks
    // for is still learned, and the host rule naming it applies.
    writeRules(kBlockHostByName);
    const ToolRun flood = inClient({QStringLiteral("/usr/bin/setpriv"), QStringLiteral("--reuid=65534"),
                                    QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"), helper,
                                    QStringLiteral("flood"), QStringLiteral("198.18.0.1"), QStringLiteral("5000")});
    ASSERT_EQ(flood.exitCode, 0) << flood.output.toStdString();
    EXPECT_TRUE(connectTo(7001, 5).connected) << "the address alone is not the name";
    const ToolRun resolved =
        inClient({helper, QStringLiteral("resolve"), QStringLiteral("198.18.0.1"), QStringLiteral("blocked.test")});
    ASSERT_EQ(resolved.exitCode, 0) << resolved.output.toStdString();
    EXPECT_EQ(resolved.output.trimmed(), QStringLiteral("198.18.0.1"));
    const Connect c = connectTo(7001, 2);
    EXPECT_FALSE(c.connected) << "the flood kept the name from being learned: " << c.output.toStdString();
}

// The served user's own program floods the system's resolver with 5,000 questions it never answers, each from a
// socket of its own: learning goes on for that user, a name asked for afterwards is learned and the host rule
// naming it holds. Before, the flow to the address without a known name is decided by the rules by address, said.
TEST_F(FilterEndToEndTest, TheServedUsersOwnDnsFloodLeavesAHostBlockRuleInForce)
{
    extra.start(QStringLiteral("/usr/sbin/ip"), {QStringLiteral("netns"), QStringLiteral("exec"), server, helper,
                                                 QStringLiteral("dns"), QStringLiteral("198.18.0.1"),
                                                 QStringLiteral("blocked.test"), QStringLiteral("198.18.0.1")});
    QString seen;
    ASSERT_TRUE(waitForText(extra, seen, QStringLiteral("listening"), 10000, false));
    writeRules(kBlockHostByName);
    startService();
    // The service serves uid 0: the test's own programs are the served user's.
    const ToolRun flood = inClient(
        {helper, QStringLiteral("flood"), QStringLiteral("198.18.0.1"), QStringLiteral("5000"), QStringLiteral("each")});
    ASSERT_EQ(flood.exitCode, 0) << flood.output.toStdString();
    EXPECT_TRUE(connectTo(7001, 5).connected) << "the address alone is not the name";
    EXPECT_TRUE(daemonLogged(QStringLiteral("no host name is known for 198.18.0.1: rules naming hosts do not match it")))
        << daemonLog.toStdString();
    const ToolRun resolved =
        inClient({helper, QStringLiteral("resolve"), QStringLiteral("198.18.0.1"), QStringLiteral("blocked.test")});
    ASSERT_EQ(resolved.exitCode, 0) << resolved.output.toStdString();
    const Connect c = connectTo(7001, 2);
    EXPECT_FALSE(c.connected) << "the served user's flood kept the name from being learned: " << c.output.toStdString();
}

// The served user's question to the system's resolver waits for its answer while another program of the user floods
// the resolver with 5,000 questions, each from a socket of its own: the flood turns over its own process's share of
// the questions waiting, the waiting question is kept, its answer (which the server holds until 2,000 further
// questions came) is learned and the host rule naming it holds. Before, the flood turned over the user's share.
TEST_F(FilterEndToEndTest, AFloodFromOneProgramKeepsAnotherProgramsWaitingQuestion)
{
    extra.start(QStringLiteral("/usr/sbin/ip"),
                {QStringLiteral("netns"), QStringLiteral("exec"), server, helper, QStringLiteral("dns"),
                 QStringLiteral("198.18.0.1"), QStringLiteral("blocked.test"), QStringLiteral("198.18.0.1"),
                 QStringLiteral("hold"), QStringLiteral("2000")});
    QString seen;
    ASSERT_TRUE(waitForText(extra, seen, QStringLiteral("listening"), 10000, false));
    writeRules(kBlockHostByName);
    startService();
    if (!daemonLog.contains(QLatin1String("flows' programs come from the kernel's socket records")))
        GTEST_SKIP() << "the kernel refused the filter's part here: questions count by their socket";
    extra2.start(QStringLiteral("/usr/sbin/ip"),
                 {QStringLiteral("netns"), QStringLiteral("exec"), client, helper, QStringLiteral("resolve"),
                  QStringLiteral("198.18.0.1"), QStringLiteral("blocked.test"), QStringLiteral("20")});
    QString resolved;
    ASSERT_TRUE(waitForText(extra2, resolved, QStringLiteral("asked"), 10000, false)) << resolved.toStdString();
    const ToolRun flood = inClient(
        {helper, QStringLiteral("flood"), QStringLiteral("198.18.0.1"), QStringLiteral("5000"), QStringLiteral("each")});
    ASSERT_EQ(flood.exitCode, 0) << flood.output.toStdString();
    ASSERT_TRUE(extra2.waitForFinished(30000));
    resolved += QString::fromUtf8(extra2.readAllStandardOutput());
    ASSERT_TRUE(resolved.contains(QLatin1String("198.18.0.1"))) << resolved.toStdString();
    const Connect c = connectTo(7001, 2);
    EXPECT_FALSE(c.connected) << "the flood made the filter forget the question: " << c.output.toStdString()
                              << readDaemonLog().toStdString();
}

// The shipped program in its service mode makes the table this kernel takes, says which, decides with it, and
// on stop removes exactly what it made: other programs' rules in the same places stay.
TEST_F(FilterEndToEndTest, TheShippedServiceMakesItsOwnTableAndRemovesExactlyIt)
{
    struct Foreign {
        QStringList add, check;
    };
    std::vector<Foreign> foreign{
        {{QStringLiteral("/usr/sbin/nft"), QStringLiteral("add table inet other { chain c { type filter hook output "
                                                          "priority 0; policy accept; tcp dport 9 drop; }; }")},
         {QStringLiteral("/usr/sbin/nft"), QStringLiteral("list"), QStringLiteral("table"), QStringLiteral("inet"),
          QStringLiteral("other")}}};
    for (const char* tool : {"/usr/sbin/iptables-nft", "/usr/sbin/iptables-legacy"}) {
        const QStringList rule{QStringLiteral("OUTPUT"),  QStringLiteral("-p"), QStringLiteral("tcp"),
                               QStringLiteral("--dport"), QStringLiteral("9"),  QStringLiteral("-j"),
                               QStringLiteral("DROP")};
        foreign.push_back({QStringList{QString::fromLatin1(tool), QStringLiteral("-t"), QStringLiteral("security"),
                                       QStringLiteral("-A")} +
                               rule,
                           QStringList{QString::fromLatin1(tool), QStringLiteral("-t"), QStringLiteral("security"),
                                       QStringLiteral("-C")} +
                               rule});
    }
    for (const Foreign& f : foreign)
        ASSERT_EQ(inClient(f.add).exitCode, 0) << f.add.join(QLatin1Char(' ')).toStdString();

    writeRules(kBlockPort7001);
    startService();
    ASSERT_TRUE(daemonLogged(QStringLiteral("filter table: "))) << daemonLog.toStdString();
    const QString kind = daemonLog.section(QStringLiteral("filter table: "), 1).section(QLatin1Char('\n'), 0, 0);
    std::cout << "the service's table: " << kind.toStdString()
              << (filterMakesTable ? "" : " (" + nftProblem.toStdString() + ")") << std::endl;
    EXPECT_EQ(kind == QLatin1String("nftables"), filterMakesTable) << "nft's own table wherever it works";

    EXPECT_FALSE(connectTo(7001, 2).connected);
    EXPECT_TRUE(connectTo(7002, 5).connected);
    // The application's channel is the service's runtime folder.
    startDecider(QStringLiteral("block"));
    EXPECT_FALSE(connectTo(7002, 2).connected);
    EXPECT_TRUE(deciderOutput.contains(QLatin1String("question filter_e2e_helper 198.18.0.1 7002")) ||
                waitForText(decider, deciderOutput, QStringLiteral("question filter_e2e_helper"), 3000, false))
        << deciderOutput.toStdString();

    daemon.terminate();
    ASSERT_TRUE(daemon.waitForFinished(10000));
    EXPECT_EQ(daemon.exitCode(), 0) << readDaemonLog().toStdString();
    const QString nftAfter =
        inClient({QStringLiteral("/usr/sbin/nft"), QStringLiteral("list"), QStringLiteral("ruleset")}).output;
    EXPECT_FALSE(nftAfter.contains(QLatin1String("tesmircontrol"))) << nftAfter.toStdString();
    EXPECT_FALSE(nftAfter.contains(QLatin1String("TESMIRCONTROL"))) << nftAfter.toStdString();
    for (const char* save : {"/usr/sbin/iptables-legacy-save", "/usr/sbin/ip6tables-legacy-save"}) {
        const QString legacy = inClient({QString::fromLatin1(save)}).output;
        EXPECT_FALSE(legacy.contains(QLatin1String("TESMIRCONTROL"))) << legacy.toStdString();
    }
    for (const Foreign& f : foreign)
        EXPECT_EQ(inClient(f.check).exitCode, 0) << "removed: " << f.add.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(connectTo(7001, 4).connected) << "with the filter gone, flows pass";
}

// A UDP flow that is never answered stays "new" in connection tracking; marked after its verdict, its datagrams
// pass in the kernel: 100,000 of them cost one decision and a few queued packets, not one each.
TEST_F(FilterEndToEndTest, AFlowIsDecidedOnceHoweverManyDatagramsItSends)
{
    startDaemon();
    constexpr int kDatagrams = 100000;
    const ToolRun bulk = inClient({helper, QStringLiteral("bulk"), QStringLiteral("198.18.0.1"), QStringLiteral("7003"),
                                   QString::number(kDatagrams)},
                                  {}, 120000);
    ASSERT_EQ(bulk.exitCode, 0) << bulk.output.toStdString();
    const QString seen = datagramsUpToMarker(QStringLiteral("198.18.0.1"));
    const QRegularExpressionMatch arrived = QRegularExpression(QStringLiteral("bulk (\\d+)")).match(seen);
    EXPECT_GT(arrived.captured(1).toLong(), kDatagrams / 2) << seen.toStdString();
    const auto [queued, decided] = stopAndCount();
    std::cout << bulk.output.trimmed().toStdString() << "; " << queued << " packets queued, " << decided
              << " flows decided" << std::endl;
    EXPECT_LT(queued, kDatagrams / 100) << "packets of the marked flow still went through the queue";
    EXPECT_LE(decided, 3) << "the bulk flow and the marker's";
}

// A flow allowed before a new block rule is judged again: its next datagram is dropped, even on a flow that was
// answered (no longer "new"). When the rule goes, it passes again.
TEST_F(FilterEndToEndTest, AFlowAllowedBeforeANewBlockRuleIsJudgedAgain)
{
    startDaemon();
    extra.start(QStringLiteral("/usr/sbin/ip"),
                {QStringLiteral("netns"), QStringLiteral("exec"), client, helper, QStringLiteral("echo-stream"),
                 QStringLiteral("198.18.0.1"), QStringLiteral("7003")});
    ASSERT_TRUE(extra.waitForStarted());
    QString echoes;
    auto send = [&](const char* line) {
        extra.write(QByteArray(line) + '\n');
        return waitForText(extra, echoes, QStringLiteral(" %1\n").arg(QLatin1String(line)), 5000, false) &&
               echoes.contains(QStringLiteral("echoed %1\n").arg(QLatin1String(line)));
    };
    EXPECT_TRUE(send("one"));
    EXPECT_TRUE(send("two"));
    writeRules(kBlockPort7003);
    QThread::msleep(1500);  // the filter looks at the rules every second
    EXPECT_FALSE(send("three")) << echoes.toStdString() << readDaemonLog().toStdString();
    writeRules("[]");
    QThread::msleep(1500);
    EXPECT_TRUE(send("four")) << echoes.toStdString();
    extra.closeWriteChannel();
    extra.waitForFinished(5000);
}

// The served user (4242 here) is not root: its programs cannot write the root-owned rules file, and the control
// socket takes new rules only from the application.
TEST_F(FilterEndToEndTest, TheServedUsersProgramsChangeTheRulesOnlyThroughTheApplication)
{
    if (const QString why = prepareOtherUsers(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    writeRules(kBlockTheHelper);
    startDaemon(false, daemonArguments(QStringLiteral("4242"), application));

    const ToolRun tries =
        inClient(asUser(4242) + QStringList{servedHelper, QStringLiteral("tamper"), rulesPath, socketPath});
    for (const char* line : {"write refused", "rename refused", "rules refused", "register refused"})
        EXPECT_TRUE(tries.output.contains(QLatin1String(line))) << line << "\n" << tries.output.toStdString();
    const Connect blocked = connectAs(4242, 7001, 2);
    EXPECT_FALSE(blocked.connected) << "the blocked program still cannot get out";
    EXPECT_TRUE(daemonLogged(QStringLiteral("BLOCKED filter_e2e_helper → 198.18.0.1:7001"))) << daemonLog.toStdString();

    // The application can: the filter writes the file (root's, 0644) and the rules are in force at once.
    const ToolRun saved = inClient(asUser(4242) + QStringList{application, QStringLiteral("replace-rules"), socketPath,
                                                              filterProgram, QStringLiteral("[]")});
    EXPECT_EQ(saved.output.trimmed(), QStringLiteral("saved")) << saved.output.toStdString();
    QFile file(rulesPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("[]"));
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(rulesPath).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_TRUE(connectAs(4242, 7001, 5).connected);
}

// The served user's application at the recorded path, but in a folder the user owns: the user (or any program of
// the user) could have put anything there, so the filter hangs up on it and asks nobody.
TEST_F(FilterEndToEndTest, AnApplicationInAFolderTheUserMayChangeIsRefused)
{
    if (const QString why = prepareOtherUsers(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    ASSERT_EQ(chown(QFile::encodeName(dir.file(QStringLiteral("bin"))).constData(), 4242, 4242), 0);
    checkAppPath = true;
    writeRules("[]");
    startDaemon(false, daemonArguments(QStringLiteral("4242"), application));
    startDecider(QStringLiteral("block"), asUser(4242), application);
    EXPECT_TRUE(daemonLogged(QStringLiteral("control connection refused"))) << daemonLog.toStdString();
    EXPECT_TRUE(daemonLog.contains(QStringLiteral("belongs to uid 4242, not root"))) << daemonLog.toStdString();
    EXPECT_TRUE(connectAs(4242, 7002, 5).connected) << "no application was asked: the flow passes";
    decider.waitForReadyRead(200);
    deciderOutput += QString::fromUtf8(decider.readAllStandardOutput());
    EXPECT_FALSE(deciderOutput.contains(QLatin1String("question"))) << deciderOutput.toStdString();
}

// A block rule of the served user stops the served user's flows only; another user's flows and root's pass
// without a question to the served user's application.
TEST_F(FilterEndToEndTest, AServedUsersRulesTouchNoOtherUsersFlows)
{
    if (const QString why = prepareOtherUsers(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    writeRules(kBlockPort7001);
    startDaemon(false, daemonArguments(QStringLiteral("4242"), application));
    startDecider(QStringLiteral("block"), asUser(4242), application);

    EXPECT_FALSE(connectAs(4242, 7001, 2).connected) << "the served user's rule";
    EXPECT_TRUE(connectAs(65534, 7001, 5).connected) << "another user";
    EXPECT_TRUE(connectTo(7001, 5).connected) << "root";
    EXPECT_TRUE(connectAs(65534, 7002, 5).connected) << "another user's unmatched flow";
    EXPECT_TRUE(connectTo(7002, 5).connected) << "root's unmatched flow";
    EXPECT_FALSE(connectAs(4242, 7002, 4).connected) << "the served user's unmatched flow: asked, blocked";
    decider.waitForReadyRead(200);
    deciderOutput += QString::fromUtf8(decider.readAllStandardOutput());
    EXPECT_EQ(deciderOutput.count(QLatin1String("question")), 1) << deciderOutput.toStdString();
}

// Another user connects to the control socket and hangs up as fast as it can: everyone's connections go on,
// the filter writes no line per connection and no error line, and the application still registers.
TEST_F(FilterEndToEndTest, AStormOfControlConnectionsFromAnotherUserIsQuiet)
{
    if (const QString why = prepareOtherUsers(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    startDaemon(false, daemonArguments(QStringLiteral("4242"), application));
    const QString before = readDaemonLog();
    QProcess storm;
    storm.start(QStringLiteral("/usr/sbin/ip"),
                QStringList{QStringLiteral("netns"), QStringLiteral("exec"), client} + asUser(65534) +
                    QStringList{servedHelper, QStringLiteral("storm"), socketPath, QStringLiteral("20000")});
    ASSERT_TRUE(storm.waitForStarted());
    for (int i = 0; i < 5; ++i) {
        const Connect c = connectAs(4242, 7002, 5);
        EXPECT_TRUE(c.connected) << c.output.toStdString();
    }
    ASSERT_TRUE(storm.waitForFinished(120000));
    EXPECT_TRUE(storm.readAllStandardOutput().contains("done"));
    startDecider(QStringLiteral("block"), asUser(4242), application);
    EXPECT_FALSE(connectAs(4242, 7002, 4).connected) << "the application registered after the storm";
    const QString during = readDaemonLog().mid(before.size());
    EXPECT_LE(during.count(QLatin1String("control connection")), 1) << during.toStdString();
    EXPECT_FALSE(during.contains(QLatin1String("<3>"))) << during.toStdString();
}

// A 1.5 GB rules file is refused by its size: no flow waits for it, and the rules in force stay.
TEST_F(FilterEndToEndTest, AnOversizedRulesFileIsRefusedWithoutAStall)
{
    writeRules(kBlockPort7001);
    startDaemon();
    EXPECT_FALSE(connectTo(7001, 2).connected);
    const QString big = rulesFolder + QStringLiteral("/big.json");
    QFile f(big);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(qint64(1536) * 1024 * 1024));  // sparse
    f.close();
    chmod(QFile::encodeName(big).constData(), 0644);
    ASSERT_EQ(rename(QFile::encodeName(big).constData(), QFile::encodeName(rulesPath).constData()), 0);
    EXPECT_TRUE(daemonLogged(QStringLiteral("more than the 16 MiB allowed; the last good rules (1 rule) stay in force")))
        << daemonLog.toStdString();
    // A read of the file would take tens of seconds; the helper's own start takes up to a few on a busy machine.
    const Connect other = connectTo(7002, 15);
    EXPECT_TRUE(other.connected);
    EXPECT_LT(other.ms, 10000);
    EXPECT_FALSE(connectTo(7001, 2).connected) << "the last good rules stay";
}

// A program of the served user takes over the application's connection: a child connects and execs the
// application at once while the program sends new rules (none) on the child's connection (the exec race), or the
// program runs the application with its own library loaded (LD_PRELOAD), which asks from inside the application's
// process. Loosening the rules takes the user's password at polkit's prompt for the process that connected; the
// user, who asked for nothing, refuses: the rules stay and the blocked program stays blocked. Tightening asks
// nobody; the user's own loosening, confirmed, is made.
TEST_F(FilterEndToEndTest, OnlyTheUsersPasswordLoosensTheRulesWhoeverHoldsTheApplicationsConnection)
{
    if (const QString why = prepareOtherUsers(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    writeRules(kBlockTheHelper);
    startDaemon(false, daemonArguments(QStringLiteral("4242"), application));
    userAnswers(false);

    const ToolRun race = inClient(asUser(4242) + QStringList{servedHelper, QStringLiteral("exec-race"), socketPath,
                                                             application, QStringLiteral("30")},
                                  {}, 180000);
    EXPECT_TRUE(race.output.startsWith(QLatin1String("accepted 0 "))) << race.output.toStdString();
    // Every change that got past the check at connect was put to the user for the process that connected.
    const QStringList asked =
        race.output.section(QLatin1String(" asked"), 1).simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QStringList afterRace = polkitChecks();
    for (const QString& pid : asked) {
        EXPECT_TRUE(afterRace.join(QLatin1Char('\n')).contains(QStringLiteral("pid=%1 ").arg(pid)))
            << pid.toStdString() << "\n" << polkitSeen.toStdString();
    }
    std::cout << "exec race: " << race.output.toStdString();

    const ToolRun injected = inClient(
        asUser(4242) + QStringList{QStringLiteral("/usr/bin/env"), QStringLiteral("LD_PRELOAD=") + preload,
                                   QStringLiteral("TC_E2E_PRELOAD_SOCKET=") + socketPath,
                                   QStringLiteral("TC_E2E_PRELOAD_OP=rules"), application, QStringLiteral("idle"),
                                   QStringLiteral("1")});
    EXPECT_TRUE(injected.output.contains(QLatin1String(R"("confirmed":false)"))) << injected.output.toStdString();
    const QStringList checks = polkitChecks();
    ASSERT_EQ(checks.size(), afterRace.size() + 1) << polkitSeen.toStdString();
    EXPECT_TRUE(checks.back().startsWith(
        QLatin1String("check com.morvavandel.TesmirControl.filter.loosen unix-process pid=")))
        << checks.back().toStdString();
    EXPECT_TRUE(checks.back().contains(QLatin1String(" uid=4242 flags=1 refuse"))) << checks.back().toStdString();
    EXPECT_FALSE(checks.back().contains(QLatin1String(" start=0 "))) << "the subject carries its start time";

    QFile file(rulesPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray(kBlockTheHelper)) << "the rules file is untouched";
    file.close();
    EXPECT_FALSE(connectAs(4242, 7001, 2).connected) << "the blocked program is still blocked";

    // A change that only tightens needs no password.
    const QByteArray tighter = QByteArray(kBlockTheHelper).chopped(1) +
                               R"(,{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E61","action":"block","port":7003,"createdAt":0}])";
    const ToolRun tightened = inClient(asUser(4242) + QStringList{application, QStringLiteral("replace-rules"),
                                                                  socketPath, filterProgram, QString::fromUtf8(tighter)});
    EXPECT_EQ(tightened.output.trimmed(), QStringLiteral("saved")) << tightened.output.toStdString();
    EXPECT_EQ(polkitChecks().size(), checks.size()) << "nobody was asked";

    // The application's own change, refused at the prompt, is a refused change; confirmed, it is made.
    const ToolRun refused = inClient(asUser(4242) + QStringList{application, QStringLiteral("replace-rules"),
                                                                socketPath, filterProgram, QStringLiteral("[]")});
    EXPECT_TRUE(refused.output.contains(QLatin1String("not confirmed with your password"))) << refused.output.toStdString();
    userAnswers(true);
    const ToolRun confirmed = inClient(asUser(4242) + QStringList{application, QStringLiteral("replace-rules"),
                                                                  socketPath, filterProgram, QStringLiteral("[]")});
    EXPECT_EQ(confirmed.output.trimmed(), QStringLiteral("saved")) << confirmed.output.toStdString();
    EXPECT_TRUE(connectAs(4242, 7001, 5).connected);
}

// Registering as the decision channel takes the user's password once per run of the application: the
// application the user confirmed answers the filter's questions, and the same application run with a library of
// another program (LD_PRELOAD) cannot take its place to answer "allow" for itself.
TEST_F(FilterEndToEndTest, OnlyTheApplicationTheUserConfirmedAnswersTheFiltersQuestions)
{
    if (const QString why = prepareOtherUsers(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    writeRules("[]");
    startDaemon(false, daemonArguments(QStringLiteral("4242"), application));
    startDecider(QStringLiteral("reregister-block"), asUser(4242), application);
    ASSERT_EQ(polkitChecks().size(), 1) << "asked once for both registrations of one run: " << polkitSeen.toStdString();

    userAnswers(false);
    const ToolRun injected = inClient(
        asUser(4242) + QStringList{QStringLiteral("/usr/bin/env"), QStringLiteral("LD_PRELOAD=") + preload,
                                   QStringLiteral("TC_E2E_PRELOAD_SOCKET=") + socketPath,
                                   QStringLiteral("TC_E2E_PRELOAD_OP=register"), application, QStringLiteral("idle"),
                                   QStringLiteral("1")});
    EXPECT_TRUE(injected.output.contains(QLatin1String("preload register refused"))) << injected.output.toStdString();
    EXPECT_EQ(polkitChecks().size(), 2) << polkitSeen.toStdString();
    const Connect c = connectAs(4242, 7002, 4);
    EXPECT_FALSE(c.connected) << "the confirmed application still decides: " << c.output.toStdString();
    EXPECT_TRUE(daemonLogged(QStringLiteral("registration as the decision channel refused"))) << daemonLog.toStdString();
}

// A registration the user does not confirm at the password prompt is told to the application (which shows it in
// its firewall screen), before the registration's end; the next one, confirmed, is taken.
TEST_F(FilterEndToEndTest, ARefusedRegistrationIsToldToTheApplication)
{
    if (const QString why = prepareOtherUsers(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    writeRules("[]");
    startDaemon(false, daemonArguments(QStringLiteral("4242"), application));
    userAnswers(false);
    startDecider(QStringLiteral("allow"), asUser(4242), application);
    ASSERT_TRUE(waitForText(decider, deciderOutput, QStringLiteral("ended"), 10000, false)) << deciderOutput.toStdString();
    const qsizetype refused = deciderOutput.indexOf(QLatin1String("refused: the registration was not confirmed"));
    EXPECT_GE(refused, 0) << deciderOutput.toStdString();
    EXPECT_LT(refused, deciderOutput.indexOf(QLatin1String("ended"))) << "told before the end";

    userAnswers(true);
    startDecider(QStringLiteral("allow"), asUser(4242), application);
    ASSERT_TRUE(daemonLogged(QStringLiteral("App registered as decision-maker"))) << daemonLog.toStdString();
    EXPECT_TRUE(connectAs(4242, 7002, 5).connected);
    EXPECT_TRUE(waitForText(decider, deciderOutput, QStringLiteral("question"), 3000, false))
        << deciderOutput.toStdString();
    EXPECT_FALSE(deciderOutput.contains(QLatin1String("refused"))) << deciderOutput.toStdString();
}

// A rules file the filter cannot trust (another user's) keeps the last good rules in force, said once, also
// after the filter restarts: the filter applies its own copy, kept where only root may enter.
TEST_F(FilterEndToEndTest, AnUntrustedRulesFileKeepsTheLastGoodRulesAlsoAcrossARestart)
{
    writeRules(kBlockPort7001);
    startDaemon();
    ASSERT_FALSE(connectTo(7001, 2).connected);
    ASSERT_EQ(chown(QFile::encodeName(rulesPath).constData(), 4242, 4242), 0);
    EXPECT_TRUE(daemonLogged(QStringLiteral("owned by another user; the last good rules (1 rule) stay in force")))
        << daemonLog.toStdString();
    EXPECT_FALSE(connectTo(7001, 2).connected) << "the last good rules stay";
    QThread::msleep(2500);  // the filter looks at the file every second
    EXPECT_EQ(readDaemonLog().count(QLatin1String("owned by another user")), 1) << "said once";

    daemon.terminate();
    ASSERT_TRUE(daemon.waitForFinished(10000));
    daemonLog.clear();
    startDaemon();
    EXPECT_TRUE(daemonLog.contains(QLatin1String("the last good rules (1 rule) stay in force")))
        << daemonLog.toStdString();
    EXPECT_FALSE(connectTo(7001, 2).connected) << "the filter's own copy is in force after a restart";
    EXPECT_TRUE(connectTo(7002, 5).connected);

    const QString kept = filter::RulesReader::keptRulesPath(rulesPath);
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(QFileInfo(kept).absolutePath()).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    ASSERT_EQ(stat(QFile::encodeName(kept).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// A storm of rule changes (root renaming a new rules file over the old one, 680 times a second for two seconds) is
// put in force at most once per 100 ms: every new set makes the marked flows be judged again. The rules in force
// block throughout.
TEST_F(FilterEndToEndTest, AStormOfRuleChangesIsPutInForceAtMostOncePer100Ms)
{
    writeRules(kBlockPort7001);
    startDaemon();
    const qsizetype before = readDaemonLog().count(QLatin1String(" in force"));
    const QString temp = rulesFolder + QStringLiteral("/.storm.tmp");
    QElapsedTimer t;
    t.start();
    int changes = 0;
    while (t.elapsed() < 2000) {
        QFile f(temp);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray(kBlockPort7001).chopped(1) +
                QStringLiteral(R"(,{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E60","action":"block","port":%1,"createdAt":0}])")
                    .arg(10000 + changes)
                    .toUtf8());
        f.close();
        chmod(QFile::encodeName(temp).constData(), 0644);
        ASSERT_EQ(rename(QFile::encodeName(temp).constData(), QFile::encodeName(rulesPath).constData()), 0);
        ++changes;
        while (t.nsecsElapsed() < qint64(changes) * 1000000000 / 680) {}
    }
    const qint64 took = t.elapsed();
    EXPECT_FALSE(connectTo(7001, 2).connected) << "the rules in force block throughout";
    QThread::msleep(1200);  // the filter looks at the file at least once a second
    const qsizetype published = readDaemonLog().count(QLatin1String(" in force")) - before;
    EXPECT_GT(changes, 600);
    EXPECT_LE(published, took / 100 + 4) << changes << " changes in " << took << " ms";
    EXPECT_GE(published, 1);
    EXPECT_TRUE(connectTo(7002, 5).connected) << "no rule names port 7002";
}

// A program is judged by the path the kernel gives for its process at the time of the flow: the blocked program,
// run once under another name (a hard link of its file), is blocked when it runs under its own name again.
TEST_F(FilterEndToEndTest, AProgramRunOnceUnderAHardLinksNameIsJudgedByTheNameItRunsUnderNow)
{
    const QString folder = dir.file(QStringLiteral("links"));
    QDir().mkpath(folder);
    const QString blocked = folder + QStringLiteral("/filter_e2e_helper");
    const QString alias = folder + QStringLiteral("/innocent");
    ASSERT_TRUE(QFile::copy(helper, blocked));
    chmod(QFile::encodeName(blocked).constData(), 0755);
    ASSERT_EQ(::link(QFile::encodeName(blocked).constData(), QFile::encodeName(alias).constData()), 0);
    writeRules(kBlockTheHelper);
    startDaemon();
    for (const auto& [program, connects] : {std::pair{alias, true}, std::pair{blocked, false}, std::pair{alias, true}}) {
        SCOPED_TRACE(program.toStdString());
        const ToolRun r = inClient(
            {program, QStringLiteral("connect"), QStringLiteral("198.18.0.1"), QStringLiteral("7001"),
             QString::number(connects ? 5 : 2)});
        EXPECT_EQ(r.exitCode == 0, connects) << r.output.toStdString() << readDaemonLog().toStdString();
    }
}

}  // namespace
}  // namespace tc
