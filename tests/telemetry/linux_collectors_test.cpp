#include "fixture_tree.h"
#include "telemetry/linux/apps_collector.h"
#include "telemetry/linux/cpu_collector.h"
#include "telemetry/linux/disk_collector.h"
#include "telemetry/linux/memory_collector.h"
#include "telemetry/linux/network_collector.h"
#include "telemetry/linux/power_supply.h"
#include "telemetry/linux/startup_collector.h"
#include "telemetry/linux/thermal_sensors.h"
#include "telemetry/live_telemetry_provider.h"
#include "telemetry/workspace/desktop_workspace.h"
#include "tests/support/looked_up_english.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tc;
using namespace std::chrono_literals;

namespace {

LinuxRoots rootsOf(const test::FixtureTree& t) { return {t.path("proc"), t.path("sys"), t.path("etc")}; }

LinuxSystemInfo testInfo()
{
    LinuxSystemInfo info;
    info.pageSize = 4096;
    info.clockTicksPerSecond = 100;
    info.physicalMemoryBytes = 16384000ll * 1024;
    info.onlineCores = 8;
    info.uid = getuid();
    return info;
}

}  // namespace

TEST(TelemetryLinux, ProcStatNameWithSpacesAndParenthesis)
{
    const auto e = parseProcStat("42 (we ird) name)) S 1 1 1 0 -1 0 0 0 0 0 7 3 0 0 20 0 1 0 900 1000 256 0\n");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->pid, 42);
    EXPECT_EQ(e->comm, "we ird) name)");
    EXPECT_EQ(e->userTicks, 7u);
    EXPECT_EQ(e->systemTicks, 3u);
    EXPECT_EQ(e->startTicks, 900u);
    EXPECT_EQ(e->residentPages, 256);
    EXPECT_FALSE(parseProcStat("garbage"));
}

TEST(TelemetryLinux, ProcStatMalformedOrOddFields)
{
    struct Case {
        const char* name;
        const char* text;
        bool parsed;
        qint64 rss;
    };
    const Case cases[] = {
        {"negative rss reads as none", "7 (a) S 1 1 1 0 -1 0 0 0 0 0 1 2 0 0 20 0 1 0 5 100 -3 0\n", true, 0},
        {"rss missing", "7 (a) S 1 1 1 0 -1 0 0 0 0 0 1 2 0 0 20 0 1 0 5 100\n", true, 0},
        {"tabs and doubled spaces", "7 (a)  S 1 1 1 0 -1 0 0 0 0 0\t1 2 0 0 20 0 1 0 5 100 9 0", true, 9},
        {"start time missing", "7 (a) S 1 1 1 0 -1 0 0 0 0 0 1 2 0 0 20 0 1 0\n", false, 0},
        {"utime not a number", "7 (a) S 1 1 1 0 -1 0 0 0 0 0 x 2 0 0 20 0 1 0 5 100 9 0\n", false, 0},
        {"utime overflows", "7 (a) S 1 1 1 0 -1 0 0 0 0 0 99999999999999999999 2 0 0 20 0 1 0 5 100 9 0\n", false, 0},
        {"no pid", "(a) S 1 1 1 0 -1 0 0 0 0 0 1 2 0 0 20 0 1 0 5 100 9 0\n", false, 0},
        {"pid not a number", "x7 (a) S 1 1 1 0 -1 0 0 0 0 0 1 2 0 0 20 0 1 0 5 100 9 0\n", false, 0},
        {"no closing parenthesis", "7 (a S 1 1 1 0 -1 0 0 0 0 0 1 2 0 0 20 0 1 0 5 100 9 0\n", false, 0},
        {"empty", "", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto e = parseProcStat(QByteArray(c.text));
        ASSERT_EQ(e.has_value(), c.parsed);
        if (!e) continue;
        EXPECT_EQ(e->pid, 7);
        EXPECT_EQ(e->comm, "a");
        EXPECT_EQ(e->userTicks, 1u);
        EXPECT_EQ(e->startTicks, 5u);
        EXPECT_EQ(e->residentPages, c.rss);
    }
}

// A reader reads a process's owner, executable, control group and command line when it first sees it, and again
// only when the pid is taken by another process (other start time) or the process runs another program (other
// name); the times come from every pass. A process that is gone leaves the table and the reader's memory.
TEST(TelemetryLinux, ProcessTableReaderReadsIdentityOncePerProcess)
{
    test::FixtureTree t;
    t.write("proc/stat", "btime 1700000000\n");
    t.process(10, "browser", 1, 0, 100, 10, "/usr/bin/browser", "/app.slice/app-gnome-browser-3.scope",
              QByteArray("browser\0--new-window\0", 21));
    t.process(11, "sh", 1, 0, 110, 10, "/bin/sh");
    const LinuxRoots roots = rootsOf(t);
    ProcessTableReader reader(roots, getuid());
    auto firstExe = [](const ProcessTable& table, qint32 pid) {
        const ProcEntry* e = table.find(pid);
        return e && e->exePath ? *e->exePath : QString();
    };

    ProcessTable table = reader.read();
    EXPECT_EQ(reader.lastNewProcesses(), 2u);
    EXPECT_EQ(table.bootTimeSeconds, std::optional<qint64>(1700000000));
    ASSERT_TRUE(table.find(10) && table.find(10)->identity);
    EXPECT_EQ(table.find(10)->identity->appUnit, std::optional<QString>("app-gnome-browser-3.scope"));
    EXPECT_EQ(table.find(10)->identity->firstArgument, std::optional<QString>("browser"));
    ASSERT_TRUE(table.find(11) && table.find(11)->identity);
    EXPECT_FALSE(table.find(11)->identity->appUnit);
    EXPECT_FALSE(table.find(11)->identity->firstArgument);

    // Same processes, new times: only the stat files are read.
    t.process(10, "browser", 50, 7, 100, 20);
    table = reader.read();
    EXPECT_EQ(reader.lastNewProcesses(), 0u);
    EXPECT_EQ(table.find(10)->userTicks, 50u);
    EXPECT_EQ(table.find(10)->systemTicks, 7u);
    EXPECT_EQ(table.find(10)->residentPages, 20);
    EXPECT_EQ(firstExe(table, 10), "/usr/bin/browser");

    // Pid 11 taken by a new process; pid 10 runs another program.
    QFile::remove(t.path("proc/11/exe"));
    QFile::remove(t.path("proc/10/exe"));
    t.process(11, "sh", 1, 0, 999, 10, "/usr/bin/dash");
    t.process(10, "browser-bin", 50, 7, 100, 20, "/usr/lib/browser/browser-bin");
    table = reader.read();
    EXPECT_EQ(reader.lastNewProcesses(), 2u);
    EXPECT_EQ(firstExe(table, 11), "/usr/bin/dash");
    EXPECT_EQ(firstExe(table, 10), "/usr/lib/browser/browser-bin");
    EXPECT_EQ(table.find(10)->comm, "browser-bin");

    // Gone, then back with the same start time and name: read again, not taken from memory.
    QDir(t.path("proc/11")).removeRecursively();
    table = reader.read();
    EXPECT_FALSE(table.find(11));
    ASSERT_EQ(table.processes.size(), 1u);
    t.process(11, "sh", 1, 0, 999, 10, "/usr/bin/zsh");
    table = reader.read();
    EXPECT_EQ(reader.lastNewProcesses(), 1u);
    EXPECT_EQ(firstExe(table, 11), "/usr/bin/zsh");

    // Processes of other users get no identity.
    ProcessTableReader others(roots, getuid() + 1);
    for (const ProcEntry& e : others.read().processes) EXPECT_FALSE(e.identity) << e.pid;
}

// A kernel thread (PF_KTHREAD in its stat line's flags) has no executable, command line or control group of an
// application: the reader reads its owner only and gives it an empty identity.
TEST(TelemetryLinux, ProcessTableReaderReadsOnlyTheOwnerOfAKernelThread)
{
    test::FixtureTree t;
    t.process(2, "kthreadd", 0, 0, 1, 0, "/usr/bin/not-read", "/app.slice/app-not-read.scope",
              QByteArray("not-read\0", 9));
    t.write("proc/2/stat", "2 (kthreadd) S 0 0 0 0 -1 2129984 0 0 0 0 3 4 0 0 20 0 1 0 1 0 0 0\n");  // 0x208040
    t.process(10, "sh", 1, 0, 110, 10, "/bin/sh", "/app.slice/app-term.scope", QByteArray("sh\0", 3));
    ProcessTableReader reader(rootsOf(t), getuid());
    const ProcessTable table = reader.read();
    const ProcEntry* kernel = table.find(2);
    ASSERT_TRUE(kernel && kernel->identity);
    EXPECT_EQ(kernel->uid, getuid());
    EXPECT_FALSE(kernel->exePath);
    EXPECT_FALSE(kernel->identity->appUnit);
    EXPECT_FALSE(kernel->identity->firstArgument);
    EXPECT_EQ(kernel->userTicks, 3u);
    const ProcEntry* shell = table.find(10);
    ASSERT_TRUE(shell && shell->identity);
    EXPECT_EQ(shell->exePath, std::optional<QString>("/bin/sh"));
    EXPECT_EQ(shell->identity->appUnit, std::optional<QString>("app-term.scope"));
    EXPECT_EQ(shell->identity->firstArgument, std::optional<QString>("sh"));
}

// The kernel's threads (flagged, or children of kthreadd) and the init system's services (their control group) are the
// system's, whatever they are called; a child of a pid 2 that is not kthreadd (as in a container) is not.
TEST(TelemetryLinux, KernelThreadsAndSystemServicesAreTheSystems)
{
    const auto stat = [](qint32 pid, const char* comm, qint32 ppid, quint64 flags) {
        return QStringLiteral("%1 (%2) S %3 0 0 0 -1 %4 0 0 0 0 3 4 0 0 20 0 1 0 %5 0 600 0\n")
            .arg(pid)
            .arg(QLatin1String(comm))
            .arg(ppid)
            .arg(flags)
            .arg(pid)
            .toUtf8();
    };
    test::FixtureTree t;
    t.write("proc/2/stat", stat(2, "kthreadd", 0, 0x208040));
    t.write("proc/40/stat", stat(40, "kworker/0:1-events", 2, 0));  // flags unreadable in some kernels' views
    t.process(300, "cron", 1, 0, 300, 600, "/usr/sbin/cron", "/system.slice/cron.service");
    t.process(301, "vendor-updater", 1, 0, 301, 600, "/opt/vendor/updater", "/system.slice/vendor.service");
    t.process(302, "vendor-updater", 1, 0, 302, 600, "/opt/vendor/updater",
              "/user.slice/user-1000.slice/user@1000.service/app.slice/vendor.service");
    const ProcessTable table = ProcessTableReader(rootsOf(t), getuid()).read();
    ASSERT_EQ(table.processes.size(), 5u);
    EXPECT_TRUE(table.find(2)->kernelThread);
    EXPECT_TRUE(table.find(40)->kernelThread);
    EXPECT_EQ(table.find(40)->parentPid, 2);
    EXPECT_TRUE(table.find(300)->systemService);
    EXPECT_TRUE(table.find(301)->systemService);
    EXPECT_FALSE(table.find(302)->systemService);
    EXPECT_FALSE(table.find(302)->kernelThread);

    std::map<qint32, ProcessType> types;
    for (const ProcessUsage& p : topMemoryProcesses(table, {}, testInfo(), 50)) types[p.pid] = p.processType;
    EXPECT_EQ(types[300], ProcessType::systemDaemon);
    EXPECT_EQ(types[301], ProcessType::systemDaemon);
    EXPECT_EQ(types[302], ProcessType::unknown);

    // In a container pid 2 may be any program: its children are not kernel threads.
    test::FixtureTree container;
    container.write("proc/2/stat", stat(2, "sh", 1, 0));
    container.write("proc/40/stat", stat(40, "worker", 2, 0));
    const ProcessTable inContainer = ProcessTableReader(rootsOf(container), getuid()).read();
    EXPECT_FALSE(inContainer.find(2)->kernelThread);
    EXPECT_FALSE(inContainer.find(40)->kernelThread);

    EXPECT_TRUE(isSystemServiceCgroup("0::/init.scope\n"));
    EXPECT_TRUE(isSystemServiceCgroup("12:pids:/system.slice/ssh.service\n1:name=systemd:/system.slice/ssh.service\n"));
    EXPECT_FALSE(isSystemServiceCgroup("0::/user.slice/user-1000.slice/session-2.scope\n"));
    EXPECT_FALSE(isSystemServiceCgroup("0::/\n"));
}

TEST(TelemetryLinux, MemoryFromMeminfoAndPressure)
{
    test::FixtureTree t;
    t.copyFixture("proc/meminfo", "meminfo");
    t.copyFixture("proc/pressure/memory", "pressure_memory");
    t.write("sys/block/zram0/mm_stat", "1000 500 2048 0 4096 0 0 0\n");
    t.process(100, "big", 0, 0, 10, 1024, "/usr/bin/bigproc");     // 4 MB
    t.process(101, "small", 0, 0, 10, 256);                        // 1 MB exactly: left out
    t.process(102, "mid", 0, 0, 10, 512, "/opt/x/mid (deleted)");  // 2 MB
    const auto roots = rootsOf(t);
    const auto table = readProcessTable(roots);
    ASSERT_EQ(table.processes.size(), 3u);
    const auto m = collectMemory(roots, testInfo(), table, {});
    EXPECT_EQ(m.freeBytes, 8192000ll * 1024);
    EXPECT_EQ(m.usedBytes, (16384000ll - 8192000ll) * 1024);
    EXPECT_EQ(m.compressedBytes, 10000ll * 1024 + 2048);
    EXPECT_EQ(m.swapUsedBytes, 1024000ll * 1024);
    EXPECT_EQ(m.pressureLevel, MemoryPressureLevel::warn);  // 50 % available, but "some avg10" 12.5
    ASSERT_EQ(m.topProcesses.size(), 2u);
    EXPECT_EQ(m.topProcesses[0].name, "bigproc");
    EXPECT_EQ(m.topProcesses[1].name, "mid");
    EXPECT_FALSE(m.unavailableReasons.perProcess);
    EXPECT_EQ(m.unavailableReasons, MemoryUnavailableReasons{});
}

TEST(TelemetryLinux, PressureThresholds)
{
    test::FixtureTree t;
    const auto roots = rootsOf(t);
    struct Case {
        qint64 available;
        MemoryPressureLevel level;
    };
    for (const auto& c : {Case{20, MemoryPressureLevel::nominal}, Case{19, MemoryPressureLevel::warn},
                          Case{10, MemoryPressureLevel::warn}, Case{9, MemoryPressureLevel::critical}}) {
        std::map<QString, qint64> m{{"MemTotal", 100}, {"MemAvailable", c.available}};
        EXPECT_EQ(memoryPressure(m, roots), c.level) << c.available;
    }
    t.write("proc/pressure/memory",
            "some avg10=0.00 avg60=0 avg300=0 total=0\nfull avg10=11.00 avg60=0 avg300=0 total=0\n");
    EXPECT_EQ(memoryPressure({{"MemTotal", 100}, {"MemAvailable", 90}}, roots), MemoryPressureLevel::critical);
}

TEST(TelemetryLinux, UnreadableMemoryReportsReasons)
{
    test::FixtureTree t;
    const auto roots = rootsOf(t);
    const auto m = collectMemory(roots, testInfo(), readProcessTable(roots), {});
    EXPECT_EQ(m.freeBytes, 0);
    EXPECT_EQ(m.usedBytes, 0);
    EXPECT_FALSE(m.compressedBytes);
    EXPECT_EQ(test::englishOf(m.unavailableReasons.usage), "VM statistics denied or unavailable.");
    EXPECT_EQ(test::englishOf(m.unavailableReasons.compressed), "VM statistics denied or unavailable.");
    EXPECT_EQ(test::englishOf(m.unavailableReasons.swapUsed), "API denied or unavailable: No such file or directory");
    EXPECT_EQ(test::englishOf(m.unavailableReasons.pressure), "Memory pressure signal unavailable from system.");
    EXPECT_EQ(test::englishOf(m.unavailableReasons.perProcess), "Process list unavailable.");

    RunningApplication app;
    app.pid = 5;
    app.localizedName = "Editor";
    const auto placeholders = topMemoryProcesses({}, {app}, testInfo(), 50);
    ASSERT_EQ(placeholders.size(), 1u);
    EXPECT_EQ(test::englishOf(placeholders[0].unavailableReason), "Memory info requires additional permissions");
    EXPECT_EQ(placeholders[0].processType, ProcessType::userApp);
    // Applications listed, none with a resident size: the reason names this system's source.
    const auto unsized = collectMemory(roots, testInfo(), {}, {app});
    EXPECT_EQ(test::englishOf(unsized.unavailableReasons.perProcess),
              "/proc gave no resident sizes for the listed processes.");
}

TEST(TelemetryLinux, CpuSharesBetweenTwoReadings)
{
    CpuSampleTable table;
    EXPECT_FALSE(table.cpuPercent(7, 90, 0, 0, 0s, 8));
    EXPECT_FALSE(table.cpuPercent(7, 90, 1, 1, 50ms, 8));  // within 0.1 s: kept
    const auto share = table.cpuPercent(7, 90, 1'000'000'000, 500'000'000, 15s, 8);
    ASSERT_TRUE(share);
    EXPECT_NEAR(*share, 10.0, 1e-9);
    // User time went down: only the system part counts.
    EXPECT_NEAR(*table.cpuPercent(7, 90, 0, 1'500'000'000, 25s, 8), 10.0, 1e-9);
    // Capped at cores x 100.
    EXPECT_EQ(table.cpuPercent(7, 90, 0, 1'500'000'000 + 95'000'000'000ull, 35s, 8), 800.0);
}

TEST(TelemetryLinux, CpuReadingsFollowTheProcessNotThePid)
{
    CpuSampleTable table;
    EXPECT_FALSE(table.cpuPercent(7, 90, 50'000'000'000ull, 0, 0s, 8));
    // The pid was reused by a process started later: its first reading, not a share against the old one.
    EXPECT_FALSE(table.cpuPercent(7, 5000, 1'000'000'000, 0, 10s, 8));
    EXPECT_NEAR(*table.cpuPercent(7, 5000, 2'000'000'000, 0, 20s, 8), 10.0, 1e-9);

    // Processes gone from a pass are forgotten.
    test::FixtureTree t;
    t.process(8, "a", 1, 1, 100, 10);
    t.process(9, "b", 1, 1, 100, 10);
    const auto roots = rootsOf(t);
    CpuSampleTable samples;
    samples.cpuPercent(4000, 1, 0, 0, 0s, 8);  // gone
    samples.cpuPercent(8, 99, 0, 0, 0s, 8);    // pid 8 of an earlier process
    topCPUProcesses(readProcessTable(roots), {}, samples, 1s, testInfo());
    samples.cpuPercent(8, 100, 0, 0, 2s, 8);
    samples.cpuPercent(9, 100, 0, 0, 2s, 8);
    EXPECT_EQ(samples.size(), 2u);
}

// The list holds every process that used the processor, not only applications: a plain command of the user burning
// a core is named by its executable and leads; kernel threads and idle processes are not listed.
TEST(TelemetryLinux, CpuListHasAppsThenEveryOtherProcess)
{
    test::FixtureTree t;
    t.process(1, "systemd", 100, 100, 1, 10);
    t.process(2, "kthreadd", 0, 0, 1, 0);
    t.process(50, "editor", 100, 0, 500, 10);
    t.process(77, "busy-loop", 0, 0, 600, 10, "/usr/bin/python3.11");
    t.process(78, "sleep", 5, 0, 600, 10, "/usr/bin/sleep");
    t.write("proc/loadavg", "0.52 0.58 0.59 1/467 12345\n");
    const auto roots = rootsOf(t);
    EXPECT_EQ(readLoadAverages(roots), (LoadAverages{0.52, 0.58, 0.59}));
    RunningApplication app;
    app.pid = 50;
    app.localizedName = "Editor";
    CpuSampleTable samples;
    auto first = topCPUProcesses(readProcessTable(roots), {app}, samples, 0s, testInfo());
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(test::englishOf(first[0].unavailableReason), "CPU data unavailable");
    t.process(1, "systemd", 200, 100, 1, 10);
    t.process(2, "kthreadd", 900, 0, 1, 0);
    t.process(50, "editor", 400, 0, 500, 10);
    t.process(77, "busy-loop", 900, 0, 600, 10, "/usr/bin/python3.11");
    auto second = topCPUProcesses(readProcessTable(roots), {app}, samples, 10s, testInfo());
    ASSERT_EQ(second.size(), 3u);
    EXPECT_EQ(second[0].pid, 77);
    EXPECT_EQ(second[0].name, "python3.11");
    EXPECT_NEAR(*second[0].value, 90.0, 1e-9);
    EXPECT_EQ(second[1].name, "Editor");
    EXPECT_NEAR(*second[1].value, 30.0, 1e-9);
    // Process 1 under its own name, a system daemon; there is no process 0 to list.
    EXPECT_EQ(second[2].pid, 1);
    EXPECT_EQ(second[2].name, "systemd");
    EXPECT_EQ(second[2].processType, ProcessType::systemDaemon);
    EXPECT_NEAR(*second[2].value, 10.0, 1e-9);
    for (const ProcessUsage& p : second) {
        EXPECT_NE(p.name, "launchd");
        EXPECT_NE(p.name, "kernel_task");
        EXPECT_NE(p.pid, 0);
    }
}

TEST(TelemetryLinux, ProcNetDevCountsEachInterfaceOnce)
{
    test::FixtureTree t;
    t.copyFixture("proc/net/dev", "net_dev");
    t.write("sys/class/net/lo/flags", "0x9\n");
    t.write("sys/class/net/eth0/flags", "0x1003\n");
    const auto totals = readInterfaceTotals(rootsOf(t));
    ASSERT_TRUE(totals);
    EXPECT_EQ(totals->received, 12345678901.0 + 1000);
    EXPECT_EQ(totals->sent, 5000.0 + 200);
    EXPECT_FALSE(readInterfaceTotals(rootsOf(test::FixtureTree())));
}

TEST(TelemetryLinux, ProcNetDevCountsPhysicalInterfacesOnly)
{
    const QByteArray dev =
        "Inter-|   Receive |  Transmit\n face |bytes packets errs drop fifo frame compressed multicast|bytes\n"
        "    lo: 900 1 0 0 0 0 0 0 900 1 0 0 0 0 0 0\n"
        "  eth0: 1000 1 0 0 0 0 0 0 100 1 0 0 0 0 0 0\n"
        " wlan0: 20 1 0 0 0 0 0 0 2 1 0 0 0 0 0 0\n"
        "   br0: 1000 1 0 0 0 0 0 0 100 1 0 0 0 0 0 0\n"
        " veth1: 700 1 0 0 0 0 0 0 70 1 0 0 0 0 0 0\n"
        "  tun0: 300 1 0 0 0 0 0 0 30 1 0 0 0 0 0 0\n";
    const QByteArray routeHeader =
        "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
    const QByteArray v6Unreachable =  // the kernel's rejecting default route on lo
        "00000000000000000000000000000000 00 00000000000000000000000000000000 00 00000000000000000000000000000000 "
        "ffffffff 00000001 00000000 00200200       lo\n";
    struct Case {
        const char* what;
        QStringList withDevice;
        QStringList bridgePorts;  // ports of br0
        QByteArray route;         // <proc>/net/route after its header
        QByteArray ipv6Route;
        double received;
        double sent;
    };
    for (
        const auto& c : {
            Case{"bridge, veth and tun left out", {"eth0", "wlan0"}, {"veth1"}, {}, {}, 1020, 102},
            Case{"no device link anywhere: all but loopback", {}, {}, {}, {}, 3020, 302},
            Case{"no device link: a bridge's ports are left out (their traffic is the bridge's or forwarded)",
                 {},
                 {"veth1"},
                 {},
                 v6Unreachable,
                 2320,
                 232},
            Case{"no device link: the IPv4 default route's interface only",
                 {},
                 {"veth1"},
                 "tun0\t00000000\t0100000A\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"
                 "br0\t0000A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n",
                 v6Unreachable,
                 300,
                 30},
            Case{
                "no device link: the IPv6 default route's interface only",
                {},
                {},
                "br0\t00000000\t00000000\t0000\t0\t0\t0\t00000000\t0\t0\t0\n",  // down: not a route
                "00000000000000000000000000000000 00 00000000000000000000000000000000 00 fe800000000000000000000000000001 "
                "00000400 00000001 00000000 00000003     eth0\n",
                1000,
                100},
        }) {
        test::FixtureTree t;
        t.write("proc/net/dev", dev);
        t.write("proc/net/route", routeHeader + c.route);
        t.write("proc/net/ipv6_route", c.ipv6Route);
        t.write("sys/class/net/lo/flags", "0x9\n");
        for (const char* name : {"eth0", "wlan0", "br0", "veth1", "tun0"})
            t.write("sys/class/net/" + QString::fromLatin1(name) + "/flags", "0x1003\n");
        for (const QString& name : c.withDevice) {
            t.mkdir("sys/devices/pci0000:00/" + name);
            t.symlink("sys/class/net/" + name + "/device", t.path("sys/devices/pci0000:00/" + name));
        }
        for (const QString& name : c.bridgePorts)
            t.symlink("sys/class/net/" + name + "/master", t.path("sys/class/net/br0"));
        const auto totals = readInterfaceTotals(rootsOf(t));
        ASSERT_TRUE(totals) << c.what;
        EXPECT_EQ(totals->received, c.received) << c.what;
        EXPECT_EQ(totals->sent, c.sent) << c.what;
    }
}

TEST(TelemetryLinux, NetworkRateStep)
{
    NetworkRateState state;
    const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    auto first = networkRateStep(state, InterfaceTotals{1000, 1000}, t0, 0s);
    EXPECT_EQ(first.downRateBytesPerSec, 0);
    EXPECT_FALSE(first.totalReceivedBytes);
    EXPECT_FALSE(first.peakDownRate);
    auto second = networkRateStep(state, InterfaceTotals{1'501'000, 1000}, t0, 15s);
    EXPECT_EQ(second.downRateBytesPerSec, 100'000);
    EXPECT_EQ(second.peakDownRate, 100'000);
    auto quick = networkRateStep(state, InterfaceTotals{1'501'100, 1000}, t0, 15s + 200ms);
    EXPECT_EQ(quick.downRateBytesPerSec, 100);  // divided by 1.0, not 0.2
    auto failed = networkRateStep(state, std::nullopt, t0, 30s);
    EXPECT_EQ(failed.downRateBytesPerSec, 0);
    EXPECT_FALSE(failed.totalReceivedBytes);
    EXPECT_FALSE(failed.peakDownRate);
    EXPECT_EQ(state.lastNetworkSample->receivedBytes, 1'501'100);  // kept
    EXPECT_EQ(state.peakDownRate, 100'000);
    auto reset = networkRateStep(state, InterfaceTotals{10, 10}, t0, 40s);
    EXPECT_EQ(reset.downRateBytesPerSec, 0);
    EXPECT_EQ(reset.peakDownRate, 100'000);  // never lowered
    EXPECT_EQ(state.lastNetworkSample->receivedBytes, 10);
}

TEST(TelemetryLinux, RunningAppsFromDesktopEntries)
{
    test::FixtureTree t;
    t.write("data/applications/org.example.Editor.desktop",
            "[Desktop Entry]\nType=Application\nName=Editor\nName[de]=Bearbeiter\nExec=/usr/bin/editor %F\n");
    t.write("data/applications/tray.desktop",
            "[Desktop Entry]\nType=Application\nName=Tray\nExec=\"/opt/my tray/tray\"\nNoDisplay=true\n");
    t.write("data/applications/hidden.desktop",
            "[Desktop Entry]\nType=Application\nName=Hidden\nExec=hiddenapp\nHidden=true\n");
    t.write("data/applications/other.desktop", "[Desktop Entry]\nType=Link\nName=Link\nExec=x\n");
    t.write("proc/stat", "cpu 1 2 3\nbtime 1700000000\n");
    const QString unit =
        "/user.slice/user-1000.slice/user@1000.service/app.slice/app-gnome-org.example.Editor-4242.scope";
    t.process(300, "editor", 0, 0, 5000, 10, "/usr/bin/editor-real", unit);
    t.process(200, "editor", 0, 0, 1000, 10, "/usr/bin/editor");
    t.process(400, "tray", 0, 0, 3000, 10, "/opt/my tray/tray",
              "/user.slice/user-1000.slice/user@1000.service/app.slice/app-gnome-tray-77.scope");
    t.process(401, "tray", 0, 0, 3000, 10, "/opt/my tray/tray");  // a hidden entry is not matched by name
    t.process(500, "hiddenapp", 0, 0, 3000, 10, "/usr/bin/hiddenapp");
    DesktopEntryCatalogue catalogue({t.path("data")});
    const auto entries = catalogue.entries();
    ASSERT_EQ(entries.size(), 2u);
    const auto roots = rootsOf(t);
    const auto apps = matchRunningApplications(readProcessTable(roots), entries, roots, testInfo(), "de_DE");
    ASSERT_EQ(apps.size(), 2u);
    EXPECT_EQ(apps[0].pid, 200);  // earliest process of the entry
    EXPECT_EQ(apps[0].bundleIdentifier, "org.example.Editor");
    EXPECT_EQ(apps[0].localizedName, "Bearbeiter");
    EXPECT_EQ(apps[0].launchDate, QDateTime::fromSecsSinceEpoch(1'700'000'010, Qt::UTC));
    EXPECT_EQ(apps[1].activationPolicy, RunningApplication::ActivationPolicy::accessory);

    // The workspace says the same: the menu entry is regular, the NoDisplay one runs in the background.
    LiveTelemetryConfig config = LiveTelemetryConfig::system();
    config.roots = roots;
    config.info = testInfo();
    config.dataFolders = {t.path("data")};
    DesktopWorkspace workspace(config);
    const auto running = workspace.runningApplications();
    ASSERT_EQ(running.size(), 2u);
    EXPECT_EQ(running[0].bundleIdentifier, "org.example.Editor");
    EXPECT_EQ(running[0].activationPolicy, WorkspaceActivationPolicy::regular);
    EXPECT_EQ(running[1].activationPolicy, WorkspaceActivationPolicy::background);

    const auto records = collectRunningApps(apps, QDateTime::currentDateTimeUtc());
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].name, "Tray");  // launched later, listed first
    EXPECT_FALSE(records[0].isActive);
}

TEST(TelemetryLinux, ScriptsAndTerminalProgramsAreNotApplications)
{
    test::FixtureTree t;
    t.write("data/applications/python3.11.desktop",
            "[Desktop Entry]\nType=Application\nName=Python (v3.11)\nExec=/usr/bin/python3.11\nTerminal=true\n");
    t.write("data/applications/htop.desktop",
            "[Desktop Entry]\nType=Application\nName=Htop\nExec=htop\nTerminal=true\n");
    t.write("data/applications/tool.desktop",
            "[Desktop Entry]\nType=Application\nName=Tool\nExec=python3 /usr/share/tool/tool.py\n");
    t.write("data/applications/shell.desktop",
            "[Desktop Entry]\nType=Application\nName=Shell Thing\nExec=sh -c thing\n");
    t.write("proc/stat", "btime 1700000000\n");
    t.process(100, "python3", 0, 0, 10, 10, "/usr/bin/python3.11", {}, QByteArray("python3\0script.py\0", 18));
    t.process(101, "htop", 0, 0, 10, 10, "/usr/bin/htop");
    t.process(102, "sh", 0, 0, 10, 10, "/usr/bin/dash", {}, QByteArray("sh\0-c\0x\0", 8));
    DesktopEntryCatalogue catalogue({t.path("data")});
    const auto roots = rootsOf(t);
    EXPECT_TRUE(matchRunningApplications(readProcessTable(roots), catalogue.entries(), roots, testInfo(), {}).empty());

    // Started as an application (its own unit), a Python program is one.
    t.process(103, "python3", 0, 0, 20, 10, "/usr/bin/python3.11", "/app.slice/app-gnome-tool-9.scope");
    const auto apps = matchRunningApplications(readProcessTable(roots), catalogue.entries(), roots, testInfo(), {});
    ASSERT_EQ(apps.size(), 1u);
    EXPECT_EQ(apps[0].localizedName, "Tool");
    EXPECT_EQ(apps[0].pid, 103);
    EXPECT_EQ(apps[0].activationPolicy, RunningApplication::ActivationPolicy::regular);

    // A terminal program started in a unit of its own is matched, but runs in the background.
    t.process(104, "htop", 0, 0, 30, 10, "/usr/bin/htop", "/app.slice/app-gnome-htop-5.scope");
    const auto withTerminal =
        matchRunningApplications(readProcessTable(roots), catalogue.entries(), roots, testInfo(), {});
    ASSERT_EQ(withTerminal.size(), 2u);
    for (const RunningApplication& app : withTerminal) {
        SCOPED_TRACE(app.bundleIdentifier.value_or(QString()).toStdString());
        EXPECT_EQ(app.activationPolicy, app.bundleIdentifier == QStringLiteral("htop")
                                            ? RunningApplication::ActivationPolicy::accessory
                                            : RunningApplication::ActivationPolicy::regular);
    }
}

TEST(TelemetryLinux, ApplicationUsageSumsAllItsProcesses)
{
    test::FixtureTree t;
    t.write("data/applications/browser.desktop",
            "[Desktop Entry]\nType=Application\nName=Browser\nExec=/usr/bin/browser %u\n");
    t.write("proc/stat", "btime 1700000000\n");
    t.process(10, "browser", 100, 0, 100, 1024, "/usr/bin/browser");  // 4 MB
    t.process(11, "browser", 200, 0, 150, 512, "/usr/bin/browser");   // 2 MB
    t.process(12, "Web Content", 300, 0, 160, 256, "/usr/lib/browser/x",
              "/app.slice/app-gnome-browser-3.scope");         // 1 MB
    t.process(13, "other", 0, 0, 10, 2048, "/usr/bin/other");  // 8 MB
    DesktopEntryCatalogue catalogue({t.path("data")});
    const auto roots = rootsOf(t);
    auto table = readProcessTable(roots);
    const auto apps = matchRunningApplications(table, catalogue.entries(), roots, testInfo(), {});
    ASSERT_EQ(apps.size(), 1u);
    EXPECT_EQ(apps[0].pid, 10);

    const auto memory = topMemoryProcesses(table, apps, testInfo(), 50);
    ASSERT_EQ(memory.size(), 2u);
    EXPECT_EQ(memory[0].name, "other");
    EXPECT_EQ(memory[1].name, "Browser");
    EXPECT_NEAR(*memory[1].value, 7.0, 1e-9);

    CpuSampleTable samples;
    topCPUProcesses(table, apps, samples, 0s, testInfo());
    t.process(10, "browser", 200, 0, 100, 1024, "/usr/bin/browser");
    t.process(11, "browser", 400, 0, 150, 512, "/usr/bin/browser");
    t.process(12, "Web Content", 600, 0, 160, 256, "/usr/lib/browser/x", "/app.slice/app-gnome-browser-3.scope");
    table = readProcessTable(roots);
    const auto cpu = topCPUProcesses(table, apps, samples, 10s, testInfo());
    ASSERT_FALSE(cpu.empty());
    EXPECT_EQ(cpu[0].name, "Browser");
    EXPECT_NEAR(*cpu[0].value, 60.0, 1e-9);  // (1 + 2 + 3 s) over 10 s
}

TEST(TelemetryLinux, DesktopIdFromUnitNames)
{
    const std::set<QString> ids{"org.example.Editor", "firefox", "foo-bar"};
    EXPECT_EQ(desktopIdFromUnit("app-gnome-org.example.Editor-4242.scope", ids), "org.example.Editor");
    EXPECT_EQ(desktopIdFromUnit("app-gnome-firefox@abc.service", ids), "firefox");
    EXPECT_EQ(desktopIdFromUnit("app-kde-foo\\x2dbar-12.scope", ids), "foo-bar");
    EXPECT_FALSE(desktopIdFromUnit("session-3.scope", ids));
    EXPECT_FALSE(desktopIdFromUnit("app-gnome-unknown-1.scope", ids));
    EXPECT_EQ(tokenizeCommandLine("\"/opt/my tray/tray\" --x \"a\\\"b\""),
              (QStringList{"/opt/my tray/tray", "--x", "a\"b"}));
}

TEST(TelemetryLinux, DesktopFifoDoesNotHang)
{
    test::FixtureTree t;
    t.mkdir("data/applications");
    ASSERT_EQ(::mkfifo(QFile::encodeName(t.path("data/applications/fifo.desktop")).constData(), 0600), 0);
    DesktopEntryCatalogue catalogue({t.path("data")});
    EXPECT_TRUE(catalogue.entries().empty());
}

TEST(TelemetryLinux, ThermalSensorsFromHwmon)
{
    test::FixtureTree t;
    t.write("proc/cpuinfo", "processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Core(TM) i7-8565U\n");
    t.write("sys/class/hwmon/hwmon0/name", "coretemp\n");
    t.write("sys/class/hwmon/hwmon0/temp1_input", "45000\n");
    t.write("sys/class/hwmon/hwmon0/temp1_label", "Package id 0\n");
    t.write("sys/class/hwmon/hwmon0/temp2_input", "150000\n");  // implausible
    t.write("sys/class/hwmon/hwmon1/name", "coretemp\n");
    t.write("sys/class/hwmon/hwmon1/temp3_input", "82000\n");
    t.write("sys/class/hwmon/hwmon2/name", "amdgpu\n");
    t.write("sys/class/hwmon/hwmon2/temp1_input", "99000\n");
    t.write("sys/class/hwmon/hwmon2/device/power/runtime_status", "suspended\n");
    t.write("sys/class/thermal/thermal_zone0/type", "acpitz\n");
    t.write("sys/class/thermal/thermal_zone0/temp", "30000\n");
    LinuxThermalMonitor monitor(rootsOf(t));
    EXPECT_EQ(monitor.processorName(), "Intel Core i7-8565U");
    const auto reading = monitor.readTelemetry();
    ASSERT_TRUE(reading.isAvailable);
    ASSERT_EQ(reading.sensors.size(), 2u);
    EXPECT_EQ(reading.sensors[0].id, "coretemp/temp1");
    EXPECT_EQ(reading.sensors[0].name, "Package id 0");
    EXPECT_EQ(reading.sensors[1].id, "coretemp#2/temp3");
    EXPECT_EQ(reading.sensors[1].name, "coretemp");
    EXPECT_EQ(reading.chipInfo, "Intel Core i7-8565U");
    const auto energy = energyFromThermal(reading);
    EXPECT_EQ(energy.detail.english(), "Some components running warm but within safe limits.");

    test::FixtureTree zones;
    zones.write("sys/class/thermal/thermal_zone0/type", "acpitz\n");
    zones.write("sys/class/thermal/thermal_zone0/temp", "30000\n");
    const auto zoneReading = LinuxThermalMonitor(rootsOf(zones)).readTelemetry();
    ASSERT_EQ(zoneReading.sensors.size(), 1u);
    EXPECT_EQ(zoneReading.sensors[0].id, "acpitz/temp1");

    ThermalTelemetry none;
    none.unavailableReason = QStringLiteral("No temperature sensors found.");
    const auto noEnergy = energyFromThermal(none);
    EXPECT_FALSE(noEnergy.isAvailable);
    EXPECT_FALSE(noEnergy.thermalData);
    EXPECT_EQ(noEnergy.detail.english(), "Temperature sensors unavailable.");
}

// Without a readable sensor the reading is estimated, never unavailable: the energy domain always has a value.
TEST(TelemetryLinux, ThermalEstimateWithoutSensors)
{
    struct Case {
        const char* name;
        std::function<void(const test::FixtureTree&)> setUp;
        double celsius;
    };
    const auto processorCooling = [](const test::FixtureTree& t, const char* current, const char* highest) {
        t.write("sys/class/thermal/cooling_device0/type", "Fan\n");
        t.write("sys/class/thermal/cooling_device0/cur_state", "3\n");
        t.write("sys/class/thermal/cooling_device0/max_state", "3\n");
        t.write("sys/class/thermal/cooling_device1/type", "Processor\n");
        t.write("sys/class/thermal/cooling_device1/cur_state", current);
        t.write("sys/class/thermal/cooling_device1/max_state", highest);
    };
    const Case cases[] = {
        {"idle", [](const test::FixtureTree& t) { t.write("proc/loadavg", "0.40 0.30 0.20 1/300 42\n"); }, 45.0},
        {"a full load on all cores",
         [](const test::FixtureTree& t) { t.write("proc/loadavg", "4.00 3.0 2.0 1/300 42\n"); }, 65.0},
        {"nothing readable", [](const test::FixtureTree&) {}, 45.0},
        {"an empty hwmon folder", [](const test::FixtureTree& t) { t.mkdir("sys/class/hwmon"); }, 45.0},
        {"the processor throttled by the thermal framework",
         [&](const test::FixtureTree& t) { processorCooling(t, "2\n", "10\n"); }, 85.0},
        {"the processor at its slowest", [&](const test::FixtureTree& t) { processorCooling(t, "10\n", "10\n"); },
         100.0},
        {"a fan running does not count", [&](const test::FixtureTree& t) { processorCooling(t, "0\n", "10\n"); }, 45.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::FixtureTree t;
        t.write("proc/cpuinfo",
                "processor\t: 0\nvendor_id\t: AuthenticAMD\nmodel name\t: AMD Ryzen 7 5800X 8-Core Processor\n");
        c.setUp(t);
        const LinuxThermalMonitor monitor(rootsOf(t), 4);
        const auto reading = monitor.readTelemetry();
        ASSERT_TRUE(reading.isAvailable);
        ASSERT_EQ(reading.sensors.size(), 1u);
        EXPECT_EQ(reading.sensors[0].id, "system_thermal");
        EXPECT_EQ(reading.sensors[0].temperature, c.celsius);
        EXPECT_EQ(reading.chipInfo, "AMD Ryzen 7 5800X 8-Core Processor (estimated from thermal state)");
        EXPECT_TRUE(reading.isEstimated());  // a stand-in for the state: no temperature was measured
        EXPECT_FALSE(reading.unavailableReason);
        const auto energy = energyFromThermal(reading);
        EXPECT_TRUE(energy.isAvailable);
        EXPECT_TRUE(energy.thermalData);
    }

    // A throttle count that rises between two readings means the processor was slowed for heat.
    test::FixtureTree t;
    t.write("sys/devices/system/cpu/cpu0/thermal_throttle/core_throttle_count", "5\n");
    t.write("sys/devices/system/cpu/cpu0/thermal_throttle/package_throttle_count", "7\n");
    const LinuxThermalMonitor monitor(rootsOf(t), 4);
    EXPECT_EQ(monitor.estimatedThermalState(), ProcessThermalState::nominal);
    EXPECT_EQ(monitor.estimatedThermalState(), ProcessThermalState::nominal);
    t.write("sys/devices/system/cpu/cpu0/thermal_throttle/package_throttle_count", "9\n");
    EXPECT_EQ(monitor.estimatedThermalState(), ProcessThermalState::serious);
    EXPECT_EQ(monitor.estimatedThermalState(), ProcessThermalState::nominal);
}

TEST(TelemetryLinux, BatteryFromPowerSupply)
{
    test::FixtureTree t;
    t.write("sys/class/power_supply/AC/type", "Mains\n");
    t.write("sys/class/power_supply/AC/online", "1\n");
    t.write("sys/class/power_supply/hidpp_battery_0/type", "Battery\n");
    t.write("sys/class/power_supply/hidpp_battery_0/scope", "Device\n");
    t.write("sys/class/power_supply/BAT0/type", "Battery\n");
    t.write("sys/class/power_supply/BAT0/capacity", "76\n");
    t.write("sys/class/power_supply/BAT0/status", "Discharging\n");
    t.write("sys/class/power_supply/BAT0/energy_now", "30000000\n");
    t.write("sys/class/power_supply/BAT0/power_now", "10000000\n");
    t.write("sys/class/power_supply/BAT0/energy_full", "45000000\n");
    t.write("sys/class/power_supply/BAT0/energy_full_design", "50000000\n");
    t.write("sys/class/power_supply/BAT0/cycle_count", "0\n");
    const auto b = collectBattery(rootsOf(t));
    EXPECT_TRUE(b.isAvailable);
    EXPECT_EQ(b.currentCapacity, 76);
    // The record's capacities are the battery's own, in the unit it names (not the percentage scale).
    EXPECT_EQ(b.maxCapacity, 45000);
    EXPECT_EQ(b.capacityUnit, "mWh");
    EXPECT_TRUE(b.isPluggedIn);
    EXPECT_FALSE(b.isCharging);
    EXPECT_EQ(b.timeToEmpty, 180);
    EXPECT_FALSE(b.timeToFull);
    EXPECT_FALSE(b.cycleCount);
    EXPECT_EQ(b.designCapacity, 50000);
    EXPECT_EQ(b.healthPercentage, 90);
    // Energy capacities are mWh, and the draw is what power_now measures.
    const auto reading = readPowerSupply(rootsOf(t));
    ASSERT_TRUE(reading.registry);
    EXPECT_EQ(reading.registry->value("CapacityUnit").toString(), "mWh");
    EXPECT_DOUBLE_EQ(reading.registry->value("PowerDrawWatts").toDouble(), 10.0);

    t.write("sys/class/power_supply/BAT0/power_now", "0\n");  // no estimate
    EXPECT_FALSE(collectBattery(rootsOf(t)).timeToEmpty);

    // The charge family: mAh, and the draw from current x voltage.
    test::FixtureTree c;
    c.write("sys/class/power_supply/BAT1/type", "Battery\n");
    c.write("sys/class/power_supply/BAT1/status", "Charging\n");
    c.write("sys/class/power_supply/BAT1/charge_full", "4000000\n");
    c.write("sys/class/power_supply/BAT1/charge_full_design", "5000000\n");
    c.write("sys/class/power_supply/BAT1/current_now", "2000000\n");
    c.write("sys/class/power_supply/BAT1/voltage_now", "12000000\n");
    const auto charge = readPowerSupply(rootsOf(c));
    ASSERT_TRUE(charge.registry);
    EXPECT_EQ(charge.registry->value("CapacityUnit").toString(), "mAh");
    EXPECT_EQ(charge.registry->value("DesignCapacity").toLongLong(), 5000);
    EXPECT_DOUBLE_EQ(charge.registry->value("PowerDrawWatts").toDouble(), 24.0);
    const auto chargeBattery = collectBattery(rootsOf(c));
    EXPECT_EQ(chargeBattery.maxCapacity, 4000);
    EXPECT_EQ(chargeBattery.designCapacity, 5000);
    EXPECT_EQ(chargeBattery.capacityUnit, "mAh");

    // No capacity files: neither capacity nor unit (the percentage scale is no capacity).
    test::FixtureTree bare;
    bare.write("sys/class/power_supply/BAT0/type", "Battery\n");
    bare.write("sys/class/power_supply/BAT0/capacity", "50\n");
    const auto unknown = collectBattery(rootsOf(bare));
    EXPECT_TRUE(unknown.isAvailable);
    EXPECT_FALSE(unknown.maxCapacity);
    EXPECT_FALSE(unknown.capacityUnit);

    const auto none = collectBattery(rootsOf(test::FixtureTree()));
    EXPECT_FALSE(none.isAvailable);
    EXPECT_EQ(test::englishOf(none.unavailableReason), "No battery detected");
}

TEST(TelemetryLinux, StartupItems)
{
    EXPECT_EQ(displayNameFromLabel("com.example.sync.agent"), "sync agent");
    EXPECT_EQ(displayNameFromLabel("com.example.agent"), "agent");
    EXPECT_EQ(displayNameFromLabel("example.agent"), "example.agent");
    EXPECT_EQ(displayNameFromLabel("a..b"), "a..b");

    test::FixtureTree t;
    t.write("config/autostart/tool.desktop",
            "[Desktop Entry]\nType=Application\nName=Tool\nName[de]=Werkzeug\nExec=/usr/bin/tool --bg\n");
    t.write("config/autostart/off.desktop", "[Desktop Entry]\nName=Off\nExec=off\nX-GNOME-Autostart-enabled=false\n");
    t.write("xdg/autostart/tool.desktop", "[Desktop Entry]\nName=Machine Tool\nExec=/usr/bin/other\n");
    t.write("xdg/autostart/hidden.desktop", "[Desktop Entry]\nName=H\nExec=h\nHidden=true\n");
    t.write("units/com.example.sync.agent.service", "[Service]\nExecStart=-/usr/libexec/sync --daemon\n");
    t.symlink("config/systemd/user/default.target.wants/com.example.sync.agent.service",
              t.path("units/com.example.sync.agent.service"));
    t.symlink("config/systemd/user/com.example.sync.agent.service", "/dev/null");
    t.write("etc/systemd/user/default.target.wants/plain.service", "[Service]\nExecStart=/bin/plain\n");
    // One unit wanted by two targets and by both the user's and the machine's folders: one item.
    t.symlink("config/systemd/user/graphical-session.target.wants/com.example.sync.agent.service",
              t.path("units/com.example.sync.agent.service"));
    t.symlink("etc/systemd/user/default.target.wants/com.example.sync.agent.service",
              t.path("units/com.example.sync.agent.service"));
    // Entries this desktop does not start are not startup items.
    t.write("xdg/autostart/kde-only.desktop", "[Desktop Entry]\nName=K\nExec=k\nOnlyShowIn=KDE;\n");
    t.write("xdg/autostart/not-gnome.desktop", "[Desktop Entry]\nName=N\nExec=n\nNotShowIn=XFCE;GNOME;\n");
    t.write("xdg/autostart/gnome-only.desktop", "[Desktop Entry]\nName=G\nExec=g\nOnlyShowIn=GNOME;\n");
    // Systemd's own units are no startup items, and an enabled one the user masked is not enabled.
    t.write("units/systemd-exit.service", "[Service]\nExecStart=/bin/true\n");
    t.symlink("etc/systemd/user/exit.target.wants/systemd-exit.service", t.path("units/systemd-exit.service"));
    t.write("units/com.example.backup.service", "[Service]\nExecStart=/usr/bin/backup\n");
    t.symlink("etc/systemd/user/default.target.wants/com.example.backup.service",
              t.path("units/com.example.backup.service"));
    const auto s = collectStartupItems(
        {t.path("config"), {t.path("xdg")}, t.path("etc/systemd/user"), {"ubuntu", "GNOME"}, QStringLiteral("de_DE")});
    ASSERT_TRUE(s.isAvailable);
    QStringList names;
    for (const auto& item : s.items) names << item.name;
    ASSERT_EQ(names, (QStringList{"Off", "Werkzeug", "G", "H", "backup", "plain"}));
    EXPECT_FALSE(s.items[0].isEnabled);
    EXPECT_EQ(s.items[1].path, "/usr/bin/tool");  // the user file hides the machine one
    EXPECT_EQ(s.items[1].source, StartupItem::StartupSource::loginItem);
    EXPECT_FALSE(s.items[3].isEnabled);
    EXPECT_EQ(s.items[4].bundleIdentifier, "com.example.backup");
    EXPECT_EQ(s.items[4].path, "/usr/bin/backup");
    EXPECT_EQ(s.items[4].source, StartupItem::StartupSource::launchAgent);
    EXPECT_TRUE(s.items[4].isEnabled);
    EXPECT_EQ(s.items[5].path, "/bin/plain");
    EXPECT_TRUE(s.items[5].isEnabled);

    StartupFolders nowhere;
    nowhere.configHome = t.path("nothing");
    nowhere.systemUnitFolder = t.path("nothing2");
    const auto empty = collectStartupItems(nowhere);
    EXPECT_TRUE(empty.isAvailable);
    EXPECT_EQ(test::englishOf(empty.unavailableReason), "No user-accessible startup items found");

    // Folders that exist but cannot be listed (a regular file where a folder should be: unreadable even as
    // root) with nothing found elsewhere.
    test::FixtureTree broken;
    broken.write("config/autostart", "not a folder");
    broken.write("config/systemd/user", "not a folder");
    StartupFolders notFolders;
    notFolders.configHome = broken.path("config");
    notFolders.systemUnitFolder = broken.path("nothing");
    const auto unreadable = collectStartupItems(notFolders);
    EXPECT_FALSE(unreadable.isAvailable);
    EXPECT_EQ(test::englishOf(unreadable.unavailableReason), "Startup items could not be read.");
}

TEST(TelemetryLinux, VolumeSizeOfExistingAndMissingFolders)
{
    test::FixtureTree t;
    DiskTelemetry disk;
    setVolumeFigures(disk, readVolumeSpace(t.path()));
    EXPECT_GT(disk.totalBytes, 0);
    EXPECT_GE(disk.totalBytes, disk.freeBytes);
    ASSERT_TRUE(disk.usedBytes);
    EXPECT_FALSE(disk.unavailableReason);
    EXPECT_FALSE(readVolumeSpace(t.path("missing")));
    setVolumeFigures(disk, std::nullopt);
    EXPECT_EQ(disk.totalBytes, 0);
    EXPECT_FALSE(disk.usedBytes);
    EXPECT_EQ(test::englishOf(disk.unavailableReason), "Home volume size unavailable.");
}
