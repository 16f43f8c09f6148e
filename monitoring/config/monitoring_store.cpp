#include "monitoring/config/monitoring_store.h"

#include "core/logger.h"
#include "platform/defaults.h"
#include "platform/serial_queue.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <memory>
#include <mutex>

namespace tc {

// The newest encoded value not written yet; shared with the queued writes.
struct MonitoringStore::PendingSave {
    std::mutex mutex;
    std::optional<QByteArray> bytes;
};

namespace {

bool isNetworkCount(MetricKind kind)
{
    return kind == MetricKind::connections || kind == MetricKind::destinations || kind == MetricKind::lanDevices ||
           kind == MetricKind::networkApps;
}

std::unique_ptr<MonitoringStore>& sharedSlot()
{
    static std::unique_ptr<MonitoringStore> store;
    return store;
}

}  // namespace

MonitoringStore::MonitoringStore(UserDefaults& defaults, ProfileSource& profiles, TesmirLogger& logger, QObject* parent)
    : QObject(parent), defaults_(defaults), profiles_(profiles), logger_(logger)
{
    load();
    profiles_.subscribe(this, [this] { bumpRevision(); });
}

MonitoringStore::~MonitoringStore() = default;

MonitoringStore& MonitoringStore::createShared(ProfileSource& profiles)
{
    auto& slot = sharedSlot();
    if (!slot) slot = std::make_unique<MonitoringStore>(UserDefaults::standard(), profiles, TesmirLogger::shared());
    return *slot;
}

MonitoringStore& MonitoringStore::shared()
{
    auto& slot = sharedSlot();
    if (!slot) qFatal("MonitoringStore::shared() called before createShared()");
    return *slot;
}

void MonitoringStore::bumpRevision()
{
    ++revision_;
    emit revisionChanged(revision_);
}

void MonitoringStore::load()
{
    const QString key = QString::fromLatin1(storeKey);
    const std::optional<KeptStoredValue> raw = keepStoredValue(defaults_, key);
    if (!raw) return;
    const LogMetadata keyOnly{{QStringLiteral("key"), key}};
    const auto data = defaults_.dataValue(key);
    QJsonParseError parseError{};
    const QJsonDocument doc = data ? QJsonDocument::fromJson(*data, &parseError) : QJsonDocument();
    if (!data || parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        unreadStoredValue_ = raw;
        logger_.warning(LogCategory::app, QStringLiteral("Stored monitoring configurations could not be read"),
                        keyOnly);
        return;
    }
    const QJsonObject object = doc.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString profileId = it.key();
        LogMetadata md{{QStringLiteral("key"), key}, {QStringLiteral("profile"), profileId}};
        std::vector<SkippedItem> skipped;
        DecodeError error;
        const auto config =
            it.value().isObject() ? monitorConfigFromJson(it.value().toObject(), &skipped, &error) : std::nullopt;
        if (!config) {
            unreadStoredValue_ = raw;
            logger_.warning(LogCategory::app, QStringLiteral("Skipped an unreadable monitoring configuration"), md);
            continue;
        }
        for (const SkippedItem& s : skipped) {
            unreadStoredValue_ = raw;
            LogMetadata itemMd = md;
            itemMd[QStringLiteral("index")] = QString::number(s.index);
            logger_.warning(LogCategory::app, QStringLiteral("Skipped an unreadable monitoring item"), itemMd);
        }
        configs_[profileId] = *config;
    }
}

MonitorConfig MonitoringStore::config(const QString& profileId) const
{
    const auto it = configs_.find(profileId);
    return it != configs_.end() ? it->second.normalized() : MonitorConfig::defaultConfig().normalized();
}

MonitorConfig MonitoringStore::currentConfig() const { return config(profiles_.currentProfile().id); }

void MonitoringStore::updateItem(const MonitorItemConfig& item, const QString& profileId)
{
    MonitorConfig base = config(profileId);
    const auto found = std::find_if(base.items.begin(), base.items.end(),
                                    [&](const MonitorItemConfig& i) { return i.kind == item.kind; });
    if (found != base.items.end())
        *found = item;
    else
        base.items.push_back(item);
    configs_[profileId] = base.normalized();
    save();
    bumpRevision();
}

bool MonitoringStore::save()
{
    QJsonObject object;
    for (const auto& [profileId, config] : configs_) {
        const auto encoded = toJson(config);
        if (!encoded) return false;
        object.insert(profileId, *encoded);
    }
    const QString key = QString::fromLatin1(storeKey);
    if (unreadStoredValue_) {
        const QString backup = QString::fromLatin1(backupKey);
        if (!writeKeptValue(defaults_, backup, *unreadStoredValue_)) {
            logger_.warning(
                LogCategory::app,
                QStringLiteral(
                    "Monitoring configurations not saved: the unreadable stored value could not be backed up"),
                LogMetadata{{QStringLiteral("key"), key}});
            return false;
        }
        logger_.warning(LogCategory::app, QStringLiteral("Backed up unreadable monitoring configurations"),
                        LogMetadata{{QStringLiteral("key"), key}, {QStringLiteral("backup"), backup}});
        unreadStoredValue_.reset();
    }
    QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Compact);
    if (!saveQueue_) {
        defaults_.setData(key, bytes);
        return true;
    }
    {
        const std::lock_guard lock(pendingSave_->mutex);
        pendingSave_->bytes = std::move(bytes);
    }
    saveQueue_->async([pending = pendingSave_, defaults = &defaults_, key] {
        std::optional<QByteArray> newest;
        {
            const std::lock_guard lock(pending->mutex);
            newest.swap(pending->bytes);
        }
        if (newest)  // an earlier write of this burst already took the newest value
            defaults->setData(key, *newest);
    });
    return true;
}

void MonitoringStore::setSaveQueue(std::shared_ptr<SerialQueue> queue)
{
    saveQueue_ = std::move(queue);
    if (!pendingSave_) pendingSave_ = std::make_shared<PendingSave>();
}

bool MonitoringStore::needsNetworkContext() const
{
    const MonitorConfig config = currentConfig();
    if (isNetworkCount(config.labelMetric)) return true;
    return std::any_of(config.items.begin(), config.items.end(),
                       [](const MonitorItemConfig& i) { return i.enabled && isNetworkCount(i.kind); });
}

}  // namespace tc
