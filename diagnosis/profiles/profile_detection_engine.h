#pragma once

// Suggests the built-in profile that fits the installed and running applications clearly better than
// the current one. One detection per launch; a dismissed profile is never suggested again. Main thread
// (only the name collection leaves it).

#include "diagnosis/profiles/user_profile.h"

#include <QObject>
#include <QSet>

#include <functional>
#include <optional>

namespace tc {

class ProfileManager;
class UserDefaults;

class ProfileDetectionEngine : public QObject {
    Q_OBJECT
public:
    static constexpr const char* dismissedKey = "profileSuggestionDismissedIds";
    using NameCollector = std::function<QSet<QString>()>;

    // `collector` runs off the main thread and must not touch the engine; `manager` and `defaults` must
    // outlive the engine.
    ProfileDetectionEngine(ProfileManager& manager, UserDefaults& defaults, NameCollector collector,
                           QObject* parent = nullptr);
    ~ProfileDetectionEngine() override;

    // The shared engine: the shared profile manager, the standard defaults, and the desktop's running
    // applications and installed desktop entries.
    static ProfileDetectionEngine& shared();

    const std::optional<UserProfile>& suggestion() const { return suggestion_; }

    // Starts one detection: collects the names off the main thread (utility), then updateSuggestion on
    // the main thread if the engine still exists.
    void detect();

    // How many of the profile's expected-process keywords (lower-cased) some name contains.
    static qint64 score(const UserProfile& profile, const QSet<QString>& names);
    // Ranks the built-ins (stable, built-in order on ties) and suggests the top one when it scores at
    // least 2, is not current, beats the current profile (a custom profile is never beaten) and was not
    // dismissed; otherwise none. Always publishes.
    void updateSuggestion(const QSet<QString>& names);
    // Selects the suggestion (if any) through the profile manager; the suggestion becomes none.
    void acceptSuggestion();
    // Remembers the suggestion's id (if any) as dismissed; the suggestion becomes none.
    void dismissSuggestion();

signals:
    void suggestionWillChange();
    void suggestionChanged();

private:
    void setSuggestion(std::optional<UserProfile> value);
    QStringList dismissedIds() const;

    ProfileManager& manager_;
    UserDefaults& defaults_;
    NameCollector collector_;
    std::optional<UserProfile> suggestion_;
};

}  // namespace tc
