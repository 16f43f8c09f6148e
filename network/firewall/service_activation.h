#pragma once

// Activation of the filter program on Linux: a root systemd service installed and enabled behind a polkit
// prompt.
//
// Activation runs `pkexec <filter program beside the application> --install --for-uid <uid> --app-binary
// <application>`; deactivation `pkexec <installed program> --deactivate`; both with argument lists, off the
// main thread, with no time-out (the password prompt waits for the user). While pkexec runs for an activation
// the delegate hears "needs approval". Without pkexec, systemd or the filter program the request fails with
// the "unavailable" reason. The configuration is the service's state: it exists when the unit is installed
// and is enabled while `systemctl is-active` says "active".

#include "network/firewall/filter_activation.h"
#include "platform/process.h"

#include <functional>
#include <sys/types.h>

namespace tc {

class ServiceFilterActivation : public FilterActivation {
public:
    struct Settings {
        QString pkexec = QStringLiteral("/usr/bin/pkexec");
        QString systemctl = QStringLiteral("/usr/bin/systemctl");
        QString systemdRuntime = QStringLiteral("/run/systemd/system");  // present when systemd runs
        QString filterBesideApp;                                         // the program to install
        QString installedProgram = QStringLiteral("/usr/local/libexec/tesmircontrol-filter");
        QString unitPath = QStringLiteral("/etc/systemd/system/tesmircontrol-filter.service");
        QString unitName = QStringLiteral("tesmircontrol-filter.service");
        QString appBinary;  // the /proc/self/exe target
        uid_t uid = 0;
    };
    // Runs a child to its end (off the main thread); tests replace it.
    using Runner = std::function<std::optional<ShellResult>(const ProcessSpec&)>;

    // The settings of this process: the application's binary and the filter program beside it, our uid.
    static Settings settingsForThisProcess();

    explicit ServiceFilterActivation(Settings settings, Runner runner = nullptr);

    void submit(ExtensionRequestKind kind, const QString& bundleIdentifier,
                FilterActivationDelegate* delegate) override;
    void loadConfiguration(std::function<void(FilterConfiguration, std::optional<QString>)> done) override;
    void saveConfiguration(const FilterConfiguration& configuration,
                           std::function<void(std::optional<QString>)> done) override;

    // Why activation cannot be offered here (empty when it can).
    QString unavailableReason() const;
    // The reason shown for a failed pkexec run.
    static QString failureReason(const std::optional<ShellResult>& result);

private:
    static bool serviceActive(const Settings& settings, const Runner& runner);

    Settings settings_;
    Runner runner_;
};

}  // namespace tc
