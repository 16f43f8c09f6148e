#pragma once

// The POST actions of the developer API and the safe cleanup with its receipt, cleanup.json. Everything
// here starts on the main thread; only the Trash loop runs off it.

#include "core/reports.h"
#include "devapi/devapi_backend.h"
#include "platform/async.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>
#include <vector>

namespace tc {

// The receipt of one safe cleanup.
struct CleanupReport {
    struct Item {
        QString path;
        qint64 sizeBytes = 0;                          // as the last scan measured it
        bool removed = false;                          // moved to the Trash
        std::optional<QString> reason = std::nullopt;  // why it was not (key "reason", left out when it moved)
    };
    std::vector<Item> items;  // in the order tried
    qint64 bytesFreed = 0;    // of the removed items only
    qint64 itemsRemoved = 0;
    qint64 itemsFailed = 0;
    QDateTime at;
    std::optional<int> schemaVersion = 1;

    QJsonObject toJson() const;
};

class DevAPIActions {
public:
    explicit DevAPIActions(DevApiBackend& backend);

    // Starts the action that `path` names in the route table (devapi_routes.h) and returns the one-line
    // description of what happened (which no client sees: the router has already answered). Main thread.
    QString handle(const QString& path);

    // Selects the safe-tier items of the current disk reading and starts moving them to the Trash; returns how
    // many were handed over (0 when a cleanup is running, there is no disk reading or nothing qualifies; in the
    // last case an empty receipt is written at once). Main thread.
    int cleanSafe();

    // True from the start of a non-empty cleanup until its receipt has been written (or failed). Main thread.
    bool isCleaning() const { return cleaning_; }

    // Moves each target to the Trash in order and makes the receipt. A target that is not an absolute path
    // strictly inside `home`, or that is, lies in or holds one of the user's own places (the backend's places()), is
    // counted as failed and left alone; an item the Trash refuses (a mount at or below it, a folder swapped since the
    // scan) stays where it is, is counted as failed with the reason, and its bytes are not counted. `cancelled` (may
    // be empty) stops the cleanup before the next item (and inside a folder being looked through); the receipt then
    // lists what was tried. Any thread.
    static CleanupReport trashTargets(const DevApiBackend& backend, const std::vector<CleanupTarget>& targets,
                                      const std::function<bool()>& cancelled = {});

    // Queues cleanup.json on its serial writer (see DevAPISnapshots::writeInOrder). Main thread.
    void writeCleanupReport(const CleanupReport& report) const;

private:
    friend struct DevAPIRoutes;

    Task<void> runCleanup(std::vector<CleanupTarget> targets);

    DevApiBackend& backend_;
    bool cleaning_ = false;
};

// True when `path` is absolute and lies strictly inside the folder `home` (after resolving "." and "..").
bool isStrictlyInside(const QString& path, const QString& home);

}  // namespace tc
