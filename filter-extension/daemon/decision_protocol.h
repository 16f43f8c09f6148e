#pragma once

// The messages between the filter and the application (see filter-extension/PROTOCOL.md): one JSON object
// per SOCK_SEQPACKET datagram, at most 4 KiB.

#include <QByteArray>
#include <QString>

#include <optional>

namespace tc::filter {

inline constexpr std::size_t kMaxMessageBytes = 4096;

struct DecideQuestion {
    quint64 id = 0;
    std::optional<QString> app;
    std::optional<QString> host;
    qint64 port = 0;
    bool operator==(const DecideQuestion&) const = default;
};

struct DecideReply {
    quint64 id = 0;
    bool allow = true;
    bool operator==(const DecideReply&) const = default;
};

// {"op":"decide","id":…,"app":…|null,"host":…|null,"port":…}; empty when it would exceed the size limit.
QByteArray encodeQuestion(const DecideQuestion& question);
// None for anything that is not exactly such a reply ({"id":<integer>,"allow":<bool>}).
std::optional<DecideReply> decodeReply(const QByteArray& datagram);

// {"op":"registerDecisionEndpoint"} (the endpoint travels beside it as SCM_RIGHTS).
QByteArray registerMessage();
bool isRegisterMessage(const QByteArray& datagram);

}  // namespace tc::filter
