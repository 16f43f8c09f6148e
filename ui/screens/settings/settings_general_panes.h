#pragma once

// The settings window's panes of the general and firewall categories: general (appearance, launch at
// login, language with the restart banner), updates, notifications (permission banner, alert switches,
// route with the companion notifier's port, token and test, the metric alerts, the local test) and the
// firewall (extension state, interactive mode, rules and the add form). Each is made when its category is
// chosen and keeps itself current while it lives.

#include "ui/screens/common/screen_environment.h"
#include "ui/screens/common/screen_frame.h"
#include "ui/screens/settings/settings_services.h"

#include <QWidget>

#include <map>
#include <memory>

class QComboBox;
class QLineEdit;
class QVBoxLayout;

namespace tc {

class DSButton;
class DSSegmentedControl;
class DSSwitch;
class DSText;
class SettingsState;

// Whether the language was changed in the settings while running, so a restart is offered. Kept on the
// language manager (process state): the settings window is made anew for the new language and must still
// show the offer.
bool restartOffered(const LanguageManager& language);
void setRestartOffered(LanguageManager& language);

// A title in bodyMedium / textPrimary over a line in small (textSecondary unless given), 2 apart.
QWidget* makeLabelPair(const QString& titleKey, const QString& lineKey, QWidget* parent);

class GeneralPane : public QWidget {
    Q_OBJECT
public:
    GeneralPane(const ScreenEnvironment& env, LanguageManager* language, QWidget* parent = nullptr);
    DSSegmentedControl* appearancePicker() const { return appearance_; }
    DSSwitch* loginSwitch() const { return login_; }
    QComboBox* languagePicker() const { return languagePicker_; }
    QWidget* restartBanner() const { return banner_; }
    // Runs the banner's restart.
    void restart();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fill();

    ScreenEnvironment env_;
    LanguageManager* language_;
    DSSegmentedControl* appearance_ = nullptr;
    DSText* appearanceDetail_ = nullptr;
    DSSwitch* login_ = nullptr;
    QComboBox* languagePicker_ = nullptr;
    QWidget* banner_ = nullptr;
};

class UpdatesPane : public QWidget {
    Q_OBJECT
public:
    explicit UpdatesPane(const ScreenEnvironment& env, QWidget* parent = nullptr);
    DSSwitch* automaticSwitch() const { return automatic_; }
    DSButton* checkButton() const { return check_; }
    // Says that this build defines no update feed (shown only then).
    DSText* noFeedNote() const { return noFeed_; }

private:
    void fill();
    void setAutomatic(bool on);

    ScreenEnvironment env_;
    DSSwitch* automatic_ = nullptr;
    DSButton* check_ = nullptr;
    DSText* noFeed_ = nullptr;
};

class NotificationsPane : public QWidget {
    Q_OBJECT
public:
    NotificationsPane(const ScreenEnvironment& env, const SettingsInputs& inputs, SettingsState& state,
                      std::function<void()> refreshAuthorization, QWidget* parent = nullptr);
    QWidget* permissionBanner() const { return banner_; }
    DSSwitch* deviceSwitch() const { return devices_; }
    DSSwitch* destinationSwitch() const { return destinations_; }
    DSSegmentedControl* routePicker() const { return route_; }
    QWidget* companionLines() const { return companion_; }
    QLineEdit* portField() const { return port_; }
    QLineEdit* tokenField() const { return token_; }
    DSButton* companionTestButton() const { return companionTest_; }
    DSText* companionTestState() const { return testState_; }
    DSText* tokenError() const { return tokenError_; }
    // The local test (the test card's button).
    void sendLocalTest();

private:
    void fill();
    void setAlert(const char* key, bool on);
    void tokenEdited(const QString& text);
    void writeNextToken();
    void askAuthorization(std::function<void()> then);

    ScreenEnvironment env_;
    SettingsNotifications* notifications_;
    SettingsState& state_;
    std::function<void()> refreshAuthorization_;
    QWidget* banner_ = nullptr;
    DSSwitch* devices_ = nullptr;
    DSSwitch* destinations_ = nullptr;
    DSSegmentedControl* route_ = nullptr;
    QWidget* companion_ = nullptr;
    QLineEdit* port_ = nullptr;
    QLineEdit* token_ = nullptr;
    DSButton* companionTest_ = nullptr;
    DSText* testState_ = nullptr;
    DSText* tokenError_ = nullptr;
    // Token writes run one at a time in keystroke order; while one runs only the newest text waits.
    bool tokenWriting_ = false;
    std::optional<QString> tokenPending_;
};

class FirewallPane : public QWidget {
    Q_OBJECT
public:
    FirewallPane(const ScreenEnvironment& env, SettingsFirewall* firewall, QWidget* parent = nullptr);
    DSText* statusLine() const { return status_; }
    DSSwitch* extensionSwitch() const { return extension_; }
    DSButton* approveButton() const { return approve_; }
    DSSwitch* interactiveSwitch() const { return interactive_; }
    // Why the filter does not take this app's answers (hidden when it does).
    DSText* interactiveRefusalLine() const { return interactiveRefusal_; }
    QComboBox* actionPicker() const { return action_; }
    QLineEdit* appField() const { return app_; }
    QLineEdit* hostField() const { return host_; }
    QLineEdit* portField() const { return port_; }
    DSButton* addButton() const { return add_; }
    DSText* errorLine() const { return error_; }
    // The rules shown (ids in order).
    std::vector<QUuid> shownRules() const { return shown_; }
    // The add button's work; deleting a row's rule.
    void addRule();
    void deleteRule(const QUuid& id);

private:
    void fillStatus();
    void updateAddEnabled();
    void reload();
    void showRules(const std::vector<FilterRule>& rules);
    void showSaveResult(const RuleSaveResult& result);

    ScreenEnvironment env_;
    SettingsFirewall* firewall_;
    DSText* status_ = nullptr;
    DSSwitch* extension_ = nullptr;
    DSButton* approve_ = nullptr;
    DSSwitch* interactive_ = nullptr;
    DSText* interactiveRefusal_ = nullptr;
    QVBoxLayout* rulesColumn_ = nullptr;
    DSText* noRules_ = nullptr;
    std::unique_ptr<KeyedRows<QUuid>> ruleRows_;
    std::vector<QUuid> shown_;
    QComboBox* action_ = nullptr;
    QLineEdit* app_ = nullptr;
    QLineEdit* host_ = nullptr;
    QLineEdit* port_ = nullptr;
    DSButton* add_ = nullptr;
    DSText* error_ = nullptr;
    quint64 loadGeneration_ = 0;
};

}  // namespace tc
