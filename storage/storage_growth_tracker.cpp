#include "storage/storage_growth_tracker.h"

#include "core/json_fields.h"
#include "core/logger.h"
#include "core/saturating.h"
#include "platform/clock.h"
#include "platform/defaults.h"
#include "platform/serial_queue.h"
#include "storage/defaults_value.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tc {
namespace {

constexpr qint64 kDayMs = 86'400'000;
constexpr qint64 kHourMs = 3'600'000;

double secondsBetween(const QDateTime& a, const QDateTime& b)
{
    return static_cast<double>(a.toMSecsSinceEpoch() - b.toMSecsSinceEpoch()) / 1000.0;
}

// Keeps the oldest entry of a band and then every entry at least spacingMs after the last kept one.
std::vector<StorageHistory> thinBucket(std::vector<StorageHistory> band, qint64 spacingMs)
{
    std::stable_sort(band.begin(), band.end(),
                     [](const StorageHistory& a, const StorageHistory& b) { return a.timestamp < b.timestamp; });
    std::vector<StorageHistory> kept;
    for (auto& entry : band) {
        if (kept.empty() ||
            entry.timestamp.toMSecsSinceEpoch() - kept.back().timestamp.toMSecsSinceEpoch() >= spacingMs) {
            kept.push_back(std::move(entry));
        }
    }
    return kept;
}

std::optional<qint64> sizeIn(const StorageHistory& entry, const QString& path)
{
    const auto it = entry.folderSizes.constFind(path);
    if (it == entry.folderSizes.constEnd()) return std::nullopt;
    return it.value();
}

const auto kStorageHistoryFields = json::fields(
    json::field("timestamp", &StorageHistory::timestamp, json::referenceDate()),
    json::field("freeBytes", &StorageHistory::freeBytes), json::field("folderSizes", &StorageHistory::folderSizes));

}  // namespace

QJsonObject storageHistoryToJson(const StorageHistory& entry)
{
    return json::encodeFields(entry, kStorageHistoryFields);
}

std::optional<StorageHistory> storageHistoryFromJson(const QJsonObject& object)
{
    return json::decodeFields<StorageHistory>(object, kStorageHistoryFields);
}

std::optional<std::vector<StorageHistory>> decodeStorageHistory(const QByteArray& bytes)
{
    const auto root = json::decode(bytes);
    if (!root) return std::nullopt;
    return json::toList(*root, [](const QJsonValue& v) -> std::optional<StorageHistory> {
        if (!v.isObject()) return std::nullopt;
        return storageHistoryFromJson(v.toObject());
    });
}

StorageGrowthTracker::StorageGrowthTracker(UserDefaults& defaults, const Clock& clock)
    : StorageGrowthTracker(defaults, clock, QString::fromLatin1(kHistoryKey),
                           QStringLiteral("com.tesmircontrol.storagegrowthtracker"))
{}

StorageGrowthTracker::StorageGrowthTracker(UserDefaults& defaults, const Clock& clock, QString historyKey,
                                           QString queueLabel)
    : defaults_(defaults), clock_(clock), historyKey_(std::move(historyKey)),
      queue_(std::make_unique<SerialQueue>(std::move(queueLabel), QoS::defaultQoS))
{
    if (historyKey_ == QLatin1String(kHistoryKey)) migrateLegacyHistory();
}

// The queue ends first: a task still running on it reads and writes the members below it, which would otherwise be
// destroyed before it finishes.
StorageGrowthTracker::~StorageGrowthTracker() { queue_.reset(); }

StorageGrowthTracker& StorageGrowthTracker::shared()
{
    static StorageGrowthTracker* tracker = new StorageGrowthTracker(UserDefaults::standard(), Clock::system());
    return *tracker;
}

SerialQueue& StorageGrowthTracker::queue() const { return *queue_; }

template <class F> auto StorageGrowthTracker::onQueue(F&& fn) const
{
    if (queue_->isCurrent()) return fn();
    return queue_->sync(std::forward<F>(fn));
}

std::shared_ptr<const std::vector<StorageHistory>> StorageGrowthTracker::history() const
{
    // The stored form is small (inline Base64 up to 64 KiB, else a reference to a side file with a fresh name per
    // write), so comparing it notices every change, also one made by another process, without decoding.
    QJsonValue raw = defaults_.rawValue(historyKey_);
    if (cached_ && raw == cachedRaw_) return cached_;
    std::vector<StorageHistory> decoded;
    if (const auto data = defaults_.dataValue(historyKey_)) {
        ++decodeCount_;
        decoded = decodeStorageHistory(*data).value_or(std::vector<StorageHistory>{});
    }
    cached_ = std::make_shared<const std::vector<StorageHistory>>(std::move(decoded));
    cachedRaw_ = std::move(raw);
    return cached_;
}

void StorageGrowthTracker::store(const std::vector<StorageHistory>& history)
{
    QJsonArray array;
    for (const auto& entry : history) array.append(storageHistoryToJson(entry));
    const auto bytes = storage_json::encodeCompact(array);
    if (!bytes) return;
    if (!storage_json::preserveUnreadable(defaults_, clock_, historyKey_,
                                          [](const QByteArray& b) { return decodeStorageHistory(b).has_value(); }))
        return;
    defaults_.setData(historyKey_, *bytes);
    cached_.reset();
    cachedRaw_ = QJsonValue();
}

void StorageGrowthTracker::record(qint64 freeBytes, const QMap<QString, qint64>& folderSizes)
{
    onQueue([&] {
        const QDateTime now = clock_.now();
        if (lastRecordTime_ && secondsBetween(now, *lastRecordTime_) < kMinRecordIntervalSeconds) return;
        if (!storage_json::preserveUnreadable(defaults_, clock_, historyKey_,
                                              [](const QByteArray& b) { return decodeStorageHistory(b).has_value(); }))
            return;
        // Read, changed and written in one locked transaction: entries recorded by other processes meanwhile stay.
        std::size_t total = 0;
        defaults_.updateData(historyKey_, [&](const std::optional<QByteArray>& current) -> std::optional<QByteArray> {
            std::vector<StorageHistory> list;
            if (current) list = decodeStorageHistory(*current).value_or(std::vector<StorageHistory>{});
            list.push_back(StorageHistory{now, freeBytes, folderSizes});
            list = thinHistory(std::move(list));
            total = list.size();
            QJsonArray array;
            for (const auto& entry : list) array.append(storageHistoryToJson(entry));
            return storage_json::encodeCompact(array);
        });
        cached_.reset();
        cachedRaw_ = QJsonValue();
        lastRecordTime_ = now;
        TesmirLogger::shared().debug(LogCategory::scan, QStringLiteral("Recorded storage snapshot"),
                                     LogMetadata{{QStringLiteral("totalEntries"), QString::number(total)}});
    });
}

std::vector<StorageHistory> StorageGrowthTracker::loadHistory() const
{
    return onQueue([this] { return *history(); });
}

void StorageGrowthTracker::saveHistory(const std::vector<StorageHistory>& list)
{
    onQueue([&] { store(list); });
}

std::vector<StorageHistory> StorageGrowthTracker::thinHistory(std::vector<StorageHistory> list) const
{
    if (list.empty()) return list;
    const qint64 now = clock_.now().toMSecsSinceEpoch();
    std::vector<StorageHistory> recent, weekToMonth, monthToHalfYear, halfYearToYear, older;
    for (auto& entry : list) {
        const qint64 t = entry.timestamp.toMSecsSinceEpoch();
        if (t > now - 7 * kDayMs)
            recent.push_back(std::move(entry));
        else if (t > now - 30 * kDayMs)
            weekToMonth.push_back(std::move(entry));
        else if (t > now - 180 * kDayMs)
            monthToHalfYear.push_back(std::move(entry));
        else if (t > now - 365 * kDayMs)
            halfYearToYear.push_back(std::move(entry));
        else
            older.push_back(std::move(entry));
    }
    std::vector<StorageHistory> result = std::move(recent);
    for (auto&& kept :
         {thinBucket(std::move(weekToMonth), 6 * kHourMs), thinBucket(std::move(monthToHalfYear), 24 * kHourMs),
          thinBucket(std::move(halfYearToYear), 168 * kHourMs), thinBucket(std::move(older), 720 * kHourMs)}) {
        result.insert(result.end(), kept.begin(), kept.end());
    }
    std::stable_sort(result.begin(), result.end(),
                     [](const StorageHistory& a, const StorageHistory& b) { return a.timestamp < b.timestamp; });
    return result;
}

std::optional<StorageHistory> StorageGrowthTracker::closestIn(const std::vector<StorageHistory>& list,
                                                              const QDateTime& target, double toleranceSeconds)
{
    const StorageHistory* best = nullptr;
    double bestDistance = std::numeric_limits<double>::max();
    for (const auto& entry : list) {
        const double d = std::fabs(secondsBetween(entry.timestamp, target));
        if (d < bestDistance && d <= toleranceSeconds) {
            best = &entry;
            bestDistance = d;
        }
    }
    if (!best) return std::nullopt;
    return *best;
}

double StorageGrowthTracker::toleranceForDays(qint64 days)
{
    if (days < 8) return 172800;
    if (days <= 30) return 432000;
    if (days <= 180) return 1209600;
    return 2592000;
}

std::optional<StorageHistory> StorageGrowthTracker::closestEntry(const QDateTime& target, double toleranceSeconds) const
{
    return onQueue([&] { return closestIn(*history(), target, toleranceSeconds); });
}

std::optional<StorageHistory> StorageGrowthTracker::entryDaysAgo(qint64 days) const
{
    return onQueue([&]() -> std::optional<StorageHistory> {
        // Days beyond what a date can express match nothing.
        qint64 offsetMs = 0;
        if (__builtin_mul_overflow(days, kDayMs, &offsetMs)) return std::nullopt;
        const QDateTime target = clock_.now().addMSecs(-offsetMs);
        if (!target.isValid()) return std::nullopt;
        return closestIn(*history(), target, toleranceForDays(days));
    });
}

std::optional<StorageHistory> StorageGrowthTracker::previousEntry() const
{
    return onQueue([this]() -> std::optional<StorageHistory> {
        const auto list = history();
        if (list->size() < 2) return std::nullopt;
        return (*list)[list->size() - 2];
    });
}

std::optional<qint64> StorageGrowthTracker::averageWeeklyGrowth(qint64 days, const QString& path) const
{
    return onQueue([&]() -> std::optional<qint64> {
        const auto list = history();
        if (list->size() < 2) return std::nullopt;
        const QDateTime now = clock_.now();
        if (secondsBetween(now, list->front().timestamp) < 1209600) return std::nullopt;
        const qint64 weeks = std::clamp<qint64>(days / 7, 0, 52);
        std::vector<qint64> differences;
        for (qint64 w = 0; w < weeks; ++w) {
            const QDateTime start = now.addDays(-(7 * w + 7));
            const QDateTime end = now.addDays(-(7 * w));
            const double tolerance = w == 0 ? 172800 : w <= 3 ? 432000 : w <= 24 ? 1209600 : 2592000;
            const auto startEntry = closestIn(*list, start, tolerance);
            if (!startEntry) continue;
            const auto endEntry = closestIn(*list, end, tolerance);
            if (!endEntry) continue;
            const auto startSize = sizeIn(*startEntry, path);
            const auto endSize = sizeIn(*endEntry, path);
            if (!startSize || !endSize) continue;
            differences.push_back(sat::sub(*endSize, *startSize));
        }
        if (differences.size() < 2) return std::nullopt;
        qint64 sum = 0;
        for (qint64 d : differences) sum = sat::add(sum, d);
        return sum / static_cast<qint64>(differences.size());
    });
}

void StorageGrowthTracker::deleteEntries(const std::set<QDateTime>& timestamps)
{
    onQueue([&] {
        std::vector<StorageHistory> list = *history();
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&](const StorageHistory& e) { return timestamps.count(e.timestamp) > 0; }),
                   list.end());
        store(list);
        TesmirLogger::shared().info(LogCategory::scan, QStringLiteral("Deleted storage history entries"),
                                    LogMetadata{{QStringLiteral("deletedCount"), QString::number(timestamps.size())},
                                                {QStringLiteral("remainingCount"), QString::number(list.size())}});
    });
}

qint64 StorageGrowthTracker::historyDays() const
{
    return onQueue([this]() -> qint64 {
        const auto list = history();
        if (list->empty()) return 0;
        return (clock_.now().toMSecsSinceEpoch() - list->front().timestamp.toMSecsSinceEpoch()) / kDayMs;
    });
}

void StorageGrowthTracker::migrateLegacyHistory()
{
    onQueue([this] {
        if (defaults_.contains(historyKey_)) return;
        const auto legacy = defaults_.dataValue(QString::fromLatin1(kLegacyHistoryKey));
        if (!legacy) return;
        const auto decoded = decodeStorageHistory(*legacy);
        if (!decoded) return;
        store(*decoded);
        TesmirLogger::shared().info(LogCategory::scan, QStringLiteral("Migrated entries from legacy storage"),
                                    LogMetadata{{QStringLiteral("entryCount"), QString::number(decoded->size())}});
    });
}

}  // namespace tc
