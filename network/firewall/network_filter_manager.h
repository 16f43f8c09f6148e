#pragma once

// Turns the firewall on and off: activates or deactivates the filter program, enables or disables its
// configuration, keeps the user's wish ("firewall.enabledIntent") and the interactive switch
// ("firewall.interactive"), and publishes the state for the screens. Everything it does is written to the
// firewall log. Main thread only; made on first use (the settings pane or a "--fw-…" switch).

#include "network/firewall/filter_activation.h"

#include <QObject>
#include <QString>

#include <functional>

namespace tc {

class FilterDecisionCenter;
class SystemLogSink;
class UserDefaults;

class NetworkFilterManager : public QObject, public FilterActivationDelegate {
    Q_OBJECT
public:
    struct Status {
        enum class Kind { error, disabled, activating, needsApproval, enabled };
        Kind kind = Kind::disabled;
        LookedUpText message;  // error: the reason (english() for the log, shown() for the screen)
        bool operator==(const Status&) const = default;
    };

    static constexpr const char* kExtensionBundleId = "com.morvavandel.TesmirControl.filter";
    static constexpr const char* kIntentKey = "firewall.enabledIntent";
    static constexpr const char* kInteractiveKey = "firewall.interactive";
    static constexpr const char* kConfigurationDescription = "Tesmir Control";
    static constexpr const char* kSecuritySettingsURL =
        "x-apple.systempreferences:com.apple.preference.security?Privacy";

    struct Dependencies {
        UserDefaults& defaults;
        FilterActivation& activation;
        SystemLogSink& log;               // the firewall log
        FilterDecisionCenter* decisions;  // started and stopped with interactive mode (may be null)
        QString bundlePath;               // for the creation line
        // Opens a settings address; false when it cannot (on Linux the Privacy & Security address).
        std::function<bool(const QString&)> openURL = nullptr;
    };

    // Applies the stored intent (activation when on) and starts the decision centre when interactive mode is on.
    explicit NetworkFilterManager(Dependencies deps, QObject* parent = nullptr);
    ~NetworkFilterManager() override;

    void enable();
    void disable();
    void setInteractive(bool on);
    // Opens the system's security settings; false when that address is unavailable (always on Linux).
    bool openSecuritySettings();

    Status status() const { return status_; }
    // Why the filter refused to take the application's answers (interactive mode: the user did not confirm the
    // registration at the password prompt); empty when it did not. A change of it is a statusChanged().
    QString interactiveRefusal() const;
    bool requestInFlight() const { return requestInFlight_; }

    // FilterActivationDelegate
    void requestFinished(ExtensionRequestKind kind, qint64 result) override;
    void requestFailed(ExtensionRequestKind kind, const ExtensionRequestError& error) override;
    void requestNeedsUserApproval(ExtensionRequestKind kind) override;
    bool replaceExtension(const QString& existingVersion, const QString& newVersion) override;

    // -1, 0 or 1 as dotted version a is below, equal to or above b (missing parts count as 0).
    static int compareVersions(const QString& a, const QString& b);

signals:
    void statusChanged();

private:
    void submitActivation();
    void configure();
    void setStatus(Status s);
    bool intent() const;

    Dependencies deps_;
    Status status_;
    bool requestInFlight_ = false;
};

}  // namespace tc
