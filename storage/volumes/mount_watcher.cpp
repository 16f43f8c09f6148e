#include "storage/volumes/mount_watcher.h"

#include "platform/path_text.h"

#include <QFile>
#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

namespace tc {
namespace {

// Reading the table to its end acknowledges the pending change event.
void drain(int fd)
{
    if (::lseek(fd, 0, SEEK_SET) < 0) return;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) continue;
        if (n < 0 && errno == EINTR) continue;
        break;
    }
}

}  // namespace

MountWatcher::MountWatcher(const QString& path, QObject* parent) : QObject(parent)
{
    fd_ = ::open(pathBytes(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return;
    drain(fd_);
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Exception, this);
    connect(notifier_, &QSocketNotifier::activated, this, &MountWatcher::onEvent);
}

MountWatcher::~MountWatcher()
{
    delete notifier_;
    notifier_ = nullptr;
    if (fd_ >= 0) ::close(fd_);
}

void MountWatcher::onEvent()
{
    drain(fd_);
    emit mountsChanged();
}

}  // namespace tc
