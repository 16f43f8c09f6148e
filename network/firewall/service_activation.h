#pragma once

// Activation of the filter program on Linux: a root systemd service installed and enabled behind a polkit
// prompt.
//
// Activation runs `pkexec <filter program> --install --for-uid <uid> --app-binary <application>` and deactivation
// `pkexec <filter program> --deactivate`, where the filter program is the packaged one
// (<prefix>/libexec/tesmircontrol-filter, whose polkit action names what the password is for and which the
// service runs); both with argument lists, off the main thread, with no time-out (the password prompt waits for
// the user). While pkexec runs for an activation the delegate hears "needs approval". Without pkexec, systemd or
// the filter program the request fails with the "unavailable" reason; an application the filter would not trust
// (a build tree, a copy the user may change) fails with why. The configuration is the service's state: it exists
// when the unit is installed and is enabled while `systemctl is-active` says "active".

#include "network/firewall/filter_activation.h"
#include "platform/process.h"
#include "platform/root_owned_path.h"

#include <functional>
#include <sys/types.h>

namespace tc {

struct InstallLayout;

// A path the filter would not trust, as one clause of the string tables (firewall.path.*); empty for none.
LookedUpText rootOnlyPathText(const RootOnlyPathProblem& problem);

class ServiceFilterActivation : public FilterActivation {
public:
    struct Settings {
        QString pkexec = QStringLiteral("/usr/bin/pkexec");
        QString systemctl = QStringLiteral("/usr/bin/systemctl");
        QString systemdRuntime = QStringLiteral("/run/systemd/system");  // present when systemd runs
        QString installedProgram;  // the packaged filter program, run for --install and --deactivate
        QString unitPath = QStringLiteral("/etc/systemd/system/tesmircontrol-filter.service");
        QString unitName = QStringLiteral("tesmircontrol-filter.service");
        QString appBinary;  // the /proc/self/exe target
        // Why the filter could not trust `appBinary` (empty when it can): the filter serves only an application
        // that only root may change, the installed one. Activation fails with this reason.
        LookedUpText appBinaryProblem;
        uid_t uid = 0;
    };
    // Runs a child to its end (off the main thread); tests replace it.
    using Runner = std::function<std::optional<ShellResult>(const ProcessSpec&)>;

    // The settings of an application at `appBinary` run by `uid`: the packaged filter program of `layout`, and the
    // application's problem when it is not the installed one or not a file only root may change.
    static Settings settingsFor(const QString& appBinary, uid_t uid, const InstallLayout& layout);
    // The settings of this process (its binary, the layout it was built for, our uid).
    static Settings settingsForThisProcess();

    explicit ServiceFilterActivation(Settings settings, Runner runner = nullptr);

    void submit(ExtensionRequestKind kind, const QString& bundleIdentifier,
                FilterActivationDelegate* delegate) override;
    void loadConfiguration(std::function<void(FilterConfiguration, std::optional<LookedUpText>)> done) override;
    void saveConfiguration(const FilterConfiguration& configuration,
                           std::function<void(std::optional<LookedUpText>)> done) override;

    // Why activation cannot be offered here (empty when it can).
    LookedUpText unavailableReason() const;
    // The reason of a failed pkexec run: the program's own last line of error output as it is, else ours.
    static LookedUpText failureReason(const std::optional<ShellResult>& result);

private:
    static bool serviceActive(const Settings& settings, const Runner& runner);

    Settings settings_;
    Runner runner_;
};

}  // namespace tc
