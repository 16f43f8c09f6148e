#include "storage/scan_persistence.h"

#include "core/format.h"
#include "core/json_coding.h"
#include "core/saturating.h"
#include "platform/clock.h"
#include "platform/defaults.h"
#include "platform/serial_queue.h"
#include "storage/defaults_value.h"

#include <QHash>
#include <QJsonArray>
#include <QSet>
#include <QUuid>

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace tc {
namespace {

std::optional<qint64> sumOfPresent(const std::vector<std::optional<qint64>>& values)
{
    std::optional<qint64> sum;
    for (const auto& v : values) {
        if (v) sum = sat::add(sum.value_or(0), *v);
    }
    return sum;
}

std::optional<qint64> deltaFrom(qint64 size, const std::optional<qint64>& past)
{
    if (!past) return std::nullopt;
    return sat::sub(size, *past);
}

qint64 magnitude(qint64 v)
{
    // The magnitude of the most negative value does not fit; it is the largest anyway.
    return v == std::numeric_limits<qint64>::min() ? std::numeric_limits<qint64>::max() : std::llabs(v);
}

}  // namespace

std::optional<WorkflowSnapshot> decodeWorkflowSnapshot(const QByteArray& bytes)
{
    const auto root = json::decode(bytes);
    if (!root) return std::nullopt;
    return json::toRecord<WorkflowSnapshot>(*root);
}

std::optional<std::vector<ScanRun>> decodeScanRuns(const QByteArray& bytes)
{
    const auto root = json::decode(bytes);
    if (!root) return std::nullopt;
    return json::toList(*root, json::toRecord<ScanRun>);
}

ScanPersistence::ScanPersistence(UserDefaults& defaults, const Clock& clock)
    : defaults_(defaults), clock_(clock),
      queue_(std::make_unique<SerialQueue>(QStringLiteral("com.tesmircontrol.scanpersistence"), QoS::defaultQoS))
{}

ScanPersistence::~ScanPersistence() = default;

ScanPersistence& ScanPersistence::shared()
{
    static ScanPersistence* persistence = new ScanPersistence(UserDefaults::standard(), Clock::system());
    return *persistence;
}

SerialQueue& ScanPersistence::queue() const { return *queue_; }

template <class F> auto ScanPersistence::onQueue(F&& fn) const
{
    if (queue_->isCurrent()) return fn();
    return queue_->sync(std::forward<F>(fn));
}

WorkflowSnapshot ScanPersistence::makeSnapshot(const std::vector<DetectedWorkflow>& workflows, ScanMode mode) const
{
    WorkflowSnapshot snapshot;
    for (const auto& w : workflows) {
        WorkflowSnapshotData data;
        data.id = w.id;
        data.workflowId = w.workflow.id;
        data.name = w.workflow.name;
        data.icon = w.workflow.icon;
        std::vector<std::optional<qint64>> d7, d30, d6m, d1y;
        for (const auto& s : w.sources) {
            SourceSnapshotData sd;
            sd.id = s.id;
            sd.name = s.definition.name;
            sd.path = s.path;
            sd.sizeBytes = s.sizeBytes;
            sd.delta7Days = deltaFrom(s.sizeBytes, s.size7DaysAgo);
            sd.delta30Days = deltaFrom(s.sizeBytes, s.size30DaysAgo);
            sd.delta6Months = deltaFrom(s.sizeBytes, s.size6MonthsAgo);
            sd.delta1Year = deltaFrom(s.sizeBytes, s.size1YearAgo);
            if (s.topSubfolders) {
                std::vector<SubfolderSnapshotData> subs;
                for (const auto& sub : *s.topSubfolders) subs.push_back({sub.id, sub.name, sub.path, sub.sizeBytes});
                sd.subfolders = std::move(subs);
            }
            data.totalSizeBytes = sat::add(data.totalSizeBytes, s.sizeBytes);
            d7.push_back(sd.delta7Days);
            d30.push_back(sd.delta30Days);
            d6m.push_back(sd.delta6Months);
            d1y.push_back(sd.delta1Year);
            data.sources.push_back(std::move(sd));
        }
        data.delta7Days = sumOfPresent(d7);
        data.delta30Days = sumOfPresent(d30);
        data.delta6Months = sumOfPresent(d6m);
        data.delta1Year = sumOfPresent(d1y);
        snapshot.totalSizeBytes = sat::add(snapshot.totalSizeBytes, data.totalSizeBytes);
        snapshot.workflows.push_back(std::move(data));
    }
    snapshot.timestamp = clock_.now();
    snapshot.scanMode = mode;
    return snapshot;
}

void ScanPersistence::saveSnapshot(const WorkflowSnapshot& snapshot)
{
    onQueue([&] {
        const auto bytes = storage_json::encodeCompact(snapshot.toJson());
        if (!bytes) return;
        defaults_.setData(QString::fromLatin1(kSnapshotKey), *bytes);
    });
}

std::optional<WorkflowSnapshot> ScanPersistence::loadSnapshot() const
{
    return onQueue([this]() -> std::optional<WorkflowSnapshot> {
        const auto data = defaults_.dataValue(QString::fromLatin1(kSnapshotKey));
        if (!data) return std::nullopt;
        return decodeWorkflowSnapshot(*data);
    });
}

void ScanPersistence::clearSnapshot()
{
    onQueue([this] { defaults_.remove(QString::fromLatin1(kSnapshotKey)); });
}

std::vector<ScanChange> ScanPersistence::detectChanges(const std::optional<WorkflowSnapshot>& previous,
                                                       const WorkflowSnapshot& current)
{
    std::vector<ScanChange> changes;
    if (!previous) return changes;
    QHash<QString, const WorkflowSnapshotData*> index;
    for (const auto& w : previous->workflows) {
        if (!index.contains(w.id)) index.insert(w.id, &w);
    }
    const auto newId = [] { return fmt::uuidString(QUuid::createUuid()); };
    QSet<QString> currentIds;
    for (const auto& w : current.workflows) {
        currentIds.insert(w.id);
        if (const auto* before = index.value(w.id, nullptr)) {
            const qint64 d = sat::sub(w.totalSizeBytes, before->totalSizeBytes);
            if (magnitude(d) > 10'000'000)
                changes.push_back({newId(), w.name, std::nullopt, d > 0 ? ChangeType::grew : ChangeType::shrunk, d});
        } else {
            changes.push_back({newId(), w.name, std::nullopt, ChangeType::added, w.totalSizeBytes});
        }
    }
    for (const auto& w : previous->workflows) {
        if (!currentIds.contains(w.id))
            changes.push_back({newId(), w.name, std::nullopt, ChangeType::removed, -w.totalSizeBytes});
    }
    std::stable_sort(changes.begin(), changes.end(), [](const ScanChange& a, const ScanChange& b) {
        return magnitude(a.bytesChange) > magnitude(b.bytesChange);
    });
    return changes;
}

void ScanPersistence::saveHistory(const std::vector<ScanRun>& runs)
{
    QJsonArray array;
    for (const auto& run : runs) array.append(run.toJson());
    const auto bytes = storage_json::encodeCompact(array);
    if (!bytes) return;
    const QString key = QString::fromLatin1(kRunHistoryKey);
    if (!storage_json::preserveUnreadable(defaults_, clock_, key,
                                          [](const QByteArray& b) { return decodeScanRuns(b).has_value(); }))
        return;
    defaults_.setData(key, *bytes);
}

void ScanPersistence::recordRun(const ScanRun& run)
{
    onQueue([&] {
        const QString key = QString::fromLatin1(kRunHistoryKey);
        if (!storage_json::preserveUnreadable(defaults_, clock_, key,
                                              [](const QByteArray& b) { return decodeScanRuns(b).has_value(); }))
            return;
        // Read, changed and written in one locked transaction: runs recorded by other processes meanwhile stay.
        defaults_.updateData(key, [&run](const std::optional<QByteArray>& current) -> std::optional<QByteArray> {
            std::vector<ScanRun> runs;
            if (current) runs = decodeScanRuns(*current).value_or(std::vector<ScanRun>{});
            runs.insert(runs.begin(), run);
            if (runs.size() > static_cast<size_t>(kMaxHistoryRuns)) runs.resize(kMaxHistoryRuns);
            QJsonArray array;
            for (const auto& r : runs) array.append(r.toJson());
            return storage_json::encodeCompact(array);
        });
    });
}

std::vector<ScanRun> ScanPersistence::loadHistory() const
{
    return onQueue([this] {
        const auto data = defaults_.dataValue(QString::fromLatin1(kRunHistoryKey));
        if (!data) return std::vector<ScanRun>{};
        return decodeScanRuns(*data).value_or(std::vector<ScanRun>{});
    });
}

void ScanPersistence::clearHistory()
{
    onQueue([this] { defaults_.remove(QString::fromLatin1(kRunHistoryKey)); });
}

}  // namespace tc
