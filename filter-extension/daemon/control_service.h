#pragma once

// The filter's end of the channel to the application.
//
// A SOCK_SEQPACKET listener on the control socket accepts only the served user running the recorded
// application binary. On an accepted connection the application sends {"op":"registerDecisionEndpoint"}
// with one end of a socketpair (SCM_RIGHTS): that descriptor becomes the decision connection, over which
// questions go out and replies come back. A new registration replaces (and closes) the one before; the
// questions still open on a replaced or ended connection are answered "none" at once. The end of a
// connection clears the stored one only when it is that connection.

#include "filter-extension/daemon/decision_protocol.h"
#include "filter-extension/daemon/event_loop.h"
#include "filter-extension/daemon/flow_decider.h"

#include <QString>

#include <functional>
#include <set>

namespace tc::filter {

class ControlService : public FlowQuestioner {
public:
    using AnswerHandler = std::function<void(quint64 question, std::optional<bool> allow)>;

    ControlService(EventLoop& loop, uid_t servedUid, QString appBinary, AnswerHandler onAnswer);
    ~ControlService() override;

    // Listens on `socketPath` (a stale socket there is removed first). False, logged, when it cannot.
    bool start(const QString& socketPath);

    // FlowQuestioner
    bool hasDecisionMaker() override { return decision_ != nullptr; }
    std::optional<quint64> ask(const std::optional<QString>& app, const std::optional<QString>& host,
                               qint64 port) override;

    // Registers an already-checked decision descriptor (takes it over). Used by the control connection.
    void registerDecisionEndpoint(int fd);

private:
    struct Decision {
        quint64 id;
        int fd;
        std::set<quint64> open;
    };

    void acceptPeers();
    void controlReadable(int fd);
    void closeControl(int fd);
    void decisionReadable(Decision* d, std::uint32_t events);
    void endDecision(Decision* d, const QString& why);

    EventLoop& loop_;
    const uid_t servedUid_;
    const QString appBinary_;
    const AnswerHandler onAnswer_;
    int listener_ = -1;
    QString socketPath_;
    std::set<int> controls_;
    Decision* decision_ = nullptr;
    quint64 nextConnection_ = 0;
    quint64 nextQuestion_ = 0;
};

}  // namespace tc::filter
