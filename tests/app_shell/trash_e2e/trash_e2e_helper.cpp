// The other half of trash_e2e_test.cpp: runs, in a private mount namespace made for it, every path of the program
// that moves a user's items to the Trash, against a home with mounts below what they clean, then an ordinary
// trash-empty; and writes what it saw to a file for the test to judge.
//
//   trash_e2e_helper <result file>
//
// HOME and XDG_DATA_HOME name the test's temporary home; the helper mounts below it (root in its namespace).

#include "app/shell/devapi_backend_app.h"
#include "cleanup/engine/quick_win_engine.h"
#include "cleanup/leftovers/orphan_scanner.h"
#include "devapi/devapi_actions.h"
#include "platform/file_identity.h"
#include "platform/path_text.h"
#include "platform/trash.h"
#include "storage/growth/growth_cleanup.h"
#include "storage/tool_environment.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <sys/mount.h>

namespace {

using namespace tc;

void put(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(content);
}

// Every file below `folder` with the sha256 of its content, sorted: the canary count.
QByteArray canaries(const QString& folder)
{
    QStringList lines;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        lines << path.mid(folder.size()) + QLatin1Char(' ') +
                     QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex());
    }
    lines.sort();
    return lines.join(QLatin1Char('\n')).toUtf8();
}

bool bind(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    return ::mount(pathBytes(from).constData(), pathBytes(to).constData(), nullptr, MS_BIND, nullptr) == 0;
}

bool tmpfs(const QString& at)
{
    QDir().mkpath(at);
    return ::mount("tmpfs", pathBytes(at).constData(), "tmpfs", 0, "size=4m") == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) return 2;
    const QString resultFile = QString::fromLocal8Bit(argv[1]);
    const QString home = QDir::cleanPath(qEnvironmentVariable("HOME"));
    if (home.isEmpty() || home == QLatin1String("/")) return 3;
    QByteArray out;
    const auto say = [&out](const QByteArray& key, const QByteArray& value) { out += key + '=' + value + '\n'; };

    // The user's own files, seen through every mount below what is cleaned.
    const QString documents = home + "/Documents";
    put(documents + "/report.odt", "quarterly figures");
    put(documents + "/photos/cat.jpg", QByteArray(30000, 'c'));
    put(documents + "/app/settings.ini", "mine");
    const QByteArray documentsBefore = canaries(documents);

    // What the cleanups are pointed at.
    put(home + "/.cache/Homebrew/api.json", QByteArray(5000, 'h'));  // clean/safe target and quick win folder
    put(home + "/.cache/big/blob", QByteArray(8000, 'b'));           // a storage-list folder
    put(home + "/.cache/plain/blob", QByteArray(8000, 'p'));         // moves everywhere
    put(home + "/.local/share/oldapp/data.db", "leftover");          // a leftover holding a tmpfs
    put(home + "/.local/share/goneapp/data.db", "leftover");         // a leftover that moves
    put(home + "/.cache/pip/plain.whl", QByteArray(6000, 'w'));      // the growth cleanup's folder
    put(home + "/.config/tool/conf", "scanned");                     // swapped for a link after the scan
    const std::optional<FileIdentity> toolIdentity = identityOfPath(pathBytes(home + "/.config/tool"));

    if (!bind(documents, home + "/.cache/Homebrew/downloads") || !tmpfs(home + "/.local/share/oldapp/cache") ||
        !bind(documents, home + "/.cache/big/inner/docs") || !bind(documents, home + "/.cache/pip/http") ||
        !tmpfs(home + "/.cache/pip/wheels/tmp"))
        return 4;
    put(home + "/.local/share/oldapp/cache/session", "on the tmpfs");
    put(home + "/.cache/pip/wheels/tmp/build", "on the tmpfs");
    const QByteArray leftoverTmpfs = canaries(home + "/.local/share/oldapp/cache");
    const QByteArray wheelsTmpfs = canaries(home + "/.cache/pip/wheels/tmp");

    // The developer API's clean/safe.
    AppDevApiBackend backend;
    const CleanupReport safe = DevAPIActions::trashTargets(
        backend, {{home + "/.cache/Homebrew", 500'000'000, identityOfPath(pathBytes(home + "/.cache/Homebrew"))},
                  {home + "/.cache/big", 400'000'000, std::nullopt},
                  {home + "/.cache/plain", 8000, std::nullopt}});
    say("safe.removed", QByteArray::number(safe.itemsRemoved));
    say("safe.failed", QByteArray::number(safe.itemsFailed));
    say("safe.freedAtMost", QByteArray::number(safe.bytesFreed <= 64 * 1024));

    // The quick win that empties the Homebrew cache entry by entry: the folder holds Documents (bound below it), so
    // it is one of the user's places by identity and nothing of it is offered or moved.
    QuickWinServices services;
    services.home = home;
    services.tools = ToolEnvironment::forHome(home);
    const CacheCleanOutcome quick = QuickWinEngine(services).cleanCacheNow(QStringLiteral("homebrew_cache"));
    say("quick.moved", QByteArray::number(quick.movedCount));
    say("quick.skipped",
        QByteArray::number(quick.skippedCount + quick.keptCount));  // a mount, or a user place by identity

    // Leftovers.
    SystemTrash trash;
    OrphanScannerEnvironment env;
    env.home = home;
    env.trash = &trash;
    OrphanScanner scanner(env);
    OrphanLeftover held;
    held.path = home + "/.local/share/oldapp";
    held.identity = identityOfPath(pathBytes(held.path));
    OrphanLeftover gone;
    gone.path = home + "/.local/share/goneapp";
    const TrashRunOutcome left = scanner.trash({held, gone});
    say("leftovers.moved", QByteArray::number(left.moved));
    say("leftovers.failed", QByteArray::number(int(left.failed.size())));

    // A storage list's Move to Trash (as the storage screen moves a listed folder).
    const QByteArray big = pathBytes(home + "/.cache/big");
    say("list.big", QByteArray::number(int(trash.moveItemToTrash({big, trashStartFor(big, pathBytes(home))}).refusal)));

    // The growth screen's "Clean caches".
    CleanupControl control;
    control.start = pathBytes(home);
    const CleanupOutcome growth = emptyFolderIntoTrash(home + "/.cache/pip", trash, control);
    int processed = 0, skipped = 0, failed = 0;
    for (const auto& item : growth.items) {
        processed += item.state == CleanupItemState::processed;
        skipped += item.state == CleanupItemState::skipped;
        failed += item.state == CleanupItemState::failed;
    }
    say("growth.processed", QByteArray::number(processed));
    say("growth.skipped", QByteArray::number(skipped));
    say("growth.failed", QByteArray::number(failed));

    // A parent swapped for a link between the scan and the move.
    QFile::rename(home + "/.config", home + "/.config.real");
    QFile::link(documents, home + "/.config");
    const CleanupReport swapped = DevAPIActions::trashTargets(
        backend, {{home + "/.config/tool", 100, toolIdentity}, {home + "/.config/app", 100, std::nullopt}});
    say("swap.removed", QByteArray::number(swapped.itemsRemoved));

    // An ordinary trash-empty afterwards, when trash-cli is installed.
    if (QFile::exists(QStringLiteral("/usr/bin/trash-empty"))) {
        const int emptied = std::system("/usr/bin/trash-empty >/dev/null 2>&1");
        say("trashEmpty", QByteArray::number(emptied));
    } else {
        say("trashEmpty", "not installed");
    }

    // Every canary, through every mount and at its own place.
    say("documents", QByteArray::number(canaries(documents) == documentsBefore));
    say("homebrewMount", QByteArray::number(canaries(home + "/.cache/Homebrew/downloads") == documentsBefore));
    say("bigMount", QByteArray::number(canaries(home + "/.cache/big/inner/docs") == documentsBefore));
    say("pipMount", QByteArray::number(canaries(home + "/.cache/pip/http") == documentsBefore));
    say("leftoverTmpfs", QByteArray::number(canaries(home + "/.local/share/oldapp/cache") == leftoverTmpfs));
    say("wheelsTmpfs", QByteArray::number(canaries(home + "/.cache/pip/wheels/tmp") == wheelsTmpfs));
    say("plainMoved", QByteArray::number(!QFile::exists(home + "/.cache/plain")));

    QFile result(resultFile);
    if (!result.open(QIODevice::WriteOnly | QIODevice::Truncate) || result.write(out) != out.size()) return 5;
    return 0;
}
