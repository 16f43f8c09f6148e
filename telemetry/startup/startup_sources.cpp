#include "telemetry/startup/startup_sources.h"

#include "core/small_file.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "telemetry/linux/desktop_entry.h"
#include "telemetry/linux/startup_collector.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <set>

namespace tc {

namespace {

QStringList listNames(const QString& folder, const QStringList& filters, QDir::Filters kinds)
{
    const QFileInfo info(folder);
    if (!info.isDir()) return {};
    return QDir(folder).entryList(filters, kinds | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
}

QString firstWord(const QString& line)
{
    const QStringList words = tokenizeCommandLine(line);
    return words.isEmpty() ? QString() : words.first();
}

QStringList environmentFolders(const char* name, const QString& fallback)
{
    QStringList folders;
    for (const QString& f : qEnvironmentVariable(name).split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (f.startsWith(QLatin1Char('/'))) folders.append(f);
    }
    return folders.isEmpty() ? fallback.split(QLatin1Char(':')) : folders;
}

bool runsWithStatusZero(CommandRunning& runner, const QString& executable, const QStringList& arguments)
{
    const auto result =
        runner.runProcess(ProcessSpec{executable, arguments, std::nullopt, {}}, kAgentStateTimeoutSeconds);
    return result && result->exitCode == 0;
}

}  // namespace

StartupSource::~StartupSource() = default;
AgentStateQuery::~AgentStateQuery() = default;

LinuxStartupFolders LinuxStartupFolders::system()
{
    LinuxStartupFolders f;
    f.configHome = Paths::system().configHome();
    f.configDirs = environmentFolders("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg"));
    f.currentDesktops =
        QString::fromLocal8Bit(qgetenv("XDG_CURRENT_DESKTOP")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    f.systemUnitFolders = {QStringLiteral("/etc/systemd/user")};
    f.vendorUnitFolders = {QStringLiteral("/usr/local/lib/systemd/user"), QStringLiteral("/usr/lib/systemd/user")};
    f.language = QLocale::system().name();
    return f;
}

LinuxStartupSource::LinuxStartupSource(LinuxStartupFolders folders) : folders_(std::move(folders)) {}

std::vector<StartupFile> LinuxStartupSource::loginItemFiles() const
{
    std::vector<StartupFile> files;
    QStringList folders{folders_.configHome + QStringLiteral("/autostart")};
    for (const QString& dir : folders_.configDirs) folders.append(dir + QStringLiteral("/autostart"));
    std::set<QString> seen;
    for (const QString& folder : folders) {
        for (const QString& name : listNames(folder, {QStringLiteral("*.desktop")}, QDir::Files)) {
            if (!seen.insert(name).second) continue;  // the user's file of that name hides this one
            QString id = name;
            id.chop(8);
            const QString path = folder + QLatin1Char('/') + name;
            const auto entry = readDesktopEntry(path, id);
            if (!entry || !autostartEntryStartsIn(*entry, folders_.currentDesktops)) continue;
            startup_keys::Dictionary d;
            d[QStringLiteral("Label")] = startup_keys::Value::ofText(id);
            if (const auto name = entry->localizedName(folders_.language); name && !name->trimmed().isEmpty())
                d[QStringLiteral("Name")] = startup_keys::Value::ofText(*name);
            d[QStringLiteral("RunAtLoad")] = startup_keys::Value::ofBoolean(true);
            if (const auto exec = entry->value(QStringLiteral("Exec"))) {
                if (const QString program = firstWord(*exec); !program.isEmpty())
                    d[QStringLiteral("Program")] = startup_keys::Value::ofText(program);
            }
            const bool disabled = entry->boolValue(QStringLiteral("Hidden")) ||
                                  entry->value(QStringLiteral("X-GNOME-Autostart-enabled")) == QStringLiteral("false");
            d[QStringLiteral("Disabled")] = startup_keys::Value::ofBoolean(disabled);
            files.push_back({path, name, std::move(d)});
        }
    }
    return files;
}

startup_keys::Dictionary unitDictionary(const QString& unitName, const QByteArray& unitText, bool wanted)
{
    startup_keys::Dictionary d;
    d[QStringLiteral("Label")] = startup_keys::Value::ofText(unitName);
    d[QStringLiteral("RunAtLoad")] = startup_keys::Value::ofBoolean(wanted);
    bool inService = false;
    bool restartAlways = false;
    std::optional<QString> program;
    for (const QByteArray& raw : unitText.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            inService = line == "[Service]";
            continue;
        }
        if (!inService) continue;
        if (line.startsWith("Restart=")) {
            restartAlways = line.mid(8).trimmed() == "always";  // the last assignment counts
        } else if (line.startsWith("ExecStart=") && !program) {
            QString command = QString::fromUtf8(line.mid(10)).trimmed();
            while (!command.isEmpty() && QStringLiteral("-@:+!").contains(command.front())) command.remove(0, 1);
            if (const QString word = firstWord(command); !word.isEmpty()) program = word;
        }
    }
    d[QStringLiteral("KeepAlive")] = startup_keys::Value::ofBoolean(restartAlways);
    if (program) d[QStringLiteral("Program")] = startup_keys::Value::ofText(*program);
    return d;
}

std::vector<StartupFile> LinuxStartupSource::agentFiles(bool isSystem) const
{
    const QString userUnits = folders_.configHome + QStringLiteral("/systemd/user");
    QStringList systemConfig = folders_.systemUnitFolders;
    for (const QString& dir : folders_.configDirs) systemConfig.append(dir + QStringLiteral("/systemd/user"));
    std::vector<StartupFile> files;
    for (const EnabledUserService& service : enabledUserServices(userUnits, systemConfig, folders_.vendorUnitFolders)) {
        if (service.enabledByUser == isSystem) continue;
        const auto text = readSmallRegularFile(service.path);
        if (!text) continue;  // unreadable or too large
        files.push_back({service.path, service.unit, unitDictionary(service.unit, *text, true)});
    }
    return files;
}

bool isQueryableLabel(const QString& label)
{
    if (label.isEmpty() || label.startsWith(QLatin1Char('-'))) return false;
    for (const QChar c : label) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            return false;
    }
    return true;
}

bool SystemdUserUnitState::isRunning(const QString& label) const
{
    if (!isQueryableLabel(label)) return false;
    return runsWithStatusZero(runner_, QStringLiteral("/usr/bin/systemctl"),
                              {QStringLiteral("--user"), QStringLiteral("is-active"), QStringLiteral("--quiet"),
                               QStringLiteral("--"), label});
}

}  // namespace tc
