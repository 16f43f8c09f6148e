#include "tests/support/network_screen_fakes.h"

namespace tc {

void FixedNetworkSource::startRefresh(double intervalSeconds)
{
    ++startRequests;
    lastInterval = intervalSeconds;
    running = true;
}

void FixedNetworkSource::stopRefresh()
{
    ++stopRequests;
    running = false;
}

void FixedNetworkSource::setConnectionData(NetworkConnectionData data)
{
    connections_ = std::move(data);
    emit changed();
}

void FixedNetworkSource::setLanData(LANDiscoveryData data)
{
    lan_ = std::move(data);
    emit changed();
}

void FixedNetworkSource::setLoading(bool loadingConnections, bool scanningLAN)
{
    loading_ = loadingConnections;
    scanning_ = scanningLAN;
    emit changed();
}

void FixedNetworkSource::setRefreshCount(qint64 count)
{
    refreshCount_ = count;
    emit changed();
}

void FixedNetworkSource::setBaseline(BaselineStatuses baseline)
{
    baseline_ = baseline;
    emit changed();
}

}  // namespace tc
