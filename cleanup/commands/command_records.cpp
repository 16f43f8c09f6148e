#include "cleanup/commands/command_records.h"

#include "core/json_fields.h"

namespace tc {

namespace {

const auto kCommandResultFields =
    json::fields(json::field("commandId", &CommandResult::commandId), json::field("success", &CommandResult::success),
                 json::field("stdout", &CommandResult::stdoutText), json::field("stderr", &CommandResult::stderrText),
                 json::field("exitCode", &CommandResult::exitCode), json::field("duration", &CommandResult::duration));

// The result is nested through its own table: its toJson() answers none for a duration that is not finite.
const auto kCommandRunFields = json::fields(
    json::field("id", &CommandRun::id), json::field("timestamp", &CommandRun::timestamp, json::referenceDate()),
    json::field("commandId", &CommandRun::commandId), json::field("commandName", &CommandRun::commandName),
    json::field("command", &CommandRun::command),
    json::field("result", &CommandRun::result, json::recordOf<CommandResult>(kCommandResultFields)));

// A record holding a number that is not finite (a NaN duration, an invalid date) is refused.
std::optional<QJsonObject> finiteOnly(QJsonObject object)
{
    if (!json::allFinite(object)) return std::nullopt;
    return object;
}

}  // namespace

std::optional<QJsonObject> CommandResult::toJson() const
{
    return finiteOnly(json::encodeFields(*this, kCommandResultFields));
}

std::optional<CommandResult> CommandResult::fromJson(const QJsonObject& o)
{
    return json::decodeFields<CommandResult>(o, kCommandResultFields);
}

std::optional<QJsonObject> CommandRun::toJson() const
{
    return finiteOnly(json::encodeFields(*this, kCommandRunFields));
}

std::optional<CommandRun> CommandRun::fromJson(const QJsonObject& o)
{
    return json::decodeFields<CommandRun>(o, kCommandRunFields);
}

}  // namespace tc
