// The jobs screen, the storage screen's job titles, receipts and growth labels, the Trash question of the growth
// screen, the cleanup screens' rows, the network and system screens' labels, the baseline badges and the settings'
// status lines, and the security section with the names of the security checks, are read in the interface language
// (German here): every text below was an English literal once. So are the security checks' details and the firewall
// filter's activation errors, whose English stays for the log and reports.

#include "cleanup/leftovers/leftover_settings.h"
#include "compatibility/software_catalog.h"
#include "core/format.h"
#include "core/relative_date.h"
#include "core/security/linux_security_checks.h"
#include "diagnosis/engine/diagnostics_engine.h"
#include "diagnosis/profiles/user_profile.h"
#include "monitoring/jobs/job_center.h"
#include "monitoring/jobs/job_run_detail.h"
#include "network/firewall/filter_channel.h"
#include "network/firewall/network_filter_manager.h"
#include "network/firewall/service_activation.h"
#include "network/geo/geoip_service.h"
#include "network/network_types.h"
#include "platform/defaults.h"
#include "platform/paths.h"
#include "telemetry/battery_description.h"
#include "telemetry/linux/disk_collector.h"
#include "telemetry/linux/thermal_sensors.h"
#include "tests/support/collecting_log_sink.h"
#include "tests/support/fake_rules_writer.h"
#include "tests/support/interface_language.h"
#include "tests/support/manual_clock.h"
#include "tests/support/test_support.h"
#include "tests/telemetry/fixture_tree.h"
#include "tests/ui_screens/compatibility_fixtures.h"
#include "ui/design/style/component_styles.h"
#include "ui/design/style/security_models.h"
#include "ui/screens/cleanup/cleanup_model.h"
#include "ui/screens/common/security_inputs.h"
#include "ui/screens/compatibility/compatibility_model.h"
#include "ui/screens/dashboard/applications_model.h"
#include "ui/screens/dashboard/dashboard_model.h"
#include "ui/screens/jobs/jobs_model.h"
#include "ui/screens/network/model/firewall_status.h"
#include "ui/screens/network/model/network_model.h"
#include "ui/screens/network/network_history_model.h"
#include "ui/screens/settings/database_panes_model.h"
#include "ui/screens/settings/developer_api_model.h"
#include "ui/screens/settings/settings_model.h"
#include "ui/screens/settings/settings_services.h"
#include "ui/screens/startup/startup_model.h"
#include "ui/screens/storage/storage_breakdown_model.h"
#include "ui/screens/storage/storage_growth_model.h"
#include "ui/screens/storage/storage_model.h"
#include "ui/screens/storage/volumes_model.h"
#include "ui/screens/system/performance_model.h"
#include "ui/screens/system/system_model.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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
        {jobs::statusText(done, now), QStringLiteral("Abgeschlossen in 1 Min. 5 s")},
        {jobs::statusText(queued, now), QStringLiteral("In der Warteschlange …")},
        {jobs::statusText(failed, now), QStringLiteral("Fehlgeschlagen")},
        {jobs::kindLabel(JobKind::duplicates), QStringLiteral("Duplikatsuche")},
        {jobs::taskTitle(ScheduledTaskKind::leftovers), QStringLiteral("Überreste von Anwendungen")},
        {itemJobTitle(item), QStringLiteral("a wird entfernt")},
        {itemReceipt(item, true, now).actionTitle, QStringLiteral("a entfernt")},
        {trashAttempt(item, kept).reason.value_or(QString()),
         QStringLiteral(
             "Unterhalb des Objekts ist etwas eingehängt: Es bleibt mit allen seinen Dateien an seinem Ort")},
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
         QStringLiteral(
             "Der Filter fragt diese Anwendung nicht nach neuen Verbindungen: x. Schalten Sie den interaktiven "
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
        {recentLeftovers.statusSummary(), QStringLiteral("Ausgeschlossene Präfixe: +1, Alter der Daten: >30 Tage")},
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

// The short time abbreviations: the network history's ranges, the storage periods (whose English names stay the
// object names and keys), the uptime and a job's duration.
TEST(ShownInTheInterfaceLanguage, ShortTimeAbbreviations)
{
    const test::InterfaceLanguage german("de");
    QStringList ranges;
    for (nethistory::Range r : nethistory::allRanges()) ranges << nethistory::rangeLabel(r);
    EXPECT_EQ(ranges, (QStringList{"24 Std.", "7 T", "30 T"}));
    QStringList shownPeriods;
    QStringList periodNames;
    for (TimePeriod period : allTimePeriods()) {
        shownPeriods << periodShownLabel(period);
        periodNames << periodLabel(period);
    }
    EXPECT_EQ(shownPeriods, (QStringList{"7 T", "30 T", "6 Mon.", "1 J."}));
    EXPECT_EQ(periodNames, (QStringList{"7d", "30d", "6m", "1y"}));
    const struct {
        QString shown;
        QString expected;
    } cases[] = {
        {startup::formatDuration(2 * 86400 + 5 * 3600 + 59), QStringLiteral("2 T 5 Std.")},
        {startup::formatDuration(3 * 3600 + 12 * 60), QStringLiteral("3 Std. 12 Min.")},
        {startup::formatDuration(45 * 60 + 30), QStringLiteral("45 Min.")},
        {jobs::formatDuration(0.5), QStringLiteral("<1 s")},
        {jobs::formatDuration(59.9), QStringLiteral("59 s")},
        {jobs::formatDuration(3725), QStringLiteral("62 Min. 5 s")},
    };
    for (const auto& c : cases) EXPECT_EQ(c.shown, c.expected);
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
        {fallbackChipText(energy, QStringLiteral("x")),
         QStringLiteral("Intel Core (aus dem thermischen Zustand geschätzt)")},
        {fallbackChipText(measured, QStringLiteral("x")), QStringLiteral("Intel Core")},
        {cores, QStringLiteral("8P + 4E (insgesamt 12)")},
        {gpu, QStringLiteral("10 Kerne")},
        {devapi_pane::testFailureText(QStringLiteral("x")), QStringLiteral("Fehlgeschlagen: x")},
    };
    for (const auto& c : cases) EXPECT_EQ(c.shown, c.expected);
}

// The system screen's battery condition and startup kinds, the dashboard's level badges and focus line, the network
// history's columns and the traffic chart's axes, the destinations' categories and the system programs' names, the
// machine summary and the catalogue's notes, the file dialogs' filters and the screens' accessible names, a failed
// job, a refused firewall rule and a refused location database, the reasons the telemetry gives for a missing
// figure, a count of bytes and a last scan's age: every text below was an English literal once. The log, reports
// and exports keep their English.
TEST(ShownInTheInterfaceLanguage, SystemDashboardNetworkCompatibilityAndTelemetryWords)
{
    const test::InterfaceLanguage german("de");
    DomainReport memory;
    memory.domain = Domain::memory;
    memory.status = DomainStatus::green;
    memory.metrics.push_back(
        Metric{QUuid(), QStringLiteral("x"), QStringLiteral("4.0 GB"), std::nullopt, false, std::nullopt});
    MachineProfile machine = test::linuxProfile();
    machine.gpuCores = 8;
    QString memoryRow;
    for (const compat::MachineRow& row : compat::machineRows(machine))
        if (row.labelKey == QLatin1String("compat.mac.memory")) memoryRow = row.value;
    const auto blender = lookupSoftwareRequirements(QStringLiteral("Blender"));
    ASSERT_TRUE(blender && blender->notes);

    // The firewall's rules: a rule without a condition, and the filter's refusal with its own reason.
    const test::TempDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.file(QStringLiteral("rules"))));
    ManualClock clock;
    test::FolderRulesWriter writer(dir.file(QStringLiteral("rules")));
    FilterRuleStore store(dir.file(QStringLiteral("rules")), clock, writer);
    const RuleSaveResult noCondition =
        store.add(FilterRule::make(FilterRule::Action::block, std::nullopt, std::nullopt, 0));
    const std::optional<RuleSaveResult> refused =
        decodeRulesReplaced(R"({"op":"rulesReplaced","ok":false,"error":"too many"})");
    ASSERT_TRUE(refused);
    // A location database that is a folder.
    GeoIPService geo(dir.file(QStringLiteral("geo")), dir.file(QStringLiteral("data")));
    const std::optional<GeoImportError> notAFile = geo.importDatabase(dir.file(QStringLiteral("rules")));
    ASSERT_TRUE(notAFile);

    // The telemetry's reasons, as the system screen and the reports on memory, disk and battery show them.
    ThermalTelemetry noSensors;
    const EnergyTelemetry energy = energyFromThermal(noSensors);
    DiskTelemetry disk;
    setVolumeFigures(disk, std::nullopt);
    MemoryTelemetry noMemory;
    noMemory.totalBytes = 8LL << 30;
    noMemory.unavailableReasons.usage = LookedUpText("telemetry.memory.vmUnavailable");
    noMemory.unavailableReasons.compressed = noMemory.unavailableReasons.usage;
    const DiagnosticsEngine engine;
    const QDateTime now(QDate(2025, 4, 1), QTime(10, 0), Qt::UTC);
    const DomainReport diskReport = engine.diskReport(disk, TelemetrySnapshot{}, now, UserProfile::general());
    const DomainReport batteryReport = engine.batteryReport(batteryFromDescription(std::nullopt, std::nullopt), now);
    ASSERT_FALSE(diskReport.metrics.empty());
    ASSERT_FALSE(batteryReport.metrics.empty());

    const struct {
        QString shown;
        QString expected;
    } cases[] = {
        {healthCondition(85), QStringLiteral("Gut")},
        {healthCondition(65), QStringLiteral("Mittel")},
        {healthCondition(40), QStringLiteral("Wartung empfohlen")},
        {startupKindText(StartupItem::StartupSource::loginItem), QStringLiteral("Autostart-Eintrag")},
        {startupKindText(StartupItem::StartupSource::launchDaemon), QStringLiteral("Systemdienst")},
        {startupKindText(StartupItem::StartupSource::helperTool), QStringLiteral("Hilfsprogramm")},
        {startupImpactWord(StartupItem::StartupSource::launchAgent), QStringLiteral("Gering")},
        {levelBadgeLabel(ResourceLevel::critical), QStringLiteral("Kritisch")},
        {primaryFocus({memory}).subtitle, QStringLiteral("Arbeitsspeicher 4.0 GB")},
        {nethistory::reportHeaders(nethistory::Entity::apps)[1], QStringLiteral("▼ empfangen")},
        {nethistory::reportHeaders(nethistory::Entity::devices)[3], QStringLiteral("zuletzt gesehen")},
        {destinationCategoryShownLabel(DestinationCategory::apple), QStringLiteral("Distribution & Stores")},
        {destinationCategoryShownLabelOfWord(QStringLiteral("Analytics")), QStringLiteral("Analyse")},
        {destinationCategoryShownLabel(DestinationCategory::cdn), QStringLiteral("CDN")},
        {destinationCategoryLabelOfWord(QStringLiteral("Apple")), QStringLiteral("Distro & stores")},
        {friendlyProcessName(QStringLiteral("systemd-resolved")), QStringLiteral("DNS-Auflösung")},
        {friendlyProcessName(QStringLiteral("snapd")), QStringLiteral("Snap Store")},
        {compat::machineSummary(machine).section(QStringLiteral(" \u00B7 "), 2, 3),
         QStringLiteral("8-Kern-GPU \u00B7 312 GiB frei")},
        {memoryRow, QStringLiteral("32 GiB (21 GiB frei)")},
        {*blender->notes,
         QStringLiteral("Ansichtsfenster und GPU-Rendering wachsen mit GPU-Kernen und Grafikspeicher.")},
        {database_panes::vendorListFilter(), QStringLiteral("CSV (*.csv);;Text (*.txt);;Alle Dateien (*)")},
        {jobs_detail::describeUnknownFailure(),
         QStringLiteral("Die Aufgabe ist mit einem unbekannten Fehler fehlgeschlagen.")},
        {noCondition.message.shown(), QStringLiteral("Eine Regel braucht eine Anwendung, einen Host oder einen Port.")},
        {refused->message.shown(), QStringLiteral("Der Filter hat die Regeln abgelehnt: too many.")},
        {notAFile->shownDescription(), QStringLiteral("die Datei kann nicht gelesen werden: keine reguläre Datei")},
        {fallbackExplanation(energy), QStringLiteral("Temperatursensoren sind nicht verfügbar.")},
        {diskReport.metrics[0].unavailableReason.value_or(QString()),
         QStringLiteral("Die Größe des Datenträgers mit dem persönlichen Ordner ist nicht verfügbar.")},
        {batteryReport.metrics[0].unavailableReason.value_or(QString()), QStringLiteral("Kein Akku erkannt")},
        {engine.memoryReport(noMemory, TelemetrySnapshot{}, now).metrics[0].unavailableReason.value_or(QString()),
         QStringLiteral("Die Statistik des virtuellen Speichers ist nicht zugänglich oder nicht verfügbar.")},
        {fmt::byteCount(0), QStringLiteral("0 Bytes")},
        {fmt::byteCount(1), QStringLiteral("1 Byte")},
        {fmt::byteCount(2048), QStringLiteral("2 KB")},
        {fmt::scanAgeText(now.addSecs(-30), now), QStringLiteral("gerade eben")},
        {fmt::scanAgeText(now.addSecs(-7200), now), QStringLiteral("vor 2 Std.")},
    };
    for (const auto& c : cases) EXPECT_EQ(c.shown.toStdString(), c.expected.toStdString());

    // The English forms the log, reports and the developer API keep.
    EXPECT_EQ(noCondition.message.english(), QStringLiteral("A rule needs an application, a host or a port."));
    EXPECT_EQ(notAFile->description(), QStringLiteral("the file cannot be read: not a regular file"));
    EXPECT_EQ(fmt::englishByteCount(512), QStringLiteral("512 bytes"));
    EXPECT_EQ(fmt::englishScanAgeText(now.addSecs(-120), now), QStringLiteral("2m ago"));
    EXPECT_EQ(energy.toJson().value(QStringLiteral("detail")).toString(),
              QStringLiteral("Temperature sensors unavailable."));
    EXPECT_EQ(lookupSoftwareRequirements(QStringLiteral("Blender"))->name, QStringLiteral("Blender"));
    for (const SoftwareRequirements& row : softwareCatalog()) {
        if (row.name == QLatin1String("Blender")) {
            EXPECT_EQ(row.notes.value_or(QString()),
                      QStringLiteral("The viewport and GPU rendering scale with GPU cores and memory."));
        }
    }
}

namespace {

// ufw enabled and nftables rules loaded at start-up in a fixture tree; the firewall reader's sources for it.
HostFirewallReader::Sources ufwAndStartupRules(const test::FixtureTree& tree)
{
    tree.write("etc/ufw/ufw.conf", "ENABLED=yes\n");
    tree.symlink("etc/systemd/system/sysinit.target.wants/nftables.service", "/lib/systemd/system/nftables.service");
    HostFirewallReader::Sources files;
    files.root = tree.path();
    return files;
}

}  // namespace

// A machine with AppArmor enforcing 3 of its 12 profiles, the home folder on a plain disk beside an encrypted system,
// no malware scanner, ufw enabled and nftables rules loaded at start-up, started without UEFI: the system screen's
// security details and the network screen's firewall card read German; the log and reports keep their English.
TEST(ShownInTheInterfaceLanguage, SecurityDetailsAndTheFirewallCard)
{
    const test::InterfaceLanguage german("de");
    const test::FixtureTree tree;
    tree.mkdir("sys/firmware/acpi");
    tree.write("sys/module/apparmor/parameters/enabled", "Y\n");
    QByteArray profiles;
    for (int i = 0; i < 12; ++i)
        profiles += "/usr/bin/p" + QByteArray::number(i) + (i < 3 ? " (enforce)\n" : " (complain)\n");
    tree.write("sys/kernel/security/apparmor/profiles", profiles);
    tree.write("sys/devices/virtual/block/dm-0/dm/uuid", "CRYPT-LUKS2-abc-root\n");
    tree.symlink("sys/dev/block/253:0", tree.path("sys/devices/virtual/block/dm-0"));
    tree.mkdir("sys/devices/pci0000:00/block/vdb/vdb1/slaves");
    tree.symlink("sys/dev/block/254:17", tree.path("sys/devices/pci0000:00/block/vdb/vdb1"));
    tree.write("proc/self/mountinfo", "27 1 253:0 / / rw - ext4 /dev/dm-0 rw\n"
                                      "28 27 254:17 / /home rw - ext4 /dev/vdb1 rw\n");
    const HostFirewallReader::Sources files = ufwAndStartupRules(tree);
    const ManualClock clock(QDateTime(QDate(2025, 4, 1), QTime(10, 0), Qt::UTC));
    const LinuxSecurityChecks checks(clock, tree.path(), QStringLiteral("/home/ann"), HostFirewallReader(files));
    const SecurityStatus status = checks.checkAll();
    ASSERT_EQ(status.features.size(), 6U);
    const DSSecurityStatus shown = toDSSecurityStatus(status, clock.now());
    ASSERT_EQ(shown.features.size(), 6U);

    const struct {
        QString line;  // the technical line
        QString note;
        QString englishName;
        QString englishNote;
    } rows[] = {
        {QStringLiteral("Virenscanner"), QStringLiteral("Es ist kein Virenscanner installiert"),
         QStringLiteral("Malware scanner"), QStringLiteral("No malware scanner is installed")},
        {QStringLiteral("Virenscanner"), QStringLiteral("Es ist kein Virenscanner installiert"),
         QStringLiteral("Malware scanner"), QStringLiteral("No malware scanner is installed")},
        {QStringLiteral("AppArmor"), QStringLiteral("AppArmor setzt 3 von 12 geladenen Profilen durch"),
         QStringLiteral("AppArmor"), QStringLiteral("AppArmor enforces 3 of 12 loaded profiles")},
        {QStringLiteral("dm-crypt"),
         QStringLiteral("Der persönliche Ordner liegt nicht auf einem verschlüsselten Datenträger"),
         QStringLiteral("dm-crypt"), QStringLiteral("The home folder is not on an encrypted disk")},
        {QStringLiteral("ufw, Startregeln"),
         QStringLiteral("ufw ist aktiviert; nftables-Regeln werden beim Systemstart geladen"),
         QStringLiteral("ufw, start-up rules"),
         QStringLiteral("ufw is enabled; nftables rules are loaded at start-up")},
        {QStringLiteral("Secure Boot"),
         QStringLiteral("Dieser Rechner wurde ohne UEFI gestartet, daher wird Secure Boot nicht verwendet"),
         QStringLiteral("Secure Boot"),
         QStringLiteral("This computer started without UEFI, so Secure Boot is not in use")},
    };
    for (size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(rows[i].englishNote.toStdString());
        const DSSecurityFeature& d = shown.features[i];
        EXPECT_EQ(securityTechnicalLine(d).toStdString(), rows[i].line.toStdString());
        EXPECT_EQ(d.technicalNote.value_or(QString()).toStdString(), rows[i].note.toStdString());
        EXPECT_NE(d.technicalNote.value_or(QString()), rows[i].englishNote) << "an English sentence on screen";
        // The log and reports, and the verdict and the issue box, which go by the English name.
        EXPECT_EQ(status.features[i].technicalName.toStdString(), rows[i].englishName.toStdString());
        EXPECT_EQ(d.technicalName.toStdString(), rows[i].englishName.toStdString());
        EXPECT_EQ(status.features[i].technicalNote.english().toStdString(), rows[i].englishNote.toStdString());
    }
    EXPECT_EQ(status.overallStatus, SecurityOverallStatus::atRisk);
    EXPECT_EQ(securityIssueMessage(shown.features[0].technicalName),
              QStringLiteral("Kein Virenscanner prüft Dateien auf diesem Rechner auf bekannte Schadsoftware."));

    FirewallState card;
    applyHostFirewall(card, HostFirewallReader(files).read());
    EXPECT_EQ(firewallSentence(card).toStdString(), rows[4].note.toStdString());
}

// The firewalls in force are listed with the interface language's own comma (Japanese here).
TEST(ShownInTheInterfaceLanguage, TheFirewallsInForceAreListedWithTheLanguagesComma)
{
    const test::InterfaceLanguage japanese("ja");
    const test::FixtureTree tree;
    const HostFirewallReader::Sources files = ufwAndStartupRules(tree);
    const ManualClock clock(QDateTime(QDate(2025, 4, 1), QTime(10, 0), Qt::UTC));
    const LinuxSecurityChecks checks(clock, tree.path(), QStringLiteral("/home/ann"), HostFirewallReader(files));
    const SecurityFeature network = checks.networkProtection();
    EXPECT_EQ(network.shownTechnicalName().toStdString(), "ufw、起動時のルール");
    EXPECT_EQ(network.technicalName.toStdString(), "ufw, start-up rules");
}

// The firewall settings pane's status line when switching the filter on fails: the administrator prompt was
// dismissed, or the filter would not trust this application's path. The firewall log keeps the English.
TEST(ShownInTheInterfaceLanguage, FirewallActivationErrors)
{
    const test::InterfaceLanguage german("de");
    const test::TempDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.file(QStringLiteral("run-systemd"))));
    ASSERT_TRUE(QDir().mkpath(dir.file(QStringLiteral("opt/bin"))));
    ASSERT_TRUE(QDir().mkpath(dir.file(QStringLiteral("rules"))));
    // The application at a path the filter would not trust, whoever runs the test: a symbolic link.
    const QString app =
        QDir::cleanPath(QFileInfo(dir.file(QStringLiteral("opt/bin/tesmircontrol"))).absoluteFilePath());
    ASSERT_TRUE(QFile::link(QStringLiteral("/usr/bin/true"), app));
    const InstallLayout layout{QFileInfo(app).absolutePath(), dir.file(QStringLiteral("opt/libexec")),
                               dir.file(QStringLiteral("opt/share"))};
    const ServiceFilterActivation::Settings untrusted = ServiceFilterActivation::settingsFor(app, 1000, layout);
    ServiceFilterActivation::Settings trusted = untrusted;
    trusted.appBinaryProblem = {};

    UserDefaults defaults(dir.file(QStringLiteral("defaults.json")));
    CollectingLogSink log;
    CategoryLogSink firewallLog(log, QStringLiteral("firewall"));
    ManualClock clock;
    test::FolderRulesWriter writer(dir.file(QStringLiteral("rules")));
    FilterRuleStore store(dir.file(QStringLiteral("rules")), clock, writer);
    const ShellResult dismissed{
        {}, QStringLiteral("Error executing command as another user: Request dismissed\n"), 126};
    const struct {
        const char* name;
        ServiceFilterActivation::Settings settings;
        QString shown;
        QString logged;
    } cases[] = {
        {"the prompt was dismissed", trusted,
         QStringLiteral("Fehler: Die Abfrage des Administratorpassworts wurde abgebrochen."),
         QStringLiteral("The administrator prompt was dismissed.")},
        {"an application the filter would not trust", untrusted,
         QStringLiteral("Fehler: Der Firewall-Filter vertraut nur einer Anwendung, die ausschließlich root ändern "
                        "darf: ") +
             app + QStringLiteral(" ist eine symbolische Verknüpfung."),
         QStringLiteral("The firewall filter trusts only an application that only root may change, and ") + app +
             QStringLiteral(" is a symbolic link.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ServiceFilterActivation::Settings settings = c.settings;
        settings.pkexec = QStringLiteral("/bin/true");  // any executable: the runner answers
        settings.systemctl = QStringLiteral("/bin/true");
        settings.systemdRuntime = dir.file(QStringLiteral("run-systemd"));
        settings.installedProgram = QStringLiteral("/bin/true");
        settings.unitPath = dir.file(QStringLiteral("filter.service"));
        ServiceFilterActivation activation(settings, [dismissed](const ProcessSpec&) { return dismissed; });
        NetworkFilterManager manager({defaults, activation, firewallLog, nullptr, QString()});
        ServiceSettingsFirewall firewall([&manager]() -> NetworkFilterManager& { return manager; }, store);
        firewall.enable();
        ASSERT_TRUE(test::pumpUntil([&] { return firewall.status().kind == FirewallStatus::Kind::error; }));
        EXPECT_EQ(firewallStatusLine(firewall.status()).text.toStdString(), c.shown.toStdString());
        EXPECT_TRUE(log.lines.contains(
            QStringLiteral("[firewall] delegate didFailWithError: domain=TesmirControl.filter code=1 desc=") +
            c.logged))
            << log.lines.join(u'\n').toStdString();
    }
}
