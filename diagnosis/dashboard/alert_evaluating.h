#pragma once

// Where the dashboard hands every refresh pass for alerting. The alert engine implements it; until it is
// wired in, NoAlertEvaluation stands in.

#include "telemetry/records/snapshot_records.h"

#include <map>

namespace tc {

class AlertEvaluating {
public:
    virtual ~AlertEvaluating() = default;
    // Judges one pass's snapshots; main thread; returns at once.
    virtual void evaluate(const std::map<Domain, TelemetrySnapshot>& snapshots) = 0;
};

class NoAlertEvaluation final : public AlertEvaluating {
public:
    void evaluate(const std::map<Domain, TelemetrySnapshot>&) override {}
    static NoAlertEvaluation& shared()
    {
        static NoAlertEvaluation instance;
        return instance;
    }
};

}  // namespace tc
