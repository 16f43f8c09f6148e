#pragma once

// Screen data and writes set and run by hand, for screen tests and screenshots.

#include "ui/screens/common/screen_environment.h"

#include <functional>
#include <vector>

namespace tc {

// Data set by hand; requests are counted, not answered.
class FixedScreenData final : public ScreenData {
    Q_OBJECT
public:
    using ScreenData::ScreenData;
    const std::vector<DomainReport>& reports() const override { return reports_; }
    const dashboard::SnapshotMap& snapshots() const override { return snapshots_; }
    const StorageScanState& scanState() const override { return scanState_; }
    bool isScanningWorkflows() const override
    {
        return std::holds_alternative<StorageScanState::Scanning>(scanState_.value());
    }
    void requestRefresh() override { ++refreshRequests; }
    void requestWorkflowScan(bool force) override { scanRequests.push_back(force); }
    // Both replace the data and emit changed().
    void setReports(std::vector<DomainReport> reports);
    void setSnapshots(dashboard::SnapshotMap snapshots);
    // Replaces the scan state and emits scanChanged().
    void setScanState(StorageScanState state);

    int refreshRequests = 0;
    std::vector<bool> scanRequests;  // the `force` of every requestWorkflowScan()

private:
    std::vector<DomainReport> reports_;
    dashboard::SnapshotMap snapshots_;
    StorageScanState scanState_;
};

// Keeps the writes until flush() runs them (on the calling thread).
class ManualScreenWriter final : public ScreenWriter {
public:
    void write(std::function<void()> work) override { pending_.push_back(std::move(work)); }
    std::size_t pendingCount() const { return pending_.size(); }
    void flush();

private:
    std::vector<std::function<void()>> pending_;
};

}  // namespace tc
