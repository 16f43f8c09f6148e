#include "monitoring/config/monitoring_sources.h"

#include <limits>

namespace tc {

ProfileSource::~ProfileSource() = default;
NetworkCountsSource::~NetworkCountsSource() = default;

MonitorContext currentMonitorContext(const NetworkCountsSource* network)
{
    MonitorContext context{0, 0, 0, 0};
    if (!network) return context;
    const std::vector<qint64> talkers = network->topTalkerConnectionCounts();
    qint64 sum = 0;
    for (qint64 n : talkers) {
        if (__builtin_add_overflow(sum, n, &sum))
            sum = n > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    }
    context.connections = sum;
    context.destinations = network->destinationCount();
    context.lanDevices = network->lanDeviceCount();
    context.networkApps = qint64(talkers.size());
    return context;
}

}  // namespace tc
