#include "network/firewall/filter_channel.h"
#include "network/firewall/filter_decision_center.h"
#include "network/firewall/network_filter_manager.h"
#include "network/firewall/service_activation.h"
#include "platform/paths.h"
#include "platform/defaults.h"
#include "platform/system_log.h"
#include "platform/unix_datagram.h"
#include "tests/support/build_tree_program.h"
#include "tests/support/collecting_log_sink.h"
#include "tests/support/fixture_root.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace tc {
namespace {

using Kind = NetworkFilterManager::Status::Kind;

TEST(FilterChannelMessagesTest, QuestionsReadOnlyWhenWellFormed)
{
    struct Case {
        QByteArray text;
        std::optional<FilterQuestion> want;
    };
    auto q = [](quint64 id, std::optional<QString> app, std::optional<QString> host, qint64 port) {
        return FilterQuestion{id, std::move(app), std::move(host), port};
    };
    const Case cases[] = {
        {R"({"op":"decide","id":4,"app":"curl","host":"198.18.0.1","port":443})",
         q(4, QStringLiteral("curl"), QStringLiteral("198.18.0.1"), 443)},
        {R"({"op":"decide","id":5,"app":null,"host":null,"port":0})", q(5, std::nullopt, std::nullopt, 0)},
        {R"({"op":"decide","id":5,"port":0})", q(5, std::nullopt, std::nullopt, 0)},
        {R"({"op":"decide","id":5,"app":7,"host":null,"port":0})", std::nullopt},
        {R"({"op":"decide","id":-5,"port":0})", std::nullopt},
        {R"({"op":"decide","id":5,"port":1.5})", std::nullopt},
        {R"({"op":"other","id":5,"port":0})", std::nullopt},
        {R"({"id":5,"port":0})", std::nullopt},
        {"not json", std::nullopt},
        {QByteArray(R"({"op":"decide","id":5,"port":0,"app":")") + QByteArray(5000, 'a') + "\"}", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<FilterQuestion> got = decodeFilterQuestion(c.text);
        ASSERT_EQ(got.has_value(), c.want.has_value()) << c.text.left(70).constData();
        if (!got) continue;
        EXPECT_EQ(got->id, c.want->id);
        EXPECT_EQ(got->appName, c.want->appName);
        EXPECT_EQ(got->host, c.want->host);
        EXPECT_EQ(got->port, c.want->port);
    }
    EXPECT_EQ(encodeFilterReply(9, false), QByteArray(R"({"allow":false,"id":9})"));
}

// Beyond the peer being root running the filter program, the program must be a regular file owned by root that no
// one else may write, in folders only root may change: otherwise whoever could replace it would be trusted as the
// filter.
TEST(FilterChannelPeerTest, TheFilterProgramMustBeARootOwnedFileOthersCannotWrite)
{
    // Who may change the folders above the test's files is the test's to decide, not the temporary folder's: as
    // root, every folder above the fixture is root's alone, and the "others may write" folder is one it makes.
    test::FixtureRoot dir;
    TC_SKIP_WITHOUT_FIXTURE_ROOT(dir);
    const QString writable = dir.file(QStringLiteral("writable"));
    {
        QFile f(writable);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_EQ(chmod(QFile::encodeName(writable).constData(), 0775), 0);
    const QString link = dir.file(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/usr/bin/true"), link));
    const QString shared = dir.folder(QStringLiteral("shared"), 01777);
    ASSERT_FALSE(shared.isEmpty());
    const QString inFolder = shared + QStringLiteral("/program");
    ASSERT_TRUE(QFile::copy(QStringLiteral("/usr/bin/true"), inFolder));
    ASSERT_EQ(chmod(QFile::encodeName(inFolder).constData(), 0755), 0);
    const QString rootsCopy = dir.file(QStringLiteral("program"));
    ASSERT_TRUE(QFile::copy(QStringLiteral("/usr/bin/true"), rootsCopy));
    ASSERT_EQ(chmod(QFile::encodeName(rootsCopy).constData(), 0755), 0);
    const QString notRoot = QStringLiteral(" belongs to uid %1, not root").arg(getuid());
    struct stat st {};
    ASSERT_EQ(stat("/usr/bin/true", &st), 0);
    ASSERT_TRUE(st.st_uid == 0 && !(st.st_mode & (S_IWGRP | S_IWOTH))) << "/usr/bin/true is expected to be root's";

    struct Case {
        const char* name;
        QString program;
        QString refusal;  // empty: accepted
    } cases[] = {
        {"a root-owned program", QStringLiteral("/usr/bin/true"), {}},
        {"a program others may write (or not root's)", writable,
         getuid() == 0 ? writable + QStringLiteral(" may be written by others than root") : writable + notRoot},
        {"a link to a root-owned program", link, link + QStringLiteral(" is a symbolic link")},
        {"no such program", dir.file(QStringLiteral("absent")),
         dir.file(QStringLiteral("absent")) + QStringLiteral(" cannot be examined: No such file or directory")},
        // Root's file in a folder others may change: they could have swapped it.
        {"a root-owned program in a folder others control", inFolder,
         getuid() == 0 ? shared + QStringLiteral(" may be written by others than root") : inFolder + notRoot},
        {"a root-owned program in folders only root may change", rootsCopy,
         getuid() == 0 ? QString() : rootsCopy + notRoot},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(filterPeerRefusal(UnixPeer{42, 0, c.program}, 0, c.program), c.refusal);
    }
    // The peer is checked first: a trusted file does not make another user's process the filter.
    EXPECT_EQ(
        filterPeerRefusal(UnixPeer{42, 1000, QStringLiteral("/usr/bin/true")}, 0, QStringLiteral("/usr/bin/true")),
        QStringLiteral("pid 42 runs as uid 1000, not 0"));
    EXPECT_EQ(filterPeerRefusal(std::nullopt, 0, QStringLiteral("/usr/bin/true")),
              QStringLiteral("the peer cannot be identified"));
}

// The application runs as its user, to whom the kernel does not show the root filter's executable: the filter is
// then known by its uid, which no program of the user can have. A hidden executable of any other uid is refused.
TEST(FilterChannelPeerTest, AnUnprivilegedApplicationKnowsTheFilterByItsUid)
{
    const bool root = geteuid() == 0;
    EXPECT_EQ(filterPeerRefusal(UnixPeer{42, 0, {}, true}, 0, QStringLiteral("/usr/bin/true")),
              root ? QStringLiteral("the executable of pid 42 cannot be read") : QString())
        << "root reads every executable: a hidden one is no filter";
    EXPECT_EQ(filterPeerRefusal(UnixPeer{42, 1000, {}, true}, 0, QStringLiteral("/usr/bin/true")),
              QStringLiteral("pid 42 runs as uid 1000, not 0"));
    if (!root) return;

    // For real: a user's process checks this root process at the other end of a socket.
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair), 0);
    int result[2];
    ASSERT_EQ(pipe2(result, O_CLOEXEC), 0);
    const pid_t child = fork();
    if (child == 0) {
        if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0) _exit(2);
        const std::optional<UnixPeer> peer = unixPeerOf(pair[0], true);
        const char verdict = !peer ? 'n' : !peer->executableHidden ? 'v' : 'h';
        (void)!::write(result[1], &verdict, 1);
        _exit(0);
    }
    ::close(result[1]);
    char verdict = 0;
    EXPECT_EQ(::read(result[0], &verdict, 1), 1);
    waitpid(child, nullptr, 0);
    EXPECT_EQ(verdict, 'h') << "the user sees the peer, but not its executable";
    for (int fd : {pair[0], pair[1], result[0]}) ::close(fd);
}

// --- activation through pkexec and systemd ---

class ServiceActivationTest : public ::testing::Test {
protected:
    ServiceActivationTest()
        : defaults(dir.file(QStringLiteral("defaults.json"))), firewallLog(log, QStringLiteral("firewall"))
    {
        QDir().mkpath(dir.file(QStringLiteral("run-systemd")));
        settings.pkexec = QStringLiteral("/bin/true");  // any executable: the runner is faked
        settings.systemctl = QStringLiteral("/bin/true");
        settings.systemdRuntime = dir.file(QStringLiteral("run-systemd"));
        settings.installedProgram = QStringLiteral("/bin/true");
        settings.unitPath = dir.file(QStringLiteral("filter.service"));
        settings.appBinary = QStringLiteral("/opt/tc/bin/tesmircontrol");
        settings.uid = 1000;
    }

    // The runner answers pkexec with `pkexecResult` and systemctl is-active with `activeText`.
    ServiceFilterActivation::Runner runner()
    {
        return [this](const ProcessSpec& spec) -> std::optional<ShellResult> {
            std::lock_guard guard(lock);
            runs.push_back(spec.arguments);
            if (spec.arguments.value(1) == QLatin1String("is-active"))
                return ShellResult{
                    activeText + QStringLiteral("\n"), {}, activeText == QLatin1String("active") ? 0 : 3};
            return pkexecResult;
        };
    }
    std::unique_ptr<NetworkFilterManager> manager(ServiceFilterActivation& a)
    {
        return std::make_unique<NetworkFilterManager>(
            NetworkFilterManager::Dependencies{defaults, a, firewallLog, nullptr, QStringLiteral("/opt/tc/bin")});
    }
    std::vector<QStringList> runsSoFar()
    {
        std::lock_guard guard(lock);
        return runs;
    }

    test::TempDir dir;
    UserDefaults defaults;
    CollectingLogSink log;
    CategoryLogSink firewallLog;
    ServiceFilterActivation::Settings settings;
    std::mutex lock;
    std::vector<QStringList> runs;
    std::optional<ShellResult> pkexecResult = ShellResult{};
    QString activeText = QStringLiteral("active");
};

TEST_F(ServiceActivationTest, EnableInstallsThroughPkexecAndIsEnabledOnceTheServiceRuns)
{
    ServiceFilterActivation activation(settings, runner());
    auto m = manager(activation);
    m->enable();
    ASSERT_TRUE(test::pumpUntil([&] { return m->status().kind == Kind::enabled; }));
    const std::vector<QStringList> seen = runsSoFar();
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[0], (QStringList{QStringLiteral("/bin/true"), QStringLiteral("/bin/true"),
                                    QStringLiteral("--install"), QStringLiteral("--for-uid"), QStringLiteral("1000"),
                                    QStringLiteral("--app-binary"), QStringLiteral("/opt/tc/bin/tesmircontrol")}));
    EXPECT_EQ(seen.back(), (QStringList{QStringLiteral("/bin/true"), QStringLiteral("is-active"),
                                        QStringLiteral("tesmircontrol-filter.service")}));
}

TEST_F(ServiceActivationTest, FailuresShowTheirOneLineReason)
{
    struct Case {
        const char* name;
        std::optional<ShellResult> pkexec;
        QString active;
        QString reason;
    } cases[] = {
        {"prompt dismissed",
         ShellResult{{}, QStringLiteral("Error executing command as another user: Request dismissed\n"), 126},
         QStringLiteral("active"), QStringLiteral("The administrator prompt was dismissed.")},
        {"no agent",
         ShellResult{
             {}, QStringLiteral("Error executing command as another user: No authentication agent found.\n"), 127},
         QStringLiteral("active"),
         QStringLiteral("The firewall filter is not available on this system (no polkit authentication agent).")},
        {"install failed",
         ShellResult{{}, QStringLiteral("warning\nthe filter service did not start: job failed\n"), 1},
         QStringLiteral("active"), QStringLiteral("the filter service did not start: job failed")},
        {"pkexec cannot start", std::nullopt, QStringLiteral("active"),
         QStringLiteral("The administrator prompt could not be started.")},
        {"installed but not running", ShellResult{}, QStringLiteral("failed"),
         QStringLiteral("The firewall filter service is not running.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pkexecResult = c.pkexec;
        activeText = c.active;
        ServiceFilterActivation activation(settings, runner());
        auto m = manager(activation);
        m->enable();
        ASSERT_TRUE(test::pumpUntil([&] { return m->status().kind == Kind::error; }));
        EXPECT_EQ(m->status().message.english(), c.reason);
    }
}

TEST_F(ServiceActivationTest, WithoutPkexecOrSystemdTheFilterIsUnavailable)
{
    for (int missing = 0; missing < 2; ++missing) {
        ServiceFilterActivation::Settings s = settings;
        (missing == 0 ? s.pkexec : s.systemdRuntime) = dir.file(QStringLiteral("absent"));
        ServiceFilterActivation activation(s, runner());
        auto m = manager(activation);
        m->enable();
        EXPECT_EQ(m->status().kind, Kind::activating);
        ASSERT_TRUE(test::pumpUntil([&] { return m->status().kind == Kind::error; }));
        EXPECT_EQ(
            m->status().message.english(),
            missing == 0
                ? QStringLiteral("The firewall filter is not available on this system (pkexec is not installed).")
                : QStringLiteral("The firewall filter is not available on this system (systemd is not running)."));
        EXPECT_FALSE(m->openSecuritySettings());
    }
    EXPECT_TRUE(runsSoFar().empty()) << "nothing is started where it cannot work";
}

// The application asks pkexec to run the packaged filter program, whose polkit action names what the password is
// for. The filter trusts only an application that only root may change: a build tree's (the user's
// files) is refused before anything runs, with the reason the firewall pane shows.
TEST(ServiceActivationSettingsTest, OnlyTheInstalledApplicationInstallsThePackagedFilter)
{
    // /usr/bin/true stands for the installed application: a file root installed.
    const InstallLayout layout{"/usr/bin", "/usr/libexec", "/usr/share/tesmircontrol"};
    const auto installed = ServiceFilterActivation::settingsFor(QStringLiteral("/usr/bin/true"), 1000, layout);
    EXPECT_EQ(installed.installedProgram, QStringLiteral("/usr/libexec/tesmircontrol-filter"));
    EXPECT_EQ(installed.appBinary, QStringLiteral("/usr/bin/true"));
    EXPECT_EQ(installed.uid, 1000u);
    EXPECT_TRUE(installed.appBinaryProblem.isEmpty()) << installed.appBinaryProblem.english().toStdString();

    const auto missing =
        ServiceFilterActivation::settingsFor(QStringLiteral("/usr/bin/no-such-app-here"), 1000, layout);
    EXPECT_TRUE(missing.appBinaryProblem.english().startsWith(
        QStringLiteral("The firewall filter trusts only an application that only root may change, and "
                       "/usr/bin/no-such-app-here cannot be examined: ")))
        << missing.appBinaryProblem.english().toStdString();

    const auto built = ServiceFilterActivation::settingsFor(
        QStringLiteral("/home/u/src/build/release/bin/tesmircontrol"), 1000, layout);
    EXPECT_EQ(built.installedProgram, QStringLiteral("/usr/libexec/tesmircontrol-filter"));
    EXPECT_EQ(built.appBinaryProblem.english(),
              QStringLiteral("The firewall filter needs the installed application (/usr/bin/tesmircontrol); this one "
                             "runs from /home/u/src/build/release/bin, which the filter cannot trust."));
}

// Each fault of a path the filter would not trust is one clause of the string tables, whose English is the one the
// filter program writes (it links nothing of the application and keeps its own).
TEST(ServiceActivationSettingsTest, APathProblemReadsAsTheFilterWritesIt)
{
    using K = RootOnlyPathProblem::Kind;
    for (const K kind : {K::notAbsolute, K::notClean, K::cannotExamine, K::symbolicLink, K::notRegularFile,
                         K::notFolder, K::notRootOwned, K::writableByOthers}) {
        const RootOnlyPathProblem problem{kind, QStringLiteral("/opt/tc/bin"), 1000, EACCES};
        const LookedUpText text = rootOnlyPathText(problem);
        EXPECT_TRUE(text.key().startsWith(QLatin1String("firewall.path."))) << text.key().toStdString();
        EXPECT_EQ(text.english(), problem.english());
    }
    EXPECT_TRUE(rootOnlyPathText({}).isEmpty());
}

TEST_F(ServiceActivationTest, AnApplicationTheFilterWouldNotTrustCannotInstallIt)
{
    settings.appBinaryProblem =
        LookedUpText::verbatim(QStringLiteral("The firewall filter needs the installed application."));
    ServiceFilterActivation activation(settings, runner());
    auto m = manager(activation);
    m->enable();
    ASSERT_TRUE(test::pumpUntil([&] { return m->status().kind == Kind::error; }));
    EXPECT_EQ(m->status().message, settings.appBinaryProblem);
    EXPECT_TRUE(runsSoFar().empty()) << "nothing may run through pkexec";
}

TEST_F(ServiceActivationTest, DisableRemovesAnInstalledServiceAndAFailureIsAnError)
{
    {
        // Nothing installed: nothing to run, and the firewall is off.
        ServiceFilterActivation activation(settings, runner());
        auto m = manager(activation);
        m->disable();
        test::pumpFor(50);
        EXPECT_EQ(m->status().kind, Kind::disabled);
        EXPECT_TRUE(runsSoFar().empty());
    }
    QFile unit(settings.unitPath);
    ASSERT_TRUE(unit.open(QIODevice::WriteOnly));
    unit.close();
    pkexecResult = ShellResult{{}, QStringLiteral("the filter service did not stop: no such unit\n"), 1};
    ServiceFilterActivation activation(settings, runner());
    auto m = manager(activation);
    m->disable();
    ASSERT_TRUE(test::pumpUntil([&] { return m->status().kind == Kind::error; }));
    EXPECT_EQ(m->status().message.english(), QStringLiteral("the filter service did not stop: no such unit"));
    // With a unit installed the service's state is read too; one run is the deactivation.
    const std::vector<QStringList> seen = runsSoFar();
    EXPECT_NE(
        std::find(seen.begin(), seen.end(),
                  QStringList{QStringLiteral("/bin/true"), settings.installedProgram, QStringLiteral("--deactivate")}),
        seen.end());
}

// --- the decision channel against a filter played by the test ---

class RecordingListener : public DecisionChannelListener {
public:
    void questionArrived(quint64 connection, const FilterQuestion& q) override
    {
        questions.emplace_back(connection, q);
    }
    void connectionEnded(quint64 connection) override { ended.push_back(connection); }
    std::vector<std::pair<quint64, FilterQuestion>> questions;
    std::vector<quint64> ended;
};

QString ownExecutable() { return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget(); }

class DecisionChannelTest : public ::testing::Test {
protected:
    DecisionChannelTest()
    {
        listener_ = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const QByteArray p = QFile::encodeName(socketPath);
        std::memcpy(addr.sun_path, p.constData(), std::size_t(p.size()));
        EXPECT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        EXPECT_EQ(listen(listener_, 4), 0);
    }
    ~DecisionChannelTest() override
    {
        ::close(listener_);
        if (endpoint >= 0) ::close(endpoint);
    }

    // Accepts the application's next connection and reads its first message: the connection (-1: none came),
    // the message and the descriptor beside it (-1: none).
    struct Received {
        int control = -1;
        QByteArray message;
        int fd = -1;
    };
    Received acceptMessage()
    {
        Received r;
        r.control = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (r.control < 0) return r;
        pollfd p{r.control, POLLIN, 0};
        poll(&p, 1, 5000);
        UnixDatagram d = receiveUnixDatagram(r.control, 4096, 1);
        r.message = d.bytes;
        if (!d.fds.empty()) r.fd = d.fds[0];
        return r;
    }

    // Accepts the application's connection and takes the endpoint it registers. False when none came.
    bool acceptRegistration()
    {
        const Received r = acceptMessage();
        if (r.control >= 0) ::close(r.control);
        if (r.fd < 0) return false;
        registration = r.message;
        endpoint = r.fd;
        return true;
    }

    bool ownBinaryTrusted() const { return getuid() == 0 && test::buildTreeProgramProblem(ownExecutable()).isEmpty(); }
    // A filter at `socket` running `program` as `uid`, its program judged by its file alone (the checkout may be
    // anywhere).
    static FilterEndpoint endpointAt(const QString& socket, const QString& program, uid_t uid)
    {
        FilterEndpoint e;
        e.socketPath = socket;
        e.filterProgram = program;
        e.filterUid = uid;
        e.programPathProblem = test::buildTreeProgramProblem;
        return e;
    }
    // This test binary as root's filter.
    FilterEndpoint ownEndpoint() const { return endpointAt(socketPath, ownExecutable(), 0); }

    test::TempDir dir;
    QString socketPath = dir.file(QStringLiteral("control.sock"));
    int listener_ = -1;
    int endpoint = -1;
    QByteArray registration;
    CollectingLogSink log;
    RecordingListener recorder;
};

TEST_F(DecisionChannelTest, AFilterThatIsNotTheInstalledProgramIsRefused)
{
    struct Case {
        const char* name;
        UnixDecisionChannel::Settings settings;
    } cases[] = {
        {"another program", endpointAt(socketPath, QStringLiteral("/usr/bin/true"), getuid())},
        {"another user", endpointAt(socketPath, ownExecutable(), getuid() + 1)},
        {"nobody listens", endpointAt(dir.file(QStringLiteral("absent.sock")), ownExecutable(), getuid())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder.ended.clear();
        UnixDecisionChannel channel(c.settings, &log);
        const quint64 id = channel.connect(&recorder);
        ASSERT_TRUE(test::pumpUntil([&] { return !recorder.ended.empty(); }));
        EXPECT_EQ(recorder.ended, std::vector<quint64>{id});
        // The refused peer never got an endpoint: its accepted connection (if any) only sees the hang-up.
        if (c.settings.socketPath == socketPath) {
            const int control = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            char b;
            if (control >= 0) {
                EXPECT_LE(recv(control, &b, 1, 0), 0);
                ::close(control);
            }
        }
    }
    EXPECT_TRUE(std::any_of(log.lines.begin(), log.lines.end(),
                            [](const QString& l) { return l.contains(QLatin1String("was refused")); }));
}

TEST_F(DecisionChannelTest, QuestionsRepliesAndTheEndOfTheRegistration)
{
    if (!ownBinaryTrusted())
        GTEST_SKIP() << "the channel trusts only a root-owned program run by root; this test binary is not one";
    UnixDecisionChannel channel(ownEndpoint(), &log);
    const quint64 id = channel.connect(&recorder);
    ASSERT_TRUE(acceptRegistration());
    EXPECT_EQ(registration, QByteArray(R"({"op":"registerDecisionEndpoint"})"));

    // An empty datagram ends nothing.
    ASSERT_EQ(send(endpoint, "", 0, 0), 0);
    const QByteArray question = R"({"op":"decide","id":12,"app":"curl","host":"198.18.0.1","port":443})";
    ASSERT_GT(send(endpoint, question.constData(), std::size_t(question.size()), 0), 0);
    ASSERT_TRUE(test::pumpUntil([&] { return !recorder.questions.empty(); }));
    EXPECT_TRUE(recorder.ended.empty());
    EXPECT_EQ(recorder.questions[0].first, id);
    EXPECT_EQ(recorder.questions[0].second.appName, QStringLiteral("curl"));
    channel.reply(id, 12, false);
    char buf[256];
    const ssize_t n = recv(endpoint, buf, sizeof buf, 0);
    EXPECT_EQ(QByteArray(buf, int(std::max<ssize_t>(n, 0))), QByteArray(R"({"allow":false,"id":12})"));

    // The filter goes away: the connection ends. After close() nothing more is reported.
    ::close(endpoint);
    endpoint = -1;
    ASSERT_TRUE(test::pumpUntil([&] { return !recorder.ended.empty(); }));
    EXPECT_EQ(recorder.ended, std::vector<quint64>{id});

    const quint64 second = channel.connect(&recorder);
    ASSERT_TRUE(acceptRegistration());
    channel.close(second);
    char b;
    EXPECT_EQ(recv(endpoint, &b, 1, 0), 0) << "closing our end ends the registration at the filter";
    test::pumpFor(50);
    EXPECT_EQ(recorder.ended.size(), 1u);
}

TEST(FilterChannelMessagesTest, RulesAnswersReadOnlyWhenWellFormed)
{
    const std::pair<QByteArray, std::optional<RuleSaveResult::Status>> cases[] = {
        {R"({"op":"rulesReplaced","ok":true,"rules":3})", RuleSaveResult::Status::saved},
        {R"({"op":"rulesReplaced","ok":false,"error":"too many"})", RuleSaveResult::Status::refused},
        {R"({"op":"rulesReplaced","ok":"yes"})", std::nullopt},
        {R"({"op":"decide","ok":true})", std::nullopt},
        {"", std::nullopt},
        {"[]", std::nullopt},
    };
    for (const auto& [text, want] : cases) {
        const std::optional<RuleSaveResult> got = decodeRulesReplaced(text);
        EXPECT_EQ(got ? std::optional(got->status) : std::nullopt, want) << text.constData();
    }
    EXPECT_EQ(decodeRulesReplaced(R"({"op":"rulesReplaced","ok":false,"error":"too many"})")->message.english(),
              QStringLiteral("The filter refused the rules: too many."));
    // The password prompt's refusal is a refused change, said as such.
    const std::optional<RuleSaveResult> unconfirmed =
        decodeRulesReplaced(R"({"op":"rulesReplaced","ok":false,"error":"x","confirmed":false})");
    ASSERT_TRUE(unconfirmed);
    EXPECT_EQ(unconfirmed->status, RuleSaveResult::Status::refused);
    EXPECT_TRUE(unconfirmed->message.english().contains(QLatin1String("not confirmed with your password")))
        << unconfirmed->message.english().toStdString();
}

// The store's writer against a filter played by the test: the new file goes over as a sealed memory file, and
// only the filter's "ok" is a save.
TEST_F(DecisionChannelTest, RulesChangesGoToTheFilterAndItsAnswerDecides)
{
    if (!ownBinaryTrusted())
        GTEST_SKIP() << "the channel trusts only a root-owned program run by root; this test binary is not one";
    struct Case {
        const char* name;
        std::vector<QByteArray> answers;  // sent in turn; none: the filter hangs up
        RuleSaveResult::Status status;
        const char* message;
    } cases[] = {
        {"taken", {R"({"op":"rulesReplaced","ok":true,"rules":0})"}, RuleSaveResult::Status::saved, ""},
        {"refused",
         {R"({"op":"rulesReplaced","ok":false,"error":"no"})"},
         RuleSaveResult::Status::refused,
         "The filter refused the rules: no."},
        {"an empty datagram first",
         {"", R"({"op":"rulesReplaced","ok":true,"rules":0})"},
         RuleSaveResult::Status::saved,
         ""},
        {"no answer", {}, RuleSaveResult::Status::failed, "the filter did not answer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<RuleSaveResult> result;
        std::thread writing([&] {
            UnixRulesWriter writer({ownEndpoint(), 5000});
            result = writer.replaceRules("[]");
        });
        const Received got = acceptMessage();
        const int control = got.control;
        const int file = got.fd;
        ASSERT_GE(control, 0);
        EXPECT_EQ(got.message, QByteArray(R"({"op":"replaceRules"})"));
        ASSERT_GE(file, 0);
        char buf[16];
        EXPECT_EQ(pread(file, buf, sizeof buf, 0), 2);
        EXPECT_EQ(QByteArray(buf, 2), QByteArray("[]"));
        EXPECT_TRUE(fcntl(file, F_GET_SEALS) & F_SEAL_WRITE) << "nobody can change what the filter reads";
        ::close(file);
        for (const QByteArray& a : c.answers) ASSERT_GE(send(control, a.constData(), std::size_t(a.size()), 0), 0);
        if (c.answers.empty()) ::shutdown(control, SHUT_RDWR);
        writing.join();
        ::close(control);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, c.status);
        EXPECT_TRUE(result->message.english().contains(QLatin1String(c.message)))
            << result->message.english().toStdString();
    }

    // Nobody listens: a failure that says so.
    UnixRulesWriter absent({{dir.file(QStringLiteral("absent.sock")), ownExecutable(), 0}, 1000});
    const RuleSaveResult r = absent.replaceRules("[]");
    EXPECT_EQ(r.status, RuleSaveResult::Status::failed);
    EXPECT_TRUE(r.message.english().contains(QLatin1String("not reachable"))) << r.message.english().toStdString();
}

}  // namespace
}  // namespace tc
