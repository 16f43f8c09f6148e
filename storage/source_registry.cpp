#include "storage/source_registry.h"

#include "core/json_fields.h"
#include "platform/clock.h"
#include "platform/defaults.h"
#include "platform/serial_queue.h"
#include "storage/defaults_value.h"

#include <QJsonArray>

#include <algorithm>

namespace tc {
namespace {

std::optional<std::map<QString, QString>> decodeOverrides(const QByteArray& bytes)
{
    const auto root = json::decode(bytes);
    if (!root) return std::nullopt;
    return json::toMap(*root, json::toString);
}

std::optional<std::vector<CustomSource>> decodeCustomSources(const QByteArray& bytes)
{
    const auto root = json::decode(bytes);
    if (!root) return std::nullopt;
    return json::toList(*root, json::toRecord<CustomSource>);
}

std::optional<std::vector<QString>> decodeDisabled(const QByteArray& bytes)
{
    const auto root = json::decode(bytes);
    if (!root) return std::nullopt;
    return json::toList(*root, json::toString);
}

const auto kCustomSourceFields = json::fields(
    json::field("id", &CustomSource::id), json::field("name", &CustomSource::name),
    json::field("path", &CustomSource::path), json::field("workflowId", &CustomSource::workflowId),
    json::field("groupName", &CustomSource::groupName).orDefault(), json::field("tags", &CustomSource::tags),
    json::field("notes", &CustomSource::notes), json::field("isEnabled", &CustomSource::isEnabled),
    json::field("dateAdded", &CustomSource::dateAdded, json::referenceDate()));

}  // namespace

QJsonObject CustomSource::toJson() const { return json::encodeFields(*this, kCustomSourceFields); }

std::optional<CustomSource> CustomSource::fromJson(const QJsonObject& object)
{
    return json::decodeFields<CustomSource>(object, kCustomSourceFields);
}

SourceRegistry::SourceRegistry(UserDefaults& defaults, const Clock& clock)
    : defaults_(defaults), clock_(clock),
      queue_(std::make_unique<SerialQueue>(QStringLiteral("com.tesmircontrol.sourceregistry"), QoS::defaultQoS))
{}

SourceRegistry::~SourceRegistry() = default;

SourceRegistry& SourceRegistry::shared()
{
    static SourceRegistry* registry = new SourceRegistry(UserDefaults::standard(), Clock::system());
    return *registry;
}

SerialQueue& SourceRegistry::queue() const { return *queue_; }

template <class F> auto SourceRegistry::onQueue(F&& fn) const
{
    if (queue_->isCurrent()) return fn();
    return queue_->sync(std::forward<F>(fn));
}

std::map<QString, QString> SourceRegistry::readOverrides() const
{
    const auto data = defaults_.dataValue(QString::fromLatin1(kOverridesKey));
    if (!data) return {};
    return decodeOverrides(*data).value_or(std::map<QString, QString>{});
}

std::vector<CustomSource> SourceRegistry::readCustomSources() const
{
    const auto data = defaults_.dataValue(QString::fromLatin1(kCustomSourcesKey));
    if (!data) return {};
    return decodeCustomSources(*data).value_or(std::vector<CustomSource>{});
}

void SourceRegistry::writeOverrides(const std::map<QString, QString>& overrides)
{
    QJsonObject object;
    for (const auto& [id, path] : overrides) object.insert(id, path);
    const auto bytes = storage_json::encodeCompact(object);
    if (!bytes) return;
    const QString key = QString::fromLatin1(kOverridesKey);
    if (!storage_json::preserveUnreadable(defaults_, clock_, key,
                                          [](const QByteArray& b) { return decodeOverrides(b).has_value(); }))
        return;
    defaults_.setData(key, *bytes);
}

void SourceRegistry::writeCustomSources(const std::vector<CustomSource>& sources)
{
    QJsonArray array;
    for (const auto& s : sources) array.append(s.toJson());
    const auto bytes = storage_json::encodeCompact(array);
    if (!bytes) return;
    const QString key = QString::fromLatin1(kCustomSourcesKey);
    if (!storage_json::preserveUnreadable(defaults_, clock_, key,
                                          [](const QByteArray& b) { return decodeCustomSources(b).has_value(); }))
        return;
    defaults_.setData(key, *bytes);
}

std::map<QString, QString> SourceRegistry::loadOverrides() const
{
    return onQueue([this] { return readOverrides(); });
}

std::optional<QString> SourceRegistry::overridePath(const QString& sourceId) const
{
    return onQueue([&]() -> std::optional<QString> {
        const auto overrides = readOverrides();
        const auto it = overrides.find(sourceId);
        if (it == overrides.end()) return std::nullopt;
        return it->second;
    });
}

void SourceRegistry::setOverride(const QString& sourceId, const QString& path)
{
    onQueue([&] {
        auto overrides = readOverrides();
        overrides[sourceId] = path;
        writeOverrides(overrides);
    });
}

void SourceRegistry::removeOverride(const QString& sourceId)
{
    onQueue([&] {
        auto overrides = readOverrides();
        overrides.erase(sourceId);
        writeOverrides(overrides);
    });
}

void SourceRegistry::clearOverrides()
{
    onQueue([&] { defaults_.remove(QString::fromLatin1(kOverridesKey)); });
}

std::set<QString> SourceRegistry::loadDisabledSources() const
{
    return onQueue([this] {
        const auto data = defaults_.dataValue(QString::fromLatin1(kDisabledSourcesKey));
        if (!data) return std::set<QString>{};
        const auto ids = decodeDisabled(*data);
        if (!ids) return std::set<QString>{};
        return std::set<QString>(ids->begin(), ids->end());
    });
}

bool SourceRegistry::isSourceDisabled(const QString& sourceId) const
{
    return loadDisabledSources().count(sourceId) > 0;
}

std::vector<CustomSource> SourceRegistry::loadCustomSources() const
{
    return onQueue([this] { return readCustomSources(); });
}

void SourceRegistry::addCustomSource(const CustomSource& source)
{
    onQueue([&] {
        auto sources = readCustomSources();
        sources.push_back(source);
        writeCustomSources(sources);
    });
}

void SourceRegistry::updateCustomSource(const CustomSource& source)
{
    onQueue([&] {
        auto sources = readCustomSources();
        const auto it =
            std::find_if(sources.begin(), sources.end(), [&](const CustomSource& s) { return s.id == source.id; });
        if (it == sources.end()) return;
        *it = source;
        writeCustomSources(sources);
    });
}

void SourceRegistry::removeCustomSource(const QString& id)
{
    onQueue([&] {
        auto sources = readCustomSources();
        sources.erase(std::remove_if(sources.begin(), sources.end(), [&](const CustomSource& s) { return s.id == id; }),
                      sources.end());
        writeCustomSources(sources);
    });
}

void SourceRegistry::clearCustomSources()
{
    onQueue([&] { defaults_.remove(QString::fromLatin1(kCustomSourcesKey)); });
}

QStringList SourceRegistry::groupNames() const
{
    const auto sources = loadCustomSources();
    QStringList distinct;
    for (const auto& s : sources) {
        if (!distinct.contains(s.groupName)) distinct.append(s.groupName);
    }
    // UTF-8 byte order is Unicode code-point order, unlike QString's UTF-16 comparison.
    std::vector<std::pair<QByteArray, QString>> keyed;
    keyed.reserve(static_cast<size_t>(distinct.size()));
    for (const auto& name : distinct) keyed.emplace_back(name.normalized(QString::NormalizationForm_C).toUtf8(), name);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList result;
    for (const auto& [key, name] : keyed) result.append(name);
    return result;
}

}  // namespace tc
