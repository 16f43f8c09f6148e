#pragma once

// The desktop's workspace: the user's running applications and the installed applications by bundle id.
//
// On Linux a bundle id is the XDG desktop-entry id, an application's name is the entry's Name and its icon is the
// entry's Icon (an icon-theme name or an absolute path). The running applications are the user's processes
// matched to installed desktop entries, with the process start time as launch date.
// The real workspace is built where the desktop-entry matcher lives (telemetry/workspace); tests use
// FakeWorkspace (tests/support/fake_workspace.h).

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace tc {

// One running application as the workspace lists it.
// Whether a running application is one the user works with (its desktop entry is shown in menus: not
// NoDisplay, not Terminal) or runs in the background.
enum class WorkspaceActivationPolicy { regular, background };

struct WorkspaceApplication {
    qint32 pid = 0;
    std::optional<QString> localizedName;     // absent when the entry has no name
    std::optional<QString> bundleIdentifier;  // the desktop-entry id
    std::optional<QDateTime> launchDate;
    WorkspaceActivationPolicy activationPolicy = WorkspaceActivationPolicy::regular;
};

// One installed application found by bundle id.
struct InstalledApplication {
    QString bundleIdentifier;
    std::optional<QString> name;  // Name (CFBundleName on macOS)
    std::optional<QString> icon;  // Icon: a theme name or an absolute path
};

class Workspace {
public:
    virtual ~Workspace();

    // The user's running applications in the workspace's order (earliest launch first). Empty when nothing can
    // be read. Thread-safe in every implementation.
    virtual std::vector<WorkspaceApplication> runningApplications() const = 0;

    // The installed application with this bundle id, or none. Thread-safe.
    virtual std::optional<InstalledApplication> applicationForBundleIdentifier(const QString& bundleId) const = 0;
};

}  // namespace tc
