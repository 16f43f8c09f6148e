#include "platform/root_owned_path.h"
#include "tests/support/fixture_root.h"

#include <QFile>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tc {
namespace {

// A program that root installed (/usr/bin/true) is trusted; whatever someone else could change or swap is not,
// with the reason naming the first place on the path that fails.
TEST(RootOnlyPath, OnlyAFileRootAloneControlsIsTrusted)
{
    // Who may change the folders above the test's files is the test's to decide, not the temporary folder's: as
    // root, every folder above the fixture is root's alone, and the "others may write" folder is one it makes.
    test::FixtureRoot root;
    TC_SKIP_WITHOUT_FIXTURE_ROOT(root);
    const auto program = [](const QString& path, mode_t mode) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        ASSERT_EQ(chmod(QFile::encodeName(path).constData(), mode), 0);
    };
    const QString file = root.file(QStringLiteral("tesmircontrol"));
    program(file, 0755);
    const QString shared = root.folder(QStringLiteral("shared"), 01777);
    ASSERT_FALSE(shared.isEmpty());
    const QString inShared = shared + QStringLiteral("/tesmircontrol");
    program(inShared, 0755);
    const QString link = root.file(QStringLiteral("link"));
    ASSERT_EQ(symlink("/usr/bin/true", QFile::encodeName(link).constData()), 0);
    const QString groupWritable = root.file(QStringLiteral("group-writable"));
    program(groupWritable, 0775);
    // Not root, the test's files are this user's.
    const bool asRoot = getuid() == 0;
    const QString notRoot = QStringLiteral("belongs to uid %1, not root").arg(getuid());

    struct Case {
        const char* name;
        QString path;
        QString problem;  // a part of the reason; empty: trusted
    };
    const std::vector<Case> cases = {
        {"a program root installed", QStringLiteral("/usr/bin/true"), {}},
        {"a copy in folders only root may change", file, asRoot ? QString() : file + " " + notRoot},
        {"a copy in a folder every user may write", inShared,
         asRoot ? shared + " may be written by others than root" : inShared + " " + notRoot},
        {"a file its group may write", groupWritable,
         groupWritable + (asRoot ? QStringLiteral(" may be written by others than root") : " " + notRoot)},
        {"a link to a trusted program", link, link + " is a symbolic link"},
        {"a folder", QStringLiteral("/usr/bin"), QStringLiteral("/usr/bin is not a regular file")},
        {"a missing file", QStringLiteral("/usr/bin/no-such-program-here"), QStringLiteral("cannot be examined")},
        {"a relative path", QStringLiteral("bin/tesmircontrol"), QStringLiteral("is not an absolute path")},
        {"a path with a detour", QStringLiteral("/usr/bin/../bin/true"), QStringLiteral("is not a clean path")},
        {"a doubled slash", QStringLiteral("/usr//bin/true"), QStringLiteral("is not a clean path")},
    };
    for (const Case& c : cases) {
        const QString problem = rootOnlyPathProblem(c.path);
        if (c.problem.isEmpty())
            EXPECT_TRUE(problem.isEmpty()) << c.name << ": " << problem.toStdString();
        else
            EXPECT_TRUE(problem.contains(c.problem)) << c.name << ": " << problem.toStdString();
    }
}

}  // namespace
}  // namespace tc
