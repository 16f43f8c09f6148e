#include "platform/process_lock.h"

#include "platform/path_text.h"
#include "platform/paths.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tc {

ProcessLock::~ProcessLock() { release(); }

ProcessLock::ProcessLock(ProcessLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

ProcessLock& ProcessLock::operator=(ProcessLock&& other) noexcept
{
    if (this != &other) {
        release();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

void ProcessLock::release()
{
    if (fd_ >= 0) ::close(fd_);  // closing the only descriptor of the open file gives the flock up
    fd_ = -1;
}

ProcessLock ProcessLock::tryTake(const QString& folder, const QString& name)
{
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder) || name.isEmpty() || name.contains(QLatin1Char('/')))
        return {};
    // The one rule of our private folders: made 0700, or refused when it is a link, another user's or not a folder.
    if (!Paths::makePrivateDir(folder).isEmpty()) return {};
    const QByteArray encodedFolder = pathBytes(folder);
    const int dir = ::open(encodedFolder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) return {};
    const int fd = ::openat(dir, pathBytes(name).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    ::close(dir);
    if (fd < 0) return {};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return {};
    }
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return ProcessLock(fd);
        if (errno != EINTR) break;
    }
    ::close(fd);
    return {};
}

}  // namespace tc
