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
        p.prioritizedWorkflowIDs = {"npm_cache", "gradle_cache", "homebrew_cache", "rust", "python"};
        p.prioritizedCleanTargets = {"npm_cache", "gradle_cache", "android_emulator"};
        p.ignoredProcessPatterns = {"code", "codium", "jetbrains", "android-studio", "qemu",  "node",
                                    "npm",  "docker", "podman",    "gradle",         "cargo", "rustc"};
        p.enabledQuickWinCategories = {QuickWinCategory::storage, QuickWinCategory::memory,
                                       QuickWinCategory::performance};
    } else if (profileId == QLatin1String("designer")) {
        p.memoryPressureThreshold = 80;
        p.diskLowThresholdGB = 25;
        p.cpuSpikeTolerance = SpikeTolerance::medium;
        p.resourceHeavyThresholdMB = 1000;
        p.prioritizedWorkflowIDs = {"davinci", "blender", "kdenlive"};
        p.prioritizedCleanTargets = {"render_cache", "preview_cache", "media_cache"};
        p.ignoredProcessPatterns = {"gimp",     "inkscape", "krita",   "blender",  "darktable",
                                    "kdenlive", "shotcut",  "resolve", "audacity", "ardour"};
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
