#pragma once

// The storage screens' sources set by hand, for screen tests and screenshots.

#include "ui/screens/storage/storage_hub_view.h"
#include "ui/screens/storage/storage_services.h"
#include "ui/screens/storage/storage_settings_services.h"

#include <QString>

#include <optional>

namespace tc {

// Set by hand; counts the scans asked for.
class FixedWorkflowScan final : public WorkflowScanSource {
    Q_OBJECT
public:
    using WorkflowScanSource::WorkflowScanSource;
    bool scanning = false;
    bool needsScan = false;
    bool refining = false;
    std::optional<QString> statusText;
    std::optional<QString> ageText;
    int scansStarted = 0;
    int scansCancelled = 0;

    bool isScanningWorkflows() const override { return scanning; }
    bool needsWorkflowScan() const override { return needsScan; }
    bool isRefining() const override { return refining; }
    std::optional<QString> scanStatusText() const override { return statusText; }
    std::optional<QString> lastScanAgeText() const override { return ageText; }
    void startWorkflowScan(bool) override { ++scansStarted; }
    void cancelWorkflowScan() override { ++scansCancelled; }
    void publish() { emit changed(); }
};

// Set by hand: a clear drops the snapshot and logs as the store does.
class FixedCachedSnapshot final : public CachedSnapshotSource {
    Q_OBJECT
public:
    using CachedSnapshotSource::CachedSnapshotSource;
    std::optional<WorkflowSnapshot> snapshot;
    TesmirLogger* logger = nullptr;
    int clears = 0;
    std::optional<WorkflowSnapshot> lastSnapshot() const override { return snapshot; }
    void clearCachedSnapshot(std::function<void()> done) override;
};

// Set by hand.
class FixedExternalVolumes final : public ExternalVolumeSource {
    Q_OBJECT
public:
    using ExternalVolumeSource::ExternalVolumeSource;
    bool hasExternalVolumes() const override { return external_; }
    void setExternal(bool external)
    {
        external_ = external;
        emit changed();
    }

private:
    bool external_ = false;
};

}  // namespace tc
