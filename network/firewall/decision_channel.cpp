#include "network/firewall/decision_channel.h"

#include "platform/main_executor.h"

#include <QObject>
#include <QPointer>

namespace tc {

DecisionChannelListener::~DecisionChannelListener() = default;
DecisionChannel::~DecisionChannel() = default;

quint64 UnavailableDecisionChannel::connect(DecisionChannelListener* listener)
{
    const quint64 id = ++next_;
    QPointer<QObject> guard(dynamic_cast<QObject*>(listener));
    const bool guarded = guard;
    MainExecutor::post([listener, id, guard, guarded] {
        if (guarded && !guard) return;  // the listener is gone
        listener->connectionEnded(id);
    });
    return id;
}

}  // namespace tc
