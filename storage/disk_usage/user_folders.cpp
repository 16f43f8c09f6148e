#include "storage/disk_usage/user_folders.h"

#include "core/user_dirs.h"
#include "platform/paths.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <sys/stat.h>

namespace tc {

std::optional<DiskCategory> userFolderDiskCategory(const QString& name)
{
    if (name == QLatin1String("XDG_PICTURES_DIR")) return DiskCategory::photos;
    if (name == QLatin1String("XDG_MUSIC_DIR") || name == QLatin1String("XDG_VIDEOS_DIR")) return DiskCategory::media;
    if (name == QLatin1String("XDG_DOWNLOAD_DIR")) return DiskCategory::downloads;
    if (name == QLatin1String("XDG_DOCUMENTS_DIR") || name == QLatin1String("XDG_DESKTOP_DIR"))
        return DiskCategory::documents;
    return std::nullopt;
}

UserFolders::UserFolders(const std::map<QString, QString>& dirs)
{
    const auto addPath = [this](const QString& path, DiskCategory category) {
        QString lowered = path.toLower();
        while (lowered.size() > 1 && lowered.endsWith(QLatin1Char('/'))) lowered.chop(1);
        if (lowered.isEmpty() || lowered == QLatin1String("/")) return;
        const std::string text = lowered.toStdString();
        for (const Folder& f : folders_)
            if (f.lowered == text) return;
        folders_.push_back(Folder{text, category});
    };
    for (const auto& [name, path] : dirs) {
        const auto category = userFolderDiskCategory(name);
        if (!category || !path.startsWith(QLatin1Char('/'))) continue;
        addPath(path, *category);
        const QString resolved = QFileInfo(path).canonicalFilePath();
        if (!resolved.isEmpty()) addPath(resolved, *category);
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode))
            identities_.push_back(Known{Identity{st.st_dev, st.st_ino}, *category});
    }
    // The deepest folder decides (a pictures folder kept inside the documents folder gives photos).
    std::stable_sort(folders_.begin(), folders_.end(),
                     [](const Folder& a, const Folder& b) { return a.lowered.size() > b.lowered.size(); });
}

std::shared_ptr<const UserFolders> UserFolders::forPaths(const Paths& paths)
{
    return std::make_shared<const UserFolders>(userDirs(paths));
}

const std::shared_ptr<const UserFolders>& UserFolders::system()
{
    // Never destroyed: a scan still running on a worker while the process exits keeps reading it.
    static const std::shared_ptr<const UserFolders>& folders =
        *new std::shared_ptr<const UserFolders>(forPaths(Paths::system()));
    return folders;
}

std::optional<DiskCategory> UserFolders::categoryOf(std::string_view p, std::optional<Identity> identity) const
{
    if (identity) {
        for (const Known& k : identities_)
            if (k.identity.device == identity->device && k.identity.inode == identity->inode) return k.category;
    }
    for (const Folder& f : folders_) {
        if (p.starts_with(f.lowered) && (p.size() == f.lowered.size() || p[f.lowered.size()] == '/')) return f.category;
    }
    return std::nullopt;
}

}  // namespace tc
