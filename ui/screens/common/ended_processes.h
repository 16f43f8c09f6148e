#pragma once

// Processes this program asked to quit and then saw end. The lists show processes from snapshots taken every few
// seconds; one that has ended is left out at once rather than a pass later.

#include <QDateTime>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace tc {

class QuickWinEngine;

class EndedProcesses {
public:
    void add(qint32 pid, const QDateTime& now) { ended_[pid] = now; }
    // Forgets each pid the snapshots no longer hold (`held` false: a fresh pass has seen it gone), and any older
    // than a minute (its pid may have been taken by another process since).
    void prune(const std::function<bool(qint32)>& held, const QDateTime& now);
    std::set<qint32> pids() const;
    bool contains(const std::optional<qint32>& pid) const { return pid && ended_.count(*pid) > 0; }

private:
    std::map<qint32, QDateTime> ended_;
};

// Waits off the main thread, at most ten seconds, for process `pid` (asked to quit) to end; once it has, runs
// `onEnded` on the main thread if `owner` still lives. Nothing when it keeps running.
void whenProcessEnds(QPointer<QObject> owner, std::shared_ptr<QuickWinEngine> engine, qint32 pid,
                     std::function<void()> onEnded);

}  // namespace tc
