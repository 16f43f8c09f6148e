#pragma once

// Host names for remote addresses, learned from the DNS answers this machine receives, so that host rules
// written as names match flows that carry only addresses.
//
// Names come only from the system's resolvers. A question counts only when it goes to port 53 of a server the
// system is configured to ask (setServers(); SystemResolvers finds them), and an answer only when it answers
// such a question: from the server and port the question went to, to the address and port it came from, with
// its message id and its question (name and type). An answer nobody asked for, or from a server a program chose
// itself, is ignored: a program cannot make an address carry a name by asking its own server.
//
// Of an answer, the A and AAAA records reached from the question's name, directly or through CNAME records,
// give their address the question's name and every name of that chain. A name is kept for its records' time
// to live, at least a minute (programs keep an address a little beyond it) and at most a day.
//
// Memory is bounded: at most kMaxAddresses addresses, kMaxNamesPerAddress names each. Questions waiting for
// their answer are bounded per asking socket (the uid the kernel's log of the packet tells, with the socket's
// address and port: kMaxPendingPerSocket), per asking process (kMaxPendingPerProcess; the process that sent the
// question, as the filter's kernel part recorded the call: setAskerLookup) and per user (kMaxPendingPerUid;
// questions of no socket, the kernel's own, share one more share), and at most kMaxAskingUids users have
// questions waiting. A full share never refuses a question: the oldest question waiting in it is forgotten for the
// new one, and a user's full share forgets the oldest question of that user's process (or, its process unknown,
// socket) that has the most questions waiting. So a program that floods questions, from one socket or from a
// socket per question, only turns over its own share: another process's question waiting meanwhile is kept and
// learned. Where the process cannot be told (no kernel part, or a socket whose call it did not see), a question
// counts by its socket, and a flood from many sockets turns over the oldest questions of the user; learning is
// never switched off for a user either way.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <chrono>
#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace tc::filter {

// One DNS message, as far as names are learned from it.
struct DnsMessage {
    struct Record {
        QString owner;  // lower case, without the trailing dot
        std::uint16_t type = 0;
        std::uint32_t ttl = 0;
        QString target;                          // CNAME
        std::array<std::uint8_t, 16> address{};  // A (IPv4-mapped) and AAAA
    };
    std::uint16_t id = 0;
    bool response = false;
    std::uint8_t rcode = 0;
    QString question;  // the first question's name, lower case, without the trailing dot
    std::uint16_t questionType = 0;
    std::vector<Record> answers;  // A, AAAA and CNAME records of the answer section
};

// Reads a DNS message (the UDP payload); none when it is malformed. Names are written in the master-file
// form: "." between labels; a "." or "\" inside a label, and bytes outside printable ASCII, escaped as "\."
// and "\DDD".
std::optional<DnsMessage> parseDnsMessage(const std::uint8_t* data, std::size_t size);

// Where the names come from: the first is the name the flow's program most recently asked for.
class HostNameSource {
public:
    virtual ~HostNameSource() = default;
    // The names known for an address (16 bytes; IPv4 as IPv4-mapped), freshest first.
    virtual QStringList namesOf(const std::array<std::uint8_t, 16>& address) = 0;
};

class DnsNames : public HostNameSource {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::size_t kMaxAddresses = 16384;
    static constexpr std::size_t kMaxNamesPerAddress = 8;
    static constexpr std::size_t kMaxPendingPerUid = 1024;
    static constexpr std::size_t kMaxPendingPerSocket = 64;
    static constexpr std::size_t kMaxPendingPerProcess = 256;
    static constexpr std::size_t kMaxAskingUids = 256;
    static constexpr std::chrono::seconds kQueryWait{15};
    static constexpr std::chrono::seconds kShortestLife{60};
    static constexpr std::chrono::seconds kLongestLife{86400};

    // The two ends of a DNS exchange (addresses 16 bytes, IPv4 as IPv4-mapped).
    struct Exchange {
        std::array<std::uint8_t, 16> client{};
        std::array<std::uint8_t, 16> server{};
        std::uint16_t clientPort = 0;
        std::uint16_t serverPort = 0;
        bool operator==(const Exchange&) const = default;
    };

    using Address = std::array<std::uint8_t, 16>;

    // The process that sent a question: its thread group and the start time of its leader.
    struct AskingProcess {
        std::uint32_t tgid = 0;
        std::uint64_t start = 0;
        auto operator<=>(const AskingProcess&) const = default;
    };
    // Tells which process sent the question of `exchange` (leaving from the socket of `uid`); none when not known.
    using AskerLookup =
        std::function<std::optional<AskingProcess>(const Exchange& exchange, std::optional<std::uint32_t> uid)>;
    void setAskerLookup(AskerLookup lookup) { askerLookup_ = std::move(lookup); }

    // The servers the system is configured to ask (addresses 16 bytes, IPv4 as IPv4-mapped). Questions already
    // waiting keep waiting for the server they went to.
    void setServers(std::vector<Address> servers);
    bool isSystemServer(const Address& address) const;

    // A UDP packet (IP header on) seen leaving (`outgoing`, with the uid of the socket that sent it, none for
    // the kernel's own) or arriving: questions leaving and answers arriving are read, anything else is ignored.
    void packet(const std::uint8_t* ip, std::size_t size, bool outgoing, std::optional<std::uint32_t> uid,
                Clock::time_point now);

    void question(const Exchange& exchange, const DnsMessage& message, std::optional<std::uint32_t> uid,
                  Clock::time_point now);
    void answer(const Exchange& exchange, const DnsMessage& message, Clock::time_point now);

    QStringList namesOf(const std::array<std::uint8_t, 16>& address) override { return namesOf(address, Clock::now()); }
    QStringList namesOf(const std::array<std::uint8_t, 16>& address, Clock::time_point now);

    std::size_t addresses() const { return names_.size(); }
    std::size_t pendingQuestions() const { return pending_.size(); }
    std::size_t pendingQuestionsOf(std::optional<std::uint32_t> uid) const;
    std::size_t pendingQuestionsOf(std::optional<std::uint32_t> uid, const AskingProcess& process) const;

private:
    struct Name {
        QString name;
        Clock::time_point until;
    };
    // The share a question counts against: the asking socket's uid, or the kernel's own share.
    using Asker = std::optional<std::uint32_t>;
    // Within a user's share, the asking process (uid, tgid, start, {}, 0) or, when it is not known, the asking socket
    // (uid, 0, 0, address, port).
    using GroupKey = std::tuple<Asker, std::uint32_t, std::uint64_t, Address, std::uint16_t>;
    struct Pending {
        QString question;
        std::uint16_t type = 0;
        Clock::time_point until;
        Asker asker;
        std::uint64_t order = 0;  // when asked, among all questions (older: smaller)
        GroupKey group;
    };
    struct Key {
        Exchange exchange;
        std::uint16_t id = 0;
        bool operator==(const Key&) const = default;
    };
    // The asking socket: its uid, address and port.
    using SocketKey = std::tuple<Asker, Address, std::uint16_t>;
    // A share's questions, oldest first.
    using Share = std::map<std::uint64_t, Key>;
    struct KeyHash {
        std::size_t operator()(const Key& k) const;
    };
    struct AddressHash {
        std::size_t operator()(const std::array<std::uint8_t, 16>& a) const;
    };

    void learn(const std::array<std::uint8_t, 16>& address, const QStringList& names, Clock::time_point until,
               Clock::time_point now);
    void prune(Clock::time_point now);
    void forget(std::unordered_map<Key, Pending, KeyHash>::iterator it);

    std::vector<Address> servers_;
    std::unordered_map<Key, Pending, KeyHash> pending_;
    std::map<Asker, Share> pendingPerAsker_;
    std::map<SocketKey, Share> pendingPerSocket_;
    std::map<GroupKey, Share> pendingPerGroup_;
    AskerLookup askerLookup_;
    std::uint64_t asked_ = 0;
    std::unordered_map<std::array<std::uint8_t, 16>, std::vector<Name>, AddressHash> names_;
    Clock::time_point lastPrune_{};
};

}  // namespace tc::filter
