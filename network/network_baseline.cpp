#include "network/network_baseline.h"

#include <cmath>

namespace tc {

NetworkBaseline::NetworkBaseline(QObject* parent) : QObject(parent) {}

NetworkBaseline& NetworkBaseline::shared()
{
    static NetworkBaseline* baseline = new NetworkBaseline();
    return *baseline;
}

void NetworkBaseline::record(qint64 connections, double download, double upload)
{
    downloadSamples_.push_back(download);
    uploadSamples_.push_back(upload);
    connectionSamples_.push_back(connections);
    if (int(downloadSamples_.size()) > maxSamples) downloadSamples_.erase(downloadSamples_.begin());
    if (int(uploadSamples_.size()) > maxSamples) uploadSamples_.erase(uploadSamples_.begin());
    if (int(connectionSamples_.size()) > maxSamples) connectionSamples_.erase(connectionSamples_.begin());
    updateStatuses(connections, download, upload);
}

void NetworkBaseline::updateStatuses(qint64 connections, double download, double upload)
{
    if (int(downloadSamples_.size()) < minSamplesForBaseline) {
        download_ = upload_ = connections_ = BaselineStatus::unknown;
    } else {
        download_ = classify(downloadSamples_, download);
        upload_ = classify(uploadSamples_, upload);
        const std::vector<double> counts(connectionSamples_.begin(), connectionSamples_.end());
        connections_ = classify(counts, double(connections));
    }
    emit statusesChanged();
}

std::pair<double, double> NetworkBaseline::meanAndStandardDeviation(const std::vector<double>& samples)
{
    if (samples.empty()) return {0.0, 0.0};
    const double n = double(samples.size());
    double sum = 0;
    for (double s : samples) sum += s;
    const double mean = sum / n;
    double squares = 0;
    for (double s : samples) squares += (s - mean) * (s - mean);
    return {mean, std::sqrt(squares / n)};
}

NetworkBaseline::BaselineStatus NetworkBaseline::classify(const std::vector<double>& samples, double value)
{
    const auto [mean, sd] = meanAndStandardDeviation(samples);
    if (!(sd > 0)) return BaselineStatus::normal;
    const double scale = sd <= 0.1 * mean ? 0.1 * mean : sd;
    const double z = (value - mean) / scale;
    if (z > 2) return BaselineStatus::high;
    if (z > 1) return BaselineStatus::elevated;
    if (z < -1) return BaselineStatus::low;
    return BaselineStatus::normal;
}

}  // namespace tc
