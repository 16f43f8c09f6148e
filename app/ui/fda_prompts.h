#pragma once

// The file-access alert of the main interface, shown from the permissions manager's published fields. Linux has no
// settings page that grants access to the user's files: the alert says why access is needed and what to do (make
// the home folder readable to the user), and offers "Check Again" (probes again; the alert goes once access is
// there) and "Not Now".

#include <QMessageBox>
#include <QObject>
#include <QPointer>

#include <functional>

namespace tc {

class PermissionsManager;

class FullDiskAccessPrompts : public QObject {
    Q_OBJECT
public:
    // `window` answers the widget the alert belongs to (none: free-standing). Shows the alert when it is already
    // asked for on the next turn of the main thread.
    FullDiskAccessPrompts(PermissionsManager& manager, std::function<QWidget*()> window, QObject* parent = nullptr);

    QMessageBox* accessAlert() const { return accessAlert_; }

private:
    void syncAccessAlert();

    PermissionsManager& manager_;
    std::function<QWidget*()> window_;
    QPointer<QMessageBox> accessAlert_;
};

}  // namespace tc
