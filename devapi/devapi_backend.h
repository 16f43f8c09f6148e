#pragma once

// What the developer API needs of the rest of the application, behind one interface: the application
// implements it over its stores, tests over fakes.

#include "compatibility/compat_records.h"
#include "core/reports.h"
#include "platform/trash.h"
#include "storage/tool_environment.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace tc {

class UserDefaults;

// One item a safe cleanup may move to the Trash: its path, its size as the last scan measured it, and the identity
// of the folder it measured (the move refuses any other).
struct CleanupTarget {
    QString path;
    qint64 sizeBytes = 0;
    std::optional<FileIdentity> identity = std::nullopt;
};

// One cleanable group of the current disk reading, in the cleanup engine's order.
struct CleanupTargetGroup {
    bool safeTier = false;  // caches, logs and temporary files; the others are never cleaned here
    std::vector<CleanupTarget> items;
};

class DevApiBackend {
public:
    virtual ~DevApiBackend();

    // ---- Any thread (the server's worker calls these for every request) ----
    virtual const ReportsFolder& reports() const = 0;
    virtual UserDefaults& defaults() const = 0;
    // The raw ids of the mounted volumes as last published; never null.
    virtual std::shared_ptr<const std::set<QString>> mountedVolumeIds() const = 0;
    // This machine, measured afresh.
    virtual MachineProfile probeMachine() const = 0;
    // Moves one file or folder below the home folder to the Trash under the Trash's one rule (platform/trash.h):
    // reached from the home folder without following a link, still target.identity when it has one, never when a
    // mount lies at or below it. Never deletes permanently.
    virtual TrashMove moveToTrash(const CleanupTarget& target, const TrashOptions& options) const = 0;
    // Makes the moves made with options.deferDurability durable (once at the end of a cleanup).
    virtual void makeMovesDurable() const {}
    // The user's home folder: safe cleanup touches nothing outside it.
    virtual QString homeDirectory() const = 0;
    // Where the user's folders and the tools' places are: safe cleanup never moves one of the user's own places
    // (storage/user_places.h). By default everything at its default below homeDirectory().
    virtual ToolEnvironment places() const;
    virtual QDateTime now() const = 0;

    // ---- Main thread: start work and return ----
    // Starts the per-volume scan; false when no mounted volume has the id (nothing started).
    virtual bool scanVolume(const QString& id) = 0;
    virtual void scanStorage() = 0;
    virtual void scanDuplicates() = 0;
    virtual void scanLeftovers() = 0;
    virtual void scanWorkflows() = 0;
    virtual void refreshDashboard() = 0;
    virtual void refreshNetwork() = 0;
    virtual void refreshVolumes() = 0;
    // The cleanable groups of the dashboard's disk reading; none before the first disk reading.
    virtual std::optional<std::vector<CleanupTargetGroup>> cleanableGroups() = 0;
};

}  // namespace tc
