#pragma once

// The application's wiring of the core diagnostic services: the bundle collected from the shared logger, profile,
// anomaly detector, workspace and defaults; its export; the shared privacy-database reader; and the interim
// program's diagnostic smoke. Main thread.

#include "core/diagnostics/diagnostic_bundle.h"
#include "telemetry/records/domain_records.h"

#include <functional>

namespace tc {

// A copy of ProfileManager::shared().currentProfile() with its display name. Main thread.
DiagnosticProfile currentDiagnosticProfile();
// The insights the Insights screen shows as needing attention: the observation of each report that is not green,
// in the reports' order.
std::vector<QString> insightTitles(const std::vector<DomainReport>& reports);
// insightTitles() of the application's dashboard store; none when no store was made. Main thread.
std::vector<QString> currentInsightTitles();

// The sources of this process: shared logger, desktop workspace, home-listing Full Disk Access probe, standard
// defaults, system clock, home folder; version from QCoreApplication::applicationVersion() and build from the
// application object's "applicationBuild" property ("Unknown" when unset).
DiagnosticBundle::Sources systemDiagnosticSources();

// Copies the profile and insights on the main thread, then collects off the main thread.
Task<DiagnosticBundle> collectSystemDiagnosticBundle();

// Collects a bundle and zips it in this process's private temporary folder with the real zip, then keeps the archive
// in <appDataDir>/Diagnostics. The kept archive's path, or none on failure.
Task<std::optional<QString>> exportSystemDiagnosticBundle();

// For the interim program: exports a bundle and runs the six security checks, printing
// "Diagnostic archive: <path>" (or "Diagnostic archive: failed") and "Security: <summary>" through `print`.
Task<void> runDiagnosticSmoke(std::function<void(const QString&)> print);

}  // namespace tc
