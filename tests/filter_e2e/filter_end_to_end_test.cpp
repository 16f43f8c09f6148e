// The filter program deciding real flows between two network namespaces that the test makes itself and
// removes again: nothing here touches the machine's own interfaces or firewall. Root only.

#include "tests/support/test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tc {
namespace {

constexpr const char* kBlockPort7001 =
    R"([{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","action":"block","port":7001,"createdAt":0}])";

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
        ASSERT_EQ(ip({QStringLiteral("-n"), client, QStringLiteral("link"), QStringLiteral("add"), QStringLiteral("vc") + id,
                      QStringLiteral("type"), QStringLiteral("veth"), QStringLiteral("peer"), QStringLiteral("name"),
                      QStringLiteral("vs") + id, QStringLiteral("netns"), server}),
                  0);
        for (const auto& [ns, dev, address] : {std::tuple{server, QStringLiteral("vs") + id, QStringLiteral("198.18.0.1/30")},
                                                std::tuple{client, QStringLiteral("vc") + id, QStringLiteral("198.18.0.2/30")}}) {
            ASSERT_EQ(ip({QStringLiteral("-n"), ns, QStringLiteral("addr"), QStringLiteral("add"), address, QStringLiteral("dev"), dev}), 0);
            ASSERT_EQ(ip({QStringLiteral("-n"), ns, QStringLiteral("link"), QStringLiteral("set"), dev, QStringLiteral("up")}), 0);
            ASSERT_EQ(ip({QStringLiteral("-n"), ns, QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"), QStringLiteral("up")}), 0);
        }
        // The client namespace, where the filter runs, holds only loopback and its end of the pair.
        const ToolRun links = run(QStringLiteral("/usr/sbin/ip"), {QStringLiteral("-n"), client, QStringLiteral("-o"), QStringLiteral("link"), QStringLiteral("show")});
        const QStringList lines = links.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 2) << links.output.toStdString();
        ASSERT_TRUE(lines[0].contains(QLatin1String(": lo:")) && lines[1].contains(QStringLiteral(": vc%1@").arg(id))) << links.output.toStdString();

        listener.start(QStringLiteral("/usr/sbin/ip"), {QStringLiteral("netns"), QStringLiteral("exec"), server, helper,
                                                        QStringLiteral("listen"), QStringLiteral("198.18.0.1"),
                                                        QStringLiteral("7001"), QStringLiteral("7002")});
        QString seen;
        ASSERT_TRUE(waitForText(listener, seen, QStringLiteral("listening"), 10000, false));

        chmod(QFile::encodeName(dir.path()).constData(), 0755);
        QDir().mkpath(rulesFolder);
        chmod(QFile::encodeName(rulesFolder).constData(), 0755);

        // Kernels built without nft's queue statement: the test sends new flows to the queue itself.
        const ToolRun probe = run(QStringLiteral("/usr/sbin/ip"), {QStringLiteral("netns"), QStringLiteral("exec"), client,
                                                               QStringLiteral("/usr/sbin/nft"), QStringLiteral("-f"), QStringLiteral("-")},
                              QStringLiteral("table inet tcprobe { chain o { type filter hook output priority 0; policy accept; ct state new queue num %1 bypass; } }\n")
                                  .arg(queue)
                                  .toUtf8());
        if (probe.exitCode == 0) {
            run(QStringLiteral("/usr/sbin/ip"), {QStringLiteral("netns"), QStringLiteral("exec"), client, QStringLiteral("/usr/sbin/nft"),
                                                 QStringLiteral("delete"), QStringLiteral("table"), QStringLiteral("inet"), QStringLiteral("tcprobe")});
        } else {
            filterMakesTable = false;
            const ToolRun xt = run(QStringLiteral("/usr/sbin/ip"),
                               {QStringLiteral("netns"), QStringLiteral("exec"), client, QStringLiteral("iptables-legacy"), QStringLiteral("-A"),
                                QStringLiteral("OUTPUT"), QStringLiteral("-m"), QStringLiteral("conntrack"), QStringLiteral("--ctstate"),
                                QStringLiteral("NEW"), QStringLiteral("-j"), QStringLiteral("NFQUEUE"), QStringLiteral("--queue-num"), queue,
                                QStringLiteral("--queue-bypass")});
            ASSERT_EQ(xt.exitCode, 0) << "neither nft's queue statement nor the NFQUEUE target works here: " << probe.output.toStdString()
                                      << xt.output.toStdString();
        }
    }

    void TearDown() override
    {
        for (QProcess* p : {&decider, &daemon, &listener}) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
        if (madeClient) ip({QStringLiteral("netns"), QStringLiteral("delete"), client});
        if (madeServer) ip({QStringLiteral("netns"), QStringLiteral("delete"), server});
    }

    int ip(const QStringList& args) { return run(QStringLiteral("/usr/sbin/ip"), args).exitCode; }

    QStringList daemonArguments() const
    {
        QStringList args{QStringLiteral("netns"), QStringLiteral("exec"), client, filterProgram, QStringLiteral("--queue-num"), queue,
                         QStringLiteral("--control-socket"), socketPath, QStringLiteral("--rules"), rulesPath,
                         QStringLiteral("--served-uid"), QStringLiteral("0"), QStringLiteral("--app-binary"), helper};
        if (!filterMakesTable) args << QStringLiteral("--no-table");
        return args;
    }

    void startDaemon()
    {
        daemon.start(QStringLiteral("/usr/sbin/ip"), daemonArguments());
        ASSERT_TRUE(waitForText(daemon, daemonLog, QStringLiteral("filter started"), 15000, true)) << daemonLog.toStdString();
    }

    QString readDaemonLog()
    {
        daemon.waitForReadyRead(200);
        daemonLog += QString::fromUtf8(daemon.readAllStandardError());
        return daemonLog;
    }
    // Waits a little for the filter to log `text`.
    bool daemonLogged(const QString& text) { return waitForText(daemon, daemonLog, text, 3000, true); }

    // Starts a decider as the application (or through `program`, e.g. an impostor) and waits until it is set.
    void startDecider(const QString& mode, const QStringList& prefix = {}, const QString& program = {})
    {
        if (decider.state() != QProcess::NotRunning) {
            decider.kill();
            decider.waitForFinished(5000);
        }
        deciderOutput.clear();
        decider.start(QStringLiteral("/usr/sbin/ip"), QStringList{QStringLiteral("netns"), QStringLiteral("exec"), client} + prefix +
                                                          QStringList{program.isEmpty() ? helper : program, QStringLiteral("decider"),
                                                                      socketPath, filterProgram, mode});
        ASSERT_TRUE(waitForText(decider, deciderOutput, QStringLiteral("registered"), 10000, false)) << deciderOutput.toStdString();
        QThread::msleep(200);  // let the filter take the registration
    }

    struct Connect {
        bool connected = false;
        qint64 ms = 0;
        QString output;
    };
    Connect connectTo(int port, int seconds)
    {
        QElapsedTimer t;
        t.start();
        const ToolRun r = run(QStringLiteral("/usr/sbin/ip"), {QStringLiteral("netns"), QStringLiteral("exec"), client, helper,
                                                           QStringLiteral("connect"), QStringLiteral("198.18.0.1"),
                                                           QString::number(port), QString::number(seconds)});
        return {r.exitCode == 0, t.elapsed(), r.output};
    }

    // Writes the rules file through a rename, as the application does.
    void writeRules(const QByteArray& json, mode_t mode = 0644)
    {
        const QString temp = rulesFolder + QStringLiteral("/.rules.tmp");
        QFile f(temp);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(json);
        f.close();
        chmod(QFile::encodeName(temp).constData(), mode);
        ASSERT_EQ(rename(QFile::encodeName(temp).constData(), QFile::encodeName(rulesPath).constData()), 0);
    }

    test::TempDir dir;
    QString rulesFolder = dir.file(QStringLiteral("lib"));
    QString rulesPath = rulesFolder + QStringLiteral("/firewall-rules.json");
    QString socketPath = dir.file(QStringLiteral("control.sock"));
    QString filterProgram = QFileInfo(QStringLiteral(TC_FILTER_PROGRAM)).canonicalFilePath();
    QString helper = QFileInfo(QStringLiteral(TC_FILTER_E2E_HELPER)).canonicalFilePath();
    QString server, client, queue;
    bool madeServer = false, madeClient = false, filterMakesTable = true;
    QProcess listener, daemon, decider;
    QString daemonLog, deciderOutput;
};

TEST_F(FilterEndToEndTest, RulesDecideAndOnlyATrustedFileCounts)
{
    writeRules(kBlockPort7001);
    startDaemon();
    Connect c = connectTo(7001, 2);
    EXPECT_FALSE(c.connected) << "blocked port";
    EXPECT_TRUE(connectTo(7002, 5).connected) << "the rule stops that port only";
    EXPECT_TRUE(daemonLogged(QStringLiteral("BLOCKED filter_e2e_helper → 198.18.0.1:7001"))) << daemonLog.toStdString();

    writeRules("[]");
    EXPECT_TRUE(connectTo(7001, 5).connected) << "an atomic rewrite lifts the rule";

    writeRules(kBlockPort7001, 0664);
    EXPECT_TRUE(connectTo(7001, 5).connected) << "a group-writable rules file is ignored";

    QFile::remove(rulesPath);
    const QString elsewhere = rulesFolder + QStringLiteral("/elsewhere.json");
    QFile f(elsewhere);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(kBlockPort7001);
    f.close();
    chmod(QFile::encodeName(elsewhere).constData(), 0644);
    ASSERT_TRUE(QFile::link(elsewhere, rulesPath));
    EXPECT_TRUE(connectTo(7001, 5).connected) << "a symlinked rules file is ignored";
    EXPECT_TRUE(daemonLogged(QStringLiteral("ignored"))) << daemonLog.toStdString();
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
        EXPECT_TRUE(deciderOutput.contains(QLatin1String("question filter_e2e_helper 198.18.0.1 7002"))) << deciderOutput.toStdString();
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

    // Another user running the application.
    if (QFileInfo(QStringLiteral("/usr/bin/setpriv")).isExecutable()) {
        daemonLog.clear();
        startDecider(QStringLiteral("block"),
                     {QStringLiteral("/usr/bin/setpriv"), QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups")});
        EXPECT_TRUE(connectTo(7002, 4).connected);
        EXPECT_TRUE(daemonLogged(QStringLiteral("control connection refused"))) << daemonLog.toStdString();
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
    pending.start(QStringLiteral("/usr/sbin/ip"), {QStringLiteral("netns"), QStringLiteral("exec"), client, helper, QStringLiteral("connect"),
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
        const ToolRun tables = run(QStringLiteral("/usr/sbin/ip"), {QStringLiteral("netns"), QStringLiteral("exec"), client,
                                                                QStringLiteral("/usr/sbin/nft"), QStringLiteral("list"), QStringLiteral("tables")});
        EXPECT_FALSE(tables.output.contains(QLatin1String("tesmircontrol"))) << "the table is removed on exit";
    }
    // With the filter gone, flows pass.
    EXPECT_TRUE(connectTo(7001, 4).connected);
}

}  // namespace
}  // namespace tc
