#include "cleanup/commands/command_records.h"

#include "core/format.h"

#include <QJsonValue>

#include <cmath>
#include <limits>

namespace tc {

namespace {

std::optional<QString> stringField(const QJsonObject& o, const char* key) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isString()) return std::nullopt;
    return v.toString();
}

std::optional<double> numberField(const QJsonObject& o, const char* key) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isDouble()) return std::nullopt;
    const double d = v.toDouble();
    if (!std::isfinite(d)) return std::nullopt;
    return d;
}

}  // namespace

std::optional<QJsonObject> CommandResult::toJson() const {
    if (!std::isfinite(duration)) return std::nullopt;
    QJsonObject o;
    o.insert(QStringLiteral("commandId"), commandId);
    o.insert(QStringLiteral("success"), success);
    o.insert(QStringLiteral("stdout"), stdoutText);
    o.insert(QStringLiteral("stderr"), stderrText);
    o.insert(QStringLiteral("exitCode"), exitCode);
    o.insert(QStringLiteral("duration"), duration);
    return o;
}

std::optional<CommandResult> CommandResult::fromJson(const QJsonObject& o) {
    const auto commandId = stringField(o, "commandId");
    const QJsonValue success = o.value(QLatin1String("success"));
    const auto out = stringField(o, "stdout");
    const auto err = stringField(o, "stderr");
    const auto exitCode = numberField(o, "exitCode");
    const auto duration = numberField(o, "duration");
    if (!commandId || !success.isBool() || !out || !err || !exitCode || !duration) return std::nullopt;
    if (*exitCode != std::floor(*exitCode) || *exitCode < std::numeric_limits<qint32>::min() ||
        *exitCode > std::numeric_limits<qint32>::max())
        return std::nullopt;
    CommandResult r;
    r.commandId = *commandId;
    r.success = success.toBool();
    r.stdoutText = *out;
    r.stderrText = *err;
    r.exitCode = qint32(*exitCode);
    r.duration = *duration;
    return r;
}

std::optional<QJsonObject> CommandRun::toJson() const {
    const auto resultJson = result.toJson();
    const double seconds = fmt::toReferenceSeconds(timestamp);
    if (!resultJson || !std::isfinite(seconds)) return std::nullopt;
    QJsonObject o;
    o.insert(QStringLiteral("id"), id);
    o.insert(QStringLiteral("timestamp"), seconds);
    o.insert(QStringLiteral("commandId"), commandId);
    o.insert(QStringLiteral("commandName"), commandName);
    o.insert(QStringLiteral("command"), command);
    o.insert(QStringLiteral("result"), *resultJson);
    return o;
}

std::optional<CommandRun> CommandRun::fromJson(const QJsonObject& o) {
    const auto id = stringField(o, "id");
    const auto timestamp = numberField(o, "timestamp");
    const auto commandId = stringField(o, "commandId");
    const auto commandName = stringField(o, "commandName");
    const auto command = stringField(o, "command");
    const QJsonValue resultValue = o.value(QLatin1String("result"));
    if (!id || !timestamp || !commandId || !commandName || !command || !resultValue.isObject()) return std::nullopt;
    const auto result = CommandResult::fromJson(resultValue.toObject());
    const QDateTime when = fmt::fromReferenceSeconds(*timestamp);
    if (!result || !when.isValid()) return std::nullopt;
    CommandRun run;
    run.id = *id;
    run.timestamp = when;
    run.commandId = *commandId;
    run.commandName = *commandName;
    run.command = *command;
    run.result = *result;
    return run;
}

}  // namespace tc
