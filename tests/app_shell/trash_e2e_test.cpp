// End to end in a private mount namespace with the test's temporary home: bind mounts and a tmpfs below a cache, a
// leftover, a storage-list folder and the growth cleanup's folder stay where they are with every file (counted by
// sha256 before and after) through clean/safe, the quick win, leftovers, the storage list's Move to Trash, the
// growth screen's "Clean caches" and an ordinary trash-empty; a parent swapped for a link between scan and move
// moves nothing outside the scanned place. The work runs in trash_e2e_helper (a process of its own, so the program's
// threads run as they do in the application).

#include "tests/support/mount_namespace.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <QMap>

#include <gtest/gtest.h>

#include <unistd.h>

namespace tc {
namespace {

TEST(TrashEndToEnd, NothingAMountHoldsOrALinkLeadsToLeavesItsPlace)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/trash-empty")))
        std::printf("trash-cli is not installed (Debian package trash-cli): the run skips its trash-empty\n");
    test::TempDir dir;
    const QByteArray resultFile = QFile::encodeName(dir.file("result"));
    const QByteArray helper = TC_TRASH_E2E_HELPER;
    const test::NamespaceRun run = test::runInPrivateMountNamespace([&](QByteArray&) {
        char* const args[] = {const_cast<char*>(helper.constData()), const_cast<char*>(resultFile.constData()),
                              nullptr};
        ::execv(helper.constData(), args);
        return 127;
    });
    TC_SKIP_WITHOUT_MOUNT_NAMESPACE(run);
    ASSERT_EQ(run.exitCode, std::optional<int>(0));
    QFile file(dir.file("result"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QMap<QByteArray, QByteArray> seen;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq > 0) seen.insert(line.left(eq), line.mid(eq + 1));
    }
    const QMap<QByteArray, QByteArray> expected{
        {"safe.removed", "1"},     {"safe.failed", "2"},     {"safe.freedAtMost", "1"}, {"quick.moved", "0"},
        {"quick.skipped", "0"},    {"leftovers.moved", "1"}, {"leftovers.failed", "1"}, {"list.big", "6"},
        {"growth.processed", "1"}, {"growth.skipped", "2"},  {"growth.failed", "0"},    {"swap.removed", "0"},
        {"documents", "1"},        {"homebrewMount", "1"},   {"bigMount", "1"},         {"pipMount", "1"},
        {"leftoverTmpfs", "1"},    {"wheelsTmpfs", "1"},     {"plainMoved", "1"},
    };
    for (auto it = expected.begin(); it != expected.end(); ++it)
        EXPECT_EQ(seen.value(it.key()).toStdString(), it.value().toStdString()) << it.key().constData();
    if (seen.value("trashEmpty") != "not installed") {
        EXPECT_EQ(seen.value("trashEmpty"), "0");
    }
    // Outside the namespace the user's files are all there.
    EXPECT_TRUE(QFile::exists(test::testHome() + "/Documents/report.odt"));
    EXPECT_TRUE(QFile::exists(test::testHome() + "/Documents/photos/cat.jpg"));
    EXPECT_TRUE(QFile::exists(test::testHome() + "/Documents/app/settings.ini"));
}

}  // namespace
}  // namespace tc
