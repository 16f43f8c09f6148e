#include "network/firewall/service_activation.h"

#include "platform/main_executor.h"
#include "platform/paths.h"
#include "platform/thread_pool.h"

#include <QFileInfo>
#include <QStringList>
#include <QObject>
#include <QPointer>

#include <cstring>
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

ExtensionRequestError requestError(const LookedUpText& description)
{
    return {QStringLiteral("TesmirControl.filter"), 1, description, std::nullopt};
}

}  // namespace

LookedUpText rootOnlyPathText(const RootOnlyPathProblem& problem)
{
    using Kind = RootOnlyPathProblem::Kind;
    const LookedUpText::Arg path = LookedUpText::arg(problem.path);
    switch (problem.kind) {
    case Kind::none: return {};
    case Kind::notAbsolute: return LookedUpText("firewall.path.notAbsolute", {path});
    case Kind::notClean: return LookedUpText("firewall.path.notClean", {path});
    case Kind::cannotExamine:
        return LookedUpText("firewall.path.cannotExamine",
                            {path, LookedUpText::arg(QString::fromLocal8Bit(std::strerror(problem.error)))});
    case Kind::symbolicLink: return LookedUpText("firewall.path.symbolicLink", {path});
    case Kind::notRegularFile: return LookedUpText("firewall.path.notRegularFile", {path});
    case Kind::notFolder: return LookedUpText("firewall.path.notFolder", {path});
    case Kind::notRootOwned: return LookedUpText("firewall.path.notRootOwned", {path, LookedUpText::arg(problem.uid)});
    case Kind::writableByOthers: return LookedUpText("firewall.path.writableByOthers", {path});
    }
    return {};
}

ServiceFilterActivation::Settings ServiceFilterActivation::settingsFor(const QString& appBinary, uid_t uid,
                                                                       const InstallLayout& layout)
{
    Settings s;
    s.appBinary = appBinary;
    s.installedProgram = layout.filterProgram();
    s.uid = uid;
    const QString appDir = QFileInfo(appBinary).absolutePath();
    if (!layout.isInstalledProgramDir(appDir))
        s.appBinaryProblem = LookedUpText("firewall.activation.notInstalledApp",
                                          {LookedUpText::arg(layout.application()), LookedUpText::arg(appDir)});
    else if (const RootOnlyPathProblem problem = rootOnlyPathCheck(appBinary); !problem.isEmpty())
        s.appBinaryProblem =
            LookedUpText("firewall.activation.untrustedApp", {LookedUpText::arg(rootOnlyPathText(problem))});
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

LookedUpText ServiceFilterActivation::unavailableReason() const
{
    if (!QFileInfo(settings_.pkexec).isExecutable()) return LookedUpText("firewall.activation.noPkexec");
    if (!QFileInfo(settings_.systemdRuntime).isDir()) return LookedUpText("firewall.activation.noSystemd");
    if (!QFileInfo(settings_.systemctl).isExecutable()) return LookedUpText("firewall.activation.noSystemctl");
    return {};
}

LookedUpText ServiceFilterActivation::failureReason(const std::optional<ShellResult>& r)
{
    if (!r) return LookedUpText("firewall.activation.promptNotStarted");
    const QString err = r->stderrText.trimmed();
    // pkexec: 126 the prompt was dismissed; 127 not authorised or no authentication agent.
    if (r->exitCode == 127 && err.contains(QLatin1String("authentication agent"), Qt::CaseInsensitive))
        return LookedUpText("firewall.activation.noAuthAgent");
    if (r->exitCode == 126) return LookedUpText("firewall.activation.promptDismissed");
    if (r->exitCode == 127 && err.isEmpty()) return LookedUpText("firewall.activation.notAuthorised");
    // The filter program's own words, in its own language.
    const QStringList lines = err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (!lines.isEmpty()) return LookedUpText::verbatim(lines.last().trimmed());
    return LookedUpText("firewall.activation.programFailed", {LookedUpText::arg(r->exitCode)});
}

void ServiceFilterActivation::submit(ExtensionRequestKind kind, const QString&, FilterActivationDelegate* delegate)
{
    const LookedUpText unavailable = unavailableReason();
    const auto toDelegate = delegateCaller(delegate);
    ProcessSpec spec;
    spec.executable = settings_.pkexec;
    if (kind == ExtensionRequestKind::activation) {
        if (!unavailable.isEmpty() || !settings_.appBinaryProblem.isEmpty() ||
            !QFileInfo(settings_.installedProgram).isExecutable()) {
            const LookedUpText why = !unavailable.isEmpty() ? unavailable
                                     : !settings_.appBinaryProblem.isEmpty()
                                         ? settings_.appBinaryProblem
                                         : LookedUpText("firewall.activation.programMissing",
                                                        {LookedUpText::arg(settings_.installedProgram)});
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
            const LookedUpText why = failureReason(r);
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

void ServiceFilterActivation::loadConfiguration(
    std::function<void(FilterConfiguration, std::optional<LookedUpText>)> done)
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
                                                std::function<void(std::optional<LookedUpText>)> done)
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
            done(LookedUpText("firewall.activation.serviceNotRunning"));
    });
}

}  // namespace tc
