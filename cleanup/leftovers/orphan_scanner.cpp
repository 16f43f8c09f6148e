#include "cleanup/leftovers/orphan_scanner.h"

#include "cleanup/engine/scan_gate.h"
#include "cleanup/leftovers/leftover_settings.h"

#include "core/format.h"
#include "core/logger.h"
#include "core/trash_texts.h"
#include "platform/off_main.h"
#include "platform/path_text.h"
#include "platform/process.h"
#include "platform/workspace.h"
#include "storage/tool_environment.h"
#include "storage/growth/folder_size.h"
#include "storage/growth/growth_cleanup.h"
#include "storage/tree_walker.h"
#include "telemetry/workspace/desktop_workspace.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <limits>

namespace tc {

namespace {

// A stable 64-bit hash of a path (FNV-1a over its bytes, the UTF-8 of a plain text path), as a signed number.
qint64 pathHash(const QString& path)
{
    quint64 h = 1469598103934665603ull;
    for (char c : pathBytes(path)) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    return static_cast<qint64>(h);
}

QStringList listNames(const QString& folder)
{
    QStringList names;
    if (!listDirectoryNames(folder, [&names](const QString& n) { names.push_back(n); })) return {};
    return names;
}

void insertBoth(QSet<QString>& set, const QString& id)
{
    set.insert(id.toLower());
    set.insert(id);
}

bool containsId(const QSet<QString>& installed, const QString& id)
{
    return installed.contains(id.toLower()) || installed.contains(id);
}

// Folders of the XDG folders that are never judged, whatever a package system says: this application's own and
// the desktop's Trash.
// The kinds of location a Linux program leaves data in: the data, config and cache homes, and the per-application
// folders of Flatpak and Snap (containers).
constexpr std::array<LeftoverLocationType, 4> kScannedLocations{
    LeftoverLocationType::applicationSupport, LeftoverLocationType::preferences, LeftoverLocationType::caches,
    LeftoverLocationType::containers};

bool isNeverJudged(const QString& lowerName)
{
    return lowerName == QLatin1String("tesmircontrol") || lowerName == QLatin1String("com.tesmir.control") ||
           lowerName == QLatin1String("trash");
}

}  // namespace

OrphanScannerEnvironment OrphanScannerEnvironment::system()
{
    OrphanScannerEnvironment env = forPlaces(ToolEnvironment::system());
    env.workspace = &DesktopWorkspace::shared();
    env.runner = &systemCommandRunner();
    static SystemTrash trash;
    env.trash = &trash;
    env.logger = &TesmirLogger::shared();
    return env;
}

OrphanScannerEnvironment OrphanScannerEnvironment::forPlaces(const ToolEnvironment& tools)
{
    OrphanScannerEnvironment env;
    env.tools = tools;
    QString home = tools.home().isEmpty() ? QDir::homePath() : tools.home();
    while (home.size() > 1 && home.endsWith(QLatin1Char('/'))) home.chop(1);
    env.home = home;
    env.xdgDataFolder = tools.dataHome();
    env.xdgConfigFolder = tools.configHome();
    env.xdgCacheFolder = tools.cacheHome();
    env.flatpakDataFolder = home + QStringLiteral("/.var/app");
    env.snapDataFolder = home + QStringLiteral("/snap");
    env.packages = PackageSystemRoots::system(tools);
    return env;
}

OrphanScanner::OrphanScanner(OrphanScannerEnvironment env)
    : gate_(std::make_shared<ScanGate>(QStringLiteral("com.tesmircontrol.orphanscanner"))), env_(std::move(env))
{}
OrphanScanner::~OrphanScanner() = default;

OrphanScanner& OrphanScanner::shared()
{
    static OrphanScanner* scanner = new OrphanScanner(OrphanScannerEnvironment::system());
    return *scanner;
}

const QStringList& OrphanScanner::helperAppSuffixes()
{
    static const QStringList& table = *new QStringList{".ShipIt",
                                                       ".updater",
                                                       ".Updater",
                                                       QString::fromLatin1(own_components::updaterSuffix),
                                                       ".launcher",
                                                       ".Launcher",
                                                       ".helper",
                                                       ".Helper",
                                                       ".agent",
                                                       ".Agent",
                                                       ".worker",
                                                       ".renderer",
                                                       ".crashpad",
                                                       ".CrashpadHandler",
                                                       ".CrashReporter",
                                                       ".ServiceExtension",
                                                       ".NotificationServiceExtension",
                                                       ".ShareExtension",
                                                       ".IntentsExtension",
                                                       ".Intents",
                                                       ".WidgetExtension",
                                                       ".Widgets",
                                                       ".Widget",
                                                       ".TodayExtension",
                                                       ".ActionExtension",
                                                       ".FinderSync",
                                                       ".QuickLook",
                                                       ".Spotlight",
                                                       ".Safari",
                                                       ".safariextension",
                                                       ".LoginItems",
                                                       ".BackgroundService",
                                                       ".XPCService"};
    return table;
}

const QStringList& OrphanScanner::excludedPrefixes()
{
    // Runtimes, SDKs and themes of Flatpak (never an application of their own, so never a leftover of one), the
    // maker's own ids and this program's own components.
    static const QStringList& table = *new QStringList{"org.freedesktop.",
                                                       "org.gnome.Platform",
                                                       "org.gnome.Sdk",
                                                       "org.kde.Platform",
                                                       "org.kde.Sdk",
                                                       "org.gtk.Gtk3theme.",
                                                       "com.morvavandel.",
                                                       QString::fromLatin1(own_components::signInPrefix),
                                                       QString::fromLatin1(own_components::signInVendorPrefix),
                                                       QString::fromLatin1(own_components::problemReporterPrefix)};
    return table;
}

const std::map<QString, QStringList>& OrphanScanner::brandVariations()
{
    static const std::map<QString, QStringList>& table = *new std::map<QString, QStringList>{
        {"com.logitech", {"com.logi"}}, {"com.logi", {"com.logitech"}},    {"com.microsoft", {"com.ms"}},
        {"com.ms", {"com.microsoft"}},  {"com.adobe", {"com.macromedia"}}, {"com.macromedia", {"com.adobe"}}};
    return table;
}

bool OrphanScanner::tryBeginScan() { return gate_->tryBegin(); }

void OrphanScanner::endScan() { gate_->end(); }

void OrphanScanner::cancel() { gate_->cancel(); }

bool OrphanScanner::isScanning() const { return gate_->isScanning(); }

Task<std::optional<OrphanScanResult>> OrphanScanner::tryScan(LeftoverScanMode mode, Progress progress,
                                                             OrphanScanExtras extras)
{
    return ScanGate::run(gate_, QoS::utility,
                         [this, mode, progress, extras] { return scanCore(mode, progress, extras); });
}

Task<OrphanScanResult> OrphanScanner::scan(LeftoverScanMode mode, Progress progress, OrphanScanExtras extras)
{
    Task<std::optional<OrphanScanResult>> inner = tryScan(mode, std::move(progress), std::move(extras));
    std::optional<OrphanScanResult> result = co_await inner;
    if (!result) co_return OrphanScanResult::empty();
    co_return std::move(*result);
}

OrphanScanner::InstalledPrograms OrphanScanner::installedPrograms() const
{
    InstalledPrograms programs;
    QSet<QString>& set = programs.bundleIds;
    programs.flatpak = readFlatpakRecords(env_.packages, env_.runner);
    for (const QString& id : programs.flatpak.installed) insertBoth(set, id);
    programs.snap = readSnapRecords(env_.packages);
    for (const QString& name : programs.snap.installed) insertBoth(set, name);
    if (env_.workspace) {
        for (const WorkspaceApplication& app : env_.workspace->runningApplications())
            if (app.bundleIdentifier && !app.bundleIdentifier->isEmpty()) insertBoth(set, *app.bundleIdentifier);
    }
    programs.dpkg = readDpkgRecords(env_.packages.dpkgStatus, env_.packages.dpkgLogFolder);
    return programs;
}

std::optional<QString> OrphanScanner::applicationIdOf(const QString& name)
{
    if (name.count(QLatin1Char('.')) < 2) return std::nullopt;
    return name;
}

bool OrphanScanner::isExcluded(const QString& bundleId, const OrphanScanExtras& extras) const
{
    const QString lower = bundleId.toLower();
    auto startsWithAny = [&lower](const QStringList& prefixes) {
        return std::any_of(prefixes.begin(), prefixes.end(),
                           [&lower](const QString& p) { return lower.startsWith(p.toLower()); });
    };
    return startsWithAny(excludedPrefixes()) || startsWithAny(extras.excludedPrefixes);
}

std::optional<QString> OrphanScanner::brandParent(const QString& bundleId, const QSet<QString>& installed)
{
    const QStringList pieces = bundleId.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (pieces.size() < 2) return std::nullopt;
    const QString key = (pieces[0] + QLatin1Char('.') + pieces[1]).toLower();
    QStringList candidates{key};
    if (auto it = brandVariations().find(key); it != brandVariations().end()) candidates += it->second;
    // The set has no order of its own: walk it sorted so that the same machine always gives the same parent.
    QStringList sorted(installed.begin(), installed.end());
    sorted.sort();
    for (const QString& id : sorted) {
        const QString lower = id.toLower();
        for (const QString& c : candidates)
            if (lower == c || lower.startsWith(c + QLatin1Char('.'))) return id;
    }
    return std::nullopt;
}

OrphanClassification OrphanScanner::classify(const QString& bundleId, const QSet<QString>& installed,
                                             const OrphanScanExtras& extras) const
{
    if (containsId(installed, bundleId)) return OrphanClassification::activeApp();
    std::optional<QString> suffix;
    for (const QString& s : helperAppSuffixes())
        if (bundleId.endsWith(s)) {
            suffix = s;
            break;
        }
    if (!suffix)
        for (const QString& s : extras.helperSuffixes)
            if (!s.isEmpty() && bundleId.endsWith(s)) {
                suffix = s;
                break;
            }
    if (suffix) {
        const QString parent = bundleId.chopped(suffix->size());
        if (containsId(installed, parent)) return OrphanClassification::helperOfInstalledApp(parent);
    }
    if (auto parent = brandParent(bundleId, installed)) return OrphanClassification::helperOfInstalledApp(*parent);
    return OrphanClassification::confirmedOrphan();
}

qint64 OrphanScanner::directorySize(const QString& path) const
{
    struct stat st {};
    const QByteArray p = pathBytes(path);
    if (p.isEmpty() || ::lstat(p.constData(), &st) != 0) return 0;
    if (!S_ISDIR(st.st_mode)) return qint64(st.st_size);
    // du would count what a bind mount below holds, which never moves with the folder.
    if (env_.runner && hasNoMountBelow(p)) {
        const ProcessSpec du{
            QStringLiteral("/usr/bin/du"), {QStringLiteral("-sk"), QStringLiteral("--"), path}, {}, {}};
        const auto result = env_.runner->runProcess(du, 15.0);
        if (result && result->exitCode == 0) {
            if (const auto bytes = parseDuOutput(result->stdoutText);
                bytes && *bytes <= quint64(std::numeric_limits<qint64>::max()))
                return qint64(*bytes);
        }
    }
    return enumeratedSize(path);
}

qint64 OrphanScanner::enumeratedSize(const QString& path) const
{
    const std::atomic<bool>& cancelled = gate_->cancelled();
    qint64 sum = 0;
    WalkOptions walk;
    walk.statEntries = false;
    walk.stayOnMount = true;  // what another mount holds never moves with the folder
    walkTree(path, walk, [&](const WalkItem& item) {
        if (cancelled.load(std::memory_order_relaxed)) return WalkControl::stop;
        struct stat st {};
        if (::fstatat(item.parentFd, item.name, &st, AT_SYMLINK_NOFOLLOW) == 0) sum += qint64(st.st_size);
        return WalkControl::proceed;
    });
    return sum;
}

void OrphanScanner::appendItem(const QString& path, const QString& bundleId, LeftoverLocationType location,
                               bool installedApp, OrphanClassification classification,
                               std::vector<OrphanLeftover>& out) const
{
    // A cache home set to Documents makes Documents' folders no program's caches; a data or config home that is a user
    // folder likewise. A cache's place is judged as the cache home's own: never inside the data or config home.
    if (places_) {
        const bool userPlace = location == LeftoverLocationType::caches ? places_->reachedByCachePlace(path).has_value()
                                                                        : places_->reachedBy(path).has_value();
        if (userPlace) return;
    }
    const qint64 size = directorySize(path);
    if (size < minSize) return;
    OrphanLeftover item;
    item.id = rawValue(location) + QLatin1Char('-') + bundleId + QLatin1Char('-') + QString::number(pathHash(path));
    item.bundleId = bundleId;
    item.path = path;
    item.sizeBytes = size;
    item.locationType = location;
    struct stat st {};
    if (::lstat(pathBytes(path).constData(), &st) == 0)
        item.lastModified = QDateTime::fromSecsSinceEpoch(st.st_mtim.tv_sec, Qt::UTC);
    item.installStatus = installedApp ? AppInstallStatus::installed : AppInstallStatus::notInstalled;
    item.classification = std::move(classification);
    item.identity = identityOfPath(pathBytes(path));
    out.push_back(std::move(item));
}

void OrphanScanner::scanFolder(const QString& folder, LeftoverLocationType location, const QSet<QString>& installed,
                               const OrphanScanExtras& extras, std::vector<OrphanLeftover>& out)
{
    const std::atomic<bool>& cancelled = gate_->cancelled();
    for (const QString& name : listNames(folder)) {
        if (cancelled.load()) return;
        const QString path = folder + QLatin1Char('/') + name;
        const auto bundleId = applicationIdOf(name);
        if (!bundleId) continue;
        const bool installedApp = containsId(installed, *bundleId);
        if (isExcluded(*bundleId, extras)) continue;
        appendItem(path, *bundleId, location, installedApp, classify(*bundleId, installed, extras), out);
    }
}

void OrphanScanner::judgeNamedFolders(const QString& folder, LeftoverLocationType location,
                                      const InstalledPrograms& installed, bool bySnap, const OrphanScanExtras& extras,
                                      std::vector<OrphanLeftover>& out)
{
    const PackageRecords& owner = bySnap ? installed.snap : installed.dpkg;
    if (folder.isEmpty() || !owner.readable) return;
    const std::atomic<bool>& cancelled = gate_->cancelled();
    QStringList installedPackages;  // sorted once, for the "<name>-..." packages below
    for (const QString& name : listNames(folder)) {
        if (cancelled.load()) return;
        if (name.startsWith(QLatin1Char('.'))) continue;
        const QString key = name.toLower();
        if (isNeverJudged(key) || isExcluded(key, extras)) continue;
        const QString path = folder + QLatin1Char('/') + name;
        if (bySnap) {
            const bool present = owner.installed.contains(name);
            appendItem(path, name, location, present,
                       present ? OrphanClassification::activeApp() : OrphanClassification::confirmedOrphan(), out);
            continue;
        }
        // A program of that name that is here in any form (a package, a snap, a running application) keeps its
        // folder; otherwise only dpkg's own record of its removal attributes the folder to it.
        const bool present = owner.installed.contains(key) || installed.snap.installed.contains(key) ||
                             containsId(installed.bundleIds, key);
        if (present) {
            appendItem(path, key, location, true, OrphanClassification::activeApp(), out);
            continue;
        }
        if (!owner.removed.contains(key)) continue;  // no package system knows the name: never offered
        // Removed with its configuration deliberately kept: what is in the config home stays the user's.
        if (location == LeftoverLocationType::preferences && owner.configKept.contains(key)) continue;
        if (installedPackages.isEmpty()) {
            installedPackages = QStringList(owner.installed.begin(), owner.installed.end());
            installedPackages.sort();
        }
        // A part of the same program may still be installed ("libreoffice" removed, "libreoffice-core" not).
        std::optional<QString> parent;
        for (const QString& package : installedPackages) {
            if (package.startsWith(key + QLatin1Char('-'))) {
                parent = package;
                break;
            }
        }
        appendItem(path, key, location, false,
                   parent ? OrphanClassification::helperOfInstalledApp(*parent)
                          : OrphanClassification::confirmedOrphan(),
                   out);
    }
}

std::vector<OrphanLeftover> OrphanScanner::scanLocation(LeftoverLocationType location,
                                                        const InstalledPrograms& installed,
                                                        const OrphanScanExtras& extras)
{
    std::vector<OrphanLeftover> items;
    switch (location) {
    case LeftoverLocationType::applicationSupport:
        judgeNamedFolders(env_.xdgDataFolder, location, installed, false, extras, items);
        break;
    case LeftoverLocationType::preferences:
        judgeNamedFolders(env_.xdgConfigFolder, location, installed, false, extras, items);
        break;
    case LeftoverLocationType::caches:
        judgeNamedFolders(env_.xdgCacheFolder, location, installed, false, extras, items);
        break;
    case LeftoverLocationType::containers:
        // Flatpak keeps each application's data in a folder named by its exact application id; judged only when
        // the installed applications could be read, never against a partial list.
        if (installed.flatpak.readable && !env_.flatpakDataFolder.isEmpty())
            scanFolder(env_.flatpakDataFolder, location, installed.bundleIds, extras, items);
        judgeNamedFolders(env_.snapDataFolder, location, installed, true, extras, items);
        break;
    default: break;
    }
    return items;
}

OrphanScanResult OrphanScanner::scanCore(LeftoverScanMode mode, const Progress& progress,
                                         const OrphanScanExtras& extras)
{
    TesmirLogger& log = env_.logger ? *env_.logger : TesmirLogger::shared();
    const auto start = std::chrono::steady_clock::now();
    const std::atomic<bool>& cancelled = gate_->cancelled();
    places_.emplace(env_.tools.home().isEmpty() ? ToolEnvironment::forHome(env_.home) : env_.tools);
    const InstalledPrograms installed = installedPrograms();
    log.debug(LogCategory::scan, QStringLiteral("Found installed apps"),
              LogMetadata{{QStringLiteral("count"), QString::number(installed.bundleIds.size())}});
    std::vector<OrphanLeftover> all;
    int entered = 0;
    const int total = int(kScannedLocations.size());
    for (LeftoverLocationType location : kScannedLocations) {
        if (cancelled.load()) break;
        ++entered;
        std::vector<OrphanLeftover> items = scanLocation(location, installed, extras);
        if (progress) progress(entered, total);
        if (!items.empty()) {
            const auto orphans = std::count_if(items.begin(), items.end(), [](const OrphanLeftover& l) {
                return l.installStatus == AppInstallStatus::notInstalled;
            });
            log.debug(LogCategory::scan, QStringLiteral("Found items in location"),
                      LogMetadata{{QStringLiteral("location"), rawValue(location)},
                                  {QStringLiteral("itemCount"), QString::number(items.size())},
                                  {QStringLiteral("orphanCount"), QString::number(orphans)}});
        }
        for (OrphanLeftover& l : items) all.push_back(std::move(l));
    }
    OrphanScanResult result;
    for (const OrphanLeftover& l : all) result.totalSize += l.sizeBytes;
    const auto orphanCount = std::count_if(all.begin(), all.end(), [](const OrphanLeftover& l) {
        return l.installStatus == AppInstallStatus::notInstalled;
    });
    const double duration = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    log.info(LogCategory::scan, QStringLiteral("Orphan scan completed"),
             LogMetadata{{QStringLiteral("duration"), QString::asprintf("%.2f", duration)},
                         {QStringLiteral("totalItems"), QString::number(all.size())},
                         {QStringLiteral("orphanCount"), QString::number(orphanCount)},
                         {QStringLiteral("totalSize"), fmt::englishByteCount(result.totalSize)}});
    result.allLeftovers = std::move(all);
    result.scanDate = QDateTime::currentDateTimeUtc();
    result.installedAppCount = installed.bundleIds.size();
    // Folders a package system owns but whose records could not be read were not judged: the screen says so.
    const auto hasEntries = [](const QString& folder) { return !folder.isEmpty() && !listNames(folder).isEmpty(); };
    if (!installed.dpkg.readable &&
        (hasEntries(env_.xdgDataFolder) || hasEntries(env_.xdgConfigFolder) || hasEntries(env_.xdgCacheFolder)))
        result.unjudgedPackageSystems.push_back(QStringLiteral("dpkg"));
    if (!installed.flatpak.readable && hasEntries(env_.flatpakDataFolder))
        result.unjudgedPackageSystems.push_back(QStringLiteral("flatpak"));
    if (!installed.snap.readable && hasEntries(env_.snapDataFolder))
        result.unjudgedPackageSystems.push_back(QStringLiteral("snap"));
    result.scannedLocations = entered;
    result.mode = mode;
    return result;
}

TrashRunOutcome OrphanScanner::trash(const std::vector<OrphanLeftover>& items, const TrashRunControl& control)
{
    TesmirLogger& log = env_.logger ? *env_.logger : TesmirLogger::shared();
    TrashRunOutcome outcome;
    // Every item lies below the home folder: the move reaches it from there without following a link, and only
    // when it is still the file the scan measured.
    const QByteArray home = pathBytes(env_.home);
    TrashOptions options;
    options.deferDurability = true;
    options.cancelled = control.cancelled;
    qint64 done = 0;
    for (const OrphanLeftover& item : items) {
        if (control.cancelled && control.cancelled()) break;
        struct stat st {};
        LoggedReason error;
        const QByteArray path = pathBytes(item.path);
        options.expected = item.identity;
        if (path.isEmpty() || ::lstat(path.constData(), &st) != 0) {
            error = loggedReasonOfError(path.isEmpty() ? ENOENT : errno);
        } else if (!env_.trash) {
            error = loggedReason(TrashMove{});
        } else if (const TrashMove move = env_.trash->moveItemToTrash({path, home}, options); !move) {
            error = loggedReason(move);
        }
        if (error.isEmpty()) {
            ++outcome.moved;
            log.info(LogCategory::scan, QStringLiteral("Trashed orphan"),
                     LogMetadata{{QStringLiteral("path"), item.path}});
        } else {
            outcome.failed.push_back({item.path, error.shown});
            log.error(LogCategory::scan, QStringLiteral("Failed to trash orphan"), std::nullopt,
                      LogMetadata{{QStringLiteral("path"), item.path}, {QStringLiteral("error"), error.logged}});
        }
        if (control.progress) control.progress(++done, qint64(items.size()));
    }
    if (env_.trash) env_.trash->makeDurable();
    return outcome;
}

}  // namespace tc
