#include "app/shell/launch_record.h"

#include "app/shell/app_info.h"
#include "core/logger.h"
#include "platform/clock.h"
#include "platform/defaults.h"

namespace tc {

bool recordLaunch(UserDefaults& defaults, TesmirLogger& logger, const Clock& clock)
{
    defaults.setBool(QString::fromLatin1(kQuitAlwaysKeepsWindowsKey), false);
    logger.info(
        LogCategory::lifecycle, QStringLiteral("Tesmir Control launched"),
        LogMetadata{{QStringLiteral("version"), applicationVersion()}, {QStringLiteral("build"), applicationBuild()}});
    if (defaults.contains(QString::fromLatin1(kFirstLaunchDateKey))) return false;
    defaults.setDate(QString::fromLatin1(kFirstLaunchDateKey), clock.now());
    logger.info(LogCategory::lifecycle, QStringLiteral("First launch recorded"));
    return true;
}

}  // namespace tc
