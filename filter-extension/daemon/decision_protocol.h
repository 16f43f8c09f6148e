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

// {"op":"replaceRules"} (the new rules file travels beside it as a descriptor) and its answer,
// {"op":"rulesReplaced","ok":true,"rules":<count>} or {"op":"rulesReplaced","ok":false,"error":<text>}.
QByteArray replaceRulesMessage();
bool isReplaceRulesMessage(const QByteArray& datagram);
// A change the user did not confirm is answered with "confirmed":false beside the error.
struct RulesReplaced {
    bool ok = false;
    qint64 rules = 0;
    QString error;
    bool needsConfirmation = false;  // (not sent) the change loosens the rules: the user must confirm it
    bool notConfirmed = false;       // sent as "confirmed":false
    bool operator==(const RulesReplaced&) const = default;
};
// Never over the size limit: a long error text is cut.
QByteArray encodeRulesReplaced(const RulesReplaced& answer);
// Sent on the decision descriptor of a registration the user did not confirm, just before it is closed:
// {"op":"registrationRefused","error":<why>} (a long text is cut).
QByteArray encodeRegistrationRefused(const QString& why);

}  // namespace tc::filter
