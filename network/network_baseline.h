#pragma once

// Judges the latest download rate, upload rate and connection count against the last 30 samples of each:
// normal, elevated, high or low; unknown while fewer than 10 samples exist. Main thread only; nothing is
// stored (a new launch starts at unknown).

#include <QObject>

#include <utility>
#include <vector>

namespace tc {

class NetworkBaseline : public QObject {
    Q_OBJECT
public:
    enum class BaselineStatus { unknown, normal, elevated, high, low };

    static constexpr int maxSamples = 30;
    static constexpr int minSamplesForBaseline = 10;

    explicit NetworkBaseline(QObject* parent = nullptr);
    static NetworkBaseline& shared();

    // Adds one sample to each series and recomputes the three statuses; statusesChanged is emitted on every
    // call, whether or not a status changed.
    void record(qint64 connections, double download, double upload);

    BaselineStatus downloadBaseline() const { return download_; }
    BaselineStatus uploadBaseline() const { return upload_; }
    BaselineStatus connectionsBaseline() const { return connections_; }
    const std::vector<double>& downloadSamples() const { return downloadSamples_; }
    const std::vector<double>& uploadSamples() const { return uploadSamples_; }
    const std::vector<qint64>& connectionSamples() const { return connectionSamples_; }

    // Population mean and standard deviation (0 and 0 for no samples).
    static std::pair<double, double> meanAndStandardDeviation(const std::vector<double>& samples);
    // z against max(sd, 0.1 × mean): > 2 high, > 1 elevated, < -1 low, else normal; sd not above 0: normal.
    static BaselineStatus classify(const std::vector<double>& samples, double value);

signals:
    void statusesChanged();

private:
    void updateStatuses(qint64 connections, double download, double upload);

    BaselineStatus download_ = BaselineStatus::unknown;
    BaselineStatus upload_ = BaselineStatus::unknown;
    BaselineStatus connections_ = BaselineStatus::unknown;
    std::vector<double> downloadSamples_;
    std::vector<double> uploadSamples_;
    std::vector<qint64> connectionSamples_;
};

}  // namespace tc
