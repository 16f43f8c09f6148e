#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <functional>

namespace tc::test {

// Runs the Qt event loop until pred() holds or timeoutMs passes. Returns pred()'s last answer.
bool pumpUntil(const std::function<bool()>& pred, int timeoutMs = 5000);

// Runs the event loop until no work is queued or running on the global pools, at most timeoutMs. A fixture calls it
// before it ends objects a work it started may still read (the program's own such objects live for the whole
// process). Returns whether the pools went idle.
bool waitForGlobalPoolsIdle(int timeoutMs = 5000);

// Runs the event loop for about ms milliseconds (only for draining queued events, never for timing).
void pumpFor(int ms);

// Points HOME and every XDG_* variable at a fresh temporary folder. Called by the test main before the
// application object exists, so no test ever touches the real home.
void isolateHome();

// The temporary home made by isolateHome().
QString testHome();

// Runs work to its end on a thread of its own that has given up the right to read, search and write what its file
// modes forbid (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH), so that a folder with mode 0 is unreadable to it even when
// the tests run as root. Capabilities belong to each thread: the rest of the process keeps them. Returns false
// (without running work) when the thread could not give them up.
bool runWithFileModesEnforced(const std::function<void()>& work);

// Writes content to path, making its folders; a file that cannot be written is left absent.
void put(const QString& path, const QByteArray& content);

// The whole content of path; empty when it cannot be read.
QByteArray slurp(const QString& path);

// A temporary folder removed at the end of the scope.
class TempDir {
public:
    TempDir();
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
};

}  // namespace tc::test
