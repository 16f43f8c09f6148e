#pragma once

// Builds small MaxMind DB files for tests: a one-node IPv4 or IPv6 tree whose left record leads to the
// given data item (every address whose first bit is 0 has data) and whose right record has none.

#include <QByteArray>

#include <cstdint>
#include <initializer_list>
#include <string>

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

// A whole file: one 24-bit node, 16 zero bytes, `data`, the marker and `meta`.
inline QByteArray file(const QByteArray& data, const QByteArray& meta = metadata())
{
    const std::uint32_t left = 1 + 16;  // nodeCount + 16 + offset 0
    const std::uint32_t right = 1;      // no data
    QByteArray out = raw({int(left >> 16), int((left >> 8) & 0xFF), int(left & 0xFF), int(right >> 16),
                          int((right >> 8) & 0xFF), int(right & 0xFF)});
    out += QByteArray(16, '\0');
    out += data;
    out += kMarker;
    out += meta;
    return out;
}

}  // namespace tc::test::mmdb

namespace tc::test::mmdb::crafted {

// Files made to exhaust a reader that has no decode budget. Each is small; decoded without a budget it
// would take hundreds of megabytes. `inMetadata`: the crafted item sits in the metadata (opening must
// refuse it); otherwise in the record of every address whose first bit is 0 (a lookup of 1.2.3.4 meets it).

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

}  // namespace tc::test::mmdb::crafted
