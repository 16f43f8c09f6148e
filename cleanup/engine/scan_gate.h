#pragma once

// ScanGate: the one-scan-at-a-time gate of a scanner (the duplicate finder, the leftover scanner). The busy and
// cancel flags change only on the gate's serial queue; a second caller is refused while a scan holds the gate and
// the running scan is left undisturbed. The scanning threads read the cancel flag through cancelled().

#include "platform/async_task.h"
#include "platform/off_main.h"
#include "platform/serial_queue.h"

#include <QString>

#include <atomic>
#include <memory>
#include <optional>
#include <utility>

namespace tc {

class ScanGate {
public:
    explicit ScanGate(const QString& queueLabel);
    ScanGate(const ScanGate&) = delete;
    ScanGate& operator=(const ScanGate&) = delete;

    // Takes the gate and clears the cancel flag; false (nothing changed) when a scan holds it.
    bool tryBegin();
    // Gives the gate back and clears the cancel flag.
    void end();
    // Asks the running scan to stop at its next check. Any thread.
    void cancel();
    bool isScanning() const;
    // The flag the scanning threads poll.
    const std::atomic<bool>& cancelled() const { return shouldCancel_; }

    // Runs work() off the main thread at `qos` as the one scan of `gate`: none when another scan holds it.
    // Cancelling the awaiting task cancels the scan (through the gate's flag); the gate is given back when the work
    // has returned.
    template <class Work>
    static Task<std::optional<std::invoke_result_t<Work&>>> run(std::shared_ptr<ScanGate> gate, QoS qos, Work work);

private:
    std::shared_ptr<SerialQueue> queue_;
    bool isScanning_ = false;                // changed on `queue_` only
    std::atomic<bool> shouldCancel_{false};  // written on `queue_`, read by the scanning threads
};

template <class Work>
Task<std::optional<std::invoke_result_t<Work&>>> ScanGate::run(std::shared_ptr<ScanGate> gate, QoS qos, Work work)
{
    using Result = std::invoke_result_t<Work&>;
    if (!gate->tryBegin()) co_return std::nullopt;
    CancelStatePtr cancelState = co_await currentCancelState();
    std::weak_ptr<ScanGate> weakGate = gate;
    const CancelState::HandlerId handler = cancelState->addHandler([weakGate] {
        if (auto g = weakGate.lock()) g->cancel();
    });
    auto offMain = [work = std::move(work)](const CancelProbe&) mutable { return work(); };
    Result result = co_await runOffMainCancellable(qos, std::move(offMain));
    cancelState->removeHandler(handler);
    gate->end();
    co_return std::optional<Result>(std::move(result));
}

}  // namespace tc
