#pragma once

// Lowers the process's descriptor limit for one test so that only about `spare` more descriptors can be opened
// (the limit is the number open now plus `spare`); the old limit comes back when the object goes.

#include <filesystem>

#include <sys/resource.h>

namespace tc::test {

class FewDescriptors {
public:
    explicit FewDescriptors(int spare) {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        int open = 0;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
            (void)entry;
            ++open;
        }
        rlimit low = saved_;
        low.rlim_cur = rlim_t(open + spare);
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
