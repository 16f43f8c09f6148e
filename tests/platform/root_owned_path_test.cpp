#include "platform/root_owned_path.h"
#include "tests/support/test_support.h"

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
    test::TempDir tmp;
    const QString file = tmp.file(QStringLiteral("tesmircontrol"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_EQ(chmod(QFile::encodeName(file).constData(), 0755), 0);
    const QString link = tmp.file(QStringLiteral("link"));
    ASSERT_EQ(symlink("/usr/bin/true", QFile::encodeName(link).constData()), 0);
    const QString groupWritable = tmp.file(QStringLiteral("group-writable"));
    {
        QFile f(groupWritable);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_EQ(chmod(QFile::encodeName(groupWritable).constData(), 0775), 0);
    // The temporary folder's owner: root (then its parent, /tmp, is writable by everyone) or this user.
    const QString inTemp = getuid() == 0 ? QStringLiteral("may be written by others than root")
                                         : QStringLiteral("belongs to uid %1, not root").arg(getuid());

    struct Case {
        const char* name;
        QString path;
        QString problem;  // a part of the reason; empty: trusted
    };
    const std::vector<Case> cases = {
        {"a program root installed", QStringLiteral("/usr/bin/true"), {}},
        {"a copy in a folder others control", file, inTemp},
        {"a file its group may write", groupWritable, groupWritable + " may be written by others than root"},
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
