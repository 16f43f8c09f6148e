#include "cleanup/commands/approved_command.h"

namespace tc {

const std::vector<ApprovedCommand>& ApprovedCommand::all()
{
    static const std::vector<ApprovedCommand>& table = *new std::vector<ApprovedCommand>{
        {"brew-cleanup", "Homebrew Cleanup", "brew cleanup --prune=all",
         "Remove stale lock files and outdated downloads", "homebrew", false},
        {"brew-autoremove", "Homebrew Autoremove", "brew autoremove", "Uninstall formulas that are no longer needed",
         "homebrew", true},
        {"npm-cache-clean", "npm Cache Clean", "npm cache clean --force", "Clear the npm cache", "nodejs", false},
        {"yarn-cache-clean", "Yarn Cache Clean", "yarn cache clean", "Clear the Yarn cache", "nodejs", false},
        {"pip-cache-purge", "pip Cache Purge", "pip cache purge", "Remove all items from the pip cache", "python",
         false},
        {"pod-cache-clean", "CocoaPods Cache Clean", "pod cache clean --all", "Remove all cached pods", "cocoapods",
         false},
        {"docker-system-prune", "Docker System Prune", "docker system prune -f",
         "Remove unused Docker data (not volumes)", "docker", true},
        {"docker-builder-prune", "Docker Builder Prune", "docker builder prune -f", "Remove Docker build cache",
         "docker", false},
        {"gradle-stop", "Stop Gradle Daemons",
         "cd ~ && ./gradlew --stop 2>/dev/null || gradle --stop 2>/dev/null || echo 'No Gradle daemons running'",
         "Stop all running Gradle daemon processes", "android", false},
    };
    return table;
}

std::vector<ApprovedCommand> ApprovedCommand::commandsForWorkflow(const QString& workflowId)
{
    std::vector<ApprovedCommand> rows;
    for (const auto& row : all())
        if (row.workflowId == workflowId) rows.push_back(row);
    return rows;
}

}  // namespace tc
