#pragma once

// Hands the job scheduler the stores that run its tasks. Call once, before the first use of
// JobScheduler::shared(), in the windowed and in the headless run alike.

namespace tc {

void provideSchedulerStores();

}  // namespace tc
