#pragma once

// Element records of the folder lists of DiskTelemetry: measured folders with their category, and
// folders whose growth a known tool explains. Not coded to JSON.

#include "platform/file_identity.h"

#include <QDateTime>
#include <vector>
#include <QString>
#include <QUuid>

#include <optional>

namespace tc {

// What a folder holds. The raw text is also the display text.
enum class FolderCategory { cache, downloads, appLeftover, buildArtifact, userFiles, system, unknown };

// All seven categories in declaration order.
const std::vector<FolderCategory>& allFolderCategories();
// "Cache", "Downloads", "App Leftover", "Build Artifact", "User Files", "System", "Unknown".
QString rawText(FolderCategory category);
// Exact (case-sensitive) match of a raw text; nullopt for any other text.
std::optional<FolderCategory> folderCategoryFromRawText(const QString& text);

// One measured folder.
struct FolderSize {
    QUuid id = QUuid::createUuid();
    QString path;
    qint64 sizeBytes = 0;
    FolderCategory category = FolderCategory::unknown;
    std::optional<QDateTime> lastModified;
    std::optional<qint64> fileCount;
    std::optional<FileIdentity> identity = std::nullopt;  // of the folder that was measured
};

// The kind of work a known tool belongs to; the raw text is its identity.
enum class StorageWorkflow { development, creative, system, personal };

const std::vector<StorageWorkflow>& allStorageWorkflows();
// "Development", "Creative", "System", "Personal".
QString rawText(StorageWorkflow workflow);
std::optional<StorageWorkflow> storageWorkflowFromRawText(const QString& text);

// A tool known to make a folder grow; identified by `id`.
struct KnownTool {
    QString id;
    QString name;
    QString icon;
    StorageWorkflow workflow = StorageWorkflow::development;
    QString growthExplanation;
};

// A folder whose growth is explained by a known tool.
struct GrowthSource {
    QUuid id = QUuid::createUuid();
    QString path;
    qint64 sizeBytes = 0;
    std::optional<KnownTool> tool;
    std::optional<qint64> previousSizeBytes;
    std::optional<QDateTime> lastModified;
};

}  // namespace tc
