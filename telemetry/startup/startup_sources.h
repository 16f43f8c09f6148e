#pragma once

// Where the startup screen finds what starts at login: XDG autostart entries as login items and systemd user units
// as agents (LinuxStartupSource), each entry turned into one dictionary of the keys the startup rules read
// ("Label", "Name", "RunAtLoad", "KeepAlive", "Program", "Disabled"; the key names of the other system's agent
// files, so that one set of rules serves both). And whether an agent runs: `systemctl --user is-active`, through
// the command runner, with the label only as an argument-list item after "--".
//
// Files are only read (regular files, opened without blocking, size-capped); Exec and ExecStart lines are
// tokenised, never run. Every call reads afresh and may run on any thread.

#include "telemetry/startup/startup_keys.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace tc {

class CommandRunning;

// One startup file: its path, its file name and its keys.
struct StartupFile {
    QString path;
    QString fileName;
    startup_keys::Dictionary dictionary;
};

class StartupSource {
public:
    virtual ~StartupSource();
    // The login items' files in discovery order.
    virtual std::vector<StartupFile> loginItemFiles() const = 0;
    // The agents' files of the user's (isSystem false) or the machine's folders, in listing order.
    virtual std::vector<StartupFile> agentFiles(bool isSystem) const = 0;
};

struct LinuxStartupFolders {
    QString configHome;             // $XDG_CONFIG_HOME
    QStringList configDirs;         // $XDG_CONFIG_DIRS
    QStringList currentDesktops;    // $XDG_CURRENT_DESKTOP, split at ":"
    QStringList systemUnitFolders;  // the machine's unit configuration: /etc/systemd/user
    // Where packages put unit files: /usr/local/lib/systemd/user, /usr/lib/systemd/user.
    QStringList vendorUnitFolders;
    QString language;  // the messages' language ("de_DE"), for Name[<language>]; empty: Name

    // This session's folders.
    static LinuxStartupFolders system();
};

// Linux:
//  - login items: the autostart entries of <configHome>/autostart, then of each <configDirs>/autostart (a user
//    file hides the machine file of the same name; entries this desktop does not start are left out): Label =
//    entry id, Name = the entry's Name as the desktop shows it in `language` (Name[de_DE], Name[de], then Name),
//    RunAtLoad true, Program = first word of Exec, Disabled = Hidden=true or X-GNOME-Autostart-enabled=false;
//  - agents: the enabled user services, as "systemctl --user list-unit-files --state=enabled" lists them
//    (enabledUserServices: linked from the ".wants"/".requires" folders of <configHome>/systemd/user, then of the
//    system unit folders and each <configDirs>/systemd/user; systemd's own units left out): user agents those
//    the user enabled, system agents those the machine did; Label = unit name, RunAtLoad true, KeepAlive =
//    Restart=always, Program = first word of ExecStart.
class LinuxStartupSource final : public StartupSource {
public:
    explicit LinuxStartupSource(LinuxStartupFolders folders);
    std::vector<StartupFile> loginItemFiles() const override;
    std::vector<StartupFile> agentFiles(bool isSystem) const override;

private:
    LinuxStartupFolders folders_;
};

// The keys of a systemd unit file's text (see LinuxStartupSource); `wanted` sets RunAtLoad.
startup_keys::Dictionary unitDictionary(const QString& unitName, const QByteArray& unitText, bool wanted);

// Whether an agent runs.
class AgentStateQuery {
public:
    virtual ~AgentStateQuery();
    virtual bool isRunning(const QString& label) const = 0;
};

// False for a label that must not reach a command: empty, starting with "-", or holding a control character.
bool isQueryableLabel(const QString& label);

// "/usr/bin/systemctl --user is-active --quiet -- <unit>" exits 0.
class SystemdUserUnitState final : public AgentStateQuery {
public:
    explicit SystemdUserUnitState(CommandRunning& runner) : runner_(runner) {}
    bool isRunning(const QString& label) const override;

private:
    CommandRunning& runner_;
};

// The time a state query may take before its process group is stopped (it then counts as not running).
constexpr double kAgentStateTimeoutSeconds = 5.0;

}  // namespace tc
