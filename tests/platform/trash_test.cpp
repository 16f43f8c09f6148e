#include "platform/path_safety.h"
#include "platform/trash.h"
#include "tests/support/mount_namespace.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <fcntl.h>
#include <unistd.h>

namespace tc {
namespace {

// Reads by bytes: names that are not valid UTF-8 do not survive a QString.
QByteArray readAll(const QByteArray& path)
{
    QByteArray out;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return out;
    char buf[4096];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) out.append(buf, n);
    ::close(fd);
    return out;
}
QByteArray readAll(const QString& path) { return readAll(QFile::encodeName(path)); }

void writeText(const QByteArray& path, const QByteArray& text)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0) << path.constData();
    ASSERT_EQ(::write(fd, text.constData(), static_cast<size_t>(text.size())), text.size());
    ::close(fd);
}

struct TrashFixture : ::testing::Test {
    test::TempDir dir;
    QByteArray folder = QFile::encodeName(dir.path() + "/items");
    DesktopTrash trash{dir.path() + "/data/Trash"};
    int fd = -1;

    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(QFile::decodeName(folder)));
        fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
    }
    void TearDown() override { ::close(fd); }
    QString files() const { return trash.folder() + "/files"; }
};

TEST_F(TrashFixture, MovesByteNamesAndRecordsWhereTheyCameFrom)
{
    const QByteArray odd("bad\xff\xfe name");  // not valid UTF-8
    writeText(folder + '/' + odd, "x");
    ASSERT_TRUE(trash.moveAt(fd, folder, odd));
    struct stat st {};
    EXPECT_NE(::lstat((folder + '/' + odd).constData(), &st), 0);
    EXPECT_EQ(::lstat((QFile::encodeName(files()) + '/' + odd).constData(), &st), 0);
    const QByteArray trashDir = QFile::encodeName(trash.folder());
    const QByteArray info = readAll(trashDir + "/info/" + odd + ".trashinfo");
    EXPECT_TRUE(
        info.startsWith("[Trash Info]\nPath=" + (folder + '/' + odd).toPercentEncoding("/") + "\nDeletionDate="))
        << info.constData();

    // A second item of the same name gets a name of its own; nothing in the Trash is replaced.
    writeText(folder + '/' + odd, "y");
    ASSERT_TRUE(trash.moveAt(fd, folder, odd));
    EXPECT_EQ(readAll(trashDir + "/files/" + odd), "x");
    EXPECT_EQ(readAll(trashDir + "/files/" + odd + ".2"), "y");
    for (const QByteArray& name :
         {"/files/" + odd, "/files/" + odd + ".2", "/info/" + odd + ".trashinfo", "/info/" + odd + ".2.trashinfo"})
        EXPECT_EQ(::unlink((trashDir + name).constData()), 0) << name.constData();
}

TEST_F(TrashFixture, MovesFromTheCheckedFolderEvenWhenItsPathIsSwappedForALink)
{
    writeText(folder + "/item", "mine");
    const QByteArray other = QFile::encodeName(dir.path() + "/other");
    QDir().mkpath(QFile::decodeName(other));
    writeText(other + "/item", "not mine");
    // After the folder was opened and checked, its path is made to lead elsewhere.
    ASSERT_EQ(::rename(folder.constData(), (folder + ".old").constData()), 0);
    ASSERT_EQ(::symlink(other.constData(), folder.constData()), 0);

    ASSERT_TRUE(trash.moveAt(fd, folder, "item"));
    EXPECT_EQ(readAll(files() + "/item"), "mine");
    EXPECT_EQ(readAll(other + "/item"), "not mine");
}

TEST_F(TrashFixture, RefusesNamesThatAreNotOneEntry)
{
    writeText(folder + "/keep", "k");
    for (const QByteArray& name : {QByteArray(), QByteArray("."), QByteArray(".."), QByteArray("a/../keep"),
                                   QByteArray("keep\0x", 6), QByteArray("missing")})
        EXPECT_FALSE(trash.moveAt(fd, folder, name)) << name.constData();
    EXPECT_TRUE(QFileInfo::exists(QFile::decodeName(folder + "/keep")));
    EXPECT_FALSE(DesktopTrash(QString()).moveAt(fd, folder, "keep"));
    EXPECT_FALSE(DesktopTrash(QStringLiteral("relative/Trash")).moveAt(fd, folder, "keep"));
    EXPECT_TRUE(QFileInfo::exists(QFile::decodeName(folder + "/keep")));
}

// Where the file system cannot rename without replacing, the move links and unlinks (a folder: renamed onto an
// empty folder made for it). An entry already at the destination is never replaced, whatever the source is.
TEST_F(TrashFixture, TheMoveWithoutRenameFlagsNeverReplacesWhatIsThere)
{
    const QByteArray dest = QFile::encodeName(dir.path() + "/dest");
    ASSERT_TRUE(QDir().mkpath(QFile::decodeName(dest)));
    const int destFd = ::open(dest.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(destFd, 0);
    const struct {
        const char* kind;
        std::function<void(const QByteArray&)> make;
    } sources[] = {
        {"file", [](const QByteArray& p) { writeText(p, "source"); }},
        {"link", [](const QByteArray& p) { ASSERT_EQ(::symlink("/nowhere", p.constData()), 0); }},
        {"folder",
         [](const QByteArray& p) {
             ASSERT_EQ(::mkdir(p.constData(), 0700), 0);
             writeText(p + "/inner", "source");
         }},
    };
    const struct {
        const char* kind;
        std::function<void(const QByteArray&)> make;
    } taken[] = {
        {"file", [](const QByteArray& p) { writeText(p, "taken"); }},
        {"empty folder", [](const QByteArray& p) { ASSERT_EQ(::mkdir(p.constData(), 0700), 0); }},
    };
    int n = 0;
    for (const auto& source : sources) {
        const QByteArray name = QByteArray(source.kind) + QByteArray::number(++n);
        source.make(folder + '/' + name);
        // Nothing at the destination: the item moves, the source name is gone.
        ASSERT_TRUE(renameByLinkWithoutReplacing(fd, name, destFd, name)) << source.kind;
        struct stat st {};
        EXPECT_NE(::lstat((folder + '/' + name).constData(), &st), 0) << source.kind;
        EXPECT_EQ(::lstat((dest + '/' + name).constData(), &st), 0) << source.kind;
        for (const auto& existing : taken) {
            const QByteArray other = name + "-" + QByteArray::number(++n);
            source.make(folder + '/' + other);
            existing.make(dest + '/' + other);
            struct stat was {};
            ASSERT_EQ(::lstat((dest + '/' + other).constData(), &was), 0);
            EXPECT_FALSE(renameByLinkWithoutReplacing(fd, other, destFd, other))
                << source.kind << " onto " << existing.kind;
            EXPECT_FALSE(renameWithoutReplacing(fd, other, destFd, other)) << source.kind << " onto " << existing.kind;
            struct stat now {};
            ASSERT_EQ(::lstat((dest + '/' + other).constData(), &now), 0);
            EXPECT_EQ(now.st_ino, was.st_ino)
                << source.kind << " onto " << existing.kind;  // still the one that was there
            EXPECT_EQ(::lstat((folder + '/' + other).constData(), &st), 0) << source.kind;  // and the source stays
        }
    }
    ::close(destFd);
}

// A move that did not happen says why, so that the user can be told: a path refused, an item gone, a folder that
// cannot be opened, and the errno of a move that failed.
TEST(TrashTarget, APathIsJudgedOnItsBytesNotCleaned)
{
    const struct {
        QByteArray path;
        const char* parent;  // nullptr: refused
        const char* name;
    } rows[] = {
        {"/home/u/item", "/home/u", "item"},
        {"/item", "/", "item"},
        {"/home/u/bad\xff", "/home/u", "bad\xff"},
        {"/home/u/link/", nullptr, nullptr},         // the kernel would reach what the link points to
        {"/home/u/link/../item", nullptr, nullptr},  // ".." after a link leaves where the text says
        {"/home/u/./item", nullptr, nullptr},
        {"/home/u//item", "/home/u", "item"},  // the same path to the kernel
        {"//home/u/item", "/home/u", "item"},
        {"/home/u/..", nullptr, nullptr},
        {"relative/item", nullptr, nullptr},
        {"/", nullptr, nullptr},
        {"", nullptr, nullptr},
        {QByteArray("/home/u/it\0em", 13), nullptr, nullptr},
    };
    for (const auto& row : rows) {
        const auto target = trashTargetOf(row.path);
        if (!row.parent) {
            EXPECT_FALSE(target.has_value()) << row.path.constData();
            continue;
        }
        ASSERT_TRUE(target.has_value()) << row.path.constData();
        EXPECT_EQ(target->parent, row.parent);
        EXPECT_EQ(target->name, row.name);
    }
}

// The folder of a link holds a file of the same name as one beside the link: whichever file the text or the kernel
// means, a path through the link that ends in "/" or goes ".." moves nothing.
TEST_F(TrashFixture, APathThroughALinkThatEndsInASlashOrGoesUpMovesNothing)
{
    const QByteArray items = folder;
    const QByteArray other = QFile::encodeName(dir.path() + "/other");
    ASSERT_EQ(::mkdir(other.constData(), 0700), 0);
    ASSERT_EQ(::mkdir((other + "/sub").constData(), 0700), 0);
    writeText(items + "/x", "mine");
    writeText(other + "/x", "not mine");
    ASSERT_EQ(::symlink((other + "/sub").constData(), (items + "/link").constData()), 0);

    const QByteArray start = QFile::encodeName(dir.path());
    for (const QByteArray& path : {items + "/link/", items + "/link/../x", items + "/./x"})
        EXPECT_FALSE(trash.moveItem({path, start})) << path.constData();
    EXPECT_EQ(readAll(items + "/x"), "mine");
    EXPECT_EQ(readAll(other + "/x"), "not mine");
    struct stat st {};
    EXPECT_EQ(::lstat((items + "/link").constData(), &st), 0);
    EXPECT_TRUE(QFileInfo(QFile::decodeName(other + "/sub")).isDir());

    // The link itself, named plainly, is moved as a link, and the move says so.
    const TrashMove linkMove = trash.moveItem({items + "/link", start});
    EXPECT_TRUE(linkMove.moved);
    EXPECT_TRUE(linkMove.movedLink);
    EXPECT_TRUE(QFileInfo(QFile::decodeName(other + "/sub")).isDir());
    const TrashMove fileMove = trash.moveItem({items + "/x", start});
    EXPECT_TRUE(fileMove.moved);
    EXPECT_FALSE(fileMove.movedLink);
    EXPECT_EQ(readAll(files() + "/x"), "mine");
    EXPECT_FALSE(trash.moveItem({items + "/missing", start}));
}

// An item on another mount than the home Trash goes to the Trash of its own mount, by rename, names as bytes.
TEST(DesktopTrashMounts, AnItemOnAnotherMountGoesToThatMountsTrash)
{
    test::TempDir dir;
    const QString mountAt = dir.file("volume");
    const QString bindAt = dir.file("bound");
    ASSERT_TRUE(QDir().mkpath(mountAt));
    ASSERT_TRUE(QDir().mkpath(bindAt));
    ASSERT_TRUE(QDir().mkpath(dir.file("source")));
    const DesktopTrash trash(dir.file("data/Trash"));
    const QByteArray odd("photo\xff.jpg");
    const test::NamespaceRun run = test::runInPrivateMountNamespace([&](QByteArray& out) {
        // A file system of its own, and a bind mount of a folder of this one (same device, another mount).
        if (!test::mountTmpfs(mountAt) || !test::bindMount(dir.file("source"), bindAt)) return 10;
        const QByteArray volume = QFile::encodeName(mountAt);
        const QByteArray bound = QFile::encodeName(bindAt);
        writeText(volume + "/" + odd, "v");
        writeText(bound + "/b.txt", "b");
        const TrashMove a = trash.moveItem({volume + "/" + odd, "/"});
        const TrashMove b = trash.moveItem({bound + "/b.txt", "/"});
        const QByteArray uid = QByteArray::number(::geteuid());
        out = readAll(volume + "/.Trash-" + uid + "/files/" + odd) + "|" +
              readAll(volume + "/.Trash-" + uid + "/info/" + odd + ".trashinfo") + "|" +
              readAll(bound + "/.Trash-" + uid + "/files/b.txt");
        return (a.moved ? 1 : 0) + (b.moved ? 2 : 0);
    });
    TC_SKIP_WITHOUT_MOUNT_NAMESPACE(run);
    ASSERT_TRUE(run.exitCode.has_value());
    EXPECT_EQ(*run.exitCode, 3) << run.output.constData();
    const QList<QByteArray> parts = run.output.split('|');
    ASSERT_EQ(parts.size(), 3);
    EXPECT_EQ(parts[0], "v");
    // In a volume's Trash the record's Path is relative to the volume's top.
    EXPECT_TRUE(parts[1].startsWith("[Trash Info]\nPath=" + odd.toPercentEncoding("/") + "\n")) << parts[1].constData();
    EXPECT_EQ(parts[2], "b");
    // The bound folder's Trash is a folder of the file system underneath: the test sees it there.
    EXPECT_EQ(readAll(dir.file("source") + "/.Trash-" + QString::number(::geteuid()) + "/files/b.txt"), "b");
    EXPECT_FALSE(QFileInfo::exists(dir.file("source/b.txt")));
}

TEST(PathSafety, ControlCharactersAndNonPlainNames)
{
    EXPECT_FALSE(hasControlCharacter(QStringLiteral("/home/u/Caches/é x")));
    for (const QString& s :
         {QString("a") + QChar(0) + "b", QString("a\nb"), QString("a\tb"), QString("a") + QChar(0x7f)})
        EXPECT_TRUE(hasControlCharacter(s));
    EXPECT_TRUE(isPlainEntryName("..."));
    EXPECT_TRUE(isPlainEntryName("\xff"));
}

}  // namespace
}  // namespace tc
