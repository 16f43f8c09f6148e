#pragma once

// Readers of the status the other system's security tools print: `spctl --status`, `fdesetup status`,
// `socketfilterfw --getglobalstate` and `csrutil status`. Pure functions on captured text (matched case-insensitively);
// this system reads its own protections in core/security/linux_security_checks.h and never runs these tools.

#include "core/security/security_records.h"

#include <QString>

namespace tc::security_tools {

// A state and the note that describes it.
struct ToolReading {
    FeatureState state = FeatureState::unknown;
    QString note;
    friend bool operator==(const ToolReading&, const ToolReading&) = default;
};

// "assessments enabled": active; "assessments disabled": inactive; else unknown.
FeatureState parseSpctlStatus(const QString& output);

// "FileVault is On": active; "FileVault is Off": inactive; else "Encryption in progress": active; "Decryption in
// progress": inactive; else unknown ("Unable to determine encryption status").
ToolReading parseFdesetupStatus(const QString& output);

// Holding "enabled": active; "disabled": inactive; else unknown ("Unable to determine firewall status").
ToolReading parseSocketFilterGlobalState(const QString& output);

// Holding "enabled": active; "disabled": inactive; else unknown ("Unable to determine SIP status").
ToolReading parseCsrutilStatus(const QString& output);

}  // namespace tc::security_tools
