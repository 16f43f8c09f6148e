#pragma once

// The application's end of the channel to the filter program (see filter-extension/PROTOCOL.md).
//
// connect() reaches the filter's control socket on a transport thread, checks that the peer is root running
// the installed filter program, makes a SOCK_SEQPACKET socketpair and hands one end over with SCM_RIGHTS in
// {"op":"registerDecisionEndpoint"}. Questions ({"op":"decide",…}) arrive on our end and are passed to the
// listener on the main thread; replies ({"id":…,"allow":…}) are sent without blocking. close() closes our ends,
// which ends the registration at the filter.

#include "network/firewall/decision_channel.h"
#include "platform/unix_peer.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <memory>
#include <sys/types.h>

namespace tc {

class SystemLogSink;

// The messages of the channel as the application reads and writes them.
std::optional<FilterQuestion> decodeFilterQuestion(const QByteArray& datagram);
QByteArray encodeFilterReply(quint64 question, bool allow);
QByteArray filterRegisterMessage();

// Empty when `peer` (unixPeerOf) is `uid` running `executable`, a file owned by root that no one else may write;
// otherwise why the peer is refused.
QString filterPeerRefusal(const std::optional<UnixPeer>& peer, uid_t uid, const QString& executable);

class UnixDecisionChannel : public DecisionChannel {
public:
    struct Settings {
        QString socketPath = QStringLiteral("/run/tesmircontrol-filter/control.sock");
        QString filterProgram = QStringLiteral("/usr/local/libexec/tesmircontrol-filter");
        uid_t filterUid = 0;
    };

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

}  // namespace tc
