#include "platform/root_owned_path.h"
#include "tests/support/fixture_root.h"

#include <QFile>

#include <cerrno>
#include <cstring>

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

// The structured form names the fault, where it was found and what tells it (the owner, the error), so the
// application can say it in the interface language; its English is the filter's.
TEST(RootOnlyPath, TheProblemIsKeptAsItsKindPathAndCause)
{
    using Kind = RootOnlyPathProblem::Kind;
    const struct {
        QString path;
        Kind kind;
        QString at;
        int error;
        QString english;
    } cases[] = {
        {QStringLiteral("/usr/bin/true"), Kind::none, QString(), 0, QString()},
        {QStringLiteral("bin/x"), Kind::notAbsolute, QStringLiteral("bin/x"), 0,
         QStringLiteral("bin/x is not an absolute path")},
        {QStringLiteral("/usr/bin/"), Kind::notClean, QStringLiteral("/usr/bin/"), 0,
         QStringLiteral("/usr/bin/ is not a clean path")},
        {QStringLiteral("/usr/bin/no-such-program-here/x"), Kind::cannotExamine,
         QStringLiteral("/usr/bin/no-such-program-here/x"), ENOENT,
         QStringLiteral("/usr/bin/no-such-program-here/x cannot be examined: ") +
             QString::fromLocal8Bit(std::strerror(ENOENT))},
        {QStringLiteral("/usr/bin"), Kind::notRegularFile, QStringLiteral("/usr/bin"), 0,
         QStringLiteral("/usr/bin is not a regular file")},
    };
    for (const auto& c : cases) {
        const RootOnlyPathProblem p = rootOnlyPathCheck(c.path);
        EXPECT_EQ(p.kind, c.kind) << c.path.toStdString();
        EXPECT_EQ(p.path, c.at) << c.path.toStdString();
        EXPECT_EQ(p.error, c.error) << c.path.toStdString();
        EXPECT_EQ(p.english(), c.english);
        EXPECT_EQ(rootOnlyPathProblem(c.path), c.english);
    }
    EXPECT_EQ((RootOnlyPathProblem{Kind::notRootOwned, QStringLiteral("/opt/x"), 1000}).english(),
              QStringLiteral("/opt/x belongs to uid 1000, not root"));
}

}  // namespace
}  // namespace tc
