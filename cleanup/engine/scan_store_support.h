#pragma once

// Pieces shared by the duplicate and leftover stores: waiting for an earlier scan task to end, and one serial
// writer per report file.

#include "core/logger.h"
#include "core/reports.h"
#include "platform/async_task.h"
#include "platform/main_executor.h"
#include "platform/serial_queue.h"

#include <memory>

namespace tc::cleanup_detail {

// co_await TaskEnd{handle}: resumes on the main thread once the task behind the handle has ended (at once when it
// already has, or when the handle refers to no task).
struct TaskEnd {
    TaskHandle<void> handle;
    bool await_ready() const { return !handle.cancelState() || handle.isDone(); }
    void await_suspend(std::coroutine_handle<> h) const {
        handle.onFinished([h] { MainExecutor::post([h] { h.resume(); }); });
    }
    void await_resume() const noexcept {}
};

// Queues the encode and the atomic replace of one report on `queue`, after every earlier read or write of the
// same file. A failure is logged at ERROR with the file's path.
template <class T>
void writeReportInOrder(const std::shared_ptr<SerialQueue>& queue, const ReportsFolder& folder, QString path,
                        T record, TesmirLogger& logger) {
    ReportsFolder target = folder;
    queue->async([target, path = std::move(path), record = std::move(record), &logger] {
        if (!writeRecord(target, path, record))
            logger.error(LogCategory::scan, QStringLiteral("Failed to write report"), std::nullopt,
                         LogMetadata{{QStringLiteral("path"), path}});
    });
}

}  // namespace tc::cleanup_detail
