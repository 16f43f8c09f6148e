#include "filter-extension/daemon/unified_cgroup.h"
#include "tests/support/mount_namespace.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace tc::filter {
namespace {

TEST(UnifiedCgroupTest, TheUnifiedHierarchysRootIsFoundAmongTheMounts)
{
    const QByteArray hybrid = "22 1 0:21 / /sys rw,nosuid shared:7 - sysfs sysfs rw\n"
                              "35 31 0:32 / /sys/fs/cgroup/memory rw,relatime - cgroup cgroup rw,memory\n"
                              "41 31 0:38 / /sys/fs/cgroup/unified rw,relatime shared:9 - cgroup2 cgroup2 rw\n";
    const QByteArray unifiedOnly = "30 22 0:26 / /sys/fs/cgroup rw,nosuid - cgroup2 cgroup2 rw,nsdelegate\n";
    const QByteArray legacyOnly = "35 31 0:32 / /sys/fs/cgroup/memory rw,relatime - cgroup cgroup rw,memory\n";
    const QByteArray subtreeOnly = "50 40 0:26 /user.slice /mnt/c rw - cgroup2 cgroup2 rw\n";
    const QByteArray escaped = "60 40 0:26 / /mnt/cgroup\\040two rw - cgroup2 none rw\n";
    const QByteArray afterSubtree = subtreeOnly + hybrid;
    const std::pair<QByteArray, std::optional<QByteArray>> cases[] = {
        {hybrid, "/sys/fs/cgroup/unified"},
        {unifiedOnly, "/sys/fs/cgroup"},
        {legacyOnly, std::nullopt},
        {subtreeOnly, std::nullopt},  // a mount of a part of the hierarchy is not its root
        {afterSubtree, "/sys/fs/cgroup/unified"},
        {escaped, "/mnt/cgroup two"},
        {"", std::nullopt},
        {"garbage - cgroup2\n", std::nullopt},
    };
    for (const auto& [text, point] : cases) EXPECT_EQ(unifiedCgroupMountPoint(text), point) << text.constData();
}

// Where none is mounted, the hierarchy is mounted for a moment, its root opened, and nothing is left behind.
TEST(UnifiedCgroupTest, WithoutAMountTheFilterMountsItsOwnAndLeavesNothing)
{
    if (geteuid() != 0) GTEST_SKIP() << "mounting needs root";
    test::TempDir scratch;
    const QByteArray scratchPath = QFile::encodeName(scratch.path());
    const test::NamespaceRun run = test::runInPrivateMountNamespace([&](QByteArray& out) {
        QString error;
        const std::optional<UnifiedCgroupRoot> root = openUnifiedCgroupRoot("", scratchPath, &error);
        if (!root) {
            out = error.toUtf8();
            return 1;
        }
        struct statfs fs {};
        const bool unified = fstatfs(root->fd, &fs) == 0 && fs.f_type == 0x63677270;  // CGROUP2_SUPER_MAGIC
        ::close(root->fd);
        if (!unified || !root->ownMount) return 2;
        QFile mounts(QStringLiteral("/proc/self/mountinfo"));
        if (!mounts.open(QIODevice::ReadOnly) || mounts.readAll().contains(scratchPath)) return 3;
        return 0;
    });
    TC_SKIP_WITHOUT_MOUNT_NAMESPACE(run);
    EXPECT_EQ(run.exitCode, 0) << run.output.constData();
    EXPECT_TRUE(QDir(scratch.path()).isEmpty()) << "the folder of the mount is removed";

    // A hierarchy that is mounted but cannot be opened is an error, not a reason to mount another.
    QString error;
    EXPECT_FALSE(
        openUnifiedCgroupRoot("41 31 0:38 / /nonexistent/unified rw - cgroup2 cgroup2 rw\n", scratchPath, &error));
    EXPECT_TRUE(error.contains(QLatin1String("/nonexistent/unified"))) << error.toStdString();
}

}  // namespace
}  // namespace tc::filter
