#pragma once

// Fixture data for the screen tests and screenshots: reports, telemetry and an environment on fakes.

#include "cleanup/engine/app_termination.h"
#include "diagnosis/profiles/profile_manager.h"
#include "platform/clock.h"
#include "platform/defaults.h"
#include "tests/support/fake_application_terminator.h"
#include "tests/support/fake_desktop_tools.h"
#include "tests/support/fake_reveal.h"
#include "tests/support/fake_workspace.h"
#include "cleanup/engine/quick_win_engine.h"
#include "tests/support/manual_clock.h"
#include "tests/support/screen_fakes.h"
#include "ui/screens/common/screen_environment.h"
#include "tests/support/shell_fakes.h"

#include "core/l10n.h"
#include "tests/support/test_support.h"
#include "tests/ui_screens/privacy_startup_fixtures.h"

#include <QDateTime>

#include <memory>

namespace tc::test {

inline Metric metric(const QString& titleKey, const QString& value)
{
    Metric m;
    m.title = L10n::string(titleKey);
    m.value = value;
    return m;
}

inline DomainReport report(Domain domain, DomainStatus status, const QString& observation = QStringLiteral("Observed"),
                           std::vector<Metric> metrics = {})
{
    DomainReport r;
    r.domain = domain;
    r.status = status;
    r.diagnostic.observation = observation;
    r.metrics = std::move(metrics);
    r.lastUpdated = QDateTime(QDate(2025, 3, 4), QTime(14, 5), Qt::UTC);
    return r;
}

inline ProcessUsage process(qint32 pid, const QString& name, std::optional<double> value, const QString& unit)
{
    return makeProcessUsage(pid, name, value, unit, std::nullopt, ProcessType::userApp);
}

inline RunningApp app(const QString& name, std::optional<QString> bundle, std::optional<qint32> pid,
                      std::optional<QDateTime> launch = std::nullopt)
{
    RunningApp a;
    a.name = name;
    a.bundleIdentifier = std::move(bundle);
    a.pid = pid;
    a.launchDate = launch;
    return a;
}

// An environment over fakes: fixed data, its own defaults file, a writer that runs writes when flushed, a
// manual clock, a quick-win engine on a fake workspace and terminator.
struct ScreenWorld {
    TempDir dir;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<ProfileManager> profiles;
    ManualClock clock{QDateTime(QDate(2025, 3, 4), QTime(15, 0), Qt::UTC)};
    FixedScreenData data;
    FakeWorkspace workspace;
    FakeApplicationTerminator terminator;
    FakeFileRevealer revealer;
    test::FakeDesktopTools desktopTools;  // none installed unless a test installs some
    ManualScreenWriter writer;
    FakeShell shell;  // navigation requests land in shell.navigation.navigated

    ScreenWorld()
    {
        defaults = std::make_unique<UserDefaults>(dir.file(QStringLiteral("defaults.json")));
        profiles = std::make_unique<ProfileManager>(*defaults);
    }
    // A screen's work still running on a pool may read what this world owns; the program's own such services live
    // for the whole process, a fixture's end when the test does, so the world ends only once that work is done.
    ~ScreenWorld() { waitForGlobalPoolsIdle(); }
    ScreenWorld(const ScreenWorld&) = delete;
    ScreenWorld& operator=(const ScreenWorld&) = delete;

    ScreenEnvironment environment()
    {
        ScreenEnvironment env;
        env.data = &data;
        env.profiles = profiles.get();
        env.defaults = defaults.get();
        env.writes = &writer;
        env.clock = &clock;
        env.shell = shell.services();
        QuickWinServices services;
        services.workspace = &workspace;
        services.terminator = &terminator;
        services.revealer = &revealer;
        services.clock = &clock;
        services.home = dir.path();
        services.ownBundleId = QStringLiteral("com.tesmir.control");
        services.ownPid = 424242;
        services.desktopTools = &desktopTools;
        env.quickWins = std::make_shared<QuickWinEngine>(services);
        env.workspace = &workspace;
        env.own = {QStringLiteral("com.tesmir.control"), 424242};
        // The privacy and startup screens read nothing of this machine.
        env.privacy = privacyProbes(dir.path(), workspace);
        env.startup = startupProbes();
        return env;
    }
};

}  // namespace tc::test
