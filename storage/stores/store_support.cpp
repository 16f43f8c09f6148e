#include "storage/stores/store_support.h"

#include <memory>

namespace tc {

Task<bool> checkFullDiskAccess(FullDiskAccessGate* gate, std::optional<QString> reason)
{
    std::optional<bool> granted = gate->cached();
    if (!granted) {
        auto probe = gate->prober();
        auto offMain = runOffMain(QoS::userInitiated, std::move(probe));
        const bool answer = co_await offMain;
        gate->remember(answer);
        granted = gate->cached().value_or(answer);
    }
    if (!*granted && reason) {
        gate->ensure(*reason);
        granted = gate->cached().value_or(*granted);
    }
    co_return *granted;
}

}  // namespace tc
