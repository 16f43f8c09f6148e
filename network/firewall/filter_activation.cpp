#include "network/firewall/filter_activation.h"

#include "platform/main_executor.h"

#include <QObject>
#include <QPointer>

namespace tc {

FilterActivationDelegate::~FilterActivationDelegate() = default;
FilterActivation::~FilterActivation() = default;

void UnavailableFilterActivation::submit(ExtensionRequestKind kind, const QString&, FilterActivationDelegate* delegate)
{
    // The delegate may be gone when the answer runs: a QObject delegate is held weakly.
    QPointer<QObject> guard(dynamic_cast<QObject*>(delegate));
    const bool guarded = guard;
    MainExecutor::post([kind, delegate, guard, guarded] {
        if (guarded && !guard) return;
        delegate->requestFailed(kind, {QStringLiteral("TesmirControl.filter"), 1, reason(), std::nullopt});
    });
}

void UnavailableFilterActivation::loadConfiguration(
    std::function<void(FilterConfiguration, std::optional<LookedUpText>)> done)
{
    done(FilterConfiguration{}, reason());
}

void UnavailableFilterActivation::saveConfiguration(const FilterConfiguration&,
                                                    std::function<void(std::optional<LookedUpText>)> done)
{
    done(reason());
}

}  // namespace tc
