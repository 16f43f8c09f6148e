#pragma once

// What the leftovers and duplicate finder screens show, worked out without widgets: which sections are present,
// the status line, selection states, deletion and empty-state texts, group names, ages, the location and file-icon
// tables, the settings sheet's default marks and brand rows. QtCore only.

#include "cleanup/duplicates/duplicate_model.h"
#include "cleanup/leftovers/leftover_model.h"
#include "cleanup/leftovers/leftover_settings.h"
#include "cleanup/model/trash_outcome.h"
#include "ui/screens/common/home_path.h"

#include <QColor>
#include <QDateTime>
#include <QString>

#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

namespace tc::cleanup_screens {

using LeftoverSet = std::unordered_set<OrphanLeftover, OrphanLeftoverHash>;
using DuplicateSet = std::unordered_set<DuplicateFile, DuplicateFileHash>;

// ---- Shared ----

// The status line under the toolbar: a spinner while scanning, else one text (a warning for failures).
struct StatusLine {
    bool spinner = false;
    QString text;
    bool warning = false;
    QString detail;  // under the line, wrapped: the items a deletion could not move, and why
    friend bool operator==(const StatusLine&, const StatusLine&) = default;
};

struct StatusInputs {
    bool isScanning = false;
    std::optional<QString> lastScanText;
    std::optional<QString> scanError;  // a refused scan's text
    std::vector<TrashFailure> trashFailures;  // items the last deletion could not move, and why
    QString home;                             // paths below it are shown from "~"
};
// `prefix` is "leftovers" or "duplicates" (keys "<prefix>.updatedAt", ".notScanned", ".trashFailed"). Failures of
// the last deletion: "2 files could not be moved to the Trash", and as the detail the same with the first three items
// and their reasons: "2 files could not be moved to the Trash: ~/a (why); ~/b (why)".
StatusLine statusLine(const QString& prefix, const StatusInputs& in);

// ---- Leftovers ----

struct LeftoverSections {
    bool summary = false;
    bool selectionBar = false;
    bool scanningCard = false;
    bool groupList = false;
    bool emptyState = false;
    friend bool operator==(const LeftoverSections&, const LeftoverSections&) = default;
};
LeftoverSections leftoverSections(bool hasResult, bool isScanning, qint64 visibleTotal, bool hasVisibleGroups,
                                  bool hasSelection);

// True when the settings differ from the defaults in any field (the settings chip's badge).
bool settingsDiffer(const LeftoverScanSettings& settings);

enum class SelectionState { all, some, none };
// Membership by id; a group without items counts as all selected.
SelectionState selectionState(const std::vector<OrphanLeftover>& items, const LeftoverSet& selected);
QString selectionSymbol(SelectionState state);

// Sum of every selected item's size (hidden ones included).
qint64 selectedSize(const LeftoverSet& selected);

// First letter of each space-separated word upper case, the rest lower case.
QString capitalizeWords(const QString& text);
// The risky-deletion alert's message from the selected helper items.
QString leftoverDeletionMessage(const std::vector<OrphanLeftover>& helpers);
// The stronger question's title and message for a selection that holds data of installed applications (`helpers`
// and others) or settings and data of removed applications (`programData`), which may hold the user's own work.
std::pair<QString, QString> riskyDeletionTexts(const std::vector<OrphanLeftover>& helpers,
                                               const std::vector<OrphanLeftover>& programData);
// The first `shown` paths in path order (from "~" below `home`), joined with ", ", then "and <n> more" for the rest:
// what a question names of the items it asks about.
QString namedItems(QStringList paths, const QString& home, int shown = 3);
// The confirmation asked before every other deletion: title and message, the message naming the first items.
std::pair<QString, QString> leftoverDeleteConfirmation(const LeftoverSet& selected, const QString& home);

QString emptyStateMessage(MinimumSizeFilter size, RecencyFilter recency);
// Label shown for a filter value (its raw value).
QString filterLabel(MinimumSizeFilter size);
QString filterLabel(RecencyFilter recency);

QString leftoverGroupName(const LeftoverGroup& group);
// "leftovers.yearsAgo" / monthsAgo / daysAgo / recently from the seconds between `date` and `now`.
QString relativeAge(const QDateTime& date, const QDateTime& now);

struct LocationInfo {
    QString symbol;
    QString label;
    QString badge;
    QColor badgeColor;
    QString tooltip;
};
LocationInfo locationInfo(LeftoverLocationType type);

// The note that the leftover list is incomplete: one sentence per package system whose folders exist but whose
// records could not be read ("dpkg", "flatpak", "snap"), in that order; empty when every system was read.
QString unjudgedNote(const std::vector<QString>& systems);

// The settings sheet.
bool isDefaultPrefix(const QString& prefix);
bool isDefaultSuffix(const QString& suffix);
// One row per key, keys in code-point order, values joined with ", ".
std::vector<std::pair<QString, QString>> brandRows(const std::map<QString, QStringList>& variations);

// ---- Duplicates ----

struct DuplicateSections {
    bool summary = false;
    bool scanningCard = false;
    bool groupList = false;
    bool emptyState = false;
    friend bool operator==(const DuplicateSections&, const DuplicateSections&) = default;
};
DuplicateSections duplicateSections(bool hasResult, bool isScanning, bool hasGroups);

enum class SummaryActions { clearAndRemove, selectAllSafe, none };
SummaryActions summaryActions(bool hasSelection, bool hasGroups);

// The selection after a click on `file`'s checkbox: regular files toggle, others change nothing.
DuplicateSet toggledSelection(const DuplicateSet& selected, const DuplicateFile& file);
bool isKeeper(const DuplicateGroup& group, const DuplicateFile& file, const KeepPlaces& keep = KeepPlaces::system());
// The second-to-last path component (the folder holding the file).
QString folderName(const QString& path);
// The fixed note of a special file; none for a regular file.
std::optional<QString> fileTypeNote(DuplicateFileType type);
QString groupTitle(const DuplicateGroup& group);
qint64 selectedSize(const DuplicateSet& selected);
// The question before a Move to Trash of the selected files: title and message, the message naming the first files.
std::pair<QString, QString> duplicateDeleteConfirmation(const DuplicateSet& selected, const QString& home);

struct FileIcon {
    QString symbol;
    QColor color;
    friend bool operator==(const FileIcon&, const FileIcon&) = default;
};
// By the lower-cased text after the last dot of `filename`; "doc.fill" in gray otherwise.
FileIcon fileIconFor(const QString& filename);

// The fixed colours of the file-icon table and the location badges.
namespace palette {
inline const QColor green{0x34, 0xC7, 0x59};
inline const QColor orange{0xFF, 0x95, 0x00};
inline const QColor gray{0x8E, 0x8E, 0x93};
inline const QColor red{0xFF, 0x3B, 0x30};
inline const QColor purple{0xAF, 0x52, 0xDE};
inline const QColor pink{0xFF, 0x2D, 0x55};
inline const QColor blue{0x00, 0x7A, 0xFF};
}  // namespace palette

// The texts of the two scan modes (fixed English).
QString scanModeTitle(DuplicateScanMode mode);
QString scanModeDescription(DuplicateScanMode mode);

}  // namespace tc::cleanup_screens
