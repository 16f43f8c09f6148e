#include "monitoring/scheduler/headless_run.h"

#include "monitoring/jobs/job_center.h"
#include "monitoring/scheduler/job_scheduler.h"
#include "platform/main_executor.h"
#include "platform/termination_signal.h"

#include <QCoreApplication>

#include <memory>

namespace tc {

std::function<void()> headlessQuitHandler(JobCenter& jobs, std::function<void(int)> exitLoop)
{
    return [&jobs, exitLoop = std::move(exitLoop)] {
        jobs.cancelAll();  // jobs still active at the deadline; the scheduler restores their lastRun
        if (exitLoop) exitLoop(0);
    };
}

int runHeadlessScheduledJobs(int argc, char** argv)
{
    std::unique_ptr<QCoreApplication> ownApp;
    if (!QCoreApplication::instance()) ownApp = std::make_unique<QCoreApplication>(argc, argv);
    const auto quit = headlessQuitHandler(JobCenter::shared(), [](int status) { QCoreApplication::exit(status); });
    // Stopping the unit (or ending the session) sends SIGTERM: the run ends as at its deadline, with every job
    // cancelled and the stamps of the unfinished tasks given back.
    TerminationSignal terminate(quit);
    MainExecutor::post([quit] { JobScheduler::shared().runBackgroundWake(quit); });
    return QCoreApplication::exec();
}

}  // namespace tc
