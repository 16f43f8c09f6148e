#include "network/geo/shipped/mmdb_writer.h"

#include <cstring>
#include <stdexcept>

namespace tc {

namespace {

constexpr char kMarker[] = "\xAB\xCD\xEFMaxMind.com";
constexpr std::size_t kMarkerSize = 14;

void putControl(std::string& out, unsigned type, std::size_t size)
{
    if (size >= 65821 + (std::size_t(1) << 24)) throw std::length_error("MaxMind DB item too large");
    const unsigned t = type <= 7 ? type : 0;
    unsigned first = 0;
    std::string extra;
    if (size < 29) {
        first = unsigned(size);
    } else if (size < 285) {
        first = 29;
        extra.push_back(char(size - 29));
    } else if (size < 65821) {
        first = 30;
        const std::size_t v = size - 285;
        extra.push_back(char(v >> 8));
        extra.push_back(char(v & 0xFF));
    } else {
        first = 31;
        const std::size_t v = size - 65821;
        extra.push_back(char((v >> 16) & 0xFF));
        extra.push_back(char((v >> 8) & 0xFF));
        extra.push_back(char(v & 0xFF));
    }
    out.push_back(char((t << 5) | first));
    if (type > 7) out.push_back(char(type - 7));
    out += extra;
}

void putUnsigned(std::string& out, unsigned type, std::uint64_t value)
{
    int bytes = 0;
    for (std::uint64_t v = value; v; v >>= 8) ++bytes;
    putControl(out, type, std::size_t(bytes));
    for (int i = bytes - 1; i >= 0; --i) out.push_back(char((value >> (8 * i)) & 0xFF));
}

std::string pointerTo(std::uint32_t offset)
{
    std::string out;
    if (offset < 2048) {
        out.push_back(char(0x20 | (offset >> 8)));
        out.push_back(char(offset & 0xFF));
    } else if (offset < 526336) {
        const std::uint32_t v = offset - 2048;
        out.push_back(char(0x28 | (v >> 16)));
        out.push_back(char((v >> 8) & 0xFF));
        out.push_back(char(v & 0xFF));
    } else if (offset < 526336u + (1u << 27)) {
        const std::uint32_t v = offset - 526336;
        out.push_back(char(0x30 | (v >> 24)));
        out.push_back(char((v >> 16) & 0xFF));
        out.push_back(char((v >> 8) & 0xFF));
        out.push_back(char(v & 0xFF));
    } else {
        out.push_back(char(0x38));
        for (int i = 3; i >= 0; --i) out.push_back(char((offset >> (8 * i)) & 0xFF));
    }
    return out;
}

using U128 = unsigned __int128;

U128 toNumber(const MMDBAddress& a)
{
    U128 v = 0;
    for (std::uint8_t b : a) v = (v << 8) | b;
    return v;
}

MMDBAddress toAddress(U128 v)
{
    MMDBAddress a{};
    for (int i = 15; i >= 0; --i) {
        a[std::size_t(i)] = std::uint8_t(v & 0xFF);
        v >>= 8;
    }
    return a;
}

bool bitAt(const MMDBAddress& a, int k) { return (a[std::size_t(k >> 3)] >> (7 - (k & 7))) & 1; }

// Appends the item to `out`. With `interned`, a string already written in full into `out` is written as a
// pointer to it when that is shorter (pointers count from the start of `out`).
void encodeInto(const MMDBItem& item, std::string& out, std::unordered_map<std::string, std::uint32_t>* interned)
{
    switch (item.type) {
    case MMDBItem::Type::string: {
        if (interned) {
            if (auto it = interned->find(item.text); it != interned->end()) {
                const std::string pointer = pointerTo(it->second);
                if (pointer.size() <= item.text.size()) {
                    out += pointer;
                    return;
                }
            } else {
                interned->emplace(item.text, std::uint32_t(out.size()));
            }
        }
        putControl(out, 2, item.text.size());
        out += item.text;
        return;
    }
    case MMDBItem::Type::bytes:
        putControl(out, 4, item.text.size());
        out += item.text;
        return;
    case MMDBItem::Type::double_: {
        putControl(out, 3, 8);
        std::uint64_t bits = 0;
        static_assert(sizeof bits == sizeof item.real);
        std::memcpy(&bits, &item.real, 8);
        for (int i = 7; i >= 0; --i) out.push_back(char((bits >> (8 * i)) & 0xFF));
        return;
    }
    case MMDBItem::Type::uint16:
    case MMDBItem::Type::uint32:
    case MMDBItem::Type::uint64: putUnsigned(out, unsigned(item.type), item.number); return;
    case MMDBItem::Type::boolean: putControl(out, 14, item.number ? 1 : 0); return;
    case MMDBItem::Type::map:
        putControl(out, 7, item.entries.size());
        for (const auto& [key, value] : item.entries) {
            encodeInto(MMDBItem::string(key), out, interned);
            encodeInto(value, out, interned);
        }
        return;
    case MMDBItem::Type::array:
        putControl(out, 11, item.elements.size());
        for (const MMDBItem& element : item.elements) encodeInto(element, out, interned);
        return;
    }
}

MMDBItem numberItem(MMDBItem::Type type, std::uint64_t value)
{
    MMDBItem i;
    i.type = type;
    i.number = value;
    return i;
}

}  // namespace

MMDBItem::MMDBItem() = default;
MMDBItem::MMDBItem(const MMDBItem&) = default;
MMDBItem::MMDBItem(MMDBItem&&) noexcept = default;
MMDBItem& MMDBItem::operator=(const MMDBItem&) = default;
MMDBItem& MMDBItem::operator=(MMDBItem&&) noexcept = default;
MMDBItem::~MMDBItem() = default;

MMDBItem MMDBItem::string(std::string text)
{
    MMDBItem i;
    i.type = Type::string;
    i.text = std::move(text);
    return i;
}

MMDBItem MMDBItem::uint16(std::uint16_t value) { return numberItem(Type::uint16, value); }
MMDBItem MMDBItem::uint32(std::uint32_t value) { return numberItem(Type::uint32, value); }
MMDBItem MMDBItem::uint64(std::uint64_t value) { return numberItem(Type::uint64, value); }
MMDBItem MMDBItem::boolean(bool value) { return numberItem(Type::boolean, value ? 1 : 0); }

MMDBItem MMDBItem::real64(double value)
{
    MMDBItem i;
    i.type = Type::double_;
    i.real = value;
    return i;
}

MMDBItem MMDBItem::map(std::vector<std::pair<std::string, MMDBItem>> entries)
{
    MMDBItem i;
    i.type = Type::map;
    i.entries = std::move(entries);
    return i;
}

MMDBItem MMDBItem::array(std::vector<MMDBItem> elements)
{
    MMDBItem i;
    i.type = Type::array;
    i.elements = std::move(elements);
    return i;
}

MMDBAddress ipv4InIPv6(std::uint32_t address)
{
    MMDBAddress a{};
    a[12] = std::uint8_t(address >> 24);
    a[13] = std::uint8_t((address >> 16) & 0xFF);
    a[14] = std::uint8_t((address >> 8) & 0xFF);
    a[15] = std::uint8_t(address & 0xFF);
    return a;
}

MMDBWriter::MMDBWriter(int ipVersion) : ipVersion_(ipVersion == 4 ? 4 : 6), bits_(ipVersion == 4 ? 32 : 128) {}

std::uint32_t MMDBWriter::newNode()
{
    if (nodes_.size() >= kDataFlag - 2) throw std::length_error("MaxMind DB tree too large");
    nodes_.push_back({kEmpty, kEmpty});
    return std::uint32_t(nodes_.size() - 1);
}

void MMDBWriter::ensureRoot()
{
    if (nodes_.empty()) newNode();
}

std::uint32_t MMDBWriter::addNode() { return newNode(); }

void MMDBWriter::setRecord(std::uint32_t node, bool right, Record record)
{
    std::uint32_t& slot = nodes_.at(node)[right ? 1 : 0];
    switch (record.kind) {
    case Record::Kind::empty: slot = kEmpty; break;
    case Record::Kind::node: slot = record.value; break;
    case Record::Kind::data: slot = kDataFlag | record.value; break;
    }
}

MMDBWriter::Data MMDBWriter::addData(const MMDBItem& item)
{
    if (dataOffsets_.size() >= kDataFlag - 2) throw std::length_error("too many MaxMind DB data items");
    const auto offset = std::uint32_t(data_.size());
    encodeInto(item, data_, &strings_);
    dataOffsets_.push_back(offset);
    return Data(dataOffsets_.size() - 1);
}

void MMDBWriter::insert(const MMDBAddress& address, int prefixLength, Data data)
{
    if (prefixLength < 0 || prefixLength > bits_) throw std::invalid_argument("prefix length out of range");
    ensureRoot();
    const std::uint32_t value = kDataFlag | data;
    if (prefixLength == 0) {
        nodes_[0] = {value, value};
        return;
    }
    nodes_[nodeAt(address, prefixLength - 1)][std::size_t(bitAt(address, prefixLength - 1))] = value;
}

std::uint32_t MMDBWriter::nodeAt(const MMDBAddress& address, int depth)
{
    std::uint32_t node = 0;
    for (int k = 0; k < depth; ++k) {
        const int side = bitAt(address, k);
        std::uint32_t next = nodes_[node][std::size_t(side)];
        if (next & kDataFlag) {  // empty or data: a node that keeps it on both sides
            const std::uint32_t made = newNode();
            nodes_[made] = {next, next};
            nodes_[node][std::size_t(side)] = made;
            next = made;
        }
        node = next;
    }
    return node;
}

void MMDBWriter::insertRange(const MMDBAddress& first, const MMDBAddress& last, Data data)
{
    const int shift = 128 - bits_;
    U128 lo = toNumber(first) >> shift;
    const U128 hi = toNumber(last) >> shift;
    if (lo > hi) throw std::invalid_argument("range ends before it starts");
    const U128 all = bits_ == 128 ? ~U128(0) : (U128(1) << bits_) - 1;
    for (;;) {
        // The largest aligned block that starts at lo and ends by hi.
        int k = 0;
        while (k < bits_ && ((lo >> k) & 1) == 0) ++k;
        if (k == bits_) {
            if (lo == 0 && hi == all) {
                insert(MMDBAddress{}, 0, data);
                return;
            }
            k = bits_ - 1;
        }
        while (k > 0 && lo + ((U128(1) << k) - 1) > hi) --k;
        insert(toAddress(lo << shift), bits_ - k, data);
        const U128 end = lo + ((U128(1) << k) - 1);
        if (end >= hi) return;
        lo = end + 1;
    }
}

void MMDBWriter::aliasIPv4Mapped()
{
    if (ipVersion_ != 6) return;
    ensureRoot();
    // What 96 zero bits lead to: the IPv4 subtree's node, or the data or emptiness that covers it.
    std::uint32_t target = 0;
    for (int k = 0; k < 96 && !(target & kDataFlag); ++k) target = nodes_[target][0];
    MMDBAddress mapped{};
    mapped[10] = 0xFF;
    mapped[11] = 0xFF;
    nodes_[nodeAt(mapped, 95)][std::size_t(bitAt(mapped, 95))] = target;
}

std::optional<std::string> MMDBWriter::write(const Metadata& metadata) const
{
    constexpr std::uint32_t kUnset = 0xFFFFFFFEu;
    std::vector<std::array<std::uint32_t, 2>> nodes = nodes_;
    if (nodes.empty()) nodes.push_back({kEmpty, kEmpty});
    auto isNode = [](std::uint32_t ref) { return !(ref & kDataFlag); };

    // Fold nodes whose two records hold the same data (or are both empty) into their parent; the root stays.
    std::vector<std::uint32_t> folded(nodes.size(), kUnset);
    std::vector<bool> busy(nodes.size(), false);
    auto fold = [&](auto& self, std::uint32_t i, int depth) -> std::uint32_t {
        if (folded[i] != kUnset) return folded[i];
        if (busy[i] || depth > 512) throw std::runtime_error("MaxMind DB tree has a cycle");
        busy[i] = true;
        for (auto& ref : nodes[i])
            if (isNode(ref)) ref = self(self, ref, depth + 1);
        busy[i] = false;
        const bool same = nodes[i][0] == nodes[i][1] && !isNode(nodes[i][0]);
        folded[i] = (i != 0 && same) ? nodes[i][0] : i;
        return folded[i];
    };
    fold(fold, 0, 0);

    // Number the nodes reachable from the root, breadth first.
    std::vector<std::uint32_t> number(nodes.size(), kUnset);
    std::vector<std::uint32_t> order{0};
    number[0] = 0;
    for (std::size_t k = 0; k < order.size(); ++k) {
        for (std::uint32_t ref : nodes[order[k]]) {
            if (isNode(ref) && number[ref] == kUnset) {
                number[ref] = std::uint32_t(order.size());
                order.push_back(ref);
            }
        }
    }
    const std::uint64_t nodeCount = order.size();
    const std::uint64_t largest = nodeCount + 16 + data_.size();
    auto fits = [largest](int size) { return largest < (std::uint64_t(1) << size); };
    int recordSize = metadata.recordSize;
    if (recordSize == 0) recordSize = fits(24) ? 24 : fits(28) ? 28 : 32;
    if ((recordSize != 24 && recordSize != 28 && recordSize != 32) || !fits(recordSize)) return std::nullopt;

    auto recordValue = [&](std::uint32_t ref) -> std::uint32_t {
        if (ref == kEmpty) return std::uint32_t(nodeCount);
        if (ref & kDataFlag) return std::uint32_t(nodeCount + 16 + dataOffsets_.at(ref & ~kDataFlag));
        return number[ref];
    };
    std::string out;
    out.reserve(std::size_t(nodeCount) * std::size_t(recordSize / 4) + 16 + data_.size() + 512);
    for (std::uint32_t i : order) {
        const std::uint32_t l = recordValue(nodes[i][0]);
        const std::uint32_t r = recordValue(nodes[i][1]);
        auto put = [&out](std::uint32_t v, int bytes) {
            for (int b = bytes - 1; b >= 0; --b) out.push_back(char((v >> (8 * b)) & 0xFF));
        };
        switch (recordSize) {
        case 24:
            put(l, 3);
            put(r, 3);
            break;
        case 28:
            put(l & 0xFFFFFF, 3);
            out.push_back(char((((l >> 24) & 0x0F) << 4) | ((r >> 24) & 0x0F)));
            put(r & 0xFFFFFF, 3);
            break;
        default:
            put(l, 4);
            put(r, 4);
            break;
        }
    }
    out.append(16, '\0');
    out += data_;
    out.append(kMarker, kMarkerSize);

    std::vector<std::pair<std::string, MMDBItem>> description;
    for (const auto& [language, text] : metadata.description)
        description.emplace_back(language, MMDBItem::string(text));
    std::vector<MMDBItem> languages;
    for (const std::string& language : metadata.languages) languages.push_back(MMDBItem::string(language));
    out += encodeMMDBItem(MMDBItem::map({
        {"binary_format_major_version", MMDBItem::uint16(2)},
        {"binary_format_minor_version", MMDBItem::uint16(0)},
        {"build_epoch", MMDBItem::uint64(metadata.buildEpoch)},
        {"database_type", MMDBItem::string(metadata.databaseType)},
        {"description", MMDBItem::map(std::move(description))},
        {"ip_version", MMDBItem::uint16(std::uint16_t(ipVersion_))},
        {"languages", MMDBItem::array(std::move(languages))},
        {"node_count", MMDBItem::uint32(std::uint32_t(nodeCount))},
        {"record_size", MMDBItem::uint16(std::uint16_t(recordSize))},
    }));
    return out;
}

std::string encodeMMDBItem(const MMDBItem& item)
{
    std::string out;
    encodeInto(item, out, nullptr);
    return out;
}

}  // namespace tc
