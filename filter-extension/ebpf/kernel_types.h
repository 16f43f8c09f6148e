#ifndef TC_KERNEL_TYPES_H
#define TC_KERNEL_TYPES_H

/* The few kernel structures the kernel part of the filter reads, with only the members it reads. Every access
 * is relocated when the program is loaded (compile once, run everywhere): libbpf finds each member by name in the
 * running kernel's own type information (/sys/kernel/btf/vmlinux) and patches its offset, so these declarations
 * say which members are read, not where they are. Kept here rather than generated from the build machine's
 * kernel: the build then does not depend on which kernel (if any) the build machine runs. */

#pragma clang attribute push(__attribute__((preserve_access_index)), apply_to = record)

struct qstr {
    const unsigned char* name;
};

struct dentry {
    struct qstr d_name;
};

struct super_block {
    __u32 s_dev;
};

struct inode {
    unsigned long i_ino;
    struct super_block* i_sb;
};

struct path {
    struct dentry* dentry;
};

struct file {
    struct path f_path;
    struct inode* f_inode;
};

struct mm_struct {
    struct file* exe_file;
};

struct task_struct {
    int tgid;
    __u64 start_boottime;
    struct task_struct* group_leader;
    struct mm_struct* mm;
};

struct socket {
    int state;
};

/* A socket and its inode, allocated together. */
struct socket_alloc {
    struct socket socket;
    struct inode vfs_inode;
};

struct sock {
    struct socket* sk_socket;
};

#pragma clang attribute pop

#endif
