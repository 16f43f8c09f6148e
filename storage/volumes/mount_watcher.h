#pragma once

// Tells when the mount table changes (a volume mounted or unmounted): the kernel marks /proc/self/mountinfo with
// POLLPRI/POLLERR, watched here with an exception-type socket notifier on the main thread.

#include <QObject>
#include <QString>

#include <memory>

class QSocketNotifier;

namespace tc {

class MountWatcher : public QObject {
    Q_OBJECT
public:
    // Opens `path` (default the process's mountinfo) and starts watching. When it cannot be opened nothing is
    // watched and isWatching() is false.
    explicit MountWatcher(const QString& path = QStringLiteral("/proc/self/mountinfo"), QObject* parent = nullptr);
    ~MountWatcher() override;

    bool isWatching() const { return fd_ >= 0; }

signals:
    // Once per change event of the mount table.
    void mountsChanged();

private:
    void onEvent();

    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace tc
