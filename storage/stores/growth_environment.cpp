#include "storage/stores/growth_environment.h"

#include "core/l10n.h"
#include "monitoring/jobs/job_center.h"
#include "platform/clock.h"
#include "platform/defaults.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/serial_queue.h"
#include "storage/storage_growth_tracker.h"
#include "storage/stores/full_disk_access_gate.h"

namespace tc {

GrowthEnvironment& GrowthEnvironment::shared()
{
    static GrowthEnvironment* env = [] {
        auto* e = new GrowthEnvironment();
        e->jobs = &JobCenter::shared();
        e->access = &PermissionsFullDiskAccessGate::shared();
        e->runner = &systemCommandRunner();
        e->clock = &Clock::system();
        e->reports = ReportsFolder::system();
        e->home = Paths::system().home();
        e->tools = ToolEnvironment::system();
        e->volumeHistory = &StorageGrowthTracker::shared();
        e->sourceHistory =
            new StorageGrowthTracker(UserDefaults::standard(), Clock::system(), QString::fromLatin1(kSourceHistoryKey),
                                     QStringLiteral("com.tesmircontrol.growthsourcehistory"));
        return e;
    }();
    return *env;
}

QString GrowthEnvironment::lookup(const QString& key) const { return text ? text(key) : L10n::string(key); }

QString GrowthEnvironment::formatted(const QString& key, const QString& argument) const
{
    if (format) return format(key, argument);
    return L10n::format(key, {L10n::arg(argument)});
}

SerialQueue& GrowthEnvironment::ioQueue()
{
    if (!io) io = std::make_shared<SerialQueue>(QStringLiteral("com.tesmircontrol.growthreport.io"), QoS::utility);
    return *io;
}

}  // namespace tc
