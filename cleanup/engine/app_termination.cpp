#include "cleanup/engine/app_termination.h"

#include <csignal>
#include <sys/types.h>

namespace tc {

ApplicationTerminating::~ApplicationTerminating() = default;

namespace {

class SystemTerminator final : public ApplicationTerminating {
public:
    bool requestTermination(qint32 pid) override {
        if (pid <= 0) return false;
        return ::kill(pid_t(pid), SIGTERM) == 0;
    }
};

}  // namespace

ApplicationTerminating& systemApplicationTerminator() {
    static SystemTerminator terminator;
    return terminator;
}

}  // namespace tc
