#include "diagnosis/profiles/profile_detection_engine.h"

#include "diagnosis/profiles/checked_defaults.h"
#include "diagnosis/profiles/installed_app_names.h"
#include "diagnosis/profiles/profile_manager.h"
#include "platform/async.h"
#include "platform/defaults.h"
#include "telemetry/workspace/desktop_workspace.h"

#include <QJsonArray>
#include <QPointer>

#include <algorithm>
#include <limits>

namespace tc {

namespace {

Task<void> runDetection(QPointer<ProfileDetectionEngine> weak, ProfileDetectionEngine::NameCollector collector)
{
    auto work = [collector](const CancelProbe&) { return collector(); };
    QSet<QString> names = co_await runOffMainCancellable(QoS::utility, std::move(work));
    if (weak) weak->updateSuggestion(names);
}

}  // namespace

ProfileDetectionEngine::ProfileDetectionEngine(ProfileManager& manager, UserDefaults& defaults, NameCollector collector,
                                               QObject* parent)
    : QObject(parent), manager_(manager), defaults_(defaults), collector_(std::move(collector))
{}

ProfileDetectionEngine::~ProfileDetectionEngine() = default;

ProfileDetectionEngine& ProfileDetectionEngine::shared()
{
    static ProfileDetectionEngine* engine =
        new ProfileDetectionEngine(ProfileManager::shared(), UserDefaults::standard(),
                                   [] { return collectAppNames(DesktopWorkspace::shared(), applicationFolders()); });
    return *engine;
}

void ProfileDetectionEngine::detect() { spawn(runDetection(QPointer<ProfileDetectionEngine>(this), collector_)); }

qint64 ProfileDetectionEngine::score(const UserProfile& profile, const QSet<QString>& names)
{
    qint64 total = 0;
    for (const QString& keyword : profile.expectedProcesses) {
        const QString lowered = keyword.toLower();
        if (std::any_of(names.begin(), names.end(), [&](const QString& name) { return name.contains(lowered); }))
            ++total;
    }
    return total;
}

QStringList ProfileDetectionEngine::dismissedIds() const
{
    QStringList ids;
    for (const QJsonValue& v : defaults_.arrayValue(QString::fromUtf8(dismissedKey)).value_or(QJsonArray())) {
        if (v.isString()) ids.append(v.toString());
    }
    return ids;
}

void ProfileDetectionEngine::updateSuggestion(const QSet<QString>& names)
{
    const UserProfile current = manager_.currentProfile();
    std::vector<std::pair<UserProfile, qint64>> ranked;
    for (const UserProfile& p : UserProfile::builtInProfiles()) ranked.emplace_back(p, score(p, names));
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    const auto& [top, topScore] = ranked.front();
    const qint64 currentScore = current.isCustom ? std::numeric_limits<qint64>::max() : score(current, names);
    std::optional<UserProfile> next;
    if (topScore >= 2 && top.id != current.id && currentScore < topScore && !dismissedIds().contains(top.id))
        next = top;
    setSuggestion(std::move(next));
}

void ProfileDetectionEngine::acceptSuggestion()
{
    if (suggestion_) manager_.selectProfile(*suggestion_);
    setSuggestion(std::nullopt);
}

void ProfileDetectionEngine::dismissSuggestion()
{
    if (suggestion_) {
        QStringList ids = dismissedIds();
        if (!ids.contains(suggestion_->id)) ids.append(suggestion_->id);
        ids.removeDuplicates();
        storeCheckedArray(defaults_, QString::fromUtf8(dismissedKey), QJsonArray::fromStringList(ids));
    }
    setSuggestion(std::nullopt);
}

void ProfileDetectionEngine::setSuggestion(std::optional<UserProfile> value)
{
    emit suggestionWillChange();
    suggestion_ = std::move(value);
    emit suggestionChanged();
}

}  // namespace tc
