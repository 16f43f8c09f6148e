#include "monitoring/anomaly/anomaly_detector.h"

namespace tc {

AnomalyDetector::AnomalyDetector(QObject* parent) : QObject(parent) {}

AnomalyDetector& AnomalyDetector::shared()
{
    static AnomalyDetector* instance = new AnomalyDetector();
    return *instance;
}

QStringList AnomalyDetector::recentInsightTitles() const
{
    QStringList titles;
    for (const CausalInsight& insight : recentInsights_) titles.append(title(insight.type));
    return titles;
}

}  // namespace tc
