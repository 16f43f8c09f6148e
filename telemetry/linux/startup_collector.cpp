#include "telemetry/linux/startup_collector.h"

#include "telemetry/linux/desktop_entry.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <set>

namespace tc {

QString displayNameFromLabel(const QString& label)
{
    const QStringList parts = label.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (parts.size() > 2) return parts.mid(2).join(QLatin1Char(' '));
    return label;
}

namespace {

// Names in a folder; nullopt when it exists but cannot be listed, an empty list when it is missing.
std::optional<QStringList> listFolder(const QString& path, const QStringList& filters, QDir::Filters kinds)
{
    const QFileInfo info(path);
    if (!info.exists()) return QStringList();
    if (!info.isDir() || !info.isReadable() || !info.isExecutable()) return std::nullopt;
    return QDir(path).entryList(filters, kinds | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
}

bool isMasked(const QString& unitPath)
{
    const auto target = readLinkTarget(unitPath);
    return target && *target == QStringLiteral("/dev/null");
}

// The program of the first ExecStart= line: prefixes "-", "@", ":", "+", "!" removed.
std::optional<QString> execStartProgram(const QByteArray& unitText)
{
    for (const QByteArray& raw : unitText.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (!line.startsWith("ExecStart=")) continue;
        QString command = QString::fromUtf8(line.mid(10)).trimmed();
        while (!command.isEmpty() && QStringLiteral("-@:+!").contains(command.front())) command.remove(0, 1);
        const QStringList words = tokenizeCommandLine(command);
        if (!words.isEmpty() && !words.first().isEmpty()) return words.first();
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

bool isSystemdOwnUnit(const QString& unit) { return unit.startsWith(QLatin1String("systemd-")); }

std::vector<EnabledUserService> enabledUserServices(const QString& userConfig, const QStringList& systemConfig,
                                                    const QStringList& unitSearch)
{
    const QStringList configFolders = QStringList{userConfig} + systemConfig;
    const auto maskedIn = [](const QString& folder, const QString& unit) {
        return isMasked(folder + QLatin1Char('/') + unit);
    };
    const auto fileOf = [&](const QString& link, const QString& unit) -> std::optional<QString> {
        const QFileInfo target(link);
        if (target.exists() && target.isFile()) return target.canonicalFilePath();
        QStringList names{unit};
        if (const qsizetype at = unit.indexOf(QLatin1Char('@')); at > 0 && at + 1 < unit.size() - 8)
            names << unit.left(at + 1) + QStringLiteral(".service");  // the template of an instance
        for (const QString& folder : configFolders + unitSearch) {
            for (const QString& name : names) {
                const QFileInfo file(folder + QLatin1Char('/') + name);
                if (file.isFile()) return file.absoluteFilePath();
            }
        }
        return std::nullopt;
    };
    std::vector<EnabledUserService> out;
    std::set<QString> seen;  // a unit wanted by several targets, or by the user's and the machine's, is one
    for (const QString& folder : configFolders) {
        const bool byUser = folder == userConfig;
        const auto groups = listFolder(folder, {QStringLiteral("*.wants"), QStringLiteral("*.requires")}, QDir::Dirs);
        if (!groups) continue;
        std::vector<std::pair<QString, QString>> links;  // unit, link path
        for (const QString& group : *groups) {
            const QString groupDir = folder + QLatin1Char('/') + group;
            const auto units = listFolder(groupDir, {QStringLiteral("*.service")}, QDir::Files | QDir::System);
            if (!units) continue;
            for (const QString& unit : *units) links.emplace_back(unit, groupDir + QLatin1Char('/') + unit);
        }
        std::stable_sort(links.begin(), links.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& entry : links) {
            const QString& unit = entry.first;
            const QString& link = entry.second;
            if (seen.count(unit) || isSystemdOwnUnit(unit)) continue;
            const bool masked = isMasked(link) || std::any_of(configFolders.begin(), configFolders.end(),
                                                              [&](const QString& f) { return maskedIn(f, unit); });
            if (masked) continue;
            const auto file = fileOf(link, unit);
            if (!file) continue;
            seen.insert(unit);
            out.push_back({unit, *file, byUser});
        }
    }
    return out;
}

bool autostartEntryStartsIn(const DesktopEntry& entry, const QStringList& desktops)
{
    auto names = [&](const char* key) {
        return entry.value(QLatin1String(key)).value_or(QString()).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    };
    auto anyCurrent = [&](const QStringList& list) {
        return std::any_of(desktops.begin(), desktops.end(),
                           [&](const QString& d) { return list.contains(d, Qt::CaseInsensitive); });
    };
    if (const QStringList only = names("OnlyShowIn"); !only.isEmpty() && !anyCurrent(only)) return false;
    return !anyCurrent(names("NotShowIn"));
}

StartupTelemetry collectStartupItems(const StartupFolders& folders)
{
    StartupTelemetry result;
    bool unreadable = false;

    QStringList autostartFolders{folders.configHome + QStringLiteral("/autostart")};
    for (const QString& dir : folders.configDirs) autostartFolders.append(dir + QStringLiteral("/autostart"));
    std::set<QString> seenFiles;
    for (const QString& folder : autostartFolders) {
        const auto names = listFolder(folder, {QStringLiteral("*.desktop")}, QDir::Files);
        if (!names) {
            unreadable = true;
            continue;
        }
        for (const QString& name : *names) {
            if (!seenFiles.insert(name).second) continue;  // the user's file of that name hides this one
            QString id = name;
            id.chop(8);
            const auto entry = readDesktopEntry(folder + QLatin1Char('/') + name, id);
            if (!entry || !autostartEntryStartsIn(*entry, folders.currentDesktops)) continue;
            StartupItem item;
            item.name = entry->localizedName(folders.language).value_or(id);
            if (auto exec = entry->value(QStringLiteral("Exec"))) {
                const QStringList words = tokenizeCommandLine(*exec);
                if (!words.isEmpty() && !words.first().isEmpty()) item.path = words.first();
            }
            item.bundleIdentifier = id;
            item.isEnabled = !entry->boolValue(QStringLiteral("Hidden")) &&
                             entry->value(QStringLiteral("X-GNOME-Autostart-enabled")) != QStringLiteral("false");
            item.source = StartupItem::StartupSource::loginItem;
            item.canToggle = false;
            result.items.push_back(std::move(item));
        }
    }

    const QString userUnits = folders.configHome + QStringLiteral("/systemd/user");
    QStringList systemConfig{folders.systemUnitFolder};
    for (const QString& dir : folders.configDirs) systemConfig.append(dir + QStringLiteral("/systemd/user"));
    for (const QString& unitFolder : QStringList{userUnits} + systemConfig) {
        if (!listFolder(unitFolder, {QStringLiteral("*.wants")}, QDir::Dirs)) unreadable = true;
    }
    for (const EnabledUserService& service : enabledUserServices(userUnits, systemConfig, folders.vendorUnitFolders)) {
        QString label = service.unit;
        label.chop(8);  // ".service"
        StartupItem item;
        item.name = displayNameFromLabel(label);
        if (label.contains(QLatin1Char('.'))) item.bundleIdentifier = label;
        item.isEnabled = true;
        if (const auto text = readSmallRegularFile(service.path)) item.path = execStartProgram(*text);
        item.source = StartupItem::StartupSource::launchAgent;
        item.canToggle = false;
        result.items.push_back(std::move(item));
    }

    if (result.items.empty() && unreadable) {
        result.isAvailable = false;
        result.unavailableReason = LookedUpText("telemetry.startup.unreadable");
    } else if (result.items.empty()) {
        result.unavailableReason = LookedUpText("telemetry.startup.noneFound");
    }
    return result;
}

}  // namespace tc
