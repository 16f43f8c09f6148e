#include "core/permissions/permissions_manager.h"
#include "storage/stores/full_disk_access_gate.h"

#include <gtest/gtest.h>

namespace tc {
namespace {

// An answer probed off the main thread is kept, so the next check neither probes again on the main thread
// nor asks the user on a stale "unknown".
TEST(FullDiskAccessGateTest, RememberedAnswerIsTheCachedOne)
{
    PermissionsFullDiskAccessGate& gate = PermissionsFullDiskAccessGate::shared();
    for (bool granted : {false, true, false}) {
        gate.remember(granted);
        EXPECT_EQ(gate.cached(), std::optional<bool>(granted));
        EXPECT_EQ(PermissionsManager::shared().cachedFullDiskAccess(), std::optional<bool>(granted));
    }
}

}  // namespace
}  // namespace tc
