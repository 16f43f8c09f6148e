#pragma once

// A reader of IP-geolocation databases in the MaxMind DB format (version 2).
//
// The whole file is held in one buffer; a reader never changes after it is opened, so any number of threads
// may look addresses up in one reader at once. Files come from users: every offset and size is checked
// against the buffer, pointer hops and nesting depth are capped, and each decode (the metadata at opening,
// the record of one lookup) has a budget that is checked before any container grows: items decoded, memory
// the decoded items take, and work, counted in units that do not depend on the machine (one per item, one per
// pointer followed, one per payload byte read). Items reached through pointers count against it like any
// other, so a file cannot make a small record expand into gigabytes or cost seconds to decode. Integers are
// never longer than their type (a longer one is damage). A damaged file fails to open or its lookups give
// nothing; nothing is read out of bounds.
//
// Opening costs one pass over the file to find the metadata plus one budgeted decode; a lookup at most 128
// record reads plus one budgeted decode. checkEveryRecord() is what a file about to be trusted goes through:
// every data record the tree leads to, each once.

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

    // Opens a reader on `bytes` (a QByteArray is shared and never changed; other bytes are copied). Fails with
    // metadataNotFound, invalidMetadata (also for a tree that does not fit in the file, or numbers that do not
    // fit their fields) or unsupportedRecordSize.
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

    // The check of a file about to be trusted: every record of the search tree leads to a node, to "no data" or
    // into the data section (treeIsSound), and every distinct data record the tree leads to decodes within the
    // lookup's budget, so that no address, probed or not, meets damage or an expensive record. Each distinct
    // record is decoded once, without building its value, and an item reached through pointers from several
    // records is decoded only the first time (its cost is remembered, up to kMaxRememberedItems items), and the
    // data section is walked at most once: records of a sound file do not overlap (they share items through
    // pointers), so a record whose own items start another record or bytes another record walked is counted, and
    // more than kMaxOverlappingItems of them fail the check as too costly (a crafted file with a record at every
    // byte of a deep chain is refused within a few records instead of walking the chain again from each). The
    // check itself does at most kCheckWorkPerByte units of work per byte of the data section plus one decode's
    // budget; a file that needs more fails it. Memory: two bits per byte of the data section and the remembered
    // costs.
    struct RecordCheck {
        enum class Problem {
            none,
            treeRecord,  // a tree record leads into the separator or past the data
            record,      // the record at `offset` is damaged or over the decode budget
            tooMuchWork  // the records share or overlap too much to be checked within the work bound
        };
        Problem problem = Problem::none;
        std::uint64_t offset = 0;   // record: its offset in the data section
        std::uint64_t records = 0;  // distinct data records checked
        std::uint64_t work = 0;     // units of work the check did
        std::uint64_t overlaps = 0; // items of a record that another record started or walked
        bool ok() const { return problem == Problem::none; }
    };
    RecordCheck checkEveryRecord() const;

    // The record number on `right` (or left) of node n; n must be below nodeCount.
    std::uint32_t readRecord(std::uint32_t node, bool right) const;

    // Limits against damaged and crafted files, per decode (the metadata at opening, one lookup's record).
    static constexpr int kMaxDepth = 256;       // nesting of maps and arrays
    static constexpr int kMaxPointerHops = 16;  // pointers followed for one item
    // The records of real databases hold a few hundred items and a few kilobytes of text at most; a lookup at the
    // edge of all three limits takes well under a millisecond (bench_mmdb_lookup).
    static constexpr std::size_t kMaxItems = 1u << 14;         // items decoded
    static constexpr std::size_t kMaxDecodedBytes = 2u << 20;  // memory the decoded items take
    static constexpr std::size_t kMaxWork = 1u << 18;          // items + pointers followed + payload bytes read
    // Bounds of checkEveryRecord().
    static constexpr std::uint64_t kCheckWorkPerByte = 4;
    static constexpr std::uint64_t kMaxOverlappingItems = 64;
    static constexpr std::size_t kMaxRememberedItems = 1u << 19;

private:
    MaxMindDBReader() = default;

    struct DecodeContext;
    struct CostMemo;
    // f(record) for both records of every node, until f returns false; whether none did.
    template <class F> bool everyRecord(F&& f) const;
    // Decodes the item at pos (base for pointers, items must end at or before limit) into *out, or only
    // charges its cost when out is null. Returns the position after the item, or nothing when the item is
    // damaged or the budget runs out.
    std::optional<std::size_t> decode(std::size_t pos, std::size_t base, std::size_t limit, MMDBValue* out,
                                      DecodeContext& ctx, int depth) const;
    // The same for the item at pos once pointers are followed (pos holds no pointer).
    std::optional<std::size_t> decodeTarget(std::size_t pos, std::size_t base, std::size_t limit, MMDBValue* out,
                                            DecodeContext& ctx, int depth) const;

    QByteArray bytes_;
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
