// The one rule of every move to the Trash: mounts at or below an item keep it in place, an item reached through a
// swapped folder or no longer the file that was chosen is refused, a volume's Trash follows the freedesktop layout,
// and depth never stops a move. Mounts are made in a private mount namespace of a child process.

#include "platform/file_identity.h"
#include "platform/path_text.h"
#include "platform/trash.h"
#include "tests/support/mount_namespace.h"
#include "tests/support/test_support.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace tc::trash_rule_test {

using test::put;
using test::slurp;

// Every file below `folder` with the sha256 of its content, in one sorted text: what a canary count compares.
QByteArray canaries(const QString& folder)
{
    QStringList lines;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        lines << path.mid(folder.size()) + QLatin1Char(' ') +
                     QString::fromLatin1(QCryptographicHash::hash(slurp(path), QCryptographicHash::Sha256).toHex());
    }
    lines.sort();
    return lines.join(QLatin1Char('\n')).toUtf8();
}

QByteArray number(TrashRefusal refusal) { return QByteArray::number(int(refusal)); }

// A home with Documents (the user's files), and below its cache: a folder holding a bind mount of Documents, a
// folder holding a tmpfs, and a plain folder.
struct MountedHome {
    test::TempDir dir;
    QString home = dir.file("home");
    QString documents = home + "/Documents";
    QString tool = home + "/.cache/tool";
    QString other = home + "/.cache/other";
    QString plain = home + "/.cache/plain";
    DesktopTrash trash{dir.file("home/.local/share/Trash")};

    MountedHome()
    {
        put(documents + "/report.odt", "quarterly figures");
        put(documents + "/photos/cat.jpg", QByteArray(20000, 'c'));
        QDir().mkpath(tool + "/downloads");
        put(tool + "/pkg/archive.tar", QByteArray(9000, 'a'));
        QDir().mkpath(other + "/tmp");
        put(plain + "/blob", QByteArray(12000, 'b'));
    }
    TrashItem item(const QString& path) const { return {pathBytes(path), pathBytes(home)}; }
};

TEST(TrashMountRule, AFolderWithAMountAtOrBelowItStaysInPlaceWithEveryFile)
{
    MountedHome h;
    const QByteArray before = canaries(h.documents);
    qint64 plainBytes = 0;
    {
        struct stat st {};
        ASSERT_EQ(::stat(pathBytes(h.plain + "/blob").constData(), &st), 0);
        plainBytes = qint64(st.st_blocks) * 512;
    }
    const test::NamespaceRun run = test::runInPrivateMountNamespace([&](QByteArray& out) {
        if (!test::bindMount(h.documents, h.tool + "/downloads") || !test::mountTmpfs(h.other + "/tmp")) return 10;
        put(h.other + "/tmp/scratch", "kept on the tmpfs");
        const QByteArray tmpfsBefore = canaries(h.other + "/tmp");
        const TrashMove holder = h.trash.moveItem(h.item(h.tool));
        const TrashMove point = h.trash.moveItem(h.item(h.tool + "/downloads"));
        const TrashMove tmpfsHolder = h.trash.moveItem(h.item(h.other));
        const TrashMove tmpfsPoint = h.trash.moveItem(h.item(h.other + "/tmp"));
        const TrashMove plain = h.trash.moveItem(h.item(h.plain));
        // What a mount held, seen through the mount after the moves, and whether any of it was counted.
        out = number(holder.refusal) + ' ' + number(point.refusal) + ' ' + number(tmpfsHolder.refusal) + ' ' +
              number(tmpfsPoint.refusal) + ' ' + QByteArray::number(plain.moved) + ' ' +
              QByteArray::number(plain.bytes.value_or(-1)) + ' ' +
              QByteArray::number(holder.bytes.has_value() || point.bytes.has_value()) + ' ' +
              QByteArray::number(canaries(h.tool + "/downloads") == canaries(h.documents)) + ' ' +
              QByteArray::number(canaries(h.other + "/tmp") == tmpfsBefore);
        return 0;
    });
    TC_SKIP_WITHOUT_MOUNT_NAMESPACE(run);
    ASSERT_EQ(run.exitCode, std::optional<int>(0)) << run.output.constData();
    const QList<QByteArray> f = run.output.split(' ');
    ASSERT_EQ(f.size(), 9) << run.output.constData();
    EXPECT_EQ(f[0], number(TrashRefusal::holdsMount));
    EXPECT_EQ(f[1], number(TrashRefusal::mountPoint));
    EXPECT_EQ(f[2], number(TrashRefusal::holdsMount));
    EXPECT_EQ(f[3], number(TrashRefusal::mountPoint));
    EXPECT_EQ(f[4], "1");                             // the plain folder went
    EXPECT_EQ(f[5], QByteArray::number(plainBytes));  // with the bytes that went
    EXPECT_EQ(f[6], "0");                             // nothing counted for what stayed
    EXPECT_EQ(f[7], "1");
    EXPECT_EQ(f[8], "1");
    // Outside the namespace: the folders that held mounts are where they were, and Documents is whole.
    EXPECT_TRUE(QFileInfo(h.tool + "/pkg/archive.tar").exists());
    EXPECT_TRUE(QFileInfo(h.other + "/tmp").isDir());
    EXPECT_EQ(canaries(h.documents), before);
    EXPECT_FALSE(QFileInfo::exists(h.plain));
    EXPECT_EQ(slurp(h.trash.folder() + "/files/plain/blob"), QByteArray(12000, 'b'));
    EXPECT_FALSE(QFileInfo::exists(h.trash.folder() + "/files/tool"));
}

// Empties only the Trash folder `trash` with trash-cli, as an ordinary trash-empty would: "0" when it ran and
// ended well, "skipped" when trash-cli is not installed.
QByteArray trashEmpty(const QString& trash)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/trash-empty"))) return "skipped";
    const QByteArray command = "/usr/bin/trash-empty '--trash-dir=" + pathBytes(trash) + "' >/dev/null 2>&1";
    return QByteArray::number(std::system(command.constData()));
}

// Between the look below a folder and its rename into the Trash, a mount reaches the folder: made on a folder
// below it, or a folder that holds one exchanged for a folder below it (renameat2 RENAME_EXCHANGE, which any
// program of the user may do). The moved tree is looked at again in the Trash and put back with its files; an
// ordinary trash-empty afterwards leaves Documents whole. The exchange is made at the cancel poll that follows the
// look, so it lands in that window every time. A file added in that window is counted: the bytes a move reports
// are those the move's own look in the Trash found.
TEST(TrashSecondLook, AMountThatReachesTheFolderAfterItsLookPutsItBack)
{
    const struct {
        const char* name;
        const char* between;  // what happens between the look and the rename
        bool moves;
    } rows[] = {
        {"a bind mount made below the folder", "mount", false},
        {"a folder holding a mount exchanged in", "exchange", false},
        {"a file written into the folder", "write", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        MountedHome h;
        const QString holder = h.home + "/elsewhere/holder";
        QDir().mkpath(holder + "/docs");
        const QByteArray before = canaries(h.documents);
        const QByteArray toolBefore = canaries(h.tool);
        qint64 toolBytes = 0;
        {
            struct stat st {};
            ASSERT_EQ(::stat(pathBytes(h.tool + "/pkg/archive.tar").constData(), &st), 0);
            toolBytes = qint64(st.st_blocks) * 512;
        }
        const QByteArray between(row.between);
        const test::NamespaceRun run = test::runInPrivateMountNamespace([&](QByteArray& out) {
            if (between == "exchange" && !test::bindMount(h.documents, holder + "/docs")) return 10;
            int polls = 0;
            bool done = false;
            TrashOptions options;
            options.cancelled = [&] {
                if (++polls != 2) return false;  // the first poll comes before the look, the second after it
                if (between == "mount") done = test::bindMount(h.documents, h.tool + "/downloads");
                if (between == "exchange")
                    done = ::renameat2(AT_FDCWD, pathBytes(h.tool + "/downloads").constData(), AT_FDCWD,
                                       pathBytes(holder).constData(), RENAME_EXCHANGE) == 0;
                if (between == "write") {
                    put(h.tool + "/late.bin", QByteArray(30000, 'l'));
                    done = true;
                }
                return false;
            };
            const TrashMove move = h.trash.moveItem(h.item(h.tool), options);
            if (!done) return 11;
            struct stat late {};
            const qint64 lateBytes =
                ::stat(pathBytes(h.trash.folder() + "/files/tool/late.bin").constData(), &late) == 0
                    ? qint64(late.st_blocks) * 512
                    : 0;
            const QByteArray emptied = trashEmpty(h.trash.folder());
            // Documents as every mount shows it after trash-empty, the record count, what the move said.
            out = QByteArray::number(move.moved) + ' ' + number(move.refusal) + ' ' +
                  QByteArray::number(move.bytes.value_or(-1)) + ' ' + QByteArray::number(lateBytes) + ' ' + emptied +
                  ' ' + QByteArray::number(QDir(h.trash.folder() + "/info").entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).size()) +
                  ' ' + QByteArray::number(canaries(h.documents) == before);
            return 0;
        });
        TC_SKIP_WITHOUT_MOUNT_NAMESPACE(run);
        ASSERT_EQ(run.exitCode, std::optional<int>(0)) << run.output.constData();
        const QList<QByteArray> f = run.output.split(' ');
        ASSERT_EQ(f.size(), 7) << run.output.constData();
        EXPECT_EQ(f[0], row.moves ? "1" : "0");
        EXPECT_EQ(f[1], number(row.moves ? TrashRefusal::none : TrashRefusal::holdsMount));
        if (row.moves) {
            EXPECT_EQ(f[2], QByteArray::number(toolBytes + f[3].toLongLong()));  // what the move found in the Trash
            EXPECT_NE(f[3], "0");
        } else {
            EXPECT_EQ(f[2], "-1");  // nothing counted for what stayed
            EXPECT_EQ(f[5], "0");   // and no record left behind
            EXPECT_EQ(canaries(h.tool), toolBefore);
        }
        EXPECT_TRUE(f[4] == "0" || f[4] == "skipped") << f[4].constData();
        EXPECT_EQ(f[6], "1");
        EXPECT_EQ(canaries(h.documents), before);
    }
}

TEST(TrashMountRule, TheReasonIsSaid)
{
    TrashMove move;
    move.refusal = TrashRefusal::holdsMount;
    EXPECT_TRUE(move.keptForMount());
    EXPECT_TRUE(move.reason().contains(QStringLiteral("mounted below"))) << move.reason().toStdString();
    move.refusal = TrashRefusal::mountPoint;
    EXPECT_TRUE(move.keptForMount());
    move.refusal = TrashRefusal::changed;
    EXPECT_FALSE(move.keptForMount());
    move.moved = true;
    EXPECT_TRUE(move.reason().isEmpty());
}

// The scan saw ~/.config/fish; before the move, ~/.config is swapped for a link to Documents (which has a "fish" of
// its own), or for another real folder with a "fish".
TEST(TrashIdentity, AParentSwappedBetweenScanAndMoveMovesNothingOutsideTheScannedPlace)
{
    const struct {
        const char* swap;
        bool withIdentity;
        TrashRefusal expected;
    } rows[] = {
        {"link", true, TrashRefusal::linkOnTheWay},
        {"link", false, TrashRefusal::linkOnTheWay},
        {"folder", true, TrashRefusal::changed},
    };
    for (const auto& row : rows) {
        test::TempDir dir;
        const QString home = dir.file("home");
        put(home + "/.config/fish/config.fish", "set -x EDITOR vi");
        put(home + "/Documents/fish/notes.txt", "my notes");
        const QByteArray documentsBefore = canaries(home + "/Documents");
        const std::optional<FileIdentity> scanned = identityOfPath(pathBytes(home + "/.config/fish"));
        ASSERT_TRUE(scanned.has_value());
        ASSERT_EQ(::rename(pathBytes(home + "/.config").constData(), pathBytes(home + "/.config.real").constData()), 0);
        if (QByteArray(row.swap) == "link") {
            ASSERT_TRUE(QFile::link(home + "/Documents", home + "/.config"));
        } else {
            put(home + "/.config/fish/other.fish", "not what was scanned");
        }
        const DesktopTrash trash(dir.file("Trash"));
        TrashOptions options;
        if (row.withIdentity) options.expected = scanned;
        const TrashMove move = trash.moveItem({pathBytes(home + "/.config/fish"), pathBytes(home)}, options);
        EXPECT_FALSE(move.moved) << row.swap;
        EXPECT_EQ(int(move.refusal), int(row.expected)) << row.swap;
        EXPECT_EQ(canaries(home + "/Documents"), documentsBefore) << row.swap;
        EXPECT_FALSE(QFileInfo::exists(dir.file("Trash/files/fish"))) << row.swap;
    }
}

TEST(TrashIdentity, TheChosenFileMovesAndAnotherOneAtItsPathDoesNot)
{
    test::TempDir dir;
    const QString home = dir.file("home");
    put(home + "/cache/a", "first");
    const DesktopTrash trash(dir.file("Trash"));
    TrashOptions options;
    options.expected = identityOfPath(pathBytes(home + "/cache/a"));
    // Replaced by another file of the same name (the first one kept elsewhere, so its inode is not reused): refused.
    ASSERT_TRUE(QFile::rename(home + "/cache/a", home + "/kept"));
    put(home + "/cache/b", "second");
    ASSERT_TRUE(QFile::rename(home + "/cache/b", home + "/cache/a"));
    EXPECT_EQ(int(trash.moveItem({pathBytes(home + "/cache/a"), pathBytes(home)}, options).refusal),
              int(TrashRefusal::changed));
    EXPECT_EQ(slurp(home + "/cache/a"), "second");
    // The file that is there now, chosen as it is, moves.
    options.expected = identityOfPath(pathBytes(home + "/cache/a"));
    EXPECT_TRUE(trash.moveItem({pathBytes(home + "/cache/a"), pathBytes(home)}, options).moved);
    // A path outside its start names nothing.
    put(dir.file("elsewhere/x"), "x");
    EXPECT_EQ(int(trash.moveItem({pathBytes(dir.file("elsewhere/x")), pathBytes(home)}).refusal),
              int(TrashRefusal::refusedPath));
    EXPECT_TRUE(QFileInfo::exists(dir.file("elsewhere/x")));
}

TEST(FileIdentityText, ReadsBackWhatItWritesAndNothingElse)
{
    const FileIdentity full{quint64(1) << 63, 18446744073709551615ull, 42};
    EXPECT_EQ(FileIdentity::fromText(full.toText()), std::optional<FileIdentity>(full));
    const FileIdentity noMount{2049, 7, std::nullopt};
    EXPECT_EQ(FileIdentity::fromText(noMount.toText()), std::optional<FileIdentity>(noMount));
    for (const char* bad : {"", "1", "1:2:3:4", "a:2", "1:-2", "1:2:", " 1:2", "1:99999999999999999999"})
        EXPECT_FALSE(FileIdentity::fromText(QString::fromLatin1(bad)).has_value()) << bad;
    // Same file: the mount counts only when both sides know it.
    EXPECT_TRUE(full.sameAs(FileIdentity{full.device, full.inode, std::nullopt}));
    EXPECT_FALSE(full.sameAs(FileIdentity{full.device, full.inode, 43}));
}

// On a volume whose top holds a shared ".Trash" folder with the sticky bit, the user's Trash is ".Trash/<uid>";
// a ".Trash" without the sticky bit, or a link, is never used: ".Trash-<uid>" then. Path is relative to the top.
TEST(VolumeTrash, TheSharedTrashIsUsedOnlyWhenItIsAStickyFolderAndNotALink)
{
    test::TempDir dir;
    const QString volumes[] = {dir.file("sticky"), dir.file("plain"), dir.file("linked")};
    for (const QString& v : volumes) QDir().mkpath(v);
    QDir().mkpath(dir.file("elsewhere"));
    const DesktopTrash trash(dir.file("home/Trash"));
    const QByteArray uid = QByteArray::number(::geteuid());
    const test::NamespaceRun run = test::runInPrivateMountNamespace([&](QByteArray& out) {
        for (const QString& v : volumes)
            if (!test::mountTmpfs(v)) return 10;
        ::mkdir(pathBytes(volumes[0] + "/.Trash").constData(), 0777);
        ::chmod(pathBytes(volumes[0] + "/.Trash").constData(), 01777);
        ::mkdir(pathBytes(volumes[1] + "/.Trash").constData(), 0777);
        ::chmod(pathBytes(volumes[1] + "/.Trash").constData(), 0777);
        ::mkdir(pathBytes(dir.file("elsewhere/.Trash")).constData(), 0777);
        ::chmod(pathBytes(dir.file("elsewhere/.Trash")).constData(), 01777);
        ::symlink(pathBytes(dir.file("elsewhere/.Trash")).constData(), pathBytes(volumes[2] + "/.Trash").constData());
        for (const QString& v : volumes) put(v + "/sub/photo.jpg", "pixels");
        int moved = 0;
        for (const QString& v : volumes) moved += trash.moveItem({pathBytes(v + "/sub/photo.jpg"), "/"}).moved ? 1 : 0;
        out = slurp(volumes[0] + "/.Trash/" + uid + "/info/photo.jpg.trashinfo") + "|" +
              slurp(volumes[0] + "/.Trash/" + uid + "/files/photo.jpg") + "|" +
              slurp(volumes[1] + "/.Trash-" + uid + "/files/photo.jpg") + "|" +
              slurp(volumes[2] + "/.Trash-" + uid + "/files/photo.jpg") + "|" +
              QByteArray::number(QFileInfo::exists(volumes[1] + "/.Trash/" + uid)) +
              QByteArray::number(QDir(dir.file("elsewhere/.Trash")).isEmpty());
        return moved;
    });
    TC_SKIP_WITHOUT_MOUNT_NAMESPACE(run);
    ASSERT_EQ(run.exitCode, std::optional<int>(3)) << run.output.constData();
    const QList<QByteArray> parts = run.output.split('|');
    ASSERT_EQ(parts.size(), 5);
    EXPECT_TRUE(parts[0].startsWith("[Trash Info]\nPath=sub/photo.jpg\nDeletionDate=")) << parts[0].constData();
    EXPECT_EQ(parts[1], "pixels");
    EXPECT_EQ(parts[2], "pixels");
    EXPECT_EQ(parts[3], "pixels");
    EXPECT_EQ(parts[4], "01");  // nothing made in the non-sticky one, nothing put where the link points
}

// A file more than 5,000 bytes deep: its folder is reached one name at a time, so depth does not stop the move.
TEST(TrashLongPaths, AnItemPastPathMaxIsMoved)
{
    test::TempDir dir;
    const QByteArray root = pathBytes(dir.path());
    const QByteArray part(200, 'd');
    // The chain of folders, each open, so that it can be removed again by descriptor (no path reaches its end).
    std::vector<int> chain{::open(root.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    ASSERT_GE(chain.back(), 0);
    const auto removeChain = [&chain, &part] {
        for (size_t i = chain.size() - 1; i > 0; --i) {
            ::close(chain[i]);
            ::unlinkat(chain[i - 1], part.constData(), AT_REMOVEDIR);
        }
        ::close(chain[0]);
    };
    QByteArray path = root;
    while (path.size() < 5070) {
        ASSERT_EQ(::mkdirat(chain.back(), part.constData(), 0700), 0);
        chain.push_back(::openat(chain.back(), part.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        ASSERT_GE(chain.back(), 0);
        path += '/' + part;
    }
    const int file = ::openat(chain.back(), "deep.bin", O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(file, 0);
    ASSERT_EQ(::write(file, "deep", 4), 4);
    ::close(file);
    path += "/deep.bin";
    ASSERT_GT(path.size(), 5000);
    const DesktopTrash trash(dir.file("Trash"));
    const TrashMove move = trash.moveItem({path, root});
    EXPECT_TRUE(move.moved) << move.reason().toStdString();
    EXPECT_EQ(slurp(dir.file("Trash/files/deep.bin")), "deep");
    EXPECT_TRUE(slurp(dir.file("Trash/info/deep.bin.trashinfo")).contains("/deep.bin\n"));
    removeChain();
}

// Moves deferred for durability are kept as well as single moves: every one is in the Trash with its record.
TEST(TrashDurability, DeferredMovesLeaveEveryItemWithItsRecord)
{
    test::TempDir dir;
    const QString home = dir.file("home");
    for (int i = 0; i < 50; ++i) put(home + "/cache/f" + QString::number(i), "x");
    const DesktopTrash trash(dir.file("Trash"));
    TrashOptions options;
    options.deferDurability = true;
    const int folder = ::open(pathBytes(home + "/cache").constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    int moved = 0;
    for (int i = 0; i < 50; ++i)
        moved += trash.moveAt(folder, pathBytes(home + "/cache"), "f" + QByteArray::number(i), options).moved;
    ::close(folder);
    trash.makeDurable();
    EXPECT_EQ(moved, 50);
    EXPECT_EQ(QDir(dir.file("Trash/files")).entryList(QDir::Files).size(), 50);
    EXPECT_EQ(QDir(dir.file("Trash/info")).entryList(QDir::Files).size(), 50);
}

// An outside referee: trash-cli lists what the program moved, from the home Trash and from a volume's, and restores
// it to where it was.
TEST(TrashReferee, TrashCliListsAndRestoresWhatWasMoved)
{
    for (const char* tool : {"/usr/bin/trash-list", "/usr/bin/trash-restore"})
        if (!QFile::exists(QLatin1String(tool))) GTEST_SKIP() << tool << " is not installed (Debian package trash-cli)";
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    ASSERT_FALSE(dataHome.isEmpty());
    const DesktopTrash trash(dataHome + "/Trash");
    test::TempDir dir;
    const QString volume = dir.file("volume");
    const QString home = test::testHome();
    QDir().mkpath(volume);
    put(home + "/notes/todo.txt", "buy milk");
    const test::NamespaceRun run = test::runInPrivateMountNamespace([&](QByteArray& out) {
        if (!test::mountTmpfs(volume)) return 10;
        put(volume + "/sub/photo.jpg", "pixels");
        const bool a = trash.moveItem({pathBytes(home + "/notes/todo.txt"), pathBytes(home)}).moved;
        const bool b = trash.moveItem({pathBytes(volume + "/sub/photo.jpg"), "/"}).moved;
        if (!a || !b) return 11;
        FILE* list = ::popen("/usr/bin/trash-list 2>&1", "r");
        if (!list) return 12;
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, list)) > 0;) out.append(buffer, qsizetype(n));
        ::pclose(list);
        // trash-restore asks which of the items below the folder to restore: the first (the only one).
        const QByteArray restore =
            "cd " + pathBytes(volume + "/sub") + " && echo 0 | /usr/bin/trash-restore >/dev/null 2>&1";
        const int restored = std::system(restore.constData());
        out += "|" + slurp(volume + "/sub/photo.jpg");
        return restored == 0 ? 0 : 13;
    });
    TC_SKIP_WITHOUT_MOUNT_NAMESPACE(run);
    ASSERT_EQ(run.exitCode, std::optional<int>(0)) << run.output.constData();
    EXPECT_TRUE(run.output.contains(pathBytes(home + "/notes/todo.txt"))) << run.output.constData();
    EXPECT_TRUE(run.output.contains(pathBytes(volume + "/sub/photo.jpg"))) << run.output.constData();
    EXPECT_TRUE(run.output.endsWith("|pixels")) << run.output.constData();
}

}  // namespace tc::trash_rule_test
