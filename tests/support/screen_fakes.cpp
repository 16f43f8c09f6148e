#include "tests/support/screen_fakes.h"

namespace tc {

void FixedScreenData::setReports(std::vector<DomainReport> reports)
{
    reports_ = std::move(reports);
    emit changed();
}

void FixedScreenData::setSnapshots(dashboard::SnapshotMap snapshots)
{
    snapshots_ = std::move(snapshots);
    emit changed();
}

void FixedScreenData::setScanState(StorageScanState state)
{
    scanState_ = std::move(state);
    emit scanChanged();
}

void ManualScreenWriter::flush()
{
    auto pending = std::move(pending_);
    pending_.clear();
    for (auto& work : pending) work();
}

}  // namespace tc
