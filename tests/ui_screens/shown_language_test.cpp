// The jobs screen, the storage screen's job titles, receipts and growth labels, the Trash question of the growth
// screen, the cleanup screens' rows, the network and system screens' labels, the baseline badges and the settings'
// status lines, and the security section with the names of the security checks, are read in the interface language
// (German here): every text below was an English literal once.

#include "cleanup/leftovers/leftover_settings.h"
#include "core/security/linux_security_checks.h"
#include "monitoring/jobs/job_center.h"
#include "tests/support/interface_language.h"
#include "tests/support/manual_clock.h"
#include "ui/design/style/component_styles.h"
#include "ui/design/style/security_models.h"
#include "ui/screens/common/security_inputs.h"
#include "ui/screens/compatibility/compatibility_model.h"
#include "ui/screens/cleanup/cleanup_model.h"
#include "ui/screens/network/model/network_model.h"
#include "ui/screens/settings/developer_api_model.h"
#include "ui/screens/settings/settings_model.h"
#include "ui/screens/storage/volumes_model.h"
#include "ui/screens/system/system_model.h"
#include "ui/screens/jobs/jobs_model.h"
#include "ui/screens/storage/storage_breakdown_model.h"
#include "ui/screens/storage/storage_growth_model.h"
#include "ui/screens/storage/storage_model.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tc;

TEST(ShownInTheInterfaceLanguage, JobsStorageAndGrowthTexts)
{
    const test::InterfaceLanguage german("de");
    const QDateTime now(QDate(2025, 4, 1), QTime(10, 0), Qt::UTC);
    Job done;
    done.state = JobState::completed;
    done.startedAt = now.addSecs(-65);
    done.finishedAt = now;
    Job queued;
    Job failed;
    failed.state = JobState::failed;
    CleanableItem item;
    item.name = QStringLiteral("a");
    TrashMove kept;
    kept.refusal = TrashRefusal::holdsMount;
    StorageCategoryFile file;
    file.path = QStringLiteral("/home/ann/Videos/big.mov");
    LeftoverScanSettings recentLeftovers = LeftoverScanSettings::defaults();
    recentLeftovers.excludedPrefixes << QStringLiteral("org.example.");
    recentLeftovers.recencyFilter = RecencyFilter::days30;
    const struct {
        QString shown;
        QString expected;
    } cases[] = {
        {jobs::statusText(done, now), QStringLiteral("Abgeschlossen in 1m 5s")},
        {jobs::statusText(queued, now), QStringLiteral("In der Warteschlange …")},
        {jobs::statusText(failed, now), QStringLiteral("Fehlgeschlagen")},
        {jobs::kindLabel(JobKind::duplicates), QStringLiteral("Duplikatsuche")},
        {jobs::taskTitle(ScheduledTaskKind::leftovers), QStringLiteral("Überreste von Anwendungen")},
        {itemJobTitle(item), QStringLiteral("a wird entfernt")},
        {itemReceipt(item, true, now).actionTitle, QStringLiteral("a entfernt")},
        {trashAttempt(item, kept).reason.value_or(QString()),
         QStringLiteral("Unterhalb des Objekts ist etwas eingehängt: Es bleibt mit allen seinen Dateien an seinem Ort")},
        {growthStatusLabel(WorkflowGrowthStatus::fasterThanBaseline), QStringLiteral("Wächst schneller als üblich")},
        {growth::trashTitle(file), QStringLiteral("„big.mov“ in den Papierkorb verschieben?")},
        {cleanup_screens::locationInfo(LeftoverLocationType::preferences).label, QStringLiteral("Einstellungen")},
        {cleanup_screens::locationInfo(LeftoverLocationType::preferences).badge, QStringLiteral("Manuell")},
        {cleanup_screens::locationInfo(LeftoverLocationType::caches).tooltip,
         QStringLiteral("Cache und temporäre Daten. Kann gefahrlos gelöscht werden.")},
        {cleanup_screens::fileTypeNote(DuplicateFileType::symlink).value_or(QString()),
         QStringLiteral("Dies ist eine symbolische Verknüpfung (Verweis)")},
        {cleanup_screens::scanModeTitle(DuplicateScanMode::quick), QStringLiteral("Schneller Scan")},
        {cleanup_screens::scanModeDescription(DuplicateScanMode::quick),
         QStringLiteral("Dokumente, Schreibtisch, Downloads")},
        {activityStateLabel(NetworkConnectionState::highTraffic), QStringLiteral("Hoher Datenverkehr")},
        {deviceTypeLabel(LANDeviceType::printer), QStringLiteral("Drucker")},
        {thermalBadgeLabel(ThermalLevel::critical), QStringLiteral("Kritisch")},
        {thermalVerdict(ThermalLevel::nominal), QStringLiteral("Alle Temperaturen im normalen Bereich.")},
        {baselineBadgeContent(BaselineIndicator::normal, DSColors()).text, QStringLiteral("Normal für Sie")},
        {firewallStatusLine(FirewallStatus{FirewallStatus::Kind::activating, {}}).text,
         QStringLiteral("Wird aktiviert …")},
        {firewallStatusLine(FirewallStatus{FirewallStatus::Kind::error, QStringLiteral("x")}).text,
         QStringLiteral("Fehler: x")},
        {firewallInteractiveLine(QStringLiteral("x")),
         QStringLiteral("Der Filter fragt diese Anwendung nicht nach neuen Verbindungen: x. Schalten Sie den interaktiven "
                        "Modus aus und wieder ein, um erneut nach Ihrem Passwort gefragt zu werden.")},
        {firewallInteractiveLine(QString()), QString()},
        {devapi_pane::statusLine(std::nullopt, false, false, QString()).text, QStringLiteral("Angehalten")},
        {devapi_pane::statusLine(std::nullopt, true, true, QStringLiteral("http://127.0.0.1:1")).text,
         QStringLiteral("Läuft unter http://127.0.0.1:1")},
        {volumes::badges(VolumeInfo{}).join(QLatin1Char(',')), QStringLiteral("Fest eingebaut")},
        {compat::certaintyInfo(VerdictCertainty::high, RequirementProvenance::catalog, true).text,
         QStringLiteral("Auf Grundlage direkter Messung")},
        {compat::certaintyInfo(VerdictCertainty::low, RequirementProvenance::catalog, false).text,
         QStringLiteral("Nur wenige Daten verfügbar")},
        {cleanup_screens::filterLabel(MinimumSizeFilter::none), QStringLiteral("Alle")},
        {cleanup_screens::filterLabel(RecencyFilter::days30), QStringLiteral(">30 Tage")},
        {recentLeftovers.statusSummary(),
         QStringLiteral("Ausgeschlossene Präfixe: +1, Alter der Daten: >30 Tage")},
    };
    for (const auto& c : cases) EXPECT_EQ(c.shown, c.expected);

    ManualClock clock;
    const std::shared_ptr<JobCenter> center = JobCenter::create(clock);
    const QUuid job = breakdown::beginMoveJob(center.get(), QStringLiteral("big.mov"));
    ASSERT_TRUE(center->job(job).has_value());
    EXPECT_EQ(center->job(job)->title, QStringLiteral("big.mov wird in den Papierkorb verschoben"));
    breakdown::finishMoveJob(center.get(), job, QStringLiteral("big.mov"),
                             ErrorInfo{QStringLiteral("NoSuchFile"), QStringLiteral("The item no longer exists")});
    EXPECT_EQ(center->job(job)->error,
              QStringLiteral("Nichts erledigt: Das Objekt ist fehlgeschlagen: big.mov (Es ist nicht mehr da: "
                             "Es wurde seit dem letzten Scan verschoben oder entfernt.)"));
}

// The security section on a machine with none of the protections: the checks' names, descriptions and state words,
// the summary, the header, the groups and the issue boxes. The English values stay for the log and reports.
TEST(ShownInTheInterfaceLanguage, SecuritySection)
{
    const test::InterfaceLanguage german("de");
    const QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const ManualClock clock(QDateTime(QDate(2025, 4, 1), QTime(10, 0), Qt::UTC));
    HostFirewallReader::Sources files;
    files.root = root.path();
    const LinuxSecurityChecks checks(clock, root.path(), QString(), HostFirewallReader(files));
    const SecurityStatus status = checks.checkAll();
    ASSERT_EQ(status.features.size(), 6U);
    EXPECT_EQ(status.summaryText(), QStringLiteral("3 security features need attention."));
    EXPECT_EQ(status.features[0].humanName, QStringLiteral("Malware Protection"));
    EXPECT_EQ(status.features[0].stateText(), QStringLiteral("Not installed"));

    const DSSecurityStatus shown = toDSSecurityStatus(status, clock.now());
    ASSERT_EQ(shown.features.size(), 6U);
    const DSSecurityFeature& malware = shown.features[0];
    const DSSecurityFeature& network = shown.features[4];
    const DSColors colors;
    const struct {
        QString shown;
        QString expected;
    } cases[] = {
        {malware.humanName, QStringLiteral("Schutz vor Schadsoftware")},
        {malware.humanDescription, QStringLiteral("Signaturen, mit denen ein Scanner bekannte Schadsoftware erkennt")},
        {malware.stateLabel.value_or(QString()), QStringLiteral("Nicht installiert")},
        {securityIssueTitle(malware), QStringLiteral("Schutz vor Schadsoftware ist nicht installiert")},
        {securityIssueMessage(malware.technicalName),
         QStringLiteral("Kein Virenscanner prüft Dateien auf diesem Rechner auf bekannte Schadsoftware.")},
        {shown.features[1].humanName, QStringLiteral("Entfernen von Bedrohungen")},
        {shown.features[2].humanName, QStringLiteral("Anwendungsprüfung")},
        {shown.features[3].humanDescription,
         QStringLiteral("Verschlüsselt die Dateisysteme des Systems und des persönlichen Ordners")},
        {network.humanName, QStringLiteral("Netzwerkschutz")},
        {securityRowStyle(network, colors).stateLabel, QStringLiteral("Deaktiviert")},
        {securityRowStyle(shown.features[5], colors).stateLabel, QStringLiteral("Unbekannt")},
        {securityIssueTitle(network), QStringLiteral("Netzwerkschutz ist deaktiviert")},
        {securityActionTitle(network.technicalName), QStringLiteral("Firewall aktivieren")},
        {shown.features[5].humanName, QStringLiteral("Systemschutz")},
        {shown.summaryText, QStringLiteral("3 Sicherheitsfunktionen erfordern Aufmerksamkeit.")},
        {securityHeaderStyle(shown.overallStatus, colors).title, QStringLiteral("Erfordert Aufmerksamkeit")},
        {securityGroupTitle(DSSecurityCategory::malwareProtection), QStringLiteral("Schutz vor Schadsoftware")},
        {securityGroupTitle(DSSecurityCategory::systemProtection), QStringLiteral("Systemschutz")},
        {addressUnavailableReason(std::nullopt).value_or(QString()),
         QStringLiteral("Für dieses System ist keine Anleitung verfügbar.")},
    };
    for (const auto& c : cases) EXPECT_EQ(c.shown, c.expected);
    // The host firewall's row keeps its button.
    EXPECT_TRUE(securityShowsNetworkLink(network));
    EXPECT_EQ(securityActionSettingsPane(network), QStringLiteral("firewall"));
}

// A custom folder's line, the estimated chip, the processor's and the graphics' cores and the developer API's failed test read in the
// interface language; the telemetry and the API keep their English.
TEST(ShownInTheInterfaceLanguage, CustomFolderChipCoresAndTestFailure)
{
    const test::InterfaceLanguage german("de");
    EnergyTelemetry energy;
    ThermalTelemetry thermal;
    thermal.chipInfo = QStringLiteral("Intel Core (estimated from thermal state)");
    energy.thermalData = thermal;
    EnergyTelemetry measured = energy;
    measured.thermalData->chipInfo = QStringLiteral("Intel Core");
    MachineProfile machine;
    machine.performanceCores = 8;
    machine.efficiencyCores = 4;
    machine.totalCores = 12;
    machine.gpuCores = 10;
    QString cores, gpu;
    for (const compat::MachineRow& row : compat::machineRows(machine)) {
        if (row.labelKey == QLatin1String("compat.mac.cores")) cores = row.value;
        if (row.labelKey == QLatin1String("compat.mac.gpu")) gpu = row.value;
    }
    DetectedWorkflowSource customFolder;
    customFolder.definition.id = QStringLiteral("5C1B0A64-custom");
    DetectedWorkflowSource customWithNotes = customFolder;
    customWithNotes.definition.explanation = QStringLiteral("my notes");
    const struct {
        QString shown;
        QString expected;
    } cases[] = {
        {explanationText(customFolder), QStringLiteral("Eigener Ordner")},
        {explanationText(customWithNotes), QStringLiteral("my notes")},
        {fallbackChipText(energy, QStringLiteral("x")), QStringLiteral("Intel Core (aus dem thermischen Zustand geschätzt)")},
        {fallbackChipText(measured, QStringLiteral("x")), QStringLiteral("Intel Core")},
        {cores, QStringLiteral("8P + 4E (insgesamt 12)")},
        {gpu, QStringLiteral("10 Kerne")},
        {devapi_pane::testFailureText(QStringLiteral("x")), QStringLiteral("Fehlgeschlagen: x")},
    };
    for (const auto& c : cases) EXPECT_EQ(c.shown, c.expected);
}
