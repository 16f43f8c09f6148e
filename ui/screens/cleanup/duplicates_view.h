#pragma once

// The duplicate finder screen (the storage hub's duplicates tab) and its settings sheet: views over the
// environment's duplicate store. Scans and moves to the Trash run in the store off the UI thread; reveals run
// on a pool thread.

#include "ui/screens/cleanup/cleanup_rows.h"
#include "ui/screens/cleanup/leftovers_view.h"
#include "ui/screens/common/screen_environment.h"
#include "ui/screens/common/virtual_rows.h"

#include <QDialog>
#include <QMessageBox>
#include <QPointer>

#include <memory>

namespace tc {

class DSButton;
class DSSpinner;
class DuplicateStore;

class DuplicateSettingsView : public QDialog {
    Q_OBJECT
public:
    explicit DuplicateSettingsView(DuplicateStore& store, QWidget* parent = nullptr);
    ScanModeRow* row(DuplicateScanMode mode) const { return mode == DuplicateScanMode::quick ? quick_ : full_; }
    void refresh();

private:
    DuplicateStore& store_;
    ScanModeRow* quick_;
    ScanModeRow* full_;
};

class DuplicateFinderView : public ScreenPage {
    Q_OBJECT
public:
    DuplicateFinderView(const ScreenEnvironment& env, QWidget* parent = nullptr);

    ActionChip* scanChip() const { return scanChip_; }
    ActionChip* settingsChip() const { return settingsChip_; }
    SegmentRow* modeControl() const { return mode_; }
    QString statusText() const { return status_->text(); }
    bool statusIsWarning() const { return statusWarning_; }
    QString statusDetailText() const { return statusDetail_->text(); }
    cleanup_screens::DuplicateSections sections() const { return sections_; }
    // The card of a group while it is built (near the visible part of the page), else null.
    DuplicateGroupCard* card(const QString& groupId) const { return cards_->widget(groupId); }
    VirtualRowsBase* groupRows() const { return cards_; }
    DSButton* selectAllSafeButton() const { return selectAll_; }
    DSButton* removeButton() const { return remove_; }
    ScreenBox* clearButton() const { return clear_; }
    QString summaryText() const { return summaryTotal_->text(); }
    QString summaryDetail() const { return summaryDetail_->text(); }
    bool tipVisible() const { return !tip_->isHidden(); }
    QMessageBox* deleteConfirmation() const { return confirm_; }
    DuplicateSettingsView* settingsSheet() const { return settingsSheet_; }
    bool showSettings() const { return settingsSheet_ != nullptr; }
    void openSettings();

protected:
    void refresh() override;
    void showEvent(QShowEvent* event) override;

private:
    void maybeAutoScan();
    void confirmDeletion();
    void reveal(const QString& path);

    ScreenEnvironment env_;
    DuplicateStore* store_;
    QString home_;
    bool autoScanPending_ = false;
    cleanup_screens::DuplicateSections sections_;
    bool statusWarning_ = false;

    ActionChip* scanChip_ = nullptr;
    ActionChip* settingsChip_ = nullptr;
    SegmentRow* mode_ = nullptr;
    DSSpinner* statusSpinner_ = nullptr;
    DSText* status_ = nullptr;
    DSText* statusDetail_ = nullptr;
    QWidget* summary_ = nullptr;
    DSText* summaryTotal_ = nullptr;
    DSText* summaryDetail_ = nullptr;
    ScreenBox* clear_ = nullptr;
    DSButton* remove_ = nullptr;
    DSButton* selectAll_ = nullptr;
    DSText* tip_ = nullptr;
    QWidget* scanning_ = nullptr;
    ScanProgressBar* progress_ = nullptr;
    QWidget* groupList_ = nullptr;
    // Only the cards near the visible part of the page are built (a result may hold thousands of groups).
    VirtualRows<QString, DuplicateGroupCard, DuplicateGroup>* cards_ = nullptr;
    QWidget* empty_ = nullptr;
    QPointer<QMessageBox> confirm_;
    QPointer<DuplicateSettingsView> settingsSheet_;
};

}  // namespace tc
