#pragma once

// A PermissionsManager over a temporary home: its own defaults file, a clock moved by hand and a logger. The probe
// is the test's. The manager is made at once (its first pass is posted to the main thread: wait for it with
// !manager->isChecking()) and goes before what it uses.

#include "core/logger.h"
#include "core/permissions/permissions_manager.h"
#include "platform/defaults.h"
#include "tests/support/manual_clock.h"
#include "tests/support/test_support.h"

#include <memory>

namespace tc::test {

struct PermissionsWorld {
    explicit PermissionsWorld(std::shared_ptr<const FullDiskAccessProbe> probe)
    {
        PermissionsManager::Dependencies deps;
        deps.home = dir.path();
        deps.cacheHome = dir.file("cache");
        deps.dataHome = dir.file("data");
        deps.defaults = &defaults;
        deps.clock = &clock;
        deps.logger = &logger;
        deps.probe = std::move(probe);
        manager = PermissionsManager::create(std::move(deps));
    }

    TempDir dir;
    UserDefaults defaults{dir.file("defaults.json")};
    ManualClock clock;
    TesmirLogger logger{QString(), clock};
    std::shared_ptr<PermissionsManager> manager;
};

}  // namespace tc::test
