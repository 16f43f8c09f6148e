#include "storage/volumes/mount_watcher.h"
#include "storage/volumes/volume_enumeration.h"

#include <gtest/gtest.h>

namespace tc {
namespace {

// This machine's own mount table: whatever it holds, the listing keeps to its rules.
TEST(SystemVolumesTest, ThisMachinesVolumesFollowTheRules)
{
    LinuxVolumeSystem system;
    const VolumeEnumeration found = enumerateVolumes(system);
    for (const auto& v : found.volumes) {
        EXPECT_GT(v.totalBytes, 0) << v.path.toStdString();
        EXPECT_TRUE(isVolumeMountPath(v.path)) << v.path.toStdString();
        EXPECT_FALSE(v.id.isEmpty());
    }
    MountWatcher watcher;
    EXPECT_TRUE(watcher.isWatching());
    MountWatcher missing(QStringLiteral("/nonexistent/mountinfo"));
    EXPECT_FALSE(missing.isWatching());
}

}  // namespace
}  // namespace tc
