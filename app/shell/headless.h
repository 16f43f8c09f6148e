#pragma once

namespace tc {

// The headless scheduler run ("--run-scheduled-jobs"): a QCoreApplication only, no widget or GUI code.
// Makes the language manager, configures (never starts) the updater, records the launch and hands over to
// the scheduler's background wake, which ends the process. Answers the process status.
int runHeadless(int argc, char** argv);

}  // namespace tc
