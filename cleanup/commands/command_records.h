#pragma once

// The outcome of an approved command or a directory deletion, and one entry of the command history, with their
// JSON forms: objects keyed by the field names, every key required, dates as seconds since 2001-01-01 UTC.

#include "cleanup/commands/directory_removal.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace tc {

struct CommandResult {
    QString commandId;  // the row's id, or "delete"
    bool success = false;
    QString stdoutText;  // JSON key "stdout"
    QString stderrText;  // JSON key "stderr"
    qint32 exitCode = 0;
    double duration = 0;  // seconds
    // A deletion that did not happen: what kept it (stderrText is its English text). Not part of the JSON form.
    std::optional<DeletionProblem> deletionProblem;

    friend bool operator==(const CommandResult&, const CommandResult&) = default;

    // Refuses (nullopt) a duration that is not finite.
    std::optional<QJsonObject> toJson() const;
    // Nullopt on a missing key or a member of the wrong type (exitCode must be a whole number in range).
    static std::optional<CommandResult> fromJson(const QJsonObject& object);
};

struct CommandRun {
    QString id;  // upper-case UUID text
    QDateTime timestamp;
    QString commandId;
    QString commandName;
    QString command;
    CommandResult result;

    friend bool operator==(const CommandRun&, const CommandRun&) = default;

    std::optional<QJsonObject> toJson() const;
    static std::optional<CommandRun> fromJson(const QJsonObject& object);
};

}  // namespace tc
