#pragma once

// The permissions pane: the Full Disk Access card with its how-to steps, the folder rows with their
// "Select" (a folder dialog through the permissions manager), and the status of every permission with a
// button that checks them all again. It follows the manager's published list.

#include "ui/screens/common/screen_frame.h"
#include "ui/screens/settings/system_pane.h"

#include <memory>
#include <optional>

namespace tc {

class DSButton;
class DSSymbol;
class DSText;
class DSUrlOpening;
class FolderPicker;
class PermissionsManager;
class SettingsSection;
struct AppPermission;

class PermissionRowView;
class PermissionSummaryLineView;

class PermissionsPane final : public SystemPane {
    Q_OBJECT
public:
    // `manager` may be null (the pane says permissions are unavailable). `picker` answers the folder rows
    // (installed on the manager; null: a folder dialog over this pane's window). `opener` tells whether the
    // Full Disk Access settings page can be opened here.
    PermissionsPane(PermissionsManager* manager, std::shared_ptr<FolderPicker> picker, DSUrlOpening& opener,
                    QWidget* parent = nullptr);

    bool showingInstructions() const { return showingInstructions_; }
    // The help button's action.
    void toggleInstructions();
    // The refresh button's action: checks every permission again.
    void refreshStatus();

protected:
    void refresh() override;

private:
    QWidget* makeRecommended(DSUrlOpening& opener);
    QWidget* makeHowTo(DSUrlOpening& opener);
    void openSettings();

    PermissionsManager* manager_;
    bool settingsAvailable_ = false;
    bool showingInstructions_ = false;
    bool wasGranted_ = false;
    // Full Disk Access card.
    ScreenBox* badge_ = nullptr;
    DSSymbol* badgeSymbol_ = nullptr;
    DSText* stateLine_ = nullptr;
    DSSymbol* checkmark_ = nullptr;
    QWidget* cardActions_ = nullptr;
    // Sections.
    QWidget* howTo_ = nullptr;
    std::unique_ptr<KeyedRows<QString, PermissionRowView>> folderRows_;
    std::unique_ptr<KeyedRows<QString, PermissionSummaryLineView>> summaryLines_;
};

}  // namespace tc
