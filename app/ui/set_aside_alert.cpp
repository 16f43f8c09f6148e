#include "app/ui/set_aside_alert.h"

#include "ui/design/confirmation.h"

#include <QMessageBox>

namespace tc {

QMessageBox* openSetAsideAlert(const SetAsideNotices& notices, QWidget* parent)
{
    if (notices.notices.isEmpty()) return nullptr;
    auto* box = new QMessageBox(parent);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(notices.title);
    box->setObjectName(QStringLiteral("setAsideAlert"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    // File names are shown as they are, never read as markup.
    box->setTextFormat(Qt::PlainText);
    box->setText(
        QStringList{notices.message, notices.notices.join(QStringLiteral("\n\n"))}.join(QStringLiteral("\n\n")));
    box->setStandardButtons(QMessageBox::Ok);
    showTextsAsPlain(box);
    box->open();
    return box;
}

}  // namespace tc
