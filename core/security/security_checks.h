#pragma once

// The six platform security checks (malware definitions, threat removal, app verification, disk encryption,
// network protection, system protection) and the overall verdict.
//
// SecurityChecking is what the screens run: the six builders of one system and checkAll over them. SecurityChecks
// below are the Mac's: they read the system only through the command lines below (run with the injected runner,
// 8 s default time-out, stdout only), file-existence tests, property-list files and modification dates under
// `rootPrefix`. LinuxSecurityChecks (core/security/linux_security_checks.h) are this system's. No check changes a
// setting. Each check blocks while it reads: call them off the main thread (runSecurityChecks does).
//
// A probe that learned nothing gives a feature in state `unknown` with freshness `unknown` (see FeatureState).

#include "core/security/security_records.h"
#include "platform/async.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

namespace tc {

class Clock;
class CommandRunning;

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

class SecurityChecks final : public SecurityChecking {
public:
    // What a feature probe found: the state and the note that describes it.
    struct Probe {
        FeatureState state = FeatureState::unknown;
        QString note;
    };
    struct PackageInfo {
        std::optional<QString> version;
        std::optional<QDateTime> lastUpdate;
    };
    struct ThreatRemovalInfo {
        std::optional<QString> version;
        std::optional<QDateTime> lastUpdate;
        QString technicalName;
    };

    // `runner` and `clock` must outlive the checks. `rootPrefix` is put before every fixed file path ("" on the
    // real system). `systemVersion` is the "major.minor.patch" shown as App Verification's version.
    SecurityChecks(CommandRunning& runner, const Clock& clock, QString rootPrefix = {},
                   QString systemVersion = currentSystemVersion());

    // The running system's version as three decimal parts ("12.0.0"); "0.0.0" when unknown.
    static QString currentSystemVersion();

    SecurityFeature malwareProtection() const override;
    SecurityFeature threatRemoval() const override;
    SecurityFeature appVerification() const override;
    SecurityFeature diskEncryption() const override;
    SecurityFeature networkProtection() const override;
    SecurityFeature systemProtection() const override;

    // Helpers (public for tests).
    // The value of `key` in a package receipt listing: the first line (trimmed of spaces and tabs) that begins
    // with key + ":" (case-insensitive) decides; its trimmed rest, or none when that is empty.
    static std::optional<QString> pkgInfoValue(const QString& output, const QString& key);
    // "install-time" of a receipt listing as seconds since 1970 (decimal, fraction allowed); none when missing or
    // not a finite number in range.
    static std::optional<QDateTime> packageInstallTime(const QString& output);
    // The text of `key` in the property-list file at `path` (under rootPrefix); numbers in decimal form.
    std::optional<QString> plistStringValue(const QString& path, const QString& key) const;
    // Modification time of the file or folder at `path` (under rootPrefix); none when unreadable.
    std::optional<QDateTime> fileModificationDate(const QString& path) const;

    PackageInfo readXProtectInfo() const;
    ThreatRemovalInfo readThreatRemovalInfo() const;
    FeatureState probeGatekeeper() const;
    Probe probeFileVault() const;
    Probe probeFirewall() const;
    Probe probeSystemIntegrity() const;

private:
    std::optional<QString> run(const QString& line) const;  // stdout, or none when the shell did not start
    bool exists(const QString& path) const;
    QString rooted(const QString& path) const;

    CommandRunning& runner_;
    QString rootPrefix_;
    QString systemVersion_;
};

// Runs checkAll() on the utility pool and resumes on the main thread with the status. Cancelling the awaiting task
// stops the run between two checks.
Task<SecurityStatus> runSecurityChecks(std::shared_ptr<const SecurityChecking> checks);

}  // namespace tc
