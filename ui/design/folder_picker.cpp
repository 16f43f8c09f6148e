#include "ui/design/folder_picker.h"

#include <QDir>
#include <QFileDialog>
#include <QTimer>

#include <memory>

namespace tc {

DialogFolderPicker::DialogFolderPicker(std::function<QWidget*()> window) : window_(std::move(window)) {}

DialogFolderPicker::~DialogFolderPicker()
{
    if (dialog_) dialog_->deleteLater();
}

void DialogFolderPicker::pickFolder(const Request& request, std::function<void(std::optional<QString>)> completion)
{
    // One panel at a time: a second request while one is open is cancelled at once.
    if (dialog_) {
        if (completion) QTimer::singleShot(0, [completion = std::move(completion)] { completion(std::nullopt); });
        return;
    }
    QWidget* parent = window_ ? window_() : nullptr;
    const QString start = request.startFolder.isEmpty() ? QDir::homePath() : request.startFolder;
    auto* dialog = new QFileDialog(parent, request.title.isEmpty() ? request.message : request.title, start);
    dialog->setObjectName(QStringLiteral("folderPicker"));
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    if (!request.prompt.isEmpty()) dialog->setLabelText(QFileDialog::Accept, request.prompt);
    if (!request.message.isEmpty()) dialog->setToolTip(request.message);
    dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);

    // Exactly one answer: the first of finished and destroyed gives it.
    auto answer = std::make_shared<std::function<void(std::optional<QString>)>>(std::move(completion));
    const auto reply = [answer](std::optional<QString> chosen) {
        if (auto done = std::exchange(*answer, {})) done(std::move(chosen));
    };
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, reply](int result) {
        const QStringList files = dialog->selectedFiles();
        if (result == QDialog::Accepted && !files.isEmpty())
            reply(QDir::cleanPath(files.first()));
        else
            reply(std::nullopt);
    });
    QObject::connect(dialog, &QObject::destroyed, [reply] { reply(std::nullopt); });
    dialog_ = dialog;
    dialog->open();
}

}  // namespace tc
