#include "filter-extension/daemon/control_service.h"
#include "filter-extension/daemon/filter_log.h"
#include "filter-extension/daemon/install.h"
#include "tests/support/fixture_root.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tc::filter {
namespace {

// A client that connects to the control socket and says whether the filter hung up on it: exit 0 when it did,
// 2 when the connection stayed open for `seconds`.
constexpr const char* kClient = R"PY(
import socket, sys
s = socket.socket(socket.AF_UNIX, socket.SOCK_SEQPACKET)
s.connect(sys.argv[1])
s.settimeout(float(sys.argv[2]))
try:
    sys.exit(0 if s.recv(1) == b"" else 1)
except socket.timeout:
    sys.exit(2)
)PY";

// The filter trusts the application only at a path only root may change. A copy of the application in a user's
// folder runs as the served user with the recorded path, so the uid and executable checks alone would let it in;
// the filter refuses it because the user (or any program of the user) could have put anything there. The same
// client run from its root-owned installed place is let in: the refusal is the path's doing.
TEST(TrustedApplicationTest, TheFilterRefusesACopiedApplicationInAUserFolder)
{
    const QString python = QFileInfo(QStringLiteral("/usr/bin/python3")).canonicalFilePath();
    if (python.isEmpty()) GTEST_SKIP() << "/usr/bin/python3 is not installed";
    // The copy runs from the test's folder: one on a file system that runs programs, whatever the temporary one is.
    test::FixtureRoot dir;
    TC_SKIP_WITHOUT_FIXTURE_ROOT(dir);
    std::vector<QString> lines;
    setLogSink([&](LogLevel, const QString&, const QString& text) { lines.push_back(text); });

    // The user's folder: owned by someone other than root (nobody, when the test runs as root).
    const QString home = dir.file(QStringLiteral("home"));
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/bin")));
    const QString copy = home + QStringLiteral("/bin/tesmircontrol");
    ASSERT_TRUE(QFile::copy(python, copy));
    ASSERT_EQ(chmod(QFile::encodeName(copy).constData(), 0755), 0);
    if (getuid() == 0) {
        ASSERT_EQ(chown(QFile::encodeName(home).constData(), 65534, 65534), 0);
        ASSERT_EQ(chown(QFile::encodeName(home + QStringLiteral("/bin")).constData(), 65534, 65534), 0);
    }

    auto connectAs = [&](const QString& program, const QString& recorded, double seconds) {
        lines.clear();
        EventLoop loop;
        ControlService service(loop, getuid(), recorded, [](quint64, std::optional<bool>) {});
        const QString socketPath = dir.file(QStringLiteral("control.sock"));
        EXPECT_TRUE(service.start(socketPath));
        QProcess client;
        QProcessEnvironment env;
        env.insert(QStringLiteral("PYTHONHOME"), QStringLiteral("/usr"));
        client.setProcessEnvironment(env);
        client.start(program,
                     {QStringLiteral("-c"), QString::fromLatin1(kClient), socketPath, QString::number(seconds)});
        EXPECT_TRUE(client.waitForStarted(5000));
        while (client.state() != QProcess::NotRunning) {
            loop.runOnce(20);
            client.waitForFinished(10);
        }
        return client.exitCode();
    };

    EXPECT_EQ(connectAs(copy, copy, 5), 0) << "the filter kept the copy's connection";
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString& l) {
        return l.startsWith(QLatin1String("control connection refused")) && l.contains(home);
    })) << (lines.empty() ? std::string() : lines.back().toStdString());

    EXPECT_EQ(connectAs(python, python, 0.5), 2) << "the installed program was refused";
    setLogSink(nullptr);
}

// The installation runs only as the packaged program and only for an application only root may change; it copies
// nothing. /usr/bin/true stands for both installed programs. Who may change the copies' folders is the test's to
// decide (a fixture below folders only root may change, a user's folder, one every user may write), not the
// temporary folder's.
TEST(TrustedApplicationTest, TheInstallationTrustsOnlyTheInstalledPrograms)
{
    test::FixtureRoot root;
    TC_SKIP_WITHOUT_FIXTURE_ROOT(root);
    const QString installed = QStringLiteral("/usr/bin/true");
    const auto copyInto = [&](const QString& folder) {
        const QString copy = folder + QStringLiteral("/tesmircontrol");
        EXPECT_TRUE(QFile::copy(installed, copy));
        EXPECT_EQ(chmod(QFile::encodeName(copy).constData(), 0755), 0);
        return copy;
    };
    const QString copy = copyInto(root.path());
    // The user's folder: owned by someone other than root (nobody, when the test runs as root).
    const QString home = root.folder(QStringLiteral("home"), 0755);
    ASSERT_FALSE(home.isEmpty());
    if (getuid() == 0) {
        ASSERT_EQ(chown(QFile::encodeName(home).constData(), 65534, 65534), 0);
    }
    const QString inHome = copyInto(home);
    const QString shared = root.folder(QStringLiteral("shared"), 01777);
    ASSERT_FALSE(shared.isEmpty());
    const QString inShared = copyInto(shared);

    const QString untrustedApp = QStringLiteral("the filter trusts only an application that only root may change");
    const QString untrustedFilter = QStringLiteral("the filter program may be changed by others than root");
    struct Case {
        const char* name;
        QString self, app;
        QString problem;  // a part of the reason; empty: may go on
    };
    const std::vector<Case> cases = {
        {"both installed", installed, installed, {}},
        {"a filter of a build tree", copy, installed, QStringLiteral("runs only as /usr/bin/true, not as ") + copy},
        {"an application in a user's folder", installed, inHome, untrustedApp},
        {"an application in a folder every user may write", installed, inShared, untrustedApp},
        // Root's own copy below folders only root may change is as good as the installed program.
        {"an application only root may change", installed, copy, getuid() == 0 ? QString() : untrustedApp},
    };
    for (const Case& c : cases) {
        const QString problem = installProblem(c.self, installed, c.app);
        if (c.problem.isEmpty())
            EXPECT_TRUE(problem.isEmpty()) << c.name << ": " << problem.toStdString();
        else
            EXPECT_TRUE(problem.contains(c.problem)) << c.name << ": " << problem.toStdString();
    }
    // Installed at a path others may change, the filter itself is refused.
    EXPECT_TRUE(installProblem(inShared, inShared, installed).startsWith(untrustedFilter))
        << installProblem(inShared, inShared, installed).toStdString();
}

}  // namespace
}  // namespace tc::filter
