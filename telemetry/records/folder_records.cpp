#include "telemetry/records/folder_records.h"

namespace tc {

const std::vector<FolderCategory>& allFolderCategories()
{
    static const std::vector<FolderCategory>& all = *new std::vector<FolderCategory>{
        FolderCategory::cache,         FolderCategory::downloads, FolderCategory::appLeftover,
        FolderCategory::buildArtifact, FolderCategory::userFiles, FolderCategory::system,
        FolderCategory::unknown};
    return all;
}

QString rawText(FolderCategory category)
{
    switch (category) {
    case FolderCategory::cache: return QStringLiteral("Cache");
    case FolderCategory::downloads: return QStringLiteral("Downloads");
    case FolderCategory::appLeftover: return QStringLiteral("App Leftover");
    case FolderCategory::buildArtifact: return QStringLiteral("Build Artifact");
    case FolderCategory::userFiles: return QStringLiteral("User Files");
    case FolderCategory::system: return QStringLiteral("System");
    case FolderCategory::unknown: break;
    }
    return QStringLiteral("Unknown");
}

std::optional<FolderCategory> folderCategoryFromRawText(const QString& text)
{
    for (auto c : allFolderCategories()) {
        if (rawText(c) == text) return c;
    }
    return std::nullopt;
}

const std::vector<StorageWorkflow>& allStorageWorkflows()
{
    static const std::vector<StorageWorkflow>& all = *new std::vector<StorageWorkflow>{
        StorageWorkflow::development, StorageWorkflow::creative, StorageWorkflow::system, StorageWorkflow::personal};
    return all;
}

QString rawText(StorageWorkflow workflow)
{
    switch (workflow) {
    case StorageWorkflow::development: return QStringLiteral("Development");
    case StorageWorkflow::creative: return QStringLiteral("Creative");
    case StorageWorkflow::system: return QStringLiteral("System");
    case StorageWorkflow::personal: break;
    }
    return QStringLiteral("Personal");
}

std::optional<StorageWorkflow> storageWorkflowFromRawText(const QString& text)
{
    for (auto w : allStorageWorkflows()) {
        if (rawText(w) == text) return w;
    }
    return std::nullopt;
}

}  // namespace tc
