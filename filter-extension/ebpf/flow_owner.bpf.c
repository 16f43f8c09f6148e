// SPDX-License-Identifier: GPL-2.0
/* The kernel part of the filter: for every socket of the filter's network namespace, the processes that hold it,
 * recorded at the moment of each call, and for every TCP and UDP flow the process that made the call, keyed by
 * what the flow's first packet shows. The filter reads these maps when the packet reaches its queue. Program rules
 * are enforced here, where the call is made: connect() and sendmsg() of a socket of the served user any of whose
 * holders is an executable the filter lists in blocked_programs fail with EPERM, unless the destination is the
 * machine itself (loopback and the machine's own addresses, which the filter's table passes too).
 *
 *   cgroup/sock_create        a socket is made (TCP, UDP, ping, raw): its creator is its first holder, in the
 *                             socket's own storage; a ping or raw socket is also indexed by its inode (the filter
 *                             finds those by /proc/net/icmp and /proc/net/raw, which name the inode)
 *   cgroup/sock_release       the socket is closed: the filter's copy of its record and its inode go (the socket's
 *                             own storage goes with the socket)
 *   cgroup/connect4, 6        connect(): the caller becomes a holder (ping sockets too); a socket with a local
 *                             port already has its flow recorded here; refused when a holder is blocked
 *   cgroup/sendmsg4, 6        sendto()/sendmsg() with an address on UDP: the caller becomes a holder and the flow
 *                             (local port, destination) is recorded before the datagram leaves; refused when a
 *                             holder is blocked
 *
 * A flow's connection mark (its verdict, kept by the kernel's connection tracking for its addresses and ports) holds
 * for the holders judged. A UDP socket of the served user gets the re-judge mark when it is made (unless its maker
 * is allowed whatever the flow), and at a call that starts a flow of its own, takes one another socket sent (a port
 * shared or reused) or is a process's first on it (unless every holder is allowed whatever the flow): its
 * datagrams go to the queue whatever the connection mark says, until the filter names the socket judged for that
 * flow (judged_sockets), and the mark is cleared at its next call. A datagram takes its socket's mark before the
 * sendmsg hook runs: the mark a call sets counts from the socket's next datagram, so a process's first datagram on
 * a socket that was judged for its other holders may still pass under the flow's connection mark.
 *   sockops (TCP connect)     the TCP connection's local port is known just before its SYN leaves: the flow is
 *                             recorded with the socket's holders
 *   sched_process_exec        a program starts: its executable is announced to the filter when new, so that it is
 *                             judged before the program's first call
 *
 * A call that repeats the socket's latest call that passed (the same process running the same executable as the
 * same user, the same destination and local port, the socket's mark and holders as that call left them, no change
 * of the rules or of the flow records since: tc_socket.repeat, tc_rules_version, tc_flows_version) passes at once:
 * it would be judged the same and record nothing new. Every other call is judged in full, and a call that leaves
 * the socket waiting to be judged is never repeated so.
 *
 * A socket made before the filter started has no record from its creation: the filter writes one at its start
 * from what /proc shows of its holders; one it missed gets a record at its first call, marked as having no known
 * creator (the filter then asks /proc about its holders too).
 *
 * The kernel runs no cgroup hook when a ping or raw socket sends, so for those the holders are the creator and the
 * processes that called connect(); the filter's queue judges their packets. The cgroup programs are attached to
 * the root of the unified cgroup hierarchy, so they see every process. */

#include <linux/bpf.h>

#include "kernel_types.h"

#include <bpf/bpf_core_read.h>
#include <bpf/bpf_endian.h>
#include <bpf/bpf_helpers.h>

#include "flow_owner_maps.h"

#define TC_AF_INET 2
#define TC_AF_INET6 10
#define TC_IPPROTO_ICMP 1
#define TC_IPPROTO_TCP 6
#define TC_IPPROTO_UDP 17
#define TC_IPPROTO_ICMPV6 58
#define TC_IPPROTO_UDPLITE 136
#define TC_SOCK_DGRAM 2
#define TC_SOCK_RAW 3
#define TC_SOL_SOCKET 1
#define TC_SO_MARK 36

char LICENSE[] SEC("license") = "GPL";

/* The network namespace whose sockets are recorded (0: every namespace). Set by the filter before loading. */
const volatile __u64 tc_netns_cookie = 0;

/* Set by the filter while running: whose calls are judged, and whether any executable is blocked (0: none, no
 * lookups). */
volatile __u32 tc_served_uid = 0;
volatile __u32 tc_enforce = 0;
/* The socket mark bit set on a socket whose every holder is in allowed_programs (0: none set). */
volatile __u32 tc_judged_mark = 0;
/* The socket mark bit that sends a UDP socket's datagrams to the queue until it is judged (0: none set). */
volatile __u32 tc_rejudge_mark = 0;
/* The socket mark bit whose packets the table drops: a ping or raw socket with a blocked holder (0: none set). */
volatile __u32 tc_blocked_mark = 0;
/* Counts the changes of what a call is judged by: raised by the filter after each change of the maps it writes
 * (blocked and allowed programs, local addresses) and of the values above, and here when an exec takes a program
 * out of allowed_programs. A socket's repeat record (tc_socket.repeat) holds for one count only. */
volatile __u64 tc_rules_version = 0;
/* Counts the flow records made or taken over by another socket (which may also push an old record out): a repeat
 * record holds for one count only, so that a socket whose flow another socket sent since is judged in full. */
volatile __u64 tc_flows_version = 0;

struct {
    __uint(type, BPF_MAP_TYPE_SK_STORAGE);
    __uint(map_flags, BPF_F_NO_PREALLOC);
    __type(key, int);
    __type(value, struct tc_socket);
} socket_records SEC(".maps");

struct {
    __uint(type, BPF_MAP_TYPE_HASH);
    __uint(map_flags, BPF_F_NO_PREALLOC);
    __uint(max_entries, TC_SOCKETS_MAX);
    __type(key, __u64);
    __type(value, struct tc_socket);
} sockets SEC(".maps");

struct {
    __uint(type, BPF_MAP_TYPE_HASH);
    __uint(max_entries, TC_BLOCKED_MAX);
    __type(key, struct tc_executable_key);
    __type(value, __u32);
} blocked_programs SEC(".maps");

struct {
    __uint(type, BPF_MAP_TYPE_HASH);
    __uint(max_entries, TC_ALLOWED_MAX);
    __type(key, struct tc_executable_key);
    __type(value, __u32);
} allowed_programs SEC(".maps");

struct {
    __uint(type, BPF_MAP_TYPE_HASH);
    __uint(max_entries, TC_LOCAL_ADDRESSES_MAX);
    __type(key, struct tc_address);
    __type(value, __u32);
} local_addresses SEC(".maps");

struct {
    __uint(type, BPF_MAP_TYPE_LRU_HASH);
    __uint(max_entries, TC_JUDGED_MAX);
    __type(key, __u64);
    __type(value, struct tc_judged);
} judged_sockets SEC(".maps");

struct {
    __uint(type, BPF_MAP_TYPE_RINGBUF);
    __uint(max_entries, TC_EVENTS_BYTES);
} events SEC(".maps");

struct {
    __uint(type, BPF_MAP_TYPE_LRU_HASH);
    __uint(max_entries, TC_FLOWS_MAX);
    __type(key, struct tc_flow_key);
    __type(value, struct tc_flow);
} flows SEC(".maps");

struct {
    __uint(type, BPF_MAP_TYPE_LRU_HASH);
    __uint(max_entries, TC_EXECUTABLES_MAX);
    __type(key, struct tc_executable_key);
    __type(value, struct tc_executable);
} executables SEC(".maps");

struct {
    __uint(type, BPF_MAP_TYPE_HASH);
    __uint(map_flags, BPF_F_NO_PREALLOC);
    __uint(max_entries, TC_INODES_MAX);
    __type(key, __u64);
    __type(value, __u64);
} socket_inodes SEC(".maps");

/* Records are built on the program's stack or filled in place in their map, never in a shared buffer: a program
 * preempted halfway must not find its half-written record overwritten by another run. An executable's name is
 * filled into its map entry, which starts out as these zeros. */
static const struct tc_executable no_name;

static __always_inline int same_process(const struct tc_process* a, const struct tc_process* b)
{
    return a->tgid == b->tgid && a->start == b->start && a->exe_ino == b->exe_ino && a->exe_dev == b->exe_dev;
}

/* Records in e the name of the executable file exe that p runs, and announces it to the filter. */
static __always_inline void name_executable(struct tc_executable* e, struct file* exe, const struct tc_process* p)
{
    const unsigned char* name = BPF_CORE_READ(exe, f_path.dentry, d_name.name);
    bpf_probe_read_kernel_str(e->name, sizeof e->name, name);
    struct tc_event* ev = bpf_ringbuf_reserve(&events, sizeof(struct tc_event), 0);
    if (ev) {
        __builtin_memset(ev, 0, sizeof(struct tc_event) - TC_NAME_MAX);
        ev->kind = TC_EVENT_EXECUTABLE;
        ev->tgid = p->tgid;
        ev->exe_ino = p->exe_ino;
        ev->exe_dev = p->exe_dev;
        bpf_probe_read_kernel(ev->name, sizeof ev->name, e->name);
        bpf_ringbuf_submit(ev, 0);
    }
}

/* The calling process; false for a kernel thread (no executable). Its executable's name is remembered. */
static __always_inline int current_process(struct tc_process* p)
{
    struct task_struct* task = (struct task_struct*)bpf_get_current_task();
    struct file* exe = BPF_CORE_READ(task, mm, exe_file);
    if (!exe) return 0;
    p->tgid = (__u32)BPF_CORE_READ(task, tgid);
    p->start = BPF_CORE_READ(task, group_leader, start_boottime);
    p->exe_ino = BPF_CORE_READ(exe, f_inode, i_ino);
    p->exe_dev = BPF_CORE_READ(exe, f_inode, i_sb, s_dev);

    struct tc_executable_key key = {.ino = p->exe_ino, .dev = p->exe_dev};
    struct tc_executable* e = bpf_map_lookup_elem(&executables, &key);
    if (e && e->name[0]) return 1;
    if (!e) {
        bpf_map_update_elem(&executables, &key, &no_name, BPF_NOEXIST);
        e = bpf_map_lookup_elem(&executables, &key);
        if (!e) return 1;
    }
    /* Two processes of one executable may fill it at once: with the same name (and announce it twice). */
    name_executable(e, exe, p);
    return 1;
}

static __always_inline int has_holder(const struct tc_socket* s, const struct tc_process* p)
{
    __u32 n = s->count;
    int found = 0;
#pragma unroll
    for (__u32 i = 0; i < TC_HOLDERS; ++i)
        if (i < n && same_process(&s->holders[i], p)) found = 1;
    return found;
}

_Static_assert(sizeof(struct tc_flow_key) == 24, "tc_flow_key is compared as twelve 16-bit words");

static __always_inline int same_flow(const struct tc_flow_key* a, const struct tc_flow_key* b)
{
    const __u16* x = (const __u16*)a;
    const __u16* y = (const __u16*)b;
    int same = 1;
#pragma unroll
    for (int i = 0; i < 12; ++i)
        if (x[i] != y[i]) same = 0;
    return same;
}

/* Adds `p` to a holder list (once); its index. A full list gives its last place to the newest caller: the
 * creator stays first. The list is changed in place without a lock: two calls at the same instant may lose one
 * holder, never the caller of the flow being recorded (that goes into the flow's own record). */
static __always_inline __u32 add_holder(struct tc_process* holders, __u32* count, const struct tc_process* p)
{
    __u32 n = *count;
    if (n > TC_HOLDERS) n = TC_HOLDERS;
#pragma unroll
    for (__u32 i = 0; i < TC_HOLDERS; ++i) {
        if (i < n && same_process(&holders[i], p)) return i;
    }
    __u32 at = n < TC_HOLDERS ? n : TC_HOLDERS - 1;
    /* Constant indices only: the verifier then needs no proof that `at` is in range. */
#pragma unroll
    for (__u32 i = 0; i < TC_HOLDERS; ++i)
        if (i == at) holders[i] = *p;
    if (n < TC_HOLDERS) *count = n + 1;
    return at;
}

/* The socket's record with the caller added (made when the socket predates the filter: then its creator is not
 * known); none when the kernel could not keep one. `joined`: the UDP flow the call makes the socket wait to be
 * judged for (its count of joins goes up). The filter's copy follows. */
static __always_inline struct tc_socket* note_caller(struct bpf_sock* sk, __u64 cookie, struct tc_socket* s,
                                                     const struct tc_process* caller, __u64 image,
                                                     const struct tc_flow_key* joined)
{
    if (!s) {
        /* Made zeroed and filled in place (a record is too large for the stack twice over). */
        s = bpf_sk_storage_get(&socket_records, sk, 0, BPF_SK_STORAGE_GET_F_CREATE);
        if (!s) return 0;
        if (s->count == 0) {
            s->flags = TC_SOCKET_NO_CREATOR;
            s->holders[0] = *caller;
            s->count = 1;
        }
    }
    s->caller = add_holder(s->holders, &s->count, caller);
    s->image = image;
    if (joined) {
        s->pending = *joined;
        s->joins += 1;
    }
    bpf_map_update_elem(&sockets, &cookie, s, BPF_ANY);
    return s;
}

/* Records the flow `key` as made by `caller` on the socket `cookie` (whose holders `socket` lists, or none).
 * A record left by another socket that is still open keeps its holders too: two sockets sending the same flow
 * (a shared port) are judged together. */
static __always_inline void note_flow(const struct tc_flow_key* key, __u64 cookie, const struct tc_process* caller,
                                      const struct tc_socket* socket, __u64 image)
{
    struct tc_flow* old = bpf_map_lookup_elem(&flows, key);
    __u64 old_cookie = old ? old->cookie : 0;
    if (old && (old_cookie == cookie || bpf_map_lookup_elem(&sockets, &old_cookie))) {
        /* Same socket or another open one: add the caller first, then the socket's holders. */
        if (old_cookie != cookie) __sync_fetch_and_add(&tc_flows_version, 1);
        old->cookie = cookie;
        old->image = image;
        __u32 at = add_holder(old->holders, &old->count, caller);
        /* The caller leads: swap it into the first place. */
#pragma unroll
        for (__u32 i = 1; i < TC_HOLDERS; ++i) {
            if (i == at) {
                struct tc_process first = old->holders[0];
                old->holders[0] = old->holders[i];
                old->holders[i] = first;
            }
        }
        if (socket) {
#pragma unroll
            for (__u32 i = 0; i < TC_HOLDERS; ++i)
                if (i < socket->count) add_holder(old->holders, &old->count, &socket->holders[i]);
        }
        return;
    }
    __sync_fetch_and_add(&tc_flows_version, 1);
    struct tc_flow f = {.cookie = cookie, .image = image, .count = 1};
    f.holders[0] = *caller;
    if (socket) {
#pragma unroll
        for (__u32 i = 0; i < TC_HOLDERS; ++i)
            if (i < socket->count) add_holder(f.holders, &f.count, &socket->holders[i]);
    }
    bpf_map_update_elem(&flows, key, &f, BPF_ANY);
}

static __always_inline void mapped_ipv4(__u8* out, __u32 address)
{
    __builtin_memset(out, 0, 16);
    out[10] = 0xff;
    out[11] = 0xff;
    __builtin_memcpy(out + 12, &address, 4);
}

static __always_inline int our_namespace(void* ctx)
{
    return tc_netns_cookie == 0 || bpf_get_netns_cookie(ctx) == tc_netns_cookie;
}

/* The inode of a socket being made or closed. The hook's context is the kernel's socket (struct sock); the inode
 * follows the socket's struct socket in the same allocation. */
static __always_inline __u64 inode_of(void* ctx)
{
    struct socket* socket = BPF_CORE_READ((struct sock*)ctx, sk_socket);
    if (!socket) return 0;
    return BPF_CORE_READ((struct socket_alloc*)socket, vfs_inode.i_ino);
}

/* Tells the filter that the sends of a ping or raw socket are refused (its blocked mark was set). */
static __always_inline void sends_refused(const struct tc_process* caller, const struct tc_process* blocked,
                                          __u32 protocol)
{
    struct tc_event* ev = bpf_ringbuf_reserve(&events, sizeof(struct tc_event), 0);
    if (!ev) return;
    __builtin_memset(ev, 0, sizeof(struct tc_event));
    ev->kind = TC_EVENT_SENDS_REFUSED;
    ev->tgid = caller->tgid;
    ev->exe_ino = caller->exe_ino;
    ev->exe_dev = caller->exe_dev;
    ev->blocked_ino = blocked->exe_ino;
    ev->blocked_dev = blocked->exe_dev;
    ev->protocol = (__u8)protocol;
    bpf_ringbuf_submit(ev, 0);
}

static __always_inline int ping_or_raw(struct bpf_sock* sk)
{
    return sk->type == TC_SOCK_RAW ||
           (sk->type == TC_SOCK_DGRAM && (sk->protocol == TC_IPPROTO_ICMP || sk->protocol == TC_IPPROTO_ICMPV6));
}

SEC("cgroup/sock_create")
int tc_sock_create(struct bpf_sock* sk)
{
    if (sk->family != TC_AF_INET && sk->family != TC_AF_INET6) return 1;
    if (!our_namespace(sk)) return 1;
    struct tc_socket fresh = {.count = 1};
    if (!current_process(&fresh.holders[0])) return 1;
    __u64 cookie = bpf_get_socket_cookie(sk);
    if (ping_or_raw(sk)) {
        __u64 inode = inode_of(sk);
        if (inode) {
            fresh.inode = inode;
            bpf_map_update_elem(&socket_inodes, &inode, &cookie, BPF_ANY);
        }
    }
    bpf_sk_storage_get(&socket_records, sk, &fresh, BPF_SK_STORAGE_GET_F_CREATE);
    bpf_map_update_elem(&sockets, &cookie, &fresh, BPF_ANY);
    /* A ping or raw socket of the served user made by a blocked program: its sends fail at once (the table drops
     * its packets; no hook runs at their call). */
    const __u32 blocked_bit = tc_blocked_mark;
    if (blocked_bit && tc_enforce && ping_or_raw(sk) && (__u32)bpf_get_current_uid_gid() == tc_served_uid) {
        struct tc_executable_key key = {.ino = fresh.holders[0].exe_ino, .dev = fresh.holders[0].exe_dev};
        if (bpf_map_lookup_elem(&blocked_programs, &key)) {
            sk->mark |= blocked_bit;
            sends_refused(&fresh.holders[0], &fresh.holders[0], sk->protocol);
        }
    }
    /* A UDP socket of the served user whose maker is not allowed whatever the flow waits to be judged from the
     * start: a datagram takes its socket's mark before the sendmsg hook runs, so the mark set there would come
     * one datagram late, and that datagram could pass under another socket's connection mark. */
    const __u32 again = tc_rejudge_mark;
    if (again && sk->type == TC_SOCK_DGRAM && (sk->protocol == TC_IPPROTO_UDP || sk->protocol == TC_IPPROTO_UDPLITE) &&
        (__u32)bpf_get_current_uid_gid() == tc_served_uid) {
        struct tc_executable_key key = {.ino = fresh.holders[0].exe_ino, .dev = fresh.holders[0].exe_dev};
        if (!bpf_map_lookup_elem(&allowed_programs, &key)) sk->mark |= again;
    }
    return 1;
}

SEC("cgroup/sock_release")
int tc_sock_release(struct bpf_sock* sk)
{
    __u64 cookie = bpf_get_socket_cookie(sk);
    struct tc_socket* s = bpf_sk_storage_get(&socket_records, sk, 0, 0);
    if (s && s->inode) {
        __u64 inode = s->inode;
        bpf_map_delete_elem(&socket_inodes, &inode);
    }
    bpf_map_delete_elem(&sockets, &cookie);
    return 1;
}

/* Whether traffic to `address` stays on the machine: loopback, the unspecified address, the machine's own. */
static __always_inline int stays_local(const __u8* address)
{
    int mapped = 1, zero = 1;
#pragma unroll
    for (int i = 0; i < 10; ++i)
        if (address[i]) mapped = zero = 0;
    if (mapped && address[10] == 0xff && address[11] == 0xff) {
        if (address[12] == 127) return 1;
        if (!address[12] && !address[13] && !address[14] && !address[15]) return 1;
    }
    if (zero && !address[10] && !address[11] && !address[12] && !address[13] && !address[14] &&
        (address[15] == 0 || address[15] == 1))
        return 1;
    struct tc_address key;
    __builtin_memcpy(key.bytes, address, 16);
    return bpf_map_lookup_elem(&local_addresses, &key) != 0;
}

/* Whether every holder of the socket is allowed whatever the flow (and the socket's maker is known). */
static __always_inline int all_allowed(const struct tc_socket* s)
{
    if (!s || (s->flags & TC_SOCKET_NO_CREATOR) || s->count == 0) return 0;
    __u32 n = s->count;
    int all = 1;
#pragma unroll
    for (__u32 i = 0; i < TC_HOLDERS; ++i) {
        if (i >= n || !all) continue;
        struct tc_executable_key key = {.ino = s->holders[i].exe_ino, .dev = s->holders[i].exe_dev};
        if (!bpf_map_lookup_elem(&allowed_programs, &key)) all = 0;
    }
    return all;
}

/* 0 (refuse the call with EPERM) when the call is the served user's, leaves the machine and a holder of the
 * socket (`s`, else the caller alone) is blocked; the refusal is told to the filter. Otherwise the socket's
 * judged mark is set when every holder is allowed whatever the flow (the table then passes its new flows without
 * the queue), and cleared when not. `*steady` is set when the same call again would be judged the same and change
 * nothing (the call passes and the socket does not wait to be judged), with the socket's mark after the call in
 * `*mark_after`. */
static __always_inline int judge(struct bpf_sock_addr* ctx, const struct tc_socket* s,
                                 const struct tc_process* caller, __u64 cookie, int joined, const __u8* address,
                                 __u32 protocol, __u16 port, int connect, __u32 uid, int* steady, __u32* mark_after)
{
    struct bpf_sock* sk = ctx->sk;
    *mark_after = sk ? sk->mark : 0;
    if (uid != tc_served_uid || stays_local(address)) {
        *steady = 1;
        return 1;
    }
    const struct tc_process* blocked = 0;
    if (!tc_enforce) {
        /* nothing is blocked */
    } else if (s) {
        __u32 n = s->count;
#pragma unroll
        for (__u32 i = 0; i < TC_HOLDERS; ++i) {
            if (i >= n || blocked) continue;
            struct tc_executable_key key = {.ino = s->holders[i].exe_ino, .dev = s->holders[i].exe_dev};
            if (bpf_map_lookup_elem(&blocked_programs, &key)) blocked = &s->holders[i];
        }
    } else if (caller) {
        struct tc_executable_key key = {.ino = caller->exe_ino, .dev = caller->exe_dev};
        if (bpf_map_lookup_elem(&blocked_programs, &key)) blocked = caller;
    }
    if (!blocked) {
        const __u32 bit = tc_judged_mark;
        const int udp = protocol == TC_IPPROTO_UDP || protocol == TC_IPPROTO_UDPLITE;
        const __u32 again = udp ? tc_rejudge_mark : 0;
        *steady = 1;
        if ((bit || again) && sk && (protocol == TC_IPPROTO_TCP || udp)) {
            const __u32 mark = sk->mark;
            const int all = all_allowed(s);
            __u32 wanted = mark;
            if (bit && protocol != TC_IPPROTO_UDPLITE) wanted = all ? (wanted | bit) : (wanted & ~bit);
            if (again) {
                if (all) {
                    wanted &= ~again;
                } else if (joined || !s) {
                    wanted |= again;
                } else if (mark & again) {
                    /* Judged for the flow it waits for, with every holder it has now: cleared. */
                    struct tc_judged* j = bpf_map_lookup_elem(&judged_sockets, &cookie);
                    if (j && j->joins == s->joins && same_flow(&j->flow, &s->pending)) wanted &= ~again;
                }
            }
            if (wanted != mark) {
                int value = (int)wanted;
                bpf_setsockopt(ctx, TC_SOL_SOCKET, TC_SO_MARK, &value, sizeof value);
            }
            *mark_after = wanted;
            /* Waiting to be judged: the next call looks whether it was. */
            if (wanted & again) *steady = 0;
        }
        return 1;
    }
    /* A ping or raw socket's later sends (no hook runs at them) fail at once too. */
    struct bpf_sock* held = ctx->sk;
    const __u32 blocked_bit = tc_blocked_mark;
    if (blocked_bit && held && ping_or_raw(held) && !(held->mark & blocked_bit)) {
        int value = (int)(held->mark | blocked_bit);
        bpf_setsockopt(ctx, TC_SOL_SOCKET, TC_SO_MARK, &value, sizeof value);
    }
    struct tc_event* ev = bpf_ringbuf_reserve(&events, sizeof(struct tc_event), 0);
    if (ev) {
        __builtin_memset(ev, 0, sizeof(struct tc_event));
        ev->kind = TC_EVENT_REFUSED;
        ev->tgid = (__u32)(bpf_get_current_pid_tgid() >> 32);
        if (caller) {
            ev->exe_ino = caller->exe_ino;
            ev->exe_dev = caller->exe_dev;
        }
        ev->blocked_ino = blocked->exe_ino;
        ev->blocked_dev = blocked->exe_dev;
        ev->protocol = (__u8)protocol;
        ev->connect = (__u8)connect;
        ev->remote_port = port;
        __builtin_memcpy(ev->remote, address, 16);
        bpf_ringbuf_submit(ev, 0);
    }
    return 0;
}

/* The calling process read straight from its task (no helper call per member), as current_process() reads it;
 * false for a kernel thread. */
static __always_inline int current_identity(struct tc_process* p)
{
    struct task_struct* task = bpf_get_current_task_btf();
    struct mm_struct* mm = task->mm;
    if (!mm) return 0;
    struct file* exe = mm->exe_file;
    if (!exe) return 0;
    struct inode* inode = exe->f_inode;
    if (!inode) return 0;
    p->tgid = (__u32)task->tgid;
    p->start = task->group_leader->start_boottime;
    p->exe_ino = inode->i_ino;
    p->exe_dev = inode->i_sb->s_dev;
    return 1;
}

static __always_inline int same_address(const __u8* a, const __u8* b)
{
    __u64 x[2], y[2];
    __builtin_memcpy(x, a, 16);
    __builtin_memcpy(y, b, 16);
    return x[0] == y[0] && x[1] == y[1];
}

/* Whether this call repeats the socket's latest call that passed, with nothing it was judged by changed since: the
 * same process running the same executable as the same user, to the same destination from the same local port,
 * the socket's mark, holders and latest caller as that call left them, under the same rules and flow records.
 * Such a call is judged the same and records nothing new: it passes at once. */
static __always_inline int repeats(const struct bpf_sock* sk, const struct tc_socket* s, const __u8* address,
                                   __u16 port)
{
    const struct tc_repeat* r = &s->repeat;
    if (!*(const volatile __u32*)&r->valid) return 0;
    if (r->rules != tc_rules_version || r->flows != tc_flows_version) return 0;
    if (sk->mark != r->mark || (__u16)sk->src_port != r->local_port || port != r->remote_port) return 0;
    const __u32 at = s->caller;
    if (s->count != r->count || at != r->caller || !same_address(address, r->remote)) return 0;
    struct tc_process p = {};
    if (!current_identity(&p) || !same_process(&p, &r->who)) return 0;
    /* Still the latest caller in its place (a holder that came meanwhile may have taken it). */
    int latest = same_process(&s->holders[0], &p) && at == 0;
#pragma unroll
    for (__u32 i = 1; i < TC_HOLDERS; ++i)
        if (i == at && same_process(&s->holders[i], &p)) latest = 1;
    return latest && (__u32)bpf_get_current_uid_gid() == r->uid;
}

/* connect() and sendmsg(): `address` the destination as the caller gave it (IPv4: mapped). 0: refuse the call. */
static __always_inline int on_call(struct bpf_sock_addr* ctx, const __u8* address, int connect)
{
    struct bpf_sock* sk = ctx->sk;
    if (!sk) return 1;
    const __u16 port = bpf_ntohs((__u16)ctx->user_port);
    /* Only a socket of the filter's namespace has a record (made here or by the filter, after that check). */
    struct tc_socket* s = bpf_sk_storage_get(&socket_records, sk, 0, 0);
    if (s && repeats(sk, s, address, port)) return 1;
    if (!our_namespace(ctx)) return 1;
    /* Judged in full: the repeat record goes first, and is written again below only if this call passes with
     * nothing left to look at. What it is judged by is read at the start, so that a change made meanwhile is a
     * change for the record. */
    if (s) *(volatile __u32*)&s->repeat.valid = 0;
    const __u64 rules_seen = tc_rules_version;
    const __u64 flows_seen = tc_flows_version;
    const __u32 uid = (__u32)bpf_get_current_uid_gid();
    struct task_struct* task = (struct task_struct*)bpf_get_current_task();
    const __u64 image = (__u64)BPF_CORE_READ(task, mm);
    const __u32 tgid = (__u32)(bpf_get_current_pid_tgid() >> 32);
    const __u64 cookie = bpf_get_socket_cookie(ctx);
    const __u32 protocol = ctx->protocol;
    const __u16 local_port = (__u16)sk->src_port;

    /* The flow, where the socket has its local port already (TCP's is given later: the sockops hook). */
    struct tc_flow_key key = {};
    int flow = 0;
    if (local_port != 0 &&
        (protocol == TC_IPPROTO_TCP || protocol == TC_IPPROTO_UDP || protocol == TC_IPPROTO_UDPLITE)) {
        flow = 1;
        key.protocol = (__u8)protocol;
        key.local_port = local_port;
        key.remote_port = port;
        __builtin_memcpy(key.remote, address, 16);
    }

    int steady = 0;
    __u32 mark_after = 0;
    int verdict = -1;
    /* The holders judged (a holder that comes while this call is judged changes them for the repeat record). */
    __u32 count_seen = 0, caller_seen = 0;
    /* The same process image calling again on the same socket (and flow): all is recorded already. */
    if (s && image && s->image == image) {
        count_seen = s->count;
        caller_seen = s->caller;
        __u32 latest = s->holders[0].tgid;
#pragma unroll
        for (__u32 i = 1; i < TC_HOLDERS; ++i)
            if (i == s->caller) latest = s->holders[i].tgid;
        if (latest == tgid) {
            if (!flow) {
                verdict = judge(ctx, s, 0, cookie, 0, address, protocol, port, connect, uid, &steady, &mark_after);
            } else {
                struct tc_flow* f = bpf_map_lookup_elem(&flows, &key);
                if (f && f->cookie == cookie && f->image == image && f->holders[0].tgid == tgid)
                    verdict =
                        judge(ctx, s, 0, cookie, 0, address, protocol, port, connect, uid, &steady, &mark_after);
            }
        }
    }

    if (verdict < 0) {
        struct tc_process caller = {};
        if (!current_process(&caller)) return 1;
        /* A UDP flow new to the socket (its own new flow, or one another socket sent last) or a process calling on
         * the socket for the first time: the connection mark does not speak for them, the socket waits to be
         * judged. */
        int joined = 0;
        if (flow && (protocol == TC_IPPROTO_UDP || protocol == TC_IPPROTO_UDPLITE) && tc_rejudge_mark) {
            struct tc_flow* f = bpf_map_lookup_elem(&flows, &key);
            joined = !f || f->cookie != cookie || !s || !has_holder(s, &caller);
        }
        s = note_caller(sk, cookie, s, &caller, image, joined ? &key : 0);
        if (s) {
            count_seen = s->count;
            caller_seen = s->caller;
        }
        if (flow) note_flow(&key, cookie, &caller, s, image);
        verdict = judge(ctx, s, &caller, cookie, joined, address, protocol, port, connect, uid, &steady, &mark_after);
    }

    /* Passed with nothing left to look at: the same call again passes at once (repeats()). */
    if (verdict && steady && s) {
        struct tc_repeat* r = &s->repeat;
        if (!current_identity(&r->who)) return verdict;
        r->rules = rules_seen;
        r->flows = flows_seen;
        __builtin_memcpy(r->remote, address, 16);
        r->uid = uid;
        r->mark = mark_after;
        r->count = count_seen;
        r->caller = caller_seen;
        r->local_port = local_port;
        r->remote_port = port;
        *(volatile __u32*)&r->valid = 1;
    }
    return verdict;
}

SEC("cgroup/connect4")
int tc_connect4(struct bpf_sock_addr* ctx)
{
    __u8 address[16];
    mapped_ipv4(address, ctx->user_ip4);
    return on_call(ctx, address, 1);
}

SEC("cgroup/sendmsg4")
int tc_sendmsg4(struct bpf_sock_addr* ctx)
{
    __u8 address[16];
    mapped_ipv4(address, ctx->user_ip4);
    return on_call(ctx, address, 0);
}

static __always_inline void ipv6_of(struct bpf_sock_addr* ctx, __u8* address)
{
    __u32 words[4] = {ctx->user_ip6[0], ctx->user_ip6[1], ctx->user_ip6[2], ctx->user_ip6[3]};
    __builtin_memcpy(address, words, 16);
}

SEC("cgroup/connect6")
int tc_connect6(struct bpf_sock_addr* ctx)
{
    __u8 address[16];
    ipv6_of(ctx, address);
    return on_call(ctx, address, 1);
}

SEC("cgroup/sendmsg6")
int tc_sendmsg6(struct bpf_sock_addr* ctx)
{
    __u8 address[16];
    ipv6_of(ctx, address);
    return on_call(ctx, address, 0);
}

/* TCP: the local port is chosen in connect(), after the connect hook; this runs right before the SYN leaves. */
SEC("sockops")
int tc_sockops(struct bpf_sock_ops* ops)
{
    if (ops->op != BPF_SOCK_OPS_TCP_CONNECT_CB) return 1;
    __u64 cookie = bpf_get_socket_cookie(ops);
    struct bpf_sock* sk = ops->sk;
    if (!sk) return 1;
    struct tc_socket* s = bpf_sk_storage_get(&socket_records, sk, 0, 0);
    if (!s) return 1; /* another namespace's */
    struct tc_flow_key key = {.protocol = TC_IPPROTO_TCP};
    key.local_port = (__u16)ops->local_port;
    key.remote_port = (__u16)bpf_ntohl(ops->remote_port);
    if (ops->family == TC_AF_INET) {
        mapped_ipv4(key.remote, ops->remote_ip4);
    } else {
        /* Four 32-bit reads: the context allows no wider one (volatile keeps them from being merged). */
        const volatile __u32* r = ops->remote_ip6;
        __u32 words[4] = {r[0], r[1], r[2], r[3]};
        __builtin_memcpy(key.remote, words, 16);
    }
    struct tc_process who = s->holders[0];
    __u32 caller = s->caller;
#pragma unroll
    for (__u32 i = 1; i < TC_HOLDERS; ++i)
        if (i == caller) who = s->holders[i];
    note_flow(&key, cookie, &who, s, s->image);
    return 1;
}

/* A program starts: its executable is announced when new. */
SEC("raw_tracepoint/sched_process_exec")
int tc_exec(void* ctx)
{
    struct tc_process p = {};
    if (!current_process(&p)) return 0;
    /* A known executable started again, perhaps under another name (a hard link of its file): it is allowed whatever
     * the flow only once the filter has judged it by this name, and its record names what runs now. */
    struct tc_executable_key key = {.ino = p.exe_ino, .dev = p.exe_dev};
    if (bpf_map_delete_elem(&allowed_programs, &key) == 0) __sync_fetch_and_add(&tc_rules_version, 1);
    struct tc_executable* e = bpf_map_lookup_elem(&executables, &key);
    if (!e) return 0;
    struct task_struct* task = (struct task_struct*)bpf_get_current_task();
    struct file* exe = BPF_CORE_READ(task, mm, exe_file);
    if (!exe) return 0;
    name_executable(e, exe, &p);
    return 0;
}
