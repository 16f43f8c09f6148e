#include "ui/screens/common/ended_processes.h"

#include "cleanup/engine/quick_win_engine.h"
#include "platform/main_executor.h"
#include "platform/thread_pool.h"

namespace tc {

void EndedProcesses::prune(const std::function<bool(qint32)>& held, const QDateTime& now)
{
    std::erase_if(ended_, [&](const auto& e) { return !held(e.first) || e.second.secsTo(now) > 60; });
}

std::set<qint32> EndedProcesses::pids() const
{
    std::set<qint32> out;
    for (const auto& e : ended_) out.insert(e.first);
    return out;
}

void whenProcessEnds(QPointer<QObject> owner, std::shared_ptr<QuickWinEngine> engine, qint32 pid,
                     std::function<void()> onEnded)
{
    if (!engine || pid <= 0) return;
    dispatchGlobal(QoS::utility, [owner, engine, pid, onEnded = std::move(onEnded)] {
        if (!engine->waitForAppEnd(pid, 10000)) return;  // still running: the next pass shows what it is
        MainExecutor::post([owner, onEnded] {
            if (owner) onEnded();
        });
    });
}

}  // namespace tc
