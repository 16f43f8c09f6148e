#include "cleanup/engine/scan_gate.h"

namespace tc {

ScanGate::ScanGate(const QString& queueLabel) : queue_(std::make_shared<SerialQueue>(queueLabel, QoS::defaultQoS)) {}

bool ScanGate::tryBegin()
{
    return queue_->sync([this] {
        if (isScanning_) return false;
        isScanning_ = true;
        shouldCancel_.store(false);
        return true;
    });
}

void ScanGate::end()
{
    queue_->sync([this] {
        isScanning_ = false;
        shouldCancel_.store(false);
    });
}

void ScanGate::cancel()
{
    queue_->sync([this] { shouldCancel_.store(true); });
}

bool ScanGate::isScanning() const
{
    return queue_->sync([this] { return isScanning_; });
}

}  // namespace tc
