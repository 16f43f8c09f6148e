#pragma once

// A UDP flow's key from its addresses written as text, for the filter's tests.

#include "filter-extension/daemon/flow_identity.h"

#include <arpa/inet.h>
#include <cstdint>
#include <netinet/in.h>

namespace tc::test {

inline filter::FlowKey udpFlowKey(int family, const char* from, std::uint16_t fromPort, const char* to,
                                  std::uint16_t toPort)
{
    filter::FlowKey k;
    k.family = std::uint8_t(family);
    k.protocol = IPPROTO_UDP;
    inet_pton(family, from, k.source.data());
    inet_pton(family, to, k.destination.data());
    k.sourcePort = fromPort;
    k.destinationPort = toPort;
    return k;
}

}  // namespace tc::test
