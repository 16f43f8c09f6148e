#pragma once

// The user's Trash (the freedesktop layout: "files" and "info" below the Trash folder). An item is moved by
// renaming it relative to an open descriptor of the folder that was checked, so a folder on the way that is
// swapped for a link between the check and the move is never followed; names are carried as bytes, so a
// name that is not valid UTF-8 can be moved too.

#include <QByteArray>
#include <QString>

namespace tc {

class DesktopTrash {
public:
    // trashDir: the Trash folder, for example <dataHome>/Trash. An empty or relative folder moves nothing.
    explicit DesktopTrash(QString trashDir);

    // The Trash below this process's data folder.
    static const DesktopTrash& system();

    // Moves the entry `name` of the open folder parentFd (whose path is parentPath, used for the record and
    // the re-check) to the Trash. An entry on another file system than the Trash goes to that file system's
    // own Trash through the desktop's move, after checking that parentPath still names the folder of
    // parentFd. Never follows a link at `name`. Returns false when nothing was moved. Any thread.
    bool moveAt(int parentFd, const QByteArray& parentPath, const QByteArray& name) const;

    const QString& folder() const { return dir_; }

private:
    QString dir_;
};

}  // namespace tc
