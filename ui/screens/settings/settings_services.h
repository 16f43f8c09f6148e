#pragma once

// What the settings window's own panes call beyond the screen environment, each behind a narrow interface:
// the notification service, the companion notifier and its token, and the firewall (its extension state and
// the rules file). The application fills them with the adapters below over its shared services; tests use
// fakes. Answers always come back on the main thread.

#include "network/firewall/filter_rule.h"
#include "network/firewall/filter_rule_store.h"
#include "ui/screens/menubar/monitoring_inputs.h"
#include "ui/screens/settings/settings_model.h"

#include <QObject>

#include <functional>
#include <optional>

namespace tc {

class FilterRuleStore;
class Keychain;
class LanguageManager;
class LocalNotificationManager;
class NetworkFilterManager;
class PellostraNotificationClient;
class TesmirLogger;

class SettingsNotifications {
public:
    virtual ~SettingsNotifications();
    // Whether local notifications can be shown (no error path).
    virtual void isAuthorized(std::function<void(bool)> done) = 0;
    // Asks for the permission; a failure is logged; then done().
    virtual void requestAuthorization(std::function<void()> done) = 0;
    virtual void post(const QString& title, const QString& body, const QString& identifier) = 0;
    // Sends to the companion notifier (level "info", no deep link); returns at once.
    virtual void sendCompanion(const QString& title, const QString& body) = 0;
    // The companion notifier's token.
    virtual void readToken(std::function<void(std::optional<QString>)> done) = 0;
    // Stores `token`; an empty one removes the item. done(true) when the keychain holds what was asked.
    virtual void writeToken(const QString& token, std::function<void(bool)> done) = 0;
};

class SettingsFirewall : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual FirewallStatus status() const = 0;
    // Why the filter does not take the application's answers (the user did not confirm its registration at the
    // password prompt); empty when it does. A change of it is a statusChanged().
    virtual QString interactiveRefusal() const { return {}; }
    virtual void enable() = 0;
    virtual void disable() = 0;
    virtual void setInteractive(bool on) = 0;
    // False when the system's security settings cannot be opened here.
    virtual bool openSecuritySettings() = 0;
    // The rules file's rules, read off the main thread.
    virtual void loadRules(std::function<void(std::vector<FilterRule>)> done) = 0;
    // One locked read-change-write each, off the main thread.
    virtual void addRule(const FilterRule& rule, std::function<void(RuleSaveResult)> done) = 0;
    virtual void removeRule(const QUuid& id, std::function<void(RuleSaveResult)> done) = 0;

signals:
    void statusChanged();
};

// Everything the settings window is built from besides the screen environment. Pointers may be null: the
// pane then leaves out what needs them.
struct SettingsInputs {
    LanguageManager* language = nullptr;
    SettingsNotifications* notifications = nullptr;
    SettingsFirewall* firewall = nullptr;
    // The monitoring pages (also the notifications category's metric alerts); none: left out.
    std::optional<MonitoringInputs> monitoring;
    // The About rows' raw values: text, or anything else for the fallbacks.
    QVariant version;
    QVariant build;
    // The back button; empty: none.
    std::function<void()> onBack;
};

// The application's notification service, companion notifier and keychain.
class ServiceSettingsNotifications final : public SettingsNotifications {
public:
    ServiceSettingsNotifications(LocalNotificationManager& local, PellostraNotificationClient& companion,
                                 Keychain& keychain, TesmirLogger& logger);
    void isAuthorized(std::function<void(bool)> done) override;
    void requestAuthorization(std::function<void()> done) override;
    void post(const QString& title, const QString& body, const QString& identifier) override;
    void sendCompanion(const QString& title, const QString& body) override;
    void readToken(std::function<void(std::optional<QString>)> done) override;
    void writeToken(const QString& token, std::function<void(bool)> done) override;

private:
    LocalNotificationManager& local_;
    PellostraNotificationClient& companion_;
    Keychain& keychain_;
    TesmirLogger& logger_;
};

// The filter manager (made on first use by `manager`) and the rules store.
class ServiceSettingsFirewall final : public SettingsFirewall {
    Q_OBJECT
public:
    ServiceSettingsFirewall(std::function<NetworkFilterManager&()> manager, FilterRuleStore& store,
                            QObject* parent = nullptr);
    FirewallStatus status() const override;
    QString interactiveRefusal() const override;
    void enable() override;
    void disable() override;
    void setInteractive(bool on) override;
    bool openSecuritySettings() override;
    void loadRules(std::function<void(std::vector<FilterRule>)> done) override;
    void addRule(const FilterRule& rule, std::function<void(RuleSaveResult)> done) override;
    void removeRule(const QUuid& id, std::function<void(RuleSaveResult)> done) override;

private:
    NetworkFilterManager& manager() const;

    std::function<NetworkFilterManager&()> makeManager_;
    mutable NetworkFilterManager* manager_ = nullptr;
    FilterRuleStore& store_;
};

}  // namespace tc
