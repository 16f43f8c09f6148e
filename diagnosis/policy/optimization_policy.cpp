#include "diagnosis/policy/optimization_policy.h"

#include "diagnosis/profiles/profile_manager.h"

namespace tc {

OptimizationPolicy OptimizationPolicy::forProfileId(const QString& profileId)
{
    OptimizationPolicy p;
    if (profileId == QLatin1String("developer")) {
        p.memoryPressureThreshold = 85;
        p.diskLowThresholdGB = 15;
        p.cpuSpikeTolerance = SpikeTolerance::high;
        p.resourceHeavyThresholdMB = 800;
        p.prioritizedWorkflowIDs = {"xcode_derived_data", "npm_cache", "cocoapods_cache", "gradle_cache",
                                    "homebrew_cache"};
        p.prioritizedCleanTargets = {"xcode_derived_data", "simulator_cache", "npm_cache"};
        p.ignoredProcessPatterns = {"Xcode",       "Simulator", "node",           "npm",   "docker",
                                    "Code Helper", "jetbrains", "Android Studio", "Gradle"};
        p.enabledQuickWinCategories = {QuickWinCategory::storage, QuickWinCategory::memory,
                                       QuickWinCategory::performance};
    } else if (profileId == QLatin1String("designer")) {
        p.memoryPressureThreshold = 80;
        p.diskLowThresholdGB = 25;
        p.cpuSpikeTolerance = SpikeTolerance::medium;
        p.resourceHeavyThresholdMB = 1000;
        p.prioritizedWorkflowIDs = {"adobe_cache", "final_cut_cache", "davinci_cache"};
        p.prioritizedCleanTargets = {"render_cache", "preview_cache", "media_cache"};
        p.ignoredProcessPatterns = {"Adobe",     "Photoshop", "Illustrator", "Premiere", "After Effects",
                                    "Final Cut", "Logic Pro", "DaVinci",     "Figma",    "Sketch"};
        p.enabledQuickWinCategories = {QuickWinCategory::storage, QuickWinCategory::memory,
                                       QuickWinCategory::performance};
    } else {
        p.memoryPressureThreshold = 65;
        p.diskLowThresholdGB = 40;
        p.cpuSpikeTolerance = SpikeTolerance::low;
        p.resourceHeavyThresholdMB = 500;
        p.prioritizedWorkflowIDs = {"browser_cache", "downloads_cleanup", "trash_cleanup"};
        p.prioritizedCleanTargets = {"browser_cache", "downloads", "mail_attachments"};
        p.enabledQuickWinCategories = {QuickWinCategory::storage, QuickWinCategory::memory,
                                       QuickWinCategory::performance, QuickWinCategory::cleanup};
    }
    return p;
}

OptimizationPolicy OptimizationPolicy::forCurrentProfile(const ProfileManager& manager)
{
    return forProfileId(manager.currentProfile().id);
}

OptimizationPolicy OptimizationPolicy::forCurrentProfile() { return forCurrentProfile(ProfileManager::shared()); }

}  // namespace tc
