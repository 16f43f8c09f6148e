#include "network/firewall/network_filter_manager.h"

#include "network/firewall/filter_decision_center.h"
#include "platform/defaults.h"
#include "platform/main_executor.h"
#include "platform/system_log.h"

#include <QPointer>
#include <QStringList>

namespace tc {

namespace {
using Kind = NetworkFilterManager::Status::Kind;
}

NetworkFilterManager::NetworkFilterManager(Dependencies deps, QObject* parent) : QObject(parent), deps_(std::move(deps))
{
    deps_.log.write(SystemLogLevel::info, QStringLiteral("NetworkFilterManager init — bundle=%1 ext=%2")
                                              .arg(deps_.bundlePath, QString::fromLatin1(kExtensionBundleId)));
    if (intent()) {
        setStatus({Kind::activating, {}});
        submitActivation();
    }
    // A refused registration is part of what the screens show.
    if (deps_.decisions)
        connect(deps_.decisions, &FilterDecisionCenter::refusalChanged, this, &NetworkFilterManager::statusChanged);
    if (deps_.defaults.boolValue(QString::fromLatin1(kInteractiveKey)).value_or(false) && deps_.decisions)
        deps_.decisions->start();
}

QString NetworkFilterManager::interactiveRefusal() const
{
    return deps_.decisions ? deps_.decisions->refusal() : QString();
}

NetworkFilterManager::~NetworkFilterManager() = default;

bool NetworkFilterManager::intent() const
{
    return deps_.defaults.boolValue(QString::fromLatin1(kIntentKey)).value_or(false);
}

void NetworkFilterManager::setStatus(Status s)
{
    status_ = std::move(s);
    emit statusChanged();
}

void NetworkFilterManager::enable()
{
    deps_.log.write(SystemLogLevel::info, QStringLiteral("enable() called"));
    deps_.defaults.setBool(QString::fromLatin1(kIntentKey), true);
    setStatus({Kind::activating, {}});
    submitActivation();
}

void NetworkFilterManager::submitActivation()
{
    if (requestInFlight_) {
        deps_.log.write(SystemLogLevel::info, QStringLiteral("submitActivation skipped — request already in flight"));
        return;
    }
    requestInFlight_ = true;
    deps_.log.write(SystemLogLevel::info,
                    QStringLiteral("submitActivation → OSSystemExtensionRequest.activationRequest id=%1")
                        .arg(QString::fromLatin1(kExtensionBundleId)));
    deps_.activation.submit(ExtensionRequestKind::activation, QString::fromLatin1(kExtensionBundleId), this);
}

void NetworkFilterManager::disable()
{
    deps_.defaults.setBool(QString::fromLatin1(kIntentKey), false);
    QPointer<NetworkFilterManager> self(this);
    FilterActivation* activation = &deps_.activation;
    deps_.activation.loadConfiguration([self, activation](FilterConfiguration config, std::optional<LookedUpText>) {
        config.enabled = false;
        activation->saveConfiguration(config, [self](std::optional<LookedUpText> error) {
            if (!error) return;
            // A failed save of the disabled configuration is reported, never a silent "disabled".
            MainExecutor::post([self, error] {
                if (!self || self->intent()) return;
                self->deps_.log.write(
                    SystemLogLevel::error,
                    QStringLiteral("disable: saving the disabled configuration failed: %1").arg(error->english()));
                self->setStatus({Kind::error, *error});
            });
        });
    });
    deps_.activation.submit(ExtensionRequestKind::deactivation, QString::fromLatin1(kExtensionBundleId), this);
    setStatus({Kind::disabled, {}});
}

void NetworkFilterManager::requestFinished(ExtensionRequestKind, qint64 result)
{
    deps_.log.write(
        SystemLogLevel::info,
        QStringLiteral("delegate didFinishWithResult: %1 (0=completed, 1=willCompleteAfterReboot)").arg(result));
    requestInFlight_ = false;
    if (intent()) configure();
}

void NetworkFilterManager::configure()
{
    QPointer<NetworkFilterManager> self(this);
    FilterActivation* activation = &deps_.activation;
    deps_.activation.loadConfiguration([self, activation](FilterConfiguration config, std::optional<LookedUpText>) {
        if (!config.hasProviderConfiguration) {
            config.hasProviderConfiguration = true;
            config.socketFiltering = true;
            config.packetFiltering = false;
            config.localizedDescription = QString::fromLatin1(kConfigurationDescription);
        }
        config.enabled = true;
        activation->saveConfiguration(config, [self](std::optional<LookedUpText> error) {
            MainExecutor::post([self, error] {
                if (!self) return;
                if (error)
                    self->setStatus({Kind::error, *error});
                else
                    self->setStatus({Kind::enabled, {}});
            });
        });
    });
}

void NetworkFilterManager::requestFailed(ExtensionRequestKind kind, const ExtensionRequestError& error)
{
    deps_.log.write(SystemLogLevel::error, QStringLiteral("delegate didFailWithError: domain=%1 code=%2 desc=%3")
                                               .arg(error.domain)
                                               .arg(error.code)
                                               .arg(error.description.english()));
    if (error.installerCodeName)
        deps_.log.write(
            SystemLogLevel::error,
            QStringLiteral("  → OSSystemExtensionError.Code = %1 (%2)").arg(*error.installerCodeName).arg(error.code));
    requestInFlight_ = false;
    // A failed deactivation is an error whatever the intent; a failed activation only while the intent is on.
    if (kind == ExtensionRequestKind::deactivation || intent()) setStatus({Kind::error, error.description});
}

void NetworkFilterManager::requestNeedsUserApproval(ExtensionRequestKind)
{
    deps_.log.write(SystemLogLevel::info,
                    QStringLiteral("delegate requestNeedsUserApproval — macOS should now show the "
                                   "approval prompt; user must allow in System Settings"));
    setStatus({Kind::needsApproval, {}});
}

bool NetworkFilterManager::replaceExtension(const QString& existingVersion, const QString& newVersion)
{
    if (compareVersions(newVersion, existingVersion) < 0) {
        deps_.log.write(
            SystemLogLevel::error,
            QStringLiteral("delegate actionForReplacingExtension: existing v%1 → new v%2 — downgrade refused")
                .arg(existingVersion, newVersion));
        return false;
    }
    deps_.log.write(SystemLogLevel::info,
                    QStringLiteral("delegate actionForReplacingExtension: existing v%1 → new v%2 — replacing")
                        .arg(existingVersion, newVersion));
    return true;
}

int NetworkFilterManager::compareVersions(const QString& a, const QString& b)
{
    const QStringList pa = a.split(QLatin1Char('.'));
    const QStringList pb = b.split(QLatin1Char('.'));
    for (qsizetype i = 0; i < std::max(pa.size(), pb.size()); ++i) {
        const qulonglong x = i < pa.size() ? pa[i].toULongLong() : 0;
        const qulonglong y = i < pb.size() ? pb[i].toULongLong() : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

void NetworkFilterManager::setInteractive(bool on)
{
    deps_.defaults.setBool(QString::fromLatin1(kInteractiveKey), on);
    if (!deps_.decisions) return;
    if (on)
        deps_.decisions->start();
    else
        deps_.decisions->stop();
}

bool NetworkFilterManager::openSecuritySettings()
{
    const QString url = QString::fromLatin1(kSecuritySettingsURL);
    if (deps_.openURL && deps_.openURL(url)) return true;
    deps_.log.write(SystemLogLevel::info,
                    QStringLiteral("openSecuritySettings: the Privacy & Security settings are unavailable here"));
    return false;
}

}  // namespace tc
