#include "telemetry/linux/process_table.h"

#include "platform/path_text.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <unordered_map>

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tc {

QString ProcEntry::displayName() const
{
    if (exePath && !exePath->isEmpty()) return exePath->section(QLatin1Char('/'), -1);
    return comm;
}

const ProcEntry* ProcessTable::find(qint32 pid) const
{
    auto it = std::lower_bound(processes.begin(), processes.end(), pid,
                               [](const ProcEntry& e, qint32 p) { return e.pid < p; });
    if (it == processes.end() || it->pid != pid) return nullptr;
    return &*it;
}

namespace {

// PF_KTHREAD in the flags of a stat line: a kernel thread, which has no executable, an empty command line and the
// root control group.
constexpr quint64 kKernelThreadFlag = 0x00200000;
// The kernel's thread starter, the parent of every kernel thread.
constexpr qint32 kKthreadd = 2;

struct StatFields {
    qint32 pid = 0;
    qint32 parentPid = 0;
    const char* comm = nullptr;
    std::size_t commLength = 0;
    quint64 flags = 0;
    quint64 userTicks = 0;
    quint64 systemTicks = 0;
    quint64 startTicks = 0;
    qint64 residentPages = 0;
};

// Whether the stat line is kthreadd's own: pid 2 named so (in a container pid 2 may be any process).
bool isKthreadd(const StatFields& fields)
{
    return fields.pid == kKthreadd && std::string_view(fields.comm, fields.commLength) == "kthreadd";
}

// A kernel thread: flagged so by the kernel, kthreadd itself, or a child of kthreadd (`kthreaddRuns`: pid 2 of this
// reading is kthreadd).
bool kernelThreadOf(const StatFields& fields, bool kthreaddRuns)
{
    return (fields.flags & kKernelThreadFlag) != 0 || isKthreadd(fields) ||
           (kthreaddRuns && fields.parentPid == kKthreadd);
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Digits only, no overflow.
bool parseUnsigned(const char* begin, const char* end, quint64& out)
{
    if (begin == end) return false;
    quint64 v = 0;
    for (const char* p = begin; p != end; ++p) {
        if (*p < '0' || *p > '9') return false;
        const quint64 digit = quint64(*p - '0');
        if (v > (std::numeric_limits<quint64>::max() - digit) / 10) return false;
        v = v * 10 + digit;
    }
    out = v;
    return true;
}

// Parses the stat text in [data, data + size) without allocating: the name is between the first "(" and the
// last ")", the numbered fields follow the last ")".
bool parseStatText(const char* data, std::size_t size, StatFields& out)
{
    const char* end = data + size;
    const char* open = static_cast<const char*>(std::memchr(data, '(', size));
    if (!open || open == data) return false;
    const char* close = nullptr;
    for (const char* p = end; p > open;) {
        if (*--p == ')') {
            close = p;
            break;
        }
    }
    if (!close) return false;
    const char* pidBegin = data;
    const char* pidEnd = open;
    while (pidBegin < pidEnd && isSpace(*pidBegin)) ++pidBegin;
    while (pidEnd > pidBegin && isSpace(pidEnd[-1])) --pidEnd;
    quint64 pid = 0;
    if (!parseUnsigned(pidBegin, pidEnd, pid) || pid > quint64(std::numeric_limits<qint32>::max())) return false;
    out.pid = qint32(pid);
    out.comm = open + 1;
    out.commLength = std::size_t(close - open - 1);
    bool haveUser = false, haveSystem = false, haveStart = false;
    out.residentPages = 0;
    // Fields after the name, numbered from 3 (state) as in proc(5).
    int number = 3;
    for (const char* p = close + 1; p < end && number <= 24;) {
        while (p < end && isSpace(*p)) ++p;
        if (p == end) break;
        const char* tokenEnd = p;
        while (tokenEnd < end && !isSpace(*tokenEnd)) ++tokenEnd;
        switch (number) {
        case 4: {
            quint64 ppid = 0;
            out.parentPid = parseUnsigned(p, tokenEnd, ppid) && ppid <= quint64(std::numeric_limits<qint32>::max())
                                ? qint32(ppid)
                                : 0;
            break;
        }
        case 9:
            if (!parseUnsigned(p, tokenEnd, out.flags)) out.flags = 0;
            break;
        case 14: haveUser = parseUnsigned(p, tokenEnd, out.userTicks); break;
        case 15: haveSystem = parseUnsigned(p, tokenEnd, out.systemTicks); break;
        case 22: haveStart = parseUnsigned(p, tokenEnd, out.startTicks); break;
        case 24: {
            // rss is signed in the kernel's text; anything but a positive count is 0.
            quint64 rss = 0;
            if (parseUnsigned(p, tokenEnd, rss) && rss <= quint64(std::numeric_limits<qint64>::max()))
                out.residentPages = qint64(rss);
            break;
        }
        default: break;
        }
        p = tokenEnd;
        ++number;
    }
    return haveUser && haveSystem && haveStart;
}

}  // namespace

std::optional<ProcEntry> parseProcStat(const QByteArray& text)
{
    StatFields fields;
    if (!parseStatText(text.constData(), std::size_t(text.size()), fields)) return std::nullopt;
    ProcEntry entry;
    entry.pid = fields.pid;
    entry.parentPid = fields.parentPid;
    entry.kernelThread = kernelThreadOf(fields, false);
    entry.comm = QString::fromUtf8(fields.comm, qsizetype(fields.commLength));
    entry.userTicks = fields.userTicks;
    entry.systemTicks = fields.systemTicks;
    entry.startTicks = fields.startTicks;
    entry.residentPages = fields.residentPages;
    return entry;
}

std::optional<QString> appUnitOfCgroup(std::string_view text)
{
    while (!text.empty()) {
        const std::size_t newline = text.find('\n');
        const std::string_view line = text.substr(0, newline);
        text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
        const std::size_t colon = line.rfind(':');
        if (colon == std::string_view::npos) continue;
        const std::string_view rest = line.substr(colon + 1);
        // The unit's name starts with "app-", so a line without those bytes cannot name one.
        if (rest.find("app-") == std::string_view::npos) continue;
        const QString path = QString::fromUtf8(rest.data(), qsizetype(rest.size())).trimmed();
        const QString last = path.section(QLatin1Char('/'), -1);
        if (last.startsWith(QStringLiteral("app-"))) return last;
    }
    return std::nullopt;
}

std::optional<QString> appUnitOfCgroup(const QByteArray& text)
{
    return appUnitOfCgroup(std::string_view(text.constData(), std::size_t(text.size())));
}

bool isSystemServiceCgroup(std::string_view text)
{
    while (!text.empty()) {
        const std::size_t newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
        const std::size_t colon = line.rfind(':');
        if (colon == std::string_view::npos) continue;
        line = line.substr(colon + 1);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.remove_suffix(1);
        if (line.substr(0, 14) == "/system.slice/" || line == "/init.scope") return true;
    }
    return false;
}

static std::optional<qint64> readBootTime(const LinuxRoots& roots)
{
    const auto text = readSmallRegularFile(roots.proc + QStringLiteral("/stat"));
    if (!text) return std::nullopt;
    for (const QByteArray& line : text->split('\n')) {
        if (line.startsWith("btime ")) {
            bool ok = false;
            const qint64 v = line.mid(6).trimmed().toLongLong(&ok);
            if (ok) return v;
        }
    }
    return std::nullopt;
}

namespace {

constexpr std::size_t kStatBuffer = 4096;

struct FdCloser {
    explicit FdCloser(int fd) : fd(fd) {}
    ~FdCloser()
    {
        if (fd >= 0) ::close(fd);
    }
    FdCloser(const FdCloser&) = delete;
    FdCloser& operator=(const FdCloser&) = delete;
    int fd;
};

// "<pid>" + suffix into `out` (NUL-terminated).
void pidPath(char (&out)[64], qint32 pid, const char* suffix) { std::snprintf(out, sizeof out, "%d%s", pid, suffix); }

std::string_view viewOf(const QByteArray& bytes) { return {bytes.constData(), std::size_t(bytes.size())}; }

// argv[0] of a command line's text; none when it is empty.
std::optional<QString> firstArgumentOf(std::string_view cmdline)
{
    const QString first = QString::fromUtf8(cmdline.data(), qsizetype(cmdline.substr(0, cmdline.find('\0')).size()));
    if (first.isEmpty()) return std::nullopt;
    return first;
}

ProcIdentity readIdentity(const LinuxRoots& roots, qint32 pid)
{
    ProcIdentity identity;
    const QString base = roots.proc + QLatin1Char('/') + QString::number(pid);
    if (const auto cgroup = readSmallRegularFile(base + QStringLiteral("/cgroup")))
        identity.appUnit = appUnitOfCgroup(*cgroup);
    if (const auto cmdline = readSmallRegularFile(base + QStringLiteral("/cmdline")))
        identity.firstArgument = firstArgumentOf(viewOf(*cmdline));
    return identity;
}

}  // namespace

ProcIdentity readProcIdentity(const LinuxRoots& roots, qint32 pid) { return readIdentity(roots, pid); }

struct ProcessTableReader::Cache {
    struct Known {
        quint64 startTicks = 0;
        QByteArray commBytes;
        QString comm;
        quint32 uid = 0;
        std::optional<QString> exePath;
        std::optional<ProcIdentity> identity;
        bool systemService = false;
        quint64 pass = 0;
    };

    LinuxRoots roots;
    std::optional<quint32> identityOwner;
    int procFd = -1;
    std::optional<qint64> bootTime;
    quint64 pass = 0;
    std::size_t lastNew = 0;
    std::unordered_map<qint32, Known> known;
    std::vector<qint32> pids;
    std::vector<char> buffer = std::vector<char>(kStatBuffer);
    std::vector<char> fileBuffer = std::vector<char>(kStatBuffer);

    ~Cache()
    {
        if (procFd >= 0) ::close(procFd);
    }

    // The stat text of `pid` in `buffer` (its size), 0 when the process is gone or unreadable. `fd` keeps the stat
    // file open for the caller to close (-1 when it could not be opened).
    std::size_t readStat(qint32 pid, int& fd)
    {
        char path[64];
        pidPath(path, pid, "/stat");
        fd = ::openat(procFd, path, O_RDONLY | O_CLOEXEC);
        if (fd < 0) return 0;
        ssize_t n;
        do {
            n = ::pread(fd, buffer.data(), buffer.size(), 0);
        } while (n < 0 && errno == EINTR);
        if (n <= 0) return 0;
        if (std::size_t(n) < buffer.size()) return std::size_t(n);
        // Longer than the buffer (never seen in practice): read it whole.
        const auto text =
            readSmallRegularFile(roots.proc + QLatin1Char('/') + QString::number(pid) + QStringLiteral("/stat"));
        if (!text) return 0;
        buffer.assign(text->begin(), text->end());
        buffer.resize(std::max(buffer.size() + 1, kStatBuffer));
        return std::size_t(text->size());
    }

    // The text of the small kernel file <pid>/<name>, read relative to the open /proc folder into a reused buffer
    // (valid until the next call): O_NONBLOCK, so that nothing put in its place can hang the read, and at most
    // kSmallFileCap bytes. A read that does not fill the buffer is the end (a first pass reads hundreds of these,
    // one read each).
    std::optional<std::string_view> readProcFile(qint32 pid, const char* name)
    {
        char path[64];
        pidPath(path, pid, name);
        const int fd = ::openat(procFd, path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) return std::nullopt;
        std::size_t used = 0;
        for (;;) {
            const ssize_t n = ::read(fd, fileBuffer.data() + used, fileBuffer.size() - used);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                ::close(fd);
                return std::nullopt;
            }
            used += std::size_t(n);
            if (used < fileBuffer.size()) break;
            if (fileBuffer.size() >= std::size_t(kSmallFileCap)) {
                ::close(fd);
                return std::nullopt;
            }
            fileBuffer.resize(fileBuffer.size() * 2);
        }
        ::close(fd);
        return std::string_view(fileBuffer.data(), used);
    }

    // Owner, executable and identity of a process seen for the first time; false when it is gone. The owner is
    // that of its open stat file (the files of /proc/<pid> have the owner of the folder). A kernel thread has no
    // executable and nothing of an identity to read.
    bool readNew(qint32 pid, int statFd, bool kernelThread, Known& k)
    {
        char path[64];
        struct stat st {};
        if (::fstat(statFd, &st) != 0) return false;
        k.uid = st.st_uid;
        k.exePath.reset();
        k.identity.reset();
        k.systemService = false;
        const bool identityWanted = identityOwner && k.uid == *identityOwner;
        if (kernelThread) {
            if (identityWanted) k.identity = ProcIdentity{};
            return true;
        }
        pidPath(path, pid, "/exe");
        char target[PATH_MAX];
        const ssize_t n = ::readlinkat(procFd, path, target, sizeof target);
        if (n > 0 && std::size_t(n) < sizeof target) {
            QString exe = pathText(QByteArray(target, qsizetype(n)));
            if (exe.endsWith(QStringLiteral(" (deleted)"))) exe.chop(10);
            k.exePath = exe;
        }
        // Every process's control group says whether it is a system service; the owner's processes also name their
        // application unit there.
        ProcIdentity identity;
        if (const auto cgroup = readProcFile(pid, "/cgroup")) {
            k.systemService = isSystemServiceCgroup(*cgroup);
            if (identityWanted) identity.appUnit = appUnitOfCgroup(*cgroup);
        }
        if (identityWanted) {
            if (const auto cmdline = readProcFile(pid, "/cmdline")) identity.firstArgument = firstArgumentOf(*cmdline);
            k.identity = std::move(identity);
        }
        return true;
    }

    ProcessTable read()
    {
        ProcessTable table;
        if (!bootTime) bootTime = readBootTime(roots);  // fixed while the machine runs
        table.bootTimeSeconds = bootTime;
        if (procFd < 0) procFd = ::open(pathBytes(roots.proc).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (procFd < 0) return table;
        const int listFd = ::openat(procFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        DIR* dir = listFd < 0 ? nullptr : ::fdopendir(listFd);
        if (!dir) {
            if (listFd >= 0) ::close(listFd);
            return table;
        }
        pids.clear();
        while (dirent* ent = ::readdir(dir)) {
            const char* name = ent->d_name;
            if (*name < '1' || *name > '9') continue;
            quint64 pid = 0;
            if (parseUnsigned(name, name + std::strlen(name), pid) &&
                pid <= quint64(std::numeric_limits<qint32>::max()))
                pids.push_back(qint32(pid));
        }
        ::closedir(dir);
        std::sort(pids.begin(), pids.end());
        ++pass;
        lastNew = 0;
        table.processes.reserve(pids.size());
        bool kthreaddRuns = false;  // pid 2 comes before every other pid but 1
        for (qint32 pid : pids) {
            int statFd = -1;
            const std::size_t size = readStat(pid, statFd);
            const FdCloser closeStat(statFd);
            StatFields fields;
            if (size == 0 || !parseStatText(buffer.data(), size, fields) || fields.pid != pid)
                continue;  // gone meanwhile, or not a process's stat
            if (isKthreadd(fields)) kthreaddRuns = true;
            auto [it, inserted] = known.try_emplace(pid);
            Known& k = it->second;
            // A new process under a reused pid, or an exec (which renames the process): read its identity again.
            const bool same = !inserted && k.startTicks == fields.startTicks &&
                              std::size_t(k.commBytes.size()) == fields.commLength &&
                              std::memcmp(k.commBytes.constData(), fields.comm, fields.commLength) == 0;
            if (!same) {
                if (!readNew(pid, statFd, kernelThreadOf(fields, kthreaddRuns), k)) {
                    known.erase(it);
                    continue;
                }
                k.startTicks = fields.startTicks;
                k.commBytes = QByteArray(fields.comm, qsizetype(fields.commLength));
                k.comm = QString::fromUtf8(k.commBytes);
                ++lastNew;
            }
            k.pass = pass;
            ProcEntry& entry = table.processes.emplace_back();
            entry.pid = pid;
            entry.parentPid = fields.parentPid;
            entry.kernelThread = kernelThreadOf(fields, kthreaddRuns);
            entry.systemService = k.systemService;
            entry.comm = k.comm;
            entry.userTicks = fields.userTicks;
            entry.systemTicks = fields.systemTicks;
            entry.startTicks = fields.startTicks;
            entry.residentPages = fields.residentPages;
            entry.uid = k.uid;
            entry.exePath = k.exePath;
            entry.identity = k.identity;
        }
        for (auto it = known.begin(); it != known.end();) {
            if (it->second.pass != pass)
                it = known.erase(it);
            else
                ++it;
        }
        return table;
    }
};

ProcessTableReader::ProcessTableReader(LinuxRoots roots, std::optional<quint32> identityOwner)
    : cache_(std::make_unique<Cache>())
{
    cache_->roots = std::move(roots);
    cache_->identityOwner = identityOwner;
}

ProcessTableReader::~ProcessTableReader() = default;

ProcessTable ProcessTableReader::read()
{
    std::lock_guard lock(mutex_);
    return cache_->read();
}

std::size_t ProcessTableReader::lastNewProcesses() const
{
    std::lock_guard lock(mutex_);
    return cache_->lastNew;
}

ProcessTable readProcessTable(const LinuxRoots& roots, std::optional<quint32> identityOwner)
{
    ProcessTableReader reader(roots, identityOwner);
    return reader.read();
}

}  // namespace tc
