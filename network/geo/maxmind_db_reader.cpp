#include "network/geo/maxmind_db_reader.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace tc {

namespace {

constexpr char kMarker[] = "\xAB\xCD\xEFMaxMind.com";
constexpr std::size_t kMarkerSize = 14;

// Walks the UTF-8 bytes [p, p+n): valid(from, length) for each well-formed sequence, invalid() for each maximal
// invalid subpart (which becomes U+FFFD).
template <class Valid, class Invalid>
void walkUtf8(const unsigned char* p, std::size_t n, Valid&& valid, Invalid&& invalid)
{
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            std::size_t j = i + 1;
            while (j < n && p[j] < 0x80) ++j;
            valid(p + i, j - i);
            i = j;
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
            invalid();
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
            valid(p + i, j - i);
        else
            invalid();
        i = j;
    }
}

constexpr char kReplacement[] = "\xEF\xBF\xBD";

bool isAscii(const unsigned char* p, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        if (p[i] >= 0x80) return false;
    return true;
}

// Appends the UTF-8 bytes [p, p+n) to out, each maximal invalid subpart replaced by U+FFFD.
void appendUtf8(const unsigned char* p, std::size_t n, std::string& out)
{
    if (isAscii(p, n)) {
        out.assign(reinterpret_cast<const char*>(p), n);
        return;
    }
    out.reserve(n + 8);
    walkUtf8(
        p, n, [&](const unsigned char* from, std::size_t len) { out.append(reinterpret_cast<const char*>(from), len); },
        [&] { out.append(kReplacement, 3); });
}

// The length appendUtf8 gives the bytes [p, p+n).
std::size_t utf8Length(const unsigned char* p, std::size_t n)
{
    if (isAscii(p, n)) return n;
    std::size_t length = 0;
    walkUtf8(
        p, n, [&](const unsigned char*, std::size_t len) { length += len; }, [&] { length += 3; });
    return length;
}

// The longest payload of the integer types, in bytes: uint16, uint32, int32, uint64, uint128. Longer is damage.
std::size_t integerWidth(unsigned type)
{
    switch (type) {
    case 5: return 2;
    case 6:
    case 8: return 4;
    case 9: return 8;
    case 10: return 16;
    default: return 0;
    }
}

// A key that occurs again in a map replaces the earlier value: keeps the last entry of each key, in order.
void keepLastOfEachKey(MMDBValue& map)
{
    const std::size_t n = map.keys.size();
    if (n < 2) return;
    bool dup = false;
    if (n <= 16) {
        for (std::size_t i = 1; i < n && !dup; ++i)
            for (std::size_t j = 0; j < i; ++j)
                if (map.keys[i] == map.keys[j]) {
                    dup = true;
                    break;
                }
    } else {
        std::vector<std::string_view> sorted(map.keys.begin(), map.keys.end());
        std::sort(sorted.begin(), sorted.end());
        dup = std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end();
    }
    if (!dup) return;
    std::unordered_map<std::string_view, std::size_t> last;
    for (std::size_t i = 0; i < n; ++i) last[map.keys[i]] = i;
    std::vector<bool> keep(n);
    for (std::size_t i = 0; i < n; ++i) keep[i] = last[map.keys[i]] == i;
    last.clear();
    std::vector<std::string> keys;
    std::vector<MMDBValue> items;
    for (std::size_t i = 0; i < n; ++i) {
        if (!keep[i]) continue;
        keys.push_back(std::move(map.keys[i]));
        items.push_back(std::move(map.items[i]));
    }
    map.keys = std::move(keys);
    map.items = std::move(items);
}

// Record n's left or right record, for a tree of RecordSize-bit records.
template <unsigned RecordSize> std::uint32_t recordOf(const unsigned char* tree, std::uint32_t n, bool right)
{
    if constexpr (RecordSize == 24) {
        const unsigned char* p = tree + std::size_t(n) * 6 + (right ? 3 : 0);
        return (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
    } else if constexpr (RecordSize == 28) {
        // The high half of the middle byte belongs to the left record, its low half to the right one.
        const unsigned char* p = tree + std::size_t(n) * 7;
        if (right)
            return (std::uint32_t(p[3] & 0x0F) << 24) | (std::uint32_t(p[4]) << 16) | (std::uint32_t(p[5]) << 8) | p[6];
        return (std::uint32_t(p[3] & 0xF0) << 20) | (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
    } else {
        const unsigned char* p = tree + std::size_t(n) * 8 + (right ? 4 : 0);
        return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
    }
}

// f(the record size as a constant): the tree loops compiled once per layout. The size is 24, 28 or 32 (opening
// refuses any other).
template <class F> decltype(auto) withRecordSize(std::uint32_t recordSize, F&& f)
{
    switch (recordSize) {
    case 24: return f(std::integral_constant<unsigned, 24>{});
    case 28: return f(std::integral_constant<unsigned, 28>{});
    default: return f(std::integral_constant<unsigned, 32>{});
    }
}

// Whether the item at p (n bytes left) is a scalar of fewer than 16 payload bytes: not a map or an array.
bool isShortScalar(const unsigned char* p, std::size_t n)
{
    unsigned type = p[0] >> 5;
    if (type == 0) {
        if (n < 2) return false;
        type = 7u + p[1];
    }
    return type != 7 && type != 11 && (p[0] & 0x1F) < 16;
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
    std::size_t work = 0;
    // checkEveryRecord: work actually done (a remembered cost charged again is not), the deepest nesting
    // reached, and the remembered costs.
    std::uint64_t done = 0;
    int deepest = 0;
    CostMemo* memo = nullptr;
    // checkEveryRecord: where records start and which item starts a record's own bytes (not an item reached
    // through a pointer) have already walked, both one bit per byte of the data section; how many times a record
    // walked into another record or into bytes walked before; how deep in items reached through pointers.
    const std::uint64_t* starts = nullptr;
    std::uint64_t* walked = nullptr;
    std::size_t dataStart = 0;
    std::uint64_t* overlaps = nullptr;
    int viaPointer = 0;

    // Whether n more items of `each` bytes still fit; asked before a container is sized.
    bool fits(std::size_t n, std::size_t each) const
    {
        return n <= kMaxItems - items && n <= kMaxWork - work && (each == 0 || n <= (kMaxDecodedBytes - bytes) / each);
    }
    bool takeItem(int depth)
    {
        if (!fits(1, sizeof(MMDBValue))) return false;
        ++items;
        bytes += sizeof(MMDBValue);
        ++work;
        ++done;
        deepest = std::max(deepest, depth);
        return true;
    }
    // Memory the decoded value takes beyond its items.
    bool takeBytes(std::size_t n)
    {
        if (n > kMaxDecodedBytes - bytes) return false;
        bytes += n;
        return true;
    }
    // Bytes read or pointers followed.
    bool takeWork(std::size_t n)
    {
        if (n > kMaxWork - work) return false;
        work += n;
        done += n;
        return true;
    }
};

// checkEveryRecord: the cost of each item reached through a pointer, by its position, so that an item many
// records share is decoded once. Open addressing; at most kMaxRememberedItems entries (later items are simply
// decoded each time).
struct MaxMindDBReader::CostMemo {
    struct Cost {
        std::uint32_t items = 0;
        std::uint32_t bytes = 0;
        std::uint32_t work = 0;
        std::uint32_t height = 0;  // nesting below the item
    };
    struct Slot {
        std::uint64_t key = 0;  // position + 1; 0 for an empty slot
        Cost cost;
    };
    std::vector<Slot> table;
    std::size_t used = 0;

    std::size_t slotOf(std::uint64_t key) const
    {
        return std::size_t((key * 0x9E3779B97F4A7C15ull) >> 20) & (table.size() - 1);
    }
    const Cost* find(std::size_t pos) const
    {
        if (table.empty()) return nullptr;
        const std::uint64_t key = std::uint64_t(pos) + 1;
        for (std::size_t i = slotOf(key);; i = (i + 1) & (table.size() - 1)) {
            if (table[i].key == key) return &table[i].cost;
            if (table[i].key == 0) return nullptr;
        }
    }
    void remember(std::size_t pos, const Cost& cost)
    {
        if (used >= kMaxRememberedItems) return;
        if (2 * (used + 1) > table.size()) {
            std::vector<Slot> old(table.empty() ? 1024 : 2 * table.size());
            old.swap(table);
            used = 0;
            for (const Slot& s : old)
                if (s.key) insert(s.key, s.cost);
        }
        insert(std::uint64_t(pos) + 1, cost);
    }
    void insert(std::uint64_t key, const Cost& cost)
    {
        for (std::size_t i = slotOf(key);; i = (i + 1) & (table.size() - 1)) {
            if (table[i].key == key) return;
            if (table[i].key == 0) {
                table[i] = {key, cost};
                ++used;
                return;
            }
        }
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

MaxMindDBReader::OpenResult MaxMindDBReader::open(std::string_view bytes)
{
    return open(QByteArray(bytes.data(), qsizetype(bytes.size())));
}

MaxMindDBReader::OpenResult MaxMindDBReader::open(const QByteArray& bytes)
{
    std::shared_ptr<MaxMindDBReader> reader(new MaxMindDBReader());
    reader->bytes_ = bytes;
    const QByteArray& b = reader->bytes_;
    const std::size_t size = std::size_t(b.size());

    // The last occurrence of the marker, searched over the whole file (from the end, by its first byte).
    if (size < kMarkerSize) return MMDBError{MMDBError::Kind::metadataNotFound};
    std::size_t marker = std::string::npos;
    for (std::size_t end = size - kMarkerSize + 1; end > 0;) {
        const void* hit = ::memrchr(b.constData(), kMarker[0], end);
        if (!hit) break;
        const std::size_t pos = std::size_t(static_cast<const char*>(hit) - b.constData());
        if (std::memcmp(b.constData() + pos, kMarker, kMarkerSize) == 0) {
            marker = pos;
            break;
        }
        end = pos;
    }
    if (marker == std::string::npos) return MMDBError{MMDBError::Kind::metadataNotFound};

    const std::size_t metaStart = marker + kMarkerSize;
    MMDBValue meta;
    DecodeContext ctx;
    if (metaStart >= size || !reader->decode(metaStart, metaStart, size, &meta, ctx, 0) ||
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
    const auto* tree = reinterpret_cast<const unsigned char*>(bytes_.constData());
    return withRecordSize(metadata_.recordSize, [&](auto size) { return recordOf<size>(tree, node, right); });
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
    const auto* tree = reinterpret_cast<const unsigned char*>(bytes_.constData());
    std::uint32_t node = (len == 4 && tree6) ? ipv4Start_ : 0;
    // One loop per record size keeps the record layout out of the walk.
    withRecordSize(metadata_.recordSize, [&](auto size) {
        for (int k = 0; k < totalBits && node < nodeCount; ++k)
            node = recordOf<size>(tree, node, (addr[k >> 3] >> (7 - (k & 7))) & 1);
    });
    if (node <= nodeCount) return {};  // no data, or bits ran out inside the tree
    Lookup result;
    result.value = recordData(node);
    result.damaged = !result.value;
    return result;
}

template <class F> bool MaxMindDBReader::everyRecord(F&& f) const
{
    const auto* tree = reinterpret_cast<const unsigned char*>(bytes_.constData());
    const std::uint32_t nodeCount = metadata_.nodeCount;
    return withRecordSize(metadata_.recordSize, [&](auto size) {
        for (std::uint32_t node = 0; node < nodeCount; ++node)
            if (!f(recordOf<size>(tree, node, false)) || !f(recordOf<size>(tree, node, true))) return false;
        return true;
    });
}

bool MaxMindDBReader::treeIsSound() const
{
    const std::uint64_t nodeCount = metadata_.nodeCount;
    // Data records lie in [nodeCount + 16, nodeCount + 16 + data size).
    const std::uint64_t dataLimit = nodeCount + 16 + (std::uint64_t(dataEnd_) - std::uint64_t(dataSectionStart_));
    return everyRecord(
        [&](std::uint64_t record) { return record <= nodeCount || (record >= nodeCount + 16 && record < dataLimit); });
}

MaxMindDBReader::RecordCheck MaxMindDBReader::checkEveryRecord() const
{
    RecordCheck result;
    // Every distinct record, once: a bit per byte of the data section where a record starts. One pass over the
    // tree checks that each record leads to a node, to nothing or into the data, and marks where.
    const std::uint64_t nodeCount = metadata_.nodeCount;
    const std::size_t dataStart = std::size_t(dataSectionStart_);
    const std::size_t dataSize = dataEnd_ - dataStart;
    std::vector<std::uint64_t> starts((dataSize + 63) / 64);
    const bool sound = everyRecord([&](std::uint64_t record) {
        if (record <= nodeCount) return true;
        const std::uint64_t offset = record - nodeCount - 16;  // wraps for a record inside the separator
        if (offset >= dataSize) return false;
        starts[offset >> 6] |= std::uint64_t(1) << (offset & 63);
        return true;
    });
    if (!sound) {
        result.problem = RecordCheck::Problem::treeRecord;
        return result;
    }
    CostMemo memo;
    std::vector<std::uint64_t> walked(starts.size());
    std::uint64_t overlaps = 0;
    const std::uint64_t bound = kCheckWorkPerByte * dataSize + kMaxWork;
    for (std::size_t word = 0; word < starts.size(); ++word) {
        for (std::uint64_t bits = starts[word]; bits; bits &= bits - 1) {
            const std::size_t offset = word * 64 + std::size_t(__builtin_ctzll(bits));
            DecodeContext ctx;
            ctx.memo = &memo;
            ctx.starts = starts.data();
            ctx.walked = walked.data();
            ctx.dataStart = dataStart;
            ctx.overlaps = &overlaps;
            const bool decoded = decode(dataStart + offset, dataStart, dataEnd_, nullptr, ctx, 0).has_value();
            result.work += ctx.done;
            ++result.records;
            result.overlaps = overlaps;
            if (!decoded) {
                result.problem = RecordCheck::Problem::record;
                result.offset = offset;
                return result;
            }
            if (result.work > bound || overlaps > kMaxOverlappingItems) {
                result.problem = RecordCheck::Problem::tooMuchWork;
                return result;
            }
        }
    }
    return result;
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
    if (!decode(std::size_t(pos), std::size_t(dataSectionStart_), dataEnd_, &value, ctx, 0)) return std::nullopt;
    return value;
}

std::optional<std::size_t> MaxMindDBReader::decode(std::size_t pos, std::size_t base, std::size_t limit, MMDBValue* out,
                                                   DecodeContext& ctx, int depth) const
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes_.constData());
    if (depth > kMaxDepth || !ctx.takeItem(depth)) return std::nullopt;
    if (ctx.walked && ctx.viaPointer == 0 && pos >= ctx.dataStart && pos < limit) {
        // The data section is walked at most once: a record's own item that starts another record, or that an
        // earlier record walked already, means records overlap (a sound file shares items through pointers).
        const std::size_t offset = pos - ctx.dataStart;
        const std::uint64_t bit = std::uint64_t(1) << (offset & 63);
        if ((ctx.walked[offset >> 6] & bit) || (depth > 0 && (ctx.starts[offset >> 6] & bit))) ++*ctx.overlaps;
        ctx.walked[offset >> 6] |= bit;
    }

    // Follow pointers (bounded); `after` is where decoding continues once the pointed-to item is read.
    std::optional<std::size_t> after;
    for (int hop = 0;; ++hop) {
        if (pos >= limit) return std::nullopt;
        const unsigned char ctrl = b[pos];
        if ((ctrl >> 5) != 1) break;
        if (hop >= kMaxPointerHops || !ctx.takeWork(1)) return std::nullopt;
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
    if (!after) return decodeTarget(pos, base, limit, out, ctx, depth);
    if (out || !ctx.memo) {
        if (!decodeTarget(pos, base, limit, out, ctx, depth)) return std::nullopt;
        return after;
    }

    // The check of every record: an item reached through a pointer costs the same wherever it is reached from,
    // so its cost is remembered and charged again without decoding it again. A short scalar costs less to decode
    // again than to remember (and at most a few units for the two or more bytes of the pointer to it).
    if (isShortScalar(b + pos, limit - pos)) {
        ++ctx.viaPointer;
        const bool decoded = decodeTarget(pos, base, limit, nullptr, ctx, depth).has_value();
        --ctx.viaPointer;
        if (!decoded) return std::nullopt;
        return after;
    }
    if (const CostMemo::Cost* cost = ctx.memo->find(pos)) {
        if (depth + int(cost->height) > kMaxDepth || cost->items > kMaxItems - ctx.items ||
            cost->bytes > kMaxDecodedBytes - ctx.bytes || cost->work > kMaxWork - ctx.work)
            return std::nullopt;
        ctx.items += cost->items;
        ctx.bytes += cost->bytes;
        ctx.work += cost->work;
        ctx.deepest = std::max(ctx.deepest, depth + int(cost->height));
        return after;
    }
    const DecodeContext before = ctx;
    ctx.deepest = depth;
    ++ctx.viaPointer;
    const bool decoded = decodeTarget(pos, base, limit, nullptr, ctx, depth).has_value();
    --ctx.viaPointer;
    if (!decoded) return std::nullopt;
    ctx.memo->remember(pos,
                       CostMemo::Cost{std::uint32_t(ctx.items - before.items), std::uint32_t(ctx.bytes - before.bytes),
                                      std::uint32_t(ctx.work - before.work), std::uint32_t(ctx.deepest - depth)});
    ctx.deepest = std::max(ctx.deepest, before.deepest);
    return after;
}

std::optional<std::size_t> MaxMindDBReader::decodeTarget(std::size_t pos, std::size_t base, std::size_t limit,
                                                         MMDBValue* out, DecodeContext& ctx, int depth) const
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes_.constData());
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

    // Payload bytes are charged to the work before they are read.
    auto payload = [&](std::size_t n) -> bool { return n <= limit - p && ctx.takeWork(n); };
    switch (type) {
    case 2:  // UTF-8 string
        if (!payload(size) || !ctx.takeBytes(size)) return std::nullopt;
        if (out) {
            out->kind = MMDBValue::Kind::string;
            appendUtf8(b + p, size, out->text);
            // Replacement characters make a damaged text up to three times longer.
            if (out->text.size() > size && !ctx.takeBytes(out->text.size() - size)) return std::nullopt;
        } else if (const std::size_t length = utf8Length(b + p, size); length > size) {
            if (!ctx.takeBytes(length - size)) return std::nullopt;
        }
        p += size;
        break;
    case 3: {  // double: always 8 bytes
        if (!payload(8)) return std::nullopt;
        std::uint64_t u = 0;
        for (int i = 0; i < 8; ++i) u = (u << 8) | b[p + i];
        if (out) {
            out->kind = MMDBValue::Kind::double_;
            std::memcpy(&out->doubleValue, &u, 8);
        }
        p += 8;
        break;
    }
    case 15: {  // float: always 4 bytes
        if (!payload(4)) return std::nullopt;
        std::uint32_t u = 0;
        for (int i = 0; i < 4; ++i) u = (u << 8) | b[p + i];
        if (out) {
            out->kind = MMDBValue::Kind::float_;
            std::memcpy(&out->floatValue, &u, 4);
        }
        p += 4;
        break;
    }
    case 4:   // bytes
    case 10:  // uint128 as raw bytes
        if (type == 10 && size > integerWidth(type)) return std::nullopt;
        if (!payload(size) || !ctx.takeBytes(size)) return std::nullopt;
        if (out) {
            out->kind = MMDBValue::Kind::bytes;
            out->text.assign(reinterpret_cast<const char*>(b + p), size);
        }
        p += size;
        break;
    case 5:
    case 6:
    case 9:
    case 8: {
        // An integer longer than its type is damage (the format allows none).
        if (size > integerWidth(type) || !payload(size)) return std::nullopt;
        std::uint64_t u = 0;
        for (std::size_t i = 0; i < size; ++i) u = (u << 8) | b[p + i];
        p += size;
        if (!out) break;
        if (type == 8) {
            out->kind = MMDBValue::Kind::int_;
            out->intValue = std::int32_t(std::uint32_t(u));
        } else {
            out->kind = MMDBValue::Kind::uint;
            out->uintValue = u;
        }
        break;
    }
    case 7: {  // map
        // Every entry takes at least two bytes: a size beyond what is left is damage. Its key and value must
        // fit in what is left of the budget before anything is reserved.
        if (size > (limit - p) / 2 || !ctx.fits(2 * size, sizeof(MMDBValue))) return std::nullopt;
        if (!out) {
            for (std::size_t i = 0; i < 2 * size; ++i) {
                auto next = decode(p, base, limit, nullptr, ctx, depth + 1);
                if (!next) return std::nullopt;
                p = *next;
            }
            break;
        }
        out->kind = MMDBValue::Kind::map;
        out->keys.reserve(size);
        out->items.reserve(size);
        for (std::size_t i = 0; i < size; ++i) {
            MMDBValue key;
            auto next = decode(p, base, limit, &key, ctx, depth + 1);
            if (!next) return std::nullopt;
            p = *next;
            MMDBValue value;
            next = decode(p, base, limit, &value, ctx, depth + 1);
            if (!next) return std::nullopt;
            p = *next;
            if (key.kind != MMDBValue::Kind::string) continue;  // entries with other keys are dropped
            out->keys.push_back(std::move(key.text));
            out->items.push_back(std::move(value));
        }
        keepLastOfEachKey(*out);
        break;
    }
    case 11: {  // array
        if (size > limit - p || !ctx.fits(size, sizeof(MMDBValue))) return std::nullopt;
        if (out) {
            out->kind = MMDBValue::Kind::array;
            out->items.reserve(size);  // untouched until the elements decode
        }
        for (std::size_t i = 0; i < size; ++i) {
            auto next = decode(p, base, limit, out ? &out->items.emplace_back() : nullptr, ctx, depth + 1);
            if (!next) return std::nullopt;
            p = *next;
        }
        break;
    }
    case 14:  // boolean: no payload
        if (out) {
            out->kind = MMDBValue::Kind::boolean;
            out->boolValue = size != 0;
        }
        break;
    default:  // data cache container, end marker and unknown types: empty bytes, payload skipped unread
        if (size > limit - p) return std::nullopt;
        if (out) {
            out->kind = MMDBValue::Kind::bytes;
            out->text.clear();
        }
        p += size;
        break;
    }
    return p;
}

}  // namespace tc
