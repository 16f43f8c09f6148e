#pragma once

// A reader of IP-geolocation databases in the MaxMind DB format (version 2).
//
// The whole file is held in one buffer; a reader never changes after it is opened, so any number of threads
// may look addresses up in one reader at once. Files come from users: every offset and size is checked
// against the buffer, pointer hops and nesting depth are capped, and each decode (the metadata at opening,
// the record of one lookup) has a budget of items and decoded bytes that is checked before any container
// grows. Items reached through pointers count against it like any other, so a file cannot make a small
// record expand into gigabytes. A damaged file fails to open or its lookups give nothing; nothing is read
// out of bounds.

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tc {

// One decoded data item. Strings and map keys are UTF-8 (invalid sequences replaced by U+FFFD).
struct MMDBValue {
    enum class Kind : std::uint8_t { map, array, string, double_, float_, bytes, uint, int_, boolean };

    Kind kind = Kind::bytes;
    std::string text;               // string: the text; bytes: the raw bytes
    std::vector<std::string> keys;  // map: the keys, parallel to items (each key once)
    std::vector<MMDBValue> items;   // map: the values; array: the elements
    double doubleValue = 0;
    float floatValue = 0;
    std::uint64_t uintValue = 0;
    std::int32_t intValue = 0;
    bool boolValue = false;

    // map: the value under key, or null (also for any other kind).
    const MMDBValue* find(std::string_view key) const;
    // Follows a path of map keys; null when a step is missing or not a map.
    const MMDBValue* path(std::initializer_list<std::string_view> keys) const;
};

struct MMDBError {
    // invalidData: the file opens but a lookup of a probe address met damage (raised by the GeoIP service's
    // check of a database before it is used or imported, never by the reader itself).
    enum class Kind { unsupportedRecordSize, unreadable, metadataNotFound, invalidMetadata, invalidData };
    Kind kind;
    std::int64_t recordSize = 0;  // unsupportedRecordSize: the size found

    bool operator==(const MMDBError&) const = default;
    // "MMDBError" and a short description, for logs.
    static const char* typeName() { return "MMDBError"; }
    std::string description() const;
};

class MaxMindDBReader {
public:
    struct Metadata {
        std::uint32_t nodeCount = 0;
        std::uint32_t recordSize = 0;
        std::uint16_t ipVersion = 0;
        std::string databaseType = "unknown";
        std::uint64_t buildEpoch = 0;
    };

    using OpenResult = std::variant<std::shared_ptr<const MaxMindDBReader>, MMDBError>;

    // Opens a reader on a copy of `bytes`. Fails with metadataNotFound, invalidMetadata (also for a tree that
    // does not fit in the file, or numbers that do not fit their fields) or unsupportedRecordSize.
    static OpenResult open(const QByteArray& bytes);
    static OpenResult open(std::string_view bytes);

    const Metadata& metadata() const { return metadata_; }
    std::int64_t searchTreeSize() const { return searchTreeSize_; }
    std::int64_t dataSectionStart() const { return dataSectionStart_; }
    std::int64_t nodeBytes() const { return nodeBytes_; }

    // The record for an address text ("1.2.3.4", "2001:db8::1"), or nothing: not an address the tree holds,
    // no data for it, or damage met on the way.
    std::optional<MMDBValue> lookup(std::string_view address) const { return lookupChecked(address).value; }

    // A lookup that also says whether it met damage: a tree record that leads into the separator or past the
    // data section, an item that does not decode, or a record over the decode budget. `damaged` is false for
    // an address that simply has no data.
    struct Lookup {
        std::optional<MMDBValue> value;
        bool damaged = false;
    };
    Lookup lookupChecked(std::string_view address) const;

    // The data item a tree record leads to (a record above nodeCount), decoded with the lookup's budget;
    // nothing for any other record or a damaged item.
    std::optional<MMDBValue> recordData(std::uint32_t record) const;

    // Whether every record of the search tree leads to a node, to "no data" or into the data section (none into
    // the separator or past the data). One pass over the tree; a lookup needs no such check, a file about to be
    // trusted may want it.
    bool treeIsSound() const;

    // The record number on `right` (or left) of node n; n must be below nodeCount.
    std::uint32_t readRecord(std::uint32_t node, bool right) const;

    // Limits against damaged and crafted files, per decode (the metadata at opening, one lookup's record).
    static constexpr int kMaxDepth = 256;                      // nesting of maps and arrays
    static constexpr int kMaxPointerHops = 16;                 // pointers followed for one item
    static constexpr std::size_t kMaxItems = 1u << 16;         // items decoded
    static constexpr std::size_t kMaxDecodedBytes = 4u << 20;  // memory the decoded items take

private:
    MaxMindDBReader() = default;

    struct DecodeContext;
    // Decodes the item at pos (base for pointers, items must end at or before limit). Returns the position
    // after the item, or nothing when the item is damaged.
    std::optional<std::size_t> decode(std::size_t pos, std::size_t base, std::size_t limit, MMDBValue& out,
                                      DecodeContext& ctx, int depth) const;

    std::string bytes_;
    Metadata metadata_;
    std::int64_t searchTreeSize_ = 0;
    std::int64_t dataSectionStart_ = 0;
    std::int64_t nodeBytes_ = 0;
    std::size_t dataEnd_ = 0;      // where the metadata marker begins
    std::uint32_t ipv4Start_ = 0;  // IPv6 tree: the node (or record) reached by 96 zero bits
};

// Parses address text as the reader does: 16 bytes for text with ":" (inet_pton), else four dotted decimal
// pieces 0-255 with empty pieces dropped. Returns the number of bytes (4 or 16), or 0 when not an address.
int parseMMDBAddress(std::string_view text, std::uint8_t out[16]);

}  // namespace tc
