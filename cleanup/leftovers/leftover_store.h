#pragma once

// The state behind the application-leftovers screen: asks for Full Disk Access, starts and cancels leftover scans
// as job-centre jobs (kind orphans), forwards the scanner's progress, keeps the last result as leftovers.json (a
// ScanSession: restarts, cancellation, a busy scanner and the report file behave as scan_session.h says), keeps
// the user's leftover settings (saved on every change, its two filters mirrored in the published filters), and
// turns a selection into a Move to Trash, asking first when the selection holds more than confirmed orphans' caches.
//
// Main thread only.

#include "cleanup/engine/scan_session.h"
#include "cleanup/leftovers/leftover_model.h"
#include "cleanup/leftovers/leftover_settings.h"
#include "core/reports.h"
#include "platform/async_task.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <unordered_set>
#include <vector>

namespace tc {

class Clock;
class JobCenter;
class OrphanScanner;
class TesmirLogger;
class UserDefaults;

struct LeftoverStoreEnvironment {
    JobCenter* jobs = nullptr;
    const ReportsFolder* reports = nullptr;
    OrphanScanner* scanner = nullptr;
    TesmirLogger* logger = nullptr;
    const Clock* clock = nullptr;
    UserDefaults* defaults = nullptr;
    // Asks for Full Disk Access with the reason text (the answer is not used).
    std::function<void(const QString& reason)> requestFullDiskAccess;

    static LeftoverStoreEnvironment system();
};

class LeftoverStore : public QObject {
    Q_OBJECT
public:
    using LeftoverSet = std::unordered_set<OrphanLeftover, OrphanLeftoverHash>;

    // The scan job's title, and why a scan is refused while another one runs (interface language).
    static QString jobTitle();
    static QString busyError();

    explicit LeftoverStore(LeftoverStoreEnvironment env, QObject* parent = nullptr);
    ~LeftoverStore() override;

    static LeftoverStore& shared();

    const std::optional<OrphanScanResult>& scanResult() const { return session_.result(); }
    bool isScanning() const { return session_.isScanning(); }
    LeftoverScanMode scanMode() const { return scanMode_; }
    const LeftoverScanSettings& settings() const { return settings_; }
    void setSettings(LeftoverScanSettings settings);
    MinimumSizeFilter minimumSizeFilter() const { return minimumSizeFilter_; }
    void setMinimumSizeFilter(MinimumSizeFilter filter);
    RecencyFilter recencyFilter() const { return recencyFilter_; }
    void setRecencyFilter(RecencyFilter filter);
    bool showSettings() const { return showSettings_; }
    void setShowSettings(bool show);
    double progress() const { return session_.progress(); }
    const std::optional<QDateTime>& lastScanDate() const { return session_.lastScanDate(); }
    const QSet<QString>& expandedBundleIds() const { return expandedBundleIds_; }
    const LeftoverSet& selectedOrphans() const { return selectedOrphans_; }
    bool showRiskyDeletionConfirmation() const { return showRiskyDeletionConfirmation_; }
    void setShowRiskyDeletionConfirmation(bool show);
    // Each item the last deletion did not move to the Trash, with why (empty when all moved); cleared when the
    // next scan starts (the rescan a partly successful deletion starts itself keeps it).
    const std::vector<TrashFailure>& lastTrashFailures() const { return session_.lastTrashFailures(); }

    // Asks for Full Disk Access, then starts a scan and returns at once. The entry point of the screen, the
    // scheduler and the developer API.
    void startScan();
    // Stops the running scan (the screen's Cancel); nothing when none runs.
    void cancelScan();

    // The safe groups the filters leave visible (a removed program's caches), their total, whether there are any.
    std::vector<LeftoverGroup> visibleLeftovers() const;
    qint64 visibleTotalSize() const;
    bool hasVisibleLeftovers() const;
    // The removed programs' settings and data the filters leave visible: listed to review, never counted as
    // cleanable.
    std::vector<LeftoverGroup> visibleProgramData() const;
    // True when the selection holds anything but a removed program's caches: data of an installed application, or
    // a removed program's settings and data. Deleting it asks the stronger question first.
    bool selectionNeedsRiskConfirmation() const;
    std::vector<OrphanLeftover> selectedHelperLeftovers() const;
    // The selected settings and data of removed programs.
    std::vector<OrphanLeftover> selectedProgramData() const;
    std::optional<QString> lastScanText() const;

    void toggleExpanded(const QString& bundleId);
    void toggleSelection(const OrphanLeftover& leftover);
    // Selects every item but those to act on by hand (needsManualReview), or clears them when all are selected.
    void toggleSelectAll(const std::vector<OrphanLeftover>& items);
    void requestDeletion();
    Task<void> deleteSelected();

    void addExcludedPrefix(const QString& prefix);
    void removeExcludedPrefix(const QString& prefix);
    void addHelperSuffix(const QString& suffix);
    void removeHelperSuffix(const QString& suffix);
    void resetSettingsToDefaults();

    TaskHandle<void> scanTask() const { return session_.scanTask(); }
    TaskHandle<void> deletionTask() const { return deletionTask_; }
    bool reportLoadFinished() const { return session_.reportLoadFinished(); }
    QString reportPath() const { return session_.reportPath(); }

signals:
    void changed();

private:
    static Task<void> runDeletion(QPointer<LeftoverStore> self, OrphanScanner* scanner,
                                  std::vector<OrphanLeftover> items);
    void scanApplied();
    void saveSettings();

    LeftoverStoreEnvironment env_;
    ScanSession<OrphanScanResult> session_;
    LeftoverScanMode scanMode_ = LeftoverScanMode::orphansOnly;
    LeftoverScanSettings settings_;
    MinimumSizeFilter minimumSizeFilter_ = MinimumSizeFilter::mb10;
    RecencyFilter recencyFilter_ = RecencyFilter::anyTime;
    bool showSettings_ = false;
    QSet<QString> expandedBundleIds_;
    LeftoverSet selectedOrphans_;
    bool showRiskyDeletionConfirmation_ = false;
    TaskHandle<void> deletionTask_;
};

}  // namespace tc
