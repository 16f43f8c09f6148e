#pragma once

// The application's end of the channel to the filter program (see filter-extension/PROTOCOL.md).
//
// UnixDecisionChannel: connect() reaches the filter's control socket on a transport thread, checks that the peer
// is root running the installed filter program, makes a SOCK_SEQPACKET socketpair and hands one end over with
// SCM_RIGHTS in {"op":"registerDecisionEndpoint"}. Questions ({"op":"decide",…}) arrive on our end and are passed
// to the listener on the main thread; replies ({"id":…,"allow":…}) are sent without blocking. close() closes our
// ends, which ends the registration at the filter. A registration the user did not confirm is told to the listener
// ({"op":"registrationRefused"}) before the connection's end.
//
// UnixRulesWriter: the rule store's writer. It reaches the control socket the same way, hands the new rules file
// over as a sealed memfd in {"op":"replaceRules"} and waits (on the caller's thread, bounded) for the filter's
// {"op":"rulesReplaced",…}; a change the user did not confirm at the password prompt is a refused change.

#include "network/firewall/decision_channel.h"
#include "network/firewall/filter_rule_store.h"
#include "platform/root_owned_path.h"
#include "platform/unix_peer.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <sys/types.h>

namespace tc {

class SystemLogSink;

// The messages of the channel as the application reads and writes them.
std::optional<FilterQuestion> decodeFilterQuestion(const QByteArray& datagram);
// Why the filter refused our registration ({"op":"registrationRefused","error":…}); none when not that message.
std::optional<QString> decodeRegistrationRefused(const QByteArray& datagram);
QByteArray encodeFilterReply(quint64 question, bool allow);
QByteArray filterRegisterMessage();
QByteArray filterReplaceRulesMessage();
// The filter's answer to a replaceRules message; none when the datagram is not one.
std::optional<RuleSaveResult> decodeRulesReplaced(const QByteArray& datagram);

// Where the filter listens and who it must be.
struct FilterEndpoint {
    QString socketPath = QStringLiteral("/run/tesmircontrol-filter/control.sock");
    QString filterProgram = QStringLiteral("/usr/libexec/tesmircontrol-filter");  // the packaged program
    uid_t filterUid = 0;
    // Why the filter program's path cannot be trusted, or empty: rootOnlyPathProblem. A test whose filter is built
    // in a checkout below a folder others may write (such as /tmp) names a check of the file alone.
    std::function<QString(const QString&)> programPathProblem = rootOnlyPathProblem;
};

// Empty when `peer` (unixPeerOf, hidden executables allowed) is `uid` running `executable`, a file at a path
// only root may change (the file and every folder above it root's and not writable by others:
// rootOnlyPathProblem); otherwise why the peer is refused. The application runs as its user, to whom the
// kernel does not show a root process's executable: a peer of uid 0 whose executable is hidden from us is taken
// on its uid, which no program of the user can have, beside the check of the program's file.
QString filterPeerRefusal(const std::optional<UnixPeer>& peer, uid_t uid, const QString& executable,
                          const std::function<QString(const QString&)>& pathProblem = rootOnlyPathProblem);

class UnixDecisionChannel : public DecisionChannel {
public:
    using Settings = FilterEndpoint;

    explicit UnixDecisionChannel(Settings settings, SystemLogSink* log = nullptr);
    ~UnixDecisionChannel() override;

    quint64 connect(DecisionChannelListener* listener) override;
    void close(quint64 connection) override;
    void reply(quint64 connection, quint64 question, bool allow) override;

private:
    struct Connection;
    Settings settings_;
    SystemLogSink* log_;
    quint64 next_ = 0;
    std::map<quint64, std::shared_ptr<Connection>> connections_;
};

class UnixRulesWriter : public FilterRulesWriter {
public:
    struct Settings {
        FilterEndpoint endpoint;
        // The filter reads, checks and writes the file before it answers, and for a change that loosens the rules
        // first waits for the user's password (up to 2 minutes).
        int answerTimeoutMs = 150000;
    };
    explicit UnixRulesWriter(Settings settings) : settings_(std::move(settings)) {}
    RuleSaveResult replaceRules(const QByteArray& fileBytes) override;

private:
    Settings settings_;
};

}  // namespace tc
