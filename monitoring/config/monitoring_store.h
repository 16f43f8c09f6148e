#pragma once

// One monitor configuration per user profile, kept in user defaults under "monitoringConfigsByProfile"
// (a byte value holding compact JSON: profile id -> configuration). Hands out normalised
// configurations only and counts, in `revision`, every change its observers should redraw for: an edit
// and every change of the current profile. Main thread only.
//
// Reading is tolerant: the stored object is decoded entry by entry and, inside an entry, item by item.
// A failing entry or item is skipped and logged (WARNING, APP, with the key and the profile id, never the
// content); normalisation fills the skipped kinds with defaults. When anything could not be read (or the
// stored value is not a JSON object), the stored value is copied as read to
// "monitoringConfigsByProfile.backup" before the first save replaces it.

#include "monitoring/config/monitor_config.h"
#include "monitoring/config/monitoring_sources.h"
#include "platform/defaults_backup.h"

#include <QJsonValue>
#include <QObject>

#include <map>
#include <memory>
#include <optional>

namespace tc {

class SerialQueue;
class TesmirLogger;
class UserDefaults;

class MonitoringStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(qint64 revision READ revision NOTIFY revisionChanged)
public:
    static constexpr const char* storeKey = "monitoringConfigsByProfile";
    static constexpr const char* backupKey = "monitoringConfigsByProfile.backup";

    // Loads the stored configurations from `defaults` and subscribes to `profiles`; every dependency must
    // outlive the store. Creating the store does not change `revision` (0).
    MonitoringStore(UserDefaults& defaults, ProfileSource& profiles, TesmirLogger& logger, QObject* parent = nullptr);
    ~MonitoringStore() override;

    // The one store of the application, made by createShared() at launch (standard defaults, the shared
    // logger). shared() before createShared() is a programming error (fatal).
    static MonitoringStore& createShared(ProfileSource& profiles);
    static MonitoringStore& shared();

    qint64 revision() const { return revision_; }
    // Adds 1 to revision (screens that write configsByProfile themselves call it after save()).
    void bumpRevision();

    // Profile id -> stored configuration (only profiles stored or edited). Open to the screens.
    const std::map<QString, MonitorConfig>& configsByProfile() const { return configs_; }
    std::map<QString, MonitorConfig>& configsByProfile() { return configs_; }

    // The normalised configuration of the current profile, or the normalised default configuration.
    MonitorConfig currentConfig() const;
    // The normalised configuration stored for `profileId`, or the normalised default.
    MonitorConfig config(const QString& profileId) const;

    // Replaces `item`'s kind in the profile's configuration (default when none), normalises, saves and
    // adds 1 to revision. The stored item is the normalised one.
    void updateItem(const MonitorItemConfig& item, const QString& profileId);

    // Encodes every configuration and stores it under storeKey. Nothing is stored when a configuration
    // cannot be encoded (a non-finite threshold): the previous stored value stays. Returns whether the
    // value was handed to the defaults.
    bool save();

    // Where save() hands its write: with a queue, the encoded value is written there in order and only
    // the newest value still waiting is written (a slider drag saves at every step without writing on the
    // calling thread); without one (the default) save() writes at once. Dropping the queue lets it finish
    // the writes already handed to it.
    void setSaveQueue(std::shared_ptr<SerialQueue> queue);

    // True when the current configuration's label metric or any shown item is one of the four network
    // counts (connections, destinations, lanDevices, networkApps).
    bool needsNetworkContext() const;

signals:
    void revisionChanged(qint64 revision);

private:
    void load();

    UserDefaults& defaults_;
    ProfileSource& profiles_;
    TesmirLogger& logger_;
    qint64 revision_ = 0;
    std::map<QString, MonitorConfig> configs_;
    std::optional<KeptStoredValue> unreadStoredValue_;  // stored value not read completely; backed up before a save
    std::shared_ptr<SerialQueue> saveQueue_;
    struct PendingSave;
    std::shared_ptr<PendingSave> pendingSave_;
};

}  // namespace tc
