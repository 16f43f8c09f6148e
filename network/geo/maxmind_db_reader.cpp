#include "network/geo/maxmind_db_reader.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace tc {

namespace {

constexpr char kMarker[] = "\xAB\xCD\xEFMaxMind.com";
constexpr std::size_t kMarkerSize = 14;

// Appends the UTF-8 bytes [p, p+n) to out, each maximal invalid subpart replaced by U+FFFD.
void appendUtf8(const unsigned char* p, std::size_t n, std::string& out)
{
    std::size_t i = 0;
    // Fast path: plain ASCII.
    while (i < n && p[i] < 0x80) ++i;
    if (i == n) {
        out.assign(reinterpret_cast<const char*>(p), n);
        return;
    }
    out.reserve(n + 8);
    out.assign(reinterpret_cast<const char*>(p), i);
    static constexpr char kReplacement[] = "\xEF\xBF\xBD";
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            out.push_back(char(c));
            ++i;
            continue;
        }
        int need = 0;
        unsigned char lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            need = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            need = 2;
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            need = 3;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        } else {
            out.append(kReplacement, 3);
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        int got = 0;
        while (got < need && j < n) {
            const unsigned char d = p[j];
            const unsigned char l = got == 0 ? lo : 0x80;
            const unsigned char h = got == 0 ? hi : 0xBF;
            if (d < l || d > h) break;
            ++j;
            ++got;
        }
        if (got == need)
            out.append(reinterpret_cast<const char*>(p + i), j - i);
        else
            out.append(kReplacement, 3);
        i = j;
    }
}

// Metadata numbers: a uint unchanged or a non-negative int.
std::optional<std::uint64_t> metadataInteger(const MMDBValue* v)
{
    if (!v) return std::nullopt;
    if (v->kind == MMDBValue::Kind::uint) return v->uintValue;
    if (v->kind == MMDBValue::Kind::int_ && v->intValue >= 0) return std::uint64_t(v->intValue);
    return std::nullopt;
}

}  // namespace

const MMDBValue* MMDBValue::find(std::string_view key) const
{
    if (kind != Kind::map) return nullptr;
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (keys[i] == key) return &items[i];
    return nullptr;
}

const MMDBValue* MMDBValue::path(std::initializer_list<std::string_view> path) const
{
    const MMDBValue* v = this;
    for (std::string_view key : path) {
        v = v->find(key);
        if (!v) return nullptr;
    }
    return v;
}

std::string MMDBError::description() const
{
    switch (kind) {
    case Kind::unsupportedRecordSize: return "unsupported record size " + std::to_string(recordSize);
    case Kind::unreadable: return "the file cannot be read";
    case Kind::metadataNotFound: return "no MaxMind DB metadata found";
    case Kind::invalidMetadata: return "invalid MaxMind DB metadata";
    case Kind::invalidData: return "damaged MaxMind DB search tree or data";
    }
    return "MaxMind DB error";
}

// What one decode has used of its budget.
struct MaxMindDBReader::DecodeContext {
    std::size_t items = 0;
    std::size_t bytes = 0;

    // Whether n more items of `each` bytes still fit; asked before a container is sized.
    bool fits(std::size_t n, std::size_t each) const
    {
        return n <= kMaxItems - items && (each == 0 || n <= (kMaxDecodedBytes - bytes) / each);
    }
    bool takeItem()
    {
        if (!fits(1, sizeof(MMDBValue))) return false;
        ++items;
        bytes += sizeof(MMDBValue);
        return true;
    }
    bool takeBytes(std::size_t n)
    {
        if (n > kMaxDecodedBytes - bytes) return false;
        bytes += n;
        return true;
    }
};

int parseMMDBAddress(std::string_view text, std::uint8_t out[16])
{
    if (text.find(':') != std::string_view::npos) {
        // inet_pton needs a terminated string; address texts are short.
        if (text.size() > 63) return 0;
        char buf[64];
        std::memcpy(buf, text.data(), text.size());
        buf[text.size()] = 0;
        return inet_pton(AF_INET6, buf, out) == 1 ? 16 : 0;
    }
    int pieces = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '.') {
            ++i;
            continue;
        }
        if (pieces == 4) return 0;
        unsigned value = 0;
        std::size_t digits = 0;
        while (i < text.size() && text[i] != '.') {
            const char c = text[i];
            if (c < '0' || c > '9') return 0;
            value = value * 10 + unsigned(c - '0');
            if (++digits > 3 && value > 255) return 0;
            if (value > 255) return 0;
            ++i;
        }
        out[pieces++] = std::uint8_t(value);
    }
    return pieces == 4 ? 4 : 0;
}

MaxMindDBReader::OpenResult MaxMindDBReader::open(const QByteArray& bytes)
{
    return open(std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

MaxMindDBReader::OpenResult MaxMindDBReader::open(std::string_view bytes)
{
    std::shared_ptr<MaxMindDBReader> reader(new MaxMindDBReader());
    reader->bytes_.assign(bytes.data(), bytes.size());
    const std::string& b = reader->bytes_;

    // The last occurrence of the marker, searched over the whole file.
    if (b.size() < kMarkerSize) return MMDBError{MMDBError::Kind::metadataNotFound};
    std::size_t marker = std::string::npos;
    for (std::size_t pos = b.size() - kMarkerSize + 1; pos-- > 0;) {
        if (std::memcmp(b.data() + pos, kMarker, kMarkerSize) == 0) {
            marker = pos;
            break;
        }
    }
    if (marker == std::string::npos) return MMDBError{MMDBError::Kind::metadataNotFound};

    const std::size_t metaStart = marker + kMarkerSize;
    MMDBValue meta;
    DecodeContext ctx;
    if (metaStart >= b.size() || !reader->decode(metaStart, metaStart, b.size(), meta, ctx, 0) ||
        meta.kind != MMDBValue::Kind::map)
        return MMDBError{MMDBError::Kind::invalidMetadata};

    const auto nodeCount = metadataInteger(meta.find("node_count"));
    if (!nodeCount) return MMDBError{MMDBError::Kind::invalidMetadata};
    const auto recordSize = metadataInteger(meta.find("record_size"));
    if (!recordSize) return MMDBError{MMDBError::Kind::invalidMetadata};
    const auto ipVersion = metadataInteger(meta.find("ip_version"));
    if (!ipVersion) return MMDBError{MMDBError::Kind::invalidMetadata};
    if (*recordSize != 24 && *recordSize != 28 && *recordSize != 32) {
        const std::int64_t found = *recordSize > std::uint64_t(INT64_MAX) ? INT64_MAX : std::int64_t(*recordSize);
        return MMDBError{MMDBError::Kind::unsupportedRecordSize, found};
    }
    if (*nodeCount > UINT32_MAX || *ipVersion > UINT16_MAX) return MMDBError{MMDBError::Kind::invalidMetadata};

    Metadata& m = reader->metadata_;
    m.nodeCount = std::uint32_t(*nodeCount);
    m.recordSize = std::uint32_t(*recordSize);
    m.ipVersion = std::uint16_t(*ipVersion);
    if (const MMDBValue* t = meta.find("database_type"); t && t->kind == MMDBValue::Kind::string)
        m.databaseType = t->text;
    if (const MMDBValue* e = meta.find("build_epoch")) {
        if (e->kind == MMDBValue::Kind::uint)
            m.buildEpoch = e->uintValue;
        else if (e->kind == MMDBValue::Kind::int_)
            m.buildEpoch = e->intValue < 0 ? 0 : std::uint64_t(e->intValue);
    }

    reader->nodeBytes_ = std::int64_t(m.recordSize / 4);
    reader->searchTreeSize_ = std::int64_t(m.nodeCount) * reader->nodeBytes_;
    reader->dataSectionStart_ = reader->searchTreeSize_ + 16;
    // The tree and its separator must lie before the metadata; otherwise node reads would leave the buffer.
    if (reader->dataSectionStart_ > std::int64_t(marker)) return MMDBError{MMDBError::Kind::invalidMetadata};
    reader->dataEnd_ = marker;
    // Where an IPv4 address starts in an IPv6 tree: after 96 left branches from the root.
    std::uint32_t start = 0;
    if (m.ipVersion == 6)
        for (int i = 0; i < 96 && start < m.nodeCount; ++i) start = reader->readRecord(start, false);
    reader->ipv4Start_ = start;
    return std::shared_ptr<const MaxMindDBReader>(std::move(reader));
}

std::uint32_t MaxMindDBReader::readRecord(std::uint32_t node, bool right) const
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes_.data()) + std::size_t(node) * std::size_t(nodeBytes_);
    switch (metadata_.recordSize) {
    case 24:
        if (right) p += 3;
        return (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
    case 28:
        if (right)
            return (std::uint32_t(p[3] & 0x0F) << 24) | (std::uint32_t(p[4]) << 16) | (std::uint32_t(p[5]) << 8) | p[6];
        return (std::uint32_t(p[3] & 0xF0) << 20) | (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
    default:
        if (right) p += 4;
        return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
    }
}

MaxMindDBReader::Lookup MaxMindDBReader::lookupChecked(std::string_view address) const
{
    std::uint8_t addr[16];
    const int len = parseMMDBAddress(address, addr);
    if (len == 0) return {};
    const bool tree6 = metadata_.ipVersion == 6;
    if (len == 16 && !tree6) return {};

    const std::uint32_t nodeCount = metadata_.nodeCount;
    // IPv4 in an IPv6 tree: the walk goes on from where 96 zero bits (::a.b.c.d) lead, found once at opening.
    const int totalBits = len * 8;
    const auto* tree = reinterpret_cast<const unsigned char*>(bytes_.data());
    std::uint32_t node = (len == 4 && tree6) ? ipv4Start_ : 0;
    // One loop per record size keeps the record layout out of the walk.
    auto walk = [&](auto readNode) {
        for (int k = 0; k < totalBits && node < nodeCount; ++k)
            node = readNode(node, (addr[k >> 3] >> (7 - (k & 7))) & 1);
    };
    switch (metadata_.recordSize) {
    case 24:
        walk([tree](std::uint32_t n, bool right) -> std::uint32_t {
            const unsigned char* p = tree + std::size_t(n) * 6 + (right ? 3 : 0);
            return (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
        });
        break;
    case 28:
        walk([tree](std::uint32_t n, bool right) -> std::uint32_t {
            const unsigned char* p = tree + std::size_t(n) * 7;
            if (right)
                return (std::uint32_t(p[3] & 0x0F) << 24) | (std::uint32_t(p[4]) << 16) | (std::uint32_t(p[5]) << 8) |
                       p[6];
            return (std::uint32_t(p[3] & 0xF0) << 20) | (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
        });
        break;
    default:
        walk([tree](std::uint32_t n, bool right) -> std::uint32_t {
            const unsigned char* p = tree + std::size_t(n) * 8 + (right ? 4 : 0);
            return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
        });
        break;
    }
    if (node <= nodeCount) return {};  // no data, or bits ran out inside the tree
    Lookup result;
    result.value = recordData(node);
    result.damaged = !result.value;
    return result;
}

bool MaxMindDBReader::treeIsSound() const
{
    const std::uint64_t nodeCount = metadata_.nodeCount;
    // Data records lie in [nodeCount + 16, nodeCount + 16 + data size).
    const std::uint64_t dataLimit = nodeCount + 16 + (std::uint64_t(dataEnd_) - std::uint64_t(dataSectionStart_));
    for (std::uint32_t node = 0; node < metadata_.nodeCount; ++node) {
        for (const bool right : {false, true}) {
            const std::uint64_t record = readRecord(node, right);
            if (record > nodeCount && (record < nodeCount + 16 || record >= dataLimit)) return false;
        }
    }
    return true;
}

std::optional<MMDBValue> MaxMindDBReader::recordData(std::uint32_t record) const
{
    const std::uint32_t nodeCount = metadata_.nodeCount;
    if (record <= nodeCount) return std::nullopt;
    const std::uint64_t offset = std::uint64_t(record) - nodeCount;
    if (offset < 16) return std::nullopt;  // points into the separator
    const std::uint64_t pos = std::uint64_t(dataSectionStart_) + (offset - 16);
    if (pos >= dataEnd_) return std::nullopt;
    MMDBValue value;
    DecodeContext ctx;
    if (!decode(std::size_t(pos), std::size_t(dataSectionStart_), dataEnd_, value, ctx, 0)) return std::nullopt;
    return value;
}

std::optional<std::size_t> MaxMindDBReader::decode(std::size_t pos, std::size_t base, std::size_t limit, MMDBValue& out,
                                                   DecodeContext& ctx, int depth) const
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes_.data());
    if (depth > kMaxDepth || !ctx.takeItem()) return std::nullopt;

    // Follow pointers (bounded); `after` is where decoding continues once the pointed-to item is read.
    std::optional<std::size_t> after;
    for (int hop = 0;; ++hop) {
        if (pos >= limit) return std::nullopt;
        const unsigned char ctrl = b[pos];
        if ((ctrl >> 5) != 1) break;
        if (hop >= kMaxPointerHops) return std::nullopt;
        const unsigned ss = (ctrl >> 3) & 3;
        const std::uint32_t vvv = ctrl & 7;
        const std::size_t n = ss + 1;
        if (pos + 1 + n > limit) return std::nullopt;
        const unsigned char* q = b + pos + 1;
        std::uint64_t ptr = 0;
        switch (ss) {
        case 0: ptr = (vvv << 8) | q[0]; break;
        case 1: ptr = ((vvv << 16) | (std::uint32_t(q[0]) << 8) | q[1]) + 2048; break;
        case 2: ptr = ((vvv << 24) | (std::uint32_t(q[0]) << 16) | (std::uint32_t(q[1]) << 8) | q[2]) + 526336; break;
        default:
            ptr = (std::uint32_t(q[0]) << 24) | (std::uint32_t(q[1]) << 16) | (std::uint32_t(q[2]) << 8) | q[3];
            break;
        }
        if (!after) after = pos + 1 + n;
        const std::uint64_t target = std::uint64_t(base) + ptr;
        if (target >= limit) return std::nullopt;
        pos = std::size_t(target);
    }

    std::size_t p = pos;
    const unsigned char ctrl = b[p++];
    unsigned type = ctrl >> 5;
    if (type == 0) {
        if (p >= limit) return std::nullopt;
        type = 7u + b[p++];
    }
    std::size_t size = ctrl & 0x1F;
    if (size >= 29) {
        const std::size_t extra = size - 28;  // 1, 2 or 3 bytes
        if (p + extra > limit) return std::nullopt;
        std::size_t v = 0;
        for (std::size_t i = 0; i < extra; ++i) v = (v << 8) | b[p + i];
        p += extra;
        size = extra == 1 ? 29 + v : extra == 2 ? 285 + v : 65821 + v;
    }

    auto payload = [&](std::size_t n) -> bool { return p + n <= limit; };
    switch (type) {
    case 2:  // UTF-8 string
        if (!payload(size) || !ctx.takeBytes(size)) return std::nullopt;
        out.kind = MMDBValue::Kind::string;
        appendUtf8(b + p, size, out.text);
        // Replacement characters make a damaged text up to three times longer.
        if (out.text.size() > size && !ctx.takeBytes(out.text.size() - size)) return std::nullopt;
        p += size;
        break;
    case 3: {  // double: always 8 bytes
        if (!payload(8)) return std::nullopt;
        std::uint64_t u = 0;
        for (int i = 0; i < 8; ++i) u = (u << 8) | b[p + i];
        out.kind = MMDBValue::Kind::double_;
        std::memcpy(&out.doubleValue, &u, 8);
        p += 8;
        break;
    }
    case 15: {  // float: always 4 bytes
        if (!payload(4)) return std::nullopt;
        std::uint32_t u = 0;
        for (int i = 0; i < 4; ++i) u = (u << 8) | b[p + i];
        out.kind = MMDBValue::Kind::float_;
        std::memcpy(&out.floatValue, &u, 4);
        p += 4;
        break;
    }
    case 4:   // bytes
    case 10:  // uint128 as raw bytes
        if (!payload(size) || !ctx.takeBytes(size)) return std::nullopt;
        out.kind = MMDBValue::Kind::bytes;
        out.text.assign(reinterpret_cast<const char*>(b + p), size);
        p += size;
        break;
    case 5:
    case 6:
    case 9:
    case 8: {
        if (!payload(size)) return std::nullopt;
        std::uint64_t u = 0;
        for (std::size_t i = 0; i < size; ++i) u = (u << 8) | b[p + i];
        p += size;
        if (type == 8) {
            out.kind = MMDBValue::Kind::int_;
            out.intValue = std::int32_t(std::uint32_t(u));
        } else {
            out.kind = MMDBValue::Kind::uint;
            out.uintValue = u;
        }
        break;
    }
    case 7: {  // map
        // Every entry takes at least two bytes: a size beyond what is left is damage. Its key and value must
        // fit in what is left of the budget before anything is reserved.
        if (size > (limit - p) / 2 || !ctx.fits(2 * size, sizeof(MMDBValue))) return std::nullopt;
        out.kind = MMDBValue::Kind::map;
        out.keys.reserve(size);
        out.items.reserve(size);
        for (std::size_t i = 0; i < size; ++i) {
            MMDBValue key;
            auto next = decode(p, base, limit, key, ctx, depth + 1);
            if (!next) return std::nullopt;
            p = *next;
            MMDBValue value;
            next = decode(p, base, limit, value, ctx, depth + 1);
            if (!next) return std::nullopt;
            p = *next;
            if (key.kind != MMDBValue::Kind::string) continue;  // entries with other keys are dropped
            out.keys.push_back(std::move(key.text));
            out.items.push_back(std::move(value));
        }
        // A key that occurs again replaces the earlier value (keep the last of each key).
        const std::size_t n = out.keys.size();
        if (n > 1) {
            bool dup = false;
            if (n <= 16) {
                for (std::size_t i = 1; i < n && !dup; ++i)
                    for (std::size_t j = 0; j < i; ++j)
                        if (out.keys[i] == out.keys[j]) {
                            dup = true;
                            break;
                        }
            } else {
                std::vector<std::string_view> sorted(out.keys.begin(), out.keys.end());
                std::sort(sorted.begin(), sorted.end());
                dup = std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end();
            }
            if (dup) {
                std::unordered_map<std::string_view, std::size_t> last;
                for (std::size_t i = 0; i < n; ++i) last[out.keys[i]] = i;
                std::vector<bool> keep(n);
                for (std::size_t i = 0; i < n; ++i) keep[i] = last[out.keys[i]] == i;
                last.clear();
                std::vector<std::string> keys;
                std::vector<MMDBValue> items;
                for (std::size_t i = 0; i < n; ++i) {
                    if (!keep[i]) continue;
                    keys.push_back(std::move(out.keys[i]));
                    items.push_back(std::move(out.items[i]));
                }
                out.keys = std::move(keys);
                out.items = std::move(items);
            }
        }
        break;
    }
    case 11: {  // array
        if (size > limit - p || !ctx.fits(size, sizeof(MMDBValue))) return std::nullopt;
        out.kind = MMDBValue::Kind::array;
        out.items.resize(size);
        for (std::size_t i = 0; i < size; ++i) {
            auto next = decode(p, base, limit, out.items[i], ctx, depth + 1);
            if (!next) return std::nullopt;
            p = *next;
        }
        break;
    }
    case 14:  // boolean: no payload
        out.kind = MMDBValue::Kind::boolean;
        out.boolValue = size != 0;
        break;
    default:  // data cache container, end marker and unknown types: empty bytes, payload skipped
        if (!payload(size)) return std::nullopt;
        out.kind = MMDBValue::Kind::bytes;
        out.text.clear();
        p += size;
        break;
    }
    return after ? *after : p;
}

}  // namespace tc
