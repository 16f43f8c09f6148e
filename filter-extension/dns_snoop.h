#pragma once

// A copy of every DNS packet (UDP port 53) that enters or leaves the machine, from a packet socket with a
// kernel filter: nothing is held or changed, and the socket wakes the filter only for DNS.

#include "filter-extension/daemon/dns_names.h"

#include <optional>

namespace tc::filter {

class DnsSnoop {
public:
    DnsSnoop() = default;
    ~DnsSnoop();
    DnsSnoop(const DnsSnoop&) = delete;
    DnsSnoop& operator=(const DnsSnoop&) = delete;

    // Opens the socket (needs CAP_NET_RAW); none on success, else why not.
    std::optional<QString> open();
    int fd() const { return fd_; }
    // Hands every packet waiting to `names`.
    void drain(DnsNames& names);

private:
    int fd_ = -1;
};

}  // namespace tc::filter
