#pragma once

// The applications screen: header with the application-count badge and the profile chip, the actions row,
// quick wins with their confirmation sheet and receipt toast, the resource summary, the memory bar, the heavy
// applications, the other applications and the collapsible background services. Every quit is confirmed in
// a sheet first and goes to the pid of the confirmed row. Figures are recomputed from the current snapshots
// and profile on every publication and the sections refreshed in place (rows kept by pid); the quick wins
// (which read the process table) are worked out off the UI thread and shown when they arrive.

#include "ui/design/preflight_view.h"
#include "ui/design/receipt_toast.h"
#include "cleanup/engine/quick_win_engine.h"
#include "ui/screens/common/receipt_presenter.h"
#include "ui/screens/common/receipt_toast_slot.h"
#include "ui/screens/common/screen_environment.h"
#include "ui/screens/common/ended_processes.h"
#include "ui/screens/common/screen_frame.h"
#include "ui/screens/dashboard/app_rows.h"
#include "ui/screens/dashboard/applications_model.h"
#include "ui/screens/common/receipt_presenter.h"
#include "ui/screens/common/screen_environment.h"
#include "ui/screens/common/screen_frame.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace tc {

class AppIconCache;
class DSBadge;
class DSButton;
class DSEmptyState;
class DSReveal;
class DSRevealAnimator;
class DSSymbol;
class DSText;
class MemoryBarView;

class ApplicationsView : public ScreenPage {
    Q_OBJECT
public:
    explicit ApplicationsView(ScreenEnvironment env, QWidget* parent = nullptr);
    ~ApplicationsView() override;

    // The figures of the last evaluation and the quick wins offered with them.
    const ApplicationsModel& model() const { return model_; }
    const std::vector<QuickWin>& quickWins() const { return quickWins_; }
    // True while the quick wins of the last evaluation are still being worked out.
    bool quickWinsPending() const { return quickWinsPending_; }
    bool showBackgroundServices() const { return showBackgroundServices_; }
    // Opens or closes the background-services list; on screen the list fades and slides from or to the
    // top edge over 0.2 s (a closing list stays until its animation ends).
    void toggleBackgroundServices();
    // The duration of that animation in ms (200 by default; 0 switches at once).
    void setBackgroundServicesAnimationDuration(int ms);
    // The list's open/close animation and its container (nullptr while closed), for tests.
    QVariantAnimation* backgroundServicesAnimation() const;
    DSReveal* backgroundServicesReveal() const;

    // A quit-application quick win opens its confirmation sheet; any other runs at once.
    void executeQuickWin(const QuickWin& win);
    void confirmPreflight(const QuickWin& win);
    void cancelPreflight();
    const std::optional<QuickWin>& showingPreflight() const { return showingPreflight_; }
    // Opens the sheet for `win` with its pre-flight, unless another quick win was chosen meanwhile.
    void presentQuickWinSheet(const QuickWin& win, const DSActionPreflight& preflight);
    // Shows a receipt in the toast and hides it 5 s later (unless replaced or tapped away).
    void showQuickWinReceipt(const ActionReceipt& receipt);
    // Once the process `pid`, asked to quit, has ended, its row goes at once and a fresh pass is asked for.
    void watchQuit(qint32 pid);
    ReceiptPresenter& receipts() { return *receipts_; }

    // Asks before quitting the given applications (rows that may not be quit are left out).
    void confirmQuit(const std::vector<AppUsageRow>& rows);
    // The open confirmation sheet and its view, or nullptr.
    QDialog* sheet() const { return sheet_; }
    DSPreflightView* sheetView() const { return sheetView_; }
    DSReceiptToast* toast() const { return toastSlot_ ? toastSlot_->toast() : nullptr; }

signals:
    // The quit requests of a confirmed sheet were queued (for tests: the ids asked to quit).
    void quitRequested(const QStringList& bundleIds);

protected:
    void refresh() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makeActions();
    QWidget* makeQuickWins();
    QWidget* makeResourceSummary();
    QWidget* makeMemoryBar();
    QWidget* makeHeavySection();
    QWidget* makeAppsList();
    QWidget* makeBackgroundServices();
    void refreshQuickWins();
    void applyQuickWins(int generation, std::vector<QuickWin> wins);
    void syncBackgroundList();
    QuitRequest quitFor(const AppUsageRow& row);
    void openSheet(const DSActionPreflight& preflight, std::function<void()> onConfirm, std::function<void()> onCancel);
    void closeSheet();
    void syncToast();
    void placeToast();

    ScreenEnvironment env_;
    std::shared_ptr<QuickWinEngine> engine_;
    AppIconCache* icons_;
    DSProfileChipSource* chipSource_ = nullptr;
    ReceiptPresenter* receipts_;
    ApplicationsModel model_;
    std::vector<QuickWin> quickWins_;
    bool quickWinsPending_ = false;
    int quickWinGeneration_ = 0;
    bool showBackgroundServices_ = false;
    EndedProcesses ended_;  // asked to quit here and seen ending: left out of the lists
    // Sections made once and refreshed in place.
    ScreenBox* countBadge_ = nullptr;
    ScreenBox* countDot_ = nullptr;
    DSText* countLabel_ = nullptr;
    DSText* runningSummary_ = nullptr;
    DSButton* quitUnused_ = nullptr;
    QWidget* quickWinsSection_ = nullptr;
    DSBadge* quickWinCount_ = nullptr;
    std::unique_ptr<KeyedRows<QString>> quickWinRows_;
    struct SummaryCard {
        DSSymbol* icon = nullptr;
        DSText* value = nullptr;
        DSText* subtitle = nullptr;
    };
    SummaryCard memoryCard_, cpuCard_, energyCard_;
    MemoryBarView* memoryBar_ = nullptr;
    QWidget* heavySection_ = nullptr;
    DSBadge* heavyCount_ = nullptr;
    DSText* heavyTotal_ = nullptr;
    std::unique_ptr<KeyedRows<QString, AppRowView>> heavyRows_;
    DSText* normalCount_ = nullptr;
    DSEmptyState* noApps_ = nullptr;
    QWidget* normalTable_ = nullptr;
    std::unique_ptr<KeyedRows<QString, AppRowView>> normalRows_;
    QWidget* backgroundSection_ = nullptr;
    DSText* backgroundCount_ = nullptr;
    DSSymbol* backgroundChevron_ = nullptr;
    std::unique_ptr<KeyedRows<qint32, ProcessRowView>> processRows_;
    DSEmptyState* noProcesses_ = nullptr;
    QWidget* processTable_ = nullptr;
    DSRevealAnimator* backgroundAnimator_;
    std::optional<QuickWin> showingPreflight_;
    QPointer<QDialog> sheet_;
    QPointer<DSPreflightView> sheetView_;
    std::optional<ReceiptToastSlot> toastSlot_;  // made once the presenter exists
};

// The confirmation shown before quitting applications: their names, the review tier and a warning that
// unsaved work may be lost.
DSActionPreflight quitPreflight(const std::vector<AppUsageRow>& rows);

}  // namespace tc
