// The network report: download and upload rates against 5 and 15 MiB/s.

#include "diagnosis/engine/diagnostics_engine.h"
#include "diagnosis/engine/report_building.h"

#include <cmath>

namespace tc {

DomainReport DiagnosticsEngine::networkReport(const NetworkTelemetry& network, const QDateTime& now) const
{
    const double down = network.downRateBytesPerSec * std::ldexp(1.0, -20);
    const double up = network.upRateBytesPerSec * std::ldexp(1.0, -20);
    const bool busy = down > 15 || up > 15;
    const bool elevated = down > 5 || up > 5;
    const bool active = down > 0.1 || up > 0.1;

    DomainReport report;
    report.domain = Domain::network;
    report.lastUpdated = now;
    report.status = busy ? DomainStatus::red : elevated ? DomainStatus::yellow : DomainStatus::green;

    const QString downText = diag::rate(network.downRateBytesPerSec);
    const QString upText = diag::rate(network.upRateBytesPerSec);
    report.metrics.push_back(diag::metric("diag.net.download", downText));
    report.metrics.push_back(diag::metric("diag.net.upload", upText));
    if (network.totalReceivedBytes) {
        report.metrics.push_back(
            diag::metric("diag.net.totalReceived", diag::bytesOfReal(*network.totalReceivedBytes)));
    }

    EvidenceBasedDiagnostic& d = report.diagnostic;
    d.dataPoints = {diag::dataPoint("diag.net.download", downText), diag::dataPoint("diag.net.upload", upText)};
    d.observation = diag::text(busy       ? "diag.net.obsBusy"
                               : elevated ? "diag.net.obsElevated"
                               : active   ? "diag.net.obsNormal"
                                          : "diag.net.obsQuiet");
    if (elevated) {
        d.interpretation = diag::text("diag.net.highTrafficInterp");
        d.possibleCause = diag::text("diag.net.highTrafficCause");
        d.certainty = DiagnosticCertainty::medium;
    } else {
        d.interpretation = diag::text("diag.net.trafficNormal");
        d.certainty = DiagnosticCertainty::high;
    }

    if (elevated) {
        report.actions.push_back(diag::suggestion(diag::text("diag.net.checkTransfers"),
                                                  diag::text("diag.net.checkTransfersDetail"),
                                                  ActionType::informational()));
    }
    report.actions.push_back(diag::suggestion(diag::text("diag.net.openPrefs"), diag::text("diag.net.openPrefsDetail"),
                                              ActionType::openSystemPrefs(QString::fromUtf8(diag::kNetworkPane))));
    return report;
}

}  // namespace tc
