#pragma once

// The six security checks on Linux, each read as a user without administrator rights and never changing a setting:
//  - malware protection: a malware scanner's signature database (ClamAV's, under /var/lib/clamav) and its age;
//  - threat removal: the scanner that uses those signatures;
//  - app verification: the mandatory access control in force (SELinux enforcing, or AppArmor with profiles);
//  - disk encryption: whether the file systems of "/" and of the home folder sit on dm-crypt;
//  - network protection: the host firewall (HostFirewallReader);
//  - system protection: Secure Boot, from the firmware's EFI variables.
// Every fixed path is read under `root` ("" on this machine, a fixture tree in tests). A protection that is not
// there is inactive ("not installed", "not in use"); "unknown" is kept for what could not be read.

#include "core/security/host_firewall.h"
#include "core/security/security_checks.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace tc {

// What one reader found.
struct LinuxSecurityReading {
    FeatureState state = FeatureState::unknown;
    LookedUpText note;
    LookedUpText technicalName;  // a proper name as it is ("AppArmor"), a generic one looked up
};

// Secure Boot: started without UEFI gives inactive; the SecureBoot variable (efivarfs, else the older sysfs form)
// 1 gives active, 0 inactive (setup mode said so); firmware variables that cannot be read give unknown.
LinuxSecurityReading readSecureBoot(const QString& root);

// SELinux when its enforce switch exists (1 enforcing: active; 0 permissive: inactive); else AppArmor when the
// module is there: turned off is inactive; with a readable profile list, active when a profile is enforced; without
// one, active when apparmor.service loads the profiles at start-up, else unknown. Neither module: inactive.
LinuxSecurityReading readMandatoryAccessControl(const QString& root);

// The mounts of "/" and of `home` in <root>/proc/self/mountinfo, each traced from its block device through the
// device-mapper's "slaves" to a dm-crypt target (a "CRYPT-" uuid); an eCryptfs home counts as encrypted. Both
// encrypted: active; a mount that is not: inactive; a device that cannot be traced (ZFS, overlay, network): unknown.
LinuxSecurityReading readDiskEncryption(const QString& root, const QString& home);

// ClamAV's signature database: the daily (else main) database's version and date from its header, the file's
// modification time when the header has no date. Absent when there is no database.
struct MalwareSignatures {
    QString version;
    std::optional<QDateTime> lastUpdate;
    bool updater = false;  // freshclam is installed
};
std::optional<MalwareSignatures> readClamAVSignatures(const QString& root);

class LinuxSecurityChecks final : public SecurityChecking {
public:
    // `clock` must outlive the checks.
    LinuxSecurityChecks(const Clock& clock, QString root, QString home, HostFirewallReader firewall);

    SecurityFeature malwareProtection() const override;
    SecurityFeature threatRemoval() const override;
    SecurityFeature appVerification() const override;
    SecurityFeature diskEncryption() const override;
    SecurityFeature networkProtection() const override;
    SecurityFeature systemProtection() const override;

private:
    QString root_;
    QString home_;
    HostFirewallReader firewall_;
};

}  // namespace tc
