#pragma once

// Whether anything in one folder may have changed since the last look: an inotify watch on the folder, read
// without waiting. The kernel queues an event while the change is made, so a change that finished before a call
// is seen by that call. Where no watch can be set (the folder does not exist yet, inotify is unavailable or out of
// watches) every call answers "changed", and the caller looks at the folder itself.
//
// Seen: entries created, removed, renamed, written or changed in their attributes, and the folder itself removed
// or moved (the watch is then set again on the next call). Not seen: changes behind a symbolic link in the folder.
// One object per thread.

#include <QString>

namespace tc {

class FolderChanges {
public:
    explicit FolderChanges(QString directory);
    ~FolderChanges();
    FolderChanges(const FolderChanges&) = delete;
    FolderChanges& operator=(const FolderChanges&) = delete;

    // True when something may have changed since the previous call (always true for the first call).
    bool changedSinceLastCall();

private:
    bool watch();

    QString directory_;
    int fd_ = -1;
    int watch_ = -1;
};

}  // namespace tc
