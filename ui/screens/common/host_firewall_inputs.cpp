#include "ui/screens/common/host_firewall_inputs.h"

#include "network/firewall/service_activation.h"
#include "platform/paths.h"
#include "platform/process.h"

#include <QFileInfo>

namespace tc {

std::optional<bool> ownFilterRunning()
{
    const ServiceFilterActivation::Settings settings = ServiceFilterActivation::settingsForThisProcess();
    if (!QFileInfo::exists(settings.unitPath) || !QFileInfo(settings.systemctl).isExecutable()) return std::nullopt;
    ProcessSpec spec;
    spec.executable = settings.systemctl;
    spec.arguments = {settings.systemctl, QStringLiteral("is-active"), settings.unitName};
    const std::optional<ShellResult> result = ShellCommandRunner::runProcess(spec, 5.0);
    if (!result) return std::nullopt;
    return result->exitCode == 0 && result->stdoutText.trimmed() == QLatin1String("active");
}

HostFirewallReader systemHostFirewall() { return HostFirewallReader::system(&ownFilterRunning); }

std::shared_ptr<const LinuxSecurityChecks> systemSecurityChecks(const Clock& clock)
{
    return std::make_shared<const LinuxSecurityChecks>(clock, QString(), Paths::system().home(), systemHostFirewall());
}

}  // namespace tc
