#include "telemetry/launchagents/launch_agents.h"

#include "telemetry/linux/linux_system.h"
#include "telemetry/linux/startup_collector.h"

#include <QDir>
#include <QFileInfo>

namespace tc {

namespace {

std::optional<QString> textValue(const plist::Dictionary& dictionary, const QString& key)
{
    const auto it = dictionary.find(key);
    if (it == dictionary.end() || it->second.kind != plist::Value::Kind::text) return std::nullopt;
    return it->second.text;
}

// The program path: the "Program" text, else the first string of a non-empty "ProgramArguments" array that holds
// only strings (the reader marks any other array as not a string array). The arguments are only read, never run.
std::optional<QString> programPath(const plist::Dictionary& dictionary)
{
    if (auto program = textValue(dictionary, QStringLiteral("Program"))) return program;
    const auto arguments = plist::stringArrayValue(dictionary, QStringLiteral("ProgramArguments"));
    if (!arguments || arguments->isEmpty()) return std::nullopt;
    return arguments->first();
}

bool isDisabled(const plist::Dictionary& dictionary)
{
    const auto it = dictionary.find(QStringLiteral("Disabled"));
    if (it == dictionary.end()) return false;
    const plist::Value& v = it->second;
    switch (v.kind) {
    case plist::Value::Kind::boolean: return v.boolean;
    case plist::Value::Kind::integer: return v.integer == 1;
    case plist::Value::Kind::real: return v.real == 1.0;
    default: return false;
    }
}

}  // namespace

StartupItem launchAgentItem(const QString& fileName, const plist::Dictionary& dictionary,
                            StartupItem::StartupSource source)
{
    QString label =
        textValue(dictionary, QStringLiteral("Label")).value_or(QString(fileName).remove(QStringLiteral(".plist")));
    StartupItem item;
    item.name = displayNameFromLabel(label);
    item.path = programPath(dictionary);
    if (label.contains(QLatin1Char('.'))) item.bundleIdentifier = label;
    item.isEnabled = !isDisabled(dictionary);
    item.source = source;
    item.canToggle = false;
    return item;
}

std::optional<StartupItem> readLaunchAgentEntry(const QString& fileName, const QString& folderPath,
                                                StartupItem::StartupSource source)
{
    if (!fileName.endsWith(QStringLiteral(".plist"))) return std::nullopt;
    const auto bytes = readSmallRegularFile(QDir(folderPath).filePath(fileName));
    if (!bytes) return std::nullopt;
    const auto dictionary = plist::parseTopDictionary(*bytes);
    if (!dictionary) return std::nullopt;
    return launchAgentItem(fileName, *dictionary, source);
}

std::vector<StartupItem> scanLaunchAgentFolder(const QString& folderPath, StartupItem::StartupSource source)
{
    std::vector<StartupItem> items;
    const QFileInfo info(folderPath);
    if (!info.isDir()) return items;
    const QStringList names =
        QDir(folderPath)
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QString& name : names) {
        if (auto item = readLaunchAgentEntry(name, folderPath, source)) items.push_back(std::move(*item));
    }
    return items;
}

}  // namespace tc
