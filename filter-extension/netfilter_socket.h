#pragma once

// One netlink socket of the netfilter family (the queue, the log, connection tracking) that sends requests
// and reads their answers: the socket the queue, the DNS log and the flow marks each keep.

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

struct mnl_socket;
struct nlmsghdr;

namespace tc::filter {

class NetfilterSocket {
public:
    NetfilterSocket() = default;
    ~NetfilterSocket();
    NetfilterSocket(const NetfilterSocket&) = delete;
    NetfilterSocket& operator=(const NetfilterSocket&) = delete;

    // Opens and binds the socket (blocking, close-on-exec); none on success, else why not.
    std::optional<QString> open();
    bool isOpen() const { return nl_ != nullptr; }
    int fd() const;
    std::uint32_t portId() const { return portId_; }
    mnl_socket* raw() const { return nl_; }

    // Starts a request in `buffer` (at least MNL_SOCKET_BUFFER_SIZE bytes): the netlink header with the
    // subsystem's message type, NLM_F_REQUEST and `flags`, and the netfilter header with `family` and `resId`.
    static nlmsghdr* put(char* buffer, std::uint16_t type, std::uint16_t flags, std::uint8_t family,
                         std::uint16_t resId = 0);

    // Sends the request (acknowledgement asked for) and reads the answer to its end, handing each data message
    // to `each`. 0 when the kernel took it, else the error number it answered with (or of the socket).
    int request(nlmsghdr* request, const std::function<void(const nlmsghdr*)>& each = {});

    // Once set up, for a socket the event loop reads: reads no longer wait, and the kernel may queue up to
    // `bufferBytes` of messages for it.
    void receiveWithoutWaiting(int bufferBytes);

private:
    mnl_socket* nl_ = nullptr;
    std::uint32_t portId_ = 0;
    std::uint32_t sequence_ = 0;
};

// The text of an error number, for the log.
QString errnoText(int error);

}  // namespace tc::filter
