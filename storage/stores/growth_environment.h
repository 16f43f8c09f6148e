#pragma once

// What the storage-growth screen's store and the scheduled growth scan work with, and the category cache they
// share for the life of the process. One shared environment wires the real services; tests make their own.

#include "core/reports.h"
#include "storage/disk_usage/disk_usage_scanner.h"
#include "storage/growth/growth_cleanup.h"
#include "storage/growth/growth_report.h"
#include "storage/tool_environment.h"
#include "storage/volumes/volume_enumeration.h"

#include <functional>
#include <memory>
#include <optional>

namespace tc {

class Clock;
class CommandRunning;
class FullDiskAccessGate;
class JobCenter;
class SerialQueue;
class StorageGrowthTracker;

struct GrowthEnvironment {
    static constexpr const char* kSourceHistoryKey = "TesmirControl.GrowthSourceHistory";
    static constexpr const char* kScanJobTitleKey = "jobs.title.scanStorageCategories";

    JobCenter* jobs = nullptr;
    FullDiskAccessGate* access = nullptr;
    CommandRunning* runner = nullptr;  // du; any thread
    Clock* clock = nullptr;
    ReportsFolder reports{QString()};
    QString home;
    std::optional<ToolEnvironment> tools;  // where the growth sources and suggestions are; none: defaults below home
    StorageGrowthTracker* volumeHistory = nullptr;  // free space over time (the chart)
    StorageGrowthTracker* sourceHistory = nullptr;  // sizes of the growth sources over time
    // The file system holding a path; none when it cannot be read. Any thread.
    std::function<std::optional<FileSystemCapacity>(const QString&)> fileSystem = statFileSystem;
    std::shared_ptr<TrashMover> trash = std::make_shared<SystemTrash>();
    DiskScanOptions scanOptions;
    TextLookup text;  // main thread; empty: L10n::string
    // A key's template with one text argument; empty: L10n::format.
    std::function<QString(const QString& key, const QString& argument)> format;
    std::shared_ptr<SerialQueue> io;  // growth.json reads and writes; made on first use

    GrowthCache cache;  // main thread only

    // The application's environment: shared job centre, permissions, command runner, reports folder, trackers.
    static GrowthEnvironment& shared();

    // `tools`, else every place at its default below `home`.
    ToolEnvironment places() const { return tools ? *tools : ToolEnvironment::forHome(home); }

    QString lookup(const QString& key) const;
    QString formatted(const QString& key, const QString& argument) const;
    SerialQueue& ioQueue();
};

}  // namespace tc
