#include "app/shell/headless.h"

#include "app/shell/app_info.h"
#include "app/shell/launch_record.h"
#include "app/shell/system_log.h"
#include "app/shell/updater.h"
#include "core/language_manager.h"
#include "core/logger.h"
#include "platform/clock.h"
#include "platform/defaults.h"
#include "platform/main_executor.h"

#include <QCoreApplication>

#if __has_include("monitoring/scheduler/headless_run.h")
#include "monitoring/scheduler/headless_run.h"
#define TC_HAVE_HEADLESS_SCHEDULER 1
#endif

namespace tc {

int runHeadless(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    LanguageManager::shared();
    UserDefaults& defaults = UserDefaults::standard();
    {
        UpdateChecker updater(defaults, SyslogSink::shared(), std::nullopt, applicationVersion());
        updater.configure();
    }
    recordLaunch(defaults, TesmirLogger::shared(), Clock::system());
#ifdef TC_HAVE_HEADLESS_SCHEDULER
    // The scheduler's background wake runs the due tasks and ends the run.
    return runHeadlessScheduledJobs(argc, argv);
#else
    TesmirLogger::shared().info(LogCategory::lifecycle, QStringLiteral("Background wake: no scheduler available"));
    MainExecutor::post([] { QCoreApplication::exit(0); });
    return app.exec();
#endif
}

}  // namespace tc
