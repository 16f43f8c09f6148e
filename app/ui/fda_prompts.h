#pragma once

// The two Full Disk Access alerts of the main interface, shown from the permissions manager's published
// fields: the access prompt (open the settings / not now) and the restart hint (restart now / later).
// Restarting starts a new instance and quits 0.3 s later only when it started; otherwise an error alert
// says so and the application keeps running.

#include <QMessageBox>
#include <QObject>
#include <QPointer>

#include <functional>

namespace tc {

class Clock;
class PermissionsManager;

class FullDiskAccessPrompts : public QObject {
    Q_OBJECT
public:
    struct Actions {
        // Starts the new instance; answers whether it started.
        std::function<bool()> startNewInstance;
        // The ordinary quit request.
        std::function<void()> quit;
    };

    // `window` answers the widget the alerts belong to (none: free-standing). Shows the alerts that are
    // already asked for on the next turn of the main thread.
    FullDiskAccessPrompts(PermissionsManager& manager, Clock& clock, std::function<QWidget*()> window, Actions actions,
                          QObject* parent = nullptr);

    QMessageBox* accessAlert() const { return accessAlert_; }
    QMessageBox* restartAlert() const { return restartAlert_; }
    QMessageBox* errorAlert() const { return errorAlert_; }

    // The restart hint's "restart now" (also for tests).
    void restartNow();

private:
    void syncAccessAlert();
    void syncRestartAlert();

    PermissionsManager& manager_;
    Clock& clock_;
    std::function<QWidget*()> window_;
    Actions actions_;
    QPointer<QMessageBox> accessAlert_;
    QPointer<QMessageBox> restartAlert_;
    QPointer<QMessageBox> errorAlert_;
};

}  // namespace tc
