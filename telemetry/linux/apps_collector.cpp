#include "telemetry/linux/apps_collector.h"

#include "core/l10n.h"

#include <QRegularExpression>

#include <algorithm>
#include <set>

namespace tc {

namespace {

QString baseName(const QString& path) { return path.section(QLatin1Char('/'), -1); }

// Programs that run other people's scripts: a process of one says nothing about which application
// it belongs to ("python3 tool.py" is not the Python shell).
bool isInterpreter(const QString& name)
{
    static const QRegularExpression& pattern = *new QRegularExpression(
        QStringLiteral("^(python|pypy|perl|ruby|node|nodejs|deno|bun|lua|luajit|php|tclsh|wish|java|gjs|osascript|env|"
                       "sh|bash|dash|zsh|ksh|fish|csh|tcsh|busybox|flatpak|snap|xdg-open|gtk-launch|dbus-launch)"
                       "[0-9.]*$"));
    return pattern.match(name).hasMatch();
}

}  // namespace

std::optional<QString> desktopIdFromUnit(const QString& unit, const std::set<QString>& knownIds)
{
    if (!unit.startsWith(QStringLiteral("app-"))) return std::nullopt;
    QString core;
    static const QRegularExpression& scope = *new QRegularExpression(QStringLiteral("^app-(.+)-[0-9]+\\.scope$"));
    static const QRegularExpression& service = *new QRegularExpression(QStringLiteral("^app-([^@]+)@.*\\.service$"));
    static const QRegularExpression& plainService = *new QRegularExpression(QStringLiteral("^app-(.+)\\.service$"));
    if (auto m = scope.match(unit); m.hasMatch())
        core = m.captured(1);
    else if (auto s = service.match(unit); s.hasMatch())
        core = s.captured(1);
    else if (auto p = plainService.match(unit); p.hasMatch())
        core = p.captured(1);
    else
        return std::nullopt;
    core.replace(QStringLiteral("\\x2d"), QStringLiteral("-"));
    // "<launcher>-<id>": try the whole text, then every tail after a "-".
    for (qsizetype from = 0; from >= 0 && from < core.size();) {
        const QString candidate = core.mid(from);
        if (knownIds.count(candidate)) return candidate;
        const qsizetype dash = core.indexOf(QLatin1Char('-'), from);
        from = dash < 0 ? -1 : dash + 1;
    }
    return std::nullopt;
}

RunningApplications matchRunningApplications(const ProcessTable& table, const std::vector<DesktopEntry>& entries,
                                             const LinuxRoots& roots, const LinuxSystemInfo& info,
                                             const QString& language)
{
    std::set<QString> ids;
    std::map<QString, std::vector<size_t>> byExecName;  // executable basename -> entries
    for (size_t i = 0; i < entries.size(); ++i) {
        ids.insert(entries[i].id);
        // Terminal programs and hidden helpers are not matched by name: their executable is shared
        // with scripts and tools the user never started as an application.
        if (entries[i].boolValue(QStringLiteral("Terminal")) || entries[i].boolValue(QStringLiteral("NoDisplay")))
            continue;
        std::set<QString> names;
        if (auto tryExec = entries[i].value(QStringLiteral("TryExec")); tryExec && !tryExec->isEmpty())
            names.insert(baseName(*tryExec));
        if (auto exec = entries[i].value(QStringLiteral("Exec"))) {
            const QStringList words = tokenizeCommandLine(*exec);
            if (!words.isEmpty() && !words.first().isEmpty()) names.insert(baseName(words.first()));
        }
        for (const QString& n : names) {
            if (!isInterpreter(n)) byExecName[n].push_back(i);
        }
    }
    std::map<size_t, const ProcEntry*> earliest;    // entry index -> earliest process
    std::map<size_t, std::vector<qint32>> members;  // entry index -> every matched process
    auto consider = [&](size_t index, const ProcEntry& e) {
        auto& slot = earliest[index];
        if (!slot || e.startTicks < slot->startTicks || (e.startTicks == slot->startTicks && e.pid < slot->pid))
            slot = &e;
        members[index].push_back(e.pid);
    };
    for (const ProcEntry& e : table.processes) {
        if (e.uid != info.uid) continue;
        const ProcIdentity identity = e.identity ? *e.identity : readProcIdentity(roots, e.pid);
        std::optional<QString> id;
        if (identity.appUnit) id = desktopIdFromUnit(*identity.appUnit, ids);
        if (id) {
            for (size_t i = 0; i < entries.size(); ++i) {
                if (entries[i].id == *id) consider(i, e);
            }
            continue;
        }
        std::set<QString> names;
        if (e.exePath)
            names.insert(baseName(*e.exePath));
        else
            names.insert(e.comm);
        if (identity.firstArgument) names.insert(baseName(*identity.firstArgument));
        std::set<size_t> matched;
        for (const QString& n : names) {
            if (auto it = byExecName.find(n); it != byExecName.end())
                matched.insert(it->second.begin(), it->second.end());
        }
        for (size_t i : matched) consider(i, e);
    }
    std::vector<std::pair<size_t, const ProcEntry*>> found(earliest.begin(), earliest.end());
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return a.second->startTicks != b.second->startTicks ? a.second->startTicks < b.second->startTicks
                                                            : a.second->pid < b.second->pid;
    });
    RunningApplications apps;
    for (const auto& [index, proc] : found) {
        const DesktopEntry& entry = entries[index];
        RunningApplication app;
        app.pid = proc->pid;
        app.pids = members[index];
        // Shown in menus (not NoDisplay, not a terminal program): an application the user works with.
        app.activationPolicy =
            entry.boolValue(QStringLiteral("NoDisplay")) || entry.boolValue(QStringLiteral("Terminal"))
                ? RunningApplication::ActivationPolicy::accessory
                : RunningApplication::ActivationPolicy::regular;
        app.localizedName = entry.localizedName(language);
        app.bundleIdentifier = entry.id;
        if (table.bootTimeSeconds && info.clockTicksPerSecond > 0) {
            const qint64 secs = *table.bootTimeSeconds + qint64(proc->startTicks / quint64(info.clockTicksPerSecond));
            app.launchDate = QDateTime::fromSecsSinceEpoch(secs, Qt::UTC);
        }
        apps.push_back(std::move(app));
    }
    return apps;
}

std::vector<RunningApp> collectRunningApps(const RunningApplications& apps, const QDateTime& now)
{
    std::vector<RunningApp> list;
    for (const auto& app : apps) {
        if (app.activationPolicy == RunningApplication::ActivationPolicy::prohibited) continue;
        RunningApp record;
        record.name = app.localizedName.value_or(L10n::string(QStringLiteral("telemetry.unknownApp")));
        record.bundleIdentifier = app.bundleIdentifier;
        record.pid = app.pid;
        record.lastActivationDate = app.isActive ? std::optional<QDateTime>(now) : app.launchDate;
        record.launchDate = app.launchDate;
        record.isActive = app.isActive;
        list.push_back(std::move(record));
    }
    std::stable_sort(list.begin(), list.end(), [](const RunningApp& a, const RunningApp& b) {
        if (!a.lastActivationDate) return false;
        if (!b.lastActivationDate) return true;
        return *a.lastActivationDate > *b.lastActivationDate;
    });
    return list;
}

}  // namespace tc
