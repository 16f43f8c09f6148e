#include "platform/paths.h"
#include "platform/process_lock.h"
#include "platform/single_instance.h"
#include "tests/support/mount_namespace.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace tc {
namespace {

// Every folder of the user's state that the program makes or uses is a private folder of the user's or is not used
// at all: the lock folder (the fallback one below the state folder too) as a link or another user's folder would let
// two instances run at once and another user hold the scans' locks; XDG_STATE_HOME as a link would put the instance
// socket in another user's folder. Each case runs on a fresh tmpfs over /tmp in a private mount namespace, so nothing
// of the machine's /tmp (its mode, what is in it) counts.

constexpr uid_t kOther = 65534;

QByteArray b(const QString& s) { return QFile::encodeName(s); }

bool makeDir(const QString& dir, mode_t mode, uid_t owner = ::geteuid())
{
    return QDir().mkpath(dir) && ::chmod(b(dir).constData(), mode) == 0 &&
           (owner == ::geteuid() || ::chown(b(dir).constData(), owner, owner) == 0);
}

struct Facts {
    struct stat st {};
    bool exists = false;
};

Facts factsOf(const QString& path)
{
    Facts f;
    f.exists = ::lstat(b(path).constData(), &f.st) == 0;
    return f;
}

struct FolderCase {
    const char* name;
    bool needsRoot;                        // chown to another user
    std::function<bool()> make;            // below /tmp/h (the home) and /tmp/elsewhere
    const char* stateEnv;                  // XDG_STATE_HOME, empty: unset
    const char* expectedState;             // Paths::stateHome()
    const char* stateRefusal;              // a part of stateHomeRefusal(); empty: none
    bool lockRefused;                      // the lock folder is refused by the single instance and the scan locks
    const char* untouched;                 // a folder whose mode, owner and (empty) content must stay as they were
};

TEST(PrivateFolders, TheLockAndStateFoldersArePrivateOrRefused)
{
    const QString home = "/tmp/h";
    const QString elsewhere = "/tmp/elsewhere";
    const FolderCase cases[] = {
        {"the fallback lock folder a private folder of ours", false,
         [&] { return makeDir(home + "/.local/state/TesmirControl", 0700); }, "", "/tmp/h/.local/state", "", false, ""},
        {"the fallback lock folder ours with mode 0755 (tightened)", false,
         [&] { return makeDir(home + "/.local/state/TesmirControl", 0755); }, "", "/tmp/h/.local/state", "", false, ""},
        {"the fallback lock folder a link to a private folder of ours", false,
         [&] {
             return makeDir(elsewhere, 0755) && makeDir(home + "/.local/state", 0700) &&
                    QFile::link(elsewhere, home + "/.local/state/TesmirControl");
         },
         "", "/tmp/h/.local/state", "", true, "/tmp/elsewhere"},
        {"the fallback lock folder another user's", true,
         [&] { return makeDir(home + "/.local/state/TesmirControl", 0700, kOther); }, "", "/tmp/h/.local/state", "",
         true, "/tmp/h/.local/state/TesmirControl"},
        {"the fallback lock folder another user's, open to all", true,
         [&] { return makeDir(home + "/.local/state/TesmirControl", 0777, kOther); }, "", "/tmp/h/.local/state", "",
         true, "/tmp/h/.local/state/TesmirControl"},
        {"XDG_STATE_HOME a link to another user's folder", true,
         [&] { return makeDir(elsewhere, 0777, kOther) && QFile::link(elsewhere, home + "/state"); }, "/tmp/h/state",
         "/tmp/h/.local/state", "/tmp/h/state: it is a symbolic link", false, "/tmp/elsewhere"},
        {"XDG_STATE_HOME a link to a folder of ours", false,
         [&] { return makeDir(elsewhere, 0700) && QFile::link(elsewhere, home + "/state"); }, "/tmp/h/state",
         "/tmp/h/.local/state", "/tmp/h/state: it is a symbolic link", false, "/tmp/elsewhere"},
        {"XDG_STATE_HOME another user's", true, [&] { return makeDir(elsewhere, 0700, kOther); }, "/tmp/elsewhere",
         "/tmp/h/.local/state", "/tmp/elsewhere: it belongs to uid 65534", false, "/tmp/elsewhere"},
        {"XDG_STATE_HOME open to all", false, [&] { return makeDir(elsewhere, 0777); }, "/tmp/elsewhere",
         "/tmp/h/.local/state", "/tmp/elsewhere: its mode is 0777", false, "/tmp/elsewhere"},
        {"XDG_STATE_HOME below another user's folder", true,
         [&] { return makeDir(elsewhere + "/state", 0700) && ::chown(b(elsewhere).constData(), kOther, kOther) == 0; },
         "/tmp/elsewhere/state", "/tmp/h/.local/state", "/tmp/elsewhere: it belongs to uid 65534", false, ""},
        {"XDG_STATE_HOME below a folder open to all", false,
         [&] { return makeDir(elsewhere + "/state", 0700) && ::chmod(b(elsewhere).constData(), 0777) == 0; },
         "/tmp/elsewhere/state", "/tmp/h/.local/state", "/tmp/elsewhere: its mode is 0777", false, ""},
        {"XDG_STATE_HOME a private folder of ours", false, [&] { return makeDir(elsewhere + "/state", 0700); },
         "/tmp/elsewhere/state", "/tmp/elsewhere/state", "", false, ""},
        {"XDG_STATE_HOME and the default both links: no state folder", false,
         [&] {
             return makeDir(elsewhere, 0700) && makeDir(home + "/.local", 0700) &&
                    QFile::link(elsewhere, home + "/state") && QFile::link(elsewhere, home + "/.local/state");
         },
         "/tmp/h/state", "", "/tmp/h/state: it is a symbolic link", false, "/tmp/elsewhere"},
    };
    for (const FolderCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && ::geteuid() != 0) continue;  // chown needs root
        const test::NamespaceRun run = test::runInPrivateMountNamespace([&](QByteArray& out) {
            ::umask(022);
            if (!test::mountTmpfs(QStringLiteral("/tmp")) || ::chmod("/tmp", 01777) != 0) return 10;
            if (!makeDir(home, 0700) || !c.make()) return 11;
            const QString untouched = QString::fromUtf8(c.untouched);
            const Facts before = untouched.isEmpty() ? Facts{} : factsOf(untouched);
            const Paths paths({home, "", "", "", QString::fromUtf8(c.stateEnv), ""});
            if (paths.stateHome() != QString::fromUtf8(c.expectedState))
                out += "state home " + b(paths.stateHome()) + "\n";
            if (QByteArray(c.stateRefusal).isEmpty() != paths.stateHomeRefusal().isEmpty() ||
                !paths.stateHomeRefusal().contains(QString::fromUtf8(c.stateRefusal)))
                out += "state refusal '" + paths.stateHomeRefusal().toUtf8() + "'\n";
            const QString lockDir = paths.lockDir();
            if (!paths.stateHome().isEmpty() && lockDir != paths.stateHome() + "/TesmirControl")
                out += "lock folder " + b(lockDir) + "\n";
            if (paths.stateHome().isEmpty() && !lockDir.isEmpty()) out += "a lock folder without a state folder\n";
            if (!lockDir.isEmpty()) {
                // The single instance and a scan's lock, twice: a refused folder stays refused for every start.
                SingleInstance first(lockDir);
                SingleInstance second(lockDir);
                ProcessLock scan = ProcessLock::tryTake(lockDir, QStringLiteral("scan-leftovers.lock"));
                if (c.lockRefused) {
                    if (first.claim(std::chrono::milliseconds(0)) != SingleInstance::Claim::refused ||
                        second.claim(std::chrono::milliseconds(0)) != SingleInstance::Claim::refused)
                        out += "an instance claimed a refused lock folder\n";
                    if (first.refusal().isEmpty()) out += "no reason given\n";
                    if (scan.isHeld()) out += "a scan lock taken in a refused folder\n";
                } else {
                    if (!scan.isHeld()) out += "no scan lock in a private folder\n";
                    if (!privateFolderProblem(lockDir).isEmpty())
                        out += "lock folder not private: " + privateFolderProblem(lockDir).toUtf8() + "\n";
                }
            }
            if (!untouched.isEmpty()) {
                const Facts after = factsOf(untouched);
                if (after.st.st_mode != before.st.st_mode || after.st.st_uid != before.st.st_uid)
                    out += "the mode or owner of " + b(untouched) + " changed\n";
                if (!QDir(untouched).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
                    out += "something was made in " + b(untouched) + "\n";
            }
            return out.isEmpty() ? 0 : 1;
        });
        TC_SKIP_WITHOUT_MOUNT_NAMESPACE(run);
        EXPECT_EQ(run.exitCode, std::optional<int>(0)) << run.output.constData();
    }
}

// The same rule for every private folder the program makes (reports, logs, settings, the databases' folders): made
// 0700, an existing one of ours tightened, and a link or another user's folder refused, with the reason, unchanged.
TEST(PrivateFolders, MakePrivateDirRefusesLinksAndOtherUsersFolders)
{
    const test::NamespaceRun run = test::runInPrivateMountNamespace([&](QByteArray& out) {
        ::umask(022);
        if (!test::mountTmpfs(QStringLiteral("/tmp"))) return 10;
        makeDir("/tmp/target", 0755);
        QFile::link("/tmp/target", "/tmp/link");
        makeDir("/tmp/loose", 0755);
        const bool root = ::geteuid() == 0;
        if (root) makeDir("/tmp/theirs", 0755, kOther);
        const auto expect = [&](const char* dir, const char* problem) {
            const QString got = Paths::makePrivateDir(QString::fromUtf8(dir));
            if (QByteArray(problem).isEmpty() ? !got.isEmpty() : !got.contains(QString::fromUtf8(problem)))
                out += QByteArray(dir) + ": '" + got.toUtf8() + "'\n";
        };
        expect("/tmp/new/deep", "");
        expect("/tmp/loose", "");
        expect("/tmp/link", "it is a symbolic link");
        if (root) expect("/tmp/theirs", "it belongs to uid 65534");
        if (factsOf("/tmp/new/deep").st.st_mode % 010000 != 0700) out += "new folder not 0700\n";
        if (factsOf("/tmp/loose").st.st_mode % 010000 != 0700) out += "loose folder not tightened\n";
        if (factsOf("/tmp/target").st.st_mode % 010000 != 0755) out += "the link's target changed\n";
        if (root && factsOf("/tmp/theirs").st.st_mode % 010000 != 0755) out += "another user's folder changed\n";
        return out.isEmpty() ? 0 : 1;
    });
    TC_SKIP_WITHOUT_MOUNT_NAMESPACE(run);
    EXPECT_EQ(run.exitCode, std::optional<int>(0)) << run.output.constData();
}

}  // namespace
}  // namespace tc
