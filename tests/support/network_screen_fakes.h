#pragma once

#include "ui/screens/network/network_services.h"

namespace tc {

// Data set by hand: no loop ever runs; the calls are counted.
class FixedNetworkSource final : public NetworkScreenSource {
    Q_OBJECT
public:
    using NetworkScreenSource::NetworkScreenSource;
    const NetworkConnectionData& connectionData() const override { return connections_; }
    const LANDiscoveryData& lanData() const override { return lan_; }
    bool isLoadingConnections() const override { return loading_; }
    bool isScanningLAN() const override { return scanning_; }
    qint64 refreshCount() const override { return refreshCount_; }
    BaselineStatuses baseline() const override { return baseline_; }
    void startRefresh(double intervalSeconds) override;
    void stopRefresh() override;
    void scanLAN() override { ++scanRequests; }
    void cancelLANScan() override { ++cancelRequests; }

    // Each replaces its value and emits changed().
    void setConnectionData(NetworkConnectionData data);
    void setLanData(LANDiscoveryData data);
    void setLoading(bool loadingConnections, bool scanningLAN);
    void setRefreshCount(qint64 count);
    void setBaseline(BaselineStatuses baseline);

    int startRequests = 0;
    int stopRequests = 0;
    int scanRequests = 0;
    int cancelRequests = 0;
    double lastInterval = 0;
    bool running = false;

private:
    NetworkConnectionData connections_;
    LANDiscoveryData lan_;
    bool loading_ = false;
    bool scanning_ = false;
    qint64 refreshCount_ = 0;
    BaselineStatuses baseline_;
};

}  // namespace tc
