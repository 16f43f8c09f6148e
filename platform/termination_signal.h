#pragma once

// The termination signals as an event of the main loop: systemd stops a service (and a session ends) with
// SIGTERM, a terminal sends SIGINT (Ctrl+C) and SIGHUP (closed), each of which would otherwise end the process
// where it stands, without its quit steps.

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace tc {

// While it exists, a SIGTERM, SIGINT or SIGHUP calls `onTerminate` from the event loop of the thread that made
// it (instead of ending the process). One at a time; the previous dispositions are restored when it is
// destroyed.
class TerminationSignal final : public QObject {
public:
    explicit TerminationSignal(std::function<void()> onTerminate, QObject* parent = nullptr);
    ~TerminationSignal() override;
    TerminationSignal(const TerminationSignal&) = delete;
    TerminationSignal& operator=(const TerminationSignal&) = delete;

    // False when the signals could not be caught (the process then ends on them as before).
    bool isActive() const { return notifier_ != nullptr; }

private:
    std::function<void()> onTerminate_;
    QSocketNotifier* notifier_ = nullptr;
    int fds_[2] = {-1, -1};
    bool installed_ = false;
};

}  // namespace tc
