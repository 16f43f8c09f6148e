#pragma once

// The custom profile editor sheet: name, description, five expectations on sliders, ignored folders and expected
// processes (with their pickers), reset to defaults, cancel and save. It works on a copy of the stored profile
// and writes only through the profile manager: on Save, and at once when a reset is confirmed. Nothing outside
// the editor changes what is typed: publications of the manager or the dashboard leave the fields alone.

#include "ui/screens/common/screen_environment.h"
#include "ui/screens/profiles/profile_pickers.h"
#include "ui/screens/profiles/profiles_model.h"

#include <QDialog>
#include <QMessageBox>
#include <QPointer>

#include <array>

class QLineEdit;
class QSlider;

namespace tc {

class ChipFlow;
class DSText;
class ScreenBox;

class CustomProfileEditor : public QDialog {
    Q_OBJECT
public:
    CustomProfileEditor(QString editingId, ScreenEnvironment env, QWidget* parent = nullptr);

    const QString& editingId() const { return editingId_; }
    const profiles::EditorFields& fields() const { return fields_; }

    // The actions of the form's buttons.
    void save();
    void cancel();
    void requestReset();
    void resetToDefaults();
    void openFolderPicker();
    void openProcessPicker();
    void removeIgnoredFolder(const QString& text);
    void removeExpectedProcess(const QString& text);

    // Widgets, for tests and screenshots.
    QLineEdit* nameField() const { return name_; }
    QLineEdit* descriptionField() const { return description_; }
    QSlider* slider(int index) const { return sliders_[std::size_t(index)]; }
    DSText* badge(int index) const { return badges_[std::size_t(index)]; }
    ChipFlow* folderChips() const { return folderChips_; }
    ChipFlow* processChips() const { return processChips_; }
    DSText* errorText() const { return error_; }
    QMessageBox* resetAlert() const { return alert_; }
    FolderPickerView* folderPicker() const { return folderPicker_; }
    ProcessPickerView* processPicker() const { return processPicker_; }

private:
    void buildForm();
    void showFields();
    void showLists();
    void setSliderValue(int index);
    void setFieldFromSlider(int index, int value);

    QString editingId_;
    ScreenEnvironment env_;
    profiles::EditorFields fields_;
    QLineEdit* name_ = nullptr;
    QLineEdit* description_ = nullptr;
    std::array<QSlider*, 5> sliders_{};
    std::array<DSText*, 5> badges_{};
    ChipFlow* folderChips_ = nullptr;
    ChipFlow* processChips_ = nullptr;
    DSText* folderCount_ = nullptr;
    DSText* processCount_ = nullptr;
    DSText* folderEmpty_ = nullptr;
    DSText* processEmpty_ = nullptr;
    DSText* error_ = nullptr;
    bool settingSliders_ = false;
    QPointer<QMessageBox> alert_;
    QPointer<FolderPickerView> folderPicker_;
    QPointer<ProcessPickerView> processPicker_;
};

}  // namespace tc
