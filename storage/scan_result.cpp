#include "storage/scan_result.h"

namespace tc {

QString rawValue(ScanPhase phase)
{
    switch (phase) {
    case ScanPhase::fast: return QStringLiteral("Fast");
    case ScanPhase::deep: return QStringLiteral("Deep");
    case ScanPhase::complete: return QStringLiteral("Complete");
    }
    return {};
}

std::optional<ScanPhase> scanPhaseFromRaw(const QString& raw)
{
    for (auto p : {ScanPhase::fast, ScanPhase::deep, ScanPhase::complete}) {
        if (rawValue(p) == raw) return p;
    }
    return std::nullopt;
}

bool StorageScanState::hasCachedSnapshot() const
{
    struct Visitor {
        bool operator()(const Idle& s) const { return s.hasCachedSnapshot; }
        bool operator()(const Scanning& s) const { return s.hasCachedSnapshot; }
        bool operator()(const Completed&) const { return true; }
        bool operator()(const Failed& s) const { return s.hasCachedSnapshot; }
    };
    return std::visit(Visitor{}, value_);
}

}  // namespace tc
