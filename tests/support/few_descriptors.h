#pragma once

// Lowers the process's descriptor limit for one test so that only `spare` descriptors are left free above the
// highest one open now; the old limit comes back when the object goes.

#include <algorithm>
#include <filesystem>
#include <string>

#include <sys/resource.h>

namespace tc::test {

class FewDescriptors {
public:
    explicit FewDescriptors(int spare) {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        int highest = 2;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
            highest = std::max(highest, std::stoi(entry.path().filename().string()));
        rlimit low = saved_;
        low.rlim_cur = rlim_t(highest + 1 + spare);
        applied_ = low.rlim_cur <= saved_.rlim_cur && ::setrlimit(RLIMIT_NOFILE, &low) == 0;
    }
    ~FewDescriptors() { ::setrlimit(RLIMIT_NOFILE, &saved_); }
    FewDescriptors(const FewDescriptors&) = delete;
    FewDescriptors& operator=(const FewDescriptors&) = delete;
    bool applied() const { return applied_; }

private:
    rlimit saved_{};
    bool applied_ = false;
};

}  // namespace tc::test
