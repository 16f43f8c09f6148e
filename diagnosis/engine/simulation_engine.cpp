#include "diagnosis/engine/simulation_engine.h"

#include <cmath>

namespace tc {

namespace {

double gibibytes(qint64 bytes) { return static_cast<double>(bytes) * std::ldexp(1.0, -30); }

}  // namespace

std::optional<SimulationImpact> SimulationEngine::estimate(ActionKind kind, const TelemetrySnapshot& snapshot) const
{
    const auto* disk = std::get_if<DiskTelemetry>(&snapshot);
    const auto* memory = std::get_if<MemoryTelemetry>(&snapshot);
    SimulationImpact impact;
    switch (kind) {
    case ActionKind::reviewLargeFolders:
        if (!disk) return std::nullopt;
        if (!disk->largestFolders.empty()) impact.freedSpaceGB = gibibytes(disk->largestFolders.front().sizeBytes);
        impact.notes = QStringLiteral("Best case if you clean the largest folder.");
        return impact;
    case ActionKind::cleanDerivedData:
        if (!disk) return std::nullopt;
        for (const FolderSize& folder : disk->largestFolders) {
            if (folder.path.contains(QStringLiteral("DerivedData"), Qt::CaseSensitive)) {
                impact.freedSpaceGB = gibibytes(folder.sizeBytes);
                break;
            }
        }
        impact.notes = QStringLiteral("Only if you remove build artifacts.");
        return impact;
    case ActionKind::quitUnusedApps: {
        if (!memory) return std::nullopt;
        double sum = 0;
        const size_t n = std::min<size_t>(3, memory->topProcesses.size());
        for (size_t i = 0; i < n; ++i) {
            if (memory->topProcesses[i].value) sum += *memory->topProcesses[i].value;
        }
        if (sum > 0) impact.freedMemoryGB = sum / 1024.0;
        impact.notes = QStringLiteral("Estimate from top memory consumers.");
        return impact;
    }
    case ActionKind::restartMemoryHog:
        if (!memory) return std::nullopt;
        if (!memory->topProcesses.empty() && memory->topProcesses.front().value) {
            impact.freedMemoryGB = *memory->topProcesses.front().value / 1024.0;
        }
        impact.notes = QStringLiteral("Estimate if you restart the top process.");
        return impact;
    case ActionKind::openStorageManagement:
    case ActionKind::inspectCPUHogs:
    case ActionKind::inspectNetworkTraffic:
    case ActionKind::pauseDownloads:
    case ActionKind::reviewRunningApps: return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace tc
