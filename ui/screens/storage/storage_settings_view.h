#pragma once

// The storage settings sheet (550 x 600, window-modal): auto scan on launch, custom sources (enable, delete,
// add through the add-custom-source sheet), the workflow catalogue with detection and per-source path overrides,
// and data management (scan history, cached snapshot, reset all). The header stays in place while the sections
// scroll. Registry and persistence calls run on a worker in call order, each write followed by the reload;
// detection and the source rows' existence tests run on a pool thread when the sheet opens and after each
// override change, and the rows draw the last result.

#include "core/permissions/permission_platform.h"
#include "ui/screens/common/screen_environment.h"
#include "ui/screens/common/screen_frame.h"
#include "ui/screens/storage/storage_settings_model.h"
#include "ui/screens/storage/storage_settings_services.h"

#include <QDialog>
#include <QPointer>

#include <memory>
#include <set>

class QComboBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace tc {

class DSButton;
class DSSwitch;
class DSSymbol;
class DSText;
class HeightSlide;

// A section's title line: the symbol (12, secondary) and the title (body semibold, primary), 8 apart.
QWidget* storageSettingsSectionHeader(const QString& icon, const QString& title, QWidget* parent);

class CustomSourceRowView : public QWidget {
    Q_OBJECT
public:
    CustomSourceRowView(const CustomSource& source, QString home, QWidget* parent = nullptr);
    // A newer copy of the same record; the switch keeps the row's own state.
    void fill(const CustomSource& source, bool showDivider);
    bool isEnabled() const { return enabled_; }
    DSSwitch* toggle() const { return switch_; }
    QWidget* deleteButton() const { return delete_; }
    bool showsDivider() const;
    DSText* nameLabel() const { return name_; }

    std::function<void(bool)> onToggle;
    std::function<void()> onDelete;

private:
    void switchChanged(bool on);
    QString home_;
    bool enabled_;
    DSSwitch* switch_ = nullptr;
    DSText* name_ = nullptr;
    DSText* group_ = nullptr;
    DSText* path_ = nullptr;
    ScreenBox* delete_ = nullptr;
    QWidget* divider_ = nullptr;
};

class SourcePathRowView : public ScreenBox {
    Q_OBJECT
public:
    SourcePathRowView(const WorkflowSourceDefinition& source, QString home, QWidget* parent = nullptr);
    // `info` none: the existence test has not answered yet (no not-found pill).
    void fill(const std::optional<storage::SourcePathInfo>& info, bool showDivider);
    const std::optional<storage::SourcePathInfo>& info() const { return info_; }
    QWidget* overriddenPill() const { return overridden_; }
    QWidget* notFoundPill() const { return notFound_; }
    ScreenBox* resetButton() const { return reset_; }
    ScreenBox* changeButton() const { return change_; }
    DSText* defaultPathLabel() const { return defaultPath_; }
    DSText* currentPathLabel() const { return currentPath_; }

    std::function<void()> onChange;
    std::function<void()> onReset;

private:
    WorkflowSourceDefinition source_;
    QString home_;
    std::optional<storage::SourcePathInfo> info_;
    QWidget* overridden_ = nullptr;
    QWidget* notFound_ = nullptr;
    ScreenBox* reset_ = nullptr;
    ScreenBox* change_ = nullptr;
    QWidget* overrideLines_ = nullptr;
    DSText* defaultPath_ = nullptr;
    DSText* currentPath_ = nullptr;
    DSText* plainPath_ = nullptr;
    QWidget* divider_ = nullptr;
};

class WorkflowOverrideRowView : public QWidget {
    Q_OBJECT
public:
    WorkflowOverrideRowView(const storage::WorkflowWithStatus& entry, QString home, QWidget* parent = nullptr);
    void fill(const storage::WorkflowWithStatus& entry, const storage::Overrides& overrides,
              const std::map<QString, storage::SourcePathInfo>& infos, bool isExpanded, bool showDivider,
              bool animated = false);
    ScreenBox* header() const { return header_; }
    QWidget* sourceList() const { return sourceList_; }
    HeightSlide* sourceListSlide() const { return slide_; }
    SourcePathRowView* sourceRow(const QString& sourceId) const { return sourceRows_->widget(sourceId); }
    bool isExpanded() const { return expanded_; }
    QWidget* overridePill() const { return overridePill_; }

    std::function<void()> onToggle;
    std::function<void(const WorkflowSourceDefinition&)> onChange;
    std::function<void(const QString& sourceId)> onReset;

private:
    QString home_;
    bool expanded_ = false;
    HeightSlide* slide_ = nullptr;
    ScreenBox* header_ = nullptr;
    DSSymbol* chevron_ = nullptr;
    ScreenBox* dot_ = nullptr;
    DSSymbol* icon_ = nullptr;
    DSText* name_ = nullptr;
    ScreenBox* statusPill_ = nullptr;
    DSText* statusText_ = nullptr;
    ScreenBox* overridePill_ = nullptr;
    DSText* overrideText_ = nullptr;
    DSText* count_ = nullptr;
    ScreenBox* sourceList_ = nullptr;
    std::unique_ptr<KeyedRows<QString, SourcePathRowView>> sourceRows_;
    QWidget* divider_ = nullptr;
};

class DomainGroupView : public QWidget {
    Q_OBJECT
public:
    explicit DomainGroupView(QWidget* parent = nullptr);
    DSText* title() const { return title_; }
    DSText* counts() const { return counts_; }
    KeyedRows<QString, WorkflowOverrideRowView>& rows() { return *rows_; }

private:
    DSText* title_ = nullptr;
    DSText* counts_ = nullptr;
    std::unique_ptr<KeyedRows<QString, WorkflowOverrideRowView>> rows_;
};

// The add-custom-source sheet (450 x 400): name, path (typed or chosen), group (picker of the stored groups or
// a new one), notes; Add hands one record to `onAdd` and closes.
class AddCustomSourceSheet : public QDialog {
    Q_OBJECT
public:
    // `groupNames` asks for the stored group names and answers on the main thread.
    AddCustomSourceSheet(QString home, FolderPicker* picker,
                         std::function<void(std::function<void(QStringList)>)> groupNames, QWidget* parent = nullptr);

    const storage::AddSourceForm& form() const { return form_; }
    const QStringList& groupNames() const { return groupNames_; }
    QLineEdit* nameField() const { return name_; }
    QLineEdit* pathField() const { return path_; }
    QLineEdit* groupField() const { return group_; }
    QComboBox* groupPicker() const { return picker_; }
    QLineEdit* notesField() const { return notes_; }
    QPushButton* addButton() const { return add_; }
    QPushButton* groupModeButton() const { return mode_; }
    QPushButton* browseButton() const { return browse_; }

    void browseFolder();
    void addSource();

    std::function<void(CustomSource)> onAdd;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void reloadGroups(std::function<void()> then);
    void drawGroup();
    void drawAdd();

    QString home_;
    FolderPicker* folderPicker_;
    std::unique_ptr<FolderPicker> ownPicker_;
    std::function<void(std::function<void(QStringList)>)> loadGroups_;
    storage::AddSourceForm form_;
    QStringList groupNames_;
    bool added_ = false;
    QLineEdit* name_ = nullptr;
    QLineEdit* path_ = nullptr;
    QLineEdit* group_ = nullptr;
    QComboBox* picker_ = nullptr;
    QPushButton* mode_ = nullptr;
    QLineEdit* notes_ = nullptr;
    QPushButton* browse_ = nullptr;
    QPushButton* add_ = nullptr;
};

class StorageSettingsView : public QDialog {
    Q_OBJECT
public:
    StorageSettingsView(ScreenEnvironment env, StorageSettingsServices services, QWidget* parent = nullptr);
    ~StorageSettingsView() override;

    // ---- State ----
    bool autoScanOnLaunch() const { return autoScan_; }
    const std::vector<CustomSource>& customSources() const { return customSources_; }
    const storage::Overrides& sourceOverrides() const { return overrides_; }
    const std::set<QString>& expandedWorkflows() const { return expanded_; }
    qint64 historyCount() const { return historyCount_; }
    const std::vector<storage::DomainGroup>& workflowsByDomain() const { return groups_; }
    // True while a worker or detection answer is outstanding.
    bool isBusy() const { return pendingWork_ > 0 || detectionPending_; }

    // ---- Actions ----
    void setAutoScanOnLaunch(bool on);
    void loadData();
    void toggleCustomSource(const CustomSource& source, bool enabled);
    void deleteCustomSource(const CustomSource& source);
    void addCustomSource(const CustomSource& source);
    void showAddCustomSource();
    void resetAllOverrides();
    void setSourceOverride(const QString& sourceId, const QString& path);
    void resetSourceOverride(const QString& sourceId);
    void chooseLocation(const WorkflowSourceDefinition& source);
    void toggleExpansion(const QString& workflowId);
    void clearScanHistory();
    void clearCachedSnapshot();
    void resetAll();

    // ---- Widgets (tests) ----
    DSSwitch* autoScanSwitch() const { return autoScanSwitch_; }
    CustomSourceRowView* customSourceRow(const QString& id) const { return customRows_->widget(id); }
    QWidget* customSourcesEmptyState() const { return customEmpty_; }
    ScreenBox* addButton() const { return addButton_; }
    AddCustomSourceSheet* addSheet() const { return addSheet_; }
    ScreenBox* resetOverridesButton() const { return resetOverrides_; }
    DSText* detectedOfLabel() const { return detectedOf_; }
    WorkflowOverrideRowView* workflowRow(const QString& workflowId) const;
    DSText* historyStatus() const { return historyStatus_; }
    DSText* snapshotStatus() const { return snapshotStatus_; }
    ScreenBox* clearHistoryButton() const { return clearHistory_; }
    ScreenBox* clearSnapshotButton() const { return clearSnapshot_; }
    ScreenBox* resetAllButton() const { return resetAll_; }
    ScreenBox* closeButton() const { return close_; }
    QScrollArea* scrollArea() const { return scroll_; }

signals:
    // A reload or a detection was drawn.
    void drawn();
    // A reload of the registry and history was applied.
    void reloaded();

private:
    struct Loaded {
        std::vector<CustomSource> customSources;
        storage::Overrides overrides;
        qint64 historyCount = 0;
    };
    // Runs `write` on the worker, then the reload; `after` runs on the main thread once drawn.
    void writeThenLoad(std::function<void()> write, bool overridesChanged, std::function<void()> after = {});
    void applyLoaded(Loaded loaded, bool overridesChanged);
    void detect();
    void drawCustomSources();
    void drawCatalogue();
    void drawData();
    QWidget* makeAutoScan();
    QWidget* makeCustomSources();
    QWidget* makeCatalogue();
    QWidget* makeData();

    ScreenEnvironment env_;
    StorageSettingsServices services_;
    std::unique_ptr<FolderPicker> ownPicker_;
    std::unique_ptr<StorageSettingsWorker> worker_;

    bool autoScan_ = true;
    std::vector<CustomSource> customSources_;
    storage::Overrides overrides_;
    std::set<QString> expanded_;
    bool animateExpansion_ = false;
    qint64 historyCount_ = 0;
    std::vector<storage::DomainGroup> groups_;
    std::map<QString, storage::SourcePathInfo> pathInfos_;
    int detectionGeneration_ = 0;
    bool detectionPending_ = false;
    int pendingWork_ = 0;

    DSSwitch* autoScanSwitch_ = nullptr;
    ScreenBox* addButton_ = nullptr;
    QWidget* customEmpty_ = nullptr;
    QWidget* customList_ = nullptr;
    std::unique_ptr<KeyedRows<QString, CustomSourceRowView>> customRows_;
    QPointer<AddCustomSourceSheet> addSheet_;
    DSText* detectedOf_ = nullptr;
    DSText* bullet_ = nullptr;
    ScreenBox* resetOverrides_ = nullptr;
    std::unique_ptr<KeyedRows<int, DomainGroupView>> groupViews_;
    DSText* historyStatus_ = nullptr;
    DSText* snapshotStatus_ = nullptr;
    ScreenBox* clearHistory_ = nullptr;
    ScreenBox* clearSnapshot_ = nullptr;
    ScreenBox* resetAll_ = nullptr;
    ScreenBox* close_ = nullptr;
    QScrollArea* scroll_ = nullptr;
};

}  // namespace tc
