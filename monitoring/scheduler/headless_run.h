#pragma once

// The headless scheduled run ("<exe> --run-scheduled-jobs", started hourly by the background agent):
// a QCoreApplication only (a user service has no display), nothing else started; the scheduler runs the
// due tasks and quits the process when no job is left, at the latest after 180 s.

#include <functional>

namespace tc {

class JobCenter;

inline constexpr const char* kRunScheduledJobsSwitch = "--run-scheduled-jobs";
// The background agent's name: the name of its systemd units (SystemdUserAgent's label).
inline constexpr const char* kSchedulerAgentLabel = "com.morvavandel.TesmirControl.scheduler";

// The quit handling of a headless run: cancels every job of `jobs`, then calls exitLoop(0).
std::function<void()> headlessQuitHandler(JobCenter& jobs, std::function<void(int)> exitLoop);

// Runs the headless scheduled run in this process and returns its exit status (0). Creates the
// QCoreApplication when none exists (never a GUI application), calls JobScheduler::runBackgroundWake
// once from the event loop, and returns when the scheduler asked to quit. A SIGTERM meanwhile calls the quit
// handling (jobs cancelled, their lastRun restored, then quit) instead of ending the process at once.
int runHeadlessScheduledJobs(int argc, char** argv);

}  // namespace tc
