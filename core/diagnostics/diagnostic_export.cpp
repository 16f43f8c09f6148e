#include "core/diagnostics/diagnostic_bundle.h"

#include "core/format.h"
#include "core/logger.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace tc {

namespace {

constexpr double kZipTimeoutSeconds = 120;

QString percent(double fraction) { return fmt::fixed(fraction * 100.0, 1); }

// The last `n` items of a list, oldest first.
template <class T> std::vector<T> lastOf(const std::vector<T>& list, std::size_t n)
{
    const std::size_t take = std::min(n, list.size());
    return std::vector<T>(list.end() - static_cast<std::ptrdiff_t>(take), list.end());
}

QString unixSeconds(const Clock& clock) { return QString::number(clock.now().toSecsSinceEpoch()); }

}  // namespace

QString diagnosticDurationText(double seconds)
{
    const qint64 minutes = fmt::truncToInt64(seconds / 60.0).value_or(0);
    if (minutes < 60) return QString::number(minutes) + u'm';
    return QString::number(minutes / 60) + QStringLiteral("h ") + QString::number(minutes % 60) + u'm';
}

QString DiagnosticBundle::snapshotSummary(const StateSnapshot& snapshot)
{
    QStringList lines;
    lines << QStringLiteral("Snapshot at ") + fmt::defaultDate(snapshot.timestamp);
    if (snapshot.cpu) lines << QStringLiteral("  CPU: ") + fmt::fixed(snapshot.cpu->usagePercent, 1) + u'%';
    if (snapshot.memory) {
        lines << QStringLiteral("  Memory: ") + fmt::fixed(snapshot.memory->usedGB, 1) + u'/' +
                     fmt::fixed(snapshot.memory->totalGB, 1) + QStringLiteral(" GB");
    }
    if (snapshot.disk)
        lines << QStringLiteral("  Disk: ") + percent(snapshot.disk->usedPercent) + QStringLiteral("% used");
    if (snapshot.battery) {
        lines << QStringLiteral("  Battery: ") + QString::number(snapshot.battery->percentage) + QStringLiteral("% ") +
                     (snapshot.battery->isCharging ? QStringLiteral("(charging)") : QString());
    }
    return lines.join(u'\n');
}

QString DiagnosticBundle::textReport() const
{
    QStringList l;
    l << QStringLiteral("Tesmir Diagnostic Report v") + bundleVersion;
    l << QString(42, u'=');
    l << QStringLiteral("Generated: ") + fmt::defaultDate(bundleCreatedAt);
    l << QString();
    l << QStringLiteral("SYSTEM") << QString(6, u'-');
    l << QStringLiteral("System: ") + macOSVersion + QStringLiteral(" (") + macOSBuild + u')';
    l << QStringLiteral("Hardware: ") + hardwareModel;
    l << QStringLiteral("CPU: ") + cpuType;
    l << QStringLiteral("RAM: ") + QString::number(ramGB) + QStringLiteral(" GB");
    l << QStringLiteral("Locale: ") + locale;
    l << QStringLiteral("Timezone: ") + timezone;
    l << QString();
    l << QStringLiteral("TESMIR") << QString(6, u'-');
    l << QStringLiteral("Version: ") + tesmirVersion + QStringLiteral(" (build ") + tesmirBuild + u')';
    l << QStringLiteral("Profile: ") + activeProfileName + QStringLiteral(" (") + activeProfileId + u')';
    l << QStringLiteral("Session Duration: ") + diagnosticDurationText(sessionDuration);
    QStringList permissions;
    for (const QString& p : grantedPermissions) permissions << p;
    l << QStringLiteral("Permissions: ") +
             (permissions.isEmpty() ? QStringLiteral("None granted") : permissions.join(QStringLiteral(", ")));
    l << QString();
    l << QStringLiteral("CURRENT STATE") << QString(13, u'-');
    l << QStringLiteral("CPU: ") + percent(systemSnapshot.cpuUsage) + u'%';
    l << QStringLiteral("Memory: ") + percent(systemSnapshot.memoryPressure) + u'%';
    l << QStringLiteral("Storage: ") + percent(systemSnapshot.storageUsedPercent) + QStringLiteral("% used");
    l << QStringLiteral("Storage Available: ") + fmt::fixed(systemSnapshot.storageAvailableGB, 1) +
             QStringLiteral(" GB");
    l << QStringLiteral("Running Apps: ") + QString::number(systemSnapshot.runningAppCount);
    l << QString();
    l << QStringLiteral("LOG STATISTICS") << QString(14, u'-');
    l << QStringLiteral("Total Logs: ") + QString::number(logStats.totalLogs);
    l << QStringLiteral("Errors: ") + QString::number(logStats.errorCount);
    l << QStringLiteral("State Snapshots: ") + QString::number(logStats.snapshotCount);
    l << QStringLiteral("Session Duration: ") + fmt::fixed(logStats.sessionDuration, 0) + u's';
    l << QString();
    l << QStringLiteral("ACTIVE INSIGHTS") << QString(15, u'-');
    if (activeInsights.empty()) l << QStringLiteral("None");
    for (const QString& insight : activeInsights) l << insight;
    l << QString();
    l << QStringLiteral("RECENT ERRORS (%1)").arg(recentErrors.size()) << QString(37, u'-');
    if (recentErrors.empty()) l << QStringLiteral("No errors recorded");
    for (const LogEntry& e : lastOf(recentErrors, 10)) {
        l << u'[' + fmt::defaultDate(e.timestamp) + QStringLiteral("] ") + e.message;
    }
    l << QString();
    l << QStringLiteral("RECENT LOGS (%1 entries)").arg(recentLogs.size()) << QString(41, u'-');
    if (recentLogs.empty()) l << QString();
    for (const LogEntry& e : lastOf(recentLogs, 30)) {
        l << u'[' + label(e.level) + QStringLiteral("] [") + label(e.category) + QStringLiteral("] ") + e.message;
    }
    l << QString();
    l << QStringLiteral("STATE SNAPSHOTS (%1)").arg(stateSnapshots.size()) << QString(41, u'-');
    QStringList blocks;
    for (const StateSnapshot& s : lastOf(stateSnapshots, 5)) blocks << snapshotSummary(s);
    return l.join(u'\n') + u'\n' + blocks.join(QStringLiteral("\n\n"));
}

std::optional<QString> DiagnosticBundle::exportZip(const QString& tempDir, const QString& keepDir,
                                                   CommandRunning& runner, const Clock& clock,
                                                   TesmirLogger& logger) const
{
    const auto json = encodeJSON();
    if (!json) return std::nullopt;
    const auto fail = [&logger](const QString& description) -> std::optional<QString> {
        logger.error(LogCategory::app, QStringLiteral("Failed to create diagnostic zip"), std::nullopt,
                     LogMetadata{{QStringLiteral("error"), description}});
        return std::nullopt;
    };
    if (tempDir.isEmpty()) return fail(QStringLiteral("No private temporary folder"));

    const QString working = tempDir + QStringLiteral("/TesmirDiagnostic_") + unixSeconds(clock);
    if (!QDir().mkpath(working)) return fail(QStringLiteral("Could not create the folder ") + working);

    QFile jsonFile(working + QStringLiteral("/diagnostic.json"));
    if (!jsonFile.open(QIODevice::WriteOnly | QIODevice::Truncate) || jsonFile.write(*json) != json->size() ||
        !jsonFile.flush()) {
        return fail(QStringLiteral("Could not write diagnostic.json: ") + jsonFile.errorString());
    }
    jsonFile.close();
    if (!writeFileAtomically(working + QStringLiteral("/summary.txt"), textReport().toUtf8())) {
        return fail(QStringLiteral("Could not write summary.txt"));
    }

    const QString archive =
        tempDir + QStringLiteral("/TesmirDiagnostic_") + unixSeconds(clock) + QStringLiteral(".zip");
    ProcessSpec proc;
    proc.executable = QStringLiteral("/usr/bin/zip");
    proc.arguments = {QStringLiteral("-r"), QStringLiteral("-j"), archive, working};
    const auto result = runner.runProcess(proc, kZipTimeoutSeconds);
    if (!result) return fail(QStringLiteral("Could not start /usr/bin/zip"));
    if (result->exitCode != 0) return fail(QStringLiteral("zip exited with status %1").arg(result->exitCode));
    if (!QFileInfo(archive).isFile()) return fail(QStringLiteral("zip created no archive"));

    // The temporary folder goes away with the program; the user needs the archive after that.
    if (!Paths::ensurePrivateDir(keepDir)) return fail(QStringLiteral("Could not create the folder ") + keepDir);
    const QString kept = keepDir + u'/' + QFileInfo(archive).fileName();
    QFile::remove(kept);  // an export of the same second is replaced
    if (!QFile::rename(archive, kept)) {
        QFile::remove(archive);
        return fail(QStringLiteral("Could not move the archive to ") + keepDir);
    }

    QDir(working).removeRecursively();  // a failure leaves the folder; the archive is still returned
    return kept;
}

Task<std::optional<QString>> exportDiagnosticBundle(std::shared_ptr<const DiagnosticBundle> bundle, QString tempDir,
                                                    QString keepDir, CommandRunning* runner, const Clock* clock,
                                                    TesmirLogger* logger)
{
    auto work = [bundle, tempDir, keepDir, runner, clock, logger](const CancelProbe&) {
        return bundle->exportZip(tempDir, keepDir, *runner, *clock, *logger);
    };
    std::optional<QString> archive = co_await runOffMainCancellable(QoS::utility, std::move(work));
    co_return archive;
}

}  // namespace tc
