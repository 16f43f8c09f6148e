#include "app/ui/fda_prompts.h"

#include "core/l10n.h"
#include "core/permissions/permissions_manager.h"
#include "ui/design/confirmation.h"

#include <QMessageBox>
#include <QPushButton>

namespace tc {

FullDiskAccessPrompts::FullDiskAccessPrompts(PermissionsManager& manager, std::function<QWidget*()> window,
                                             QObject* parent)
    : QObject(parent), manager_(manager), window_(std::move(window))
{
    connect(&manager, &PermissionsManager::showFullDiskAccessPromptChanged, this,
            &FullDiskAccessPrompts::syncAccessAlert, Qt::QueuedConnection);
    connect(&manager, &PermissionsManager::fullDiskAccessReasonChanged, this, &FullDiskAccessPrompts::syncAccessAlert,
            Qt::QueuedConnection);
    QMetaObject::invokeMethod(
        this, [this] { syncAccessAlert(); }, Qt::QueuedConnection);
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
    box->setInformativeText(L10n::string(QStringLiteral("permissions.fda.whatToDo")));
    QPushButton* check =
        box->addButton(L10n::string(QStringLiteral("permissions.fda.checkAgain")), QMessageBox::AcceptRole);
    check->setObjectName(QStringLiteral("checkAgain"));
    QPushButton* notNow = box->addButton(L10n::string(QStringLiteral("common.notNow")), QMessageBox::RejectRole);
    notNow->setObjectName(QStringLiteral("notNow"));
    box->setDefaultButton(check);
    box->setEscapeButton(notNow);
    PermissionsManager* manager = &manager_;
    // "Check Again" probes again: with access the prompt goes; without it the alert opens again on the next turn,
    // still saying what to do. Any other way of closing the alert counts as "not now".
    connect(box, &QMessageBox::finished, this, [this, box, check, manager] {
        accessAlert_ = nullptr;  // closed: deleted later, never shown again
        if (box->clickedButton() == check) {
            manager->checkAgainFromPrompt();
            if (manager->showFullDiskAccessPrompt())
                QMetaObject::invokeMethod(
                    this, [this] { syncAccessAlert(); }, Qt::QueuedConnection);
        } else if (manager->showFullDiskAccessPrompt()) {
            manager->dismissFullDiskAccessPrompt();
        }
    });
    showTextsAsPlain(box);
    accessAlert_ = box;
    box->open();
}

}  // namespace tc
