#pragma once

// The DNS servers the system is configured to ask, whose answers are the only ones host names are learned from
// (dns_names.h): the "nameserver" lines of /etc/resolv.conf. Where one of them is a resolver on this machine (a
// loopback address: systemd-resolved's stub 127.0.0.53, a dnsmasq or unbound on 127.0.0.1), that resolver's
// answers count, and so do the answers of the servers it asks in turn, as far as it tells them:
// systemd-resolved writes its upstream servers to /run/systemd/resolve/resolv.conf (in the same format); other
// local resolvers do not say, and then only their own answers on loopback count, which is where every program
// asking through them gets its answers. A program's own DNS server, one no file here names, never counts.
//
// Without a nameserver line (or without the file) the system's resolver library asks 127.0.0.1, and so that counts.
//
// The files are read again when they change (their identity, size and time of change are looked at no more
// than once per kRecheck); a file is read only when it is a regular file, at most kMaxFileSize bytes.

#include <QByteArray>

#include <array>
#include <chrono>
#include <cstdint>
#include <vector>

namespace tc::filter {

// The servers of resolv.conf text: "nameserver <address>" lines (IPv4 or IPv6, an IPv6 zone after "%" left
// out), addresses 16 bytes with IPv4 as IPv4-mapped, in order, each once, at most 64.
std::vector<std::array<std::uint8_t, 16>> parseNameservers(const QByteArray& text);

// Whether an address (16 bytes, IPv4 as IPv4-mapped) is a loopback address: 127.0.0.0/8 or ::1.
bool isLoopbackAddress(const std::array<std::uint8_t, 16>& address);

class SystemResolvers {
public:
    using Clock = std::chrono::steady_clock;
    using Address = std::array<std::uint8_t, 16>;
    static constexpr std::chrono::seconds kRecheck{1};
    static constexpr std::size_t kMaxFileSize = 65536;

    explicit SystemResolvers(QByteArray resolvConf = "/etc/resolv.conf",
                             QByteArray localResolverUpstream = "/run/systemd/resolve/resolv.conf")
        : resolvConf_(std::move(resolvConf)), upstream_(std::move(localResolverUpstream))
    {}

    // Reads the files again when they changed; true when the list of servers changed.
    bool refresh(Clock::time_point now);
    const std::vector<Address>& servers() const { return servers_; }

private:
    struct FileState {
        bool present = false;
        std::uint64_t device = 0, inode = 0;
        std::int64_t size = 0, changedSeconds = 0, changedNanoseconds = 0;
        bool operator==(const FileState&) const = default;
    };
    static FileState stateOf(const QByteArray& path);
    static QByteArray read(const QByteArray& path);

    QByteArray resolvConf_, upstream_;
    std::vector<Address> servers_;
    FileState resolvState_, upstreamState_;
    bool read_ = false;
    Clock::time_point lastCheck_{};
};

}  // namespace tc::filter
