#pragma once

#include <QString>
#include <QTemporaryDir>

#include <functional>

namespace tc::test {

// Runs the Qt event loop until pred() holds or timeoutMs passes. Returns pred()'s last answer.
bool pumpUntil(const std::function<bool()>& pred, int timeoutMs = 5000);

// Runs the event loop for about ms milliseconds (only for draining queued events, never for timing).
void pumpFor(int ms);

// Points HOME and every XDG_* variable at a fresh temporary folder. Called by the test main before the
// application object exists, so no test ever touches the real home.
void isolateHome();

// The temporary home made by isolateHome().
QString testHome();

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
