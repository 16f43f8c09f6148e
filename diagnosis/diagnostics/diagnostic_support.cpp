#include "diagnosis/diagnostics/diagnostic_support.h"

#include "core/logger.h"
#include "core/permissions/permission_platform.h"
#include "core/security/linux_security_checks.h"
#include "diagnosis/profiles/profile_manager.h"
#include "diagnosis/dashboard/dashboard_store.h"
#include "platform/clock.h"
#include "platform/defaults.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "telemetry/workspace/desktop_workspace.h"

#include <QCoreApplication>
#include <QVariant>

namespace tc {

namespace {

const FullDiskAccessProbe& systemProbe()
{
    static const HomeListingProbe* const probe = new HomeListingProbe(Paths::system().home());
    return *probe;
}

}  // namespace

DiagnosticProfile currentDiagnosticProfile()
{
    const UserProfile p = ProfileManager::shared().currentProfile();
    return DiagnosticProfile{p.id, p.displayName(), p.expectedAppCount, p.normalMemoryUsagePercent};
}

std::vector<QString> insightTitles(const std::vector<DomainReport>& reports)
{
    std::vector<QString> titles;
    for (const DomainReport& r : reports)
        if (r.status != DomainStatus::green && !r.diagnostic.observation.isEmpty())
            titles.push_back(r.diagnostic.observation);
    return titles;
}

std::vector<QString> currentInsightTitles()
{
    // The screens' own source: the dashboard store's reports, which Overview and Insights show.
    const DashboardStore* store = DashboardStore::sharedIfMade();
    return store ? insightTitles(store->reports()) : std::vector<QString>{};
}

DiagnosticBundle::Sources systemDiagnosticSources()
{
    DiagnosticBundle::Sources s;
    s.logger = &TesmirLogger::shared();
    s.workspace = &DesktopWorkspace::shared();
    s.fullDiskAccessProbe = &systemProbe();
    s.defaults = &UserDefaults::standard();
    s.clock = &Clock::system();
    s.home = Paths::system().home();
    s.version = QCoreApplication::applicationVersion();
    if (QCoreApplication::instance()) {
        s.build = QCoreApplication::instance()->property("applicationBuild").toString();
    }
    return s;
}

Task<DiagnosticBundle> collectSystemDiagnosticBundle()
{
    DiagnosticProfile profile = currentDiagnosticProfile();
    std::vector<QString> insights = currentInsightTitles();
    DiagnosticBundle bundle =
        co_await collectDiagnosticBundle(std::move(profile), std::move(insights), systemDiagnosticSources());
    co_return bundle;
}

Task<std::optional<QString>> exportSystemDiagnosticBundle()
{
    DiagnosticBundle collected = co_await collectSystemDiagnosticBundle();
    auto bundle = std::make_shared<const DiagnosticBundle>(std::move(collected));
    std::optional<QString> archive = co_await exportDiagnosticBundle(
        bundle, Paths::system().privateTempDir(), Paths::system().appDataDir() + QStringLiteral("/Diagnostics"),
        &systemCommandRunner(), &Clock::system(), &TesmirLogger::shared());
    co_return archive;
}

Task<void> runDiagnosticSmoke(std::function<void(const QString&)> print)
{
    const std::optional<QString> archive = co_await exportSystemDiagnosticBundle();
    print(QStringLiteral("Diagnostic archive: ") + (archive ? *archive : QStringLiteral("failed")));
    auto checks = std::make_shared<const LinuxSecurityChecks>(Clock::system(), QString(), Paths::system().home(),
                                                              HostFirewallReader::system({}));
    const SecurityStatus status = co_await runSecurityChecks(checks);
    print(QStringLiteral("Security: ") + status.summaryText());
}

}  // namespace tc
