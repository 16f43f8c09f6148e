#include "network/firewall/decision_channel.h"

#include "platform/main_executor.h"

namespace tc {

DecisionChannelListener::~DecisionChannelListener() = default;
DecisionChannel::~DecisionChannel() = default;

quint64 UnavailableDecisionChannel::connect(DecisionChannelListener* listener)
{
    const quint64 id = ++next_;
    MainExecutor::post([listener, id] { listener->connectionEnded(id); });
    return id;
}

}  // namespace tc
