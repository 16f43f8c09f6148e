#pragma once

// The six platform security checks (malware definitions, threat removal, app verification, disk encryption,
// network protection, system protection) and the overall verdict.
//
// SecurityChecking is what the screens run: the six builders of one system and checkAll over them. This system's
// builders are LinuxSecurityChecks (core/security/linux_security_checks.h). No check changes a setting. Each check
// blocks while it reads: call them off the main thread (runSecurityChecks does).
//
// A probe that learned nothing gives a feature in state `unknown` with freshness `unknown` (see FeatureState).

#include "core/security/security_records.h"
#include "platform/async.h"

#include <functional>
#include <memory>

namespace tc {

class Clock;

class SecurityChecking {
public:
    virtual ~SecurityChecking();

    // The six builders; each gives a feature with a fresh id and cannot fail.
    virtual SecurityFeature malwareProtection() const = 0;
    virtual SecurityFeature threatRemoval() const = 0;
    virtual SecurityFeature appVerification() const = 0;
    virtual SecurityFeature diskEncryption() const = 0;
    virtual SecurityFeature networkProtection() const = 0;
    virtual SecurityFeature systemProtection() const = 0;

    // All six in the order above, the verdict and the time after the last check. `isCancelled` is polled between
    // checks; a cancelled run returns the features checked so far.
    SecurityStatus checkAll(const std::function<bool()>& isCancelled = {}) const;

protected:
    // `clock` must outlive the checks.
    explicit SecurityChecking(const Clock& clock) : clock_(clock) {}
    const Clock& clock_;
};

// Runs checkAll() on the utility pool and resumes on the main thread with the status. Cancelling the awaiting task
// stops the run between two checks.
Task<SecurityStatus> runSecurityChecks(std::shared_ptr<const SecurityChecking> checks);

}  // namespace tc
