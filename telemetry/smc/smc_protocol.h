#pragma once

// The request block and codes of the system management controller (SMC), the decoding of the values
// it sends, and the transport that carries one request to it. The controller only exists on some
// machines; elsewhere the transport reports it as unavailable.

#include <QString>

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

namespace tc {

// The 76-byte block exchanged with the controller's user client. Multi-byte fields are in the
// machine's byte order; the 32 value bytes are as the controller sends them. Everything not set by a
// request is zero.
struct SMCParamBlock {
    quint32 key = 0;  // four-character key code
    quint8 versionMajor = 0;
    quint8 versionMinor = 0;
    quint8 versionBuild = 0;
    quint8 versionReserved = 0;
    quint16 versionRelease = 0;
    quint16 padding = 0;
    quint16 powerLimitVersion = 0;
    quint16 powerLimitLength = 0;
    quint32 cpuPowerLimit = 0;
    quint32 gpuPowerLimit = 0;
    quint32 memoryPowerLimit = 0;
    quint32 dataSize = 0;       // key info: size in bytes of the key's value
    quint32 dataType = 0;       // key info: four-character type code
    quint8 dataAttributes = 0;  // key info: returned, not used
    quint8 result = 0;          // not examined
    quint8 status = 0;
    quint8 command = 0;              // one of the SMCCommand values
    quint32 data32 = 0;              // the index for SMCCommand::keyAtIndex
    std::array<quint8, 32> bytes{};  // the key's value
};
static_assert(sizeof(SMCParamBlock) == 76);
static_assert(offsetof(SMCParamBlock, dataSize) == 28);
static_assert(offsetof(SMCParamBlock, dataAttributes) == 36);
static_assert(offsetof(SMCParamBlock, command) == 39);
static_assert(offsetof(SMCParamBlock, data32) == 40);
static_assert(offsetof(SMCParamBlock, bytes) == 44);

namespace SMCCommand {
constexpr quint8 readKey = 5;
constexpr quint8 keyAtIndex = 8;
constexpr quint8 keyInfo = 9;
}  // namespace SMCCommand

// The struct-method selector of every request.
constexpr quint32 kSMCSelector = 2;

// The code of a key or type text: its first four UTF-8 bytes, the first in the most significant
// position; a shorter text leaves the low bytes 0 ("TC0P" -> 0x54433050).
quint32 smcCode(const QString& text);

// A code as text: its four bytes from the most significant down, zero bytes dropped, each byte the
// character of that code point (0x666C7420 -> "flt ", with its trailing space).
QString smcText(quint32 code);

// A value as the controller sends it, decoded by its type text:
//   "sp78" / "sp87" / "sp96" / "spa5" / "spb4": signed big-endian 16 bits / 256, 128, 64, 32, 16;
//   "flt " or "flt": 32-bit float, little-endian; "ui8 "/"ui8", "si8 "/"si8": the first byte;
//   "ui16", "si16": big-endian 16 bits; any other type: as "sp78".
// nullopt with fewer bytes than the type needs, and for a float that is not finite.
std::optional<double> decodeSMCValue(const std::vector<quint8>& bytes, const QString& type);

// How requests reach the controller. Implementations must allow calls from several threads at once
// on one open connection.
class SMCTransport {
public:
    virtual ~SMCTransport();

    // Finds the controller and opens a connection to it; the connection's handle (not 0), or nullopt
    // when there is no controller or it refuses the connection.
    virtual std::optional<quint32> open() = 0;

    // One request: `selector`, a 76-byte input block and a 76-byte output block. 0 when the call
    // succeeded (the block's own result byte is not looked at), else the call's error code.
    virtual int callStructMethod(quint32 connection, quint32 selector, const SMCParamBlock& input,
                                 SMCParamBlock& output) = 0;

    // Closes a connection that open() gave.
    virtual void close(quint32 connection) = 0;
};

// The transport of machines without such a controller (every Linux machine): open() gives nullopt.
class UnavailableSMCTransport final : public SMCTransport {
public:
    std::optional<quint32> open() override { return std::nullopt; }
    int callStructMethod(quint32, quint32, const SMCParamBlock&, SMCParamBlock&) override { return -1; }
    void close(quint32) override {}
};

}  // namespace tc
