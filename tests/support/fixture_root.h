#pragma once

// A folder of a test's own whose modes do not come from the machine's temporary folder (its mode, owner, mount
// options or file system): for tests that run programs as other users, run programs copied into their folder, or
// judge who may change a path. /tmp may be 0700 (hardened images), TMPDIR a private 0700 folder (libpam-tmpdir),
// either may be a noexec tmpfs: a test that needs others to reach its files, or a program to run from them, makes
// them here.
//
// As root the folder is made below a machine folder that only root may change and everyone may search, on a file
// system that runs programs: every folder from / down to it is root's and writable by root alone, the folder itself
// 0755. Other users reach what the test makes there, and a root-owned file in it is one only root controls. As any
// other user it is made below the test program's own folder (the build tree, which runs programs). Removed, with
// all it holds, at the end of the scope.

#include <QString>

#include <sys/types.h>

namespace tc::test {

class FixtureRoot {
public:
    FixtureRoot();
    ~FixtureRoot();
    FixtureRoot(const FixtureRoot&) = delete;
    FixtureRoot& operator=(const FixtureRoot&) = delete;

    // False, with problem() saying why, when no folder could be made.
    bool ok() const { return !path_.isEmpty(); }
    QString problem() const { return problem_; }
    QString path() const { return path_; }
    QString file(const QString& name) const { return path_ + QLatin1Char('/') + name; }
    // Makes the subfolder `name` with exactly `mode` (whatever the umask), e.g. 01777 for one every user may
    // write. Empty when it could not be made.
    QString folder(const QString& name, mode_t mode) const;

private:
    QString path_;
    QString problem_;
};

}  // namespace tc::test

// Skips the current test, with the reason, when its fixture root could not be made.
#define TC_SKIP_WITHOUT_FIXTURE_ROOT(root)                                                                             \
    do {                                                                                                               \
        if (!(root).ok()) GTEST_SKIP() << "no fixture folder of the test's own: " << (root).problem().toStdString(); \
    } while (false)
