#pragma once

// The screens the shell shows until their own implementations exist: each is an empty state with the
// screen's symbol and title, plus the controls the shell itself needs.

#include "app/shell/detail_mapping.h"
#include "app/shell/navigation.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QPushButton;

namespace tc {

class AppModeManager;
class AppearanceManager;
class LoginItemManager;
class UpdateChecker;

// The placeholder screen for a detail screen.
QWidget* makeDetailScreen(DetailScreen screen, std::optional<SidebarItem> selection, QWidget* parent);

// What the settings screen works on. Pointers may be null (the control is then left out).
struct SettingsServices {
    NavigationCoordinator* navigation = nullptr;
    AppearanceManager* appearance = nullptr;
    AppModeManager* appMode = nullptr;
    LoginItemManager* loginItem = nullptr;
    UpdateChecker* updater = nullptr;
    // Makes the monitoring category's pages; empty keeps the placeholder.
    std::function<QWidget*(QWidget* parent)> monitoringPage{};
};

// The settings screen over the whole window: back action, appearance, menu-bar mode, launch at login
// and the update check. Takes a pending settings category when shown and clears the request.
class SettingsScreen : public QWidget {
    Q_OBJECT
public:
    SettingsScreen(SettingsServices services, const QString& language, std::function<void()> onBack,
                   QWidget* parent = nullptr);

    QString identity() const { return identity_; }
    std::optional<SettingsCategory> currentCategory() const { return category_; }
    QComboBox* appearanceChoice() const { return appearance_; }
    QCheckBox* menuBarSwitch() const { return menuBar_; }
    QCheckBox* loginSwitch() const { return login_; }
    QPushButton* checkNowButton() const { return checkNow_; }

private:
    QString identity_;
    std::optional<SettingsCategory> category_;
    QComboBox* appearance_ = nullptr;
    QCheckBox* menuBar_ = nullptr;
    QCheckBox* login_ = nullptr;
    QPushButton* checkNow_ = nullptr;
};

}  // namespace tc
