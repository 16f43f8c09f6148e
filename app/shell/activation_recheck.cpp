#include "app/shell/activation_recheck.h"

#include "core/permissions/permissions_manager.h"
#include "platform/main_executor.h"
#include "platform/serial_queue.h"

namespace tc {

ActivationRecheck::ActivationRecheck(std::weak_ptr<PermissionsManager> manager)
    : manager_(std::move(manager)),
      queue_(std::make_unique<SerialQueue>(QStringLiteral("com.tesmircontrol.activation-recheck"), QoS::userInitiated))
{}

ActivationRecheck::~ActivationRecheck() = default;

void ActivationRecheck::applicationDidBecomeActive()
{
    const std::shared_ptr<PermissionsManager> manager = manager_.lock();
    if (!manager) return;
    std::shared_ptr<const FullDiskAccessProbe> probe = manager->fullDiskAccessProbe();
    if (!probe) return;
    std::weak_ptr<PermissionsManager> weak = manager_;
    // One queue: the probes run in activation order, and so are their posts to the (FIFO) main thread.
    queue_->async([probe, weak] {
        const bool granted = probe->probe();
        MainExecutor::post([weak, granted] {
            if (const auto target = weak.lock()) target->applyActivationCheck(granted);
        });
    });
}

}  // namespace tc
