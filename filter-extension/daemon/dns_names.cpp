#include "filter-extension/daemon/dns_names.h"

#include <algorithm>
#include <cstring>
#include <netinet/in.h>

namespace tc::filter {

namespace {

constexpr std::uint16_t kTypeA = 1;
constexpr std::uint16_t kTypeCname = 5;
constexpr std::uint16_t kTypeAaaa = 28;
constexpr std::uint16_t kClassIn = 1;
constexpr std::size_t kMaxNameLength = 255;
constexpr std::size_t kMaxRecords = 256;

struct Reader {
    const std::uint8_t* data;
    std::size_t size;

    bool has(std::size_t offset, std::size_t n) const { return offset <= size && n <= size - offset; }
    std::uint16_t u16(std::size_t offset) const { return std::uint16_t(data[offset] << 8 | data[offset + 1]); }
    std::uint32_t u32(std::size_t offset) const { return std::uint32_t(u16(offset)) << 16 | u16(offset + 2); }

    // The name at `offset` and the offset after it where it lies (a compression pointer ends it); none when
    // malformed: out of bounds, a pointer loop, or longer than a name may be.
    std::optional<std::pair<QString, std::size_t>> name(std::size_t offset) const
    {
        QString text;
        std::size_t wire = 0;
        std::optional<std::size_t> end;
        for (int jumps = 0;;) {
            if (!has(offset, 1)) return std::nullopt;
            const std::uint8_t len = data[offset];
            if (len == 0) {
                if (!end) end = offset + 1;
                break;
            }
            if ((len & 0xc0) == 0xc0) {
                if (!has(offset, 2) || ++jumps > 32) return std::nullopt;
                if (!end) end = offset + 2;
                offset = std::size_t(u16(offset) & 0x3fff);
                continue;
            }
            if (len & 0xc0) return std::nullopt;  // the extended label kinds are not used
            if (!has(offset + 1, len)) return std::nullopt;
            wire += std::size_t(len) + 1;
            if (wire > kMaxNameLength) return std::nullopt;
            if (!text.isEmpty()) text += QLatin1Char('.');
            for (std::size_t i = 0; i < len; ++i) {
                const std::uint8_t b = data[offset + 1 + i];
                if (b == '.' || b == '\\') {
                    text += QLatin1Char('\\');
                    text += QLatin1Char(char(b));
                } else if (b > 0x20 && b < 0x7f) {
                    text += QLatin1Char(char(b >= 'A' && b <= 'Z' ? b + ('a' - 'A') : b));
                } else {
                    text += QStringLiteral("\\%1").arg(int(b), 3, 10, QLatin1Char('0'));
                }
            }
            offset += std::size_t(len) + 1;
        }
        return std::pair{text, *end};
    }
};

std::array<std::uint8_t, 16> mapped(const std::uint8_t* v4)
{
    std::array<std::uint8_t, 16> a{};
    a[10] = a[11] = 0xff;
    std::memcpy(a.data() + 12, v4, 4);
    return a;
}

std::size_t hashBytes(std::size_t h, const std::uint8_t* p, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ULL;
    return h;
}

}  // namespace

std::optional<DnsMessage> parseDnsMessage(const std::uint8_t* data, std::size_t size)
{
    const Reader r{data, size};
    if (!data || size < 12) return std::nullopt;
    DnsMessage m;
    m.id = r.u16(0);
    const std::uint16_t flags = r.u16(2);
    m.response = flags & 0x8000;
    m.rcode = std::uint8_t(flags & 0x000f);
    const std::uint16_t questions = r.u16(4);
    const std::uint16_t answers = r.u16(6);
    std::size_t offset = 12;
    for (std::uint16_t q = 0; q < questions; ++q) {
        const auto name = r.name(offset);
        if (!name || !r.has(name->second, 4)) return std::nullopt;
        if (q == 0) {
            m.question = name->first;
            m.questionType = r.u16(name->second);
        }
        offset = name->second + 4;
    }
    for (std::uint16_t a = 0; a < answers && a < kMaxRecords; ++a) {
        const auto owner = r.name(offset);
        if (!owner || !r.has(owner->second, 10)) return std::nullopt;
        const std::size_t fixed = owner->second;
        DnsMessage::Record rec;
        rec.owner = owner->first;
        rec.type = r.u16(fixed);
        const std::uint16_t klass = r.u16(fixed + 2);
        rec.ttl = r.u32(fixed + 4);
        const std::uint16_t length = r.u16(fixed + 8);
        const std::size_t rdata = fixed + 10;
        if (!r.has(rdata, length)) return std::nullopt;
        offset = rdata + length;
        if (klass != kClassIn) continue;
        if (rec.type == kTypeA && length == 4) {
            rec.address = mapped(data + rdata);
        } else if (rec.type == kTypeAaaa && length == 16) {
            std::memcpy(rec.address.data(), data + rdata, 16);
        } else if (rec.type == kTypeCname) {
            const auto target = r.name(rdata);
            if (!target || target->second > offset) return std::nullopt;
            rec.target = target->first;
        } else {
            continue;
        }
        m.answers.push_back(std::move(rec));
    }
    return m;
}

std::size_t DnsNames::KeyHash::operator()(const Key& k) const
{
    std::size_t h = 1469598103934665603ULL;
    h = hashBytes(h, k.exchange.client.data(), 16);
    h = hashBytes(h, k.exchange.server.data(), 16);
    const std::uint8_t rest[6] = {std::uint8_t(k.exchange.clientPort),
                                  std::uint8_t(k.exchange.clientPort >> 8),
                                  std::uint8_t(k.exchange.serverPort),
                                  std::uint8_t(k.exchange.serverPort >> 8),
                                  std::uint8_t(k.id),
                                  std::uint8_t(k.id >> 8)};
    return hashBytes(h, rest, sizeof rest);
}

std::size_t DnsNames::AddressHash::operator()(const std::array<std::uint8_t, 16>& a) const
{
    return hashBytes(1469598103934665603ULL, a.data(), a.size());
}

void DnsNames::setServers(std::vector<Address> servers) { servers_ = std::move(servers); }

bool DnsNames::isSystemServer(const Address& address) const
{
    return std::find(servers_.begin(), servers_.end(), address) != servers_.end();
}

std::size_t DnsNames::pendingQuestionsOf(std::optional<std::uint32_t> uid) const
{
    const auto it = pendingPerAsker_.find(uid);
    return it == pendingPerAsker_.end() ? 0 : it->second.size();
}

std::size_t DnsNames::pendingQuestionsOf(std::optional<std::uint32_t> uid, const AskingProcess& process) const
{
    const auto it = pendingPerGroup_.find(GroupKey{uid, process.tgid, process.start, Address{}, 0});
    return it == pendingPerGroup_.end() ? 0 : it->second.size();
}

void DnsNames::packet(const std::uint8_t* ip, std::size_t size, bool outgoing, std::optional<std::uint32_t> uid,
                      Clock::time_point now)
{
    if (!ip || size < 1) return;
    Exchange ends;
    std::array<std::uint8_t, 16> source{}, destination{};
    std::size_t udp = 0;
    if (ip[0] >> 4 == 4) {
        if (size < 20) return;
        const std::size_t ihl = std::size_t(ip[0] & 0x0f) * 4;
        const bool fragment = ((ip[6] & 0x3f) | ip[7]) != 0;  // more fragments, or a later one
        if (ihl < 20 || ip[9] != IPPROTO_UDP || fragment) return;
        source = mapped(ip + 12);
        destination = mapped(ip + 16);
        udp = ihl;
    } else if (ip[0] >> 4 == 6) {
        if (size < 40 || ip[6] != IPPROTO_UDP) return;
        std::memcpy(source.data(), ip + 8, 16);
        std::memcpy(destination.data(), ip + 24, 16);
        udp = 40;
    } else {
        return;
    }
    if (size < udp + 8) return;
    const std::uint16_t sourcePort = std::uint16_t(ip[udp] << 8 | ip[udp + 1]);
    const std::uint16_t destinationPort = std::uint16_t(ip[udp + 2] << 8 | ip[udp + 3]);
    const std::size_t udpLength = std::size_t(ip[udp + 4] << 8 | ip[udp + 5]);
    if (udpLength < 8) return;
    const std::size_t payload = std::min(udpLength - 8, size - udp - 8);
    const bool asking = outgoing && destinationPort == 53;
    const bool answering = !outgoing && sourcePort == 53;
    if (!asking && !answering) return;
    const std::optional<DnsMessage> message = parseDnsMessage(ip + udp + 8, payload);
    if (!message) return;
    if (asking) {
        ends = {source, destination, sourcePort, destinationPort};
        question(ends, *message, uid, now);
    } else {
        ends = {destination, source, destinationPort, sourcePort};
        answer(ends, *message, now);
    }
}

void DnsNames::question(const Exchange& exchange, const DnsMessage& message, std::optional<std::uint32_t> uid,
                        Clock::time_point now)
{
    if (message.response || message.question.isEmpty()) return;
    if (exchange.serverPort != 53 || !isSystemServer(exchange.server)) return;  // a server of the program's choosing
    prune(now);
    const Key key{exchange, message.id};
    // The same ends and id asked again (from the same socket, or another): the newer question is the one.
    if (const auto it = pending_.find(key); it != pending_.end()) forget(it);
    const auto share = pendingPerAsker_.find(uid);
    if (share == pendingPerAsker_.end() && pendingPerAsker_.size() >= kMaxAskingUids) return;
    // A full share makes room by forgetting its oldest question: a new question is never refused.
    const SocketKey socket{uid, exchange.client, exchange.clientPort};
    const std::optional<AskingProcess> process = askerLookup_ ? askerLookup_(exchange, uid) : std::nullopt;
    const GroupKey group = process ? GroupKey{uid, process->tgid, process->start, Address{}, 0}
                                   : GroupKey{uid, 0, 0, exchange.client, exchange.clientPort};
    if (const auto own = pendingPerSocket_.find(socket);
        own != pendingPerSocket_.end() && own->second.size() >= kMaxPendingPerSocket)
        forget(pending_.find(own->second.begin()->second));
    if (const auto own = pendingPerGroup_.find(group);
        process && own != pendingPerGroup_.end() && own->second.size() >= kMaxPendingPerProcess)
        forget(pending_.find(own->second.begin()->second));
    if (const auto mine = pendingPerAsker_.find(uid);
        mine != pendingPerAsker_.end() && mine->second.size() >= kMaxPendingPerUid) {
        // The user's process (or socket) with the most questions waiting gives up its oldest; among equals, the one
        // holding the oldest question.
        const Share* heaviest = nullptr;
        for (auto g = pendingPerGroup_.lower_bound(GroupKey{uid, 0, 0, Address{}, 0});
             g != pendingPerGroup_.end() && std::get<0>(g->first) == uid; ++g) {
            if (!heaviest || g->second.size() > heaviest->size() ||
                (g->second.size() == heaviest->size() && g->second.begin()->first < heaviest->begin()->first))
                heaviest = &g->second;
        }
        forget(pending_.find(heaviest ? heaviest->begin()->second : mine->second.begin()->second));
    }
    const std::uint64_t order = ++asked_;
    pending_.emplace(key, Pending{message.question, message.questionType, now + kQueryWait, uid, order, group});
    pendingPerAsker_[uid].emplace(order, key);
    pendingPerSocket_[socket].emplace(order, key);
    pendingPerGroup_[group].emplace(order, key);
}

void DnsNames::forget(std::unordered_map<Key, Pending, KeyHash>::iterator it)
{
    if (it == pending_.end()) return;
    const Pending& p = it->second;
    if (const auto share = pendingPerAsker_.find(p.asker); share != pendingPerAsker_.end()) {
        share->second.erase(p.order);
        if (share->second.empty()) pendingPerAsker_.erase(share);
    }
    const SocketKey socket{p.asker, it->first.exchange.client, it->first.exchange.clientPort};
    if (const auto share = pendingPerSocket_.find(socket); share != pendingPerSocket_.end()) {
        share->second.erase(p.order);
        if (share->second.empty()) pendingPerSocket_.erase(share);
    }
    if (const auto share = pendingPerGroup_.find(p.group); share != pendingPerGroup_.end()) {
        share->second.erase(p.order);
        if (share->second.empty()) pendingPerGroup_.erase(share);
    }
    pending_.erase(it);
}

void DnsNames::answer(const Exchange& exchange, const DnsMessage& message, Clock::time_point now)
{
    if (!message.response) return;
    const auto it = pending_.find(Key{exchange, message.id});
    if (it == pending_.end()) return;
    if (it->second.until <= now) {
        forget(it);
        return;
    }
    // An answer to another question is not this one's: the question still waits for its own, as the asking
    // resolver does.
    if (it->second.question != message.question || it->second.type != message.questionType) return;
    forget(it);
    if (message.rcode != 0) return;

    // The question's name and the names its CNAME records lead to, with the shortest time to live on the way.
    QStringList chain{message.question};
    std::uint32_t chainTtl = UINT32_MAX;
    for (bool grew = true; grew && chain.size() < qsizetype(kMaxNamesPerAddress);) {
        grew = false;
        for (const DnsMessage::Record& rec : message.answers) {
            if (rec.type != kTypeCname || !chain.contains(rec.owner) || chain.contains(rec.target) ||
                rec.target.isEmpty())
                continue;
            chain << rec.target;
            chainTtl = std::min(chainTtl, rec.ttl);
            grew = true;
        }
    }
    for (const DnsMessage::Record& rec : message.answers) {
        if ((rec.type != kTypeA && rec.type != kTypeAaaa) || !chain.contains(rec.owner)) continue;
        const std::chrono::seconds ttl{std::min(rec.ttl, chainTtl)};
        learn(rec.address, chain, now + std::clamp<std::chrono::seconds>(ttl, kShortestLife, kLongestLife), now);
    }
}

void DnsNames::learn(const std::array<std::uint8_t, 16>& address, const QStringList& names, Clock::time_point until,
                     Clock::time_point now)
{
    if (!names_.contains(address) && names_.size() >= kMaxAddresses) {
        prune(now);
        if (names_.size() >= kMaxAddresses) {
            // Keep the three quarters that live longest.
            std::vector<std::pair<Clock::time_point, std::array<std::uint8_t, 16>>> byEnd;
            byEnd.reserve(names_.size());
            for (const auto& [a, list] : names_) {
                Clock::time_point last{};
                for (const Name& n : list) last = std::max(last, n.until);
                byEnd.emplace_back(last, a);
            }
            std::sort(byEnd.begin(), byEnd.end());
            for (std::size_t i = 0; i < byEnd.size() / 4 + 1; ++i) names_.erase(byEnd[i].second);
        }
    }
    std::vector<Name>& list = names_[address];
    for (qsizetype i = names.size() - 1; i >= 0; --i) {
        Clock::time_point end = until;
        for (auto n = list.begin(); n != list.end(); ++n) {
            if (n->name == names[i]) {
                end = std::max(end, n->until);
                list.erase(n);
                break;
            }
        }
        list.insert(list.begin(), Name{names[i], end});
    }
    if (list.size() > kMaxNamesPerAddress) list.resize(kMaxNamesPerAddress);
}

QStringList DnsNames::namesOf(const std::array<std::uint8_t, 16>& address, Clock::time_point now)
{
    QStringList out;
    const auto it = names_.find(address);
    if (it == names_.end()) return out;
    for (const Name& n : it->second)
        if (n.until > now) out << n.name;
    return out;
}

void DnsNames::prune(Clock::time_point now)
{
    // Every 30 s, and at most once a second while a share or the names are full.
    const bool full = names_.size() >= kMaxAddresses ||
                      std::any_of(pendingPerAsker_.begin(), pendingPerAsker_.end(),
                                  [](const auto& share) { return share.second.size() >= kMaxPendingPerUid; }) ||
                      pendingPerAsker_.size() >= kMaxAskingUids;
    if (now - lastPrune_ < (full ? std::chrono::seconds(1) : std::chrono::seconds(30))) return;
    lastPrune_ = now;
    for (auto it = pending_.begin(); it != pending_.end();) {
        const auto next = std::next(it);
        if (it->second.until <= now) forget(it);
        it = next;
    }
    for (auto it = names_.begin(); it != names_.end();) {
        std::erase_if(it->second, [now](const Name& n) { return n.until <= now; });
        it = it->second.empty() ? names_.erase(it) : std::next(it);
    }
}

}  // namespace tc::filter
