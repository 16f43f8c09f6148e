#include "ui/screens/privacy/privacy_model.h"
#include "ui/screens/common/screen_shorthands.h"

#include "core/l10n.h"
#include "core/permissions/permission_platform.h"
#include "core/privacy/portal_permission_store.h"
#include "core/privacy/privacy_platform.h"
#include "core/security/linux_security_checks.h"
#include "diagnosis/diagnostics/diagnostic_support.h"
#include "platform/main_executor.h"
#include "platform/paths.h"
#include "platform/thread_pool.h"
#include "telemetry/workspace/desktop_workspace.h"
#include "ui/screens/common/host_firewall_inputs.h"

#include <QDBusConnection>

#include <unistd.h>

#include <algorithm>

namespace tc {

namespace {

using Service = PermissionGrants::Service;

QString l10nFormat(const char* key, qint64 value) { return L10n::format(QString::fromLatin1(key), {L10n::arg(value)}); }

const QString kSecurityPane = QStringLiteral("x-apple.systempreferences:com.apple.preference.security");

// The allowed entries of one service; none on a read error.
std::optional<std::vector<PermissionGrants::AppEntry>> allowedEntries(const PermissionGrantReader& reader, Service s)
{
    auto read = reader.readService(s);
    if (read.error) return std::nullopt;
    std::vector<PermissionGrants::AppEntry> kept;
    for (auto& entry : read.apps) {
        if (entry.isAllowed) kept.push_back(std::move(entry));
    }
    return kept;
}

PermissionStatus authorizationStatus(const PrivacyPlatform& platform, PrivacyAuthorizationKind kind,
                                     AuthorizationColumn column)
{
    const auto value = platform.authorizationValue(kind);
    return value ? statusFromAuthorization(*value, column) : PermissionStatus::unavailable;
}

PermissionStatus screenRecordingStatus(const PrivacyPlatform& platform, qint32 ownPid)
{
    if (!platform.hasWindowList()) return PermissionStatus::unavailable;
    const auto windows = platform.onScreenWindows();
    if (!windows) return PermissionStatus::denied;
    for (const PrivacyWindow& w : *windows) {
        if (w.ownerPid != ownPid && w.hasName) return PermissionStatus::granted;
    }
    return PermissionStatus::denied;
}

}  // namespace

QString permissionStatusLabel(PermissionStatus status)
{
    switch (status) {
    case PermissionStatus::granted: return l10n("privacy.statusGranted");
    case PermissionStatus::denied: return l10n("privacy.statusDenied");
    case PermissionStatus::notDetermined: return l10n("privacy.statusNotAsked");
    case PermissionStatus::restricted: return l10n("privacy.statusRestricted");
    case PermissionStatus::limited: return l10n("privacy.statusLimited");
    case PermissionStatus::unavailable: break;
    }
    return l10n("privacy.statusUnavailable");
}

PrivacyTint permissionStatusTint(PermissionStatus status)
{
    switch (status) {
    case PermissionStatus::granted: return PrivacyTint::success;
    case PermissionStatus::denied: return PrivacyTint::error;
    case PermissionStatus::restricted:
    case PermissionStatus::limited: return PrivacyTint::warning;
    case PermissionStatus::notDetermined:
    case PermissionStatus::unavailable: break;
    }
    return PrivacyTint::textSecondary;
}

QString severityLabel(ConcernSeverity severity)
{
    switch (severity) {
    case ConcernSeverity::low: return l10n("privacy.severityLow");
    case ConcernSeverity::medium: return l10n("privacy.severityMedium");
    case ConcernSeverity::high: break;
    }
    return l10n("privacy.severityHigh");
}

PrivacyTint severityTint(ConcernSeverity severity)
{
    switch (severity) {
    case ConcernSeverity::low: return PrivacyTint::primary;
    case ConcernSeverity::medium: return PrivacyTint::warning;
    case ConcernSeverity::high: break;
    }
    return PrivacyTint::error;
}

PrivacyTint scoreTint(qint64 score)
{
    if (score >= 80) return PrivacyTint::success;
    if (score >= 60) return PrivacyTint::warning;
    return PrivacyTint::error;
}

QString scoreLabel(const std::optional<qint64>& score)
{
    return score ? scoreLabel(*score) : l10n("privacy.scoreNotChecked");
}

QString notCheckedText(const QStringList& notChecked)
{
    if (notChecked.isEmpty()) return {};
    return L10n::format(QStringLiteral("privacy.notChecked"), {L10n::arg(notChecked.join(QStringLiteral(", ")))});
}

QString scoreLabel(qint64 score)
{
    if (score >= 90) return l10n("privacy.scoreExcellent");
    if (score >= 70) return l10n("privacy.scoreGood");
    if (score >= 50) return l10n("privacy.scoreFair");
    return l10n("privacy.scorePoor");
}

PermissionStatus statusFromAuthorization(int value, AuthorizationColumn column)
{
    switch (value) {
    case 0: return PermissionStatus::notDetermined;
    case 1: return PermissionStatus::restricted;
    case 2: return PermissionStatus::denied;
    case 3: return PermissionStatus::granted;
    case 4:
        switch (column) {
        case AuthorizationColumn::captureOrLocation: return PermissionStatus::notDetermined;
        case AuthorizationColumn::contactsOrPhotos: return PermissionStatus::limited;
        case AuthorizationColumn::calendar: return PermissionStatus::granted;
        }
        break;
    default: break;
    }
    return PermissionStatus::notDetermined;
}

QString privacyPaneAddress(const QString& anchor) { return kSecurityPane + QStringLiteral("?Privacy_") + anchor; }

QString securityPaneAddress() { return kSecurityPane; }

QString firewallSettingsAddress() { return kSecurityPane + QStringLiteral("?Firewall"); }

QString permissionAnchor(const QString& id)
{
    static const std::vector<std::pair<QString, QString>> anchors{
        {QStringLiteral("camera"), QStringLiteral("Privacy_Camera")},
        {QStringLiteral("microphone"), QStringLiteral("Privacy_Microphone")},
        {QStringLiteral("location"), QStringLiteral("Privacy_LocationServices")},
        {QStringLiteral("contacts"), QStringLiteral("Privacy_Contacts")},
        {QStringLiteral("calendar"), QStringLiteral("Privacy_Calendars")},
        {QStringLiteral("photos"), QStringLiteral("Privacy_Photos")},
        {QStringLiteral("fulldisk"), QStringLiteral("Privacy_AllFiles")},
        {QStringLiteral("accessibility"), QStringLiteral("Privacy_Accessibility")},
        {QStringLiteral("screenrecording"), QStringLiteral("Privacy_ScreenCapture")},
    };
    for (const auto& [key, anchor] : anchors) {
        if (key == id) return anchor;
    }
    return QStringLiteral("Privacy");
}

QString permissionSettingsAddress(const QString& permissionId)
{
    return kSecurityPane + QLatin1Char('?') + permissionAnchor(permissionId);
}

ProtectionState protectionOf(FeatureState state)
{
    switch (state) {
    case FeatureState::active: return ProtectionState::on;
    case FeatureState::inactive: return ProtectionState::off;
    case FeatureState::unknown: break;
    }
    return ProtectionState::unknown;
}

std::shared_ptr<const PrivacyProbes> PrivacyProbes::system()
{
    auto probes = std::make_shared<PrivacyProbes>();
    const QString home = Paths::system().home();
    probes->platform = std::make_shared<UnavailablePrivacyPlatform>();
    probes->fullDiskAccess = std::make_shared<HomeListingProbe>(home);
    probes->database =
        std::make_shared<PortalPermissionStore>(QDBusConnection::sessionBus(), DesktopWorkspace::shared());
    probes->diskEncryption = [home] { return protectionOf(readDiskEncryption(QString(), home).state); };
    probes->firewall = [] { return protectionOf(systemHostFirewall().read().state); };
    probes->ownPid = qint32(::getpid());
    return probes;
}

AppsForService appsForService(const PrivacyProbes& probes, bool canReadTCC, Service service)
{
    AppsForService apps;
    auto read = probes.database->readServiceByAccess(service);
    if (!canReadTCC) {
        // A database that is not there at all says so; one that exists but cannot be read needs the access.
        if (read.error && read.error->kind == PermissionGrants::ReadError::Kind::databaseNotFound)
            apps.error = read.error->description();
        else
            apps.error = l10n("privacy.requiresFullDiskAccess");
        return apps;
    }
    if (read.error) {
        apps.error = read.error->description();
        return apps;
    }
    apps.allowed = std::move(read.allowed);
    apps.denied = std::move(read.denied);
    return apps;
}

std::vector<PrivacyPermission> loadPermissions(const PrivacyProbes& probes, bool canReadTCC)
{
    const PrivacyPlatform& platform = *probes.platform;
    using K = PrivacyAuthorizationKind;
    using C = AuthorizationColumn;
    struct Row {
        const char* id;
        const char* nameKey;
        const char* icon;
        PermissionStatus status;
        Service service;
    };
    PermissionStatus accessibility = PermissionStatus::unavailable;
    if (const auto trusted = platform.accessibilityTrusted())
        accessibility = *trusted ? PermissionStatus::granted : PermissionStatus::denied;
    const Row rows[] = {
        {"camera", "privacy.permCamera", "camera.fill", authorizationStatus(platform, K::camera, C::captureOrLocation),
         Service::camera},
        {"microphone", "privacy.permMicrophone", "mic.fill",
         authorizationStatus(platform, K::microphone, C::captureOrLocation), Service::microphone},
        {"location", "privacy.permLocation", "location.fill",
         authorizationStatus(platform, K::location, C::captureOrLocation), Service::location},
        {"contacts", "privacy.permContacts", "person.crop.circle.fill",
         authorizationStatus(platform, K::contacts, C::contactsOrPhotos), Service::contacts},
        {"calendar", "privacy.permCalendar", "calendar", authorizationStatus(platform, K::calendar, C::calendar),
         Service::calendar},
        {"photos", "privacy.permPhotos", "photo.fill", authorizationStatus(platform, K::photos, C::contactsOrPhotos),
         Service::photos},
        {"fulldisk", "privacy.permFullDisk", "externaldrive.fill",
         probes.fullDiskAccess->probe() ? PermissionStatus::granted : PermissionStatus::denied,
         Service::fullDiskAccess},
        {"accessibility", "privacy.permAccessibility", "accessibility", accessibility, Service::accessibility},
        {"screenrecording", "privacy.permScreenRecording", "rectangle.inset.filled.and.person.filled",
         screenRecordingStatus(platform, probes.ownPid), Service::screenRecording},
    };
    std::vector<PrivacyPermission> permissions;
    for (const Row& row : rows) {
        AppsForService apps = appsForService(probes, canReadTCC, row.service);
        permissions.push_back({QString::fromLatin1(row.id), l10n(row.nameKey), QString::fromLatin1(row.icon),
                               row.status, std::move(apps.allowed), std::move(apps.denied), std::move(apps.error)});
    }
    return permissions;
}

std::vector<PrivacyConcern> loadConcerns(const PrivacyProbes& probes, bool canReadTCC)
{
    std::vector<PrivacyConcern> concerns;
    if (canReadTCC) {
        struct Rule {
            Service service;
            std::size_t threshold;
            const char* id;
            const char* icon;
            const char* title;
            const char* description;
            bool countInDescription;
            ConcernSeverity severity;
            const char* anchor;
        };
        const Rule rules[] = {
            {Service::camera, 6, "camera-access", "camera.fill", "privacy.concernCameraTitle",
             "privacy.concernCameraDesc", true, ConcernSeverity::medium, "Camera"},
            {Service::microphone, 6, "microphone-access", "mic.fill", "privacy.concernMicrophoneTitle",
             "privacy.concernMicrophoneDesc", true, ConcernSeverity::medium, "Microphone"},
            {Service::accessibility, 4, "accessibility-granted", "accessibility", "privacy.concernAccessibilityTitle",
             "privacy.concernAccessibilityDesc", false, ConcernSeverity::low, "Accessibility"},
        };
        for (const Rule& rule : rules) {
            const auto kept = allowedEntries(*probes.database, rule.service);
            if (!kept || kept->size() < rule.threshold) continue;
            QStringList names;
            for (std::size_t i = 0; i < kept->size() && i < 3; ++i) names.append((*kept)[i].displayName);
            concerns.push_back(
                {QString::fromLatin1(rule.id), QString::fromLatin1(rule.icon), l10n(rule.title),
                 rule.countInDescription ? l10nFormat(rule.description, qint64(kept->size())) : l10n(rule.description),
                 rule.severity, names,
                 PrivacyAction{l10n("privacy.review"), privacyPaneAddress(QString::fromLatin1(rule.anchor)), {}}});
        }
    }
    if (probes.platform->authorizationValue(PrivacyAuthorizationKind::location) == 3) {
        concerns.push_back(
            {QStringLiteral("location-always"),
             QStringLiteral("location.fill"),
             l10n("privacy.concernLocationTitle"),
             l10n("privacy.concernLocationDesc"),
             ConcernSeverity::low,
             {},
             PrivacyAction{l10n("privacy.change"), privacyPaneAddress(QStringLiteral("LocationServices")), {}}});
    }
    return concerns;
}

std::vector<PrivacyRecommendation> loadRecommendations(ProtectionState fileVault, ProtectionState firewall)
{
    std::vector<PrivacyRecommendation> recommendations;
    // A disk is encrypted when the system is installed: nothing here turns it on for the disk in use, so the
    // recommendation says so instead of offering a button.
    if (fileVault == ProtectionState::off) {
        recommendations.push_back({QStringLiteral("filevault"), QStringLiteral("lock.shield"),
                                   l10n("privacy.recFileVaultTitle"),
                                   l10n("privacy.recFileVaultDesc") + QLatin1Char(' ') +
                                       l10n("privacy.recFileVaultHow"),
                                   std::nullopt});
    }
    // The firewall's own settings program, where one is installed (the screen drops the button, saying why, where
    // none is).
    if (firewall == ProtectionState::off) {
        recommendations.push_back({QStringLiteral("firewall"), QStringLiteral("flame"),
                                   l10n("privacy.recFirewallTitle"), l10n("privacy.recFirewallDesc"),
                                   PrivacyAction{l10n("privacy.openFirewallSettings"), firewallSettingsAddress(), {}}});
    }
    recommendations.push_back({QStringLiteral("review"), QStringLiteral("checklist"), l10n("privacy.recReviewTitle"),
                               l10n("privacy.recReviewDesc"), std::nullopt});
    return recommendations;
}

void calculateScores(const PrivacyProbes& probes, PrivacyResult& result, ProtectionState fileVault,
                     ProtectionState firewall)
{
    result.notChecked.clear();
    // Permissions.
    const bool platformAnswered =
        std::any_of(result.permissions.begin(), result.permissions.end(), [](const PrivacyPermission& p) {
            return p.id != QLatin1String("fulldisk") && p.status != PermissionStatus::unavailable;
        });
    result.permissionScore.reset();
    if (result.canReadTCC) {
        qint64 penalty = 0;
        bool anyRead = false;
        for (Service s : {Service::camera, Service::microphone, Service::accessibility, Service::screenRecording,
                          Service::fullDiskAccess}) {
            if (!probes.database->checkDatabaseAccess()) continue;
            const auto kept = allowedEntries(*probes.database, s);
            if (!kept) continue;  // not recorded here, or not read: not counted either way
            anyRead = true;
            const qint64 n = qint64(kept->size());
            if (n > 0) penalty += std::min<qint64>(3 * n, 15);
        }
        if (anyRead) result.permissionScore = std::max<qint64>(0, 100 - penalty);
    } else if (platformAnswered) {
        const qint64 penalty =
            5 * qint64(std::count_if(result.permissions.begin(), result.permissions.end(),
                                     [](const PrivacyPermission& p) { return p.status == PermissionStatus::granted; }));
        result.permissionScore = std::max<qint64>(0, 100 - penalty);
    }
    if (!result.permissionScore) result.notChecked << l10n("privacy.notChecked.permissions");

    // Exposure: the concerns come from the grants and from the location authorisation.
    result.exposureScore.reset();
    if (result.canReadTCC || probes.platform->authorizationValue(PrivacyAuthorizationKind::location)) {
        qint64 exposure = 0;
        for (const PrivacyConcern& c : result.concerns) {
            switch (c.severity) {
            case ConcernSeverity::low: exposure += 5; break;
            case ConcernSeverity::medium: exposure += 15; break;
            case ConcernSeverity::high: exposure += 30; break;
            }
        }
        result.exposureScore = std::max<qint64>(0, 100 - exposure);
    }

    // Protection over the protections that were read.
    qint64 read = 0;
    qint64 on = 0;
    for (ProtectionState p : {fileVault, firewall}) {
        if (p == ProtectionState::unknown) continue;
        ++read;
        if (p == ProtectionState::on) ++on;
    }
    result.protectionScore.reset();
    if (read > 0) result.protectionScore = 50 + 50 * on / read;
    if (fileVault == ProtectionState::unknown) result.notChecked << l10n("privacy.notChecked.encryption");
    if (firewall == ProtectionState::unknown) result.notChecked << l10n("privacy.notChecked.firewall");

    qint64 sum = 0;
    qint64 count = 0;
    for (const auto& component : {result.permissionScore, result.exposureScore, result.protectionScore}) {
        if (component) {
            sum += *component;
            ++count;
        }
    }
    result.privacyScore.reset();
    if (count > 0) result.privacyScore = sum / count;
}

PrivacyResult computePrivacy(const PrivacyProbes& probes)
{
    PrivacyResult result;
    result.canReadTCC = probes.database->checkDatabaseAccess();
    result.permissions = loadPermissions(probes, result.canReadTCC);
    result.concerns = loadConcerns(probes, result.canReadTCC);
    const ProtectionState fileVault = probes.diskEncryption ? probes.diskEncryption() : ProtectionState::unknown;
    const ProtectionState firewall = probes.firewall ? probes.firewall() : ProtectionState::unknown;
    result.recommendations = loadRecommendations(fileVault, firewall);
    calculateScores(probes, result, fileVault, firewall);
    return result;
}

QString summaryText(const PrivacyPermission& permission)
{
    QStringList parts{permissionStatusLabel(permission.status)};
    if (!permission.allowedApps.empty())
        parts.append(l10nFormat("privacy.countAllowed", qint64(permission.allowedApps.size())));
    if (!permission.deniedApps.empty())
        parts.append(l10nFormat("privacy.countDenied", qint64(permission.deniedApps.size())));
    return parts.join(QStringLiteral(" · "));
}

std::vector<PermissionGrants::AppEntry> filterEntries(const std::vector<PermissionGrants::AppEntry>& entries,
                                                       const QString& query)
{
    if (query.isEmpty()) return entries;
    std::vector<PermissionGrants::AppEntry> kept;
    for (const auto& e : entries) {
        if (e.displayName.contains(query, Qt::CaseInsensitive) ||
            (e.subtitle && e.subtitle->contains(query, Qt::CaseInsensitive)))
            kept.push_back(e);
    }
    return kept;
}

IconRow iconRow(const PrivacyPermission& permission)
{
    IconRow row;
    const std::size_t total = permission.allowedApps.size() + permission.deniedApps.size();
    for (const auto* list : {&permission.allowedApps, &permission.deniedApps}) {
        for (const auto& e : *list) {
            if (row.shown.size() < 4) row.shown.push_back(e);
        }
    }
    row.overflow = int(total - row.shown.size());
    return row;
}

// ---------------------------------------------------------------------------------------------------------------

PrivacyViewModel::PrivacyViewModel(std::shared_ptr<const PrivacyProbes> probes,
                                   std::function<void(const QString&)> openAddress, QObject* parent)
    : QObject(parent), probes_(std::move(probes)), openAddress_(std::move(openAddress))
{}

void PrivacyViewModel::refresh()
{
    if (running_) {
        pending_ = true;  // runs once more when the current one has published
        return;
    }
    start();
}

void PrivacyViewModel::start()
{
    running_ = true;
    pending_ = false;
    QPointer<PrivacyViewModel> self(this);
    dispatchGlobal(QoS::userInitiated, [self, probes = probes_] {
        auto result = std::make_shared<PrivacyResult>(computePrivacy(*probes));
        MainExecutor::post([self, result] {
            if (self) self->publish(std::move(*result));
        });
    });
}

void PrivacyViewModel::publish(PrivacyResult result)
{
    // The actions open their address through the model while it exists.
    QPointer<PrivacyViewModel> self(this);
    auto bind = [&](std::optional<PrivacyAction>& action) {
        if (!action) return;
        action->handler = [self, address = action->address] {
            if (self && self->openAddress_) self->openAddress_(address);
        };
    };
    for (auto& c : result.concerns) bind(c.action);
    for (auto& r : result.recommendations) bind(r.action);

    result_.canReadTCC = result.canReadTCC;
    emit fieldPublished(Field::canReadTCC);
    result_.permissions = std::move(result.permissions);
    emit fieldPublished(Field::permissions);
    result_.concerns = std::move(result.concerns);
    emit fieldPublished(Field::concerns);
    result_.recommendations = std::move(result.recommendations);
    emit fieldPublished(Field::recommendations);
    result_.permissionScore = result.permissionScore;
    emit fieldPublished(Field::permissionScore);
    result_.exposureScore = result.exposureScore;
    emit fieldPublished(Field::exposureScore);
    result_.protectionScore = result.protectionScore;
    emit fieldPublished(Field::protectionScore);
    result_.notChecked = std::move(result.notChecked);  // said beside the score, so published with it
    result_.privacyScore = result.privacyScore;
    emit fieldPublished(Field::privacyScore);

    running_ = false;
    emit refreshed();
    if (pending_) start();
}

}  // namespace tc
