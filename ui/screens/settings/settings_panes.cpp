#include "ui/screens/settings/settings_panes.h"

#include "core/logger.h"
#include "ui/design/security_section.h"
#include "ui/screens/common/screen_environment.h"
#include "ui/screens/settings/compatibility_settings_pane.h"
#include "ui/screens/settings/developer_api_pane.h"
#include "ui/screens/settings/device_database_pane.h"
#include "ui/screens/settings/location_database_pane.h"
#include "ui/screens/settings/permissions_pane.h"

namespace tc {

namespace {

DSUrlOpening& opener(const ScreenEnvironment& env) { return env.urlOpener ? *env.urlOpener : DSUrlOpening::standard(); }

}  // namespace

QWidget* makeDeviceDatabasePane(ScreenEnvironment& env, QWidget* parent)
{
    return new DeviceDatabasePane(env.deviceDatabase, opener(env), parent);
}

QWidget* makeLocationDatabasePane(ScreenEnvironment& env, QWidget* parent)
{
    return new LocationDatabasePane(env.geoIP, TesmirLogger::shared(), parent);
}

QWidget* makeCompatibilitySettingsPane(ScreenEnvironment& env, QWidget* parent)
{
    return new CompatibilitySettingsPane(env.defaults, env.writes, parent);
}

QWidget* makePermissionsPane(ScreenEnvironment& env, QWidget* parent)
{
    return new PermissionsPane(env.permissions, env.folderPicker, opener(env), parent);
}

QWidget* makeDeveloperAPIPane(ScreenEnvironment& env, QWidget* parent)
{
    return new DeveloperAPIPane(env.devApi, parent);
}

}  // namespace tc
