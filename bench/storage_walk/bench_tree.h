#pragma once

// The generated tree every storage_walk benchmark measures, made once per run in a temporary folder and removed at
// exit, and a minimal walk (getdents64 + fstatat, one thread) that gives the reference byte figures and the
// kernel's own cost per entry.

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>
#include <memory>

namespace bench {

bool smoke();

struct TreeFigures {
    qint64 fileBytes = 0;       // blocks x 512 of every entry that is neither a folder nor a link, hard links once
    qint64 everyFileBytes = 0;  // the same with every hard link counted each time it is met (regular files only)
    qint64 linkBytes = 0;       // blocks of the symbolic links
    qint64 folderBytes = 0;     // blocks of the folders themselves, the root included
    qint64 entries = 0;
};

struct Tree {
    std::unique_ptr<QTemporaryDir> dir;
    QString root;
    QStringList subtrees;  // the top-level folders, for the folder measuring
    qint64 files = 0;
    qint64 folders = 0;
};

// 20 subtrees x 25 x 20 folders of 20 files (200,000 files, 10,000 folders; a small tree with TC_BENCH_SMOKE=1):
// names with blanks, non-ASCII and leading dots, ".app" folders, written, empty, sparse and preallocated files,
// one file in 40 a hard link to an earlier one, a chain 64 folders deep in every subtree and links that must not
// be followed.
const Tree& tree();

// A deep tree: 100 top folders, each a chain 30 folders deep with a side folder of 100 files at every level
// (300,000 files in 6,100 folders, 31 levels; a small one with TC_BENCH_SMOKE=1). Made once per run.
const Tree& deepTree();

// The minimal walk over root: the reference figures.
TreeFigures minimalWalk(const QString& root);

}  // namespace bench
