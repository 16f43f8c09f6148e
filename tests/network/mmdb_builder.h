#pragma once

// Builds small MaxMind DB files for tests: items, metadata, and whole files with a one-node tree (the left
// record leads to the given data item: every address whose first bit is 0 has data) or a chain of nodes; and
// files crafted to exhaust a reader.

#include <QByteArray>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace tc::test::mmdb {

inline QByteArray ctrl(unsigned type, std::size_t size)
{
    QByteArray out;
    const unsigned t = type <= 7 ? type : 0;
    auto first = [&](unsigned s) { return char((t << 5) | s); };
    if (size < 29) {
        out.append(first(unsigned(size)));
        if (type > 7) out.append(char(type - 7));
    } else if (size < 285) {
        out.append(first(29));
        if (type > 7) out.append(char(type - 7));
        out.append(char(size - 29));
    } else if (size < 65821) {
        out.append(first(30));
        if (type > 7) out.append(char(type - 7));
        const std::size_t v = size - 285;
        out.append(char(v >> 8));
        out.append(char(v & 0xFF));
    } else {
        out.append(first(31));
        if (type > 7) out.append(char(type - 7));
        const std::size_t v = size - 65821;
        out.append(char((v >> 16) & 0xFF));
        out.append(char((v >> 8) & 0xFF));
        out.append(char(v & 0xFF));
    }
    return out;
}
// A pointer to `offset` from the section's start (the data section, or the metadata after the marker).
inline QByteArray pointer(std::uint32_t offset)
{
    QByteArray out;
    if (offset < 2048) {
        out.append(char(0x20 | (offset >> 8)));
        out.append(char(offset & 0xFF));
    } else if (offset < 2048 + (1u << 19)) {
        const std::uint32_t v = offset - 2048;
        out.append(char(0x28 | (v >> 16)));
        out.append(char((v >> 8) & 0xFF));
        out.append(char(v & 0xFF));
    } else {
        out.append(char(0x38));
        for (int i = 3; i >= 0; --i) out.append(char((offset >> (8 * i)) & 0xFF));
    }
    return out;
}
inline QByteArray str(const std::string& s) { return ctrl(2, s.size()) + QByteArray(s.data(), qsizetype(s.size())); }
inline QByteArray uintItem(unsigned type, std::uint64_t v, int bytes)
{
    QByteArray out = ctrl(type, std::size_t(bytes));
    for (int i = bytes - 1; i >= 0; --i) out.append(char((v >> (8 * i)) & 0xFF));
    return out;
}
inline QByteArray u32(std::uint64_t v) { return uintItem(6, v, 4); }
inline QByteArray map(std::initializer_list<QByteArray> entries)
{
    QByteArray out = ctrl(7, entries.size() / 2);
    for (const auto& e : entries) out += e;
    return out;
}
// An array of `count` items of which `items` holds the encoded bytes.
inline QByteArray array(std::size_t count, const QByteArray& items) { return ctrl(11, count) + items; }
inline QByteArray raw(std::initializer_list<int> bytes)
{
    QByteArray out;
    for (int b : bytes) out.append(char(b));
    return out;
}

inline const QByteArray kMarker = QByteArray("\xAB\xCD\xEFMaxMind.com", 14);

inline QByteArray metadata(std::uint64_t nodeCount = 1, std::uint64_t recordSize = 24, std::uint64_t ipVersion = 4,
                           const std::string& type = "Test-Country")
{
    return map({str("node_count"), u32(nodeCount), str("record_size"), u32(recordSize), str("ip_version"),
                uintItem(5, ipVersion, 2), str("database_type"), str(type)});
}

// No data: a tree record that leads nowhere.
inline constexpr std::uint32_t kNoData = 0xFFFFFFFFu;

// A whole file: one 24-bit node whose left record (addresses 0.0.0.0/1) leads to offset `left` of the data
// and whose right record (128.0.0.0/1) to offset `right` (kNoData: no data), 16 zero bytes, `data`, the marker
// and `meta`.
inline QByteArray fileWithRecords(const QByteArray& data, std::uint32_t left, std::uint32_t right,
                                  const QByteArray& meta = metadata())
{
    auto record = [](std::uint32_t offset) { return offset == kNoData ? 1u : 1u + 16u + offset; };
    const std::uint32_t l = record(left), r = record(right);
    QByteArray out =
        raw({int(l >> 16), int((l >> 8) & 0xFF), int(l & 0xFF), int(r >> 16), int((r >> 8) & 0xFF), int(r & 0xFF)});
    out += QByteArray(16, '\0');
    out += data;
    out += kMarker;
    out += meta;
    return out;
}

// A whole file whose tree is a chain: node i leads the addresses that begin with i one bits and a zero to
// offset records[i] of the data (kNoData: none), the last node's right record has no data. An IPv6 tree, so a
// chain of up to 128 nodes is reached by lookups.
inline QByteArray fileWithChain(const QByteArray& data, const std::vector<std::uint32_t>& records)
{
    const std::uint32_t nodes = std::uint32_t(records.size());
    auto put = [](QByteArray& out, std::uint32_t v) {
        out += raw({int(v >> 16), int((v >> 8) & 0xFF), int(v & 0xFF)});
    };
    QByteArray out;
    for (std::uint32_t i = 0; i < nodes; ++i) {
        put(out, records[i] == kNoData ? nodes : nodes + 16 + records[i]);
        put(out, i + 1 < nodes ? i + 1 : nodes);
    }
    out += QByteArray(16, '\0');
    out += data;
    out += kMarker;
    out += metadata(nodes, 24, 6);
    return out;
}

// A whole file whose left record leads to `data` and whose right record has none.
inline QByteArray file(const QByteArray& data, const QByteArray& meta = metadata())
{
    return fileWithRecords(data, 0, kNoData, meta);
}

}  // namespace tc::test::mmdb

namespace tc::test::mmdb::crafted {

// Files made to exhaust a reader that has no decode budget. Each is small; decoded without a budget it
// would take hundreds of megabytes or minutes. `inMetadata`: the crafted item sits in the metadata (opening
// must refuse it); otherwise in the record of every address whose first bit is 0 (a lookup of 1.2.3.4 meets
// it).

// An array of `count` pointers that all lead to one string of `stringBytes` bytes (about 64 KB in all).
inline QByteArray pointerBomb(bool inMetadata, std::size_t count = 20000, std::size_t stringBytes = 24000)
{
    const QByteArray big = str(std::string(stringBytes, 'x'));
    if (!inMetadata) {
        // The record (offset 0 of the data) is the array; the string follows the pointers, each three bytes.
        const QByteArray head = array(count, QByteArray());
        const std::uint32_t at = std::uint32_t(head.size() + count * 3);
        QByteArray record = head;
        for (std::size_t i = 0; i < count; ++i) record += pointer(at);
        return file(record + big);
    }
    const QByteArray key = str("big");
    const std::uint32_t at = std::uint32_t(ctrl(7, 5).size() + key.size());  // after the map's control and key
    QByteArray pointers;
    for (std::size_t i = 0; i < count; ++i) pointers += pointer(at);
    const QByteArray meta = ctrl(7, 5) + key + big + str("bomb") + array(count, pointers) + str("node_count") + u32(1) +
                            str("record_size") + u32(24) + str("ip_version") + uintItem(5, 4, 2);
    return file(map({str("k"), str("v")}), meta);
}

// A container that claims `count` items, followed by that many one-byte items (uint32 zero), so that the
// count passes every check on what is left of the file.
inline QByteArray hugeCount(unsigned type, bool inMetadata, std::size_t count = 1u << 20)
{
    const QByteArray items(qsizetype(type == 7 ? 2 * count : count), char(0xC0));
    const QByteArray huge = ctrl(type, count) + items;
    if (!inMetadata) return file(huge);
    const QByteArray meta = map({str("node_count"), u32(1), str("record_size"), u32(24), str("ip_version"),
                                 uintItem(5, 4, 2), str("huge"), huge});
    return file(map({str("k"), str("v")}), meta);
}

// Where a crafted item sits: in the metadata (opening meets it), in the record of every address whose first
// bit is 0 (a lookup of 1.2.3.4 meets it), or only in the record of the addresses whose first bit is 1, while
// the others have a plain record (lookups of 1.1.1.1 or 8.8.8.8 look sound; one of 200.1.2.3 meets it).
enum class Where { metadata, record, hidden };

// `item` placed as `where` says, with `at`: the item's offset within its section -> its bytes. The
// metadata keeps its three required numbers; the crafted item is the value of "bomb".
template <class MakeItem> QByteArray place(Where where, MakeItem&& item)
{
    const QByteArray plain = map({str("k"), str("v")});
    if (where == Where::metadata) {
        const QByteArray head = ctrl(7, 4) + str("node_count") + u32(1) + str("record_size") + u32(24) +
                                str("ip_version") + uintItem(5, 4, 2) + str("bomb");
        return file(plain, head + item(std::uint32_t(head.size())));
    }
    if (where == Where::record) return file(item(0));
    return fileWithRecords(plain + item(std::uint32_t(plain.size())), 0, std::uint32_t(plain.size()));
}

// An array of `count` pointers that all lead to one unsigned integer of `intBytes` bytes, after the pointers
// (a 1.1 MB file by default). The format allows at most 8 bytes for the type; a reader that read each
// integer byte for free would spend count x intBytes steps on it.
inline QByteArray integerBomb(Where where, std::size_t count = 30000, std::size_t intBytes = 1u << 20)
{
    return place(where, [&](std::uint32_t at) {
        const QByteArray head = array(count, QByteArray());
        // Three-byte pointers reach offsets from 2048 on; the pointers of a small bomb are padded up to there.
        const std::uint32_t target = std::max<std::uint32_t>(at + std::uint32_t(head.size() + count * 3), 2048);
        QByteArray out = head;
        for (std::size_t i = 0; i < count; ++i) out += pointer(target);
        out += QByteArray(qsizetype(target - at) - out.size(), char(0xC0));  // uint32 zeros, never read
        out += ctrl(9, intBytes);
        out += QByteArray(qsizetype(intBytes), char(1));
        return out;
    });
}

// A record of `count` elements, each a chain of `hops` pointers (at most 16) that ends in one uint32 of four
// bytes (7): 1 + hops + 4 units of a decode's work per element, for no more memory than an item.
inline QByteArray pointerChains(std::size_t count, std::uint32_t hops)
{
    const QByteArray head = array(count, QByteArray());
    const std::uint32_t first = std::max<std::uint32_t>(std::uint32_t(head.size() + count * 3), 2048);
    QByteArray data = head;
    for (std::size_t i = 0; i < count; ++i) data += pointer(first);
    data += QByteArray(qsizetype(first) - data.size(), char(0xC0));
    for (std::uint32_t hop = 1; hop < hops; ++hop) data += pointer(first + 3 * hop);
    return file(data + u32(7));
}

}  // namespace tc::test::mmdb::crafted
