#pragma once

// Where the tools of the workflow catalogue keep their data on this machine: the home folder, the XDG base
// folders and user folders, and the variables with which the tools themselves let a user move their data
// (PIP_CACHE_DIR, GRADLE_USER_HOME, ...). Built once per process from the environment, or by hand in tests.
//
// Places are written as small templates, one per folder, so that a table row can hold them as text:
//
//   "$PIP_CACHE_DIR | $XDG_CACHE_HOME/pip"
//
// Alternatives are separated by "|" and the first usable one wins. Each alternative starts with "~" (the home
// folder), "/" (an absolute path), "$XDG_CACHE_HOME", "$XDG_CONFIG_HOME", "$XDG_DATA_HOME" (the XDG base
// folders, their defaults when unset), "$XDG_DOWNLOAD_DIR" and the other user folders (from user-dirs.dirs,
// their defaults when absent), or "$NAME" for a tool variable, usable only when it is set to an absolute path
// other than the root, the home folder or a folder above it.
// The rest of the alternative is appended as it stands and may hold one "*" (see expandWildcardPath).

#include <QString>
#include <QStringList>

#include <map>

namespace tc {

class Paths;

class ToolEnvironment {
public:
    ToolEnvironment() = default;

    // The process: Paths::system(), the user folders of its user-dirs.dirs and the variables of
    // toolVariableNames() as they are set. Read once, thread-safe.
    static const ToolEnvironment& system();

    // The XDG rules of Paths for `paths`, user folders from `userDirs` ("XDG_DOWNLOAD_DIR" -> absolute path;
    // missing ones take their defaults) and the given tool variables (name -> value as set).
    ToolEnvironment(const Paths& paths, std::map<QString, QString> variables = {},
                    std::map<QString, QString> userDirs = {});

    // The XDG rules of `paths` and the user folders of its user-dirs.dirs ($XDG_CONFIG_HOME/user-dirs.dirs), no
    // tool variable.
    static ToolEnvironment withUserDirs(const Paths& paths);

    // Everything at its default below `home`: no XDG variable, no user-dirs.dirs, no tool variable.
    static ToolEnvironment forHome(const QString& home);

    // The tool variables read from the process, each used by a row of the catalogue, the quick-win tables or the
    // leftover scan.
    static const QStringList& toolVariableNames();

    // The set tool variables among toolVariableNames(), as they are set (for a process started on our behalf).
    std::map<QString, QString> toolVariables() const { return variables_; }

    QString home() const { return home_; }
    QString cacheHome() const { return cacheHome_; }
    QString configHome() const { return configHome_; }
    QString dataHome() const { return dataHome_; }
    // A user folder by its user-dirs.dirs name ("XDG_DOWNLOAD_DIR"); empty for an unknown name.
    QString userDir(const QString& name) const;
    // Every user folder (Desktop, Documents, Downloads, Music, Pictures, Public, Templates, Videos) as user-dirs.dirs
    // names it, and by its default name below the home folder as well; each once, none switched off.
    QStringList userFolders() const;
    // This program's own folders: its data, its log and its settings folders.
    QStringList ownFolders() const { return ownFolders_; }

    // The value of a tool variable when it is set to an absolute path (cleaned) that is not the root, the home
    // folder or above it; empty otherwise.
    QString variable(const QString& name) const;

    // The path a place template stands for, before any "*" is expanded; empty when no alternative is usable.
    QString resolve(const QString& placeTemplate) const;
    // The same with what the usable alternative starts from: "~", "/", or the name after "$" ("XDG_DATA_HOME",
    // "PIP_CACHE_DIR", ...); both empty when no alternative is usable.
    struct Place {
        QString path;
        QString base;
    };
    Place resolvePlace(const QString& placeTemplate) const;

private:
    QString base(const QString& name, bool* known) const;

    QString home_;
    QString cacheHome_;
    QString configHome_;
    QString dataHome_;
    QStringList ownFolders_;
    std::map<QString, QString> userDirs_;
    std::map<QString, QString> variables_;
};

}  // namespace tc
