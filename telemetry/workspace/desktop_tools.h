#pragma once

// The desktop's own tools that the screens hand over to: its system monitor, its network and power settings
// pages, its disk usage analyser (or, without one, its disks tool) and the settings program of its host firewall. Each is one of the installed desktop entries known for it (GNOME, KDE Plasma, Xfce, MATE, Cinnamon,
// LXQt, LXDE and others, by their desktop-entry ids), found in the "applications" folders of the XDG data
// folders; an entry shown in the current desktop comes before one that is not. It is started with the argument
// list of its Exec line: no shell, the field codes for files and addresses left out.

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace tc {

enum class DesktopTool { systemMonitor, networkSettings, powerSettings, diskUsage, firewallSettings };

// The desktop-entry ids that answer for a tool, in order of preference.
const QStringList& desktopEntryIdsFor(DesktopTool tool);

// The tool an address of the other platform's settings stands for (its battery, network and storage panes, its
// activity monitor, its firewall page), if any.
std::optional<DesktopTool> desktopToolForAddress(const QString& address);

// A program and its arguments, as an Exec line gives them.
struct DesktopCommand {
    QString entryId;
    QString program;  // absolute
    QStringList arguments;
    friend bool operator==(const DesktopCommand&, const DesktopCommand&) = default;
};

// The command of an Exec line: the words under the desktop-entry quoting rules; %f %F %u %U %d %D %n %N %v %m
// left out, %i as "--icon <Icon>" (nothing without an icon), %c as the name, %k as the entry's file, %% as %.
// A program that is not an absolute path is looked for in `programFolders`; none when it is not found there or
// is not an executable file.
std::optional<DesktopCommand> desktopCommand(const QString& exec, const QString& icon, const QString& name,
                                             const QString& entryFile, const QStringList& programFolders);

class DesktopTools {
public:
    virtual ~DesktopTools();
    // Whether an installed entry answers for the tool. Reads a few files the first time (then again only when a
    // data folder changed): call it where a little file reading is fine, or warm it up off the UI thread first.
    virtual bool isAvailable(DesktopTool tool) const = 0;
    // Starts the tool; false when none is installed or it could not be started.
    virtual bool open(DesktopTool tool) const = 0;

    // The desktop's tools for this process (XDG data folders and current desktop of its environment).
    static DesktopTools& system();
};

struct DesktopToolsConfig {
    QStringList dataFolders;      // $XDG_DATA_HOME, then $XDG_DATA_DIRS
    QStringList currentDesktops;  // $XDG_CURRENT_DESKTOP
    QStringList programFolders{QStringLiteral("/usr/local/bin"), QStringLiteral("/usr/bin"), QStringLiteral("/bin")};
    // Starts a program detached with an argument list; answers whether it started.
    std::function<bool(const QString& program, const QStringList& arguments)> start;

    static DesktopToolsConfig system();
};

class XdgDesktopTools final : public DesktopTools {
public:
    explicit XdgDesktopTools(DesktopToolsConfig config);
    ~XdgDesktopTools() override;

    bool isAvailable(DesktopTool tool) const override;
    bool open(DesktopTool tool) const override;
    // What open() starts. Thread-safe.
    std::optional<DesktopCommand> commandFor(DesktopTool tool) const;

private:
    std::map<QString, qint64> folderTimes() const;
    std::optional<DesktopCommand> find(DesktopTool tool) const;

    DesktopToolsConfig config_;
    mutable std::mutex mutex_;
    mutable std::map<QString, qint64> cachedTimes_;
    mutable std::map<DesktopTool, std::optional<DesktopCommand>> cache_;
};

}  // namespace tc
