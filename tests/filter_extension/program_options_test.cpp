// The options of the filter program: the shipped program refuses every option that only its test build takes
// (each would let the service run on another queue, socket, rules file or served user, or without its table),
// and in service mode it never takes who it serves from the command line. Both programs run in a fresh network
// namespace and never as root, so that a check that failed could not get a service started.

#include "tests/support/isolated_process.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>
#include <unistd.h>

namespace tc {
namespace {

struct ProgramRun {
    int exitCode = -1;
    QString error;
};

constexpr const char* kSetpriv = "/usr/bin/setpriv";

// Whether a user with no rights of its own may run `program` (every folder above it searchable by others).
bool othersMayRun(const QString& program)
{
    QFileInfo info(program);
    if (!info.permission(QFileDevice::ExeOther)) return false;
    for (QDir dir = info.absoluteDir(); !dir.isRoot(); dir.cdUp()) {
        if (!QFileInfo(dir.absolutePath()).permission(QFileDevice::ExeOther)) return false;
    }
    return true;
}

// Empty when the programs can be run without root here; otherwise why not.
QString unprivilegedRunUnavailable(const QStringList& programs)
{
    if (geteuid() != 0) return {};
    if (!QFileInfo(QString::fromLatin1(kSetpriv)).isExecutable()) return QStringLiteral("setpriv is not installed");
    for (const QString& program : programs) {
        if (!othersMayRun(program)) return program + QStringLiteral(" cannot be run by another user");
    }
    return {};
}

ProgramRun runProgram(const QString& program, const QStringList& args)
{
    QProcess p;
    if (geteuid() == 0)
        test::startIsolated(p, QString::fromLatin1(kSetpriv),
                            QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                        QStringLiteral("--clear-groups"), program} +
                                args);
    else
        test::startIsolated(p, program, args);
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromLocal8Bit(p.readAllStandardError())};
}

const QString kShipped = QStringLiteral(TC_FILTER_PROGRAM);
const QString kTestBuild = QStringLiteral(TC_FILTER_TEST_PROGRAM);

#define TC_SKIP_WITHOUT_UNPRIVILEGED_RUN()                                                                             \
    do {                                                                                                               \
        TC_SKIP_WITHOUT_NETWORK_ISOLATION();                                                                           \
        const QString tcWhyNot = unprivilegedRunUnavailable({kShipped, kTestBuild});                                   \
        if (!tcWhyNot.isEmpty()) GTEST_SKIP() << "cannot run the filter without root: " << tcWhyNot.toStdString();     \
    } while (false)

TEST(FilterProgramOptions, TestOptionsExistOnlyInTheTestBuild)
{
    TC_SKIP_WITHOUT_UNPRIVILEGED_RUN();
    // Each test option is followed by an unknown one: the test build stops at that one, the shipped program at
    // the test option itself.
    const QString unknown = QStringLiteral("--no-such-option");
    const std::vector<QStringList> testOptions = {
        {QStringLiteral("--no-table")},
        {QStringLiteral("--verbose")},
        {QStringLiteral("--refuse-bpf")},
        {QStringLiteral("--queue-num"), QStringLiteral("4711")},
        {QStringLiteral("--control-socket"), QStringLiteral("/nonexistent/control.sock")},
        {QStringLiteral("--rules"), QStringLiteral("/nonexistent/rules.json")},
        {QStringLiteral("--served-uid"), QStringLiteral("0")},
    };
    for (const QStringList& option : testOptions) {
        SCOPED_TRACE(option.join(QLatin1Char(' ')).toStdString());
        const ProgramRun shipped = runProgram(kShipped, option + QStringList{unknown});
        EXPECT_EQ(shipped.exitCode, 2);
        EXPECT_TRUE(shipped.error.contains(QStringLiteral("unknown option ") + option.first()))
            << shipped.error.toStdString();
        const ProgramRun testBuild = runProgram(kTestBuild, option + QStringList{unknown});
        EXPECT_EQ(testBuild.exitCode, 2);
        EXPECT_TRUE(testBuild.error.contains(QStringLiteral("unknown option ") + unknown))
            << testBuild.error.toStdString();
    }
}

TEST(FilterProgramOptions, TheServiceTakesWhoItServesFromItsConfigurationOnly)
{
    TC_SKIP_WITHOUT_UNPRIVILEGED_RUN();
    const QString installOnly = QStringLiteral("--for-uid and --app-binary go with --install");
    const QString servedNeedsBinary = QStringLiteral("--served-uid goes with --app-binary, for the service");
    struct Case {
        const char* name;
        QString program;
        QStringList args;
        QString error;
    };
    const std::vector<Case> cases = {
        {"shipped: an application without --install",
         kShipped,
         {QStringLiteral("--app-binary"), QStringLiteral("/nonexistent")},
         installOnly},
        {"shipped: a user without --install",
         kShipped,
         {QStringLiteral("--for-uid"), QStringLiteral("0")},
         installOnly},
        {"shipped: both without --install",
         kShipped,
         {QStringLiteral("--for-uid"), QStringLiteral("0"), QStringLiteral("--app-binary"),
          QStringLiteral("/nonexistent")},
         installOnly},
        {"test build: --for-uid is still for --install",
         kTestBuild,
         {QStringLiteral("--for-uid"), QStringLiteral("0"), QStringLiteral("--app-binary"),
          QStringLiteral("/nonexistent")},
         installOnly},
        {"test build: a served user needs its application",
         kTestBuild,
         {QStringLiteral("--served-uid"), QStringLiteral("0")},
         servedNeedsBinary},
        {"test build: a served user is not for --deactivate",
         kTestBuild,
         {QStringLiteral("--deactivate"), QStringLiteral("--served-uid"), QStringLiteral("0"),
          QStringLiteral("--app-binary"), QStringLiteral("/nonexistent")},
         servedNeedsBinary},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun run = runProgram(c.program, c.args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.error.contains(c.error)) << run.error.toStdString();
    }
}

}  // namespace
}  // namespace tc
