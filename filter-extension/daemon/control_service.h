#pragma once

// The filter's end of the channel to the application (filter-extension/PROTOCOL.md).
//
// The control socket has a thread of its own, so that no connection, however many and from whomever, slows the
// thread that decides packets. That thread accepts every connection and reads its peer's uid (SO_PEERCRED): a
// peer that is neither the served user nor root is hung up on at once and only counted, in one summary line a
// minute. For the others the full check follows (the served uid running the recorded application binary, read
// from /proc, and only while that binary's path is one only root may change, platform/root_owned_path.h: a
// binary the user may write proves nothing about who runs it); a refusal is logged, at most five lines a minute. At most kMaxControlConnections accepted
// connections are open at once, and one left open for kControlIdleTimeout is closed. On an accepted connection:
// The process that connected (SO_PEERCRED's pid, with the start time read at connect and its uid) is the subject
// of every message on the connection: before each message it must still be that process running the application
// (same pid and start time), else the message is refused and the connection closed.
// - {"op":"registerDecisionEndpoint"} with one SOCK_SEQPACKET descriptor: once the user has confirmed it for this
//   run of the application (the authorizer: polkit, daemon/polkit_authority.h; asked once per process), the
//   descriptor is handed to the packet thread, where it becomes the decision connection, over which questions
//   go out and replies come back.
//   A new registration replaces (and closes) the one before; the questions still open on a replaced or ended
//   connection are answered "none" at once. The end of a connection clears the stored one only when it is that
//   connection.
// - {"op":"replaceRules"} with one descriptor of a regular file holding the new rules file: the rules handler
//   checks and writes it (on the control thread) and the answer, {"op":"rulesReplaced",...}, goes back on the
//   same connection. A change that loosens the rules is put in force only once the user confirmed it (the
//   authorizer, as above); a tightening one at once.
// An authorization may wait minutes for the user: it runs on a thread of its own, and its connection reads no
// further message (and is not closed as idle) until it is settled.
// Empty datagrams are ignored; any other message is ignored and logged (limited as above); none ends a
// connection.

#include "filter-extension/daemon/decision_protocol.h"
#include "filter-extension/daemon/event_loop.h"
#include "filter-extension/daemon/filter_log.h"
#include "filter-extension/daemon/flow_decider.h"
#include "filter-extension/daemon/polkit_authority.h"

#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <set>

namespace tc::filter {

class ControlService : public FlowQuestioner {
public:
    using AnswerHandler = std::function<void(quint64 question, std::optional<bool> allow)>;
    // Replaces the rules file with these bytes; a change that loosens the rules only when `loosenAuthorized`
    // (else answered with needsConfirmation). Called on the control thread, or on an authorization's thread.
    using RulesHandler = std::function<RulesReplaced(const QByteArray& bytes, bool loosenAuthorized)>;
    // Whether the user confirms that `subject` may loosen the rules (blocking; may wait for the user).
    using Authorizer = std::function<Authorization(const ProcessSubject& subject)>;
    // Why the application binary's path cannot be trusted, or empty when it can.
    using PathCheck = std::function<QString(const QString& path)>;

    static constexpr std::size_t kMaxControlConnections = 8;
    static constexpr std::chrono::seconds kControlIdleTimeout{30};

    // `loop`: the packet thread's loop, where the decision connection lives and answers are delivered.
    // `checkPath` replaces the root-only check of the application's path (tests whose application is a build);
    // `authorize`, polkit on the system bus (checkAuthorization with kLoosenAction).
    ControlService(EventLoop& loop, uid_t servedUid, QString appBinary, AnswerHandler onAnswer,
                   RulesHandler onRules = nullptr, PathCheck checkPath = nullptr, Authorizer authorize = nullptr);
    ~ControlService() override;

    // Listens on `socketPath` (a stale socket there is removed first) and starts the control thread. False,
    // logged, when it cannot.
    bool start(const QString& socketPath);

    // FlowQuestioner (packet thread)
    bool hasDecisionMaker() override { return decision_ != nullptr; }
    std::optional<quint64> ask(const std::optional<QString>& app, const std::optional<QString>& host,
                               qint64 port) override;

    // Registers an already-checked decision descriptor (takes it over). Packet thread.
    void registerDecisionEndpoint(int fd);

private:
    struct Decision {
        quint64 id;
        int fd;
        std::set<quint64> open;
    };
    struct Control;

    // Control thread: hands a checked decision descriptor to the packet thread.
    void handOver(int fd);
    void takeRegistrations();
    void decisionReadable(Decision* d, std::uint32_t events);
    void endDecision(Decision* d, const QString& why);

    EventLoop& loop_;
    const uid_t servedUid_;
    const QString appBinary_;
    const AnswerHandler onAnswer_;
    const RulesHandler onRules_;
    const PathCheck checkPath_;
    const Authorizer authorize_;
    QString socketPath_;
    std::unique_ptr<Control> control_;

    // Registrations checked on the control thread, waiting for the packet thread.
    std::mutex handoffLock_;
    std::vector<int> handoff_;
    int handoffWake_ = -1;  // eventfd in `loop_`

    Decision* decision_ = nullptr;
    quint64 nextConnection_ = 0;
    quint64 nextQuestion_ = 0;
    LogLimiter replyProblems_;
    LogLimiter sendProblems_;
};

}  // namespace tc::filter
