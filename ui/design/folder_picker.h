#pragma once

// The folder picker of the permissions service as a dialog: opened window-modal without a nested event
// loop, answering once through the completion (the chosen folder, or none on cancel or when the dialog
// goes away unanswered).

#include "core/permissions/permission_platform.h"

#include <QPointer>

#include <functional>

class QFileDialog;
class QWidget;

namespace tc {

class DialogFolderPicker final : public FolderPicker {
public:
    // `window` gives the window the dialog opens over (may answer null); called at each pick.
    explicit DialogFolderPicker(std::function<QWidget*()> window = {});
    ~DialogFolderPicker() override;

    void pickFolder(const Request& request, std::function<void(std::optional<QString>)> completion) override;

    // The dialog open now, or null (tests).
    QFileDialog* openDialog() const { return dialog_; }

private:
    std::function<QWidget*()> window_;
    QPointer<QFileDialog> dialog_;
};

}  // namespace tc
