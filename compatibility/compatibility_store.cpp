#include "compatibility/compatibility_store.h"

#include "compatibility/app_verdict.h"
#include "compatibility/machine_probe.h"
#include "compatibility/model_spec.h"
#include "core/format.h"
#include "core/json_coding.h"
#include "core/logger.h"
#include "platform/clock.h"
#include "platform/defaults.h"
#include "platform/serial_queue.h"
#include "platform/set_aside.h"
#include "platform/workspace.h"
#include "telemetry/workspace/desktop_workspace.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <mutex>

namespace tc {

namespace {

const QString kRecentName = QStringLiteral("compatibility-recent");
const QString kMeasuredName = QStringLiteral("compatibility-measured");

CompatibilityStore::Dependencies normalized(CompatibilityStore::Dependencies deps)
{
    if (!deps.probe) deps.probe = [] { return probeMachineProfile(); };
    if (!deps.workspace) deps.workspace = &DesktopWorkspace::shared();
    if (!deps.measurement) deps.measurement = std::make_shared<LinuxMeasurementSystem>();
    if (!deps.clock) deps.clock = &Clock::system();
    if (!deps.logger) deps.logger = &TesmirLogger::shared();
    if (!deps.defaults) deps.defaults = &UserDefaults::standard();
    if (!deps.hub) deps.hub = &HuggingFaceProvider::shared();
    return deps;
}

bool sameSoftware(const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) == 0; }

}  // namespace

// What the creation's work on the queue found; handed to the main thread once.
struct CompatibilityStore::LoadResult {
    std::mutex mutex;
    bool done = false;
    bool taken = false;
    MachineProfile machine;
    std::vector<RunVerdict> recent;
    std::vector<MeasuredRunProfile> measured;
};

// One report file of the store. Touched only on the store's queue.
struct CompatibilityStore::FileState {
    QString name;  // "compatibility-recent"
    QString path;
    bool unreadable = false;  // it existed at creation but could not be read: set it aside before replacing it
};

namespace {

// The list in `path`: empty when the file is missing; empty and flagged when it exists but cannot be read or
// decoded.
template <class T, class Decode> std::vector<T> readList(const QString& path, bool& unreadable, Decode decode)
{
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) return {};
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        if (file.error() == QFileDevice::NoError) {
            if (const auto value = json::decode(bytes)) {
                if (auto list = decode(*value)) return std::move(*list);
            }
        }
    }
    unreadable = true;
    return {};
}

}  // namespace

CompatibilityStore::CompatibilityStore(Dependencies deps, QObject* parent)
    : QObject(parent), deps_(normalized(std::move(deps))),
      io_(std::make_unique<SerialQueue>(QStringLiteral("com.tesmircontrol.compatibility"), QoS::utility)),
      load_(std::make_shared<LoadResult>()),
      recentFile_(std::make_shared<FileState>(FileState{kRecentName, deps_.reports.fileURL(kRecentName)})),
      measuredFile_(std::make_shared<FileState>(FileState{kMeasuredName, deps_.reports.fileURL(kMeasuredName)})),
      worker_(deps_.measurement, *deps_.clock)
{
    QPointer<CompatibilityStore> self(this);
    io_->async([self, load = load_, probe = deps_.probe, recent = recentFile_, measured = measuredFile_] {
        MachineProfile machine = probe();
        std::vector<RunVerdict> recentList =
            readList<RunVerdict>(recent->path, recent->unreadable, runVerdictsFromJson);
        std::vector<MeasuredRunProfile> measuredList =
            readList<MeasuredRunProfile>(measured->path, measured->unreadable, measuredRunsFromJson);
        {
            std::lock_guard lock(load->mutex);
            load->machine = std::move(machine);
            load->recent = std::move(recentList);
            load->measured = std::move(measuredList);
            load->done = true;
        }
        MainExecutor::post([self] {
            if (self) self->publishLoad();
        });
    });
}

CompatibilityStore::~CompatibilityStore() = default;

CompatibilityStore& CompatibilityStore::shared()
{
    static CompatibilityStore* store =
        new CompatibilityStore(Dependencies{ReportsFolder::system(), {}, {}, {}, {}, {}, {}, {}});
    return *store;
}

void CompatibilityStore::publishLoad()
{
    {
        std::lock_guard lock(load_->mutex);
        if (!load_->done || load_->taken) return;
        load_->taken = true;
        machine_ = std::move(load_->machine);
        recentChecks_ = std::move(load_->recent);
        measuredHistory_ = std::move(load_->measured);
    }
    loaded_ = true;
    deps_.logger->info(LogCategory::lifecycle, QStringLiteral("CompatibilityStore initialized"),
                       LogMetadata{{QStringLiteral("chip"), machine_.chipName},
                                   {QStringLiteral("memGB"), fmt::fixed(bytesToGB(machine_.memoryBytes), 0)}});
    emit machineChanged();
    emit recentChecksChanged();
    emit measuredHistoryChanged();
    emit loaded();
}

void CompatibilityStore::waitForLoad()
{
    if (loaded_) return;
    io_->sync([] {});  // the creation's work is the first on the queue
    publishLoad();
}

void CompatibilityStore::setMachine(MachineProfile machine)
{
    waitForLoad();
    ++machineVersion_;
    machine_ = std::move(machine);
    emit machineChanged();
}

void CompatibilityStore::refreshMachine()
{
    QPointer<CompatibilityStore> self(this);
    const quint64 version = machineVersion_;
    io_->async([self, probe = deps_.probe, version] {
        MachineProfile machine = probe();
        MainExecutor::post([self, version, machine = std::move(machine)]() mutable {
            // A profile set meanwhile by the screens wins over this older probe.
            if (self && self->machineVersion_ == version) self->setMachine(std::move(machine));
        });
    });
}

std::optional<RunVerdict> CompatibilityStore::check(const QString& query)
{
    const QString name = query.trimmed();
    if (name.isEmpty()) return std::nullopt;
    waitForLoad();
    RunVerdict verdict = compatibilityVerdict(name, machine_);
    addRecentCheck(verdict);
    return verdict;
}

void CompatibilityStore::addRecentCheck(RunVerdict verdict)
{
    waitForLoad();
    std::erase_if(recentChecks_, [&](const RunVerdict& v) { return sameSoftware(v.software, verdict.software); });
    recentChecks_.insert(recentChecks_.begin(), std::move(verdict));
    if (recentChecks_.size() > static_cast<size_t>(kMaxRecentChecks)) recentChecks_.resize(kMaxRecentChecks);
    emit recentChecksChanged();
    writeRecent();
}

void CompatibilityStore::clearRecentChecks()
{
    waitForLoad();
    recentChecks_.clear();
    emit recentChecksChanged();
    writeRecent();
}

void CompatibilityStore::writeRecent() { writeList(recentFile_, toJsonArray(recentChecks_)); }

void CompatibilityStore::writeMeasured() { writeList(measuredFile_, toJsonArray(measuredHistory_)); }

void CompatibilityStore::writeList(const std::shared_ptr<FileState>& file, const QJsonArray& array)
{
    TesmirLogger* logger = deps_.logger;
    const ReportsFolder reports = deps_.reports;
    io_->async([file, array, logger, reports] {
        const LogMetadata fileMeta{{QStringLiteral("file"), file->name + QStringLiteral(".json")}};
        if (!json::allFinite(array)) {
            logger->warning(LogCategory::app, QStringLiteral("Compatibility report not encoded"), fileMeta);
            return;  // the old file stays
        }
        if (file->unreadable) {
            if (QFileInfo::exists(file->path)) {
                // Never over an earlier copy (QFile::copy refuses an existing target): the next free name.
                QString aside;
                const qint64 now = QDateTime::currentSecsSinceEpoch();
                for (int n = 1; n <= kMaxSetAsideNames && aside.isEmpty(); ++n) {
                    const QString candidate = setAsideName(file->path, QStringLiteral("unreadable"), now, n);
                    if (QFileInfo(candidate).exists() || QFileInfo(candidate).isSymLink()) continue;
                    if (!QFile::copy(file->path, candidate)) break;
                    aside = candidate;
                }
                if (aside.isEmpty()) {
                    logger->warning(LogCategory::app, QStringLiteral("Unreadable compatibility report not set aside"),
                                    fileMeta);
                    return;  // refuse to replace what could not be kept
                }
                LogMetadata meta = fileMeta;
                meta[QStringLiteral("copy")] = QFileInfo(aside).fileName();
                logger->warning(LogCategory::app, QStringLiteral("Unreadable compatibility report set aside"), meta);
            }
            file->unreadable = false;
        }
        if (!reports.write(file->path, array)) {
            logger->warning(LogCategory::app, QStringLiteral("Compatibility report not written"), fileMeta);
        }
    });
}

void CompatibilityStore::setMeasuring(bool measuring, std::optional<QString> name)
{
    isMeasuring_ = measuring;
    measuringName_ = std::move(name);
    emit isMeasuringChanged();
}

TaskHandle<void> CompatibilityStore::measure(RunVerdict verdict, double durationSeconds)
{
    if (isMeasuring_) return {};
    const std::optional<qint32> pid = findRunningAppPID(verdict.software);
    if (!pid) return {};
    setMeasuring(true, verdict.software);
    return spawn(runMeasure(QPointer<CompatibilityStore>(this), std::move(verdict), *pid, durationSeconds));
}

Task<void> CompatibilityStore::runMeasure(QPointer<CompatibilityStore> self, RunVerdict verdict, qint32 pid,
                                          double durationSeconds)
{
    if (!self) co_return;
    auto sampling = self->worker_.measure(pid, verdict.software, durationSeconds);
    std::optional<MeasuredRunProfile> profile = co_await sampling;
    if (!self) co_return;
    if (profile) {
        self->waitForLoad();
        auto& recent = self->recentChecks_;
        const auto it =
            std::find_if(recent.begin(), recent.end(), [&](const RunVerdict& v) { return v.id == verdict.id; });
        if (it != recent.end()) {
            it->measured = *profile;
            emit self->recentChecksChanged();
            self->writeRecent();
        }
        auto& history = self->measuredHistory_;
        std::erase_if(history,
                      [&](const MeasuredRunProfile& m) { return sameSoftware(m.softwareName, profile->softwareName); });
        history.insert(history.begin(), *profile);
        emit self->measuredHistoryChanged();
        self->writeMeasured();
    }
    self->setMeasuring(false, std::nullopt);
}

TaskHandle<void> CompatibilityStore::loadHuggingFaceModels(std::optional<QString> search)
{
    if (!deps_.defaults->boolValue(QString::fromLatin1(kAllowHuggingFaceKey)).value_or(false)) return {};
    if (isLoadingHF_) return {};
    isLoadingHF_ = true;
    emit isLoadingHFChanged();
    return spawn(runHubLoad(QPointer<CompatibilityStore>(this), std::move(search)));
}

Task<void> CompatibilityStore::runHubLoad(QPointer<CompatibilityStore> self, std::optional<QString> search)
{
    if (!self) co_return;
    auto fetching = self->deps_.hub->fetchListing(std::move(search), kHubListingLimit);
    HFListing listing = co_await fetching;
    if (!self) co_return;
    self->hfModels_ = std::move(listing.models);
    emit self->hfModelsChanged();
    if (self->lastListingFailed_ != listing.failed) {
        self->lastListingFailed_ = listing.failed;
        emit self->lastListingFailedChanged();
    }
    self->isLoadingHF_ = false;
    emit self->isLoadingHFChanged();
}

std::optional<qint32> CompatibilityStore::findRunningAppPID(const QString& softwareName) const
{
    const QString query = normalizeSoftwareName(softwareName);
    if (query.isEmpty()) return std::nullopt;
    std::vector<WorkspaceApplication> apps = deps_.workspace->runningApplications();
    std::stable_sort(apps.begin(), apps.end(), [](const WorkspaceApplication& a, const WorkspaceApplication& b) {
        if (a.launchDate.has_value() != b.launchDate.has_value()) return a.launchDate.has_value();
        if (a.launchDate && *a.launchDate != *b.launchDate) return *a.launchDate < *b.launchDate;
        return a.pid < b.pid;
    });
    for (const WorkspaceApplication& app : apps) {
        const QString name = normalizeSoftwareName(app.localizedName.value_or(QString()));
        const QString bundle = app.bundleIdentifier.value_or(QString()).toLower();
        if (!name.isEmpty() && (name.contains(query) || query.contains(name))) return app.pid;
        if (bundle.contains(query)) return app.pid;
    }
    return std::nullopt;
}

}  // namespace tc
