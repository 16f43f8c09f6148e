#pragma once

// The storage history sheet (680 × 520): every recorded storage-history entry as a table row (date and time, free
// space, used space, measured folders), a date filter, selection one by one or all at once, and deletion of the
// selection after a confirmation. All state lives in its own StorageHistoryViewModel; the entries load when the
// sheet comes on screen.

#include "ui/screens/storage/storage_history_model.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QLocale>
#include <QPointer>

class QCheckBox;
class QDateEdit;
class QMessageBox;
class QPushButton;
class QTableView;

namespace tc {

class DSSwitch;
class DSText;

namespace history {
// The medium date (abbreviated month, day and year in the order of the locale's short date) and the short time
// of the locale, in local time.
QString mediumDateTime(const QDateTime& timestamp, const QLocale& locale);
// "—" when the capacity is 0 or used (capacity - free) is not above 0; else the byte count.
QString usedSpaceText(qint64 totalDiskBytes, qint64 freeBytes);
}  // namespace history

// The rows of the history table: one per shown entry, keyed by timestamp; lazily drawn by the view.
class StorageHistoryTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { selection, dateTime, freeSpace, usedSpace, folders, columnCount_ };
    explicit StorageHistoryTableModel(StorageHistoryViewModel& vm, QObject* parent = nullptr);

    // Follows the view model: rows of kept timestamps update in place, others come and go.
    void sync();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

private:
    StorageHistoryViewModel& vm_;
    std::vector<StorageHistory> shown_;
    QLocale locale_ = QLocale::system();
};

class StorageHistorySheet : public QDialog {
    Q_OBJECT
public:
    StorageHistorySheet(StorageHistoryViewModel::Dependencies deps, QWidget* parent = nullptr);
    ~StorageHistorySheet() override;

    StorageHistoryViewModel& viewModel() const { return *vm_; }
    QTableView* table() const { return table_; }
    QWidget* emptyState() const { return empty_; }
    QWidget* selectionBar() const { return selectionBar_; }
    QPushButton* deleteButton() const { return delete_; }
    QMessageBox* confirmation() const { return confirm_; }
    QCheckBox* selectAll() const { return selectAll_; }
    DSSwitch* filterSwitch() const { return filter_; }
    QDateEdit* fromDate() const { return from_; }
    QDateEdit* toDate() const { return to_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void sync();
    void openConfirmation();

    std::unique_ptr<StorageHistoryViewModel> vm_;
    StorageHistoryTableModel* model_ = nullptr;
    bool loaded_ = false;
    DSText* count_ = nullptr;
    DSSwitch* filter_ = nullptr;
    QWidget* dates_ = nullptr;
    QDateEdit* from_ = nullptr;
    QDateEdit* to_ = nullptr;
    QWidget* selectionBar_ = nullptr;
    QCheckBox* selectAll_ = nullptr;
    DSText* selected_ = nullptr;
    QPushButton* delete_ = nullptr;
    QWidget* topDivider_ = nullptr;
    QTableView* table_ = nullptr;
    QWidget* empty_ = nullptr;
    QPointer<QMessageBox> confirm_;
};

}  // namespace tc
