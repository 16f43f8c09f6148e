#include "bench_tree.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace bench {
namespace {

void makeFile(const QByteArray& path, int kind)
{
    const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    if (kind == 0) {
        static const QByteArray block(4096, 'w');
        (void)!::write(fd, block.constData(), block.size());
    } else if (kind == 1) {
        (void)!::ftruncate(fd, 1 << 20);  // sparse: no blocks
    } else if (kind == 2) {
        (void)!::posix_fallocate(fd, 0, 64 * 1024);  // preallocated, never written
    }
    ::close(fd);
}

struct LinuxDirent64 {
    ino64_t d_ino;
    off64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[];
};

void walkFolder(int fd, TreeFigures& f, std::set<std::pair<dev_t, ino_t>>& seen, std::vector<char>& buffer)
{
    std::vector<std::pair<std::string, bool>> names;
    for (;;) {
        const long n = ::syscall(SYS_getdents64, fd, buffer.data(), buffer.size());
        if (n <= 0) break;
        for (long off = 0; off < n;) {
            const auto* d = reinterpret_cast<const LinuxDirent64*>(buffer.data() + off);
            off += d->d_reclen;
            const std::string name = d->d_name;
            if (name == "." || name == "..") continue;
            names.emplace_back(name, d->d_type == DT_DIR);
        }
    }
    for (const auto& [name, isDir] : names) {
        struct stat st {};
        if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        ++f.entries;
        if (S_ISDIR(st.st_mode)) {
            f.folderBytes += st.st_blocks * 512;
            const int child = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child < 0) continue;
            walkFolder(child, f, seen, buffer);
            ::close(child);
        } else if (S_ISLNK(st.st_mode)) {
            f.linkBytes += st.st_blocks * 512;
        } else {
            if (S_ISREG(st.st_mode)) f.everyFileBytes += st.st_blocks * 512;
            if (st.st_nlink > 1 && !seen.insert({st.st_dev, st.st_ino}).second) continue;
            f.fileBytes += st.st_blocks * 512;
        }
    }
}

Tree generate()
{
    const bool small = smoke();
    const int tops = small ? 3 : 20, mids = small ? 3 : 25, leaves = small ? 4 : 20, files = small ? 5 : 20;
    Tree t;
    t.dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/tc-storage-walk-XXXXXX");
    t.root = t.dir->path() + "/tree";
    QDir().mkpath(t.root);
    int counter = 0;
    QByteArray lastFile;
    for (int a = 0; a < tops; ++a) {
        const QString top = t.root + QStringLiteral("/top %1").arg(a);
        t.subtrees.append(top);
        for (int b = 0; b < mids; ++b) {
            const QString mid = top + (b % 7 == 0   ? QStringLiteral("/.hidden %1").arg(b)
                                       : b % 5 == 0 ? QString::fromUtf8("/m\u00e9lange %1.app").arg(b)
                                                    : QStringLiteral("/mid%1").arg(b));
            for (int c = 0; c < leaves; ++c) {
                const QString leaf = mid + QStringLiteral("/leaf %1").arg(c);
                QDir().mkpath(leaf);
                ++t.folders;
                const QByteArray base = QFile::encodeName(leaf);
                for (int f = 0; f < files; ++f, ++counter) {
                    const QByteArray path = base + "/f" + QByteArray::number(f);
                    if (counter % 40 == 39 && !lastFile.isEmpty()) {
                        (void)!::link(lastFile.constData(), path.constData());
                    } else {
                        const int kind = counter % 10 == 0 ? 0 : counter % 10 < 4 ? 1 : counter % 10 == 4 ? 2 : 3;
                        makeFile(path, kind);
                        if (kind == 0) lastFile = path;
                    }
                    ++t.files;
                }
            }
        }
        QString chain = top + "/chain";
        for (int d = 0; d < (small ? 8 : 64); ++d) {
            chain += QStringLiteral("/d%1").arg(d);
            QDir().mkpath(chain);
            makeFile(QFile::encodeName(chain + "/c"), 0);
            ++t.files;
        }
        (void)!::symlink(QFile::encodeName(t.root).constData(), QFile::encodeName(top + "/to-root").constData());
        (void)!::symlink("mid1", QFile::encodeName(top + "/to-mid").constData());
    }
    for (int i = 0; i < 3 && i < tops; ++i) {
        const QByteArray big = QFile::encodeName(t.subtrees[i] + "/big.bin");
        const int fd = ::open(big.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd >= 0) {
            (void)!::posix_fallocate(fd, 0, (small ? 1LL : 150LL) << 20);
            ::close(fd);
        }
        ++t.files;
    }
    return t;
}

Tree generateDeep()
{
    const bool small = smoke();
    const int tops = small ? 3 : 100, levels = small ? 5 : 30, files = small ? 10 : 100;
    Tree t;
    t.dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/tc-storage-deep-XXXXXX");
    t.root = t.dir->path() + "/deep";
    QDir().mkpath(t.root);
    for (int a = 0; a < tops; ++a) {
        QByteArray chain = QFile::encodeName(t.root + QStringLiteral("/project %1").arg(a));
        ::mkdir(chain.constData(), 0755);
        t.subtrees.append(QFile::decodeName(chain));
        for (int level = 0; level < levels; ++level) {
            const QByteArray side = chain + "/src" + QByteArray::number(level);
            ::mkdir(side.constData(), 0755);
            ++t.folders;
            for (int f = 0; f < files; ++f, ++t.files)
                makeFile(side + "/file" + QByteArray::number(f) + ".c", f % 10 == 0 ? 0 : 3);
            chain += "/level" + QByteArray::number(level);
            ::mkdir(chain.constData(), 0755);
            ++t.folders;
        }
    }
    return t;
}

}  // namespace

bool smoke()
{
    const char* v = std::getenv("TC_BENCH_SMOKE");
    return v && *v && *v != '0';
}

const Tree& tree()
{
    static const Tree t = generate();
    return t;
}

const Tree& deepTree()
{
    static const Tree t = generateDeep();
    return t;
}

TreeFigures minimalWalk(const QString& root)
{
    TreeFigures f;
    std::set<std::pair<dev_t, ino_t>> seen;
    std::vector<char> buffer(64 * 1024);
    const int fd = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return f;
    struct stat st {};
    if (::fstat(fd, &st) == 0) f.folderBytes += st.st_blocks * 512;
    walkFolder(fd, f, seen, buffer);
    ::close(fd);
    return f;
}

}  // namespace bench
