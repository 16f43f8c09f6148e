#pragma once

// The async layer: main-thread executor, global pools, serial queues, coroutine tasks with cancellation,
// off-main runners and progress reporting. See each header for details.

#include "platform/async_task.h"
#include "platform/cancel_state.h"
#include "platform/main_executor.h"
#include "platform/off_main.h"
#include "platform/serial_queue.h"
#include "platform/thread_pool.h"
