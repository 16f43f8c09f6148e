#pragma once

// The orphan scanner: application data left by removed programs, judged against the installed and running
// applications, measured, dated, and moved to the Trash on request. On Linux it looks where programs keep their
// data there: the XDG folders (~/.local/share/<name>, ~/.config/<name>, ~/.cache/<name>), judged by dpkg's records,
// and the per-application folders of Flatpak (~/.var/app/<id>) and Snap (~/snap/<name>), judged by the installed
// applications of those systems. A folder is judged only by the package system that owns its name, only when that
// system's records can be read, and only where it records the program as removed (or, for Flatpak and Snap, as
// not installed); a name no package system attributes is never reported. A program that dpkg keeps in its
// "config-files" state (removed, its configuration deliberately kept) offers nothing from the config home, and no
// folder that is, lies in or holds one of the user's own places (XDG_CACHE_HOME set to Documents) is ever reported.
//
// One scan at a time: the busy and cancel flags change only on the scanner's serial queue; a second caller is
// refused at once. The scan core runs off the main thread and polls the (atomic) cancel flag per location, per
// entry and per item of the fallback measurement.

#include "cleanup/leftovers/leftover_model.h"
#include "cleanup/leftovers/package_records.h"
#include "cleanup/model/trash_outcome.h"
#include "platform/async_task.h"
#include "platform/trash.h"
#include "storage/tool_environment.h"
#include "storage/user_places.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tc {

class ScanGate;

class CommandRunning;
class TesmirLogger;
class TrashMover;
class Workspace;

// Where the scanner looks and what it uses. Every path is injectable so tests run on fixture homes.
struct OrphanScannerEnvironment {
    QString home;                          // the user's home folder, no trailing slash
    QString xdgDataFolder;                 // $XDG_DATA_HOME: judged as Application Support, by dpkg's records
    QString xdgConfigFolder;               // $XDG_CONFIG_HOME: judged as Preferences, by dpkg's records
    QString xdgCacheFolder;                // $XDG_CACHE_HOME: judged as Caches, by dpkg's records
    QString flatpakDataFolder;             // "<home>/.var/app": one folder per application id, judged as Containers
    QString snapDataFolder;                // "<home>/snap": one folder per snap, judged as Containers
    PackageSystemRoots packages;           // the package systems' records (empty paths: nothing readable)
    const Workspace* workspace = nullptr;  // running applications (may be null)
    CommandRunning* runner = nullptr;      // runs du (null: the file-by-file measurement only)
    TrashMover* trash = nullptr;
    TesmirLogger* logger = nullptr;

    // Where the user's own places are (storage/user_places.h): a folder that is, lies in or holds one is never
    // offered. An environment without a home folder stands for everything at its default below `home`.
    ToolEnvironment tools;

    // The real machine: the current home and XDG folders, the package systems' own places
    // (PackageSystemRoots::system), the desktop workspace, the system runner, the desktop Trash and the
    // application logger.
    static OrphanScannerEnvironment system();
    // The places of system() in `tools`: the home, the XDG folders, ~/.var/app and ~/snap, the package systems'
    // records; nothing else set.
    static OrphanScannerEnvironment forPlaces(const ToolEnvironment& tools);
};

// What the user's settings add on top of the built-in tables (entries beyond the defaults).
struct OrphanScanExtras {
    QStringList excludedPrefixes;
    QStringList helperSuffixes;  // tried after the built-in helper suffixes
};

class OrphanScanner {
public:
    using Progress = std::function<void(int done, int total)>;

    static constexpr qint64 minSize = 1024;

    explicit OrphanScanner(OrphanScannerEnvironment env);
    ~OrphanScanner();
    OrphanScanner(const OrphanScanner&) = delete;
    OrphanScanner& operator=(const OrphanScanner&) = delete;

    static OrphanScanner& shared();

    static const QStringList& helperAppSuffixes();  // table A (33)
    static const QStringList& excludedPrefixes();   // ids never judged: Flatpak runtimes, our own components
    static const std::map<QString, QStringList>& brandVariations();  // table D (6)

    // What one scan judges against: the installed and running application ids (both spellings) and the records of
    // the three package systems.
    struct InstalledPrograms {
        QSet<QString> bundleIds;
        PackageRecords dpkg;
        PackageRecords snap;
        PackageRecords flatpak;
    };

    bool tryBeginScan();
    void endScan();
    // Asks the running scan to stop. Any thread.
    void cancel();
    bool isScanning() const;

    // The scan off the main thread at utility priority; none when another scan holds the scanner. Cancelling the
    // awaiting task cancels the scan.
    Task<std::optional<OrphanScanResult>> tryScan(LeftoverScanMode mode, Progress progress,
                                                  OrphanScanExtras extras = {});
    // As tryScan, with OrphanScanResult::empty() for a refused start.
    Task<OrphanScanResult> scan(LeftoverScanMode mode, Progress progress, OrphanScanExtras extras = {});

    // Moves each item to the Trash in order, on the calling thread (never the main thread), each under the Trash's
    // one rule: reached from the home folder without following a link, still the file the scan measured, never
    // when a mount lies at or below it (the failure is logged with its reason). `control` follows and stops it
    // (a cancel stops before the next item). Answers how many moved and each item (by path) that did not, with why.
    TrashRunOutcome trash(const std::vector<OrphanLeftover>& items, const TrashRunControl& control = {});

    // Building blocks, public for tests.
    OrphanScanResult scanCore(LeftoverScanMode mode, const Progress& progress, const OrphanScanExtras& extras);
    InstalledPrograms installedPrograms() const;
    QSet<QString> installedBundleIds() const { return installedPrograms().bundleIds; }
    // The application id a folder of ~/.var/app is named after: the name itself when it has three pieces at least.
    static std::optional<QString> applicationIdOf(const QString& name);
    bool isExcluded(const QString& bundleId, const OrphanScanExtras& extras) const;
    OrphanClassification classify(const QString& bundleId, const QSet<QString>& installed,
                                  const OrphanScanExtras& extras) const;
    static std::optional<QString> brandParent(const QString& bundleId, const QSet<QString>& installed);
    qint64 directorySize(const QString& path) const;
    qint64 enumeratedSize(const QString& path) const;

private:
    std::vector<OrphanLeftover> scanLocation(LeftoverLocationType location, const InstalledPrograms& installed,
                                             const OrphanScanExtras& extras);
    void scanFolder(const QString& folder, LeftoverLocationType location, const QSet<QString>& installed,
                    const OrphanScanExtras& extras, std::vector<OrphanLeftover>& out);
    // A folder whose entries are named after programs (an XDG folder, ~/snap): each entry the records attribute
    // becomes an item named after its program; the others are passed over.
    void judgeNamedFolders(const QString& folder, LeftoverLocationType location, const InstalledPrograms& installed,
                           bool bySnap, const OrphanScanExtras& extras, std::vector<OrphanLeftover>& out);
    void appendItem(const QString& path, const QString& name, LeftoverLocationType location, bool installedApp,
                    OrphanClassification classification, std::vector<OrphanLeftover>& out) const;

    std::shared_ptr<ScanGate> gate_;
    OrphanScannerEnvironment env_;
    std::optional<UserPlaces> places_;  // during a scan: the user's own places, resolved when it started
};

}  // namespace tc
