#pragma once

// The netfilter queue the nftables rule feeds, with a bounded length and a copy of the IP and transport headers
// only. While the filter is bound, no packet passes unexamined: a full queue drops new packets (the sender sees
// an error or retransmits) rather than letting them through. Only a filter that is gone lets packets pass (the
// rule's "bypass"). Each packet comes with the uid of the socket that sent it, which the kernel reads while the
// sender is still in its send call. Verdicts go back by packet id; a held packet simply gets its verdict later.

#include "filter-extension/daemon/flow_decider.h"
#include "filter-extension/netfilter_socket.h"

#include <QString>

#include <functional>
#include <vector>

namespace tc::filter {

class QueueSource : public VerdictSink {
public:
    static constexpr std::uint32_t kMaxQueueLength = 16384;
    static constexpr int kCopyRange = 128;  // IP header with options or IPv6 extension headers, and ports

    using PacketHandler =
        std::function<void(std::uint32_t id, const std::uint8_t* data, std::size_t size, const PacketInfo& info)>;

    // Binds queue `number`; none on success, else why not.
    std::optional<QString> open(int number);
    int fd() const;
    // Whether each packet comes with the uid of the socket that sent it (the kernel may not offer it).
    bool tellsSocketUids() const { return socketUids_; }
    // Reads what the kernel queued and hands each packet to `handler`.
    void receive(const PacketHandler& handler);
    void verdict(std::uint32_t packetId, bool accept) override;

    // How many packets the kernel handed over since the start.
    std::uint64_t packets() const { return packets_; }

private:
    NetfilterSocket socket_;
    int number_ = 0;
    std::uint64_t packets_ = 0;
    bool socketUids_ = false;  // the kernel tells each packet's socket owner
    std::vector<char> buffer_;
};

}  // namespace tc::filter
