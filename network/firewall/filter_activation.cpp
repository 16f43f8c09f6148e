#include "network/firewall/filter_activation.h"

#include "platform/main_executor.h"

namespace tc {

FilterActivationDelegate::~FilterActivationDelegate() = default;
FilterActivation::~FilterActivation() = default;

void UnavailableFilterActivation::submit(ExtensionRequestKind kind, const QString&, FilterActivationDelegate* delegate)
{
    MainExecutor::post([kind, delegate] {
        delegate->requestFailed(kind, {QStringLiteral("TesmirControl.filter"), 1, QString::fromLatin1(kReason), std::nullopt});
    });
}

void UnavailableFilterActivation::loadConfiguration(std::function<void(FilterConfiguration, std::optional<QString>)> done)
{
    done(FilterConfiguration{}, QString::fromLatin1(kReason));
}

void UnavailableFilterActivation::saveConfiguration(const FilterConfiguration&,
                                                    std::function<void(std::optional<QString>)> done)
{
    done(QString::fromLatin1(kReason));
}

}  // namespace tc
