#pragma once

// Writes files in the MaxMind DB format (version 2): a binary search tree over the bits of an address whose
// records lead to data items, the 16-byte separator, the data section and the metadata. Used at build time
// to make the databases that ship beside the program; the program itself only reads.
//
// The tree is built from prefixes (or address ranges, split into the fewest prefixes) or copied node by node
// from another file. On writing, nodes whose two records hold the same data are folded into their parent,
// only nodes reachable from the root are numbered (breadth first), and the record size is the smallest of
// 24, 28 and 32 bits that holds the largest record (unless one is asked for).

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tc {

// One data item to write, with the format's type for it.
struct MMDBItem {
    enum class Type : std::uint8_t {
        string = 2,
        double_ = 3,
        bytes = 4,
        uint16 = 5,
        uint32 = 6,
        map = 7,
        uint64 = 9,
        array = 11,
        boolean = 14,
    };
    Type type = Type::map;
    std::string text;                                       // string, bytes
    std::uint64_t number = 0;                               // uint16, uint32, uint64, boolean
    double real = 0;                                        // double
    std::vector<std::pair<std::string, MMDBItem>> entries;  // map, in the order written
    std::vector<MMDBItem> elements;                         // array

    // Defined where the type is complete: the pair in `entries` holds an item, which clang's standard library checks
    // need whole before an implicit member can be made.
    MMDBItem();
    MMDBItem(const MMDBItem&);
    MMDBItem(MMDBItem&&) noexcept;
    MMDBItem& operator=(const MMDBItem&);
    MMDBItem& operator=(MMDBItem&&) noexcept;
    ~MMDBItem();

    static MMDBItem string(std::string text);
    static MMDBItem uint16(std::uint16_t value);
    static MMDBItem uint32(std::uint32_t value);
    static MMDBItem uint64(std::uint64_t value);
    static MMDBItem boolean(bool value);
    static MMDBItem real64(double value);
    static MMDBItem map(std::vector<std::pair<std::string, MMDBItem>> entries);
    static MMDBItem array(std::vector<MMDBItem> elements);
};

using MMDBAddress = std::array<std::uint8_t, 16>;

// ::a.b.c.d: where an IPv4 address lives in an IPv6 tree.
MMDBAddress ipv4InIPv6(std::uint32_t address);

class MMDBWriter {
public:
    // A tree of IPv6 (128-bit) or IPv4 (32-bit) addresses.
    explicit MMDBWriter(int ipVersion = 6);

    // A data item, encoded once; its handle goes to insert() and to records. Strings (map keys included)
    // written before are written again as pointers when that is shorter.
    using Data = std::uint32_t;
    Data addData(const MMDBItem& item);

    // Gives every address of prefix/length the data. `address` holds the bits first (an IPv4 tree uses the
    // first 4 bytes). Where prefixes overlap, the later insertion wins.
    void insert(const MMDBAddress& address, int prefixLength, Data data);
    // Every address from `first` to `last` (inclusive, first <= last), as the fewest prefixes.
    void insertRange(const MMDBAddress& first, const MMDBAddress& last, Data data);
    // IPv6 tree: makes ::ffff:0:0/96 (IPv4-mapped addresses) lead to the subtree of ::/96. Call after the
    // IPv4 prefixes are in.
    void aliasIPv4Mapped();

    // Node by node, for copying a tree: the first node made is the root (when nothing was inserted before).
    struct Record {
        enum class Kind : std::uint8_t { empty, node, data };
        Kind kind = Kind::empty;
        std::uint32_t value = 0;  // node: its handle; data: the Data handle
    };
    std::uint32_t addNode();
    void setRecord(std::uint32_t node, bool right, Record record);

    struct Metadata {
        std::string databaseType;
        std::map<std::string, std::string> description;  // language -> text
        std::vector<std::string> languages;
        std::uint64_t buildEpoch = 0;
        int recordSize = 0;  // 24, 28 or 32; 0: the smallest that holds the largest record
    };
    // The whole file, or nothing when the tree and data do not fit in the record size.
    std::optional<std::string> write(const Metadata& metadata) const;

    int ipVersion() const { return ipVersion_; }
    std::size_t dataBytes() const { return data_.size(); }

private:
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;
    static constexpr std::uint32_t kDataFlag = 0x80000000u;

    std::uint32_t newNode();
    void ensureRoot();
    // The node reached from the root by the first `depth` bits of the address, made where missing (a record
    // that held data or nothing on the way becomes a node that holds it on both sides).
    std::uint32_t nodeAt(const MMDBAddress& address, int depth);

    int ipVersion_;
    int bits_;
    std::vector<std::array<std::uint32_t, 2>> nodes_;  // kEmpty, kDataFlag | data index, or a node index
    std::vector<std::uint32_t> dataOffsets_;           // data index -> offset in the data section
    std::string data_;
    std::unordered_map<std::string, std::uint32_t> strings_;  // strings written in full -> their offset
};

// The encoding of one item outside any data section (no pointers), as the metadata uses it.
std::string encodeMMDBItem(const MMDBItem& item);

}  // namespace tc
