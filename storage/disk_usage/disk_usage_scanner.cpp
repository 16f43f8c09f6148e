#include "storage/disk_usage/disk_usage_scanner.h"

#include "platform/file_identity.h"
#include "platform/path_text.h"
#include "core/user_dirs.h"
#include "platform/paths.h"
#include "storage/tree_walker.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <chrono>
#include <mutex>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>

namespace tc {
namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr std::array<std::string_view, 6> kPackageSuffixes{".app",    ".bundle",        ".framework",
                                                           ".plugin", ".photoslibrary", ".rtfd"};

bool endsWithAsciiCaseInsensitive(std::string_view name, std::string_view suffix)
{
    if (name.size() < suffix.size()) return false;
    const std::string_view tail = name.substr(name.size() - suffix.size());
    for (size_t i = 0; i < suffix.size(); ++i) {
        char c = tail[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != suffix[i]) return false;
    }
    return true;
}

bool isAscii(std::string_view bytes)
{
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

// Appends the bytes with ASCII letters lowercased (other bytes as they are, so lengths stay equal).
void appendAsciiLowered(std::string& out, std::string_view bytes)
{
    for (const char c : bytes) out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string_view view(const QByteArray& bytes) { return {bytes.constData(), static_cast<size_t>(bytes.size())}; }

// Path text keeps the bytes of a name that is not UTF-8, so a listed entry can still be moved by its own bytes.
QString decode(const QByteArray& bytes) { return pathText(bytes); }

QString decode(std::string_view name) { return pathText(name); }

QString normalisedHome(QString home)
{
    home = home.toLower();
    while (home.size() > 1 && home.endsWith(QLatin1Char('/'))) home.chop(1);
    return home;
}

void keepLargest(std::vector<DiskUsageEntry>& entries)
{
    std::stable_sort(entries.begin(), entries.end(),
                     [](const DiskUsageEntry& a, const DiskUsageEntry& b) { return a.sizeBytes > b.sizeBytes; });
    if (entries.size() > static_cast<size_t>(kTopEntryLimit)) entries.resize(kTopEntryLimit);
}

std::shared_ptr<const UserFolders> userFoldersFor(const DiskScanOptions& options)
{
    if (options.userFolders) return options.userFolders;
    if (options.home.isEmpty() || options.home == Paths::system().home()) return UserFolders::system();
    return std::make_shared<const UserFolders>(resolveUserDirs({}, options.home));
}

// The running state of one scan, shared by every level of the walk.
class Scan {
public:
    Scan(const CancelProbe& probe, const DiskUsageProgress& progress, const DiskScanOptions& options)
        : probe_(probe), progress_(progress), options_(options),
          home_(normalisedHome(options.home.isEmpty() ? Paths::system().home() : options.home)),
          homeUtf8_(home_.toUtf8()), userFolders_(userFoldersFor(options)), lastReport_(SteadyClock::now())
    {}

    bool cancelled() const { return probe_ && probe_(); }

    void walkRoot(const QString& root)
    {
        QByteArray base = pathBytes(root);
        while (!base.isEmpty() && base.endsWith('/')) base.chop(1);
        struct stat rootStat {};
        std::optional<DiskCategory> rootCategory;
        if (userFolders_->hasIdentities() && ::stat(base.isEmpty() ? "/" : base.constData(), &rootStat) == 0)
            rootCategory = userFolders_->categoryOf({}, UserFolders::Identity{rootStat.st_dev, rootStat.st_ino});
        const DiskCategory category =
            rootCategory.value_or(categoryForPath(root, home_, userFolders_.get()).value_or(DiskCategory::other));
        path_ = base;
        loweredPath_.clear();
        appendAsciiLowered(loweredPath_, view(base));
        stack_.clear();
        stack_.push_back(Frame{base.size(), category, 0, 0, Mode::normal, isAscii(view(base))});
        WalkOptions walk;
        walk.threads = options_.threads > 0 ? options_.threads : defaultWalkThreads();
        walk.stayOnMount = true;  // the sizes listed for cleaning never include what another mount holds
        const QString rootText = decode(base.isEmpty() ? QByteArray("/") : base);
        const bool read = walkTree(
            root, walk, [this](const WalkItem& item) { return visit(item); },
            [this, &rootText](const QString& relative) { noteUnreadable(rootText + QLatin1Char('/') + relative); });
        // A start folder that is not there (a system folder this machine does not have) holds nothing to read; one
        // that is there but cannot be listed is a folder whose content went unmeasured.
        struct stat st {};
        if (!read && !cancelled() && ::stat(pathBytes(root).constData(), &st) == 0) {
            std::lock_guard lock(unreadableMutex_);
            unreadableRoots_.append(rootText);
            ++unreadableCount_;
        }
        while (stack_.size() > 1) closeTop();
        if (progress_) progress_(scannedBytes_, root);
    }

    DiskUsageReport finish(qint64 totalBytes, qint64 freeBytes, bool hadFullDiskAccess)
    {
        DiskUsageReport report;
        report.totalBytes = totalBytes;
        report.freeBytes = freeBytes;
        report.hadFullDiskAccess = hadFullDiskAccess;
        report.scannedBytes = scannedBytes_;
        for (DiskCategory c : kAllDiskCategories) {
            const auto i = static_cast<size_t>(c);
            if (seen_[i]) report.categories[c] = bytes_[i];
        }
        keepLargest(folders_);
        keepLargest(files_);
        // The listed entries keep which file they are, so a move to the Trash refuses any other at their path.
        for (DiskUsageEntry& e : folders_) e.identity = identityOfPath(pathBytes(e.path));
        for (DiskUsageEntry& e : files_) e.identity = identityOfPath(pathBytes(e.path));
        report.topFolders = std::move(folders_);
        report.topFiles = std::move(files_);
        std::lock_guard lock(unreadableMutex_);
        if (unreadableCount_ > 0) {
            QStringList listed = unreadableRoots_ + unreadable_;
            if (listed.size() > DiskUsageReport::kUnreadableListed)
                listed = listed.mid(0, DiskUsageReport::kUnreadableListed);
            report.unreadableFolders = std::vector<QString>(listed.begin(), listed.end());
            report.unreadableCount = unreadableCount_;
        }
        if (!unreadableRoots_.isEmpty())
            report.unreadableRoots = std::vector<QString>(unreadableRoots_.begin(), unreadableRoots_.end());
        // Whole seconds, as the report files keep it.
        const qint64 ms = QDateTime::currentMSecsSinceEpoch();
        report.finishedAt = QDateTime::fromMSecsSinceEpoch(ms - ms % 1000, Qt::UTC);
        return report;
    }

private:
    enum class Mode { normal, packageRoot, insidePackage };

    void noteUnreadable(const QString& path)
    {
        std::lock_guard lock(unreadableMutex_);
        ++unreadableCount_;
        if (unreadable_.size() < DiskUsageReport::kUnreadableListed) unreadable_.append(path);
    }

    struct Frame {
        qsizetype pathLength;  // the folder's path is path_.left(pathLength) while it is open
        DiskCategory category;
        qint64 total;
        int depth;
        Mode mode;
        bool ascii = true;  // the folder's path is all ASCII
    };

    WalkControl visit(const WalkItem& item)
    {
        if (cancelled()) return WalkControl::stop;
        while (stack_.back().depth >= item.depth) closeTop();
        Frame& parent = stack_.back();
        const std::string_view name(item.name);

        if (parent.mode != Mode::normal) {
            // Inside a package everything that is not a folder counts, links with their own blocks.
            if (item.type == DirEntryType::directory) {
                stack_.push_back(Frame{parent.pathLength, parent.category, 0, item.depth, Mode::insidePackage});
            } else if (const auto size = allocatedSizeNoFollow(item); size && links_.firstSighting(item)) {
                parent.total += *size;
            }
            return WalkControl::proceed;
        }
        if (item.type == DirEntryType::symlink) return WalkControl::proceed;  // neither followed nor counted
        if (item.type == DirEntryType::directory) {
            const qsizetype length = appendToPath(parent.pathLength, name);
            const bool package = options_.isPackage ? options_.isPackage(name) : isPackageName(name);
            const bool ascii = parent.ascii && isAscii(name);
            const DiskCategory category =
                folderCategory(item, parent.pathLength, name, ascii).value_or(parent.category);
            stack_.push_back(Frame{length, category, 0, item.depth, package ? Mode::packageRoot : Mode::normal, ascii});
            return WalkControl::proceed;
        }
        const auto size =
            item.type == DirEntryType::regularFile ? regularFileAllocatedSize(item) : allocatedSizeNoFollow(item);
        if (!size || !links_.firstSighting(item)) return WalkControl::proceed;
        parent.total += *size;
        count(parent.category, *size);
        if (*size >= options_.fileThreshold) {
            const qsizetype length = appendToPath(parent.pathLength, name);
            files_.push_back(DiskUsageEntry{decode(path_.left(length)), decode(name), *size, false, parent.category});
        }
        maybeReport(parent.pathLength, name);
        return WalkControl::proceed;
    }

    // Ends the innermost open folder: its total goes to its parent; a folder or package over the threshold
    // becomes a candidate; a package is counted as one leaf.
    void closeTop()
    {
        const Frame done = stack_.back();
        stack_.pop_back();
        Frame& parent = stack_.back();
        parent.total += done.total;
        if (done.mode == Mode::insidePackage) return;
        if (done.mode == Mode::packageRoot) count(done.category, done.total);
        if (done.total >= options_.folderThreshold) {
            const QByteArray full = path_.left(done.pathLength);
            const qsizetype slash = full.lastIndexOf('/');
            folders_.push_back(
                DiskUsageEntry{decode(full), decode(full.mid(slash + 1)), done.total, true, done.category});
        }
        if (done.mode == Mode::packageRoot) {
            const QByteArray full = path_.left(done.pathLength);
            reportIfDue([&] { return decode(full); });
        }
    }

    // The category rules of the folder path_ now names, decided on its bytes: lowercased letter by letter while
    // the path is all ASCII (every rule tests ASCII text only), else decoded and lowercased as Unicode text.
    // A folder that is one of the user's folders by its identity (reached by another path than user-dirs.dirs
    // gives) takes that folder's category first.
    std::optional<DiskCategory> folderCategory(const WalkItem& item, qsizetype parentLength, std::string_view name,
                                               bool ascii)
    {
        loweredPath_.resize(static_cast<size_t>(parentLength));
        loweredPath_ += '/';
        appendAsciiLowered(loweredPath_, name);
        if (userFolders_->hasIdentities()) {
            struct stat st {};
            if (::fstatat(item.parentFd, item.name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
                if (const auto category = userFolders_->categoryOf({}, UserFolders::Identity{st.st_dev, st.st_ino}))
                    return category;
            }
        }
        if (ascii) return categoryForLowercasedUtf8(loweredPath_, view(homeUtf8_), userFolders_.get());
        const QByteArray lowered = decode(path_).toLower().toUtf8();
        return categoryForLowercasedUtf8(view(lowered), view(homeUtf8_), userFolders_.get());
    }

    qsizetype appendToPath(qsizetype parentLength, std::string_view name)
    {
        path_.truncate(parentLength);
        path_.append('/');
        path_.append(name.data(), static_cast<qsizetype>(name.size()));
        return path_.size();
    }

    void count(DiskCategory category, qint64 size)
    {
        const auto i = static_cast<size_t>(category);
        seen_[i] = true;
        bytes_[i] += size;
        scannedBytes_ += size;
    }

    void maybeReport(qsizetype parentLength, std::string_view name)
    {
        reportIfDue([&] {
            const qsizetype length = appendToPath(parentLength, name);
            return decode(path_.left(length));
        });
    }

    template <class PathFn> void reportIfDue(PathFn pathFn)
    {
        const auto now = SteadyClock::now();
        if (std::chrono::duration<double>(now - lastReport_).count() <= kProgressReportIntervalSeconds) return;
        lastReport_ = now;
        if (progress_) progress_(scannedBytes_, pathFn());
    }

    const CancelProbe& probe_;
    const DiskUsageProgress& progress_;
    const DiskScanOptions& options_;
    const QString home_;
    const QByteArray homeUtf8_;
    const std::shared_ptr<const UserFolders> userFolders_;
    SteadyClock::time_point lastReport_;
    QByteArray path_;
    std::string loweredPath_;  // path_ up to the innermost folder, ASCII letters lowercased
    std::vector<Frame> stack_;
    HardLinkSet links_;  // across all roots: a file linked from two roots is counted once
    std::array<qint64, 10> bytes_{};
    std::array<bool, 10> seen_{};
    qint64 scannedBytes_ = 0;
    std::vector<DiskUsageEntry> folders_;
    std::vector<DiskUsageEntry> files_;
    std::mutex unreadableMutex_;
    QStringList unreadableRoots_;  // start folders that are there but could not be read
    QStringList unreadable_;       // folders below a start folder, the first kUnreadableListed
    qint64 unreadableCount_ = 0;
};

}  // namespace

bool isPackageName(std::string_view name)
{
    for (std::string_view suffix : kPackageSuffixes) {
        if (endsWithAsciiCaseInsensitive(name, suffix)) return true;
    }
    return false;
}

DiskUsageReport scanDiskUsage(const CancelProbe& probe, const QStringList& roots, qint64 totalBytes, qint64 freeBytes,
                              bool hadFullDiskAccess, const DiskUsageProgress& progress, const DiskScanOptions& options)
{
    Scan scan(probe, progress, options);
    for (const QString& root : roots) {
        if (scan.cancelled()) break;
        scan.walkRoot(root);
    }
    return scan.finish(totalBytes, freeBytes, hadFullDiskAccess);
}

Task<DiskUsageReport> scanDiskUsageAsync(QStringList roots, qint64 totalBytes, qint64 freeBytes, bool hadFullDiskAccess,
                                         DiskUsageProgress progress, qint64 folderThreshold, qint64 fileThreshold)
{
    auto shared = std::make_shared<DiskUsageProgress>(std::move(progress));
    auto work = [roots, totalBytes, freeBytes, hadFullDiskAccess, shared, folderThreshold,
                 fileThreshold](const CancelProbe& probe) {
        DiskScanOptions options;
        options.folderThreshold = folderThreshold;
        options.fileThreshold = fileThreshold;
        const DiskUsageProgress post = [shared](qint64 bytes, const QString& path) {
            if (!*shared) return;
            MainExecutor::post([shared, bytes, path] { (*shared)(bytes, path); });
        };
        return scanDiskUsage(probe, roots, totalBytes, freeBytes, hadFullDiskAccess, post, options);
    };
    auto offMain = runOffMainCancellable(QoS::utility, std::move(work));
    DiskUsageReport report = co_await offMain;
    co_return report;
}

}  // namespace tc
