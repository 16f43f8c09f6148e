#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

namespace tc {

// A snapshot of the environment variables that decide where our files live. Nothing else configures
// paths: the program reads HOME and the XDG base-directory variables and no other variable.
struct PathEnvironment {
    QString home;
    QString xdgDataHome;
    QString xdgConfigHome;
    QString xdgCacheHome;
    QString xdgStateHome;
    QString xdgRuntimeDir;

    // Reads HOME and XDG_DATA_HOME, XDG_CONFIG_HOME, XDG_CACHE_HOME, XDG_STATE_HOME, XDG_RUNTIME_DIR from the
    // process environment. Unset variables give empty strings; when HOME is unset, empty or relative the home
    // folder of the user's account entry is used instead (empty when that cannot be found either).
    static PathEnvironment fromProcess();
};

// The places of our files, computed from a PathEnvironment.
//
// XDG variables that are empty or not absolute are ignored, as the XDG base-directory rules say, and the
// usual defaults below the home folder apply (~/.local/share, ~/.config, ~/.cache, ~/.local/state). When
// neither the variable nor an absolute home folder is known, the folder and everything below it answer an
// empty string: callers treat an empty path as "no such place" (for example, keep data in memory only).
// Paths never creates a folder except privateTempDir(); use ensurePrivateDir() before writing.
//
// Copies of a Paths share their private temporary folder.
class Paths {
public:
    explicit Paths(PathEnvironment env);

    // The paths of this process, from a snapshot of the environment taken at the first call. Thread-safe.
    static const Paths& system();

    QString home() const;        // absolute home folder, or empty
    QString dataHome() const;    // $XDG_DATA_HOME, default <home>/.local/share
    QString configHome() const;  // $XDG_CONFIG_HOME, default <home>/.config
    QString cacheHome() const;   // $XDG_CACHE_HOME, default <home>/.cache
    // $XDG_STATE_HOME, default <home>/.local/state, when it is safe to keep our lock folder in: the folder is not
    // a link, belongs to this user and no one else can write it, and every folder above it is this user's or
    // root's, reached through no link but root's, and writable by no one else unless it is root's and sticky
    // (as /tmp). A refused XDG_STATE_HOME gives the default (checked the same way); empty when neither may be
    // used. stateHomeRefusal() says why.
    QString stateHome() const;
    QString stateHomeRefusal() const { return stateRefusal_; }
    // $XDG_RUNTIME_DIR when it is safe to keep our sockets and locks in: a folder (not a link) owned by this
    // user with mode 0700. Empty when unset or refused (it has no default); runtimeDirRefusal() says why.
    QString runtimeDir() const;
    // Why a set XDG_RUNTIME_DIR is not used ("/run/x: its mode is 0777, not 0700", ...); empty when it is used
    // or unset. Another user who can write there could take our single-instance socket and lock files.
    QString runtimeDirRefusal() const { return runtimeRefusal_; }
    // The folder of our instance socket and lock files: <runtimeDir>/TesmirControl, else
    // <stateHome>/TesmirControl; empty when neither is known. The folder itself must pass privateFolderProblem()
    // when it is used (makePrivateDir() makes or checks it).
    QString lockDir() const;

    QString appDataDir() const;      // <dataHome>/TesmirControl
    QString reportsDir() const;      // <dataHome>/TesmirControl/reports
    QString logsFile() const;        // <dataHome>/com.tesmir.control/logs.json
    QString defaultsFile() const;    // <configHome>/TesmirControl/defaults.json
    QString systemdUserDir() const;  // <configHome>/systemd/user
    QString autostartDir() const;    // <configHome>/autostart

    // Makes `dir` and any missing parent folders; every folder this call creates gets mode 0700, and `dir`
    // itself is set to 0700 when it already existed. Meant for our own folders only (for shared folders
    // such as the autostart folder use QDir::mkpath). Returns true when `dir` is a directory afterwards with
    // mode 0700; false for an empty or relative path, a non-directory in the way, a symbolic link at `dir`
    // itself (never followed, its target's mode is never changed), or any failure.
    static bool ensurePrivateDir(const QString& dir);
    // The same, saying why not: empty when `dir` is a private folder of ours afterwards, else "<dir>: it is a
    // symbolic link" (or "it belongs to uid 65534", "it is not a folder", ...). A folder of another user is
    // refused and never changed.
    static QString makePrivateDir(const QString& dir);

    // This process's private temporary folder: made on first use with mkdtemp (mode 0700, a fresh random
    // name, never an existing folder) under runtimeDir(), or under /tmp when there is no runtime folder or it
    // cannot be used. Made once per Paths (and its copies; Paths::system() is one per process), thread-safe.
    // Removed with its contents when the last copy of this Paths is destroyed. Returns an empty string when
    // no folder could be made; the next call tries again.
    QString privateTempDir() const;

private:
    struct TempState;
    QString home_, dataHome_, configHome_, cacheHome_, stateHome_, runtimeDir_, runtimeRefusal_, stateRefusal_;
    std::shared_ptr<TempState> temp_;
};

// The one rule of the folders of the user's state that we make or use (runtime, state, locks, reports): why `dir`
// is not a private folder of ours, or empty when it is: a folder, not a symbolic link, owned by this user (the
// effective uid), mode 0700. Never follows a link at `dir` itself.
QString privateFolderProblem(const QString& dir);

// Why the folder `dir` and the folders above it may not hold a private folder of ours, or empty when they may:
// `dir` itself is not a link, belongs to this user and no one else can write it; every folder above it belongs
// to this user or root, is reached through no link but one of root's, and is writable by no one else unless it
// is root's and sticky. A part of the path that does not exist yet ends the check (it will be made by us).
QString baseFolderProblem(const QString& dir);

// Where the installed programs and their data live: the folders of the installation prefix the build was configured
// with (CMAKE_INSTALL_PREFIX with GNUInstallDirs; /usr for the Debian package, /usr/local for a plain
// `cmake --install`).
struct InstallLayout {
    QString bindir;      // <prefix>/bin
    QString libexecdir;  // <prefix>/libexec
    QString datadir;     // <prefix>/share/tesmircontrol

    // The layout this program was built for.
    static const InstallLayout& built();

    QString application() const;    // <bindir>/tesmircontrol
    QString filterProgram() const;  // <libexecdir>/tesmircontrol-filter
    // True when `programDir` (the folder of the running executable, symbolic links resolved) is bindir: the
    // program runs from its installation, not from a build tree.
    bool isInstalledProgramDir(const QString& programDir) const;
    // The folder of shipped data called `name`: <datadir>/<name> for the installed program, else <programDir>/<name>
    // (a build tree keeps its data beside the program).
    QString shippedDataDir(const QString& programDir, const QString& name) const;
};

// Removes temporary files that writeFileAtomically left behind when the process was killed mid-write: in
// `folder` (opened without following a link; a link there sweeps nothing) every regular file named
// ".<name>.tmp-XXXXXX" for one of `names` (any name when `names` is empty) whose last change is more than
// `minAgeSeconds` old. Nothing else is touched. Returns the number of files removed.
int sweepStaleTemporaryFiles(const QString& folder, const QStringList& names, qint64 minAgeSeconds = 60);

// Replaces the file at `path` with `bytes` so that readers see either the old or the new content, never a
// mix: writes a temporary file beside the target (same folder, unique name made with mkstemp), fsyncs it,
// renames it over the target and fsyncs the folder. A new file gets mode 0600; an existing file's
// permission bits are kept. A symlink at `path` is replaced by the file, not written through. The folder
// must exist. Returns true on success; on failure the old file is untouched and no temporary file is left.
bool writeFileAtomically(const QString& path, const QByteArray& bytes);

// Writes all of `bytes` to the open descriptor `fd`, retrying short writes and EINTR. False on any other error.
bool writeAll(int fd, const QByteArray& bytes);

// Makes the folders of an absolute byte path, like mkdir -p, each folder it makes with `mode` (umask applied).
// True when `path` is a directory afterwards (reached through links, as mkdir -p does); false for a relative
// path, a non-directory in the way or any failure.
bool makeFolderPath(const QByteArray& path, unsigned mode);

}  // namespace tc
