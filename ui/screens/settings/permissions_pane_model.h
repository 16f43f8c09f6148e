#pragma once

// What the permissions pane shows of the permission table, without widgets: the Full Disk Access card's
// state, the folder rows and the status summary lines.

#include "core/permissions/app_permission.h"
#include "ui/screens/dashboard/dashboard_model.h"

#include <QString>

#include <vector>

namespace tc::permissions_pane {

inline constexpr const char* kFullDiskAccessId = "full_disk";
// The settings page the two "Open System Settings" buttons stand for (answered as unavailable here).
inline constexpr const char* kFullDiskAccessSettingsAddress =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles";

// Granted when the first entry whose id is exactly "full_disk" is granted; not granted without one.
bool fullDiskAccessGranted(const std::vector<AppPermission>& permissions);

// The card in its granted or not-granted state.
struct FullDiskAccessCard {
    bool granted = false;
    QString badgeSymbol;          // "checkmark.shield.fill" / "shield.fill"
    StatusTint tint;              // badge symbol, circle and state line
    double badgeOpacity = 0;      // of the circle's fill: 0.2 / 0.1
    QString stateKey;             // "settings.fullDiskAccessEnabled" / "settings.fullDiskAccessDisabled"
    bool showsCheckmark = false;  // the trailing check mark
    bool showsActions = false;    // divider, explanation, the two buttons
};
FullDiskAccessCard fullDiskAccessCard(bool granted);

// Whether the how-to section stays shown after the permissions were published: it closes when Full Disk
// Access turns granted (its help button is gone then, so nothing else could close it).
bool instructionsShown(bool shown, bool wasGranted, bool isGranted);

// The entries the alternative section lists: every one whose id is not exactly "full_disk", in list order.
std::vector<AppPermission> folderPermissions(const std::vector<AppPermission>& permissions);

// A folder row's state symbol and tint, and whether it offers "actions.select" (else "status.ok").
struct FolderRowState {
    QString symbol;  // "checkmark.circle.fill" / "circle"
    StatusTint tint;
    bool offersSelect = false;
};
FolderRowState folderRowState(bool granted);

// One line of the status summary (every entry, Full Disk Access included, in list order).
struct SummaryLine {
    QString id;
    QString nameKey;
    QString symbol;    // "checkmark.circle.fill" / "xmark.circle"
    QString stateKey;  // "status.ok" / "status.notSet"
    StatusTint tint;
    bool operator==(const SummaryLine&) const = default;
};
std::vector<SummaryLine> summaryLines(const std::vector<AppPermission>& permissions);

}  // namespace tc::permissions_pane
