#include "core/permissions/permission_platform.h"

#include "platform/path_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>

namespace tc {

bool canListFolder(const QString& path)
{
    if (path.isEmpty()) return false;
    DIR* dir = ::opendir(pathBytes(path).constData());
    if (!dir) return false;
    errno = 0;
    const dirent* first = ::readdir(dir);
    const bool ok = first != nullptr || errno == 0;
    ::closedir(dir);
    return ok;
}

FullDiskAccessProbe::~FullDiskAccessProbe() = default;

bool HomeListingProbe::probe() const { return canListFolder(home_); }

FolderBookmarks::~FolderBookmarks() = default;

std::variant<QByteArray, FolderBookmarks::Failure> PathBookmarks::create(const QString& folderPath) const
{
    if (folderPath.isEmpty() || !QDir::isAbsolutePath(folderPath)) {
        return Failure{QStringLiteral("Not an absolute folder path")};
    }
    return pathBytes(folderPath);
}

std::variant<FolderBookmarks::Resolved, FolderBookmarks::Failure> PathBookmarks::resolve(const QByteArray& data) const
{
    const QString path = pathText(data);
    if (path.isEmpty() || !QDir::isAbsolutePath(path) || !QFileInfo(path).isDir()) {
        return Failure{QStringLiteral("The bookmarked folder does not exist: ") + path};
    }
    return Resolved{path, false};
}

bool PathBookmarks::startAccess(const QString&) const { return true; }

FolderPicker::~FolderPicker() = default;

}  // namespace tc
