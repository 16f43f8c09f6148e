#include "app/shell/headless.h"

#include "app/shell/app_info.h"
#include "app/shell/defaults_problems.h"
#include "app/shell/stored_files_at_start.h"
#include "app/shell/launch_record.h"
#include "platform/system_log.h"
#include "app/shell/updater.h"
#include "core/language_manager.h"
#include "core/logger.h"
#include "platform/clock.h"
#include "platform/defaults.h"
#include "platform/paths.h"

#include <QCoreApplication>

#include "app/shell/scheduler_stores.h"
#include "monitoring/scheduler/headless_run.h"

namespace tc {

int runHeadless(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    applyApplicationIdentity();
    LanguageManager::shared();
    UserDefaults& defaults = UserDefaults::standard();
    reportDefaultsProblemsTo(defaults, TesmirLogger::shared());
    // The stored files are checked by the window's start only (it may be running meanwhile).
    reportStartupFindings({}, Paths::system(), TesmirLogger::shared());
    {
        UpdateChecker updater(defaults, SyslogSink::shared(), std::nullopt, applicationVersion());
        updater.configure();
    }
    recordLaunch(defaults, TesmirLogger::shared(), Clock::system());
    // The scheduler's background wake runs the due tasks and ends the run.
    provideSchedulerStores();
    const int status = runHeadlessScheduledJobs(argc, argv);
    TesmirLogger::shared().flush();  // this run's entries reach logs.json before the process ends
    return status;
}

}  // namespace tc
