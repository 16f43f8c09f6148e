#include "filter-extension/daemon/system_resolvers.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tc::filter {

std::vector<std::array<std::uint8_t, 16>> parseNameservers(const QByteArray& text)
{
    std::vector<std::array<std::uint8_t, 16>> out;
    for (const QByteArray& raw : text.split('\n')) {
        const QList<QByteArray> words = raw.simplified().split(' ');
        if (words.size() < 2 || words[0] != "nameserver") continue;
        QByteArray address = words[1];
        if (const qsizetype zone = address.indexOf('%'); zone >= 0) address.truncate(zone);
        std::array<std::uint8_t, 16> a{};
        if (inet_pton(AF_INET, address.constData(), a.data() + 12) == 1) {
            a[10] = a[11] = 0xff;
        } else if (inet_pton(AF_INET6, address.constData(), a.data()) != 1) {
            continue;
        }
        if (std::find(out.begin(), out.end(), a) == out.end()) out.push_back(a);
        if (out.size() == 64) break;
    }
    return out;
}

bool isLoopbackAddress(const std::array<std::uint8_t, 16>& a)
{
    static constexpr std::array<std::uint8_t, 16> v6Loopback{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    const bool mapped =
        std::all_of(a.begin(), a.begin() + 10, [](std::uint8_t b) { return b == 0; }) && a[10] == 0xff && a[11] == 0xff;
    return (mapped && a[12] == 127) || a == v6Loopback;
}

SystemResolvers::FileState SystemResolvers::stateOf(const QByteArray& path)
{
    struct stat st {};
    if (::stat(path.constData(), &st) != 0) return {};
    return {true,
            std::uint64_t(st.st_dev),
            std::uint64_t(st.st_ino),
            std::int64_t(st.st_size),
            std::int64_t(st.st_ctim.tv_sec),
            std::int64_t(st.st_ctim.tv_nsec)};
}

QByteArray SystemResolvers::read(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {};
    QByteArray bytes;
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        bytes.resize(qsizetype(kMaxFileSize));
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + done, std::size_t(bytes.size() - done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += n;
        }
        bytes.truncate(done);
    }
    ::close(fd);
    return bytes;
}

bool SystemResolvers::refresh(Clock::time_point now)
{
    if (read_ && now - lastCheck_ < kRecheck) return false;
    lastCheck_ = now;
    const FileState resolv = stateOf(resolvConf_);
    const FileState upstream = stateOf(upstream_);
    if (read_ && resolv == resolvState_ && upstream == upstreamState_) return false;
    read_ = true;
    resolvState_ = resolv;
    upstreamState_ = upstream;

    std::vector<Address> servers = parseNameservers(read(resolvConf_));
    if (servers.empty()) servers = parseNameservers("nameserver 127.0.0.1");  // what the resolver library asks then
    if (std::any_of(servers.begin(), servers.end(), isLoopbackAddress))
        for (const Address& a : parseNameservers(read(upstream_)))
            if (std::find(servers.begin(), servers.end(), a) == servers.end()) servers.push_back(a);
    if (servers == servers_) return false;
    servers_ = std::move(servers);
    return true;
}

}  // namespace tc::filter
