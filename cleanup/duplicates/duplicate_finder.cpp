#include "cleanup/duplicates/duplicate_finder.h"

#include "cleanup/engine/scan_gate.h"
#include "core/format.h"
#include "core/logger.h"
#include "core/trash_texts.h"
#include "platform/off_main.h"
#include "platform/paths.h"
#include "platform/path_safety.h"
#include "platform/path_text.h"
#include "platform/trash.h"
#include "platform/unique_fd.h"
#include "storage/growth/growth_cleanup.h"
#include "storage/tree_walker.h"

#include <QFile>

#include <openssl/evp.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <map>
#include <sys/sysmacros.h>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace tc {

namespace {

using Digest = std::array<unsigned char, 32>;

QString hexOf(const Digest& d)
{
    static const char* digits = "0123456789abcdef";
    QString out(64, QLatin1Char('0'));
    for (size_t i = 0; i < d.size(); ++i) {
        out[int(2 * i)] = QLatin1Char(digits[d[i] >> 4]);
        out[int(2 * i + 1)] = QLatin1Char(digits[d[i] & 0xF]);
    }
    return out;
}

Digest sha256(const unsigned char* data, size_t len)
{
    Digest d{};
    unsigned int outLen = 0;
    EVP_Digest(data, len, d.data(), &outLen, EVP_sha256(), nullptr);
    return d;
}

ScannedFileState stateOf(const struct stat& st)
{
    return ScannedFileState{quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size),
                            qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                            qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
}

// Opens the entry `name` of dirFd (AT_FDCWD: a path) for reading its content: never following a link, never
// waiting (a FIFO would wait for a writer), and only when fstat says it is a regular file. -1 otherwise.
int openRegularAt(int dirFd, const char* name, struct stat* st)
{
    const int fd = ::openat(dirFd, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return -1;
    if (::fstat(fd, st) != 0 || !S_ISREG(st->st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Reads up to `len` bytes at `offset`, retrying short reads; the number read, -1 on an error.
ssize_t preadFully(int fd, unsigned char* buf, size_t len, off_t offset)
{
    size_t done = 0;
    while (done < len) {
        const ssize_t n = ::pread(fd, buf + done, len - done, offset + off_t(done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return done > 0 ? ssize_t(done) : -1;
        }
        if (n == 0) break;
        done += size_t(n);
    }
    return ssize_t(done);
}

struct RawSignature {
    Digest head;
    Digest tail;
    bool wholeFile = false;  // the head read met the end of the file at the recorded size: head = whole content
    ScannedFileState state;  // of the file that was read
};

// Opens the regular file at the absolute byte path `path` for reading (see openRegularAt). A path too long for one
// call (past PATH_MAX) is opened by its folder, reached from "/" one name at a time without following a link, and
// its name, so depth never drops a file.
int openRegularPath(const char* path, struct stat* st)
{
    const int fd = openRegularAt(AT_FDCWD, path, st);
    if (fd >= 0 || errno != ENAMETOOLONG) return fd;
    const std::optional<TrashTarget> target = trashTargetOf(QByteArray(path));
    if (!target) return -1;
    const UniqueFd folder = openFolderBeneath("/", target->parent);
    return folder.get() < 0 ? -1 : openRegularAt(folder.get(), target->name.constData(), st);
}

std::optional<RawSignature> rawSignature(const char* path, qint64 recordedSize, std::vector<unsigned char>& buf)
{
    struct stat st {};
    UniqueFd f(openRegularPath(path, &st));
    if (f.get() < 0 || qint64(st.st_size) != recordedSize) return std::nullopt;
    const size_t chunk = size_t(DuplicateFinder::signatureChunkSize);
    buf.resize(chunk);
    const ssize_t n = preadFully(f.get(), buf.data(), chunk, 0);
    if (n <= 0) return std::nullopt;
    RawSignature s;
    s.state = stateOf(st);
    s.head = sha256(buf.data(), size_t(n));
    s.tail = s.head;
    s.wholeFile = recordedSize < DuplicateFinder::signatureChunkSize && n == recordedSize;
    if (recordedSize > 2 * DuplicateFinder::signatureChunkSize) {
        const ssize_t t =
            preadFully(f.get(), buf.data(), chunk, off_t(recordedSize - DuplicateFinder::signatureChunkSize));
        if (t > 0) s.tail = sha256(buf.data(), size_t(t));
    }
    // The head stands for the whole content only when nothing wrote to the file while it was read.
    struct stat after {};
    if (s.wholeFile && (::fstat(f.get(), &after) != 0 || !(stateOf(after) == s.state))) s.wholeFile = false;
    return s;
}

struct RawHash {
    Digest digest;
    ScannedFileState state;  // of the file that was read, unchanged from the first read to the last
};

// The SHA-256 of the open regular file fd (whose fstat is `st`), none when it cannot be read, `stop` answers true,
// or the file changed while it was read.
std::optional<RawHash> hashOpenFile(int fd, const struct stat& st, std::vector<unsigned char>& buf, EVP_MD_CTX* ctx,
                                    const std::function<bool()>& stop)
{
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    buf.resize(size_t(DuplicateFinder::fullHashChunkSize));
    if (EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) != 1) return std::nullopt;
    for (;;) {
        const ssize_t n = ::read(fd, buf.data(), buf.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (n == 0) break;
        EVP_DigestUpdate(ctx, buf.data(), size_t(n));
        if (stop && stop()) return std::nullopt;
    }
    RawHash h{};
    unsigned int outLen = 0;
    EVP_DigestFinal_ex(ctx, h.digest.data(), &outLen);
    struct stat after {};
    h.state = stateOf(st);
    if (::fstat(fd, &after) != 0 || !(stateOf(after) == h.state)) return std::nullopt;  // written to meanwhile
    return h;
}

std::optional<RawHash> rawFullHash(const char* path, std::vector<unsigned char>& buf, EVP_MD_CTX* ctx,
                                   const std::function<bool()>& stop)
{
    struct stat st {};
    UniqueFd f(openRegularPath(path, &st));
    if (f.get() < 0) return std::nullopt;
    return hashOpenFile(f.get(), st, buf, ctx, stop);
}

// Runs fn(index, worker) for every index below count on `workers` threads (the calling one included).
template <class F> void parallelFor(size_t count, int workers, F&& fn)
{
    if (count == 0) return;
    const int n = int(std::min<size_t>(size_t(std::max(workers, 1)), count));
    std::atomic<size_t> next{0};
    auto loop = [&](int worker) {
        for (size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) fn(i, worker);
    };
    std::vector<std::thread> threads;
    threads.reserve(size_t(n - 1));
    for (int w = 1; w < n; ++w) threads.emplace_back(loop, w);
    loop(0);
    for (auto& t : threads) t.join();
}

struct Candidate {
    size_t pathOffset;
    uint32_t pathLength;
    uint32_t nameStart;  // within the path
    qint64 size;
    qint64 mtimeMs;
    bool hasDate;
    DuplicateFileType type;
    quint64 device;
    quint64 inode;
};

struct Identity {
    quint64 device;
    quint64 inode;
    bool operator==(const Identity&) const = default;
};

struct IdentityHash {
    size_t operator()(const Identity& i) const noexcept { return std::hash<quint64>()(i.inode * 1000003u ^ i.device); }
};

// Candidates of one scan: paths (bytes) in one arena, records in found order, indexes by size in first-seen order.
struct CandidateSet {
    std::string arena;
    std::vector<Candidate> items;
    std::unordered_map<qint64, std::vector<uint32_t>> bySize;
    std::vector<qint64> sizeOrder;

    const char* path(const Candidate& c) const { return arena.data() + c.pathOffset; }
    QString qpath(const Candidate& c) const { return pathText(std::string_view(path(c), c.pathLength)); }
    QString qname(const Candidate& c) const
    {
        return pathText(std::string_view(path(c) + c.nameStart, c.pathLength - c.nameStart));
    }
};

// Keeps the first path of every file in each list (paths of one device and inode name one file: hard links, a
// bind mount, a folder reached twice). Returns how many paths were dropped.
size_t dropRepeatedFiles(const std::vector<Candidate>& items, std::vector<uint32_t>& list)
{
    if (list.size() < 2) return 0;
    std::unordered_set<Identity, IdentityHash> seen;
    const size_t before = list.size();
    std::erase_if(list, [&](uint32_t i) { return !seen.insert({items[i].device, items[i].inode}).second; });
    return before - list.size();
}

// The folders never walked: version-control data, the freedesktop Trash (".Trash", ".Trash-<uid>" on other
// volumes), caches and build output that tools make again. The walk skips every hidden entry anyway; the list
// also stops a start folder inside one of them. A folder the user names for themselves is never in it.
constexpr std::array<std::string_view, 7> kSkippedFolderNames{".git",        ".cache", ".Trash", "node_modules",
                                                              "__pycache__", ".venv",  ".npm"};

bool isExcludedName(std::string_view name)
{
    if (name.starts_with(".Trash-")) return true;
    return std::find(kSkippedFolderNames.begin(), kSkippedFolderNames.end(), name) != kSkippedFolderNames.end();
}

// True when the folder `name` in `parentFd` holds a cache directory tag (CACHEDIR.TAG with its signature), as
// Cargo's target folders and many tools' caches do.
bool isTaggedCache(int parentFd, const char* name)
{
    static constexpr std::string_view kSignature = "Signature: 8a477f597d28d172789f06886806bc55";
    const std::string tag = std::string(name) + "/CACHEDIR.TAG";
    const int fd = ::openat(parentFd, tag.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    char buf[kSignature.size()];
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const ssize_t n = regular ? ::read(fd, buf, sizeof buf) : -1;
    ::close(fd);
    return n == ssize_t(sizeof buf) && std::string_view(buf, sizeof buf) == kSignature;
}

// A start folder inside the user's freedesktop Trash ($XDG_DATA_HOME/Trash, by default ~/.local/share/Trash).
bool isInsideUserTrash(const QByteArray& root)
{
    const QByteArray trash = pathBytes(Paths::system().dataHome() + QStringLiteral("/Trash"));
    return root == trash || root.startsWith(trash + '/');
}

bool rootIsExcluded(const QByteArray& root)
{
    if (isInsideUserTrash(root)) return true;
    for (const QByteArray& part : root.split('/'))
        if (isExcludedName(std::string_view(part.constData(), size_t(part.size())))) return true;
    return false;
}

bool isInsideOrEqual(const QByteArray& path, const QByteArray& folder)
{
    if (folder == "/") return true;
    return path == folder || (path.startsWith(folder) && path.at(folder.size()) == '/');
}

// The start folders as they are walked: each resolved to its real path (links on the way followed, so two
// spellings of one folder meet), a missing one or one under an excluded name left out, and one inside (or equal
// to) another walked as part of that one, at the place of the first of them.
std::vector<QByteArray> walkRoots(const QStringList& roots)
{
    std::vector<QByteArray> out;
    for (const QString& root : roots) {
        const QByteArray given = pathBytes(root);
        if (given.isEmpty() || rootIsExcluded(given)) continue;
        char* resolved = ::realpath(given.constData(), nullptr);
        if (!resolved) continue;
        const QByteArray real(resolved);
        ::free(resolved);
        if (rootIsExcluded(real)) continue;
        if (std::any_of(out.begin(), out.end(), [&](const QByteArray& kept) { return isInsideOrEqual(real, kept); }))
            continue;
        const auto inside =
            std::find_if(out.begin(), out.end(), [&](const QByteArray& kept) { return isInsideOrEqual(kept, real); });
        if (inside == out.end()) {
            out.push_back(real);
            continue;
        }
        *inside = real;
        out.erase(std::remove_if(std::next(inside), out.end(),
                                 [&](const QByteArray& kept) { return isInsideOrEqual(kept, real); }),
                  out.end());
    }
    return out;
}

}  // namespace

const QStringList& DuplicateFinder::excludedDirectoryNames()
{
    static const QStringList& names = *new QStringList([] {
        QStringList out;
        for (std::string_view n : kSkippedFolderNames) out << QString::fromLatin1(n.data(), qsizetype(n.size()));
        return out;
    }());
    return names;
}

DuplicateFinder::DuplicateFinder(TesmirLogger& logger, TrashMover& trash, int hashWorkers)
    : gate_(std::make_shared<ScanGate>(QStringLiteral("com.tesmircontrol.duplicatefinder"))), logger_(logger),
      trash_(trash), hashWorkers_(std::max(1, hashWorkers))
{}

DuplicateFinder::~DuplicateFinder() = default;

DuplicateFinder& DuplicateFinder::shared()
{
    static SystemTrash trash;
    static DuplicateFinder* finder = new DuplicateFinder(TesmirLogger::shared(), trash);
    return *finder;
}

int DuplicateFinder::defaultHashWorkers()
{
    const unsigned hw = std::thread::hardware_concurrency();
    return int(std::clamp(hw, 1u, 4u));
}

bool DuplicateFinder::tryBeginScan() { return gate_->tryBegin(); }

void DuplicateFinder::endScan() { gate_->end(); }

void DuplicateFinder::cancel() { gate_->cancel(); }

bool DuplicateFinder::isScanning() const { return gate_->isScanning(); }

Task<std::optional<DuplicateScanResult>> DuplicateFinder::tryScan(DuplicateScanMode mode, QStringList roots,
                                                                  Progress progress, QStringList ignoredFolders)
{
    return ScanGate::run(gate_, QoS::userInitiated, [this, mode, roots, progress, ignoredFolders] {
        return findDuplicates(mode, roots, progress, ignoredFolders);
    });
}

Task<DuplicateScanResult> DuplicateFinder::scan(DuplicateScanMode mode, QStringList roots, Progress progress,
                                                QStringList ignoredFolders)
{
    Task<std::optional<DuplicateScanResult>> inner =
        tryScan(mode, std::move(roots), std::move(progress), std::move(ignoredFolders));
    std::optional<DuplicateScanResult> result = co_await inner;
    if (!result) co_return DuplicateScanResult::empty();
    co_return std::move(*result);
}

std::optional<FileSignature> DuplicateFinder::signature(const QString& path, qint64 recordedSize)
{
    std::vector<unsigned char> buf;
    const QByteArray p = pathBytes(path);
    const auto raw = rawSignature(p.constData(), recordedSize, buf);
    if (!raw) return std::nullopt;
    return FileSignature{recordedSize, hexOf(raw->head), hexOf(raw->tail)};
}

std::optional<QString> DuplicateFinder::fullHash(const QString& path, const std::function<bool()>& stop)
{
    std::vector<unsigned char> buf;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    const QByteArray p = pathBytes(path);
    const auto d = rawFullHash(p.constData(), buf, ctx, stop);
    EVP_MD_CTX_free(ctx);
    if (!d) return std::nullopt;
    return hexOf(d->digest);
}

DuplicateScanResult DuplicateFinder::findDuplicates(DuplicateScanMode mode, const QStringList& rootsIn,
                                                    const Progress& progress, const QStringList& ignoredFolders)
{
    const auto start = std::chrono::steady_clock::now();
    const std::atomic<bool>& cancelled = gate_->cancelled();
    const QStringList roots = rootsIn.isEmpty() ? duplicateScanRoots(mode) : rootsIn;
    logger_.info(LogCategory::scan, QStringLiteral("Starting duplicate scan"),
                 LogMetadata{{QStringLiteral("mode"), mode == DuplicateScanMode::full ? QStringLiteral("Full Scan")
                                                                                      : QStringLiteral("Quick Scan")}});

    // The profile's ignored folder names (lower case), and the user folders that are walked whatever they are named.
    std::unordered_set<std::string> ignored;
    for (const QString& name : ignoredFolders)
        if (!name.isEmpty()) ignored.insert(name.toLower().toStdString());
    std::unordered_set<std::string> userFolders;
    if (!ignored.empty()) {
        for (const QString& folder : duplicateScanRoots(DuplicateScanMode::quick)) {
            char* real = ::realpath(pathBytes(folder).constData(), nullptr);
            if (!real) continue;
            userFolders.insert(real);
            ::free(real);
        }
    }

    // Candidate walk: names are judged before any stat; one statx per possible candidate.
    CandidateSet set;
    qint64 foldersSkipped = 0;
    const auto folderSkipped = [&foldersSkipped](const QString&) { ++foldersSkipped; };
    for (const QByteArray& root : walkRoots(roots)) {
        if (cancelled.load(std::memory_order_relaxed)) break;
        const std::string rootPath = root.toStdString();
        std::vector<std::string> dirs{rootPath == "/" ? std::string() : rootPath};
        walkTree(
            pathText(root),
            [&](const WalkItem& item) {
                if (cancelled.load(std::memory_order_relaxed)) return WalkControl::stop;
                const std::string_view name(item.name);
                if (name.empty() || name.front() == '.') return WalkControl::skipChildren;
                if (isExcludedName(name)) return WalkControl::skipChildren;
                if (item.type == DirEntryType::directory) {
                    if (isTaggedCache(item.parentFd, item.name)) return WalkControl::skipChildren;
                    std::string path = dirs[size_t(item.depth - 1)] + "/" + std::string(name);
                    if (!ignored.empty() &&
                        ignored.contains(
                            QString::fromUtf8(name.data(), qsizetype(name.size())).toLower().toStdString()) &&
                        !userFolders.contains(path))
                        return WalkControl::skipChildren;
                    if (dirs.size() <= size_t(item.depth)) dirs.resize(size_t(item.depth) + 1);
                    dirs[size_t(item.depth)] = std::move(path);
                    return WalkControl::proceed;
                }
                const std::string& parent = dirs[size_t(item.depth - 1)];
                if (item.type != DirEntryType::regularFile) return WalkControl::proceed;
                struct statx stx {};
                if (::statx(item.parentFd, item.name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                            STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_NLINK | STATX_INO, &stx) != 0)
                    return WalkControl::proceed;
                if (!S_ISREG(stx.stx_mode) || !(stx.stx_mask & STATX_SIZE)) return WalkControl::proceed;
                const qint64 size = qint64(stx.stx_size);
                if (size < minFileSize) return WalkControl::proceed;
                const DuplicateFileType type =
                    stx.stx_nlink > 1 ? DuplicateFileType::hardlink : DuplicateFileType::regular;
                Candidate c{};
                c.device = quint64(makedev(stx.stx_dev_major, stx.stx_dev_minor));
                c.inode = quint64(stx.stx_ino);
                c.pathOffset = set.arena.size();
                set.arena += parent;
                set.arena += '/';
                c.nameStart = uint32_t(set.arena.size() - c.pathOffset);
                set.arena += name;
                c.pathLength = uint32_t(set.arena.size() - c.pathOffset);
                set.arena += '\0';
                c.size = size;
                c.hasDate = (stx.stx_mask & STATX_MTIME) != 0;
                c.mtimeMs = qint64(stx.stx_mtime.tv_sec) * 1000 + qint64(stx.stx_mtime.tv_nsec / 1000000);
                c.type = type;
                auto [it, inserted] = set.bySize.try_emplace(size);
                if (inserted) set.sizeOrder.push_back(size);
                it->second.push_back(uint32_t(set.items.size()));
                set.items.push_back(c);
                return WalkControl::proceed;
            },
            folderSkipped);
    }
    // Every file counts once, under the first path it was found by.
    size_t repeated = 0;
    for (auto& [size, list] : set.bySize) repeated += dropRepeatedFiles(set.items, list);
    const qint64 total = qint64(set.items.size() - repeated);
    logger_.debug(LogCategory::scan, QStringLiteral("Found candidate files"),
                  LogMetadata{{QStringLiteral("count"), QString::number(total)}});
    if (cancelled.load() || total == 0) return DuplicateScanResult::empty();

    std::vector<uint32_t> toFingerprint;
    qint64 sizeGroups = 0;
    for (qint64 size : set.sizeOrder) {
        const auto& list = set.bySize[size];
        if (list.size() < 2) continue;
        ++sizeGroups;
        toFingerprint.insert(toFingerprint.end(), list.begin(), list.end());
    }
    logger_.debug(LogCategory::scan, QStringLiteral("Size groups with potential duplicates"),
                  LogMetadata{{QStringLiteral("count"), QString::number(sizeGroups)}});

    // Fingerprint pass: hashed in chunks by the workers, merged in found order.
    struct SigKey {
        qint64 size;
        Digest head, tail;
        bool operator==(const SigKey& o) const { return size == o.size && head == o.head && tail == o.tail; }
    };
    struct SigKeyHash {
        size_t operator()(const SigKey& k) const noexcept
        {
            size_t h;
            std::memcpy(&h, k.head.data(), sizeof h);
            size_t t;
            std::memcpy(&t, k.tail.data(), sizeof t);
            return h ^ (t * 31) ^ std::hash<qint64>()(k.size);
        }
    };
    std::unordered_map<SigKey, std::vector<uint32_t>, SigKeyHash> bySignature;
    std::vector<SigKey> signatureOrder;
    // Files shorter than one signature chunk were read whole by the fingerprint: their head hash is their full hash,
    // and the state of that read is theirs.
    std::vector<char> wholeInHead(set.items.size(), 0);
    std::vector<ScannedFileState> headState(set.items.size());
    std::vector<std::vector<unsigned char>> buffers(static_cast<size_t>(hashWorkers_));
    qint64 filesSkipped = 0;  // candidates that could not be opened or read
    qint64 processed = 0;
    qint64 lastPercent = -1;
    const qint64 divisor = std::max<qint64>(total, 1);
    const size_t chunk = std::max<size_t>(256, toFingerprint.size() / 100);
    for (size_t begin = 0; begin < toFingerprint.size() && !cancelled.load(); begin += chunk) {
        const size_t end = std::min(toFingerprint.size(), begin + chunk);
        std::vector<std::optional<RawSignature>> sigs(end - begin);
        std::vector<char> done(end - begin, 0);
        parallelFor(end - begin, hashWorkers_, [&](size_t i, int worker) {
            if (cancelled.load(std::memory_order_relaxed)) return;
            const Candidate& c = set.items[toFingerprint[begin + i]];
            sigs[i] = rawSignature(set.path(c), c.size, buffers[size_t(worker)]);
            done[i] = 1;
        });
        for (size_t i = 0; i < end - begin; ++i) {
            if (!done[i]) break;  // cancelled from here on
            const uint32_t idx = toFingerprint[begin + i];
            if (sigs[i]) {
                wholeInHead[idx] = sigs[i]->wholeFile ? 1 : 0;
                headState[idx] = sigs[i]->state;
                SigKey key{set.items[idx].size, sigs[i]->head, sigs[i]->tail};
                auto [it, inserted] = bySignature.try_emplace(key);
                if (inserted) signatureOrder.push_back(key);
                it->second.push_back(idx);
            } else {
                ++filesSkipped;
            }
            ++processed;
            const qint64 percent = processed * 100 / divisor;
            if (progress && percent != lastPercent) progress(processed, total);
            lastPercent = percent;
        }
    }

    std::vector<const std::vector<uint32_t>*> signatureGroups;
    std::vector<const SigKey*> signatureKeys;
    for (const SigKey& key : signatureOrder) {
        const auto& list = bySignature[key];
        if (list.size() < 2) continue;
        signatureGroups.push_back(&list);
        signatureKeys.push_back(&key);
    }
    logger_.debug(LogCategory::scan, QStringLiteral("Signature groups to verify"),
                  LogMetadata{{QStringLiteral("count"), QString::number(signatureGroups.size())}});

    // Full-hash pass: groups taken in batches, their files hashed by the workers, merged group by group.
    std::vector<EVP_MD_CTX*> contexts(static_cast<size_t>(hashWorkers_));
    for (auto& ctx : contexts) ctx = EVP_MD_CTX_new();
    const std::function<bool()> stop = [&cancelled] { return cancelled.load(std::memory_order_relaxed); };
    std::vector<DuplicateGroup> groups;
    size_t g = 0;
    while (g < signatureGroups.size() && !cancelled.load()) {
        size_t gEnd = g;
        std::vector<uint32_t> batch;
        std::vector<const Digest*> heads;
        while (gEnd < signatureGroups.size() && (batch.size() < 64 || gEnd == g)) {
            batch.insert(batch.end(), signatureGroups[gEnd]->begin(), signatureGroups[gEnd]->end());
            heads.insert(heads.end(), signatureGroups[gEnd]->size(), &signatureKeys[gEnd]->head);
            ++gEnd;
        }
        std::vector<std::optional<RawHash>> hashes(batch.size());
        parallelFor(batch.size(), hashWorkers_, [&](size_t i, int worker) {
            if (cancelled.load(std::memory_order_relaxed)) return;
            if (wholeInHead[batch[i]]) {
                hashes[i] = RawHash{*heads[i], headState[batch[i]]};
                return;
            }
            const Candidate& c = set.items[batch[i]];
            hashes[i] = rawFullHash(set.path(c), buffers[size_t(worker)], contexts[size_t(worker)], stop);
        });
        size_t at = 0;
        for (size_t k = g; k < gEnd; ++k) {
            const auto& members = *signatureGroups[k];
            const SigKey& key = *signatureKeys[k];
            const FileSignature sig{key.size, hexOf(key.head), hexOf(key.tail)};
            std::vector<Digest> hashOrder;
            std::map<Digest, std::vector<DuplicateFile>> byHash;
            // A path whose file was swapped between the walk and the read for one already read counts once too.
            std::unordered_set<Identity, IdentityHash> hashed;
            for (size_t m = 0; m < members.size(); ++m, ++at) {
                if (!hashes[at] && !cancelled.load()) ++filesSkipped;
                if (!hashes[at] || !hashed.insert({hashes[at]->state.device, hashes[at]->state.inode}).second) continue;
                const Candidate& c = set.items[members[m]];
                DuplicateFile f;
                f.path = set.qpath(c);
                f.id = f.path;
                f.name = set.qname(c);
                f.sizeBytes = c.size;
                if (c.hasDate) f.modifiedDate = QDateTime::fromMSecsSinceEpoch(c.mtimeMs, Qt::UTC);
                f.signature = sig;
                f.fileType = c.type;
                f.scanned = hashes[at]->state;
                auto [it, inserted] = byHash.try_emplace(hashes[at]->digest);
                if (inserted) hashOrder.push_back(hashes[at]->digest);
                it->second.push_back(std::move(f));
            }
            for (const Digest& d : hashOrder) {
                auto& files = byHash[d];
                if (files.size() < 2) continue;
                std::stable_sort(files.begin(), files.end(), [](const DuplicateFile& a, const DuplicateFile& b) {
                    const qint64 da =
                        a.modifiedDate ? a.modifiedDate->toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
                    const qint64 db =
                        b.modifiedDate ? b.modifiedDate->toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
                    return da > db;
                });
                DuplicateGroup group;
                group.fullHash = hexOf(d);
                group.id = group.fullHash + QLatin1Char('-') + QString::number(files.size());
                group.files = std::move(files);
                groups.push_back(std::move(group));
            }
        }
        g = gEnd;
    }
    for (auto* ctx : contexts) EVP_MD_CTX_free(ctx);

    std::stable_sort(groups.begin(), groups.end(), [](const DuplicateGroup& a, const DuplicateGroup& b) {
        return a.potentialSavings() > b.potentialSavings();
    });
    DuplicateScanResult result;
    for (const DuplicateGroup& group : groups) {
        for (const DuplicateFile& f : group.files) result.totalDuplicateSize += f.sizeBytes;
        result.potentialSavings += group.potentialSavings();
    }
    result.duration = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    logger_.info(LogCategory::scan, QStringLiteral("Duplicate scan completed"),
                 LogMetadata{{QStringLiteral("duration"), QString::asprintf("%.2f", result.duration)},
                             {QStringLiteral("groupCount"), QString::number(groups.size())},
                             {QStringLiteral("potentialSavings"), fmt::englishByteCount(result.potentialSavings)}});
    result.groups = std::move(groups);
    result.filesScanned = total;
    result.filesSkipped = filesSkipped;
    result.foldersSkipped = foldersSkipped;
    if (filesSkipped > 0 || foldersSkipped > 0)
        logger_.info(LogCategory::scan, QStringLiteral("Duplicate scan skipped what it could not read"),
                     LogMetadata{{QStringLiteral("files"), QString::number(filesSkipped)},
                                 {QStringLiteral("folders"), QString::number(foldersSkipped)}});
    result.scanDate = QDateTime::currentDateTimeUtc();
    result.mode = mode;
    return result;
}

namespace {

// One file of a group as it is now, examined relative to its open folder (never following a link at it).
struct Examined {
    std::shared_ptr<UniqueFd> folder;
    TrashTarget target;
    struct stat st {};
};

std::optional<Examined> examine(const QString& pathText, LoggedReason* error)
{
    const QByteArray path = pathBytes(pathText);
    auto target = trashTargetOf(path);
    if (!target) {
        *error = loggedReason("duplicates.refusal.pathUnnamed");
        return std::nullopt;
    }
    // The scan's paths are real paths (its roots resolved, no link followed below them): the folder is reached from
    // "/" one name at a time without following a link, so a folder swapped for a link is refused and a path of any
    // length is reached.
    auto folder = std::make_shared<UniqueFd>(openFolderBeneath("/", target->parent));
    Examined e{folder, std::move(*target), {}};
    if (folder->get() < 0 || ::fstatat(folder->get(), e.target.name.constData(), &e.st, AT_SYMLINK_NOFOLLOW) != 0) {
        *error = loggedReasonOfError(errno);
        return std::nullopt;
    }
    if (!S_ISREG(e.st.st_mode)) {
        *error = loggedReason("duplicates.refusal.changed");
        return std::nullopt;
    }
    return e;
}

// True when the examined file still holds the group's content: it is the very file that was hashed (same identity,
// size and times), or, when that cannot be told (a record read from a report) or anything differs, its content
// hashed now is the group's.
bool holdsGroupContent(const Examined& e, const DuplicateFile& f, const QString& fullHash)
{
    if (f.scanned && stateOf(e.st) == *f.scanned && f.scanned->size == f.sizeBytes) return true;
    struct stat st {};
    UniqueFd fd(openRegularAt(e.folder->get(), e.target.name.constData(), &st));
    if (fd.get() < 0 || st.st_dev != e.st.st_dev || st.st_ino != e.st.st_ino || qint64(st.st_size) != f.sizeBytes)
        return false;
    std::vector<unsigned char> buf;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    const auto hash = hashOpenFile(fd.get(), st, buf, ctx, {});
    EVP_MD_CTX_free(ctx);
    return hash && hexOf(hash->digest) == fullHash;
}

}  // namespace

TrashRunOutcome DuplicateFinder::trash(const std::vector<DuplicateFile>& files, const std::vector<DuplicateGroup>& groups,
                                       const TrashRunControl& control, const KeepPlaces& keepPlaces)
{
    // Each group's kept copy, checked once (on the first file of its group) and only when a file of it is asked for.
    struct Kept {
        std::optional<DuplicateFile> file;
        std::optional<std::optional<Identity>> checked;  // the kept file's identity, or none when it failed
    };
    std::unordered_map<QString, size_t> groupOf;
    for (size_t g = 0; g < groups.size(); ++g)
        for (const DuplicateFile& f : groups[g].files) groupOf.try_emplace(f.id, g);
    std::vector<Kept> kept(groups.size());

    TrashRunOutcome outcome;
    qint64 done = 0;
    for (const DuplicateFile& f : files) {
        if (control.cancelled && control.cancelled()) break;
        LoggedReason error;
        const auto found = groupOf.find(f.id);
        std::optional<Examined> here;
        if (found == groupOf.end()) {
            error = loggedReason("duplicates.refusal.notInGroup");
        } else {
            const DuplicateGroup& group = groups[found->second];
            Kept& keep = kept[found->second];
            if (!keep.checked) {
                keep.file = group.suggestedKeep(keepPlaces);
                LoggedReason keepError;
                const auto keepHere = keep.file ? examine(keep.file->path, &keepError) : std::nullopt;
                if (keepHere && holdsGroupContent(*keepHere, *keep.file, group.fullHash))
                    keep.checked =
                        std::optional<Identity>(Identity{quint64(keepHere->st.st_dev), quint64(keepHere->st.st_ino)});
                else
                    keep.checked = std::optional<Identity>();
            }
            if (keep.file && keep.file->id == f.id)
                error = loggedReason("duplicates.refusal.keepNeverMoved");
            else if (!*keep.checked)
                error = loggedReason("duplicates.refusal.keepChanged");
            else if ((here = examine(f.path, &error))) {
                if (Identity{quint64(here->st.st_dev), quint64(here->st.st_ino)} == **keep.checked)
                    error = loggedReason("duplicates.refusal.keepItself");
                else if (!holdsGroupContent(*here, f, group.fullHash))
                    error = loggedReason("duplicates.refusal.changed");
                else {
                    TrashOptions options;
                    options.expected = FileIdentity{quint64(here->st.st_dev), quint64(here->st.st_ino), std::nullopt};
                    options.deferDurability = true;
                    options.cancelled = control.cancelled;
                    const TrashMove move =
                        trash_.move(here->folder->get(), here->target.parent, here->target.name, options);
                    if (!move) error = loggedReason(move);
                }
            }
        }
        if (error.isEmpty()) {
            ++outcome.moved;
            logger_.info(LogCategory::scan, QStringLiteral("Trashed duplicate"),
                         LogMetadata{{QStringLiteral("path"), f.path}});
        } else {
            outcome.failed.push_back({f.path, error.shown});
            logger_.error(LogCategory::scan, QStringLiteral("Failed to trash duplicate"), std::nullopt,
                          LogMetadata{{QStringLiteral("path"), f.path}, {QStringLiteral("error"), error.logged}});
        }
        if (control.progress) control.progress(++done, qint64(files.size()));
    }
    trash_.makeDurable();
    return outcome;
}

}  // namespace tc
