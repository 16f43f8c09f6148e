#pragma once

// List elements of the telemetry payloads: one process with one measured amount, one running
// application the user can see, and one startup item. Plain values; every record takes a fresh
// random `id` when made (and when read back from JSON), so ids carry no meaning across passes.

#include "core/looked_up_text.h"

#include <QDateTime>
#include <QJsonObject>
#include <vector>
#include <QString>
#include <QUuid>

#include <optional>

namespace tc {

// Kind of a process. Stored as its raw text.
enum class ProcessType { userApp, systemDaemon, helper, unknown };

// "User App", "System", "Helper", "Unknown".
QString rawText(ProcessType type);
// The case whose raw text equals `text` exactly (case-sensitive); nullopt otherwise.
std::optional<ProcessType> processTypeFromRawText(const QString& text);

// One process with one measured amount: "MB" (units of 2^20 bytes) in memory lists, "%" (percent
// of one core) in CPU lists.
struct ProcessUsage {
    QUuid id = QUuid::createUuid();
    qint32 pid = 0;
    QString name;
    std::optional<double> value;
    QString unit;
    std::optional<LookedUpText> unavailableReason;  // english() for the log and reports, shown() for the screen
    ProcessType processType = ProcessType::unknown;

    // The value as process rows show it: "—" when absent; for unit "%" "%.1f %" below 1 (above 0)
    // and "%.0f %" otherwise; for any other unit the value truncated toward zero, a space and the
    // unit. A value that is not finite, or (other units) lies beyond the 64-bit range, shows "—".
    QString formattedValue() const;

    // JSON form (see the notes at the end of this header).
    QJsonObject toJson() const;
    static std::optional<ProcessUsage> fromJson(const QJsonObject& object);
};

// A record with a fresh id.
ProcessUsage makeProcessUsage(qint32 pid, QString name, std::optional<double> value, QString unit,
                              std::optional<LookedUpText> unavailableReason, ProcessType processType);

// Orders `list` by value, largest first; an absent value counts as 0. Stable: equal values keep
// their order. A NaN value counts as 0 as well, so the ordering stays strict.
void sortProcessesByValue(std::vector<ProcessUsage>& list);

// One running application that the user can see.
struct RunningApp {
    QUuid id = QUuid::createUuid();
    QString name;
    std::optional<QString> bundleIdentifier;
    std::optional<qint32> pid;
    std::optional<QDateTime> lastActivationDate;
    std::optional<QDateTime> launchDate;
    bool isActive = false;

    // How long the application has been running at `now`: "<m>m" under an hour, else
    // "<h>h <m>m". Absent without a launch date. A launch date after `now` counts as 0 seconds.
    std::optional<QString> uptimeText(const QDateTime& now) const;

    // True when a's launch date is earlier than b's; an absent launch date counts as the distant
    // future (so two applications without one compare false both ways).
    static bool launchedBefore(const RunningApp& a, const RunningApp& b);

    // JSON form (see the notes at the end of this header).
    QJsonObject toJson() const;
    static std::optional<RunningApp> fromJson(const QJsonObject& object);
};

// One login item, launch agent, launch daemon or helper tool.
struct StartupItem {
    enum class StartupSource { loginItem, launchAgent, launchDaemon, helperTool };

    QUuid id = QUuid::createUuid();
    QString name;
    std::optional<QString> path;
    std::optional<QString> bundleIdentifier;
    bool isEnabled = true;
    StartupSource source = StartupSource::launchAgent;
    bool canToggle = false;

    // JSON form (see the notes at the end of this header).
    QJsonObject toJson() const;
    static std::optional<StartupItem> fromJson(const QJsonObject& object);
};

// "Login Item", "Launch Agent", "Launch Daemon", "Helper Tool".
QString rawText(StartupItem::StartupSource source);
std::optional<StartupItem::StartupSource> startupSourceFromRawText(const QString& text);

// How many items have isEnabled true.
qint64 countEnabledStartupItems(const std::vector<StartupItem>& items);

// JSON forms: one member per field keyed by the field name, enumerations by raw text, absent
// optionals left out, dates as ISO 8601 UTC text with whole seconds. `id` is written, never read.
// A non-finite double is written as given, so json::encode refuses the document. Decoding fails
// (nullopt) on a missing or null required member, a member of the wrong type, or an unknown
// enumeration text.

}  // namespace tc
