#!/usr/bin/env python3
"""Writes the duplicate-finder benchmark tree: at least 200,000 files below ROOT, from a fixed seed.

    make_dup_tree.py ROOT [FILES] [LARGE_MB]

Mix: files of unique sizes; many files of one shared size with different contents; files equal in their
first and last 64 KiB but not in the middle; duplicate sets of two to four copies; and two pairs of large
duplicates (LARGE_MB each, 100 by default). No hard links, hidden items, excluded folder names, package
extensions or files under 1,024 bytes, so every tool must report the same groups.
"""
import os
import random
import sys

root = sys.argv[1]
total = int(sys.argv[2]) if len(sys.argv) > 2 else 200_000
large_mb = int(sys.argv[3]) if len(sys.argv) > 3 else 100
rng = random.Random(20261216)
per_folder = 500
count = 0


def path_for(n):
    folder = os.path.join(root, "d%03d" % (n // (per_folder * 40)), "s%03d" % ((n // per_folder) % 40))
    os.makedirs(folder, exist_ok=True)
    return os.path.join(folder, "f%06d.dat" % n)


def put(data):
    global count
    with open(path_for(count), "wb") as f:
        f.write(data)
    count += 1


# Two pairs of large duplicates, written in 1 MiB pieces.
for pair in range(2):
    piece = rng.randbytes(1 << 20)
    paths = [path_for(count), path_for(count + 1)]
    count += 2
    for p in paths:
        with open(p, "wb") as f:
            for i in range(large_mb):
                f.write(piece[i % 997:] + piece[: i % 997])

shared_size = 8192
while count < total:
    kind = rng.random()
    if kind < 0.45:  # a size of its own (mostly), random content
        put(rng.randbytes(rng.randint(1024, 16384)))
    elif kind < 0.70:  # one shared size, different contents
        put(rng.randbytes(shared_size))
    elif kind < 0.75:  # equal head and tail, different middle
        head, tail = rng.randbytes(65536), rng.randbytes(65536)
        for _ in range(2):
            if count < total:
                put(head + rng.randbytes(4096) + tail)
    else:  # a duplicate set of two to four copies
        data = rng.randbytes(rng.randint(1024, 65536))
        for _ in range(rng.randint(2, 4)):
            if count < total:
                put(data)

print("%d files below %s" % (count, root))
