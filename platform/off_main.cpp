#include "platform/off_main.h"

namespace tc {

namespace detail {
void onMain(std::function<void()> start)
{
    if (MainExecutor::isMainThread()) {
        start();
    } else {
        MainExecutor::post(std::move(start));
    }
}
}  // namespace detail

ProgressSink::~ProgressSink() = default;

ProgressHandle::ProgressHandle(QUuid jobID, std::weak_ptr<ProgressSink> sink) : jobID_(jobID), sink_(std::move(sink)) {}

void ProgressHandle::report(std::optional<double> progress, std::optional<QString> detail) const
{
    MainExecutor::post([sink = sink_, id = jobID_, progress, detail = std::move(detail)] {
        if (auto target = sink.lock()) target->update(id, progress, detail);
    });
}

}  // namespace tc
