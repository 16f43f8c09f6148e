// SPDX-License-Identifier: GPL-2.0
/* The kernel part of the filter: for every socket of the filter's network namespace, the processes that hold it,
 * recorded at the moment of each call, and for every TCP and UDP flow the process that made the call, keyed by
 * what the flow's first packet shows. The filter reads these maps when the packet reaches its queue. Nothing
 * here refuses or changes anything: every hook lets the call go on as it was.
 *
 *   cgroup/sock_create        a socket is made (TCP, UDP, ping, raw): its creator is its first holder; a ping or
 *                             raw socket is also indexed by its inode (the filter finds those by /proc/net/icmp
 *                             and /proc/net/raw, which name the inode)
 *   cgroup/sock_release       the socket is closed: its records go
 *   cgroup/connect4, 6        connect(): the caller becomes a holder (ping sockets too); a socket with a local
 *                             port already has its flow recorded here
 *   cgroup/sendmsg4, 6        sendto()/sendmsg() with an address on UDP: the caller becomes a holder and the flow
 *                             (local port, destination) is recorded before the datagram leaves
 *   sockops (TCP connect)     the TCP connection's local port is known just before its SYN leaves: the flow is
 *                             recorded with the socket's holders
 *
 * The kernel runs no cgroup hook when a ping or raw socket sends, so for those the holders are the creator and the
 * processes that called connect(). The cgroup programs are attached to the root of the unified cgroup hierarchy,
 * so they see every process. */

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

char LICENSE[] SEC("license") = "GPL";

/* The network namespace whose sockets are recorded (0: every namespace). Set by the filter before loading. */
const volatile __u64 tc_netns_cookie = 0;

struct {
    __uint(type, BPF_MAP_TYPE_LRU_HASH);
    __uint(max_entries, TC_SOCKETS_MAX);
    __type(key, __u64);
    __type(value, struct tc_socket);
} sockets SEC(".maps");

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
    __uint(type, BPF_MAP_TYPE_LRU_HASH);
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
    /* Two processes of one executable may fill it at once: with the same name. */
    const unsigned char* name = BPF_CORE_READ(exe, f_path.dentry, d_name.name);
    bpf_probe_read_kernel_str(e->name, sizeof e->name, name);
    return 1;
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

/* The socket's record with the caller added (made when the socket predates the filter); none when full. */
static __always_inline struct tc_socket* note_caller(__u64 cookie, const struct tc_process* caller, __u64 image)
{
    struct tc_socket* s = bpf_map_lookup_elem(&sockets, &cookie);
    if (!s) {
        struct tc_socket fresh = {.count = 1};
        fresh.holders[0] = *caller;
        bpf_map_update_elem(&sockets, &cookie, &fresh, BPF_NOEXIST);
        s = bpf_map_lookup_elem(&sockets, &cookie);
        if (!s) return 0;
    }
    s->caller = add_holder(s->holders, &s->count, caller);
    s->image = image;
    return s;
}

/* Records the flow `key` as made by `caller` on the socket `cookie` (whose holders `socket` lists, or none).
 * A record left by another socket that is still open keeps its holders too: two sockets sending the same flow
 * (a shared port) are judged together. */
static __always_inline void note_flow(const struct tc_flow_key* key, __u64 cookie, const struct tc_process* caller,
                                      const struct tc_socket* socket, __u64 image)
{
    struct tc_flow* old = bpf_map_lookup_elem(&flows, key);
    if (old && (old->cookie == cookie || bpf_map_lookup_elem(&sockets, &old->cookie))) {
        /* Same socket or another open one: add the caller first, then the socket's holders. */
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
    bpf_map_update_elem(&sockets, &cookie, &fresh, BPF_ANY);
    return 1;
}

SEC("cgroup/sock_release")
int tc_sock_release(struct bpf_sock* sk)
{
    __u64 cookie = bpf_get_socket_cookie(sk);
    struct tc_socket* s = bpf_map_lookup_elem(&sockets, &cookie);
    if (!s) return 1;
    if (s->inode) {
        __u64 inode = s->inode;
        bpf_map_delete_elem(&socket_inodes, &inode);
    }
    bpf_map_delete_elem(&sockets, &cookie);
    return 1;
}

/* connect() and sendmsg(): `address` the destination as the caller gave it (IPv4: mapped). */
static __always_inline void on_call(struct bpf_sock_addr* ctx, const __u8* address)
{
    if (!our_namespace(ctx)) return;
    struct task_struct* task = (struct task_struct*)bpf_get_current_task();
    const __u64 image = (__u64)BPF_CORE_READ(task, mm);
    const __u32 tgid = (__u32)(bpf_get_current_pid_tgid() >> 32);
    const __u64 cookie = bpf_get_socket_cookie(ctx);

    /* The flow, where the socket has its local port already (TCP's is given later: the sockops hook). */
    struct tc_flow_key key = {};
    int flow = 0;
    struct bpf_sock* sk = ctx->sk;
    const __u32 protocol = ctx->protocol;
    if (sk && sk->src_port != 0 &&
        (protocol == TC_IPPROTO_TCP || protocol == TC_IPPROTO_UDP || protocol == TC_IPPROTO_UDPLITE)) {
        flow = 1;
        key.protocol = (__u8)protocol;
        key.local_port = (__u16)sk->src_port;
        key.remote_port = bpf_ntohs((__u16)ctx->user_port);
        __builtin_memcpy(key.remote, address, 16);
    }

    /* The same process image calling again on the same socket (and flow): all is recorded already. */
    struct tc_socket* s = bpf_map_lookup_elem(&sockets, &cookie);
    if (s && image && s->image == image) {
        __u32 latest = s->holders[0].tgid;
#pragma unroll
        for (__u32 i = 1; i < TC_HOLDERS; ++i)
            if (i == s->caller) latest = s->holders[i].tgid;
        if (latest == tgid) {
            if (!flow) return;
            struct tc_flow* f = bpf_map_lookup_elem(&flows, &key);
            if (f && f->cookie == cookie && f->image == image && f->holders[0].tgid == tgid) return;
        }
    }

    struct tc_process caller = {};
    if (!current_process(&caller)) return;
    s = note_caller(cookie, &caller, image);
    if (flow) note_flow(&key, cookie, &caller, s, image);
}

SEC("cgroup/connect4")
int tc_connect4(struct bpf_sock_addr* ctx)
{
    __u8 address[16];
    mapped_ipv4(address, ctx->user_ip4);
    on_call(ctx, address);
    return 1;
}

SEC("cgroup/sendmsg4")
int tc_sendmsg4(struct bpf_sock_addr* ctx)
{
    __u8 address[16];
    mapped_ipv4(address, ctx->user_ip4);
    on_call(ctx, address);
    return 1;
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
    on_call(ctx, address);
    return 1;
}

SEC("cgroup/sendmsg6")
int tc_sendmsg6(struct bpf_sock_addr* ctx)
{
    __u8 address[16];
    ipv6_of(ctx, address);
    on_call(ctx, address);
    return 1;
}

/* TCP: the local port is chosen in connect(), after the connect hook; this runs right before the SYN leaves. */
SEC("sockops")
int tc_sockops(struct bpf_sock_ops* ops)
{
    if (ops->op != BPF_SOCK_OPS_TCP_CONNECT_CB) return 1;
    __u64 cookie = bpf_get_socket_cookie(ops);
    struct tc_socket* s = bpf_map_lookup_elem(&sockets, &cookie);
    if (!s) return 1; /* another namespace's, or made before the filter */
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
