#pragma once

#include "cleanup/engine/app_termination.h"

#include <functional>
#include <mutex>
#include <vector>

namespace tc {

// For tests: records the pids that were signalled (after a passed check) and answers with a set result.
class FakeApplicationTerminator final : public ApplicationTerminating {
public:
    void setAccepts(bool accepts)
    {
        std::lock_guard l(m_);
        accepts_ = accepts;
    }
    bool requestTermination(qint32 pid, const std::function<bool()>& stillSame = {}) override
    {
        if (stillSame && !stillSame()) return false;
        std::lock_guard l(m_);
        pids_.push_back(pid);
        return accepts_;
    }
    // Whether a process asked to end is reported gone by waitForEnd (at once, without waiting).
    void setEnds(bool ends)
    {
        std::lock_guard l(m_);
        ends_ = ends;
    }
    bool waitForEnd(qint32, int) override
    {
        std::lock_guard l(m_);
        return ends_;
    }
    std::vector<qint32> requested() const
    {
        std::lock_guard l(m_);
        return pids_;
    }

private:
    mutable std::mutex m_;
    bool accepts_ = true;
    bool ends_ = false;
    std::vector<qint32> pids_;
};

}  // namespace tc
