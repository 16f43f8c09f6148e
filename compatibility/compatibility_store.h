#pragma once

// The state behind the compatibility screens: this machine's profile, the recent checks (newest first, at most 30,
// one per name without regard to case), the measured runs (newest first, one per name, no count limit), a
// measurement under way and the last model-hub listing. Kept in compatibility-recent.json and
// compatibility-measured.json in the reports folder (pretty-printed, sorted keys, replaced atomically).
//
// Main thread. The probe, the reads at creation and every file write run on one serial queue in call order;
// results are published on the main thread. A change asked for before the loaded lists are published waits for
// the load first, so nothing loaded is lost. A stored list that cannot be read starts empty, and before the first
// write over it the file is copied to "<name>.json.unreadable-<unix seconds>" (a WARNING is logged; if the copy
// fails the write is refused so the old content survives). Encode and write failures are logged as WARNING; the
// lists in memory keep the change.

#include "compatibility/compat_records.h"
#include "compatibility/hugging_face_provider.h"
#include "compatibility/measurement_worker.h"
#include "core/reports.h"
#include "platform/async_task.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tc {

class Clock;
class SerialQueue;
class TesmirLogger;
class UserDefaults;
class Workspace;

inline constexpr int kMaxRecentChecks = 30;
inline constexpr int kHubListingLimit = 60;

class CompatibilityStore : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        ReportsFolder reports;
        std::function<MachineProfile()> probe;  // run off the main thread
        const Workspace* workspace = nullptr;   // running applications
        std::shared_ptr<MeasurementSystem> measurement;
        Clock* clock = nullptr;
        TesmirLogger* logger = nullptr;
        UserDefaults* defaults = nullptr;
        HuggingFaceProvider* hub = nullptr;
    };

    // Starts the probe and the two reads on the store's queue; logs "CompatibilityStore initialized" once the
    // profile is known.
    explicit CompatibilityStore(Dependencies deps, QObject* parent = nullptr);
    ~CompatibilityStore() override;

    // The application's store (system reports folder, this machine, the desktop workspace, the standard settings
    // and logger, the shared hub provider). Main thread; made on first use.
    static CompatibilityStore& shared();

    const MachineProfile& machine() const { return machine_; }
    const std::vector<RunVerdict>& recentChecks() const { return recentChecks_; }
    const std::vector<MeasuredRunProfile>& measuredHistory() const { return measuredHistory_; }
    bool isMeasuring() const { return isMeasuring_; }
    const std::optional<QString>& measuringName() const { return measuringName_; }
    const std::vector<HFModel>& hfModels() const { return hfModels_; }
    bool isLoadingHF() const { return isLoadingHF_; }
    // True when the last listing failed (transport error, bad status, bad body); false after one that answered.
    bool lastListingFailed() const { return lastListingFailed_; }
    // True once the probe and the two reads of creation have been published.
    bool isLoaded() const { return loaded_; }

    // Replaces the profile (the screens after a new probe).
    void setMachine(MachineProfile machine);
    // Probes again off the main thread and publishes the result.
    void refreshMachine();

    // Judges the trimmed query (compatibilityVerdict), records it and returns it; none for a blank query.
    std::optional<RunVerdict> check(const QString& query);
    // Records the verdict first, removing others of the same software (case-insensitively), keeping 30; writes
    // compatibility-recent.json.
    void addRecentCheck(RunVerdict verdict);
    // Empties the recent checks and writes an empty array.
    void clearRecentChecks();

    // Measures the running application named by verdict.software for about durationSeconds and keeps the result
    // (on the recent check with the same id, if still there, and first in the history). Ignored while a
    // measurement runs; nothing happens when no running application matches.
    TaskHandle<void> measure(RunVerdict verdict, double durationSeconds);

    // Loads the hub listing (at most 60) into hfModels when "compat.allowHuggingFace" is on; ignored while a load
    // runs.
    TaskHandle<void> loadHuggingFaceModels(std::optional<QString> search = std::nullopt);

    // The pid of the first running application (by launch time, then pid) whose name, lower-cased without white
    // space, contains the normalised query or is contained in it, or else whose lower-cased bundle id contains it.
    std::optional<qint32> findRunningAppPID(const QString& softwareName) const;

signals:
    void machineChanged();
    void recentChecksChanged();
    void measuredHistoryChanged();
    void isMeasuringChanged();  // also measuringName
    void hfModelsChanged();
    void isLoadingHFChanged();
    void lastListingFailedChanged();
    void loaded();

private:
    struct LoadResult;
    struct FileState;

    static Task<void> runMeasure(QPointer<CompatibilityStore> self, RunVerdict verdict, qint32 pid,
                                 double durationSeconds);
    static Task<void> runHubLoad(QPointer<CompatibilityStore> self, std::optional<QString> search);

    void publishLoad();  // main thread: takes the load result if not yet taken
    void waitForLoad();  // main thread: blocks until the creation's work is done and publishes it
    void writeRecent();
    void writeMeasured();
    void writeList(const std::shared_ptr<FileState>& file, const QJsonArray& array);
    void setMeasuring(bool measuring, std::optional<QString> name);

    Dependencies deps_;
    std::unique_ptr<SerialQueue> io_;
    std::shared_ptr<LoadResult> load_;
    std::shared_ptr<FileState> recentFile_;
    std::shared_ptr<FileState> measuredFile_;
    CompatibilityMeasurementWorker worker_;

    MachineProfile machine_;
    std::vector<RunVerdict> recentChecks_;
    std::vector<MeasuredRunProfile> measuredHistory_;
    bool isMeasuring_ = false;
    std::optional<QString> measuringName_;
    std::vector<HFModel> hfModels_;
    bool isLoadingHF_ = false;
    bool lastListingFailed_ = false;
    bool loaded_ = false;
    quint64 machineVersion_ = 0;
};

}  // namespace tc
