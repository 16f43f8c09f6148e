#include "network/firewall/service_activation.h"

#include "platform/main_executor.h"
#include "platform/paths.h"
#include "platform/root_owned_path.h"
#include "platform/thread_pool.h"

#include <QFileInfo>
#include <QObject>
#include <QPointer>

#include <unistd.h>

namespace tc {

namespace {

// Calls the delegate on the main thread unless it is a QObject that died meanwhile. Made on the caller's thread
// while the delegate is known to live; the call itself may be posted from any thread.
std::function<void(std::function<void(FilterActivationDelegate*)>)> delegateCaller(FilterActivationDelegate* delegate)
{
    QPointer<QObject> guard(dynamic_cast<QObject*>(delegate));
    const bool guarded = guard;
    return [delegate, guard, guarded](std::function<void(FilterActivationDelegate*)> what) {
        MainExecutor::post([delegate, guard, guarded, what = std::move(what)] {
            if (guarded && !guard) return;
            what(delegate);
        });
    };
}

ExtensionRequestError requestError(const QString& description)
{
    return {QStringLiteral("TesmirControl.filter"), 1, description, std::nullopt};
}

}  // namespace

ServiceFilterActivation::Settings ServiceFilterActivation::settingsFor(const QString& appBinary, uid_t uid,
                                                                       const InstallLayout& layout)
{
    Settings s;
    s.appBinary = appBinary;
    s.installedProgram = layout.filterProgram();
    s.uid = uid;
    const QString appDir = QFileInfo(appBinary).absolutePath();
    if (!layout.isInstalledProgramDir(appDir))
        s.appBinaryProblem = QStringLiteral("The firewall filter needs the installed application (%1); this one runs "
                                            "from %2, which the filter cannot trust.")
                                 .arg(layout.application(), appDir);
    else if (const QString problem = rootOnlyPathProblem(appBinary); !problem.isEmpty())
        s.appBinaryProblem =
            QStringLiteral("The firewall filter trusts only an application that only root may change, and %1.")
                .arg(problem);
    return s;
}

ServiceFilterActivation::Settings ServiceFilterActivation::settingsForThisProcess()
{
    return settingsFor(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget(), getuid(), InstallLayout::built());
}

ServiceFilterActivation::ServiceFilterActivation(Settings settings, Runner runner)
    : settings_(std::move(settings)), runner_(std::move(runner))
{
    if (!runner_) runner_ = [](const ProcessSpec& p) { return ShellCommandRunner::runToCompletion(p); };
}

QString ServiceFilterActivation::unavailableReason() const
{
    const QString base = QString::fromLatin1(UnavailableFilterActivation::kReason);
    if (!QFileInfo(settings_.pkexec).isExecutable()) return base + QStringLiteral(" (pkexec is not installed)");
    if (!QFileInfo(settings_.systemdRuntime).isDir()) return base + QStringLiteral(" (systemd is not running)");
    if (!QFileInfo(settings_.systemctl).isExecutable()) return base + QStringLiteral(" (systemctl is missing)");
    return {};
}

QString ServiceFilterActivation::failureReason(const std::optional<ShellResult>& r)
{
    if (!r) return QStringLiteral("The administrator prompt could not be started.");
    const QString err = r->stderrText.trimmed();
    // pkexec: 126 the prompt was dismissed; 127 not authorised or no authentication agent.
    if (r->exitCode == 127 && err.contains(QLatin1String("authentication agent"), Qt::CaseInsensitive))
        return QString::fromLatin1(UnavailableFilterActivation::kReason) +
               QStringLiteral(" (no polkit authentication agent)");
    if (r->exitCode == 126) return QStringLiteral("The administrator prompt was dismissed.");
    if (r->exitCode == 127 && err.isEmpty()) return QStringLiteral("Not authorised to change the firewall filter.");
    const QStringList lines = err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (!lines.isEmpty()) return lines.last().trimmed();
    return QStringLiteral("The filter program failed (exit code %1).").arg(r->exitCode);
}

void ServiceFilterActivation::submit(ExtensionRequestKind kind, const QString&, FilterActivationDelegate* delegate)
{
    const QString unavailable = unavailableReason();
    const auto toDelegate = delegateCaller(delegate);
    ProcessSpec spec;
    spec.executable = settings_.pkexec;
    if (kind == ExtensionRequestKind::activation) {
        if (!unavailable.isEmpty() || !settings_.appBinaryProblem.isEmpty() ||
            !QFileInfo(settings_.installedProgram).isExecutable()) {
            const QString why = !unavailable.isEmpty() ? unavailable
                                : !settings_.appBinaryProblem.isEmpty()
                                    ? settings_.appBinaryProblem
                                    : QString::fromLatin1(UnavailableFilterActivation::kReason) +
                                          QStringLiteral(" (%1 is missing)").arg(settings_.installedProgram);
            toDelegate([kind, why](FilterActivationDelegate* d) { d->requestFailed(kind, requestError(why)); });
            return;
        }
        spec.arguments = {settings_.pkexec,
                          settings_.installedProgram,
                          QStringLiteral("--install"),
                          QStringLiteral("--for-uid"),
                          QString::number(settings_.uid),
                          QStringLiteral("--app-binary"),
                          settings_.appBinary};
        toDelegate([kind](FilterActivationDelegate* d) { d->requestNeedsUserApproval(kind); });
    } else {
        // Nothing installed: nothing to switch off.
        if (!QFileInfo::exists(settings_.unitPath)) {
            toDelegate([kind](FilterActivationDelegate* d) { d->requestFinished(kind, 0); });
            return;
        }
        if (!unavailable.isEmpty()) {
            toDelegate([kind, unavailable](FilterActivationDelegate* d) {
                d->requestFailed(kind, requestError(unavailable));
            });
            return;
        }
        spec.arguments = {settings_.pkexec, settings_.installedProgram, QStringLiteral("--deactivate")};
    }
    Runner runner = runner_;
    dispatchGlobal(QoS::userInitiated, [runner, spec, kind, toDelegate] {
        const std::optional<ShellResult> r = runner(spec);
        if (r && r->exitCode == 0) {
            toDelegate([kind](FilterActivationDelegate* d) { d->requestFinished(kind, 0); });
        } else {
            const QString why = failureReason(r);
            toDelegate([kind, why](FilterActivationDelegate* d) { d->requestFailed(kind, requestError(why)); });
        }
    });
}

bool ServiceFilterActivation::serviceActive(const Settings& settings, const Runner& runner)
{
    ProcessSpec spec;
    spec.executable = settings.systemctl;
    spec.arguments = {settings.systemctl, QStringLiteral("is-active"), settings.unitName};
    const std::optional<ShellResult> r = runner(spec);
    return r && r->exitCode == 0 && r->stdoutText.trimmed() == QLatin1String("active");
}

void ServiceFilterActivation::loadConfiguration(std::function<void(FilterConfiguration, std::optional<QString>)> done)
{
    Settings settings = settings_;
    const bool canCheck = unavailableReason().isEmpty();
    Runner runner = runner_;
    dispatchGlobal(QoS::userInitiated, [runner, settings, canCheck, done = std::move(done)] {
        FilterConfiguration c;
        c.hasProviderConfiguration = QFileInfo::exists(settings.unitPath);
        if (c.hasProviderConfiguration) {
            c.socketFiltering = true;
            c.localizedDescription = QStringLiteral("Tesmir Control");
            c.enabled = canCheck && serviceActive(settings, runner);
        }
        done(c, std::nullopt);
    });
}

void ServiceFilterActivation::saveConfiguration(const FilterConfiguration& configuration,
                                                std::function<void(std::optional<QString>)> done)
{
    // The service is switched on by its activation and off by its deactivation; saving only confirms that an
    // enabled configuration runs.
    if (!configuration.enabled) {
        done(std::nullopt);
        return;
    }
    Runner runner = runner_;
    Settings settings = settings_;
    dispatchGlobal(QoS::userInitiated, [runner, settings, done = std::move(done)] {
        if (serviceActive(settings, runner))
            done(std::nullopt);
        else
            done(QStringLiteral("The firewall filter service is not running."));
    });
}

}  // namespace tc
