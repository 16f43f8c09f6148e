#pragma once

// Per-profile tuning of the cleanup suggestions: thresholds, preferred workflows and clean targets,
// processes never suggested for quitting and the suggestion categories offered. Plain values, built
// on demand from the current profile's id and never stored.

#include <QString>
#include <QStringList>

#include <set>

namespace tc {

class ProfileManager;

enum class SpikeTolerance { low, medium, high };

// The categories of cleanup suggestions.
enum class QuickWinCategory { storage, memory, performance, startup, cleanup };

struct OptimizationPolicy {
    qint64 memoryPressureThreshold = 65;  // percent
    qint64 diskLowThresholdGB = 40;
    SpikeTolerance cpuSpikeTolerance = SpikeTolerance::low;
    qint64 resourceHeavyThresholdMB = 500;
    QStringList prioritizedWorkflowIDs;
    QStringList prioritizedCleanTargets;
    QStringList ignoredProcessPatterns;
    std::set<QuickWinCategory> ignoredAlertCategories;
    std::set<QuickWinCategory> enabledQuickWinCategories;

    friend bool operator==(const OptimizationPolicy&, const OptimizationPolicy&) = default;

    // The policy of a profile id: "developer" and "designer" (exact, case-sensitive) get their own rows;
    // every other id, built-in or custom, gets the default row.
    static OptimizationPolicy forProfileId(const QString& profileId);
    // forProfileId() of the current profile of `manager`; main thread. Nothing is cached.
    static OptimizationPolicy forCurrentProfile(const ProfileManager& manager);
    // The same with the shared profile manager.
    static OptimizationPolicy forCurrentProfile();
};

}  // namespace tc
