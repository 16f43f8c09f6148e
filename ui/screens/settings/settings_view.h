#pragma once

// The settings window: a 232-wide sidebar of the categories under their group titles (back button on top
// when there is a back action, the application's name at the foot) and a scrolling detail area with the
// selected category's pane and the About section. A new pane is made every time a category is chosen. The
// view adopts (and clears) the category another screen asked for each time it is shown, and refreshes the
// notification permission when shown, when the application becomes active and when notifications are chosen.

#include "ui/screens/common/screen_environment.h"
#include "ui/screens/settings/settings_services.h"

#include <QWidget>

#include <map>

class QScrollArea;
class QVBoxLayout;

namespace tc {

class DSSymbol;
class DSText;
class ScreenBox;

// The view state the panes share; lives as long as the settings view.
class SettingsState : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool notifAuthorized() const { return notifAuthorized_; }
    void setNotifAuthorized(bool on);
    QString pellostraTestState() const { return pellostraTestState_; }
    void setPellostraTestState(const QString& text) { pellostraTestState_ = text; }

signals:
    void notifAuthorizedChanged(bool on);

private:
    bool notifAuthorized_ = true;
    QString pellostraTestState_;
};

class SettingsView : public QWidget {
    Q_OBJECT
public:
    // `env` and everything `inputs` points to must outlive the view.
    SettingsView(ScreenEnvironment env, SettingsInputs inputs, QWidget* parent = nullptr);
    ~SettingsView() override;

    SettingsCategory selectedCategory() const { return selected_; }
    // As a click on the category's row: a new pane; choosing notifications (not re-choosing it) refreshes
    // the notification permission.
    void select(SettingsCategory category);
    // Runs the notification permission refresh (the view also does on its own, see the top of this file).
    void refreshAuthorization();

    SettingsState& state() { return state_; }
    // The pane now shown, the sidebar's row of a category, the back button (null without a back action).
    QWidget* pane() const { return pane_; }
    ScreenBox* categoryRow(SettingsCategory category) const;
    ScreenBox* backButton() const { return back_; }
    QWidget* aboutSection() const { return about_; }
    // How many permission refreshes were started (tests).
    int authorizationRefreshes() const { return refreshes_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeSidebar();
    void fillRow(SettingsCategory category);
    void showPane();
    void adoptPendingCategory();

    ScreenEnvironment env_;
    SettingsInputs in_;
    SettingsState state_;
    SettingsCategory selected_ = SettingsCategory::general;
    QString language_;
    ScreenBox* back_ = nullptr;
    std::map<SettingsCategory, ScreenBox*> rows_;
    std::map<SettingsCategory, std::pair<DSSymbol*, DSText*>> rowParts_;
    QScrollArea* detail_ = nullptr;
    QVBoxLayout* detailColumn_ = nullptr;
    QWidget* pane_ = nullptr;
    QWidget* about_ = nullptr;
    int refreshes_ = 0;
};

}  // namespace tc
