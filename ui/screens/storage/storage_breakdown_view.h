#pragma once

// The disk-usage breakdown section of the storage overview: the bar of disk categories with its legend, the
// largest folders and files of the last breakdown scan, the scan / rescan / cancel button, the Full Disk Access
// hint, reveal, and Move to Trash after a confirmation. Everything shown comes from the disk-usage store; the
// section redraws in place when it publishes. The reveal and the move to the Trash run off the UI thread; moves
// finish in the order they were confirmed.

#include "storage/disk_usage/disk_usage_report.h"
#include "ui/design/ds_widget.h"
#include "ui/screens/common/screen_frame.h"
#include "ui/screens/storage/storage_breakdown_model.h"

#include <QMessageBox>
#include <QPointer>

#include <memory>
#include <optional>

class QPushButton;

namespace tc {

class DiskUsageStore;
class DSSymbol;
class DSText;
class FailureNote;
class FileRevealing;
class FullDiskAccessGate;
class SerialQueue;
class TrashMover;
class JobCenter;

struct BreakdownServices {
    DiskUsageStore* store = nullptr;       // required
    FullDiskAccessGate* access = nullptr;  // null: the hint's button does nothing
    TrashMover* trash = nullptr;           // thread-safe; null: nothing can be moved
    FileRevealing* revealer = nullptr;     // thread-safe; null: nothing is revealed
    QString home;
    JobCenter* jobs = nullptr;  // each move is listed there as a cleanup job; null: not listed
};

// The bar: one piece per segment, 1 point apart, clipped to a rounded rectangle of radius 4.
class CategoryBarView : public DSWidget {
    Q_OBJECT
public:
    explicit CategoryBarView(QWidget* parent = nullptr);
    void setSegments(std::vector<breakdown::BarSegment> segments);
    const std::vector<breakdown::BarSegment>& segments() const { return segments_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<breakdown::BarSegment> segments_;
};

// One folder or file of a largest-items list.
class EntryRowView : public QWidget {
    Q_OBJECT
public:
    EntryRowView(std::function<void(const DiskUsageEntry&)> onReveal,
                 std::function<void(const DiskUsageEntry&)> onTrash, QWidget* parent = nullptr);
    void fill(const DiskUsageEntry& entry, const QString& home, bool divider);
    const DiskUsageEntry& entry() const { return entry_; }
    QPushButton* revealButton() const { return reveal_; }
    QPushButton* trashButton() const { return trash_; }

private:
    DiskUsageEntry entry_;
    QWidget* divider_;
    DSSymbol* icon_;
    DSText* name_;
    DSText* path_;
    DSText* badge_;
    QWidget* badgeBox_;
    DSText* size_;
    QPushButton* reveal_;
    QPushButton* trash_;
};

class StorageBreakdownView : public QWidget {
    Q_OBJECT
public:
    explicit StorageBreakdownView(BreakdownServices services, QWidget* parent = nullptr);
    ~StorageBreakdownView() override;

    // View state.
    const std::optional<DiskUsageEntry>& pendingDelete() const { return pendingDelete_; }
    bool showFoldersExpanded() const { return foldersExpanded_; }
    bool showFilesExpanded() const { return filesExpanded_; }

    // Actions.
    void scanOrCancel();
    void askFullDiskAccess();
    void revealEntry(const DiskUsageEntry& entry);
    void requestTrash(const DiskUsageEntry& entry);
    void confirmTrash();
    void cancelTrash();
    void toggleFolders();
    void toggleFiles();

    // Widgets (tests).
    QPushButton* headerButton() const { return headerButton_; }
    QMessageBox* trashDialog() const { return dialog_; }
    EntryRowView* folderRow(const QString& path) const;
    EntryRowView* fileRow(const QString& path) const;
    CategoryBarView* bar() const { return bar_; }
    // What went wrong with the last move to the Trash (hidden when nothing did).
    FailureNote* failureNote() const { return failure_; }
    // Moves handed to the worker and not yet applied.
    int pendingMoves() const { return pendingMoves_; }

signals:
    // A confirmed move finished (applied to the store or logged).
    void trashFinished(bool moved);

private:
    struct ListCard;
    QWidget* makeListCard(ListCard& card, const char* titleKey, const char* name, std::function<void()> toggle);
    void syncList(ListCard& card, const std::vector<DiskUsageEntry>& entries, bool expanded);
    void refresh();

    BreakdownServices services_;
    std::shared_ptr<SerialQueue> moves_;
    std::optional<DiskUsageEntry> pendingDelete_;
    bool foldersExpanded_ = false;
    bool filesExpanded_ = false;
    int pendingMoves_ = 0;

    QPushButton* headerButton_ = nullptr;
    FailureNote* failure_ = nullptr;
    QWidget* scanningCard_ = nullptr;
    QWidget* emptyCard_ = nullptr;
    QWidget* fdaHint_ = nullptr;
    DSText* fdaHintText_ = nullptr;
    QWidget* fdaButton_ = nullptr;
    QWidget* categoryCard_ = nullptr;
    CategoryBarView* bar_ = nullptr;
    struct LegendRow;
    std::unique_ptr<KeyedRows<QString, QWidget>> legend_;
    std::unique_ptr<ListCard> folders_;
    std::unique_ptr<ListCard> files_;
    QPointer<QMessageBox> dialog_;
};

}  // namespace tc
