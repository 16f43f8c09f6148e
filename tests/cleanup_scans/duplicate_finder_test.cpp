#include "cleanup/duplicates/duplicate_finder.h"
#include "core/logger.h"
#include "platform/clock.h"
#include "tests/cleanup_scans/scan_test_util.h"
#include "tests/support/interface_language.h"
#include "tests/support/manual_clock.h"
#include "tests/support/mount_namespace.h"

#include <QCryptographicHash>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tc {
namespace {

using test::patterned;
using test::writeBytes;

QString sha(const QByteArray& b)
{
    return QString::fromLatin1(QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex());
}

class DuplicateFinderTest : public ::testing::Test {
protected:
    test::TempDir dir;
    ManualClock clock;
    TesmirLogger logger{QString(), clock};
    test::RecordingTrash trash{dir.file("trash")};
    DuplicateFinder finder{logger, trash, 2};
    QString root() const { return dir.file("root"); }
    // A scanned copy of 4,096 bytes at `name` below root().
    DuplicateFile copyAt(const QString& name) const
    {
        DuplicateFile f;
        f.path = f.id = root() + "/" + name;
        f.name = name;
        f.sizeBytes = 4096;
        return f;
    }
    DuplicateScanResult scan(const QStringList& roots, const DuplicateFinder::Progress& progress = {})
    {
        return finder.findDuplicates(DuplicateScanMode::full, roots, progress);
    }
};

TEST_F(DuplicateFinderTest, SignatureReadsHeadAndTail)
{
    const QByteArray small = patterned(131072, 1);
    writeBytes(dir.file("small"), small);
    const auto s = DuplicateFinder::signature(dir.file("small"), small.size());
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->headHash, sha(small.left(65536)));
    EXPECT_EQ(s->tailHash, s->headHash);

    const QByteArray big = patterned(131073, 2);
    writeBytes(dir.file("big"), big);
    const auto b = DuplicateFinder::signature(dir.file("big"), big.size());
    ASSERT_TRUE(b.has_value());
    EXPECT_EQ(b->headHash, sha(big.left(65536)));
    EXPECT_EQ(b->tailHash, sha(big.mid(65537)));
    EXPECT_EQ(b->size, 131073);

    EXPECT_EQ(DuplicateFinder::fullHash(dir.file("big")), sha(big));
    EXPECT_FALSE(DuplicateFinder::signature(dir.file("missing"), 10).has_value());
    EXPECT_FALSE(DuplicateFinder::fullHash(dir.file("missing")).has_value());
}

TEST_F(DuplicateFinderTest, FindsGroupsNewestFirstAndSortsBySavings)
{
    const QDateTime base(QDate(2024, 5, 1), QTime(8, 0), Qt::UTC);
    const QByteArray three = patterned(5000, 3);
    writeBytes(root() + "/a/one", three, base.addDays(1));
    writeBytes(root() + "/b/two", three, base.addDays(3));
    writeBytes(root() + "/c/three", three, base.addDays(2));
    const QByteArray pair = patterned(300000, 4);
    writeBytes(root() + "/p/x", pair, base);
    writeBytes(root() + "/p/y", pair, base);
    // Equal size, equal head and tail, different middle: not duplicates.
    QByteArray middle = pair;
    middle[150000] = char(middle[150000] ^ 0x55);
    writeBytes(root() + "/p/z", middle, base);
    writeBytes(root() + "/lonely", patterned(5000, 9));  // equal size to the triple, other content
    writeBytes(root() + "/tiny1", QByteArray(1023, 'q'));
    writeBytes(root() + "/tiny2", QByteArray(1023, 'q'));
    writeBytes(root() + "/edge1", QByteArray(1024, 'e'));
    writeBytes(root() + "/edge2", QByteArray(1024, 'e'));
    writeBytes(root() + "/unique", patterned(7777, 10));  // a size of its own: never read

    std::vector<std::pair<qint64, qint64>> calls;
    const DuplicateScanResult r = scan({root()}, [&](qint64 p, qint64 t) { calls.emplace_back(p, t); });
    ASSERT_EQ(r.groups.size(), 3u);
    EXPECT_EQ(r.filesScanned, 10);            // the two 1023-byte files are no candidates
    EXPECT_EQ(r.groups[0].files.size(), 2u);  // 300000 saved
    EXPECT_EQ(r.groups[0].fullHash, sha(pair));
    const DuplicateGroup& triple = r.groups[1];
    ASSERT_EQ(triple.files.size(), 3u);
    EXPECT_EQ(triple.id, sha(three) + "-3");
    EXPECT_EQ(triple.files[0].name, "two");
    EXPECT_EQ(triple.files[1].name, "three");
    EXPECT_EQ(triple.files[2].name, "one");
    EXPECT_EQ(triple.files[0].signature.headHash, sha(three));
    EXPECT_EQ(triple.files[0].fileType, DuplicateFileType::regular);
    EXPECT_EQ(r.groups[2].files[0].sizeBytes, 1024);
    EXPECT_EQ(r.potentialSavings, 300000 + 10000 + 1024);
    EXPECT_EQ(r.totalDuplicateSize, 600000 + 15000 + 2048);
    EXPECT_EQ(r.mode, DuplicateScanMode::full);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), std::make_pair(qint64(9), qint64(10)));  // only multi-file sizes are fingerprinted
    for (size_t i = 1; i < calls.size(); ++i) EXPECT_NE(calls[i].first * 100 / 10, calls[i - 1].first * 100 / 10);
}

// The walk skips hidden entries, the Trash, caches and build output (by name, or by a cache directory tag), and
// walks every folder a user names for themselves, whatever it is called.
TEST_F(DuplicateFinderTest, PrunesHiddenCacheAndBuildFoldersOnly)
{
    const QByteArray same = patterned(4096, 5);
    writeBytes(root() + "/keep/a", same);
    const QStringList pruned{"/x/node_modules/a",   "/.hidden/a",        "/.dot",
                             "/y/.git/a",           "/py/__pycache__/a", "/.local/share/Trash/files/a",
                             "/proj/target/debug/a"};
    for (const QString& p : pruned) writeBytes(root() + p, same);
    writeBytes(root() + "/proj/target/CACHEDIR.TAG",
               "Signature: 8a477f597d28d172789f06886806bc55\n# This file is a cache directory tag.\n");
    const QStringList walked{"/Library/b",      "/Caches/c",      "/DerivedData/d", "/Photos.app/e",
                             "/thing.bundle/f", "/notes/target/g"};  // a "target" without a tag is the user's own
    for (const QString& p : walked) writeBytes(root() + p, same);
    writeBytes(root() + "/fake/CACHEDIR.TAG", "not a tag at all, though long enough to be read as one\n");
    writeBytes(root() + "/fake/h", same);

    const DuplicateScanResult r = scan({root()});
    ASSERT_EQ(r.groups.size(), 1u);
    QStringList names;
    for (const auto& f : r.groups[0].files) names << f.path.mid(root().size());
    names.sort();
    QStringList expected = walked + QStringList{"/keep/a", "/fake/h"};
    expected.sort();
    EXPECT_EQ(names, expected);

    // The profile's ignored folders are not entered below the start folders (names compared case-insensitively),
    // though a start folder of that name is walked.
    writeBytes(root() + "/renders/i", same);
    writeBytes(root() + "/sub/Renders/j", same);
    const DuplicateScanResult profiled = finder.findDuplicates(DuplicateScanMode::full, {root()}, {}, {"RENDERS"});
    ASSERT_EQ(profiled.groups.size(), 1u);
    EXPECT_EQ(profiled.groups[0].files.size(), size_t(expected.size()));
    const DuplicateScanResult inside =
        finder.findDuplicates(DuplicateScanMode::full, {root() + "/renders", root() + "/keep"}, {}, {"renders"});
    ASSERT_EQ(inside.groups.size(), 1u);
    EXPECT_EQ(inside.groups[0].files.size(), 2u);

    // A start folder whose own path holds a skipped name yields nothing.
    writeBytes(dir.file("node_modules/in/a"), same);
    writeBytes(dir.file("node_modules/in/b"), same);
    const DuplicateScanResult none = scan({dir.file("node_modules/in")});
    EXPECT_TRUE(none.groups.empty());
    EXPECT_EQ(none.scanDate, DuplicateScanResult::empty().scanDate);
}

TEST_F(DuplicateFinderTest, LinksAreNeverTheirOwnDuplicates)
{
    const QByteArray big = patterned(200000, 6);
    writeBytes(root() + "/data", big);
    ASSERT_EQ(::link(QFile::encodeName(root() + "/data").constData(), QFile::encodeName(root() + "/link").constData()),
              0);
    ASSERT_TRUE(QFile::link(root() + "/data", root() + "/symlink"));
    DuplicateScanResult r = scan({root()});
    EXPECT_TRUE(r.groups.empty());  // one inode under two names is one file
    EXPECT_EQ(r.filesScanned, 1);

    // A real copy next to the linked file: one group, the linked path typed hardlink and counted once.
    writeBytes(root() + "/copy", big);
    r = scan({root()});
    ASSERT_EQ(r.groups.size(), 1u);
    ASSERT_EQ(r.groups[0].files.size(), 2u);
    EXPECT_EQ(r.filesScanned, 2);
    EXPECT_EQ(r.potentialSavings, 200000);
    int links = 0;
    for (const auto& f : r.groups[0].files) links += f.fileType == DuplicateFileType::hardlink;
    EXPECT_EQ(links, 1);
}

// One file reached by two paths with a single link (a start folder that is a symlink, start folders inside one
// another, a bind mount) is one file: never a group with itself, counted once. A real copy still pairs.
TEST_F(DuplicateFinderTest, AFileReachedTwiceIsOneFile)
{
    const QByteArray content = patterned(200000, 11);
    writeBytes(root() + "/Documents/report.pdf", content);
    writeBytes(root() + "/Documents/sub/notes.txt", patterned(5000, 12));
    writeBytes(root() + "/Other/copy.bin", patterned(9000, 13));
    writeBytes(root() + "/Other/copy2.bin", patterned(9000, 13));
    ASSERT_TRUE(QFile::link(root() + "/Documents", root() + "/Desktop"));
    const struct {
        const char* name;
        QStringList roots;
    } rows[] = {
        {"a start folder that links to another", {root() + "/Documents", root() + "/Desktop", root() + "/Other"}},
        {"a start folder inside another", {root() + "/Documents/sub", root() + "/Other", root()}},
        {"the same start folder twice", {root() + "/Other", root() + "/Documents", root() + "/Documents/"}},
    };
    for (const auto& row : rows) {
        const DuplicateScanResult r = scan(row.roots);
        ASSERT_EQ(r.groups.size(), 1u) << row.name;
        EXPECT_EQ(r.groups[0].files.size(), 2u) << row.name;
        EXPECT_TRUE(r.groups[0].files[0].path.startsWith(root() + "/Other/")) << row.name;
        EXPECT_EQ(r.filesScanned, 4) << row.name;
    }

    // A bind mount shows the same device and inode under a second path with one link.
    ASSERT_TRUE(QDir().mkpath(root() + "/Mounted"));
    const test::NamespaceRun run = test::runInPrivateMountNamespace([&](QByteArray& out) {
        if (!test::bindMount(root() + "/Documents", root() + "/Mounted")) return 10;
        // A logger and finder of the child's own: the fixture's logger has a queue thread that may have held its
        // lock at the fork, and would never let it go here.
        TesmirLogger childLogger{QString(), clock};
        DuplicateFinder childFinder{childLogger, trash, 2};
        const DuplicateScanResult r = childFinder.findDuplicates(DuplicateScanMode::full, {root()}, {});
        for (const DuplicateGroup& g : r.groups)
            for (const DuplicateFile& f : g.files) out += f.path.toUtf8() + "\n";
        return int(r.groups.size());
    });
    TC_SKIP_WITHOUT_MOUNT_NAMESPACE(run);
    ASSERT_TRUE(run.exitCode.has_value());
    EXPECT_EQ(*run.exitCode, 1) << run.output.constData();  // the Other pair only
    EXPECT_FALSE(run.output.contains("report.pdf")) << run.output.constData();
}

// Reading for hashes never waits on a FIFO: one in place of a file is refused at once (were the open to wait for
// a writer, the test frees it after a long wait and fails). A file swapped for a FIFO between the walk and its
// reading is left out, and the scan ends, cancelled or not.
TEST_F(DuplicateFinderTest, HashingNeverWaitsOnAFifo)
{
    const QByteArray fifo = QFile::encodeName(dir.file("pipe"));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    const auto endsAlone = [&fifo](auto work) {
        auto done = std::async(std::launch::async, work);
        const bool ended = done.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        while (done.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
            const int writer = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0) ::close(writer);
        }
        return std::make_pair(ended, done.get());
    };
    const auto signature =
        endsAlone([this] { return DuplicateFinder::signature(dir.file("pipe"), 200000).has_value(); });
    EXPECT_TRUE(signature.first);
    EXPECT_FALSE(signature.second);
    const auto hash = endsAlone([this] { return DuplicateFinder::fullHash(dir.file("pipe")).has_value(); });
    EXPECT_TRUE(hash.first);
    EXPECT_FALSE(hash.second);
    ASSERT_EQ(::unlink(fifo.constData()), 0);

    for (const bool cancel : {false, true}) {
        const QString folder = root() + (cancel ? "/cancelled" : "/plain");
        const QByteArray content = patterned(300000, 14);  // over 128 KiB: hashed whole after the fingerprints
        for (const char* name : {"/a", "/b", "/c"}) writeBytes(folder + name, content);
        bool swapped = false;
        const auto result = endsAlone([&] {
            return scan({folder}, [&](qint64, qint64) {
                if (swapped) return;
                swapped = true;
                // Between the fingerprints and the full hashes, "b" becomes a FIFO of the same name.
                const QByteArray b = QFile::encodeName(folder + "/b");
                ::unlink(b.constData());
                ::mkfifo(b.constData(), 0600);
                if (cancel) finder.cancel();
            });
        });
        EXPECT_TRUE(result.first) << "cancel " << cancel;
        EXPECT_TRUE(swapped);
        if (cancel) continue;
        ASSERT_EQ(result.second.groups.size(), 1u);
        QStringList paths;
        for (const DuplicateFile& f : result.second.groups[0].files) paths << f.path;
        paths.sort();
        EXPECT_EQ(paths, QStringList({folder + "/a", folder + "/c"}));
    }
}

// Between a scan and its Move to Trash, files change. Nothing moves unless it is still the file that was hashed
// (or its content, hashed again, is still the group's), and no group loses its kept copy or its last copy.
TEST_F(DuplicateFinderTest, TrashChecksEveryFileAndTheKeptCopyBeforeItMoves)
{
    const QDateTime base(QDate(2024, 5, 1), QTime(8, 0), Qt::UTC);
    const QByteArray one = patterned(300000, 21);
    const QByteArray two = patterned(6000, 22);
    writeBytes(root() + "/Documents/keep", one, base);
    for (const char* name : {"/Downloads/same", "/Downloads/edited", "/Downloads/replaced", "/Downloads/relinked",
                             "/Downloads/fromReport"})
        writeBytes(root() + name, one, base);
    writeBytes(root() + "/Documents/keep2", two, base);
    writeBytes(root() + "/Downloads/orphaned", two, base);
    const DuplicateScanResult r = scan({root()});
    ASSERT_EQ(r.groups.size(), 2u);
    std::vector<DuplicateFile> chosen;
    for (const DuplicateGroup& g : r.groups) {
        EXPECT_EQ(g.suggestedKeep()->name.left(4), "keep");
        for (const DuplicateFile& f : g.files) chosen.push_back(f);  // the kept copies too
    }

    // Edited in place: same length, modification time set back (only the change time tells).
    QByteArray edited = one;
    edited[150000] = char(edited[150000] ^ 1);
    writeBytes(root() + "/Downloads/edited", edited, base);
    // Replaced by another file of the same content and size: a new file, hashed again, still a copy.
    ASSERT_EQ(::unlink(QFile::encodeName(root() + "/Downloads/replaced").constData()), 0);
    writeBytes(root() + "/Downloads/replaced", one, base);
    // Made a second name of the kept file itself: moving it would leave no copy outside the Trash.
    ASSERT_EQ(::unlink(QFile::encodeName(root() + "/Downloads/relinked").constData()), 0);
    ASSERT_EQ(::link(QFile::encodeName(root() + "/Documents/keep").constData(),
                     QFile::encodeName(root() + "/Downloads/relinked").constData()),
              0);
    // The second group's kept copy is deleted meanwhile.
    ASSERT_TRUE(QFile::remove(root() + "/Documents/keep2"));
    // A record read back from a report knows nothing of the file's state: it is hashed again.
    for (DuplicateFile& f : chosen)
        if (f.name == "fromReport") f.scanned.reset();

    const auto [trashed, failed] = test::counts(finder.trash(chosen, r.groups));
    QStringList moved = trash.moved();
    moved.sort();
    EXPECT_EQ(moved, QStringList({root() + "/Downloads/fromReport", root() + "/Downloads/replaced",
                                  root() + "/Downloads/same"}));
    EXPECT_EQ(trashed, 3);
    EXPECT_EQ(failed, 5);  // edited, relinked, orphaned, and the two kept copies
    for (const char* name : {"/Documents/keep", "/Downloads/edited", "/Downloads/relinked", "/Downloads/orphaned"})
        EXPECT_TRUE(QFile::exists(root() + name)) << name;
    QStringList errors;
    for (const LogEntry& e : logger.recentErrors(20))
        if (e.metadata) errors << e.metadata->at("path").mid(root().size()) + ": " + e.metadata->at("error");
    errors.sort();
    EXPECT_EQ(errors.join('\n').toStdString(),
              "/Documents/keep2: The copy to keep is never moved\n"
              "/Documents/keep: The copy to keep is never moved\n"
              "/Downloads/edited: The file is no longer the one that was scanned\n"
              "/Downloads/orphaned: The copy to keep is gone or has changed, so no copy of its group is moved\n"
              "/Downloads/relinked: The file is the copy to keep itself, reached by another path");
}

TEST_F(DuplicateFinderTest, MissingRootAndCancelledWalkGiveTheEmptyResult)
{
    const DuplicateScanResult missing = finder.findDuplicates(DuplicateScanMode::full, {dir.file("nope")}, {});
    EXPECT_EQ(missing.mode, DuplicateScanMode::quick);
    EXPECT_EQ(missing.scanDate, DuplicateScanResult::empty().scanDate);

    writeBytes(root() + "/a", patterned(4096, 7));
    writeBytes(root() + "/b", patterned(4096, 7));
    ASSERT_TRUE(finder.tryBeginScan());
    finder.cancel();
    const DuplicateScanResult cancelled = scan({root()});
    EXPECT_TRUE(cancelled.groups.empty());
    EXPECT_EQ(cancelled.scanDate, DuplicateScanResult::empty().scanDate);
    finder.endScan();

    // Cancelled in the fingerprint pass: a real result of the requested mode counting every candidate.
    ASSERT_TRUE(finder.tryBeginScan());
    const DuplicateScanResult partial = scan({root()}, [this](qint64, qint64) { finder.cancel(); });
    finder.endScan();
    EXPECT_EQ(partial.mode, DuplicateScanMode::full);
    EXPECT_EQ(partial.filesScanned, 2);
    EXPECT_TRUE(partial.groups.empty());
}

TEST_F(DuplicateFinderTest, SecondScanIsRefusedWhileOneRuns)
{
    writeBytes(root() + "/a", patterned(4096, 8));
    writeBytes(root() + "/b", patterned(4096, 8));
    ASSERT_TRUE(finder.tryBeginScan());
    EXPECT_TRUE(finder.isScanning());
    const auto none = test::runTask(finder.tryScan(DuplicateScanMode::full, {root()}, {}));
    ASSERT_TRUE(none.has_value());    // the task ended...
    EXPECT_FALSE(none->has_value());  // ...without a result
    const auto refused = test::runTask(finder.scan(DuplicateScanMode::full, {root()}, {}));
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->scanDate, DuplicateScanResult::empty().scanDate);
    EXPECT_TRUE(finder.isScanning());  // the running scan is not disturbed
    finder.endScan();

    const auto ran = test::runTask(finder.scan(DuplicateScanMode::full, {root()}, {}));
    ASSERT_TRUE(ran.has_value());
    EXPECT_EQ(ran->groups.size(), 1u);
    EXPECT_FALSE(finder.isScanning());
}

TEST_F(DuplicateFinderTest, TrashMovesOnlyUnchangedRegularFiles)
{
    writeBytes(root() + "/Documents/keep", patterned(4096, 1));
    writeBytes(root() + "/same", patterned(4096, 1));
    writeBytes(root() + "/grown", patterned(4096, 1));
    DuplicateGroup group;
    group.fullHash = sha(patterned(4096, 1));
    group.files = {copyAt("Documents/keep"), copyAt("gone"), copyAt("same"), copyAt("grown")};
    writeBytes(root() + "/grown", patterned(5000, 1));  // changed since the scan
    const auto [trashed, failed] =
        test::counts(finder.trash({copyAt("gone"), copyAt("same"), copyAt("grown")}, {group}));
    EXPECT_EQ(trashed, 1);
    EXPECT_EQ(failed, 2);
    EXPECT_EQ(trash.moved(), QStringList({root() + "/same"}));
    EXPECT_TRUE(QFile::exists(root() + "/grown"));
    EXPECT_EQ(test::counts(finder.trash({}, {group})), std::make_pair(0, 0));
    const auto errors = logger.recentErrors(10);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].message, "Failed to trash duplicate");
}

// Why a copy stayed is shown in the interface language (German here), and logged in English.
TEST_F(DuplicateFinderTest, RefusalsAreShownInTheInterfaceLanguageAndLoggedInEnglish)
{
    const test::InterfaceLanguage german("de");
    writeBytes(root() + "/Documents/keep", patterned(4096, 1));
    writeBytes(root() + "/grown", patterned(5000, 1));  // changed since the scan
    DuplicateGroup group;
    group.fullHash = sha(patterned(4096, 1));
    group.files = {copyAt("Documents/keep"), copyAt("grown")};
    const TrashRunOutcome outcome = finder.trash({copyAt("Documents/keep"), copyAt("grown"), copyAt("stray")}, {group});
    EXPECT_EQ(outcome.moved, 0);
    ASSERT_EQ(outcome.failed.size(), 3u);
    EXPECT_EQ(outcome.failed[0].reason, "Die zu behaltende Kopie wird nie verschoben");
    EXPECT_EQ(outcome.failed[1].reason, "Die Datei ist nicht mehr diejenige, die gescannt wurde");
    EXPECT_EQ(outcome.failed[2].reason, "Die Datei gehört zu keiner Gruppe von Duplikaten");
    const auto errors = logger.recentErrors(10);
    ASSERT_FALSE(errors.empty());
    ASSERT_TRUE(errors.back().metadata.has_value());
    EXPECT_EQ(errors.back().metadata->at("error"), "The file is not part of a group of duplicates");
}

// Folders nested until the path of what is in the deepest passes `length` bytes, made and removed by descriptor (no
// path reaches the deepest folder).
class DeepFolders {
public:
    DeepFolders(const QString& root, qsizetype length) : path_(QFile::encodeName(root))
    {
        QDir().mkpath(root);
        chain_.push_back(::open(path_.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        while (path_.size() < length && chain_.back() >= 0) {
            ::mkdirat(chain_.back(), part_.constData(), 0700);
            chain_.push_back(::openat(chain_.back(), part_.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            path_ += '/' + part_;
        }
    }
    ~DeepFolders()
    {
        for (const QByteArray& name : files_) ::unlinkat(chain_.back(), name.constData(), 0);
        for (size_t i = chain_.size() - 1; i > 0; --i) {
            ::close(chain_[i]);
            ::unlinkat(chain_[i - 1], part_.constData(), AT_REMOVEDIR);
        }
        ::close(chain_[0]);
    }
    // Writes `content` to the deepest folder's entry `name`; its whole path.
    QByteArray write(const QByteArray& name, const QByteArray& content)
    {
        const int fd = ::openat(chain_.back(), name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0) {
            [[maybe_unused]] const ssize_t written = ::write(fd, content.constData(), size_t(content.size()));
            ::close(fd);
        }
        files_ << name;
        return path_ + '/' + name;
    }
    bool exists(const QByteArray& name) const
    {
        struct stat st {};
        return ::fstatat(chain_.back(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    }

private:
    QByteArray path_;
    const QByteArray part_ = QByteArray(200, 'd');
    std::vector<int> chain_;
    QList<QByteArray> files_;
};

// A duplicate pair whose paths pass PATH_MAX (5,070 bytes) is found and one copy can be moved: its file is opened
// by its folder and name, never by a path the kernel would refuse as too long.
TEST_F(DuplicateFinderTest, APairPastPathMaxIsFoundAndCanBeTrashed)
{
    DeepFolders deep(root(), 5070);
    const QByteArray content = patterned(200000, 21);
    const QByteArray a = deep.write("copy-a.bin", content);
    const QByteArray b = deep.write("copy-b.bin", content);
    ASSERT_GT(b.size(), 5070);
    const DuplicateScanResult r = scan({root()});
    ASSERT_EQ(r.groups.size(), 1u);
    ASSERT_EQ(r.groups[0].files.size(), 2u);
    EXPECT_EQ(r.filesSkipped, 0);
    const DuplicateFile keep = *r.groups[0].suggestedKeep();
    const DuplicateFile other = r.groups[0].files[0].id == keep.id ? r.groups[0].files[1] : r.groups[0].files[0];
    EXPECT_TRUE(QFile::encodeName(other.path) == a || QFile::encodeName(other.path) == b);
    EXPECT_EQ(test::counts(finder.trash({other}, r.groups)), std::make_pair(1, 0));
    EXPECT_EQ(trash.moved().size(), 1);
    EXPECT_EQ(deep.exists(QFile::encodeName(keep.name)), true);
    EXPECT_EQ(deep.exists(QFile::encodeName(other.name)), false);
}

// What the scan could not read is counted, and the report keeps the counts only when there are any.
TEST_F(DuplicateFinderTest, WhatCouldNotBeReadIsCounted)
{
    const QByteArray content = patterned(5000, 22);
    writeBytes(root() + "/a", content);
    writeBytes(root() + "/b", content);
    writeBytes(root() + "/locked/c", content);
    writeBytes(root() + "/unreadable", content);
    ::chmod(QFile::encodeName(root() + "/unreadable").constData(), 0);
    ::chmod(QFile::encodeName(root() + "/locked").constData(), 0);
    DuplicateScanResult r;
    ASSERT_TRUE(test::runWithFileModesEnforced([&] { r = scan({root()}); }));
    ::chmod(QFile::encodeName(root() + "/locked").constData(), 0700);
    ASSERT_EQ(r.groups.size(), 1u);
    EXPECT_EQ(r.filesSkipped, 1);
    EXPECT_EQ(r.foldersSkipped, 1);
    const QJsonObject json = r.toJson();
    EXPECT_EQ(json.value("filesSkipped").toInteger(), 1);
    r.filesSkipped = r.foldersSkipped = 0;
    EXPECT_FALSE(r.toJson().contains("filesSkipped"));
    EXPECT_EQ(DuplicateScanResult::fromJson(r.toJson())->filesSkipped, 0);
}

}  // namespace
}  // namespace tc
