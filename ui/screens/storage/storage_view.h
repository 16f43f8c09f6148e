#pragma once

// The storage overview: the disk's state and the profile's expectation, the storage quick wins, the disk
// tiles and usage bar, the breakdown, the quick-action chips, the growth period and scan status, the
// regenerable folders that can go to the Trash (group by group, folder by folder, or all safe groups at once),
// and the developer workflows with their growth. Every Move to Trash ends in a receipt shown by the toast.
//
// The quick wins and cleanable groups (the engine reads the running applications), the growth history depth
// and the stored source overrides are worked out off the UI thread on every publication and drawn when they
// arrive. Group and item cleans run as cleanup jobs; the clean-all run moves its folders on a worker. Nothing
// is ever deleted outright: every move goes to the Trash and is re-checked right before it happens.

#include "cleanup/engine/quick_win_engine.h"
#include "ui/screens/common/receipt_presenter.h"
#include "ui/screens/common/receipt_toast_slot.h"
#include "ui/screens/common/screen_environment.h"
#include "ui/screens/common/screen_frame.h"
#include "ui/screens/common/selection_fade.h"
#include "ui/screens/storage/storage_model.h"
#include "ui/screens/storage/storage_rows.h"
#include "ui/screens/storage/storage_services.h"

#include <QDialog>
#include <QMessageBox>
#include <QPointer>

#include <memory>
#include <optional>

namespace tc {

class DSBadge;
class DSButton;
class DSEmptyState;
class DSPreflightView;
class DSReceiptToast;
class DSSpinner;
class DSSymbol;
class DSText;
class UsageBarView;

class StorageView : public ScreenPage {
    Q_OBJECT
public:
    StorageView(ScreenEnvironment env, StorageServices services, QWidget* parent = nullptr);
    ~StorageView() override;

    // ---- View state ----
    const std::optional<QString>& expandedWorkflow() const { return expandedWorkflow_; }
    TimePeriod selectedPeriod() const { return selectedPeriod_; }
    // The period picker's selection look (fades over 0.15 s after a click).
    SelectionFade* periodFade() const { return periodFade_; }
    bool showingSettings() const { return showingSettings_; }
    bool isCleaningAllSafe() const { return isCleaningAllSafe_; }
    const std::optional<CleanableGroup>& pendingCleanGroup() const { return pendingCleanGroup_; }
    const std::optional<CleanableItem>& pendingDeleteItem() const { return pendingDeleteItem_; }
    ReceiptPresenter& receipts() { return *receipts_; }

    // ---- Derived values of the last publication ----
    const std::optional<DiskTelemetry>& diskTelemetry() const { return disk_; }
    const std::vector<DetectedWorkflow>& detectedWorkflows() const { return workflows_; }
    double usedFraction() const;
    const std::vector<QuickWin>& storageQuickWins() const { return quickWins_; }
    // The engine's groups (clean-all order) and the shown order.
    const std::vector<CleanableGroup>& cleanableGroups() const { return groups_; }
    std::vector<CleanableGroup> shownGroups() const { return displayOrderedGroups(groups_); }
    std::optional<QString> mostRelevantWorkflowId() const;
    std::vector<storage::QuickAction> quickActions() const;
    // True while the off-UI-thread derivation of the last publication has not arrived.
    bool derivationPending() const { return derivationPending_; }

    // ---- Actions ----
    void setSelectedPeriod(TimePeriod period);
    void toggleWorkflow(const QString& id);
    void performQuickAction(const storage::QuickAction& action);
    void executeQuickWin(const QuickWin& win);
    void showPreflight(const QuickWin& win);
    void requestCleanGroup(const CleanableGroup& group);
    void requestDeleteItem(const CleanableItem& item);
    void cleanGroup(const CleanableGroup& group);
    void deleteItem(const CleanableItem& item);
    void openCleanAllSheet();
    void cleanAllSafe(const std::vector<CleanableGroup>& groups);
    void showReceipt(const ActionReceipt& receipt);
    // Leaves out of the lists the items a move found no longer there (until the next workflow scan's figures).
    void dropGone(const QStringList& paths);

    // ---- Widgets (tests) ----
    QMessageBox* groupDialog() const { return groupDialog_; }
    QMessageBox* itemDialog() const { return itemDialog_; }
    QMessageBox* derivedDataAlert() const { return derivedAlert_; }
    QDialog* cleanAllSheet() const { return cleanAllSheet_; }
    QDialog* preflightSheet() const { return preflightSheet_; }
    QDialog* settingsSheet() const { return settingsSheet_; }
    DSReceiptToast* toast() const { return toastSlot_ ? toastSlot_->toast() : nullptr; }
    ScreenBox* cleanAllBanner() const { return banner_; }
    CleanableGroupRowView* groupRow(CleanableCategory category) const;
    DetectedWorkflowRowView* workflowRow(const QString& id) const { return workflowRows_->widget(id); }
    QuickActionChipView* chip(const QString& id) const { return chipRows_->widget(id); }

    // Asks to delete the Derived Data folder (confirmation first, then the result alert).
    void confirmDerivedDataCleanup(const QString& path);
    // Starts a workflow scan, so that the rows show the sizes after a command or a removal that freed space.
    void measureWorkflowsAgain();

signals:
    // A derivation of the quick wins and groups arrived and was drawn.
    void derived();

protected:
    void refresh() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makeQuickWins();
    QWidget* makeDiskHeader();
    QWidget* makeBreakdown();
    QWidget* makeChipRow();
    QWidget* makeStatusRow();
    QWidget* makeSafeToClean();
    QWidget* makeWorkflows();

    struct Derivation {
        std::vector<QuickWin> quickWins;
        std::vector<CleanableGroup> groups;
        qint64 historyDays = 0;
        bool hasOverrides = false;
    };
    void derive();
    void apply(int generation, Derivation derivation);
    void draw();
    void drawHeader();
    void drawQuickWins();
    void drawStatusRow();
    void paintPeriodPicker();
    void drawChips();
    void drawSafeToClean();
    void drawWorkflows();
    void syncToast();
    void placeToast();
    void closeGroupDialogs();
    void openPreflightSheet(const QuickWin& win, const ActionPreflight& preflight);
    QMessageBox* makeConfirmation(const QString& title, const std::optional<QString>& message,
                                  const QString& destructive, const char* name);
    void revealPath(const QString& path);

    ScreenEnvironment env_;
    StorageServices services_;
    std::shared_ptr<QuickWinEngine> engine_;
    ReceiptPresenter* receipts_;

    // View state.
    std::optional<QString> expandedWorkflow_;
    TimePeriod selectedPeriod_ = TimePeriod::sevenDays;
    bool showingSettings_ = false;
    std::optional<QuickWin> showingPreflight_;
    bool isCleaningAllSafe_ = false;
    std::optional<CleanableGroup> pendingCleanGroup_;
    std::optional<CleanableItem> pendingDeleteItem_;

    // Derived values.
    std::optional<DiskTelemetry> disk_;
    std::vector<DetectedWorkflow> workflows_;
    std::vector<QuickWin> quickWins_;
    std::vector<CleanableGroup> groups_;
    QStringList movedPaths_;        // moved to the Trash from here, or found gone, since the last scan
    bool rescanAfterMove_ = false;  // a workflow scan began after the latest move
    qint64 historyDays_ = 0;
    bool hasOverrides_ = false;
    int generation_ = 0;
    // Derivations still running on the pool: the view waits for them when it goes, so none outlives the services
    // (engine, stores) it reads.
    struct InFlight;
    std::shared_ptr<InFlight> inFlight_;
    bool derivationPending_ = false;
    QStringList shownQuickWinKeys_;

    // Sections.
    ScreenBox* pill_ = nullptr;
    ScreenBox* pillDot_ = nullptr;
    DSText* pillText_ = nullptr;
    DSText* statusLine_ = nullptr;
    DSText* contextLine_ = nullptr;
    QWidget* quickWinsSection_ = nullptr;
    DSBadge* quickWinCount_ = nullptr;
    QWidget* quickWinBody_ = nullptr;
    struct Tile {
        DSText* value = nullptr;
        DSText* subtitle = nullptr;
    };
    std::vector<Tile> tiles_;
    UsageBarView* usageBar_ = nullptr;
    std::unique_ptr<KeyedRows<QString, QuickActionChipView>> chipRows_;
    std::vector<ScreenBox*> periodButtons_;
    SelectionFade* periodFade_ = nullptr;  // the selected period's look, faded over 0.15 s after a click
    bool animatePeriod_ = false;
    bool animateWorkflows_ = false;
    DSSpinner* scanSpinner_ = nullptr;
    DSText* scanText_ = nullptr;
    DSText* baselineDot_ = nullptr;
    DSText* baselineNote_ = nullptr;
    QWidget* safeSection_ = nullptr;
    DSText* safeTotal_ = nullptr;
    ScreenBox* banner_ = nullptr;
    DSSpinner* bannerSpinner_ = nullptr;
    DSSymbol* bannerIcon_ = nullptr;
    DSText* bannerSubtitle_ = nullptr;
    std::unique_ptr<KeyedRows<QUuid, CleanableGroupRowView>> groupRows_;
    QWidget* emptyWorkflows_ = nullptr;
    QWidget* scanningCard_ = nullptr;
    QWidget* workflowTable_ = nullptr;
    std::unique_ptr<KeyedRows<QString, DetectedWorkflowRowView>> workflowRows_;

    // Sheets, dialogs and the toast.
    QPointer<QMessageBox> groupDialog_;
    QPointer<QMessageBox> itemDialog_;
    QPointer<QMessageBox> derivedAlert_;
    QPointer<QDialog> cleanAllSheet_;
    QPointer<QDialog> preflightSheet_;
    QPointer<QDialog> settingsSheet_;
    std::optional<ReceiptToastSlot> toastSlot_;  // made once the presenter exists
};

}  // namespace tc
