#pragma once

// The storage hub's volumes tab: one card per mounted external volume with its badges, capacity and usage bar,
// the scan / rescan / cancel and find-duplicates controls, the access and duplicate messages, the largest items
// of its last scan and its duplicate summary. A view over the volume store and the volume scan controller:
// cards are keyed by volume id and redrawn in place when either publishes.

#include "storage/volumes/volume_info.h"
#include "ui/screens/common/screen_environment.h"
#include "ui/screens/common/screen_frame.h"

#include <memory>

class QPushButton;

namespace tc {

class DSText;
class VolumeCard;

class VolumesView : public ScreenPage {
    Q_OBJECT
public:
    // env.volumes and env.volumeScans are required; env.revealer and env.clock may be null.
    explicit VolumesView(const ScreenEnvironment& env, QWidget* parent = nullptr);
    ~VolumesView() override;

    VolumeCard* card(const QString& id) const;
    QWidget* noneText() const { return none_; }

protected:
    void refresh() override;
    void showEvent(QShowEvent* event) override;

private:
    ScreenEnvironment env_;
    QWidget* none_ = nullptr;
    QWidget* cards_ = nullptr;
    std::unique_ptr<KeyedRows<QString, VolumeCard>> rows_;
    bool awaitingRefresh_ = false;
    quint64 refreshSeen_ = 0;
};

// One volume's card (exposed for tests).
class VolumeCard : public ScreenBox {
    Q_OBJECT
public:
    VolumeCard(VolumeScanController& scans, FileRevealing* revealer, QWidget* parent);
    void fill(const VolumeInfo& volume, const QDateTime& now);

    QPushButton* scanButton() const { return scan_; }
    QPushButton* duplicatesButton() const { return duplicates_; }
    QPushButton* cancelButton() const { return cancel_; }
    QWidget* accessRow() const { return accessRow_; }
    QWidget* largestSection() const { return largest_; }
    DSText* progressText() const { return progress_; }
    int largestRowCount() const;

private:
    VolumeScanController& scans_;
    FileRevealing* revealer_;
    VolumeInfo volume_;
    DSText* name_;
    DSText* path_;
    QWidget* badges_;
    DSText* capacity_;
    QWidget* bar_;
    QWidget* scanningRow_;
    DSText* progress_;
    QPushButton* cancel_;
    QWidget* idleRow_;
    QPushButton* scan_;
    QPushButton* duplicates_;
    QWidget* dupSpinner_;
    DSText* scannedAt_;
    QWidget* accessRow_;
    DSText* access_;
    QWidget* largest_;
    QWidget* largestList_;
    DSText* nothingBig_;
    std::unique_ptr<KeyedRows<QString, QWidget>> items_;
    QWidget* dupRow_;
    DSText* dupSummary_;
    DSText* dupError_;
};

}  // namespace tc
