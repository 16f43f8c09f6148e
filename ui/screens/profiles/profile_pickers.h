#pragma once

// The two pickers of the custom profile editor, each a window-modal sheet that edits one of the editor's lists
// in place: the folder picker (five categories of well-known folder names, chosen names as chips, a folder
// dialog) and the process picker (running and installed applications with a search, chips, an application
// dialog). The application lists are read off the main thread; a picker closed meanwhile drops them.

#include "ui/screens/profiles/profiles_model.h"

#include <QDialog>
#include <QFileDialog>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>

class QGridLayout;
class QLineEdit;
class QVBoxLayout;

namespace tc {

class AppIconCache;
class ChipFlow;
class DSText;
class ScreenBox;
class Workspace;

using ListGetter = std::function<QStringList()>;
using ListSetter = std::function<void(const QStringList&)>;

// One clickable name of a grid: circle (or checkmark), optional icon, name.
class ToggleRow : public QWidget {
    Q_OBJECT
public:
    ToggleRow(const QString& name, bool isSelected, std::function<void()> onToggle, QWidget* icon, bool successTint,
              QWidget* parent = nullptr);
    QString name() const { return name_; }
    void click();

private:
    QString name_;
    ScreenBox* box_;
};
using FolderToggleRow = ToggleRow;
using AppToggleRow = ToggleRow;

class FolderPickerView : public QDialog {
    Q_OBJECT
public:
    FolderPickerView(ListGetter get, ListSetter set, QWidget* parent = nullptr);

    void toggleFolder(const QString& name);
    void openFolderPanel();
    // Adds the last path component of each chosen folder (the folder dialog's answer).
    void addChosenFolders(const QStringList& paths);

    // For tests: the rows of each category grid (category key -> names), the selected box.
    std::map<QString, QStringList> visibleRows() const;
    ToggleRow* rowFor(const QString& name) const;
    QWidget* selectedBox() const { return selectedBox_; }
    ChipFlow* chips() const { return chips_; }
    QFileDialog* folderDialog() const { return dialog_; }

private:
    void rebuild();

    ListGetter get_;
    ListSetter set_;
    QWidget* selectedBox_ = nullptr;
    DSText* selectedCount_ = nullptr;
    ChipFlow* chips_ = nullptr;
    std::vector<QWidget*> sections_;
    std::vector<QGridLayout*> grids_;
    std::vector<std::vector<ToggleRow*>> rows_;
    QPointer<QFileDialog> dialog_;
};

class ProcessPickerView : public QDialog {
    Q_OBJECT
public:
    ProcessPickerView(ListGetter get, ListSetter set, const Workspace* workspace, QWidget* parent = nullptr);

    // Reads the running applications, then the installed ones, off the main thread.
    void load();
    // The lists as they arrived (tests and screenshots may set them directly).
    void setRunningApps(std::vector<profiles::PickerApp> apps);
    void setInstalledApps(std::vector<profiles::PickerApp> apps);
    void setSearchText(const QString& text);

    void toggleProcess(const QString& name);
    bool isProcessSelected(const QString& name) const;
    void openAppPanel();
    // Adds the names of the chosen desktop entries (read off the main thread).
    void addChosenEntries(const QStringList& paths);

    QStringList runningRows() const;
    QStringList installedRows() const;
    ToggleRow* rowFor(const QString& name) const;
    QWidget* selectedBox() const { return selectedBox_; }
    ChipFlow* chips() const { return chips_; }
    QLineEdit* searchField() const { return search_; }
    QWidget* runningSection() const { return runningSection_; }
    QWidget* installedSection() const { return installedSection_; }
    QFileDialog* appDialog() const { return dialog_; }

private:
    void rebuild();
    void fillGrid(QGridLayout* grid, std::vector<ToggleRow*>& rows, const std::vector<profiles::PickerApp>& apps);

    ListGetter get_;
    ListSetter set_;
    const Workspace* workspace_;
    AppIconCache* icons_;
    std::vector<profiles::PickerApp> running_;
    std::vector<profiles::PickerApp> installed_;
    QString searchText_;
    QLineEdit* search_ = nullptr;
    QWidget* selectedBox_ = nullptr;
    DSText* selectedCount_ = nullptr;
    ChipFlow* chips_ = nullptr;
    QWidget* runningSection_ = nullptr;
    DSText* runningCount_ = nullptr;
    QGridLayout* runningGrid_ = nullptr;
    std::vector<ToggleRow*> runningRows_;
    QWidget* installedSection_ = nullptr;
    DSText* installedCount_ = nullptr;
    QGridLayout* installedGrid_ = nullptr;
    std::vector<ToggleRow*> installedRows_;
    QPointer<QFileDialog> dialog_;
};

}  // namespace tc
