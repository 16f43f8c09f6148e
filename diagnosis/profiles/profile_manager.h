#pragma once

// The current user profile and the user's custom profiles, kept in user defaults, and the
// profile-relative sentences the profile chip shows next to a domain. Main thread only.
//
// Stored keys: "selectedProfileId" (text), "customProfiles" (data: a compact JSON array of profiles),
// "customProfile" (data: one legacy profile, read only). Observers get a *WillChange signal before and a
// *Changed signal after every publication, also when the new value equals the old one.

#include "diagnosis/profiles/user_profile.h"
#include "platform/defaults_backup.h"
#include "telemetry/records/snapshot_records.h"

#include <QByteArray>
#include <QObject>

#include <map>
#include <optional>
#include <vector>

namespace tc {

class UserDefaults;

class ProfileManager : public QObject {
    Q_OBJECT
public:
    static constexpr const char* profileKey = "selectedProfileId";
    static constexpr const char* customProfilesKey = "customProfiles";
    static constexpr const char* legacyCustomKey = "customProfile";
    // Where a stored list that could not be read completely is copied before a save replaces it.
    static constexpr const char* customProfilesBackupKey = "customProfiles.backup";

    // Loads the custom profiles and the selected profile from `defaults` (which must outlive the
    // manager); writes nothing. An element of "customProfiles" that cannot be decoded is skipped and
    // logged; the legacy "customProfile" is read only when "customProfiles" is missing or not a JSON
    // array. The current profile prefers a built-in over a custom profile with the same id, and is the
    // general profile when the stored id matches neither.
    explicit ProfileManager(UserDefaults& defaults, QObject* parent = nullptr);
    ~ProfileManager() override;

    // The application's manager on the standard defaults, made on first use (main thread).
    static ProfileManager& shared();

    const UserProfile& currentProfile() const { return current_; }
    const std::vector<UserProfile>& customProfiles() const { return custom_; }

    // The first custom profile with `id`, or none.
    std::optional<UserProfile> customProfile(const QString& id) const;
    // Makes the first custom profile with P's id current, else the built-in with that id, else P as
    // given; always publishes and stores the new current id.
    void selectProfile(const UserProfile& profile);
    // Replaces the first custom profile with P's id (or appends), marked custom; saves; replaces the
    // current profile when it has that id. True when the list was stored (the in-memory list changes
    // either way), so an editor can keep its fields when the store refused the write.
    bool updateCustomProfile(const UserProfile& profile);
    // Clones `source` into a new custom profile "custom-XXXXXXXX", saves it, makes it current and
    // returns it.
    UserProfile createCustomProfile(const UserProfile& source);
    // Removes every custom profile with `id` and saves; the general profile becomes current when the
    // current profile had that id.
    void deleteCustomProfile(const QString& id);
    // Resets the thresholds and lists of the custom profile with `id` to the template's; nothing for an
    // unknown id.
    void resetCustomProfile(const QString& id);
    // Writes the list to "customProfiles". A value that cannot be encoded (non-finite number) is not
    // stored. Before the first save that would replace a stored list that was not read completely, that
    // list is copied to "customProfiles.backup" (and when that copy fails the list is not replaced).
    // True when the list is stored afterwards.
    bool saveCustomProfiles();

    // "profile.cacheSizeTypical" when the current profile expects at least `cacheSizeGB`, else its
    // cacheExceedsNote (or "profile.cacheSizeAbove").
    QString cacheSizeNote(double cacheSizeGB) const;
    // "profile.appCountTypical" when the current profile expects at least `count` applications, else
    // "profile.appCountHigh".
    QString appCountNote(qint64 count) const;
    // The profile chip's sentence for `domain` (disk, memory, apps, startup), none for the other domains,
    // a missing snapshot or a snapshot of another domain.
    std::optional<QString> profileEvaluation(Domain domain, const std::map<Domain, TelemetrySnapshot>& snapshots) const;

signals:
    void currentProfileWillChange();
    void currentProfileChanged();
    void customProfilesWillChange();
    void customProfilesChanged();

private:
    void loadCustomProfiles();
    void setCurrent(UserProfile profile);
    void setCustom(std::vector<UserProfile> list);

    UserDefaults& defaults_;
    UserProfile current_;
    std::vector<UserProfile> custom_;
    std::optional<KeptStoredValue> unreadStoredList_;  // stored list not read completely; backed up before a save
};

}  // namespace tc
