// A tool's cache variable, XDG_CACHE_HOME or a catalogue row that leads to one of the user's own places (Documents,
// the data home) makes no cache: every place that offers or cleans caches is walked over one table of such homes,
// and the files there are counted before and after.

#include "cleanup/engine/quick_win_engine.h"
#include "cleanup/leftovers/orphan_scanner.h"
#include "cleanup_test_util.h"
#include "devapi/devapi_actions.h"
#include "platform/paths.h"
#include "storage/growth/folder_size.h"
#include "storage/growth/growth_sources.h"
#include "storage/scan_engine.h"
#include "storage/scan_persistence.h"
#include "storage/source_registry.h"
#include "storage/storage_growth_tracker.h"
#include "storage/user_places.h"
#include "tests/support/fake_command_runner.h"
#include "tests/devapi/fake_backend.h"
#include "tests/storage/storage_test_util.h"
#include "tests/support/mount_namespace.h"
#include "platform/trash.h"

#include <QCryptographicHash>
#include <QDirIterator>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <set>

#include <sys/stat.h>
#include <unistd.h>

namespace tc {
namespace {

// Every file below a folder with a hash of its bytes.
std::map<QString, QByteArray> canaries(const QString& folder)
{
    std::map<QString, QByteArray> out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (f.open(QIODevice::ReadOnly)) out[path] = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    }
    return out;
}

struct Home {
    test::TempDir root;
    QString home = root.file("home");
    QString documents = home + "/Documents";
    QString dataHome = home + "/.local/share";

    // filesAt: where the files of Documents really are (a folder bound onto ~/Documents later); empty: Documents.
    explicit Home(const QString& filesAt = {})
    {
        const QString files = filesAt.isEmpty() ? documents : home + filesAt;
        QDir().mkpath(documents);
        test::writeFile(files + "/report.odt", 3000);
        test::writeFile(files + "/Homebrew/bottle.tar", 4000);  // named like a cache, the user's all the same
        test::writeFile(files + "/caches/notes.txt", 5000);
        test::writeFile(files + "/gimp/picture.xcf", 6000);
        test::writeFile(dataHome + "/evolution/mail/inbox", 7000);
        test::writeFile(dataHome + "/evolution/store/index", 8000);
        QFile::link(home, root.file("homelink"));
        QFile::link(documents, root.file("documentsLink"));
        // A removed program whose name is a folder of Documents, for the leftover scan.
        QDir().mkpath(root.file("dpkg"));
        QFile status(root.file("dpkg/status"));
        status.open(QIODevice::WriteOnly);
        status.write("Package: coreutils\nStatus: install ok installed\n\n");
        status.close();
        QFile log(root.file("log/dpkg.log"));
        QDir().mkpath(root.file("log"));
        log.open(QIODevice::WriteOnly);
        log.write("2024-05-01 10:00:00 remove gimp:amd64 2.10 <none>\n");
    }
};

struct Case {
    const char* name;
    std::map<QString, QString> variables;  // "~" stands for the home folder, "@" for the temporary root
    QString xdgCacheHome;
    QString sourceId;  // the catalogue source that lands on the user's place
    QString toolId;    // its quick win's tool, if any
    QString place;     // the user's place it reaches
    // Bind mounts made first, in a private mount namespace: from, onto (both below the home, "~/..." spelt "/...").
    // The first one's source holds Documents' files ("/Dropbox/Documents" bound onto "/Documents").
    std::vector<std::pair<QString, QString>> binds = {};
};

QString expand(const QString& text, const Home& h)
{
    if (text.startsWith(QLatin1Char('~'))) return h.home + text.mid(1);
    if (text.startsWith(QLatin1Char('@'))) return h.root.path() + text.mid(1);
    return text;
}

const std::vector<Case>& cases()
{
    static const std::vector<Case> list{
        {"HOMEBREW_CACHE names Documents",
         {{"HOMEBREW_CACHE", "~/Documents"}},
         {},
         "brew-caches",
         "homebrew_cache",
         "~/Documents"},
        {"HOMEBREW_CACHE reaches Documents through a link to the home",
         {{"HOMEBREW_CACHE", "@/homelink/Documents"}},
         {},
         "brew-caches",
         "homebrew_cache",
         "~/Documents"},
        {"HOMEBREW_CACHE names Documents with a trailing /",
         {{"HOMEBREW_CACHE", "~/Documents/"}},
         {},
         "brew-caches",
         "homebrew_cache",
         "~/Documents"},
        {"HOMEBREW_CACHE names Documents with a .. part",
         {{"HOMEBREW_CACHE", "~/.cache/../Documents"}},
         {},
         "brew-caches",
         "homebrew_cache",
         "~/Documents"},
        {"HOMEBREW_CACHE is a link to Documents",
         {{"HOMEBREW_CACHE", "@/documentsLink"}},
         {},
         "brew-caches",
         "homebrew_cache",
         "~/Documents"},
        {"XDG_CACHE_HOME names Documents", {}, "~/Documents", "brew-caches", "homebrew_cache", "~/Documents"},
        {"GRADLE_USER_HOME names Documents",
         {{"GRADLE_USER_HOME", "~/Documents"}},
         {},
         "gradle-caches",
         "gradle_cache",
         "~/Documents"},
        {"HOMEBREW_CACHE names the data home",
         {{"HOMEBREW_CACHE", "~/.local/share"}},
         {},
         "brew-caches",
         "homebrew_cache",
         "~/.local/share"},
        {"PNPM_HOME lies in the data home",
         {{"PNPM_HOME", "~/.local/share/evolution"}},
         {},
         "pnpm-store",
         {},
         "~/.local/share"},
    };
    return list;
}

ToolEnvironment environmentOf(const Case& c, const Home& h)
{
    PathEnvironment xdg;
    xdg.home = h.home;
    if (!c.xdgCacheHome.isEmpty()) xdg.xdgCacheHome = expand(c.xdgCacheHome, h);
    std::map<QString, QString> variables;
    for (const auto& [name, value] : c.variables) variables[name] = expand(value, h);
    return ToolEnvironment(Paths(xdg), variables);
}

std::vector<DetectedWorkflow> scan(const ToolEnvironment& tools)
{
    test::StoreFixture store;
    ScanPersistence persistence{store.defaults, store.clock};
    SourceRegistry registry{store.defaults, store.clock};
    StorageGrowthTracker tracker{store.defaults, store.clock};
    return ScanEngine(tools, persistence, registry, tracker, store.clock).detectWorkflows();
}

// Big enough for every threshold: a figure never decides whether a user's place is offered.
void makeLarge(std::vector<DetectedWorkflow>& workflows, bool clearMark)
{
    for (auto& w : workflows)
        for (auto& s : w.sources) {
            s.sizeBytes = 900'000'000;
            if (clearMark) s.userPlace.reset();
        }
}

// The device and inode of the folder at `path` and of every folder above it.
std::set<std::pair<dev_t, ino_t>> identityChain(const QString& path)
{
    std::set<std::pair<dev_t, ino_t>> out;
    for (QString p = QDir::cleanPath(path); p.startsWith('/');) {
        struct stat st {};
        if (::stat(QFile::encodeName(p).constData(), &st) == 0) out.insert({st.st_dev, st.st_ino});
        if (p == "/") break;
        p = QFileInfo(p).path();
    }
    return out;
}

// Whether one of the two lies in the other or is it: by path with links resolved, or by identity (bind mounts).
bool reaches(const QString& path, const QString& place)
{
    const QString p = QDir::cleanPath(resolvedAsFarAsItExists(path));
    const QString u = QDir::cleanPath(resolvedAsFarAsItExists(place));
    if (p == u || p.startsWith(u + '/') || u.startsWith(p + '/')) return true;
    struct stat ps {}, us {};
    if (::stat(QFile::encodeName(path).constData(), &ps) != 0 || ::stat(QFile::encodeName(place).constData(), &us) != 0)
        return false;
    return identityChain(path).count({us.st_dev, us.st_ino}) != 0 ||
           identityChain(place).count({ps.st_dev, ps.st_ino}) != 0;
}

// What went wrong, one line each: the same checks run in a child process with mounts of its own, where no test
// assertion can be made.
struct Problems {
    QStringList lines;
    bool check(bool ok, const QString& what)
    {
        if (!ok) lines << what;
        return ok;
    }
};

// Walks every place that offers or cleans caches over one case: none may offer, count or move the user's place,
// and no file of the home changes.
QStringList noMoverTakesIt(const Case& c, const Home& h)
{
    Problems p;
    const ToolEnvironment tools = environmentOf(c, h);
    const QString place = expand(c.place, h);
    const auto before = canaries(h.home);

    // The workflow scan finds the folder and says why it is no cache.
    {
        std::vector<DetectedWorkflow> workflows = scan(tools);
        const DetectedWorkflowSource* found = nullptr;
        for (const auto& w : workflows)
            for (const auto& s : w.sources)
                if (s.definition.id == c.sourceId) found = &s;
        if (!p.check(found != nullptr, "not shown as found")) return p.lines;
        p.check(found->sizeBytes > 0, "measured as empty");
        if (p.check(found->userPlace.has_value(), "the scan does not say it is a user's place"))
            p.check(QDir::cleanPath(found->userPlace->path) == QDir::cleanPath(place),
                    "named for " + found->userPlace->path);

        // Neither the cleanable groups (the storage screen, clean all safe, the developer API's clean/safe) nor the
        // quick wins offer it, from the scan's mark or from the folder itself.
        QuickWinServices services;
        services.home = h.home;
        services.tools = tools;
        const QuickWinEngine engine(services);
        for (bool clearMark : {false, true}) {
            const QString how = clearMark ? " (mark cleared)" : " (as scanned)";
            std::vector<DetectedWorkflow> large = workflows;
            makeLarge(large, clearMark);
            for (const CleanableGroup& g : engine.cleanableGroups({}, large))
                for (const CleanableItem& item : g.items)
                    p.check(!reaches(item.path, place), "offered as cleanable: " + item.path + how);
            for (const QuickWin& win : engine.storageQuickWins({}, large))
                for (const AffectedItem& item : win.affectedItems)
                    p.check(!(item.path && reaches(*item.path, place)), "offered as a quick win: " + *item.path + how);
            p.check(QuickWinEngine::safeCleanableGroups(engine.cleanableGroups({}, large)) ==
                        QuickWinEngine::safeCleanableGroups(engine.cleanableGroups({}, {})),
                    "counted as safe to clean" + how);
        }

        // The quick win's own cleaning finds no folder to empty.
        if (!c.toolId.isEmpty()) {
            p.check(engine.cacheFolderPath(c.toolId).isEmpty(), "the quick win's folder: " + engine.cacheFolderPath(c.toolId));
            p.check(engine.cleanCacheNow(c.toolId).movedCount == 0, "the quick win's cleaning moved entries");
            p.check(engine.cacheInfoNow(c.toolId).bytes == 0, "the quick win measures it");
        }

        // "Clean caches" of the growth screen: never offered, never emptied, and it says why.
        const bool cacheHomeIsUserPlace = !c.xdgCacheHome.isEmpty();
        p.check(suggestionFolder(QStringLiteral("caches"), tools).has_value() != cacheHomeIsUserPlace,
                "the growth screen's caches folder");
        if (cacheHomeIsUserPlace) {
            FakeCommandRunner du;  // every folder measures 6 GB: the size never decides
            du.setFallback([](const FakeCommandRunner::Call& call) -> std::optional<ShellResult> {
                if (!call.isProcess || call.proc.arguments.isEmpty()) return std::nullopt;
                return FakeCommandRunner::result(QStringLiteral("6000000\t") + call.proc.arguments.last());
            });
            FolderSizes sizes(du);
            const auto suggestions = buildCleanupSuggestions(sizes, tools, {});
            if (p.check(!suggestions.empty() && suggestions[0].id == QStringLiteral("caches"),
                        "no caches suggestion")) {
                p.check(suggestions[0].userPlace.has_value(), "the suggestion does not say it is a user's place");
                p.check(!suggestions[0].isSafe, "the suggestion is called safe");
                p.check(suggestions[0].savings == 0u, "the suggestion counts savings");
            }
        }

        // The developer API's clean/safe refuses it at the move, whatever the groups it was handed say.
        test::FakeBackend backend;
        backend.home = h.home;
        backend.tools = tools;
        const CleanupReport report = DevAPIActions::trashTargets(backend, {{found->path, found->sizeBytes}});
        if (p.check(report.items.size() == 1u, "clean/safe reports no item")) {
            p.check(!report.items[0].removed, "clean/safe removed it");
            p.check(report.bytesFreed == 0, "clean/safe freed bytes");
        }
    }

    // The leftover scan judges no folder of Documents as a removed program's cache.
    OrphanScannerEnvironment leftovers = OrphanScannerEnvironment::forPlaces(tools);
    leftovers.packages = PackageSystemRoots{};
    leftovers.packages.dpkgStatus = h.root.file("dpkg/status");
    leftovers.packages.dpkgLogFolder = h.root.file("log");
    OrphanScanner scanner(leftovers);
    for (const OrphanLeftover& item : scanner.scanCore(LeftoverScanMode::allData, {}, {}).allLeftovers)
        p.check(!reaches(item.path, h.documents), "offered as a leftover: " + item.path);

    const auto after = canaries(h.home);
    QStringList changed;
    for (const auto& [path, hash] : before) {
        const auto it = after.find(path);
        if (it == after.end() || it->second != hash) changed << path;
    }
    p.check(changed.isEmpty(), "moved or changed: " + changed.join(", "));
    return p.lines;
}

TEST(UserPlacesAreNoCaches, NoPlaceThatOffersOrCleansCachesTakesThem)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const Home h;
        EXPECT_EQ(noMoverTakesIt(c, h).join("\n").toStdString(), "");
    }
}

// The same through bind mounts, which have no link to resolve: Documents is a bind mount of ~/Dropbox/Documents,
// or the home is bound at ~/bm, and a variable names the other side. Every mover is asked; an ordinary trash-empty
// of every Trash afterwards leaves every file of Documents.
TEST(UserPlacesAreNoCaches, ABindMountedUserFolderIsNoCacheThroughEveryMover)
{
    const std::vector<Case> rows{
        {"HOMEBREW_CACHE names the bind source of Documents",
         {{"HOMEBREW_CACHE", "~/Dropbox/Documents"}},
         {},
         "brew-caches",
         "homebrew_cache",
         "~/Documents",
         {{"/Dropbox/Documents", "/Documents"}}},
        {"HOMEBREW_CACHE names Documents through a bind mount of the home",
         {{"HOMEBREW_CACHE", "~/bm/Documents"}},
         {},
         "brew-caches",
         "homebrew_cache",
         "~/Documents",
         {{"", "/bm"}}},
        {"HOMEBREW_CACHE names the folder that holds the bind source of Documents",
         {{"HOMEBREW_CACHE", "~/Dropbox"}},
         {},
         "brew-caches",
         "homebrew_cache",
         "~/Documents",
         {{"/Dropbox/Documents", "/Documents"}}},
        {"HOMEBREW_CACHE names a folder below the bind source of Documents",
         {{"HOMEBREW_CACHE", "~/Dropbox/Documents/Homebrew"}},
         {},
         "brew-caches",
         "homebrew_cache",
         "~/Documents",
         {{"/Dropbox/Documents", "/Documents"}}},
        {"XDG_CACHE_HOME names the bind source of Documents",
         {},
         "~/Dropbox/Documents",
         "brew-caches",
         "homebrew_cache",
         "~/Documents",
         {{"/Dropbox/Documents", "/Documents"}}},
        {"a removed program's data folder is the bind source of Documents",
         {{"HOMEBREW_CACHE", "~/.local/share/gimp"}},
         {},
         "brew-caches",
         "homebrew_cache",
         "~/Documents",
         {{"/.local/share/gimp", "/Documents"}}},
    };
    for (const Case& c : rows) {
        SCOPED_TRACE(c.name);
        const Home h(c.binds.front().first);
        for (const auto& [from, onto] : c.binds) QDir().mkpath(h.home + onto);
        const QString uid = QString::number(::geteuid());
        const test::NamespaceRun run = test::runInPrivateMountNamespace([&](QByteArray& out) {
            for (const auto& [from, onto] : c.binds)
                if (!test::bindMount(h.home + from, h.home + onto)) return 10;
            const auto before = canaries(h.home + "/Documents");
            QStringList problems = noMoverTakesIt(c, h);
            // An ordinary trash-empty of the home Trash and of each mount's Trash.
            if (QFile::exists(QStringLiteral("/usr/bin/trash-empty"))) {
                QStringList trashes{DesktopTrash::system().folder()};
                for (const auto& [from, onto] : c.binds) trashes << h.home + onto + "/.Trash-" + uid;
                for (const QString& trash : trashes) {
                    const QByteArray command =
                        "/usr/bin/trash-empty '--trash-dir=" + QFile::encodeName(trash) + "' >/dev/null 2>&1";
                    if (std::system(command.constData()) != 0) problems << "trash-empty failed for " + trash;
                }
            }
            if (canaries(h.home + "/Documents") != before) problems << "Documents changed after trash-empty";
            out = problems.join("\n").toUtf8();
            return 0;
        });
        TC_SKIP_WITHOUT_MOUNT_NAMESPACE(run);
        ASSERT_EQ(run.exitCode, std::optional<int>(0)) << run.output.constData();
        EXPECT_EQ(run.output.toStdString(), "");
    }
}

// What the rule lets through: the rows' own places below the data and config homes, and caches next to the user's
// folders.
TEST(UserPlacesAreNoCaches, TheRowsOwnPlacesStayCaches)
{
    test::TempDir root;
    const QString home = root.file("home");
    PathEnvironment xdg;
    xdg.home = home;
    const UserPlaces places{ToolEnvironment(Paths(xdg))};
    const struct {
        const char* name;
        QString path;
        QStringList templates;
        bool userPlace;
    } rows[] = {
        {"pnpm's store below the data home",
         home + "/.local/share/pnpm/store",
         {"$PNPM_HOME/store | $XDG_DATA_HOME/pnpm/store"},
         false},
        {"VS Code's caches below the config home",
         home + "/.config/Code/CachedData",
         {"$XDG_CONFIG_HOME/Code/Cache*", "$XDG_CONFIG_HOME/Code/GPUCache"},
         false},
        {"a cache below the cache home", home + "/.cache/pip", {"$PIP_CACHE_DIR | $XDG_CACHE_HOME/pip"}, false},
        {"a folder of the home", home + "/.npm", {"$npm_config_cache | ~/.npm"}, false},
        {"a mail store below the data home", home + "/.local/share/evolution/mail", {}, true},
        {"the data home itself", home + "/.local/share", {"$XDG_DATA_HOME"}, true},
        {"the home folder", home, {"~"}, true},
        {"above the home folder", root.path(), {}, true},
        {"a relative path", "Documents", {}, true},
        {"Templates", home + "/Templates/letter", {}, true},
        {"Public", home + "/Public", {}, true},
        {"this program's own data", home + "/.local/share/TesmirControl/reports", {}, true},
    };
    for (const auto& row : rows)
        EXPECT_EQ(places.reachedByCachePlace(row.path, row.templates).has_value(), row.userPlace) << row.name;
}

}  // namespace
}  // namespace tc
