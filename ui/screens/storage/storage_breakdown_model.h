#pragma once

// The disk-usage breakdown section of the storage overview, worked out without widgets: what the body shows,
// the bar segments and their widths, the rows a list shows, the size texts, the Move to Trash confirmation, and
// the check made on a listed path right before it goes to the Trash.

#include "core/logger.h"
#include "storage/disk_usage/disk_usage_report.h"
#include "ui/screens/common/home_path.h"

#include <QString>
#include <QUuid>

#include <functional>
#include <vector>

namespace tc {
class JobCenter;
class TrashMover;
}

namespace tc::breakdown {

using Text = std::function<QString(const QString& key)>;  // empty: L10n::string

// How a segment is filled: a category's own colour, or one of the two theme tokens.
enum class SegmentTint { category, systemOther, free };

struct BarSegment {
    QString id;     // a category's raw value, "systemOther" or "free"
    QString label;  // localised
    qint64 bytes = 0;
    SegmentTint tint = SegmentTint::category;
    QString colorCode;  // RRGGBB for a category; empty for the two tokens

    friend bool operator==(const BarSegment&, const BarSegment&) = default;
};

// The categories above 0 bytes, largest first (equal sizes keep the category order), then "systemOther"
// (used minus scanned, when positive), then "free" (when positive).
std::vector<BarSegment> breakdownSegments(const DiskUsageReport& report, const Text& text = {});

// The widths of the pieces in a bar `width` wide: width × bytes ÷ total (total below 2 counts as 1), never
// negative. The 1-point gaps come on top.
std::vector<double> categoryBarWidths(const std::vector<BarSegment>& segments, double width);

inline constexpr std::size_t kCollapsedRows = 8;
// The rows a list of `count` entries shows: all when expanded or at most 8, else 8.
std::size_t visibleRowCount(std::size_t count, bool expanded);
// The show-all button exists for 9 entries or more; its title.
bool hasExpandButton(std::size_t count);
QString expandButtonTitle(std::size_t count, bool expanded);

// Byte counts in decimal units, MB and GB only.
QString breakdownSizeText(qint64 bytes);

// What the scan could not read, for the hint above the breakdown; none when it read everything it was asked to:
// a start folder that could not be read ("… could not be read, so nothing in it was measured"), else the folders
// below one that could not be read (their number and the first three), else, for a report without those figures
// made without access, the folders outside the home.
std::optional<QString> unreadableHint(const DiskUsageReport& report, const Text& text = {});

enum class BodyState { scanning, empty, report };
BodyState bodyState(bool isScanning, bool hasReport);
// The header button's key: "common.cancel", "storage.breakdown.scan" or "storage.breakdown.rescan".
QString headerButtonKey(BodyState state);

// The confirmation of Move to Trash for one entry.
QString trashConfirmTitle(const DiskUsageEntry& entry);
QString trashConfirmMessage(const DiskUsageEntry& entry, const QString& home);

// What the user is told when a move to the Trash failed: "“name” could not be moved to the Trash", and why (the
// text of "storage.trashFailed.<typeName>", else the failure's own description).
QString trashFailureTitle(const QString& name);
QString trashFailureReason(const ErrorInfo& failure);

// Whether a failed move found the item no longer there ("NoSuchFile"): the list drops it rather than offer it again.
bool foundGone(const ErrorInfo& failure);

// A move of one listed item to the Trash as a cleanup job of `jobs` ("Moving <name> to the Trash"), ended by
// finishMoveJob: completed, or failed naming the item and why. Null `jobs`: nothing is listed. Main thread.
QUuid beginMoveJob(JobCenter* jobs, const QString& name);
void finishMoveJob(JobCenter* jobs, const QUuid& job, const QString& name, const std::optional<ErrorInfo>& failure);

// The RRGGBB colour of a safety level.
QString safetyColorCode(DiskCategorySafety safety);

// The home folder as the category rules compare it: clean, lowercased, no trailing separator.
QString lowercasedHome(const QString& home);

// Why a listed path must not go to the Trash (looked at with lstat, links not followed), or ok.
enum class TrashCheck { ok, notAbsolute, missing, protectedFolder };
// Refuses a relative path, a path that no longer exists, "/", the home folder and every folder above it, and
// what the lists never offer (mayOfferForTrash: the Trash and what is in it, ~/.config, ~/.local, ~/.cache).
// Reads the file system: call off the main thread.
TrashCheck checkTrashTarget(const QString& path, const QString& home);

// Moves a listed path to the Trash after checkTrashTarget (a symlink goes as the link), reached from the home folder
// (or "/" outside it) without following a link, and only while it is still `identity` when the scan kept one; the
// failure as it is logged, none when the item went. A move the Trash refused for a reason of its own says so: a
// mount at or below the item ("MountKept"), an item or a folder on the way changed since the scan ("ItemChanged"),
// a folder inside that cannot be read ("Unreadable"); otherwise what its folder says: a read-only file system
// ("ReadOnlyVolume"), a folder the user may not change ("PermissionDenied"), else "TrashMoveError". Reads and
// changes the file system: call off the main thread.
std::optional<ErrorInfo> moveListedItemToTrash(const QString& path, const QString& home, TrashMover* trash,
                                               const std::optional<FileIdentity>& identity = std::nullopt);

}  // namespace tc::breakdown
