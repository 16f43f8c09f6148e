#include "filter-extension/rules/rules_reader.h"

#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <sys/stat.h>

#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace tc::filter {

namespace {

QString countText(std::size_t n) { return n == 1 ? QStringLiteral("1 rule") : QStringLiteral("%1 rules").arg(n); }

// Why a rules document is refused as a whole (empty: it may be put in force; skipped rules are reported apart).
QString boundProblem(const RulesDecodeResult& decoded)
{
    const std::size_t count = decoded.rules.size() + std::size_t(decoded.skipped);
    if (count > kMaxRules) return QStringLiteral("it holds %1, more than the %2 allowed").arg(count).arg(kMaxRules);
    return {};
}

}  // namespace

RulesReader::RulesReader(QString path, Report report)
    : path_(std::move(path)), keptPath_(keptRulesPath(path_)), owner_(geteuid()), report_(std::move(report)),
      current_(std::make_shared<const RuleIndex>())
{}

QString RulesReader::keptRulesPath(const QString& path)
{
    const QFileInfo info(path);
    return info.absolutePath() + QStringLiteral("/.filter/") + info.fileName();
}

RulesReader::~RulesReader()
{
    if (watcher_.joinable()) {
        const std::uint64_t one = 1;
        (void)!::write(wake_, &one, sizeof one);
        watcher_.join();
    }
    if (wake_ >= 0) ::close(wake_);
}

RulesReader::Snapshot RulesReader::current() const
{
    std::lock_guard guard(currentLock_);
    return current_;
}

void RulesReader::publish(std::vector<FilterRule> rules)
{
    // At most one new index per kMinPublishInterval, however fast the rules change: the caller (the watcher or the
    // control thread, never a packet) waits out the rest of the interval, and changes that arrive meanwhile are
    // read as one. Every new index makes the decider judge the marked flows again.
    const auto now = std::chrono::steady_clock::now();
    if (lastPublish_ && now - *lastPublish_ < kMinPublishInterval)
        std::this_thread::sleep_for(kMinPublishInterval - (now - *lastPublish_));
    lastPublish_ = std::chrono::steady_clock::now();
    // Built before the lock is taken: flows go on with the old rules meanwhile.
    Snapshot next = std::make_shared<const RuleIndex>(std::move(rules));
    std::lock_guard guard(currentLock_);
    current_.swap(next);
}

void RulesReader::report(ReportKind kind, const QString& message) const
{
    if (report_) report_(kind, QStringLiteral("rules file %1: %2").arg(path_, message));
}

namespace {

// Why the kept copy's folder is not one only `owner` may enter (a real folder, theirs, 0700), or empty.
QString keptFolderProblem(const QByteArray& folder, uid_t owner)
{
    struct stat st {};
    if (lstat(folder.constData(), &st) != 0)
        return QStringLiteral("%1: %2").arg(QFile::decodeName(folder), QString::fromLocal8Bit(std::strerror(errno)));
    if (!S_ISDIR(st.st_mode)) return QStringLiteral("%1 is not a folder").arg(QFile::decodeName(folder));
    if (st.st_uid != owner || (st.st_mode & 077) != 0)
        return QStringLiteral("%1 is not a folder only uid %2 may enter").arg(QFile::decodeName(folder)).arg(owner);
    return {};
}

}  // namespace

bool RulesReader::loadKept()
{
    keptTried_ = true;
    const QByteArray folder = QFile::encodeName(QFileInfo(keptPath_).absolutePath());
    if (!keptFolderProblem(folder, owner_).isEmpty()) return false;
    const TrustedRead read = readTrustedFile(keptPath_, owner_, kMaxRulesFileBytes);
    if (read.status != TrustedRead::Status::ok) return false;
    RulesDecodeResult decoded = decodeRules(read.bytes);
    if (decoded.damaged() || !boundProblem(decoded).isEmpty()) return false;
    keptBytes_ = read.bytes;
    good_ = true;
    publish(std::move(decoded.rules));
    return true;
}

void RulesReader::keep(const QByteArray& bytes)
{
    if (keptTried_ && bytes == keptBytes_ && !keptBytes_.isNull()) return;
    keptTried_ = true;
    const QByteArray folder = QFile::encodeName(QFileInfo(keptPath_).absolutePath());
    if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST) {
        keptBytes_ = {};
    }
    QString problem = keptFolderProblem(folder, owner_);
    if (problem.isEmpty()) {
        if (const std::optional<QString> error = replaceFile(keptPath_, bytes, 0600)) problem = *error;
    }
    if (!problem.isEmpty()) {
        keptBytes_ = {};
        if (problem != keepProblem_)
            report(ReportKind::problem,
                   QStringLiteral("the filter's own copy of the last good rules is not kept: %1").arg(problem));
        keepProblem_ = problem;
        return;
    }
    keepProblem_.clear();
    keptBytes_ = bytes;
}

void RulesReader::refuse(const QString& why)
{
    // At start the filter's own copy stands in for a file it refuses.
    if (!good_ && !keptTried_) loadKept();
    if (good_) {
        report(ReportKind::problem, QStringLiteral("refused: %1; the last good rules (%2) stay in force")
                                        .arg(why, countText(current()->size())));
        return;
    }
    publish({});
    report(ReportKind::problem, QStringLiteral("refused: %1; no good rules were ever read, so no rules apply").arg(why));
}

void RulesReader::refresh()
{
    std::lock_guard guard(loadLock_);
    const std::optional<FileVersion> version = fileVersion(path_);
    if (read_ && version == version_) return;
    read_ = true;
    version_ = version;
    const TrustedRead read = readTrustedFile(path_, owner_, kMaxRulesFileBytes);
    switch (read.status) {
    case TrustedRead::Status::ok: break;
    case TrustedRead::Status::missing:
        // No file is no rules, a state as good as any: it is kept like one.
        publish({});
        good_ = true;
        keep("[]");
        return report(ReportKind::loaded, QStringLiteral("absent; no rules apply"));
    case TrustedRead::Status::untrusted: return refuse(QStringLiteral("it %1").arg(read.problem));
    case TrustedRead::Status::tooLarge: return refuse(read.problem);
    case TrustedRead::Status::failed: return refuse(QStringLiteral("unreadable: %1").arg(read.problem));
    }
    if (const QString folder = untrustedFolderReason(path_, owner_); !folder.isEmpty()) return refuse(folder);
    RulesDecodeResult decoded = decodeRules(read.bytes);
    if (decoded.unreadable) return refuse(QStringLiteral("not a rules document"));
    if (decoded.skipped > 0) return refuse(QStringLiteral("%1 rule(s) in it do not read").arg(decoded.skipped));
    if (const QString bound = boundProblem(decoded); !bound.isEmpty()) return refuse(bound);
    const std::size_t count = decoded.rules.size();
    publish(std::move(decoded.rules));
    good_ = true;
    keep(read.bytes);
    report(ReportKind::loaded, QStringLiteral("%1 in force").arg(countText(count)));
}

RulesReader::Replaced RulesReader::replace(const QByteArray& bytes, bool loosenAuthorized)
{
    auto refused = [](const QString& why) { return Replaced{false, why, 0}; };
    if (bytes.size() > kMaxRulesFileBytes)
        return refused(QStringLiteral("the rules hold %1, more than the %2 allowed")
                           .arg(sizeText(bytes.size()), sizeText(kMaxRulesFileBytes)));
    RulesDecodeResult decoded = decodeRules(bytes);
    if (decoded.unreadable) return refused(QStringLiteral("the rules are not a rules document"));
    if (decoded.skipped > 0) return refused(QStringLiteral("%1 rule(s) do not read").arg(decoded.skipped));
    if (const QString bound = boundProblem(decoded); !bound.isEmpty())
        return refused(QStringLiteral("the rules are refused: %1").arg(bound));

    std::lock_guard guard(loadLock_);
    if (const QString folder = untrustedFolderReason(path_, owner_); !folder.isEmpty())
        return refused(QStringLiteral("the rules file is not written: %1").arg(folder));
    if (!loosenAuthorized && !onlyTightens(current()->rules(), decoded.rules)) {
        Replaced r = refused(QStringLiteral("the change loosens the rules and was not confirmed"));
        r.needsAuthorization = true;
        return r;
    }
    // Rules of the file in place that did not all read are kept before it is replaced.
    const TrustedRead old = readTrustedFile(path_, owner_, kMaxRulesFileBytes);
    if (old.status == TrustedRead::Status::ok && decodeRules(old.bytes).damaged()) {
        if (const std::optional<QString> error = replaceFile(path_ + QStringLiteral(".bak"), old.bytes, 0644))
            return refused(QStringLiteral("the damaged rules file could not be kept: %1").arg(*error));
        report(ReportKind::problem, QStringLiteral("rules that did not read were kept in %1.bak").arg(path_));
    }
    if (const std::optional<QString> error = replaceFile(path_, bytes, 0644)) return refused(*error);
    read_ = true;
    version_ = fileVersion(path_);
    const std::size_t count = decoded.rules.size();
    publish(std::move(decoded.rules));
    good_ = true;
    keep(bytes);
    report(ReportKind::loaded, QStringLiteral("%1 in force").arg(countText(count)));
    return {true, {}, count};
}

void RulesReader::watch()
{
    if (watcher_.joinable()) return;
    wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    watcher_ = std::thread([this] { watchLoop(); });
}

void RulesReader::watchLoop()
{
    QByteArray folder = QFile::encodeName(path_);
    const qsizetype slash = folder.lastIndexOf('/');
    folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : folder.left(slash);
    const int notify = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    int watch = -1;
    for (;;) {
        // The folder may appear (or be replaced) later: watch it whenever it is not watched.
        if (notify >= 0 && watch < 0)
            watch = inotify_add_watch(notify, folder.constData(),
                                      IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE | IN_ATTRIB |
                                          IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW);
        pollfd fds[2] = {{wake_, POLLIN, 0}, {notify, POLLIN, 0}};
        if (poll(fds, notify >= 0 ? 2 : 1, 1000) < 0 && errno != EINTR) break;
        if (fds[0].revents) break;
        if (fds[1].revents) {
            alignas(inotify_event) char events[4096];
            for (ssize_t n; (n = ::read(notify, events, sizeof events)) > 0;) {
                for (char* p = events; p < events + n;) {
                    const auto* e = reinterpret_cast<const inotify_event*>(p);
                    if (e->mask & IN_MOVE_SELF) inotify_rm_watch(notify, e->wd);
                    if (e->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) watch = -1;
                    p += sizeof(inotify_event) + e->len;
                }
            }
        }
        refresh();
    }
    if (notify >= 0) ::close(notify);
}

}  // namespace tc::filter
