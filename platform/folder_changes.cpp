#include "platform/folder_changes.h"

#include "platform/path_text.h"

#include <QFile>

#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>

namespace tc {

namespace {

constexpr uint32_t kEvents = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVED_FROM |
                             IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

}  // namespace

FolderChanges::FolderChanges(QString directory) : directory_(std::move(directory)) {}

FolderChanges::~FolderChanges()
{
    if (fd_ >= 0) ::close(fd_);
}

bool FolderChanges::watch()
{
    if (directory_.isEmpty()) return false;
    if (fd_ < 0) fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) return false;
    watch_ = ::inotify_add_watch(fd_, pathBytes(directory_).constData(), kEvents);
    return watch_ >= 0;
}

bool FolderChanges::changedSinceLastCall()
{
    if (watch_ < 0) {
        watch();
        return true;  // no earlier look to compare with
    }
    bool changed = false;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // EAGAIN: nothing (more) queued
        changed = true;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // The folder went away or moved (or the queue overflowed): watch it afresh next time.
            if (event->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_Q_OVERFLOW)) {
                if (watch_ >= 0) ::inotify_rm_watch(fd_, watch_);
                watch_ = -1;
            }
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    return changed || watch_ < 0;
}

}  // namespace tc
