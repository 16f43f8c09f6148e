// tesmircontrol-filter: the content filter, run as a root systemd service. It decides every new outbound
// flow from the firewall rules file and, for flows no rule covers, asks the registered application.
//
//   tesmircontrol-filter                        the service (configuration from /etc/tesmircontrol-filter.conf)
//   tesmircontrol-filter --install --for-uid <uid> --app-binary <path>
//   tesmircontrol-filter --deactivate
//
// The test build of the same source (TC_FILTER_TEST_OPTIONS, the program tests/support builds for the filter's
// end-to-end tests and benchmark) also takes, in service mode: --queue-num <n>, --control-socket <path>,
// --rules <path>, --served-uid <uid> with --app-binary <path> (together in place of the configuration file),
// --no-table (the test installs the same table itself, daemon/nft_table.h), --verbose (a debug line per flow) and
// --refuse-bpf (act as if the kernel refused the kernel part: flows' programs are looked up in /proc) and
// --any-app-path (the application may be at a path others than root could change: a test's copy in a temporary
// folder). The shipped program refuses them as unknown options.

#include "filter-extension/daemon/control_service.h"
#include "filter-extension/daemon/filter_log.h"
#include "filter-extension/daemon/install.h"
#include "filter-extension/daemon/nft_table.h"
#include "filter-extension/conntrack_marks.h"
#include "filter-extension/dns_snoop.h"
#include "filter-extension/ebpf/flow_owner_finder.h"
#include "filter-extension/queue_source.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/timerfd.h>
#include <sys/un.h>
#include <unistd.h>

using namespace tc::filter;

namespace {

struct Options {
    bool install = false;
    bool deactivate = false;
    std::optional<uid_t> uid;  // --for-uid (install) or --served-uid (test build, service)
    QString appBinary;
    int queue = kDefaultQueueNumber;
    QString socketPath = QString::fromLatin1(kControlSocket);
    QString rulesPath = QString::fromLatin1(kRulesFile);
    bool installTable = true;
    bool verbose = false;
    bool refuseBpf = false;
    bool anyAppPath = false;
};

std::optional<Options> parse(const QStringList& args, QString* error)
{
    Options o;
    bool forUid = false;
    [[maybe_unused]] bool servedUid = false;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        auto value = [&](QString* out) {
            if (i + 1 >= args.size()) {
                *error = QStringLiteral("%1 needs a value").arg(a);
                return false;
            }
            *out = args[++i];
            return true;
        };
        QString v;
        auto uidValue = [&]() {
            if (!value(&v)) return false;
            o.uid = parseUid(v.toUtf8());
            if (!o.uid) {
                *error = QStringLiteral("%1: not a uid: %2").arg(a, v);
                return false;
            }
            return true;
        };
        if (a == QLatin1String("--install")) {
            o.install = true;
        } else if (a == QLatin1String("--deactivate")) {
            o.deactivate = true;
        } else if (a == QLatin1String("--for-uid")) {
            if (!uidValue()) return std::nullopt;
            forUid = true;
        } else if (a == QLatin1String("--app-binary")) {
            if (!value(&o.appBinary)) return std::nullopt;
#ifdef TC_FILTER_TEST_OPTIONS
        } else if (a == QLatin1String("--served-uid")) {
            if (!uidValue()) return std::nullopt;
            servedUid = true;
        } else if (a == QLatin1String("--queue-num")) {
            if (!value(&v)) return std::nullopt;
            bool ok = false;
            o.queue = v.toInt(&ok);
            if (!ok || o.queue < 0 || o.queue > 65535) {
                *error = QStringLiteral("--queue-num: not a queue number: %1").arg(v);
                return std::nullopt;
            }
        } else if (a == QLatin1String("--control-socket")) {
            if (!value(&o.socketPath)) return std::nullopt;
        } else if (a == QLatin1String("--no-table")) {
            o.installTable = false;  // the test installs the table itself
        } else if (a == QLatin1String("--verbose")) {
            o.verbose = true;
        } else if (a == QLatin1String("--refuse-bpf")) {
            o.refuseBpf = true;
        } else if (a == QLatin1String("--any-app-path")) {
            o.anyAppPath = true;
        } else if (a == QLatin1String("--rules")) {
            if (!value(&o.rulesPath)) return std::nullopt;
#endif
        } else {
            *error = QStringLiteral("unknown option %1").arg(a);
            return std::nullopt;
        }
    }
    // The service reads who it serves from its configuration file (the test build: or from --served-uid with
    // --app-binary); --for-uid and --app-binary name them for --install.
    const bool service = !o.install && !o.deactivate;
    if (service && (forUid || (!servedUid && !o.appBinary.isEmpty()))) {
        *error = QStringLiteral("--for-uid and --app-binary go with --install");
        return std::nullopt;
    }
#ifdef TC_FILTER_TEST_OPTIONS
    if (servedUid && (!service || o.appBinary.isEmpty())) {
        *error = QStringLiteral("--served-uid goes with --app-binary, for the service");
        return std::nullopt;
    }
#endif
    return o;
}

// Tells systemd the service is ready (Type=notify); nothing when not started by systemd.
void notifyReady()
{
    const char* path = std::getenv("NOTIFY_SOCKET");
    if (!path || !*path) return;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::size_t len = std::strlen(path);
    if (len >= sizeof addr.sun_path) return;
    std::memcpy(addr.sun_path, path, len);
    if (addr.sun_path[0] == '@') addr.sun_path[0] = '\0';
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    static const char ready[] = "READY=1";
    sendto(fd, ready, sizeof ready - 1, 0, reinterpret_cast<sockaddr*>(&addr),
           socklen_t(offsetof(sockaddr_un, sun_path) + len));
    ::close(fd);
}

int runService(const Options& o)
{
    if (o.verbose) setLogThreshold(LogLevel::debug);
    ServiceConfig config;
#ifdef TC_FILTER_TEST_OPTIONS
    if (o.uid && !o.appBinary.isEmpty()) {
        config = {*o.uid, o.appBinary};
    } else
#endif
    {
        QString problem;
        const std::optional<ServiceConfig> c = readConfigFile(QString::fromLatin1(kConfigPath), &problem);
        if (!c) {
            writeLog(LogLevel::error, "filter", QStringLiteral("startFilter: %1").arg(problem));
            return 1;
        }
        config = *c;
    }

    // SIGTERM and SIGINT end the loop; a child writing to a closed pipe never ends us.
    std::signal(SIGPIPE, SIG_IGN);
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    sigprocmask(SIG_BLOCK, &stopSignals, nullptr);
    const int stopFd = signalfd(-1, &stopSignals, SFD_CLOEXEC | SFD_NONBLOCK);
    const int timer = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);

    EventLoop loop;
    // The kernel part follows every version of the rules the moment it is in force (on the reader's thread, the
    // control thread for a replacement, or this one).
    std::atomic<KernelOwnerMaps*> kernelForRules{nullptr};
    std::atomic<RulesReader*> rulesForKernel{nullptr};
    RulesReader rules(o.rulesPath, [&](RulesReader::ReportKind kind, const QString& message) {
        // In force at the call (and on the sockets the kernel part marks) before the log says so.
        KernelOwnerMaps* kernel = kernelForRules.load();
        RulesReader* reader = rulesForKernel.load();
        if (kernel && reader) kernel->rulesInForce(reader->current());
        writeLog(kind == RulesReader::ReportKind::loaded ? LogLevel::info : LogLevel::error, "filter", message);
    });
    rulesForKernel = &rules;
    // The rules are in force before the first flow reaches the queue; later versions are read off the packet
    // thread.
    rules.refresh();
    rules.watch();
    // Before the queue: sockets made from here on are recorded when they are made.
    FlowOwnerFinder::Options ownerOptions;
    ownerOptions.scratchFolder = QFile::encodeName(QFileInfo(o.socketPath).absolutePath());
    ownerOptions.refuseKernelPart = o.refuseBpf;
    FlowOwnerFinder owners(ownerOptions);
    // Program rules at the call: the served user's calls, the machine's own addresses exempt, the executables
    // the rules in force block, the sockets made before now recorded with their holders.
    KernelOwnerMaps* const kernelPart = owners.kernelPart();
    if (kernelPart) {
        kernelPart->serve(config.servedUid);
        kernelPart->refreshLocalAddresses();
        kernelPart->rulesInForce(rules.current());
        kernelPart->recordExistingSockets();
        kernelForRules = kernelPart;
        kernelPart->rulesInForce(rules.current());  // a version read meanwhile
    }
    DnsNames names;
    // DNS questions count against the share of the process that sent them, where the kernel part recorded the call.
    if (owners.usesKernelRecords())
        names.setAskerLookup([&owners](const DnsNames::Exchange& e,
                                       std::optional<std::uint32_t> uid) -> std::optional<DnsNames::AskingProcess> {
            FlowKey key;
            const bool v4 = std::all_of(e.client.begin(), e.client.begin() + 10, [](std::uint8_t b) { return b == 0; }) &&
                            e.client[10] == 0xff && e.client[11] == 0xff;
            key.family = v4 ? AF_INET : AF_INET6;
            key.protocol = IPPROTO_UDP;
            std::memcpy(key.source.data(), e.client.data() + (v4 ? 12 : 0), v4 ? 4 : 16);
            std::memcpy(key.destination.data(), e.server.data() + (v4 ? 12 : 0), v4 ? 4 : 16);
            key.sourcePort = e.clientPort;
            key.destinationPort = e.serverPort;
            PacketInfo info;
            info.socketUid = uid;
            const std::optional<tc_process> p = owners.callerOf(key, info);
            if (!p) return std::nullopt;
            return DnsNames::AskingProcess{p->tgid, p->start};
        });
    SystemResolvers resolvers;
    DnsSnoop dns;
    ConntrackMarks marks;
    FilterTable table(o.queue);
    QueueSource queue;
    FlowDecider* deciderPtr = nullptr;
    ControlService control(
        loop, config.servedUid, config.appBinary,
        [&deciderPtr](quint64 q, std::optional<bool> allow) {
            if (deciderPtr) deciderPtr->answer(q, allow, FlowDecider::Clock::now());
        },
        [&rules, kernelPart](const QByteArray& bytes, bool loosenAuthorized) {
            const RulesReader::Replaced r = rules.replace(bytes, loosenAuthorized);
            // In force at the call too before the application hears so.
            if (r.ok && kernelPart) kernelPart->rulesInForce(rules.current());
            RulesReplaced answer{r.ok, qint64(r.rules), r.problem};
            answer.needsConfirmation = r.needsAuthorization;
            return answer;
        },
        o.anyAppPath ? ControlService::PathCheck([](const QString&) { return QString(); }) : nullptr);
    FlowDecider decider(rules, owners, control, queue, config.servedUid, &names, &marks);
    deciderPtr = &decider;
    // The rules at the start, so that a change is seen as one though no flow reached the queue before it (flows
    // the kernel part passed are marked too, and are judged again).
    decider.checkRules();

    if (stopFd < 0 || timer < 0 || !loop.ok()) {
        writeLog(LogLevel::error, "filter", QStringLiteral("startFilter: cannot set up the event loop"));
        return 1;
    }
    // The control socket listens first, then the queue is bound, then the table sends flows to it.
    control.start(o.socketPath);
    if (const std::optional<QString> error = dns.open(logGroupFor(o.queue)))
        writeLog(LogLevel::warning, "filter",
                 QStringLiteral("host names from DNS answers are not available: %1").arg(*error));
    if (const std::optional<QString> error = queue.open(o.queue)) {
        writeLog(LogLevel::error, "filter", QStringLiteral("startFilter apply failed: %1").arg(*error));
        return 1;
    }
    // Flows marked by an earlier run are judged again, before the table reads marks.
    if (const std::optional<QString> error = marks.open())
        writeLog(LogLevel::warning, "filter",
                 QStringLiteral("flows are not marked, each packet of a flow still new goes through the queue: %1")
                     .arg(*error));
    else
        marks.rejudgeAllNow();
    if (o.installTable) {
        if (const std::optional<QString> error = table.install()) {
            writeLog(LogLevel::error, "filter", QStringLiteral("startFilter apply failed: %1").arg(*error));
            return 1;
        }
        writeLog(LogLevel::info, "filter", QStringLiteral("filter table: %1").arg(tableKindName(*table.kind())));
    }
    if (!queue.tellsSocketUids())
        writeLog(LogLevel::warning, "filter",
                 QStringLiteral("the queue does not tell whose socket sent a packet: the rules of uid %1 decide the "
                                "flows of every user")
                     .arg(config.servedUid));
    writeLog(LogLevel::info, "filter",
             QStringLiteral("filter started: queue %1, serving uid %2").arg(o.queue).arg(config.servedUid));

    if (kernelPart) loop.add(kernelPart->eventsFd(), [&](std::uint32_t) { kernelPart->readEvents(); });
    loop.add(queue.fd(), [&](std::uint32_t) {
        // Answers that arrived before these flows' first packets name their addresses already.
        dns.drain(names, resolvers);
        if (kernelPart) kernelPart->rulesInForce(rules.current());
        queue.receive([&](std::uint32_t id, const std::uint8_t* data, std::size_t size, const PacketInfo& info) {
            // And answers that arrived while the packets before this one were judged (a long batch) name theirs.
            dns.drain(names, resolvers);
            const std::optional<FlowKey> key = parsePacket(data, size);
            if (key)
                decider.packet(id, *key, FlowDecider::Clock::now(), info);
            else
                decider.unreadablePacket(id);
        });
    });
    if (dns.fd() >= 0) loop.add(dns.fd(), [&](std::uint32_t) { dns.drain(names, resolvers); });
    loop.add(stopFd, [&](std::uint32_t) {
        signalfd_siginfo info{};
        while (read(stopFd, &info, sizeof info) == sizeof info) {}
        loop.quit();
    });
    // Marked flows bring no packet that would show a change of the rules: they are looked at every second.
    FlowDecider::Clock::time_point rulesCheck = FlowDecider::Clock::now() + std::chrono::seconds(1);
    if (kernelPart) kernelPart->setAsking(control.hasDecisionMaker());
    loop.add(timer, [&](std::uint32_t) {
        std::uint64_t ticks = 0;
        while (read(timer, &ticks, sizeof ticks) == sizeof ticks) {}
        const FlowDecider::Clock::time_point now = FlowDecider::Clock::now();
        decider.expire(now);
        if (now >= rulesCheck) {
            rulesCheck = now + std::chrono::seconds(1);
            decider.checkRules();
            if (kernelPart) {
                kernelPart->rulesInForce(rules.current());
                kernelPart->refreshLocalAddresses();
            }
        }
    });
    notifyReady();

    while (!loop.quitting()) {
        // Arm the timer for the earliest deadline of a held flow, or the next look at the rules.
        itimerspec due{};
        {
            FlowDecider::Clock::time_point next = rulesCheck;
            if (const auto deadline = decider.nextDeadline()) next = std::min(next, *deadline);
            const auto wait =
                std::max<FlowDecider::Clock::duration>(next - FlowDecider::Clock::now(), std::chrono::milliseconds(1));
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count();
            due.it_value.tv_sec = time_t(ns / 1000000000);
            due.it_value.tv_nsec = long(ns % 1000000000);
        }
        timerfd_settime(timer, 0, &due, nullptr);
        loop.runOnce(-1);
        // A registration (or its end) is taken in the loop: programs no rule covers are asked about from now on
        // (or no longer), so the kernel part stops (or starts) passing them by itself.
        if (kernelPart) kernelPart->setAsking(control.hasDecisionMaker());
    }

    // Every held flow gets its verdict, then the table goes: new flows pass untouched from here on.
    writeLog(LogLevel::info, "filter",
             QStringLiteral("filter stopping: %1 held flow(s) allowed; %2 packet(s) queued, %3 flow(s) decided, "
                            "%4 mark(s) written")
                 .arg(decider.heldFlows())
                 .arg(queue.packets())
                 .arg(decider.decisions())
                 .arg(marks.marked()));
    decider.stop(FlowDecider::Clock::now());
    if (const std::optional<QString> error = table.remove())
        writeLog(LogLevel::error, "filter", QStringLiteral("removing the filter table failed: %1").arg(*error));
    deciderPtr = nullptr;
    ::close(timer);
    ::close(stopFd);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString error;
    const std::optional<Options> o = parse(app.arguments(), &error);
    if (!o) {
        std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
        return 2;
    }
    if (o->install) {
        if (!o->uid || o->appBinary.isEmpty()) {
            std::fprintf(stderr, "--install needs --for-uid and --app-binary\n");
            return 2;
        }
        return runInstall(*o->uid, o->appBinary);
    }
    if (o->deactivate) return runDeactivate();
    return runService(*o);
}
