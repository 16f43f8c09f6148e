#pragma once

// The DNS packets the filter's table copies to its log group (nft_table.h): questions as they leave (UDP to
// port 53, loopback included), answers as they arrive (UDP from port 53). Nothing is held or changed. The
// kernel's log tells, for each packet leaving, the uid of the socket that sent it, as it does for queued
// packets: questions are counted against that uid's share (dns_names.h), so that one program's flood of
// questions never crowds out another user's.

#include "filter-extension/daemon/dns_names.h"
#include "filter-extension/daemon/system_resolvers.h"
#include "filter-extension/netfilter_socket.h"

#include <optional>
#include <vector>

namespace tc::filter {

class DnsSnoop {
public:
    DnsSnoop() = default;
    DnsSnoop(const DnsSnoop&) = delete;
    DnsSnoop& operator=(const DnsSnoop&) = delete;

    // Binds log group `group` (needs CAP_NET_ADMIN); none on success, else why not.
    std::optional<QString> open(int group);
    int fd() const { return socket_.fd(); }
    // Hands every packet waiting to `names`, after reading the system's resolvers again when they changed.
    void drain(DnsNames& names, SystemResolvers& resolvers);

private:
    NetfilterSocket socket_;
    std::vector<char> buffer_;
    bool lossLogged_ = false;
};

}  // namespace tc::filter
