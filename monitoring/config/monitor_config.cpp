#include "monitoring/config/monitor_config.h"

#include <QJsonArray>
#include <QJsonValue>

#include <algorithm>
#include <cmath>

namespace tc {

namespace {

struct RuleDefaults {
    AlertComparator comparator;
    double warning;
    double critical;
};

RuleDefaults ruleDefaults(MetricKind kind)
{
    using K = MetricKind;
    constexpr auto above = AlertComparator::above;
    switch (kind) {
    case K::cpu: return {above, 80, 95};
    case K::memory: return {above, 85, 95};
    case K::temperature: return {above, 85, 95};
    case K::battery: return {AlertComparator::below, 20, 10};
    case K::apps: return {above, 30, 50};
    case K::heavyApps: return {above, 3, 6};
    case K::uptime: return {above, 80, 95};
    case K::startupItems: return {above, 25, 40};
    case K::diskUsed: return {above, 85, 95};
    case K::diskFree: return {AlertComparator::below, 20, 10};
    case K::networkDown: return {above, 50, 100};
    case K::networkUp: return {above, 50, 100};
    case K::peakSpeed: return {above, 80, 95};
    case K::sessionDown: return {above, 80, 95};
    case K::sessionUp: return {above, 80, 95};
    case K::connections: return {above, 150, 250};
    case K::destinations: return {above, 80, 120};
    case K::lanDevices: return {above, 25, 40};
    case K::networkApps: return {above, 20, 35};
    }
    return {above, 80, 95};
}

// std::max(lower, NaN) is lower, so a NaN threshold lands on the lower bound.
double clampThreshold(double value, const ThresholdBounds& bounds)
{
    return std::min(bounds.upper, std::max(bounds.lower, value));
}

void fail(DecodeError* error, const QString& reason)
{
    if (error) error->reason = reason;
}

// The member's value, or Undefined when it is missing or null.
QJsonValue member(const QJsonObject& object, const char* key)
{
    const QJsonValue v = object.value(QLatin1String(key));
    return v.isNull() ? QJsonValue(QJsonValue::Undefined) : v;
}

// Reads an optional Boolean into `out`; false on a wrong type.
bool readBool(const QJsonObject& object, const char* key, bool& out, DecodeError* error)
{
    const QJsonValue v = member(object, key);
    if (v.isUndefined()) return true;
    if (!v.isBool()) {
        fail(error, QStringLiteral("\"%1\" is not a Boolean").arg(QLatin1String(key)));
        return false;
    }
    out = v.toBool();
    return true;
}

// Reads an optional number; false on a wrong type.
bool readNumber(const QJsonObject& object, const char* key, std::optional<double>& out, DecodeError* error)
{
    const QJsonValue v = member(object, key);
    if (v.isUndefined()) return true;
    if (!v.isDouble()) {
        fail(error, QStringLiteral("\"%1\" is not a number").arg(QLatin1String(key)));
        return false;
    }
    out = v.toDouble();
    return true;
}

template <class E>
bool readEnum(const QJsonObject& object, const char* key, std::optional<E>& out,
              std::optional<E> (*parse)(const QString&), DecodeError* error)
{
    const QJsonValue v = member(object, key);
    if (v.isUndefined()) return true;
    if (!v.isString()) {
        fail(error, QStringLiteral("\"%1\" is not a text").arg(QLatin1String(key)));
        return false;
    }
    out = parse(v.toString());
    if (!out) {
        fail(error, QStringLiteral("\"%1\" holds an unknown value").arg(QLatin1String(key)));
        return false;
    }
    return true;
}

}  // namespace

AlertRule AlertRule::defaultRule(MetricKind kind)
{
    const RuleDefaults d = ruleDefaults(kind);
    AlertRule rule;
    rule.enabled = false;
    rule.comparator = d.comparator;
    rule.warningEnabled = true;
    rule.warningThreshold = d.warning;
    rule.criticalEnabled = false;
    rule.criticalThreshold = d.critical;
    return rule;
}

MonitorItemConfig MonitorItemConfig::defaultItem(MetricKind kind)
{
    MonitorItemConfig item;
    item.kind = kind;
    item.enabled = true;
    item.style = defaultStyle(kind);
    item.tabs = defaultTabs(kind);
    item.alert = AlertRule::defaultRule(kind);
    return item;
}

MonitorConfig MonitorConfig::defaultConfig()
{
    MonitorConfig config;
    for (MetricKind kind : allMetricKinds()) config.items.push_back(MonitorItemConfig::defaultItem(kind));
    config.labelMetric = MetricKind::cpu;
    return config;
}

MonitorConfig MonitorConfig::normalized(const std::vector<MonitorItemConfig>& items, MetricKind labelMetric)
{
    MonitorConfig config;
    config.labelMetric = labelMetric;
    for (MetricKind kind : allMetricKinds()) {
        const auto found =
            std::find_if(items.begin(), items.end(), [kind](const MonitorItemConfig& i) { return i.kind == kind; });
        MonitorItemConfig item = found != items.end() ? *found : MonitorItemConfig::defaultItem(kind);
        if (!isAllowedStyle(kind, item.style)) item.style = defaultStyle(kind);
        if (item.tabs.empty()) item.tabs = {primaryTab(kind)};
        const ThresholdBounds bounds = thresholdBounds(kind);
        item.alert.warningThreshold = clampThreshold(item.alert.warningThreshold, bounds);
        item.alert.criticalThreshold = clampThreshold(item.alert.criticalThreshold, bounds);
        config.items.push_back(std::move(item));
    }
    return config;
}

MonitorItemConfig MonitorConfig::item(MetricKind kind) const
{
    const auto found =
        std::find_if(items.begin(), items.end(), [kind](const MonitorItemConfig& i) { return i.kind == kind; });
    return found != items.end() ? *found : MonitorItemConfig::defaultItem(kind);
}

std::vector<MonitorItemConfig> MonitorConfig::itemsOnTab(MonitorTab tab) const
{
    std::vector<MonitorItemConfig> shown;
    for (MetricKind kind : allMetricKinds()) {
        const auto found =
            std::find_if(items.begin(), items.end(), [kind](const MonitorItemConfig& i) { return i.kind == kind; });
        if (found != items.end() && found->enabled && found->tabs.count(tab)) shown.push_back(*found);
    }
    return shown;
}

std::vector<MonitorTab> MonitorConfig::nonEmptyTabs() const
{
    std::vector<MonitorTab> tabs;
    for (MonitorTab tab : allMonitorTabs()) {
        if (!itemsOnTab(tab).empty()) tabs.push_back(tab);
    }
    return tabs;
}

std::optional<QJsonObject> toJson(const AlertRule& rule)
{
    if (!std::isfinite(rule.warningThreshold) || !std::isfinite(rule.criticalThreshold)) return std::nullopt;
    QJsonObject o;
    o.insert(QStringLiteral("enabled"), rule.enabled);
    o.insert(QStringLiteral("comparator"), rawText(rule.comparator));
    o.insert(QStringLiteral("warningEnabled"), rule.warningEnabled);
    o.insert(QStringLiteral("warningThreshold"), rule.warningThreshold);
    o.insert(QStringLiteral("criticalEnabled"), rule.criticalEnabled);
    o.insert(QStringLiteral("criticalThreshold"), rule.criticalThreshold);
    return o;
}

std::optional<QJsonObject> toJson(const MonitorItemConfig& item)
{
    const auto alert = toJson(item.alert);
    if (!alert) return std::nullopt;
    QJsonArray tabs;
    for (MonitorTab tab : item.tabs)  // std::set iterates in tab order
        tabs.append(rawText(tab));
    QJsonObject o;
    o.insert(QStringLiteral("kind"), rawText(item.kind));
    o.insert(QStringLiteral("enabled"), item.enabled);
    o.insert(QStringLiteral("style"), rawText(item.style));
    o.insert(QStringLiteral("tabs"), tabs);
    o.insert(QStringLiteral("alert"), *alert);
    return o;
}

std::optional<QJsonObject> toJson(const MonitorConfig& config)
{
    QJsonArray items;
    for (const MonitorItemConfig& item : config.items) {
        const auto o = toJson(item);
        if (!o) return std::nullopt;
        items.append(*o);
    }
    QJsonObject o;
    o.insert(QStringLiteral("items"), items);
    o.insert(QStringLiteral("labelMetric"), rawText(config.labelMetric));
    return o;
}

std::optional<AlertRule> alertRuleFromJson(const QJsonObject& object, DecodeError* error)
{
    AlertRule rule;
    rule.enabled = false;
    rule.warningEnabled = true;
    rule.criticalEnabled = false;
    std::optional<AlertComparator> comparator;
    std::optional<double> warning, critical, legacy;
    if (!readBool(object, "enabled", rule.enabled, error) ||
        !readEnum(object, "comparator", comparator, &alertComparatorFromRawText, error) ||
        !readBool(object, "warningEnabled", rule.warningEnabled, error) ||
        !readNumber(object, "warningThreshold", warning, error) ||
        !readBool(object, "criticalEnabled", rule.criticalEnabled, error) ||
        !readNumber(object, "criticalThreshold", critical, error) || !readNumber(object, "threshold", legacy, error))
        return std::nullopt;
    rule.comparator = comparator.value_or(AlertComparator::above);
    rule.warningThreshold = warning ? *warning : legacy.value_or(80.0);
    rule.criticalThreshold = critical ? *critical : legacy.value_or(95.0);
    return rule;
}

std::optional<MonitorItemConfig> monitorItemFromJson(const QJsonObject& object, DecodeError* error)
{
    std::optional<MetricKind> kind;
    if (!readEnum(object, "kind", kind, &metricKindFromRawText, error)) return std::nullopt;
    if (!kind) {
        fail(error, QStringLiteral("\"kind\" is missing"));
        return std::nullopt;
    }
    MonitorItemConfig item;
    item.kind = *kind;
    item.enabled = true;
    std::optional<MetricStyle> style;
    if (!readBool(object, "enabled", item.enabled, error) ||
        !readEnum(object, "style", style, &metricStyleFromRawText, error))
        return std::nullopt;
    item.style = style.value_or(defaultStyle(*kind));

    const QJsonValue tabs = member(object, "tabs");
    if (tabs.isUndefined()) {
        item.tabs = {primaryTab(*kind)};
    } else if (!tabs.isArray()) {
        fail(error, QStringLiteral("\"tabs\" is not an array"));
        return std::nullopt;
    } else {
        for (const QJsonValue& v : tabs.toArray()) {
            const auto tab = v.isString() ? monitorTabFromRawText(v.toString()) : std::nullopt;
            if (!tab) {
                fail(error, QStringLiteral("\"tabs\" holds an unknown value"));
                return std::nullopt;
            }
            item.tabs.insert(*tab);
        }
    }

    const QJsonValue alert = member(object, "alert");
    if (alert.isUndefined()) {
        item.alert = AlertRule::defaultRule(*kind);
    } else if (!alert.isObject()) {
        fail(error, QStringLiteral("\"alert\" is not an object"));
        return std::nullopt;
    } else {
        const auto rule = alertRuleFromJson(alert.toObject(), error);
        if (!rule) return std::nullopt;
        item.alert = *rule;
    }
    return item;
}

std::optional<MonitorConfig> monitorConfigFromJson(const QJsonObject& object, std::vector<SkippedItem>* skippedItems,
                                                   DecodeError* error)
{
    const QJsonValue items = member(object, "items");
    if (!items.isArray()) {
        fail(error, items.isUndefined() ? QStringLiteral("\"items\" is missing")
                                        : QStringLiteral("\"items\" is not an array"));
        return std::nullopt;
    }
    std::optional<MetricKind> label;
    if (!readEnum(object, "labelMetric", label, &metricKindFromRawText, error)) return std::nullopt;
    if (!label) {
        fail(error, QStringLiteral("\"labelMetric\" is missing"));
        return std::nullopt;
    }
    MonitorConfig config;
    config.labelMetric = *label;
    const QJsonArray array = items.toArray();
    for (int i = 0; i < array.size(); ++i) {
        DecodeError itemError;
        std::optional<MonitorItemConfig> item;
        if (array.at(i).isObject())
            item = monitorItemFromJson(array.at(i).toObject(), &itemError);
        else
            itemError.reason = QStringLiteral("item is not an object");
        if (item)
            config.items.push_back(std::move(*item));
        else if (skippedItems)
            skippedItems->push_back({i, itemError.reason});
    }
    return config;
}

}  // namespace tc
