#pragma once

// The holder of the active anomalies and the recent insights. Nothing adds to either list: both stay
// empty for the life of the process. Main thread only.

#include "monitoring/anomaly/anomaly_types.h"

#include <QObject>

#include <vector>

namespace tc {

class AnomalyDetector : public QObject {
    Q_OBJECT
public:
    static constexpr int kMinSamples = 10;

    explicit AnomalyDetector(QObject* parent = nullptr);

    // The one detector, made on first use and never released.
    static AnomalyDetector& shared();

    const std::vector<Anomaly>& activeAnomalies() const { return activeAnomalies_; }
    const std::vector<CausalInsight>& recentInsights() const { return recentInsights_; }
    int minSamples() const { return minSamples_; }

    // The titles of the recent insights in list order (what the diagnostic bundle lists).
    QStringList recentInsightTitles() const;

signals:
    // Would announce changes of the lists; never emitted, as the lists never change.
    void anomaliesChanged();
    void insightsChanged();

private:
    std::vector<Anomaly> activeAnomalies_;
    std::vector<CausalInsight> recentInsights_;
    int minSamples_ = kMinSamples;
};

}  // namespace tc
