#ifndef TC_FLOW_OWNER_MAPS_H
#define TC_FLOW_OWNER_MAPS_H

/* The records the kernel part of the filter keeps about sockets (flow_owner.bpf.c) and the filter reads back
 * (kernel_flow_owners.cpp), and what the filter tells the kernel part. Plain C: both sides include this header, so
 * a layout is written once.
 *
 * socket_records:   socket-local storage: each socket's own record (struct tc_socket), the processes known to hold
 *                   it: the one that created it (first), then every process that called connect() or sendmsg() on
 *                   it. It lives exactly as long as its socket, so no number of other sockets makes the kernel
 *                   forget who made one. The hooks decide from it.
 * sockets:          socket cookie -> a copy of that record, for the filter (which has no descriptor of the socket
 *                   and finds sockets by their cookie). Never evicts: removed when the socket closes; a socket
 *                   beyond its size has no copy and the filter asks /proc about it.
 * flows:            a TCP or UDP flow as its first packet shows it (protocol, local port, remote port and address)
 *                   -> the socket that made the call, the processes holding it at that moment (the one that made
 *                   the call first). Written by the call, before its first packet leaves. LRU: a record whose
 *                   socket is gone is an old flow's.
 * socket_inodes:    the inode of a ping or raw socket -> its cookie (those sockets are found through /proc/net).
 * executables:      an executable (device and inode) -> its file name (LRU).
 * blocked_programs: written by the filter: the executables a rule of the served user blocks whatever the flow (see
 *                   daemon/program_verdicts.h). connect() and sendmsg() of a socket any of whose holders is one fail
 *                   with EPERM at once.
 * allowed_programs: written by the filter: the executables the rules allow whatever the flow (and about which the
 *                   application would not be asked): a socket all of whose holders are such gets the judged mark
 *                   (daemon/flow_marks.h: kSocketJudgedMark) at its calls, and its new flows pass the table without
 *                   the queue.
 * local_addresses:  written by the filter: the machine's own addresses (traffic to them stays on the machine and
 *                   is never refused by the hooks).
 * judged_sockets:   written by the filter: a socket (cookie) -> the UDP flow it was judged for by the queue. A UDP
 *                   socket that is not allowed whatever the flow gets the re-judge mark (daemon/flow_marks.h:
 *                   kSocketRejudgeMark) when a call of it starts a flow of its own or takes one another socket
 *                   sent (the same addresses and ports), or when a process calls on it for the first time: its
 *                   datagrams then go to the queue whatever their flow's connection mark says, until this map
 *                   names the socket as judged for that flow (the mark is cleared at its next call). LRU: a socket
 *                   it forgot keeps the mark, which costs only the queue's look.
 * events:           ring buffer to the filter: an executable seen for the first time (so that the filter judges it
 *                   before it calls) and each refused call. */

#ifdef __cplusplus
#include <cstdint>
#define TC_U8 std::uint8_t
#define TC_U16 std::uint16_t
#define TC_U32 std::uint32_t
#define TC_U64 std::uint64_t
#else
#define TC_U8 __u8
#define TC_U16 __u16
#define TC_U32 __u32
#define TC_U64 __u64
#endif

#define TC_HOLDERS 4
#define TC_SOCKETS_MAX 262144
#define TC_FLOWS_MAX 16384
#define TC_INODES_MAX 65536
#define TC_EXECUTABLES_MAX 2048
#define TC_BLOCKED_MAX 16384
#define TC_ALLOWED_MAX 16384
#define TC_LOCAL_ADDRESSES_MAX 256
#define TC_JUDGED_MAX 16384
#define TC_EVENTS_BYTES (256 * 1024)
#define TC_NAME_MAX 256

/* tc_socket.flags */
#define TC_SOCKET_NO_CREATOR 1u /* made before the filter started and not found in /proc then: its creator is unknown */
#define TC_SOCKET_FROM_PROC 2u  /* made before the filter started: its holders are those /proc showed at the start */

/* One process: its thread group, the start time of its group leader (boot-time clock, ns: a reused pid gets
 * another) and the executable it ran at the call (device as the kernel encodes it: major << 20 | minor). */
struct tc_process {
    TC_U64 start;
    TC_U64 exe_ino;
    TC_U32 exe_dev;
    TC_U32 tgid;
};

struct tc_flow_key {
    TC_U8 protocol;
    TC_U8 zero;
    TC_U16 local_port; /* host order */
    TC_U16 remote_port;
    TC_U16 zero2;
    TC_U8 remote[16]; /* IPv4 as IPv4-mapped IPv6 */
};

/* `image`: the address space the latest caller ran in (an exec makes a new one), so that a repeated call of the
 * same process image is seen at once to be recorded already (the kernel part's own; the filter does not read it).
 * `pending`: the UDP flow the socket was last given the re-judge mark for, `joins` counting those times: the filter
 * names the socket judged with the count it read together with the holders it judged (judged_sockets), so that a
 * judgement made before a new holder came never clears the mark. */
/* `repeat`: what the latest call that passed saw, so that the same call again passes at once (flow_owner.bpf.c,
 * on_call): the calling process and its executable, its user, the destination and local port, the socket's mark
 * after the call, the holders' count and the latest caller's place, and the versions of the rules and of the flow
 * records it was judged under. `valid` is cleared first by every call that is judged in full. The kernel part's
 * own; the filter does not read it. */
struct tc_repeat {
    struct tc_process who;
    TC_U64 rules;
    TC_U64 flows;
    TC_U8 remote[16];
    TC_U32 uid;
    TC_U32 mark;
    TC_U32 count;
    TC_U32 caller;
    TC_U16 local_port;
    TC_U16 remote_port;
    TC_U32 valid;
};

struct tc_socket {
    TC_U64 inode; /* ping and raw sockets only, else 0 */
    TC_U64 image;
    TC_U32 count;  /* holders filled, at most TC_HOLDERS */
    TC_U32 caller; /* index of the latest caller */
    TC_U32 flags;  /* TC_SOCKET_* */
    TC_U32 joins;  /* how many times the socket got the re-judge mark (a flow or a holder new to it) */
    struct tc_process holders[TC_HOLDERS];
    struct tc_flow_key pending;
    struct tc_repeat repeat;
};

/* judged_sockets' value: the flow the socket was judged for, and its `joins` as the filter read it then. */
struct tc_judged {
    struct tc_flow_key flow;
    TC_U32 joins;
    TC_U32 zero;
};

struct tc_flow {
    TC_U64 cookie;
    TC_U64 image; /* of the process that made the latest call, as in tc_socket */
    TC_U32 count;
    TC_U32 zero;
    struct tc_process holders[TC_HOLDERS]; /* [0]: the process that made the call */
};

struct tc_executable_key {
    TC_U64 ino;
    TC_U32 dev;
    TC_U32 zero;
};

struct tc_executable {
    char name[TC_NAME_MAX];
};

/* A destination address (IPv4 as IPv4-mapped IPv6) in local_addresses. */
struct tc_address {
    TC_U8 bytes[16];
};

#define TC_EVENT_EXECUTABLE 1 /* an executable seen for the first time: exe, name */
#define TC_EVENT_REFUSED 2    /* a call refused: tgid, exe (the caller's), blocked (the holder a rule blocks) ... */
#define TC_EVENT_SENDS_REFUSED 3 /* a ping or raw socket got the blocked mark: tgid, exe, blocked, protocol */

struct tc_event {
    TC_U32 kind;
    TC_U32 tgid;
    TC_U64 exe_ino;
    TC_U32 exe_dev;
    TC_U32 blocked_dev;
    TC_U64 blocked_ino;
    TC_U8 protocol;
    TC_U8 connect; /* 1: connect(), 0: sendmsg() */
    TC_U16 remote_port;
    TC_U32 zero;
    TC_U8 remote[16];
    char name[TC_NAME_MAX];
};

#undef TC_U8
#undef TC_U16
#undef TC_U32
#undef TC_U64

#endif
