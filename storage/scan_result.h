#pragma once

// The values that carry a workflow scan from the scan engine to the dashboard store: the result of one phase,
// the event that delivers it, the phase itself and the scan state the dashboard publishes. In memory only.

#include "storage/detected_workflow.h"
#include "storage/workflow_snapshot.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <variant>
#include <vector>

namespace tc {

// Raw values "Fast", "Deep", "Complete".
enum class ScanPhase { fast, deep, complete };

QString rawValue(ScanPhase phase);
// Exact, case-sensitive; nullopt for any other text.
std::optional<ScanPhase> scanPhaseFromRaw(const QString& raw);

struct ScanResult {
    std::vector<DetectedWorkflow> workflows;  // largest total first
    std::optional<WorkflowSnapshot> snapshot;
    bool wasThrottled = false;
    double duration = 0;  // seconds since the scan began
    ScanPhase phase = ScanPhase::complete;
    std::optional<QString> scanId;  // none in every result the engine makes

    bool operator==(const ScanResult&) const = default;
};

struct ScanEvent {
    QString scanId;
    ScanResult result;
    QDateTime timestamp;

    bool operator==(const ScanEvent&) const = default;
};

// The scan state as the dashboard store publishes it.
class StorageScanState {
public:
    struct Idle {
        bool hasCachedSnapshot = false;
        bool operator==(const Idle&) const = default;
    };
    struct Scanning {
        QString scanId;
        ScanPhase phase = ScanPhase::fast;
        QDateTime startedAt;
        bool hasCachedSnapshot = false;
        bool operator==(const Scanning&) const = default;
    };
    struct Completed {
        QString scanId;
        QDateTime finishedAt;
        bool operator==(const Completed&) const = default;
    };
    struct Failed {
        QString errorMessage;
        bool hasCachedSnapshot = false;
        bool operator==(const Failed&) const = default;
    };
    using Value = std::variant<Idle, Scanning, Completed, Failed>;

    StorageScanState() : value_(Idle{}) {}
    explicit StorageScanState(Value value) : value_(std::move(value)) {}

    static StorageScanState idle(bool hasCachedSnapshot) { return StorageScanState(Value(Idle{hasCachedSnapshot})); }
    static StorageScanState scanning(QString scanId, ScanPhase phase, QDateTime startedAt, bool hasCachedSnapshot)
    {
        return StorageScanState(Value(Scanning{std::move(scanId), phase, std::move(startedAt), hasCachedSnapshot}));
    }
    static StorageScanState completed(QString scanId, QDateTime finishedAt)
    {
        return StorageScanState(Value(Completed{std::move(scanId), std::move(finishedAt)}));
    }
    static StorageScanState failed(QString errorMessage, bool hasCachedSnapshot)
    {
        return StorageScanState(Value(Failed{std::move(errorMessage), hasCachedSnapshot}));
    }

    const Value& value() const { return value_; }
    // The case's flag; always true for completed.
    bool hasCachedSnapshot() const;

    // Same case and every associated value equal (dates exactly).
    bool operator==(const StorageScanState&) const = default;

private:
    Value value_;
};

}  // namespace tc
