#pragma once

// The rows of the storage overview: a cleanable group with its item rows, a quick-action chip, a detected
// workflow with its source rows, guidance and approved commands. Rows are made once per key and filled in
// place; their own state (expanded, hovered, subfolders, running command) lives as long as the row.

#include "cleanup/commands/approved_command.h"
#include "cleanup/model/quick_win.h"
#include "ui/screens/common/screen_frame.h"
#include "ui/screens/storage/storage_model.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QMessageBox;

namespace tc {

class DSButton;
class DSSafetyBadge;
class DSSpinner;
class DSSymbol;
class DSText;
class HeightSlide;

// Workflow and cleanable rows open and close over 0.2 s.
inline constexpr int kRowExpandMs = 200;

// One cleanable item: folder icon, name (reveals), owner, size, reveal and trash buttons.
class CleanableItemRowView : public ScreenBox {
    Q_OBJECT
public:
    CleanableItemRowView(std::function<void(const QString&)> reveal, QWidget* parent = nullptr);
    void fill(const CleanableItem& item, std::function<void()> onDelete);
    ScreenBox* nameButton() const { return nameButton_; }
    ScreenBox* revealButton() const { return revealButton_; }
    ScreenBox* trashButton() const { return trashButton_; }

private:
    std::function<void(const QString&)> reveal_;
    CleanableItem item_;
    ScreenBox* nameButton_;
    DSText* name_;
    DSText* app_;
    DSText* size_;
    ScreenBox* revealButton_;
    ScreenBox* trashButton_;
};

// One cleanable group: a header line (click toggles, trash icon cleans) and, expanded, its item rows.
class CleanableGroupRowView : public QWidget {
    Q_OBJECT
public:
    CleanableGroupRowView(std::function<void(const QString&)> reveal, QWidget* parent = nullptr);
    void fill(const CleanableGroup& group, std::function<void()> onClean,
              std::function<void(const CleanableItem&)> onDeleteItem);
    bool isExpanded() const { return expanded_; }
    // Opens or closes the item list, sliding over 0.2 s.
    void toggle();
    HeightSlide* itemsSlide() const { return slide_; }
    ScreenBox* header() const { return header_; }
    ScreenBox* trashButton() const { return trash_; }
    const std::vector<CleanableItemRowView*>& itemRows() const { return items_->widgets(); }

private:
    std::function<void(const QString&)> reveal_;
    CleanableGroup group_;
    std::function<void()> onClean_;
    std::function<void(const CleanableItem&)> onDeleteItem_;
    bool expanded_ = false;
    ScreenBox* header_;
    DSSymbol* icon_;
    DSText* name_;
    QWidget* badgeHolder_;
    DSSafetyBadge* badge_ = nullptr;
    DSText* detail_;
    DSText* count_;
    DSText* size_;
    ScreenBox* trash_;
    DSSymbol* chevron_;
    QWidget* list_;
    HeightSlide* slide_ = nullptr;
    std::unique_ptr<KeyedRows<QUuid, CleanableItemRowView>> items_;
};

// A capsule button for one quick action.
class QuickActionChipView : public ScreenBox {
    Q_OBJECT
public:
    explicit QuickActionChipView(QWidget* parent = nullptr);
    void fill(const storage::QuickAction& action, std::function<void()> onTap);
    bool isPrimaryStyle() const { return primary_; }

private:
    bool primary_ = false;
    DSSymbol* icon_;
    DSText* title_;
};

// One approved command: name, description, Run / spinner / result badge, copy, command line.
class ApprovedCommandRowView : public ScreenBox {
    Q_OBJECT
public:
    explicit ApprovedCommandRowView(QWidget* parent = nullptr);
    void fill(const ApprovedCommand& command, bool isRunning, const std::optional<CommandResult>& lastResult,
              std::function<void()> onRun);
    CommandRowState state() const;
    ScreenBox* runButton() const { return run_; }
    ScreenBox* copyButton() const { return copy_; }
    QMessageBox* confirmation() const { return confirmation_; }

private:
    void pressRun();

    ApprovedCommand command_;
    std::function<void()> onRun_;
    bool running_ = false;
    bool hasResult_ = false;
    DSText* name_;
    DSText* description_;
    ScreenBox* run_;
    QWidget* runningBox_;
    ScreenBox* result_;
    DSSymbol* resultIcon_;
    DSText* resultText_;
    ScreenBox* copy_;
    DSText* line_;
    QPointer<QMessageBox> confirmation_;
};

// What a workflow row needs of its screen.
struct WorkflowRowServices {
    QString home;
    std::function<void(const QString&)> reveal;
    std::function<void(const QString& path, std::function<void(std::vector<Subfolder>)> done)> measureSubfolders;
    std::function<void(const ApprovedCommand&, std::function<void(CommandResult)> done)> runCommand;
    std::function<void(const QString& path)> cleanDerivedData;
};

class WorkflowSourceRowView;

// One detected workflow: a header line that asks the screen to toggle it and, expanded, its status panel,
// source rows, guidance, the Derived Data block and the approved commands.
class DetectedWorkflowRowView : public QWidget {
    Q_OBJECT
public:
    DetectedWorkflowRowView(WorkflowRowServices services, QWidget* parent = nullptr);
    struct Inputs {
        DetectedWorkflow workflow;
        TimePeriod period = TimePeriod::sevenDays;
        bool isExpanded = false;
        bool isMostRelevant = false;
        bool isRefining = false;
        bool showDivider = false;
    };
    // `animated`: the detail slides open or closed over 0.2 s (the user toggled a row), else at once.
    void fill(const Inputs& inputs, std::function<void()> onTap, bool animated = false);
    HeightSlide* detailSlide() const { return slide_; }
    ScreenBox* header() const { return header_; }
    const Inputs& inputs() const { return in_; }
    const WorkflowCommandState& commandState() const { return commands_; }
    ApprovedCommandRowView* commandRow(const QString& id) const { return commandRows_->widget(id); }
    WorkflowSourceRowView* sourceRow(const QString& id) const { return sources_->widget(id); }
    DSButton* derivedDataButton() const { return derivedButton_; }
    QWidget* derivedDataBlock() const { return derivedBlock_; }

private:
    void fillDetail();
    void runCommand(const ApprovedCommand& command);

    WorkflowRowServices services_;
    Inputs in_;
    std::function<void()> onTap_;
    WorkflowCommandState commands_;
    HeightSlide* slide_ = nullptr;
    ScreenBox* header_;
    QWidget* accent_;
    DSSymbol* icon_;
    DSText* name_;
    ScreenBox* focusBadge_;
    ScreenBox* refiningBadge_;
    DSText* explanation_;
    QWidget* changeCell_;
    ScreenBox* statusBadge_;
    DSSymbol* statusBadgeIcon_;
    DSText* statusBadgeText_;
    DSText* delta_;
    DSText* total_;
    DSSymbol* chevron_;
    QWidget* detail_;
    DSSymbol* statusIcon_;
    DSText* statusText_;
    QWidget* baselineLine_;
    DSText* baseline_;
    std::unique_ptr<KeyedRows<QString, WorkflowSourceRowView>> sources_;
    QWidget* guidance_;
    QVBoxLayout* guidanceLines_;
    QWidget* guidanceBody_ = nullptr;
    QStringList shownGuidance_;
    QWidget* derivedBlock_;
    DSButton* derivedButton_ = nullptr;
    DSText* derivedSavings_;
    QString derivedPath_;
    QWidget* commandsSection_;
    std::unique_ptr<KeyedRows<QString, ApprovedCommandRowView>> commandRows_;
    QWidget* divider_;
    QHBoxLayout* headerLayout_;
};

// One source folder of an expanded workflow.
class WorkflowSourceRowView : public QWidget {
    Q_OBJECT
public:
    WorkflowSourceRowView(const WorkflowRowServices* services, QWidget* parent = nullptr);
    void fill(const DetectedWorkflowSource& source, TimePeriod period);
    const SubfolderListState& subfolders() const { return list_; }
    // Why the folder is never offered for cleaning; empty when it may be.
    QString userPlaceText() const;
    ScreenBox* line() const { return line_; }
    ScreenBox* subfolderToggle() const { return toggle_; }
    void toggleSubfolders();

private:
    void showList();

    const WorkflowRowServices* services_;
    DetectedWorkflowSource source_;
    SubfolderListState list_;
    ScreenBox* line_;
    DSText* name_;
    ScreenBox* fasterBadge_;
    DSText* change_;
    DSText* size_;
    DSText* explanation_;
    DSText* baseline_;
    DSText* userPlace_;
    DSText* path_;
    ScreenBox* toggle_;
    DSSymbol* toggleChevron_;
    DSText* toggleText_;
    DSSpinner* spinner_;
    QWidget* listBox_;
    QVBoxLayout* listLayout_;
};

}  // namespace tc
