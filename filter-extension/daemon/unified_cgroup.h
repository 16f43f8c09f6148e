#pragma once

// The root of the unified (version 2) cgroup hierarchy, where the filter's kernel part is attached so that it
// sees every process. Found among the mounts of /proc/self/mountinfo; where none is mounted (machines that keep
// only version 1 hierarchies), the filter mounts the unified hierarchy on a folder of its own, opens its root and
// detaches the mount again at once: nothing stays in the mount table, and the open folder keeps the root. Every
// process sits in that root until something moves it, and whatever is attached there applies below it too.

#include <QByteArray>
#include <QString>

#include <optional>

namespace tc::filter {

// The mount point of a cgroup2 mount showing the hierarchy's root ("/"), from /proc/self/mountinfo text (octal
// escapes in the path undone), or none.
std::optional<QByteArray> unifiedCgroupMountPoint(const QByteArray& mountinfo);

struct UnifiedCgroupRoot {
    int fd = -1;    // the root folder, open (the caller closes it)
    QString where;  // where it was found, for the log
    bool ownMount = false;
};

// Opens the hierarchy's root: the mount found in `mountinfo`, else a mount of its own in a new folder under
// `scratchParent` (removed again). None, with `error`, when neither works.
std::optional<UnifiedCgroupRoot> openUnifiedCgroupRoot(const QByteArray& mountinfo, const QByteArray& scratchParent,
                                                       QString* error);

}  // namespace tc::filter
