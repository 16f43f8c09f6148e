#include "telemetry/workspace/desktop_tools.h"

#include "platform/path_text.h"
#include "platform/detached_start.h"
#include "telemetry/linux/desktop_entry.h"
#include "telemetry/live_telemetry_provider.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace tc {

namespace {

bool isExecutableFile(const QString& path)
{
    const QByteArray bytes = pathBytes(path);
    struct stat st {};
    return ::stat(bytes.constData(), &st) == 0 && S_ISREG(st.st_mode) && ::access(bytes.constData(), X_OK) == 0;
}

std::optional<QString> findProgram(const QString& program, const QStringList& folders)
{
    if (program.isEmpty()) return std::nullopt;
    if (program.startsWith(QLatin1Char('/'))) return isExecutableFile(program) ? std::optional(program) : std::nullopt;
    if (program.contains(QLatin1Char('/'))) return std::nullopt;  // a relative path: nothing to resolve it against
    for (const QString& folder : folders) {
        const QString candidate = folder + QLatin1Char('/') + program;
        if (isExecutableFile(candidate)) return candidate;
    }
    return std::nullopt;
}

// Whether an entry is meant for one of the current desktops (OnlyShowIn / NotShowIn); true when the desktop is
// not known.
bool shownIn(const DesktopEntry& entry, const QStringList& desktops)
{
    if (desktops.isEmpty()) return true;
    const auto listed = [&](const char* key) {
        const QStringList names =
            entry.value(QString::fromLatin1(key)).value_or(QString()).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (const QString& d : desktops)
            if (names.contains(d, Qt::CaseInsensitive)) return true;
        return false;
    };
    if (entry.value(QStringLiteral("OnlyShowIn")) && !listed("OnlyShowIn")) return false;
    return !listed("NotShowIn");
}

QStringList ids(std::initializer_list<const char*> names)
{
    QStringList out;
    for (const char* n : names) out.append(QString::fromLatin1(n));
    return out;
}

}  // namespace

const QStringList& desktopEntryIdsFor(DesktopTool tool)
{
    static const QStringList& monitor = *new QStringList(
        ids({"org.gnome.SystemMonitor", "gnome-system-monitor", "org.kde.plasma-systemmonitor", "org.kde.ksysguard",
             "ksysguard", "org.xfce.taskmanager", "xfce4-taskmanager", "mate-system-monitor", "lxtask", "qps",
             "deepin-system-monitor", "io.missioncenter.MissionCenter"}));
    static const QStringList& network =
        *new QStringList(ids({"gnome-network-panel", "gnome-wifi-panel", "kcm_networkmanagement",
                              "cinnamon-settings-network", "nm-connection-editor"}));
    static const QStringList& power =
        *new QStringList(ids({"gnome-power-panel", "kcm_powerdevilprofilesconfig", "xfce4-power-manager-settings",
                              "mate-power-preferences", "cinnamon-settings-power", "lxqt-config-powermanagement"}));
    static const QStringList& diskUsage = *new QStringList(
        ids({"org.gnome.baobab", "baobab", "org.kde.filelight", "filelight", "qdirstat", "k4dirstat",
             "org.gnome.DiskUtility", "gnome-disks", "org.kde.partitionmanager", "mate-disk-usage-analyzer"}));
    static const QStringList& firewall = *new QStringList(
        ids({"org.fedoraproject.FirewallConfig", "firewall-config", "gufw", "kcm_firewall", "org.kde.kcm_firewall"}));
    switch (tool) {
    case DesktopTool::firewallSettings: return firewall;
    case DesktopTool::systemMonitor: return monitor;
    case DesktopTool::networkSettings: return network;
    case DesktopTool::diskUsage: return diskUsage;
    case DesktopTool::powerSettings: break;
    }
    return power;
}

std::optional<DesktopTool> desktopToolForAddress(const QString& address)
{
    static const QString& prefix = *new QString(QStringLiteral("x-apple.systempreferences:"));
    if (!address.startsWith(prefix)) return std::nullopt;
    const QString pane = address.mid(prefix.size()).section(QLatin1Char('?'), 0, 0);
    if (pane == QLatin1String("com.apple.Battery-Settings.extension")) return DesktopTool::powerSettings;
    if (pane == QLatin1String("com.apple.Network-Settings.extension") ||
        pane == QLatin1String("com.apple.wifi-settings-extension"))
        return DesktopTool::networkSettings;
    if (pane == QLatin1String("com.apple.Activity-Monitor")) return DesktopTool::systemMonitor;
    if (pane == QLatin1String("com.apple.preference.security") &&
        address.section(QLatin1Char('?'), 1) == QLatin1String("Firewall"))
        return DesktopTool::firewallSettings;
    if (pane == QLatin1String("com.apple.settings.Storage") || pane == QLatin1String("com.apple.preference.storage"))
        return DesktopTool::diskUsage;
    return std::nullopt;
}

std::optional<DesktopCommand> desktopCommand(const QString& exec, const QString& icon, const QString& name,
                                             const QString& entryFile, const QStringList& programFolders)
{
    QStringList words;
    for (const QString& word : tokenizeCommandLine(exec)) {
        if (word == QLatin1String("%i")) {
            if (!icon.isEmpty()) words << QStringLiteral("--icon") << icon;
            continue;
        }
        QString out;
        bool dropped = false;
        for (qsizetype i = 0; i < word.size(); ++i) {
            if (word[i] != QLatin1Char('%') || i + 1 == word.size()) {
                out += word[i];
                continue;
            }
            const QChar code = word[++i];
            if (code == QLatin1Char('%'))
                out += QLatin1Char('%');
            else if (code == QLatin1Char('c'))
                out += name;
            else if (code == QLatin1Char('k'))
                out += entryFile;
            else
                dropped = true;  // files, addresses and the deprecated codes: nothing is passed
        }
        if (!(dropped && out.isEmpty())) words << out;
    }
    if (words.isEmpty()) return std::nullopt;
    const auto program = findProgram(words.front(), programFolders);
    if (!program) return std::nullopt;
    words.removeFirst();
    return DesktopCommand{QString(), *program, words};
}

DesktopTools::~DesktopTools() = default;

DesktopToolsConfig DesktopToolsConfig::system()
{
    const LiveTelemetryConfig live = LiveTelemetryConfig::system();
    DesktopToolsConfig c;
    c.dataFolders = live.dataFolders;
    c.currentDesktops = live.currentDesktops;
    c.start = startDetachedProgram;
    return c;
}

DesktopTools& DesktopTools::system()
{
    static XdgDesktopTools* tools = new XdgDesktopTools(DesktopToolsConfig::system());  // lives until exit
    return *tools;
}

XdgDesktopTools::XdgDesktopTools(DesktopToolsConfig config) : config_(std::move(config)) {}

XdgDesktopTools::~XdgDesktopTools() = default;

std::map<QString, qint64> XdgDesktopTools::folderTimes() const
{
    std::map<QString, qint64> times;
    for (const QString& data : config_.dataFolders) {
        const QString folder = data + QStringLiteral("/applications");
        struct stat st {};
        if (::stat(pathBytes(folder).constData(), &st) == 0 && S_ISDIR(st.st_mode))
            times[folder] = qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    }
    return times;
}

std::optional<DesktopCommand> XdgDesktopTools::find(DesktopTool tool) const
{
    std::optional<DesktopCommand> fallback;  // an entry meant for another desktop: used when nothing else is there
    for (const QString& id : desktopEntryIdsFor(tool)) {
        for (const QString& data : config_.dataFolders) {
            const QString file = data + QStringLiteral("/applications/") + id + QStringLiteral(".desktop");
            const auto entry = readDesktopEntry(file, id);
            if (!entry) continue;
            // The first folder that has the id decides for it (the user's folder hides the system's).
            if (entry->value(QStringLiteral("Type")).value_or(QString()) != QLatin1String("Application") ||
                entry->boolValue(QStringLiteral("Hidden")) || entry->boolValue(QStringLiteral("Terminal")))
                break;
            if (const auto tryExec = entry->value(QStringLiteral("TryExec"));
                tryExec && !findProgram(*tryExec, config_.programFolders))
                break;
            auto command =
                desktopCommand(entry->value(QStringLiteral("Exec")).value_or(QString()),
                               entry->value(QStringLiteral("Icon")).value_or(QString()),
                               entry->value(QStringLiteral("Name")).value_or(QString()), file, config_.programFolders);
            if (!command) break;
            command->entryId = id;
            if (shownIn(*entry, config_.currentDesktops)) return command;
            if (!fallback) fallback = command;
            break;
        }
    }
    return fallback;
}

std::optional<DesktopCommand> XdgDesktopTools::commandFor(DesktopTool tool) const
{
    std::lock_guard lock(mutex_);
    auto times = folderTimes();
    if (times != cachedTimes_) {
        cache_.clear();
        cachedTimes_ = std::move(times);
    }
    if (const auto it = cache_.find(tool); it != cache_.end()) return it->second;
    const auto found = find(tool);
    cache_[tool] = found;
    return found;
}

bool XdgDesktopTools::isAvailable(DesktopTool tool) const { return commandFor(tool).has_value(); }

bool XdgDesktopTools::open(DesktopTool tool) const
{
    const auto command = commandFor(tool);
    return command && config_.start && config_.start(command->program, command->arguments);
}

}  // namespace tc
