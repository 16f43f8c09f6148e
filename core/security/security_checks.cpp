#include "core/security/security_checks.h"

#include "core/format.h"
#include "core/security/plist_reader.h"
#include "platform/clock.h"
#include "platform/process.h"

#include <QFileInfo>
#include <QSysInfo>

#include <cmath>

namespace tc {

namespace {

const QString kXProtectBundles[] = {
    QStringLiteral("/Library/Apple/System/Library/CoreServices/XProtect.bundle"),
    QStringLiteral("/System/Library/CoreServices/XProtect.bundle"),
};
const QString kThreatRemovalApp = QStringLiteral("/Library/Apple/System/Library/CoreServices/XProtect.app");

QString trimBlanks(const QString& s)
{
    qsizetype from = 0;
    qsizetype to = s.size();
    auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (from < to && blank(s[from])) ++from;
    while (to > from && blank(s[to - 1])) --to;
    return s.mid(from, to - from);
}

// A decimal integer: optional sign, then digits only, within the 64-bit range.
std::optional<qint64> parseDecimalInteger(const QString& text)
{
    if (text.isEmpty()) return std::nullopt;
    qsizetype i = 0;
    if (text[0] == u'+' || text[0] == u'-') i = 1;
    if (i == text.size()) return std::nullopt;
    for (qsizetype j = i; j < text.size(); ++j) {
        if (text[j] < u'0' || text[j] > u'9') return std::nullopt;
    }
    bool ok = false;
    const qint64 v = (text[0] == u'+' ? text.mid(1) : text).toLongLong(&ok, 10);
    if (!ok) return std::nullopt;
    return v;
}

// Disk encryption, network and system protection: current when active, else unknown.
FreshnessStatus systemFreshness(FeatureState state)
{
    return state == FeatureState::active ? FreshnessStatus::current : FreshnessStatus::unknown;
}

}  // namespace

SecurityChecking::~SecurityChecking() = default;

SecurityChecks::SecurityChecks(CommandRunning& runner, const Clock& clock, QString rootPrefix, QString systemVersion)
    : SecurityChecking(clock), runner_(runner), rootPrefix_(std::move(rootPrefix)),
      systemVersion_(std::move(systemVersion))
{}

QString SecurityChecks::currentSystemVersion()
{
    QStringList parts = QSysInfo::productVersion().split(u'.', Qt::SkipEmptyParts);
    QStringList numbers;
    for (const QString& p : parts) {
        bool ok = false;
        const qint64 n = p.toLongLong(&ok, 10);
        if (!ok || n < 0) break;
        numbers << QString::number(n);
        if (numbers.size() == 3) break;
    }
    while (numbers.size() < 3) numbers << QStringLiteral("0");
    return numbers.join(u'.');
}

std::optional<QString> SecurityChecks::run(const QString& line) const
{
    const auto result = runner_.runDetailed(line, std::nullopt);
    if (!result) return std::nullopt;
    return result->stdoutText;
}

QString SecurityChecks::rooted(const QString& path) const { return rootPrefix_ + path; }

bool SecurityChecks::exists(const QString& path) const { return QFileInfo::exists(rooted(path)); }

std::optional<QString> SecurityChecks::pkgInfoValue(const QString& output, const QString& key)
{
    const QString prefix = key.toLower() + u':';
    for (const QString& raw : output.split(u'\n', Qt::SkipEmptyParts)) {
        const QString line = trimBlanks(raw);
        if (!line.toLower().startsWith(prefix)) continue;
        const QString rest = trimBlanks(line.mid(key.size() + 1));
        if (rest.isEmpty()) return std::nullopt;
        return rest;
    }
    return std::nullopt;
}

std::optional<QDateTime> SecurityChecks::packageInstallTime(const QString& output)
{
    const auto text = pkgInfoValue(output, QStringLiteral("install-time"));
    if (!text) return std::nullopt;
    bool ok = false;
    const double seconds = text->toDouble(&ok);
    if (!ok || !std::isfinite(seconds)) return std::nullopt;
    const auto ms = fmt::roundToInt64(seconds * 1000.0);
    if (!ms) return std::nullopt;
    const QDateTime date = QDateTime::fromMSecsSinceEpoch(*ms, Qt::UTC);
    if (!date.isValid()) return std::nullopt;
    return date;
}

std::optional<QString> SecurityChecks::plistStringValue(const QString& path, const QString& key) const
{
    const auto dict = plist::readTopDictionary(rooted(path));
    if (!dict) return std::nullopt;
    return plist::stringValue(*dict, key);
}

std::optional<QDateTime> SecurityChecks::fileModificationDate(const QString& path) const
{
    const QFileInfo info(rooted(path));
    if (!info.exists()) return std::nullopt;
    const QDateTime date = info.lastModified().toUTC();
    if (!date.isValid()) return std::nullopt;
    return date;
}

SecurityChecks::PackageInfo SecurityChecks::readXProtectInfo() const
{
    if (const auto out = run(QStringLiteral("pkgutil --pkg-info com.apple.pkg.XProtectPlistConfigData 2>/dev/null"))) {
        return {pkgInfoValue(*out, QStringLiteral("version")), packageInstallTime(*out)};
    }
    for (const QString& bundle : kXProtectBundles) {
        if (!exists(bundle)) continue;
        const QString meta = bundle + QStringLiteral("/Contents/Resources/XProtect.meta.plist");
        const QString info = bundle + QStringLiteral("/Contents/Info.plist");
        PackageInfo result;
        result.version = plistStringValue(meta, QStringLiteral("Version"));
        if (!result.version) result.version = plistStringValue(info, QStringLiteral("CFBundleShortVersionString"));
        if (!result.version) result.version = plistStringValue(info, QStringLiteral("CFBundleVersion"));
        result.lastUpdate = fileModificationDate(meta);
        if (!result.lastUpdate) result.lastUpdate = fileModificationDate(bundle);
        return result;
    }
    return {};
}

SecurityChecks::ThreatRemovalInfo SecurityChecks::readThreatRemovalInfo() const
{
    const QString remediator = QStringLiteral("XProtect Remediator");
    if (const auto out = run(QStringLiteral("pkgutil --pkg-info com.apple.pkg.XProtectPayloads 2>/dev/null"))) {
        ThreatRemovalInfo info{pkgInfoValue(*out, QStringLiteral("version")), packageInstallTime(*out), remediator};
        if (info.version || info.lastUpdate) return info;
    }
    if (const auto out = run(QStringLiteral("pkgutil --pkg-info com.apple.pkg.MRTConfigData 2>/dev/null"))) {
        ThreatRemovalInfo info{pkgInfoValue(*out, QStringLiteral("version")), packageInstallTime(*out),
                               QStringLiteral("MRT")};
        if (info.version || info.lastUpdate) return info;
    }
    if (exists(kThreatRemovalApp)) {
        const QString plist = kThreatRemovalApp + QStringLiteral("/Contents/Info.plist");
        ThreatRemovalInfo info{plistStringValue(plist, QStringLiteral("CFBundleShortVersionString")),
                               fileModificationDate(kThreatRemovalApp), remediator};
        if (!info.version) info.version = plistStringValue(plist, QStringLiteral("CFBundleVersion"));
        return info;
    }
    return {std::nullopt, std::nullopt, remediator};
}

FeatureState SecurityChecks::probeGatekeeper() const
{
    const auto out = run(QStringLiteral("spctl --status"));
    if (!out) return FeatureState::unknown;
    const QString lower = out->toLower();
    if (lower.contains(u"assessments enabled")) return FeatureState::active;
    if (lower.contains(u"assessments disabled")) return FeatureState::inactive;
    return FeatureState::unknown;
}

SecurityChecks::Probe SecurityChecks::probeFileVault() const
{
    const QString unknownNote = QStringLiteral("Unable to determine encryption status");
    const auto out = run(QStringLiteral("fdesetup status 2>/dev/null"));
    if (!out) return {FeatureState::unknown, unknownNote};
    const QString lower = out->toLower();
    if (lower.contains(u"filevault is on"))
        return {FeatureState::active, QStringLiteral("Your disk is fully encrypted")};
    if (lower.contains(u"filevault is off"))
        return {FeatureState::inactive, QStringLiteral("Disk encryption is not enabled")};
    if (lower.contains(u"encryption in progress"))
        return {FeatureState::active, QStringLiteral("Encryption in progress")};
    if (lower.contains(u"decryption in progress"))
        return {FeatureState::inactive, QStringLiteral("Decryption in progress")};
    return {FeatureState::unknown, unknownNote};
}

SecurityChecks::Probe SecurityChecks::probeFirewall() const
{
    const QString on = QStringLiteral("Blocking unauthorized incoming connections");
    const QString off = QStringLiteral("Not blocking incoming connections");
    const QString unknownNote = QStringLiteral("Unable to determine firewall status");
    if (const auto out =
            run(QStringLiteral("/usr/libexec/ApplicationFirewall/socketfilterfw --getglobalstate 2>/dev/null"))) {
        const QString lower = out->toLower();
        if (lower.contains(u"enabled")) return {FeatureState::active, on};
        if (lower.contains(u"disabled")) return {FeatureState::inactive, off};
    }
    const auto out = run(QStringLiteral("defaults read /Library/Preferences/com.apple.alf globalstate 2>/dev/null"));
    if (!out) return {FeatureState::unknown, unknownNote};
    const auto number = parseDecimalInteger(out->trimmed());
    if (!number) return {FeatureState::unknown, unknownNote};
    return *number > 0 ? Probe{FeatureState::active, on} : Probe{FeatureState::inactive, off};
}

SecurityChecks::Probe SecurityChecks::probeSystemIntegrity() const
{
    const QString unknownNote = QStringLiteral("Unable to determine SIP status");
    const auto out = run(QStringLiteral("csrutil status 2>/dev/null"));
    if (!out) return {FeatureState::unknown, unknownNote};
    const QString lower = out->toLower();
    if (lower.contains(u"enabled"))
        return {FeatureState::active, QStringLiteral("System files are protected from modification")};
    if (lower.contains(u"disabled"))
        return {FeatureState::inactive, QStringLiteral("System files can be modified - this reduces security")};
    return {FeatureState::unknown, unknownNote};
}

SecurityFeature SecurityChecks::malwareProtection() const
{
    SecurityFeature f =
        SecurityFeature::described("Malware Protection", "Blocks known malware from running on your Mac",
                                   SecurityCategory::malwareProtection, "shield.fill");
    const PackageInfo info = readXProtectInfo();
    f.technicalName = QStringLiteral("XProtect");
    f.version = info.version;
    f.lastUpdateDate = info.lastUpdate;
    f.state = (info.version || info.lastUpdate) ? FeatureState::active : FeatureState::unknown;
    f.freshnessStatus = f.isKnown() ? freshnessForLastUpdate(info.lastUpdate, clock_.now()) : FreshnessStatus::unknown;
    f.technicalNote = QStringLiteral("Built-in malware definitions updated automatically by Apple");
    return f;
}

SecurityFeature SecurityChecks::threatRemoval() const
{
    SecurityFeature f = SecurityFeature::described("Threat Removal", "Automatically removes known malware if detected",
                                                   SecurityCategory::malwareProtection, "trash.slash.fill");
    const ThreatRemovalInfo info = readThreatRemovalInfo();
    f.technicalName = info.technicalName;
    f.version = info.version;
    f.lastUpdateDate = info.lastUpdate;
    f.state = (info.version || info.lastUpdate) ? FeatureState::active : FeatureState::unknown;
    f.freshnessStatus = f.isKnown() ? freshnessForLastUpdate(info.lastUpdate, clock_.now()) : FreshnessStatus::unknown;
    f.technicalNote = QStringLiteral("Runs periodically to scan for and remove known threats");
    return f;
}

SecurityFeature SecurityChecks::appVerification() const
{
    SecurityFeature f =
        SecurityFeature::described("App Verification", "Checks that apps are signed and notarized before opening",
                                   SecurityCategory::malwareProtection, "checkmark.seal.fill");
    f.technicalName = QStringLiteral("Gatekeeper");
    f.state = probeGatekeeper();
    f.freshnessStatus = f.isKnown() ? FreshnessStatus::current : FreshnessStatus::unknown;
    f.version = systemVersion_;
    switch (f.state) {
    case FeatureState::active:
        f.technicalNote = QStringLiteral("Verifies app signatures and notarization at launch");
        break;
    case FeatureState::inactive:
        f.technicalNote = QStringLiteral("Disabled by user - apps are not verified before running");
        break;
    case FeatureState::unknown: f.technicalNote = QStringLiteral("Unable to determine app verification status"); break;
    }
    return f;
}

SecurityFeature SecurityChecks::diskEncryption() const
{
    SecurityFeature f = SecurityFeature::described("Disk Encryption", "Encrypts all data on your startup disk",
                                                   SecurityCategory::systemProtection, "lock.fill");
    f.technicalName = QStringLiteral("FileVault");
    const Probe p = probeFileVault();
    f.state = p.state;
    f.technicalNote = p.note;
    f.freshnessStatus = systemFreshness(p.state);
    return f;
}

SecurityFeature SecurityChecks::networkProtection() const
{
    SecurityFeature f =
        SecurityFeature::described("Network Protection", "Controls incoming network connections to your Mac",
                                   SecurityCategory::systemProtection, "flame.fill");
    f.technicalName = QStringLiteral("Firewall");
    const Probe p = probeFirewall();
    f.state = p.state;
    f.technicalNote = p.note;
    f.freshnessStatus = systemFreshness(p.state);
    return f;
}

SecurityFeature SecurityChecks::systemProtection() const
{
    SecurityFeature f =
        SecurityFeature::described("System Protection", "Prevents modifications to critical system files",
                                   SecurityCategory::systemProtection, "cpu.fill");
    f.technicalName = QStringLiteral("System Integrity Protection");
    const Probe p = probeSystemIntegrity();
    f.state = p.state;
    f.technicalNote = p.note;
    f.freshnessStatus = systemFreshness(p.state);
    return f;
}

SecurityStatus SecurityChecking::checkAll(const std::function<bool()>& isCancelled) const
{
    using Builder = SecurityFeature (SecurityChecking::*)() const;
    static constexpr Builder kBuilders[] = {
        &SecurityChecking::malwareProtection, &SecurityChecking::threatRemoval,     &SecurityChecking::appVerification,
        &SecurityChecking::diskEncryption,    &SecurityChecking::networkProtection, &SecurityChecking::systemProtection,
    };
    SecurityStatus status;
    for (Builder build : kBuilders) {
        if (isCancelled && isCancelled()) break;
        status.features.push_back((this->*build)());
    }
    status.overallStatus = SecurityStatus::fromFeatures(status.features);
    status.lastChecked = clock_.now();
    return status;
}

Task<SecurityStatus> runSecurityChecks(std::shared_ptr<const SecurityChecking> checks)
{
    auto work = [checks](const CancelProbe& cancelled) { return checks->checkAll(cancelled); };
    SecurityStatus status = co_await runOffMainCancellable(QoS::utility, std::move(work));
    co_return status;
}

}  // namespace tc
