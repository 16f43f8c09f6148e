#include "cleanup/commands/command_history.h"

#include "core/logger.h"
#include "platform/defaults.h"
#include "platform/defaults_backup.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace tc {

namespace {

const QString kKeyText = QString::fromLatin1(CommandHistory::kKey);

// The stored array, or nullopt when a value is stored but is not a byte value holding a JSON array.
std::optional<QJsonArray> storedArray(const UserDefaults& defaults)
{
    if (!defaults.contains(kKeyText)) return QJsonArray();
    const auto bytes = defaults.dataValue(kKeyText);
    if (!bytes) return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(*bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray()) return std::nullopt;
    return doc.array();
}

std::vector<CommandRun> decodeRuns(const QJsonArray& array)
{
    std::vector<CommandRun> runs;
    for (const QJsonValue& v : array) {
        if (!v.isObject()) continue;
        if (auto run = CommandRun::fromJson(v.toObject())) runs.push_back(std::move(*run));
    }
    return runs;
}

}  // namespace

std::vector<CommandRun> CommandHistory::load() const
{
    const auto array = storedArray(defaults_);
    if (!array) return {};
    return decodeRuns(*array);
}

void CommandHistory::append(const CommandRun& run)
{
    const auto newest = run.toJson();
    if (!newest) return;

    const auto array = storedArray(defaults_);
    if (!array) {
        // The stored value is copied (a large byte value as its bytes); when the copy does not stick the
        // history is left as it is rather than replaced.
        const auto kept = keepStoredValue(defaults_, kKeyText);
        if (kept && !writeKeptValue(defaults_, QString::fromLatin1(kUnreadableKey), *kept)) {
            TesmirLogger::shared().error(
                LogCategory::scan,
                QStringLiteral("Command history not saved: the unreadable stored value could not be kept aside"),
                std::nullopt, LogMetadata{{QStringLiteral("key"), kKeyText}});
            return;
        }
        TesmirLogger::shared().error(LogCategory::scan, QStringLiteral("Command history unreadable; kept aside"),
                                     std::nullopt,
                                     LogMetadata{{QStringLiteral("key"), QString::fromLatin1(kUnreadableKey)}});
    }
    QJsonArray out;
    out.append(*newest);
    for (const CommandRun& old : array ? decodeRuns(*array) : std::vector<CommandRun>{}) {
        if (out.size() >= kLimit) break;
        if (auto json = old.toJson()) out.append(*json);
    }
    defaults_.setData(kKeyText, QJsonDocument(out).toJson(QJsonDocument::Compact));
}

}  // namespace tc
