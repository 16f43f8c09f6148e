#include "ui/screens/settings/settings_services.h"

#include "core/logger.h"
#include "monitoring/notifications/keychain.h"
#include "monitoring/notifications/local_notification_manager.h"
#include "monitoring/notifications/pellostra_client.h"
#include "network/firewall/network_filter_manager.h"

namespace tc {

SettingsNotifications::~SettingsNotifications() = default;

ServiceSettingsNotifications::ServiceSettingsNotifications(LocalNotificationManager& local,
                                                           PellostraNotificationClient& companion, Keychain& keychain,
                                                           TesmirLogger& logger)
    : local_(local), companion_(companion), keychain_(keychain), logger_(logger)
{}

void ServiceSettingsNotifications::isAuthorized(std::function<void(bool)> done)
{
    local_.isAuthorized(std::move(done));
}

void ServiceSettingsNotifications::requestAuthorization(std::function<void()> done)
{
    // The desktop's notification service asks nobody: the request is the query whether a server answers.
    TesmirLogger* logger = &logger_;
    local_.isAuthorized([logger, done = std::move(done)](bool granted) {
        if (!granted)
            logger->error(LogCategory::app, QStringLiteral("Local notification authorization failed"),
                          ErrorInfo{QStringLiteral("NotificationServiceUnavailable"),
                                    QStringLiteral("No notification service on the user's session bus")});
        if (done) done();
    });
}

void ServiceSettingsNotifications::post(const QString& title, const QString& body, const QString& identifier)
{
    local_.post(title, body, identifier);
}

void ServiceSettingsNotifications::sendCompanion(const QString& title, const QString& body)
{
    companion_.send(title, body, QStringLiteral("info"), std::nullopt);
}

void ServiceSettingsNotifications::readToken(std::function<void(std::optional<QString>)> done)
{
    keychain_.readKeychainString(QString::fromLatin1(Keychain::pellostraTokenAccount), std::move(done));
}

void ServiceSettingsNotifications::writeToken(const QString& token, std::function<void(bool)> done)
{
    const QString account = QString::fromLatin1(Keychain::pellostraTokenAccount);
    if (token.isEmpty())
        keychain_.deleteKeychainItem(account, std::move(done));
    else
        keychain_.saveKeychainString(token, account, std::move(done));
}

ServiceSettingsFirewall::ServiceSettingsFirewall(std::function<NetworkFilterManager&()> manager, FilterRuleStore& store,
                                                 QObject* parent)
    : SettingsFirewall(parent), makeManager_(std::move(manager)), store_(store)
{}

NetworkFilterManager& ServiceSettingsFirewall::manager() const
{
    if (!manager_) {
        manager_ = &makeManager_();
        connect(manager_, &NetworkFilterManager::statusChanged, const_cast<ServiceSettingsFirewall*>(this),
                &SettingsFirewall::statusChanged);
    }
    return *manager_;
}

FirewallStatus ServiceSettingsFirewall::status() const
{
    const NetworkFilterManager::Status s = manager().status();
    using K = NetworkFilterManager::Status::Kind;
    FirewallStatus out;
    out.message = s.message.shown();
    switch (s.kind) {
    case K::error: out.kind = FirewallStatus::Kind::error; break;
    case K::disabled: out.kind = FirewallStatus::Kind::disabled; break;
    case K::activating: out.kind = FirewallStatus::Kind::activating; break;
    case K::needsApproval: out.kind = FirewallStatus::Kind::needsApproval; break;
    case K::enabled: out.kind = FirewallStatus::Kind::enabled; break;
    }
    return out;
}

QString ServiceSettingsFirewall::interactiveRefusal() const { return manager().interactiveRefusal(); }

void ServiceSettingsFirewall::enable() { manager().enable(); }

void ServiceSettingsFirewall::disable() { manager().disable(); }

void ServiceSettingsFirewall::setInteractive(bool on) { manager().setInteractive(on); }

bool ServiceSettingsFirewall::openSecuritySettings() { return manager().openSecuritySettings(); }

void ServiceSettingsFirewall::loadRules(std::function<void(std::vector<FilterRule>)> done)
{
    store_.perform<std::vector<FilterRule>>([](FilterRuleStore& store) { return store.load(); }, std::move(done));
}

void ServiceSettingsFirewall::addRule(const FilterRule& rule, std::function<void(RuleSaveResult)> done)
{
    store_.perform<RuleSaveResult>([rule](FilterRuleStore& store) { return store.add(rule); }, std::move(done));
}

void ServiceSettingsFirewall::removeRule(const QUuid& id, std::function<void(RuleSaveResult)> done)
{
    store_.perform<RuleSaveResult>([id](FilterRuleStore& store) { return store.remove(id); }, std::move(done));
}

}  // namespace tc
