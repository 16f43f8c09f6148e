#include "ui/screens/dashboard/insights_values.h"

#include "core/logger.h"
#include "platform/defaults.h"

#include <QJsonArray>
#include <QJsonObject>

namespace tc {

namespace {
void logDropped(const char* key, int count)
{
    if (count <= 0) return;
    TesmirLogger::shared().warning(LogCategory::app, QStringLiteral("Dropped malformed stored insights entries"),
                                   LogMetadata{{QStringLiteral("key"), QString::fromLatin1(key)},
                                               {QStringLiteral("count"), QString::number(count)}});
}
}  // namespace

InsightsDismissals readInsightsDismissed(const UserDefaults& defaults, int* dropped)
{
    InsightsDismissals result;
    int bad = 0;
    if (const auto object = defaults.objectValue(QString::fromLatin1(kInsightsDismissedKey))) {
        for (auto it = object->begin(); it != object->end(); ++it) {
            if (it.value().isString())
                result.emplace(it.key(), it.value().toString());
            else
                ++bad;
        }
    }
    logDropped(kInsightsDismissedKey, bad);
    if (dropped) *dropped = bad;
    return result;
}

InsightsHistory readInsightsHistory(const UserDefaults& defaults, int* dropped)
{
    InsightsHistory result;
    int bad = 0;
    if (const auto array = defaults.arrayValue(QString::fromLatin1(kInsightsHistoryKey))) {
        for (const QJsonValue& element : *array) {
            if (!element.isObject()) {
                ++bad;
                continue;
            }
            InsightsHistoryEntry entry;
            bool valid = true;
            const QJsonObject object = element.toObject();
            for (auto it = object.begin(); it != object.end(); ++it) {
                if (!it.value().isString()) {
                    valid = false;
                    break;
                }
                entry.emplace(it.key(), it.value().toString());
            }
            if (valid)
                result.push_back(std::move(entry));
            else
                ++bad;
        }
    }
    logDropped(kInsightsHistoryKey, bad);
    if (dropped) *dropped = bad;
    return result;
}

}  // namespace tc
