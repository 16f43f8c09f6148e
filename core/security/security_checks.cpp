#include "core/security/security_checks.h"

#include "platform/clock.h"

namespace tc {

SecurityChecking::~SecurityChecking() = default;

SecurityStatus SecurityChecking::checkAll(const std::function<bool()>& isCancelled) const
{
    using Builder = SecurityFeature (SecurityChecking::*)() const;
    static constexpr Builder kBuilders[] = {
        &SecurityChecking::malwareProtection, &SecurityChecking::threatRemoval,     &SecurityChecking::appVerification,
        &SecurityChecking::diskEncryption,    &SecurityChecking::networkProtection, &SecurityChecking::systemProtection,
    };
    SecurityStatus status;
    for (Builder build : kBuilders) {
        if (isCancelled && isCancelled()) break;
        status.features.push_back((this->*build)());
    }
    status.overallStatus = SecurityStatus::fromFeatures(status.features);
    status.lastChecked = clock_.now();
    return status;
}

Task<SecurityStatus> runSecurityChecks(std::shared_ptr<const SecurityChecking> checks)
{
    auto work = [checks](const CancelProbe& cancelled) { return checks->checkAll(cancelled); };
    SecurityStatus status = co_await runOffMainCancellable(QoS::utility, std::move(work));
    co_return status;
}

}  // namespace tc
