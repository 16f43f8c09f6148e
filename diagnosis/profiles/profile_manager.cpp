#include "diagnosis/profiles/profile_manager.h"

#include "core/json_coding.h"
#include "core/l10n.h"
#include "core/logger.h"
#include "diagnosis/profiles/checked_defaults.h"
#include "platform/defaults.h"
#include "storage/detected_workflow.h"

#include <QJsonArray>
#include <QUuid>

#include <algorithm>
#include <cmath>

namespace tc {

namespace {

QString key(const char* k) { return QString::fromUtf8(k); }

}  // namespace

ProfileManager::ProfileManager(UserDefaults& defaults, QObject* parent) : QObject(parent), defaults_(defaults)
{
    loadCustomProfiles();
    const QString selected = defaults_.stringValue(key(profileKey)).value_or(key(UserProfile::generalId));
    if (auto builtIn = UserProfile::builtIn(selected)) {
        current_ = *builtIn;
    } else if (auto custom = customProfile(selected)) {
        current_ = *custom;
    } else {
        current_ = UserProfile::general();
    }
}

ProfileManager::~ProfileManager() = default;

ProfileManager& ProfileManager::shared()
{
    static ProfileManager* manager = new ProfileManager(UserDefaults::standard());
    return *manager;
}

void ProfileManager::loadCustomProfiles()
{
    const QString listKey = key(customProfilesKey);
    const std::optional<QByteArray> stored = defaults_.dataValue(listKey);
    const std::optional<QJsonValue> document = stored ? json::decode(*stored) : std::nullopt;
    if (document && document->isArray()) {
        const QJsonArray array = document->toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            std::optional<UserProfile> profile;
            if (array.at(i).isObject()) profile = UserProfile::fromJson(array.at(i).toObject());
            if (profile) {
                custom_.push_back(std::move(*profile));
                continue;
            }
            TesmirLogger::shared().warning(
                LogCategory::profile, QStringLiteral("Skipped unreadable custom profile"),
                LogMetadata{{QStringLiteral("key"), listKey}, {QStringLiteral("index"), QString::number(i)}});
            unreadStoredList_ = keepStoredValue(defaults_, listKey);
        }
        return;
    }
    // Missing or not a JSON array: the legacy single profile, if any. A stored value that is not a list
    // would be replaced by the next save (nor is a value of another type), so it is kept for the backup.
    unreadStoredList_ = keepStoredValue(defaults_, listKey);
    if (const auto legacy = defaults_.dataValue(key(legacyCustomKey))) {
        const std::optional<QJsonValue> legacyDocument = json::decode(*legacy);
        if (legacyDocument && legacyDocument->isObject()) {
            if (auto profile = UserProfile::fromJson(legacyDocument->toObject()))
                custom_.push_back(std::move(*profile));
        }
    }
}

std::optional<UserProfile> ProfileManager::customProfile(const QString& id) const
{
    for (const UserProfile& p : custom_) {
        if (p.id == id) return p;
    }
    return std::nullopt;
}

void ProfileManager::setCurrent(UserProfile profile)
{
    emit currentProfileWillChange();
    current_ = std::move(profile);
    emit currentProfileChanged();
}

void ProfileManager::setCustom(std::vector<UserProfile> list)
{
    emit customProfilesWillChange();
    custom_ = std::move(list);
    emit customProfilesChanged();
}

void ProfileManager::selectProfile(const UserProfile& profile)
{
    UserProfile next = profile;
    if (auto custom = customProfile(profile.id)) {
        next = std::move(*custom);
    } else if (auto builtIn = UserProfile::builtIn(profile.id)) {
        next = std::move(*builtIn);
    }
    setCurrent(next);
    storeCheckedString(defaults_, key(profileKey), current_.id);
}

bool ProfileManager::updateCustomProfile(const UserProfile& profile)
{
    UserProfile q = profile;
    q.isCustom = true;
    std::vector<UserProfile> list = custom_;
    auto it = std::find_if(list.begin(), list.end(), [&](const UserProfile& p) { return p.id == profile.id; });
    if (it != list.end()) {
        *it = q;
    } else {
        list.push_back(q);
    }
    setCustom(std::move(list));
    const bool stored = saveCustomProfiles();
    if (current_.id == profile.id) setCurrent(q);
    TesmirLogger::shared().debug(LogCategory::app, QStringLiteral("Custom profile updated"),
                                 LogMetadata{{QStringLiteral("name"), profile.name}});
    return stored;
}

UserProfile ProfileManager::createCustomProfile(const UserProfile& source)
{
    UserProfile p;
    p.id = QStringLiteral("custom-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().left(8);
    p.name = QStringLiteral("Custom (") + source.displayName() + QStringLiteral(")");
    p.description = source.displayDescription();
    p.icon = source.icon;
    p.expectedCacheSizeGB = source.expectedCacheSizeGB;
    p.expectedAppCount = source.expectedAppCount;
    p.ignoredFolders = source.ignoredFolders;
    p.expectedProcesses = source.expectedProcesses;
    p.normalMemoryUsagePercent = source.normalMemoryUsagePercent;
    p.expectedFreeSpaceGB = source.expectedFreeSpaceGB.value_or(15.0);
    p.expectedStartupItemCount = source.expectedStartupItemCount.value_or(4);
    p.isCustom = true;
    updateCustomProfile(p);
    selectProfile(p);
    return p;
}

void ProfileManager::deleteCustomProfile(const QString& id)
{
    std::vector<UserProfile> list;
    for (const UserProfile& p : custom_) {
        if (p.id != id) list.push_back(p);
    }
    setCustom(std::move(list));
    saveCustomProfiles();
    if (current_.id == id) selectProfile(UserProfile::general());
}

void ProfileManager::resetCustomProfile(const QString& id)
{
    const auto it = std::find_if(custom_.begin(), custom_.end(), [&](const UserProfile& p) { return p.id == id; });
    if (it == custom_.end()) return;
    const UserProfile& t = UserProfile::customTemplate();
    UserProfile r;
    r.id = it->id;
    r.name = it->name;
    r.description = it->description;
    r.icon = it->icon;
    r.expectedCacheSizeGB = t.expectedCacheSizeGB;
    r.expectedAppCount = t.expectedAppCount;
    r.normalMemoryUsagePercent = t.normalMemoryUsagePercent;
    r.expectedFreeSpaceGB = t.expectedFreeSpaceGB;
    r.expectedStartupItemCount = t.expectedStartupItemCount;
    r.isCustom = true;
    std::vector<UserProfile> list = custom_;
    list[static_cast<size_t>(it - custom_.begin())] = r;
    setCustom(std::move(list));
    saveCustomProfiles();
    if (current_.id == id) setCurrent(r);
}

bool ProfileManager::saveCustomProfiles()
{
    QJsonArray array;
    for (const UserProfile& p : custom_) array.append(p.toJson());
    const std::optional<QByteArray> bytes = json::encode(array, json::Layout::compact);
    if (!bytes) return false;
    if (unreadStoredList_) {
        if (!writeKeptValue(defaults_, key(customProfilesBackupKey), *unreadStoredList_)) {
            TesmirLogger::shared().error(LogCategory::profile, QStringLiteral("Failed to write user defaults"),
                                         std::nullopt,
                                         LogMetadata{{QStringLiteral("key"), key(customProfilesBackupKey)}});
            return false;
        }
        TesmirLogger::shared().warning(LogCategory::profile,
                                       QStringLiteral("Stored custom profiles copied before replacing them"),
                                       LogMetadata{{QStringLiteral("key"), key(customProfilesKey)},
                                                   {QStringLiteral("backup"), key(customProfilesBackupKey)}});
        unreadStoredList_.reset();
    }
    return storeCheckedData(defaults_, key(customProfilesKey), *bytes);
}

QString ProfileManager::cacheSizeNote(double cacheSizeGB) const
{
    if (current_.expectedCacheSizeGB >= cacheSizeGB) {
        return L10n::format(QStringLiteral("profile.cacheSizeTypical"), {L10n::arg(current_.displayName())});
    }
    if (auto note = current_.cacheExceedsNote(cacheSizeGB)) return *note;
    return L10n::string(QStringLiteral("profile.cacheSizeAbove"));
}

QString ProfileManager::appCountNote(qint64 count) const
{
    const qint64 e = current_.expectedAppCount;
    if (e >= count) {
        return L10n::format(QStringLiteral("profile.appCountTypical"), {L10n::arg(current_.displayName())});
    }
    return L10n::format(QStringLiteral("profile.appCountHigh"),
                        {L10n::arg(count), L10n::arg(current_.displayName()), L10n::arg(e)});
}

std::optional<QString> ProfileManager::profileEvaluation(Domain domain,
                                                         const std::map<Domain, TelemetrySnapshot>& snapshots) const
{
    const auto found = snapshots.find(domain);
    if (found == snapshots.end() || domainOf(found->second) != domain) return std::nullopt;
    const TelemetrySnapshot& snapshot = found->second;
    const QString name = current_.displayName();
    switch (domain) {
    case Domain::disk: {
        double sum = 0;
        for (const DetectedWorkflowRef& workflow : std::get<DiskTelemetry>(snapshot).detectedWorkflows) {
            if (!workflow) continue;
            for (const DetectedWorkflowSource& source : workflow->sources) sum += static_cast<double>(source.sizeBytes);
        }
        const double gb = sum * std::ldexp(1.0, -30);
        if (gb > 0) return cacheSizeNote(gb);
        return std::nullopt;
    }
    case Domain::memory: {
        const auto level = std::get<MemoryTelemetry>(snapshot).pressureLevel;
        if (!level || *level == MemoryPressureLevel::nominal) {
            return L10n::format(QStringLiteral("profile.memNormal"), {L10n::arg(name)});
        }
        if (*level == MemoryPressureLevel::warn) {
            const QString k = current_.normalMemoryUsagePercent < 0.8 ? QStringLiteral("profile.memWarnLight")
                                                                      : QStringLiteral("profile.memWarnHeavy");
            return L10n::format(k, {L10n::arg(name)});
        }
        return L10n::string(QStringLiteral("profile.memCritical"));
    }
    case Domain::apps: return appCountNote(static_cast<qint64>(std::get<AppsTelemetry>(snapshot).runningApps.size()));
    case Domain::startup: {
        const qint64 n = countEnabledStartupItems(std::get<StartupTelemetry>(snapshot).items);
        const qint64 e = current_.expectedStartupItemCount.value_or(4);
        if (e < n) {
            return L10n::format(QStringLiteral("profile.startupHigh"), {L10n::arg(n), L10n::arg(e), L10n::arg(name)});
        }
        return L10n::format(QStringLiteral("profile.startupTypical"), {L10n::arg(n), L10n::arg(name)});
    }
    default: return std::nullopt;
    }
}

}  // namespace tc
