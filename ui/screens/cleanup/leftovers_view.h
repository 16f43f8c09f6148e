#pragma once

// The leftovers screen (the storage hub's inactive tab) and its settings sheet: views over the environment's
// leftover store. Scans, deletions and the settings all go through the store, which does its file work off the
// UI thread; the screen reads only what the store publishes.

#include "ui/screens/cleanup/cleanup_rows.h"
#include "ui/screens/common/screen_environment.h"
#include "ui/screens/common/virtual_rows.h"

#include <QDialog>
#include <QMessageBox>
#include <QPointer>

#include <memory>

class QComboBox;
class QGridLayout;
class QLineEdit;

namespace tc {

class DSButton;
class DSSpinner;
class LeftoverStore;

// A thin progress bar (the scanning cards): at most 200 wide.
class ScanProgressBar : public DSWidget {
    Q_OBJECT
public:
    explicit ScanProgressBar(QWidget* parent = nullptr);
    void setProgress(double progress);
    double progress() const { return progress_; }
    QSize sizeHint() const override { return QSize(200, 4); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double progress_ = 0;
};

// A frameless popup 300 wide with an arrow on its top edge, opened below its anchor.
class InfoPopover : public QWidget {
    Q_OBJECT
public:
    explicit InfoPopover(QWidget* parent);
    void openBelow(QWidget* anchor);

signals:
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;
};

class LeftoverSettingsView : public QDialog {
    Q_OBJECT
public:
    explicit LeftoverSettingsView(LeftoverStore& store, QWidget* parent = nullptr);

    QString statusText() const;
    DSButton* resetButton() const { return reset_; }
    QLineEdit* prefixField() const { return newPrefix_; }
    QLineEdit* suffixField() const { return newSuffix_; }
    ScreenBox* addPrefixButton() const { return addPrefix_; }
    ScreenBox* addSuffixButton() const { return addSuffix_; }
    QComboBox* sizePicker() const { return sizePicker_; }
    QComboBox* agePicker() const { return agePicker_; }
    QMessageBox* resetConfirmation() const { return resetConfirmation_; }
    int prefixRowCount() const;
    int suffixChipCount() const;
    QStringList brandKeys() const;
    void refresh();

private:
    void addEntry(QLineEdit* field, bool prefix);
    void confirmReset();

    LeftoverStore& store_;
    DSText* headerStatus_;
    QComboBox* sizePicker_;
    QComboBox* agePicker_;
    QWidget* prefixBox_;
    QWidget* suffixBox_;
    QGridLayout* suffixGrid_;
    QWidget* brandBox_;
    QLineEdit* newPrefix_;
    QLineEdit* newSuffix_;
    ScreenBox* addPrefix_;
    ScreenBox* addSuffix_;
    DSText* resetStatus_;
    DSButton* reset_;
    std::unique_ptr<KeyedRows<QString>> prefixRows_;
    QStringList shownSuffixes_;
    std::vector<QWidget*> suffixChips_;
    std::map<QString, QStringList> shownBrands_;
    QStringList brandKeys_;
    QPointer<QMessageBox> resetConfirmation_;
};

class AppLeftoversView : public ScreenPage {
    Q_OBJECT
public:
    AppLeftoversView(const ScreenEnvironment& env, QWidget* parent = nullptr);
    ~AppLeftoversView() override;

    bool showInfoPopover() const { return popover_ != nullptr; }
    void toggleInfoPopover();
    ActionChip* scanChip() const { return scanChip_; }
    ActionChip* settingsChip() const { return settingsChip_; }
    SegmentRow* sizeFilter() const { return sizeFilter_; }
    SegmentRow* ageFilter() const { return ageFilter_; }
    QString statusText() const { return status_->text(); }
    // The note of what the last scan could not judge; empty and hidden when it judged everything.
    QString unjudgedText() const { return unjudged_->isHidden() ? QString() : unjudged_->text(); }
    bool statusIsWarning() const { return statusWarning_; }
    QString statusDetailText() const { return statusDetail_->text(); }
    cleanup_screens::LeftoverSections sections() const { return sections_; }
    QString emptyMessage() const { return emptyMessage_->text(); }
    // The row of a group while it is built (near the visible part of the page), else null.
    LeftoverGroupRow* groupRow(const QString& bundleId) const { return rows_->widget(bundleId); }
    VirtualRowsBase* groupRows() const { return rows_; }
    // The same for the removed applications' settings and data, listed apart to review.
    LeftoverGroupRow* programDataRow(const QString& bundleId) const { return programDataRows_->widget(bundleId); }
    QWidget* programDataList() const { return programDataList_; }
    DSButton* deleteButton() const { return delete_; }
    ScreenBox* clearButton() const { return clear_; }
    QMessageBox* riskyAlert() const { return riskyAlert_; }
    QMessageBox* deleteConfirmation() const { return confirm_; }
    LeftoverSettingsView* settingsSheet() const { return settingsSheet_; }
    ScreenBox* infoButton() const { return info_; }

protected:
    void refresh() override;
    void showEvent(QShowEvent* event) override;

private:
    void maybeAutoScan();
    void pressDelete();
    void syncAlerts();
    void syncGroupRows(VirtualRows<QString, LeftoverGroupRow, LeftoverGroup>& rows,
                       const std::vector<LeftoverGroup>& groups, const QDateTime& now);

    ScreenEnvironment env_;
    LeftoverStore* store_;
    QString home_;
    bool appeared_ = false;
    bool autoScanPending_ = false;
    cleanup_screens::LeftoverSections sections_;
    bool statusWarning_ = false;

    ScreenBox* info_ = nullptr;
    QPointer<InfoPopover> popover_;
    ActionChip* scanChip_ = nullptr;
    ActionChip* settingsChip_ = nullptr;
    SegmentRow* sizeFilter_ = nullptr;
    SegmentRow* ageFilter_ = nullptr;
    DSSpinner* statusSpinner_ = nullptr;
    DSText* status_ = nullptr;
    DSText* statusDetail_ = nullptr;
    DSText* unjudged_ = nullptr;
    QWidget* summary_ = nullptr;
    DSText* summaryTotal_ = nullptr;
    DSText* summaryApps_ = nullptr;
    QWidget* selectionBar_ = nullptr;
    DSSymbol* selectionSymbol_ = nullptr;
    DSText* selectionText_ = nullptr;
    DSText* helperText_ = nullptr;
    ScreenBox* clear_ = nullptr;
    DSButton* delete_ = nullptr;
    QWidget* scanning_ = nullptr;
    ScanProgressBar* progress_ = nullptr;
    QWidget* groupList_ = nullptr;
    DSText* appsCount_ = nullptr;
    // Only the rows near the visible part of the page are built (a result may hold thousands of groups).
    VirtualRows<QString, LeftoverGroupRow, LeftoverGroup>* rows_ = nullptr;
    QWidget* programDataList_ = nullptr;
    VirtualRows<QString, LeftoverGroupRow, LeftoverGroup>* programDataRows_ = nullptr;
    QWidget* empty_ = nullptr;
    DSText* emptyMessage_ = nullptr;
    QPointer<QMessageBox> riskyAlert_;
    QPointer<QMessageBox> confirm_;
    QPointer<LeftoverSettingsView> settingsSheet_;
};

}  // namespace tc
