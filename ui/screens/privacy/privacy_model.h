#pragma once

// What the privacy screen shows, worked out without widgets: the nine permissions of this application with
// the applications the privacy database lists for each, the concerns and recommendations drawn from them, and
// the privacy score with its three components.
//
// `computePrivacy` runs every probe (authorisation values, accessibility trust, window list, Full Disk Access,
// the grants of other applications, disk encryption and the firewall) and blocks: it runs off the main thread.
// On Linux the grants come from the desktop portal's permission store, disk encryption and the firewall from the
// same readers as the security checks. A check that could not be read is left out of the score, never counted as
// failed, and the result lists what could not be checked.
// `PrivacyViewModel` drives it from the main thread and publishes the result there, field by field in a fixed
// order. Every probe is injected, so all of it runs in tests on scripted answers.

#include "core/privacy/permission_grants.h"
#include "core/security/security_records.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tc {

class FullDiskAccessProbe;
class PrivacyPlatform;

enum class PermissionStatus { granted, denied, notDetermined, restricted, limited, unavailable };
enum class ConcernSeverity { low, medium, high };
// The colour tokens the screen's texts and tints take.
enum class PrivacyTint { primary, success, warning, error, textSecondary };

QString permissionStatusLabel(PermissionStatus status);
PrivacyTint permissionStatusTint(PermissionStatus status);
QString severityLabel(ConcernSeverity severity);
PrivacyTint severityTint(ConcernSeverity severity);
// 80 and above success, 60...79 warning, below 60 error.
PrivacyTint scoreTint(qint64 score);
// 90 "privacy.scoreExcellent", 70 "privacy.scoreGood", 50 "privacy.scoreFair", else "privacy.scorePoor".
QString scoreLabel(qint64 score);
// The same, and "privacy.scoreNotChecked" when there is no score.
QString scoreLabel(const std::optional<qint64>& score);
// "privacy.notChecked" with the phrases joined, or "" when everything was checked.
QString notCheckedText(const QStringList& notChecked);

// Authorisation value -> status, per column of the status table.
enum class AuthorizationColumn { captureOrLocation, contactsOrPhotos, calendar };
PermissionStatus statusFromAuthorization(int value, AuthorizationColumn column);

// The settings addresses (pure; on systems without those panes the buttons are drawn disabled).
QString privacyPaneAddress(const QString& anchor);               // "...security?Privacy_" + anchor
QString securityPaneAddress();                                   // "...security"
QString firewallSettingsAddress();                               // "...security?Firewall": the firewall's settings program
QString permissionSettingsAddress(const QString& permissionId);  // "...security?" + anchor of the id
QString permissionAnchor(const QString& permissionId);           // "Privacy_Camera" ..., else "Privacy"

struct PrivacyAction {
    QString label;
    QString address;                // what the handler opens
    std::function<void()> handler;  // runs on the main thread
};

struct PrivacyPermission {
    QString id;
    QString name;
    QString icon;
    PermissionStatus status = PermissionStatus::unavailable;
    std::vector<PermissionGrants::AppEntry> allowedApps;
    std::vector<PermissionGrants::AppEntry> deniedApps;
    std::optional<QString> dataError;
};

struct PrivacyConcern {
    QString id;
    QString icon;
    QString title;
    QString description;
    ConcernSeverity severity = ConcernSeverity::low;
    QStringList affectedApps;
    std::optional<PrivacyAction> action;
};

struct PrivacyRecommendation {
    QString id;
    QString icon;
    QString title;
    QString description;
    std::optional<PrivacyAction> action;
};

// A security tool's answer: on, off, or unknown (the tool is not installed here: status 127, no output).
enum class ProtectionState { on, off, unknown };

// Everything the privacy probes answer with.
struct PrivacyProbes {
    std::shared_ptr<const PrivacyPlatform> platform;
    std::shared_ptr<const FullDiskAccessProbe> fullDiskAccess;
    std::shared_ptr<const PermissionGrantReader> database;
    // Disk encryption and the firewall; an empty one reads unknown.
    std::function<ProtectionState()> diskEncryption;
    std::function<ProtectionState()> firewall;
    qint32 ownPid = 0;

    // This machine: no permission frameworks, the home listing as Full Disk Access, the desktop portal's permission
    // store on the session bus, dm-crypt and the host firewall as the security checks read them.
    static std::shared_ptr<const PrivacyProbes> system();
};

// A security reading as a protection: active on, inactive off, unknown unknown.
ProtectionState protectionOf(FeatureState state);

// What one refresh found, in publication order. A score is absent when nothing behind it could be read.
struct PrivacyResult {
    bool canReadTCC = false;
    std::vector<PrivacyPermission> permissions;
    std::vector<PrivacyConcern> concerns;
    std::vector<PrivacyRecommendation> recommendations;
    std::optional<qint64> permissionScore;
    std::optional<qint64> exposureScore;
    std::optional<qint64> protectionScore;
    std::optional<qint64> privacyScore;
    // What could not be checked, as localised phrases ("application permissions (...)", "disk encryption").
    QStringList notChecked;
};

// The steps of a refresh, each usable on its own (tests).
struct AppsForService {
    std::vector<PermissionGrants::AppEntry> allowed;
    std::vector<PermissionGrants::AppEntry> denied;
    std::optional<QString> error;
};
AppsForService appsForService(const PrivacyProbes& probes, bool canReadTCC, PermissionGrants::Service service);
std::vector<PrivacyPermission> loadPermissions(const PrivacyProbes& probes, bool canReadTCC);
// Concerns and recommendations carry their addresses; the handlers are added by the view model.
std::vector<PrivacyConcern> loadConcerns(const PrivacyProbes& probes, bool canReadTCC);
std::vector<PrivacyRecommendation> loadRecommendations(ProtectionState fileVault, ProtectionState firewall);
// The scores over what was read:
//  - permissions: with the grants readable, 100 - min(3n, 15) per counted service (camera, microphone,
//    accessibility, screen recording, Full Disk Access) whose grants were read; without them, 100 - 5 per granted
//    status of this application when the platform answered any status (other than Full Disk Access); else absent;
//  - exposure: 100 - 5/15/30 per low/medium/high concern, when the grants or the location authorisation were read;
//  - protection: 50 + 50 x the share of the read protections (disk encryption, firewall) that are on (both read:
//    75 for encryption, 25 more for the firewall); absent when neither was read;
//  - privacy: the mean of the present components (whole division); absent when none is.
void calculateScores(const PrivacyProbes& probes, PrivacyResult& result, ProtectionState fileVault,
                     ProtectionState firewall);
// The whole refresh (blocking; FileVault and firewall asked once).
PrivacyResult computePrivacy(const PrivacyProbes& probes);

// The detail sheet's texts.
// Status label, then "privacy.countAllowed" and "privacy.countDenied" when not 0, joined with " · ".
QString summaryText(const PrivacyPermission& permission);
// Entries whose display name or subtitle contains `query` (case-insensitive, as typed); all for "".
std::vector<PermissionGrants::AppEntry> filterEntries(const std::vector<PermissionGrants::AppEntry>& entries,
                                                       const QString& query);
// The card's icon row: allowed then denied, at most 4, and how many more.
struct IconRow {
    std::vector<PermissionGrants::AppEntry> shown;
    int overflow = 0;
};
IconRow iconRow(const PrivacyPermission& permission);

// The screen's model: owns the probes, runs a refresh off the main thread and publishes on the main thread
// in the order canReadTCC, permissions, concerns, recommendations, permissionScore, exposureScore,
// protectionScore, privacyScore. A refresh asked for while one runs waits for it, then runs once.
class PrivacyViewModel : public QObject {
    Q_OBJECT
public:
    enum class Field {
        canReadTCC,
        permissions,
        concerns,
        recommendations,
        permissionScore,
        exposureScore,
        protectionScore,
        privacyScore
    };
    Q_ENUM(Field)

    // `openAddress` opens a settings address (the actions' handlers); may be empty.
    PrivacyViewModel(std::shared_ptr<const PrivacyProbes> probes, std::function<void(const QString&)> openAddress,
                     QObject* parent = nullptr);

    const PrivacyResult& current() const { return result_; }
    bool isRefreshing() const { return running_; }
    void refresh();

signals:
    void fieldPublished(tc::PrivacyViewModel::Field field);
    void refreshed();

private:
    void start();
    void publish(PrivacyResult result);

    std::shared_ptr<const PrivacyProbes> probes_;
    std::function<void(const QString&)> openAddress_;
    PrivacyResult result_;
    bool running_ = false;
    bool pending_ = false;
};

}  // namespace tc
