#pragma once

// The performance screen: state banner, profile chip, quick wins, four signal cards, action hints and three
// collapsible sections (top consumers by CPU and memory with behaviour tags and also-on-disk lines,
// background services, startup items). Every quit is confirmed in the pre-flight sheet first and goes to
// the pid of the row; the receipt shows in the toast for 5 s. Recomputed from the snapshots of every
// publication and refreshed in place.

#include "cleanup/engine/quick_win_engine.h"
#include "ui/design/collapsible_section.h"
#include "ui/design/preflight_view.h"
#include "ui/screens/common/ended_processes.h"
#include "ui/screens/common/receipt_presenter.h"
#include "ui/screens/common/receipt_toast_slot.h"
#include "ui/screens/common/screen_environment.h"
#include "ui/screens/common/screen_frame.h"
#include "ui/screens/system/performance_model.h"

#include <QBoxLayout>
#include <QDialog>
#include <QPointer>

#include <memory>
#include <optional>

namespace tc {

class DSBadge;
class DSReceiptToast;

// One process of the top-consumer lists. The quit control exists only while the row is hovered and
// only for user applications.
class TopProcessRowView : public ScreenBox {
    Q_OBJECT
public:
    TopProcessRowView(bool primary, QWidget* parent = nullptr);
    void fill(const ProcessUsage& process, std::optional<ProcessBehavior> behavior, std::function<void()> onQuit);
    // The quit control, or nullptr while there is none.
    QWidget* quitButton() const { return quit_; }
    DSText* valueLabel() const { return value_; }
    DSText* badgeLabel() const { return badge_; }

private:
    void syncQuit();

    bool primary_;
    ProcessUsage process_;
    std::function<void()> onQuit_;
    DSText* name_;
    ScreenBox* badgeBox_;
    DSText* badge_;
    DSText* value_;
    QHBoxLayout* row_;
    QWidget* quit_ = nullptr;
};

// The top process of a list, and the ones after it (indented, quieter).
class PrimaryProcessRowView final : public TopProcessRowView {
    Q_OBJECT
public:
    explicit PrimaryProcessRowView(QWidget* parent = nullptr) : TopProcessRowView(true, parent) {}
};

class SecondaryProcessRowView final : public TopProcessRowView {
    Q_OBJECT
public:
    explicit SecondaryProcessRowView(QWidget* parent = nullptr) : TopProcessRowView(false, parent) {}
};

class PerformanceView : public ScreenPage {
    Q_OBJECT
public:
    explicit PerformanceView(const ScreenEnvironment& env, QWidget* parent = nullptr);
    ~PerformanceView() override;

    DSBoolBinding* topConsumersExpanded() const { return topExpanded_; }
    DSBoolBinding* backgroundServicesExpanded() const { return backgroundExpanded_; }
    DSBoolBinding* startupItemsExpanded() const { return startupExpanded_; }
    void expandTopConsumers() { topExpanded_->setValue(true); }
    void expandBackgroundServices() { backgroundExpanded_->setValue(true); }
    void expandStartupItems() { startupExpanded_->setValue(true); }

    const std::vector<QuickWin>& quickWins() const { return quickWins_; }
    // A quick win runs only after its pre-flight sheet is confirmed.
    void showPreflight(const QuickWin& win);
    void confirmPreflight(const QuickWin& win);
    void cancelPreflight();
    const std::optional<QuickWin>& showingPreflight() const { return showingPreflight_; }
    void presentSheet(const QuickWin& win, const DSActionPreflight& preflight);
    void showReceipt(const ActionReceipt& receipt);
    // Once the process `pid`, asked to quit, has ended, its rows go at once and a fresh pass is asked for.
    void watchQuit(qint32 pid);
    ReceiptPresenter& receipts() { return *receipts_; }
    QDialog* sheet() const { return sheet_; }
    DSPreflightView* sheetView() const { return sheetView_; }
    DSReceiptToast* toast() const { return toastSlot_ ? toastSlot_->toast() : nullptr; }
    // The row of a pid in the "cpu" or "memory" list, or nullptr.
    TopProcessRowView* processRow(const QString& list, qint32 pid) const;

protected:
    void refresh() override;
    void resizeEvent(QResizeEvent* event) override;
    // Lays the signal cards side by side, or one under the other when the page is too narrow for them.
    void fitSignalCards();

private:
    QBoxLayout* signalCardsRow_ = nullptr;
    EndedProcesses ended_;  // asked to quit here and seen ending: left out of the consumer lists
    QWidget* makeQuickWins();
    QWidget* makeTopConsumers();
    QWidget* makeBackground();
    QWidget* makeStartup();
    void runQuickWin(const QuickWin& win);
    void quitProcess(const ProcessUsage& process, bool fromMemoryList);
    void closeSheet();
    void refreshProcesses(const PerformanceInputs& in);

    ScreenEnvironment env_;
    std::shared_ptr<QuickWinEngine> engine_;
    DSProfileChipSource* chipSource_ = nullptr;
    ReceiptPresenter* receipts_;
    std::optional<ReceiptToastSlot> toastSlot_;
    std::optional<QuickWin> showingPreflight_;
    QPointer<QDialog> sheet_;
    DSPreflightView* sheetView_ = nullptr;
    std::vector<QuickWin> quickWins_;
    DSBoolBinding* topExpanded_;
    DSBoolBinding* backgroundExpanded_;
    DSBoolBinding* startupExpanded_;

    std::unique_ptr<KeyedRows<QString>> banner_;
    QWidget* quickWinSection_ = nullptr;
    DSBadge* quickWinCount_ = nullptr;
    std::unique_ptr<KeyedRows<QString>> recommended_;
    QWidget* quickWinScroll_ = nullptr;
    std::unique_ptr<KeyedRows<QString>> quickWinCards_;
    std::unique_ptr<KeyedRows<QString>> signalCards_;
    std::unique_ptr<KeyedRows<QString>> hints_;
    QWidget* hintsHolder_ = nullptr;
    DSCollapsibleSection* startupSection_ = nullptr;
    // Top consumers.
    QWidget* cpuBlock_ = nullptr;
    QWidget* memoryBlock_ = nullptr;
    QWidget* memoryDivider_ = nullptr;
    QWidget* resourceUnavailable_ = nullptr;
    std::unique_ptr<KeyedRows<QString>> cpuRows_;
    std::unique_ptr<KeyedRows<QString>> memoryRows_;
    // Background services.
    QWidget* bgNote_ = nullptr;
    DSText* bgNoteText_ = nullptr;
    QWidget* bgList_ = nullptr;
    std::unique_ptr<KeyedRows<QString>> bgRows_;
    DSText* bgMore_ = nullptr;
    // Startup items.
    QWidget* stNote_ = nullptr;
    DSText* stNoteText_ = nullptr;
    QWidget* stList_ = nullptr;
    std::unique_ptr<KeyedRows<QString>> stRows_;
};

}  // namespace tc
