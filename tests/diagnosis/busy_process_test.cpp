// A real busy process of the user, a plain command with no desktop entry, is named where the processor's consumers
// are named: the collector's list (what Performance lists) and the CPU report (what Overview and Insights say).

#include "core/l10n.h"
#include "diagnosis/engine/diagnostics_engine.h"
#include "telemetry/live_telemetry_provider.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tc {
namespace {

std::optional<CPUTelemetry> cpuOfPass(LiveTelemetryProvider& provider)
{
    auto handle = spawn(provider.fetchSnapshots());
    if (!test::pumpUntil([&] { return handle.isDone(); }, 20000)) return std::nullopt;
    const std::optional<std::vector<TelemetrySnapshot>> pass = handle.result();
    if (!pass) return std::nullopt;
    for (const TelemetrySnapshot& s : *pass)
        if (const auto* cpu = std::get_if<CPUTelemetry>(&s)) return *cpu;
    return std::nullopt;
}

// A child that burns a core until the guard ends it, however the test ends.
struct BusyChild {
    pid_t pid = ::fork();
    BusyChild()
    {
        if (pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives the test program, however that ends
            [[maybe_unused]] volatile unsigned long spins = 0;
            for (unsigned long n = 0;; ++n) spins = n;
        }
    }
    ~BusyChild()
    {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

TEST(BusyProcess, ABusyChildIsTheConsumerEveryScreenNames)
{
    BusyChild busy;
    const pid_t child = busy.pid;
    ASSERT_GT(child, 0);
    LiveTelemetryConfig config = LiveTelemetryConfig::system();
    config.cpuSamples = std::make_shared<CpuSampleTable>();
    LiveTelemetryProvider provider(config);
    std::optional<CPUTelemetry> cpu;
    std::optional<ProcessUsage> listed;
    // Within two passes: the first reads the child's times, the second has its share.
    for (int pass = 0; pass < 2 && !listed; ++pass) {
        if (pass > 0) test::pumpFor(1000);
        cpu = cpuOfPass(provider);
        ASSERT_TRUE(cpu.has_value());
        for (const ProcessUsage& p : cpu->topProcesses)
            if (p.pid == child) listed = p;
    }

    ASSERT_TRUE(listed.has_value()) << "the busy child is not listed";
    // Named by its executable (this test program), with the share of a core it burned.
    char exe[4096] = {};
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    EXPECT_EQ(listed->name, QString::fromLocal8Bit(exe, int(n)).section(QLatin1Char('/'), -1));
    ASSERT_TRUE(listed->value.has_value());
    EXPECT_GT(*listed->value, 20.0);
    // Heaviest first: no process above it used more (the machine may run other busy work of its own).
    const ProcessUsage& top = cpu->topProcesses.front();
    EXPECT_GE(*top.value, *listed->value);

    // The report names the consumer Performance lists first, in its figure and in its judgement.
    const DomainReport report = DiagnosticsEngine().cpuReport(*cpu, QDateTime::currentDateTimeUtc());
    bool named = false;
    for (const Metric& m : report.metrics)
        if (m.title == L10n::string(QStringLiteral("diag.cpu.topConsumer"))) named = m.value == top.name;
    EXPECT_TRUE(named);
    ASSERT_TRUE(report.diagnostic.interpretation.has_value());
    EXPECT_TRUE(report.diagnostic.interpretation->startsWith(top.name)) << report.diagnostic.interpretation->toStdString();
}

}  // namespace
}  // namespace tc
