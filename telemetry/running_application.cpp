#include "telemetry/running_application.h"

#include <QStringList>

namespace tc {

namespace {

// Lower-cased names of the system's processes (see isSystemProcessName).
// clang-format off
constexpr const char* kSystemNames[] = {
    // The init system, the kernel's thread starter, D-Bus, polkit and the common system services.
    "systemd", "init", "kthreadd", "dbus-daemon", "dbus-broker", "dbus-broker-launch", "polkitd", "networkmanager",
    "wpa_supplicant", "modemmanager", "udisksd", "upowerd", "accounts-daemon", "bluetoothd", "avahi-daemon", "cupsd",
    "cups-browsed", "rtkit-daemon", "colord", "cron", "atd", "rsyslogd", "sshd", "chronyd", "thermald", "irqbalance",
    "power-profiles-daemon", "switcheroo-control", "snapd", "packagekitd", "fwupd", "boltd", "iio-sensor-proxy",
    // Display managers and display servers.
    "gdm", "gdm3", "gdm-session-worker", "sddm", "lightdm", "xorg", "xwayland", "weston", "sway", "hyprland", "labwc",
    "wayfire", "river", "kwin_wayland", "kwin_x11", "mutter",
    // Sound servers.
    "pipewire", "pipewire-pulse", "wireplumber", "pulseaudio",
    // Desktop shells and their session programs.
    "gnome-shell", "gnome-session-binary", "gnome-session-service", "plasmashell", "ksmserver", "kded5", "kded6",
    "xfce4-panel", "xfce4-session", "xfwm4", "xfdesktop", "xfsettingsd", "cinnamon", "cinnamon-session", "mate-panel",
    "mate-session", "marco", "lxqt-panel", "lxqt-session", "budgie-panel", "budgie-wm", "at-spi-bus-launcher",
    "at-spi2-registryd", "xdg-desktop-portal", "xdg-document-portal", "xdg-permission-store",
};
// clang-format on

// Families of system programs, named by what their names start with.
constexpr const char* kSystemNamePrefixes[] = {"systemd-", "gsd-", "xdg-desktop-portal-", "gvfsd"};

constexpr const char* kHelperWords[] = {"helper", "agent", "daemon", "service"};

// The words of a name: split at every character that is not a letter or digit and where a lower-case letter meets an
// upper-case one; lower-cased.
QStringList nameWords(const QString& name)
{
    QStringList words;
    QString word;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        if (!c.isLetterOrNumber()) {
            if (!word.isEmpty()) words << word;
            word.clear();
            continue;
        }
        if (c.isUpper() && i > 0 && name[i - 1].isLower() && !word.isEmpty()) {
            words << word;
            word.clear();
        }
        word += c.toLower();
    }
    if (!word.isEmpty()) words << word;
    return words;
}

}  // namespace

bool isProcessName(const QString& name, QLatin1StringView tableName)
{
    constexpr qsizetype kShortNameLength = 15;
    if (name == tableName) return true;
    return name.size() == kShortNameLength && tableName.size() > kShortNameLength && tableName.startsWith(name);
}

bool isSystemProcessName(const QString& name)
{
    const QString lower = name.toLower();
    for (const char* system : kSystemNames) {
        if (isProcessName(lower, QLatin1StringView(system))) return true;
    }
    for (const char* prefix : kSystemNamePrefixes) {
        if (lower.startsWith(QLatin1StringView(prefix))) return true;
    }
    return false;
}

ProcessType classifyProcess(const QString& name, qint32 pid, const RunningApplications& apps,
                            const ProcessOrigin& origin)
{
    for (const auto& app : apps) {
        if (app.pid == pid && app.activationPolicy == RunningApplication::ActivationPolicy::regular)
            return ProcessType::userApp;
    }
    if (pid == 0 || pid == 1 || origin.kernelThread || origin.systemService || isSystemProcessName(name))
        return ProcessType::systemDaemon;
    for (const QString& word : nameWords(name)) {
        for (const char* helper : kHelperWords) {
            if (word == QLatin1StringView(helper)) return ProcessType::helper;
        }
    }
    for (const auto& app : apps) {
        if (app.pid == pid) return ProcessType::userApp;
    }
    return ProcessType::unknown;
}

}  // namespace tc
