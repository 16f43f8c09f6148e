// Every call that opens, measures, moves or removes what a text path names turns it into bytes the one byte-exact
// way (pathBytes). A folder named "P\xff" (not UTF-8) sits beside "P\xef\xbf\xbd" (the UTF-8 of U+FFFD, which a
// lossy conversion makes of the byte): given the path text of the first, each call must act on it and never on
// its neighbour.

#include "cleanup/commands/command_runner.h"
#include "cleanup/commands/directory_removal.h"
#include "cleanup/duplicates/duplicate_finder.h"
#include "cleanup/engine/folder_measure.h"
#include "cleanup_test_util.h"
#include "platform/file_identity.h"
#include "platform/path_text.h"
#include "platform/trash.h"
#include "storage/growth/folder_size.h"
#include "storage/growth/growth_cleanup.h"
#include "storage/tree_walker.h"
#include "storage/workflow_scanner.h"
#include "tests/support/fake_command_runner.h"
#include "tests/support/test_support.h"

#include <QCryptographicHash>
#include <QDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace tc::path_bytes_family_test {

bool writeAt(const QByteArray& path, const QByteArray& content)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool ok = ::write(fd, content.constData(), size_t(content.size())) == content.size();
    ::fsync(fd);
    ::close(fd);
    return ok;
}

qint64 allocatedOf(const QByteArray& path)
{
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0 ? qint64(st.st_blocks) * 512 : -1;
}

bool existsBytes(const QByteArray& path)
{
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0;
}

// home/Library/Developer/Xcode/DerivedData holds "P\xff" (the chosen one, 3 blocks of data) and its neighbour
// "P\xef\xbf\xbd" (1 block); each holds one file.
struct Pair {
    test::TempDir dir;
    QByteArray home = pathBytes(dir.file("home"));
    QByteArray folder = home + "/Library/Developer/Xcode/DerivedData";
    QByteArray chosen = folder + "/P\xff";
    QByteArray neighbour = folder + "/P\xef\xbf\xbd";
    QByteArray chosenContent = QByteArray(3 * 4096, 'c');
    QByteArray neighbourContent = QByteArray(4096, 'n');

    Pair()
    {
        QDir().mkpath(pathText(folder));
        ::mkdir(chosen.constData(), 0700);
        ::mkdir(neighbour.constData(), 0700);
        writeAt(chosen + "/data.bin", chosenContent);
        writeAt(neighbour + "/data.bin", neighbourContent);
    }
    // The path text of the chosen folder: it holds the escape of the byte, never U+FFFD.
    QString chosenText() const { return pathText(chosen); }
    bool bothThere() const { return existsBytes(chosen + "/data.bin") && existsBytes(neighbour + "/data.bin"); }
};

TEST(PathBytesFamily, EveryCallGivenPathTextActsOnTheFolderItNames)
{
    const struct {
        const char* name;
        // Acts on the chosen folder given its text; true when it acted on the chosen one (and not its neighbour).
        std::function<bool(const Pair&)> actsOnChosen;
    } rows[] = {
        {"allocatedTreeSize",
         [](const Pair& p) { return allocatedTreeSize(p.chosenText()) == allocatedOf(p.chosen + "/data.bin"); }},
        {"recursiveAllocatedSize",
         [](const Pair& p) { return recursiveAllocatedSize(p.chosenText()) == allocatedOf(p.chosen + "/data.bin"); }},
        {"folderSize (du, then the walk)",
         [](const Pair& p) {
             FakeCommandRunner none;  // du answers nothing: the walk measures
             return folderSize(none, p.chosenText()) == quint64(allocatedOf(p.chosen + "/data.bin"));
         }},
        {"WorkflowScanner::subfolderSize",
         [](const Pair& p) {
             return WorkflowScanner().subfolderSize(p.chosenText()) == allocatedOf(p.chosen + "/data.bin");
         }},
        {"WorkflowScanner::topSubfolders",
         [](const Pair& p) {
             for (const Subfolder& s : WorkflowScanner().topSubfolders(pathText(p.folder), 10))
                 if (pathBytes(s.path) == p.chosen) return s.sizeBytes == allocatedOf(p.chosen + "/data.bin");
             return false;
         }},
        {"listDirectoryNames",
         [](const Pair& p) {
             QStringList names;
             return listDirectoryNames(p.chosenText(), [&names](const QString& n) { names << n; }) &&
                    names == QStringList{"data.bin"} && existsBytes(p.chosen);
         }},
        {"DuplicateFinder::fullHash",
         [](const Pair& p) {
             return DuplicateFinder::fullHash(p.chosenText() + "/data.bin") ==
                    QString::fromLatin1(QCryptographicHash::hash(p.chosenContent, QCryptographicHash::Sha256).toHex());
         }},
        {"identityOfPath",
         [](const Pair& p) {
             struct stat st {};
             const auto id = identityOfPath(pathBytes(p.chosenText()));
             return ::lstat(p.chosen.constData(), &st) == 0 && id && id->inode == quint64(st.st_ino);
         }},
        {"the Trash",
         [](const Pair& p) {
             const DesktopTrash trash(pathText(p.home) + "/.local/share/Trash");
             return trash.moveItem({pathBytes(p.chosenText()), p.home}).moved && !existsBytes(p.chosen) &&
                    existsBytes(p.neighbour + "/data.bin");
         }},
        {"emptying a folder into the Trash",
         [](const Pair& p) {
             SystemTrash trash;
             CleanupControl control;
             control.start = p.home;
             const CleanupOutcome out = emptyFolderIntoTrash(p.chosenText(), trash, control);
             return out.items.size() == 1 && out.items[0].processed() && !existsBytes(p.chosen + "/data.bin") &&
                    existsBytes(p.neighbour + "/data.bin");
         }},
        {"removeTreeNoFollow",
         [](const Pair& p) {
             QString error;
             return removeTreeNoFollow(p.chosenText(), pathText(p.home), &error) && !existsBytes(p.chosen) &&
                    existsBytes(p.neighbour + "/data.bin");
         }},
        {"the command runner's deletion",
         [](const Pair& p) {
             CommandRunnerConfig config;
             config.home = pathText(p.home);
             const CommandRunner runner(config);
             const auto result = test::awaitTask(runner.deleteDirectory(p.chosenText(), true));
             struct stat st {};
             // Deleted and made again, empty: the neighbour keeps its file.
             return result && result->success && ::lstat(p.chosen.constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
                    !existsBytes(p.chosen + "/data.bin") && existsBytes(p.neighbour + "/data.bin");
         }},
    };
    for (const auto& row : rows) {
        const Pair pair;
        ASSERT_TRUE(pair.bothThere());
        ASSERT_TRUE(pair.chosenText().contains(QChar(char16_t(0xDCFF))));
        EXPECT_TRUE(row.actsOnChosen(pair)) << row.name;
        EXPECT_TRUE(existsBytes(pair.neighbour + "/data.bin")) << row.name << ": the neighbour was touched";
    }
}

}  // namespace tc::path_bytes_family_test
