#include "app/ui/fda_prompts.h"

#include "app/shell/relaunch.h"
#include "core/l10n.h"
#include "core/logger.h"
#include "core/permissions/permissions_manager.h"

#include <QMessageBox>
#include <QPushButton>

namespace tc {

FullDiskAccessPrompts::FullDiskAccessPrompts(PermissionsManager& manager, Clock& clock,
                                             std::function<QWidget*()> window, Actions actions, QObject* parent)
    : QObject(parent), manager_(manager), clock_(clock), window_(std::move(window)), actions_(std::move(actions))
{
    connect(&manager, &PermissionsManager::showFullDiskAccessPromptChanged, this,
            &FullDiskAccessPrompts::syncAccessAlert, Qt::QueuedConnection);
    connect(&manager, &PermissionsManager::fullDiskAccessReasonChanged, this, &FullDiskAccessPrompts::syncAccessAlert,
            Qt::QueuedConnection);
    connect(&manager, &PermissionsManager::showRestartForFDAPromptChanged, this,
            &FullDiskAccessPrompts::syncRestartAlert, Qt::QueuedConnection);
    QMetaObject::invokeMethod(
        this,
        [this] {
            syncAccessAlert();
            syncRestartAlert();
        },
        Qt::QueuedConnection);
}

void FullDiskAccessPrompts::syncAccessAlert()
{
    const QString message =
        L10n::format(QStringLiteral("permissions.fda.message"), {L10n::arg(manager_.fullDiskAccessReason())});
    if (!manager_.showFullDiskAccessPrompt()) {
        if (accessAlert_) accessAlert_->close();
        return;
    }
    if (accessAlert_) {
        accessAlert_->setText(message);
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Information, L10n::string(QStringLiteral("permissions.fda.title")),
                                message, QMessageBox::NoButton, window_ ? window_() : nullptr);
    box->setObjectName(QStringLiteral("fullDiskAccessAlert"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* open = box->addButton(L10n::string(QStringLiteral("action.openSettings")), QMessageBox::AcceptRole);
    QPushButton* notNow = box->addButton(L10n::string(QStringLiteral("common.notNow")), QMessageBox::RejectRole);
    box->setDefaultButton(open);
    box->setEscapeButton(notNow);
    PermissionsManager* manager = &manager_;
    // Any way of closing the alert other than the open-settings button counts as "not now".
    connect(box, &QMessageBox::finished, this, [box, open, manager] {
        if (box->clickedButton() == open)
            manager->openSettingsFromPrompt();
        else if (manager->showFullDiskAccessPrompt())
            manager->dismissFullDiskAccessPrompt();
    });
    accessAlert_ = box;
    box->open();
}

void FullDiskAccessPrompts::syncRestartAlert()
{
    if (!manager_.showRestartForFDAPrompt()) {
        if (restartAlert_) restartAlert_->close();
        return;
    }
    if (restartAlert_) return;
    auto* box = new QMessageBox(QMessageBox::Information, L10n::string(QStringLiteral("permissions.fda.restartTitle")),
                                L10n::string(QStringLiteral("permissions.fda.restartMessage")), QMessageBox::NoButton,
                                window_ ? window_() : nullptr);
    box->setObjectName(QStringLiteral("restartForFullDiskAccessAlert"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* restart = box->addButton(L10n::string(QStringLiteral("common.restartNow")), QMessageBox::AcceptRole);
    QPushButton* later = box->addButton(L10n::string(QStringLiteral("common.later")), QMessageBox::RejectRole);
    box->setDefaultButton(restart);
    box->setEscapeButton(later);
    PermissionsManager* manager = &manager_;
    connect(box, &QMessageBox::finished, this, [this, box, restart, manager] {
        const bool restartChosen = box->clickedButton() == restart;
        manager->dismissRestartHint();
        if (restartChosen) restartNow();
    });
    restartAlert_ = box;
    box->open();
}

void FullDiskAccessPrompts::restartNow()
{
    if (relaunchThenQuit(actions_.startNewInstance, clock_, actions_.quit)) return;
    TesmirLogger::shared().error(LogCategory::app, QStringLiteral("Relaunch failed"));
    auto* box = new QMessageBox(QMessageBox::Warning, L10n::string(QStringLiteral("shell.relaunch.failedTitle")),
                                L10n::string(QStringLiteral("shell.relaunch.failedMessage")), QMessageBox::Ok,
                                window_ ? window_() : nullptr);
    box->setObjectName(QStringLiteral("relaunchFailedAlert"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    errorAlert_ = box;
    box->open();
}

}  // namespace tc
