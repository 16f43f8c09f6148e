// Fuzz target: the location-database reader. Opens the input as a database file, checks every record, looks up
// fixed addresses and two taken from the input, and holds the reader to its promise: once the check of every
// record passes, no lookup meets damage.

#include "network/geo/maxmind_db_reader.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace {

constexpr const char* kAddresses[] = {"0.0.0.0",
                                      "1.1.1.1",
                                      "1.2.3.4",
                                      "127.0.0.1",
                                      "128.0.0.1",
                                      "200.1.2.3",
                                      "255.255.255.255",
                                      "::",
                                      "::1.2.3.4",
                                      "::ffff:1.2.3.4",
                                      "8000::",
                                      "2001:db8::1",
                                      "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using tc::MaxMindDBReader;
    auto opened = MaxMindDBReader::open(std::string_view(reinterpret_cast<const char*>(data), size));
    auto* reader = std::get_if<0>(&opened);
    if (!reader) return 0;
    const MaxMindDBReader::RecordCheck check = (*reader)->checkEveryRecord();

    auto lookUp = [&](const char* address) {
        const auto found = (*reader)->lookupChecked(address);
        if (check.ok() && found.damaged) {
            std::fprintf(stderr, "the check of every record passed, but the lookup of %s met damage\n", address);
            __builtin_trap();
        }
    };
    for (const char* address : kAddresses) lookUp(address);
    // Addresses from the input's first bytes: paths no fixed address takes.
    if (size >= 16) {
        char text[64];
        std::snprintf(text, sizeof text, "%u.%u.%u.%u", data[0], data[1], data[2], data[3]);
        lookUp(text);
        std::snprintf(text, sizeof text, "%x:%x:%x:%x:%x:%x:%x:%x", (data[0] << 8) | data[1], (data[2] << 8) | data[3],
                      (data[4] << 8) | data[5], (data[6] << 8) | data[7], (data[8] << 8) | data[9],
                      (data[10] << 8) | data[11], (data[12] << 8) | data[13], (data[14] << 8) | data[15]);
        lookUp(text);
    }
    return 0;
}
