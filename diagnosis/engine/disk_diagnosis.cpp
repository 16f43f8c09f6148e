// The disk report: free and used space against the profile's expectation, the largest folder, the
// regenerable share and what to do about it.

#include "core/format.h"
#include "diagnosis/engine/diagnostics_engine.h"
#include "diagnosis/engine/report_building.h"

#include <cmath>
#include <limits>

namespace tc {

namespace {

// The last path component; trailing "/" ignored.
QString folderName(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

// "%lld%% of %@"-style detail with a whole percentage; "—" when the percentage cannot be converted.
QString percentText(const char* key, double percent, std::optional<QString> second = std::nullopt)
{
    const auto value = diag::whole(percent);
    if (!value) return diag::dash();
    L10n::Args args{L10n::arg(*value)};
    if (second) args.push_back(L10n::arg(*second));
    return diag::format(key, args);
}

}  // namespace

DomainReport DiagnosticsEngine::diskReport(const DiskTelemetry& disk, const TelemetrySnapshot& snapshot,
                                           const QDateTime& now, const UserProfile& profile) const
{
    const bool hasSize = disk.totalBytes > 0;
    // Shares as df gives them: of the space the user can reach (what is used plus what is free to them).
    const double freeFraction = hasSize ? disk.freeShare() : 1.0;
    const double freeGB = static_cast<double>(disk.freeBytes) * std::ldexp(1.0, -30);
    const qint64 used = disk.used();
    const FolderSize* largest = disk.largestFolders.empty() ? nullptr : &disk.largestFolders.front();
    // A failed volume reading (sizes 0) is unknown, never "fully free".
    const bool unreadable = disk.unavailableReason.has_value();

    DomainReport report;
    report.domain = Domain::disk;
    report.lastUpdated = now;
    report.status = unreadable ? DomainStatus::unknown : profile.diskLevel(freeGB, freeFraction);

    if (unreadable) {
        report.metrics.push_back(diag::unavailableMetric("diag.disk.freeSpace", disk.unavailableReason->shown()));
        report.metrics.push_back(diag::unavailableMetric("diag.disk.usedSpace", disk.unavailableReason->shown()));
    } else {
        report.metrics.push_back(
            diag::metric("diag.disk.freeSpace", diag::bytes(disk.freeBytes),
                         percentText("diag.disk.percentOfTotal",
                                     hasSize ? double(disk.freeBytes) / double(disk.totalBytes) * 100 : 100.0,
                                     diag::bytes(disk.totalBytes))));
        const double usedPercent = hasSize ? disk.usedShare() * 100 : 0.0;
        report.metrics.push_back(
            diag::metric("diag.disk.usedSpace", diag::bytes(used), percentText("diag.disk.percentUsed", usedPercent)));
    }
    if (largest) {
        report.metrics.push_back(
            diag::metric("diag.disk.largestFolder", folderName(largest->path),
                         diag::bytes(largest->sizeBytes) + QStringLiteral(" \u2022 ") + rawText(largest->category)));
    }
    const qint64 regeneratable = disk.regeneratableBytes();
    if (regeneratable >= 1073741825LL) {
        report.metrics.push_back(diag::metric("diag.disk.regeneratable", diag::bytes(regeneratable),
                                              diag::text("diag.disk.regeneratableDetail")));
    }

    EvidenceBasedDiagnostic& d = report.diagnostic;
    if (unreadable) {
        const QString unavailable = diag::text("status.unavailable");
        d.dataPoints = {diag::dataPoint("diag.disk.freeSpace", unavailable),
                        diag::dataPoint("diag.disk.usedSpace", unavailable),
                        diag::dataPoint("diag.common.total", unavailable)};
        d.observation = diag::text("domain.dataUnavailable");
        d.interpretation = disk.unavailableReason->shown();
        d.certainty = DiagnosticCertainty::none;
    } else {
        d.dataPoints = {diag::dataPoint("diag.disk.freeSpace", diag::bytes(disk.freeBytes)),
                        diag::dataPoint("diag.disk.usedSpace", diag::bytes(used)),
                        diag::dataPoint("diag.common.total", diag::bytes(disk.totalBytes))};
        if (freeFraction < 0.1) {
            d.observation = diag::text("diag.disk.obsCritical");
        } else if (freeFraction < 0.2) {
            d.observation = diag::text("diag.disk.obsLow");
        } else if (freeFraction < 0.35) {
            d.observation = diag::text("diag.disk.obsAdequate");
        } else {
            d.observation = diag::text("diag.disk.obsHealthy");
        }
        if (largest) {
            const double share =
                hasSize ? static_cast<double>(largest->sizeBytes) / static_cast<double>(disk.totalBytes) * 100 : 0.0;
            d.interpretation = diag::format("diag.disk.largestFolderInterpretation",
                                            {L10n::arg(folderName(largest->path)), L10n::arg(fmt::fixed(share, 1))});
        }
        d.certainty = DiagnosticCertainty::high;
    }
    if (largest && (largest->category == FolderCategory::cache || largest->category == FolderCategory::buildArtifact)) {
        d.possibleCause =
            diag::format("diag.disk.regeneratableCause", {L10n::arg(rawText(largest->category).toLower())});
    }

    if (largest) {
        report.actions.push_back(
            diag::suggestion(diag::format("diag.disk.revealInFinder", {L10n::arg(folderName(largest->path))}),
                             diag::text("diag.disk.revealDetail"), ActionType::reveal(largest->path),
                             simulation.estimate(ActionKind::reviewLargeFolders, snapshot)));
    }
    for (const FolderSize& folder : disk.largestFolders) {
        if (!folder.path.contains(QStringLiteral("DerivedData"), Qt::CaseSensitive)) continue;
        report.actions.push_back(diag::suggestion(
            diag::text("diag.disk.cleanDerived"),
            diag::format("diag.disk.cleanDerivedDetail", {L10n::arg(diag::bytes(folder.sizeBytes))}),
            ActionType::reveal(folder.path), simulation.estimate(ActionKind::cleanDerivedData, snapshot), true));
        break;
    }
    report.actions.push_back(diag::suggestion(diag::text("diag.disk.openStorageMgmt"),
                                              diag::text("diag.disk.openStorageMgmtDetail"),
                                              ActionType::openSystemPrefs(QString::fromUtf8(diag::kStoragePane))));
    return report;
}

}  // namespace tc
