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
    } else {
        out.append(first(30));
        if (type > 7) out.append(char(type - 7));
        const std::size_t v = size - 285;
        out.append(char(v >> 8));
        out.append(char(v & 0xFF));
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
