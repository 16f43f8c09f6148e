#pragma once

#include "compatibility/measurement_worker.h"
#include "platform/clock.h"
#include "tests/support/manual_clock.h"

#include <QCoreApplication>

#include <functional>
#include <vector>

namespace tc::test {

// Scripted readings of one process. Call k of cpuTimeNanoseconds (k = 0 is the baseline) answers cpu(k); the
// uptime advances one second per CPU reading; footprint call k (from 0) answers footprint(k) while the process
// lives.
class FakeMeasurement final : public MeasurementSystem {
public:
    qint32 pid = 4242;
    int lifetime = 1000;  // footprint readings that succeed
    std::function<std::optional<quint64>(int)> footprint = [](int k) { return quint64(1 + k) * 1073741824ull; };
    std::function<std::optional<quint64>(int)> cpu = [](int k) { return quint64(k) * 500000000ull; };  // 50 %
    std::function<int(int)> thermal = [](int) { return 0; };
    std::optional<quint64> swap = 536870912ull;  // 0.5 GB
    int footprintCalls = 0;
    int cpuCalls = 0;
    int thermalCalls = 0;

    std::optional<quint64> physicalFootprintBytes(qint32 p) override
    {
        const int k = footprintCalls++;
        if (p != pid || k >= lifetime) return std::nullopt;
        return footprint(k);
    }
    std::optional<quint64> cpuTimeNanoseconds(qint32 p) override
    {
        const int k = cpuCalls++;
        if (p != pid) return std::nullopt;
        return cpu(k);
    }
    quint64 uptimeNanoseconds() override { return quint64(cpuCalls) * 1000000000ull; }
    int thermalState() override { return thermal(thermalCalls++); }
    std::optional<quint64> swapUsedBytes() override { return swap; }
};

// Drives a task that sleeps on `clock` until `done()` holds (at most `seconds` simulated seconds).
inline bool driveClock(ManualClock& clock, const std::function<bool()>& done, int seconds = 200)
{
    for (int i = 0; i < seconds && !done(); ++i) {
        QCoreApplication::processEvents();
        clock.advance(std::chrono::milliseconds(1000));
        QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    return done();
}

}  // namespace tc::test
