#include "platform/path_safety.h"
#include "platform/trash.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace tc {
namespace {

// Reads by bytes: names that are not valid UTF-8 do not survive a QString.
QByteArray readAll(const QByteArray& path) {
    QByteArray out;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return out;
    char buf[4096];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) out.append(buf, n);
    ::close(fd);
    return out;
}
QByteArray readAll(const QString& path) { return readAll(QFile::encodeName(path)); }

void writeText(const QByteArray& path, const QByteArray& text) {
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

    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(QFile::decodeName(folder)));
        fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
    }
    void TearDown() override { ::close(fd); }
    QString files() const { return trash.folder() + "/files"; }
};

TEST_F(TrashFixture, MovesByteNamesAndRecordsWhereTheyCameFrom) {
    const QByteArray odd("bad\xff\xfe name");  // not valid UTF-8
    writeText(folder + '/' + odd, "x");
    ASSERT_TRUE(trash.moveAt(fd, folder, odd));
    struct stat st {};
    EXPECT_NE(::lstat((folder + '/' + odd).constData(), &st), 0);
    EXPECT_EQ(::lstat((QFile::encodeName(files()) + '/' + odd).constData(), &st), 0);
    const QByteArray trashDir = QFile::encodeName(trash.folder());
    const QByteArray info = readAll(trashDir + "/info/" + odd + ".trashinfo");
    EXPECT_TRUE(info.startsWith("[Trash Info]\nPath=" + (folder + '/' + odd).toPercentEncoding("/") + "\nDeletionDate="))
        << info.constData();

    // A second item of the same name gets a name of its own; nothing in the Trash is replaced.
    writeText(folder + '/' + odd, "y");
    ASSERT_TRUE(trash.moveAt(fd, folder, odd));
    EXPECT_EQ(readAll(trashDir + "/files/" + odd), "x");
    EXPECT_EQ(readAll(trashDir + "/files/" + odd + ".2"), "y");
    for (const QByteArray& name : {"/files/" + odd, "/files/" + odd + ".2", "/info/" + odd + ".trashinfo",
                                   "/info/" + odd + ".2.trashinfo"})
        EXPECT_EQ(::unlink((trashDir + name).constData()), 0) << name.constData();
}

TEST_F(TrashFixture, MovesFromTheCheckedFolderEvenWhenItsPathIsSwappedForALink) {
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

TEST_F(TrashFixture, RefusesNamesThatAreNotOneEntry) {
    writeText(folder + "/keep", "k");
    for (const QByteArray& name : {QByteArray(), QByteArray("."), QByteArray(".."), QByteArray("a/../keep"),
                                   QByteArray("keep\0x", 6), QByteArray("missing")})
        EXPECT_FALSE(trash.moveAt(fd, folder, name)) << name.constData();
    EXPECT_TRUE(QFileInfo::exists(QFile::decodeName(folder + "/keep")));
    EXPECT_FALSE(DesktopTrash(QString()).moveAt(fd, folder, "keep"));
    EXPECT_FALSE(DesktopTrash(QStringLiteral("relative/Trash")).moveAt(fd, folder, "keep"));
    EXPECT_TRUE(QFileInfo::exists(QFile::decodeName(folder + "/keep")));
}

TEST(PathSafety, ControlCharactersAndNonPlainNames) {
    EXPECT_FALSE(hasControlCharacter(QStringLiteral("/home/u/Caches/é x")));
    for (const QString& s : {QString("a") + QChar(0) + "b", QString("a\nb"), QString("a\tb"), QString("a") + QChar(0x7f)})
        EXPECT_TRUE(hasControlCharacter(s));
    EXPECT_TRUE(isPlainEntryName("..."));
    EXPECT_TRUE(isPlainEntryName("\xff"));
}

}  // namespace
}  // namespace tc
