#pragma once

// Byte counters of the network interfaces from /proc/net/dev and the rate step that turns two
// readings into rates, totals and peaks.

#include "telemetry/linux/linux_system.h"
#include "telemetry/records/snapshot_records.h"

#include <QDateTime>

#include <chrono>
#include <functional>

namespace tc {

// Bytes received and sent over every counted interface.
struct InterfaceTotals {
    double received = 0;
    double sent = 0;
    friend bool operator==(const InterfaceTotals&, const InterfaceTotals&) = default;
};

// Sums received and sent bytes over the interfaces of a /proc/net/dev text, each interface once
// (first line wins), skipping those `isSkipped` names. nullopt when the text has no counter line
// (or is not of that form).
std::optional<InterfaceTotals> parseProcNetDev(const QByteArray& text,
                                               const std::function<bool(const QString&)>& isSkipped);

// Reads <proc>/net/dev and sums the physical interfaces (those with a <sys>/class/net/<name>/device
// link), so traffic through bridges, veth and tun devices is counted once. Without any physical
// interface (a container, a machine whose links are all virtual) the machine's traffic is what crosses
// its default route: the interfaces that hold one (<proc>/net/route, <proc>/net/ipv6_route) are summed;
// with no default route, every interface that is neither loopback nor a port of a bridge or bond (a
// <sys>/class/net/<name>/master link), so traffic a bridge forwards between its ports, or passes up to
// the machine, is never counted twice. An interface is loopback when IFF_LOOPBACK is set in
// <sys>/class/net/<name>/flags (or, when that cannot be read, when its name is "lo").
// nullopt when the counters cannot be read.
std::optional<InterfaceTotals> readInterfaceTotals(const LinuxRoots& roots);

// What the provider keeps between passes for the network domain.
struct NetworkRateState {
    struct Sample {
        QDateTime timestamp;
        std::chrono::nanoseconds monotonic{0};
        double receivedBytes = 0;
        double sentBytes = 0;
    };
    std::optional<Sample> lastNetworkSample;
    double peakDownRate = 0;
    double peakUpRate = 0;
};

// One rate step. First reading: rates 0, optionals absent, the sample stored. Later readings:
// rate = difference / max(1 s, steady time elapsed), negative or non-finite rates 0, peaks raised
// (never lowered), the sample replaced. A failed reading (nullopt) keeps the sample and the peaks
// and gives rates 0 with every optional absent.
NetworkTelemetry networkRateStep(NetworkRateState& state, const std::optional<InterfaceTotals>& totals,
                                 const QDateTime& now, std::chrono::nanoseconds monotonicNow);

}  // namespace tc
