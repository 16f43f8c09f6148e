#pragma once

// Lowers the process's descriptor limit for one test so that only about `spare` more descriptors can be opened
// (the limit is the number open now plus `spare`), or to a given total; the old limit comes back when the object
// goes.

#include <filesystem>

#include <sys/resource.h>

namespace tc::test {

class FewDescriptors {
public:
    explicit FewDescriptors(int spare)
    {
        int open = 0;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
            (void)entry;
            ++open;
        }
        apply(open + spare);
    }
    enum Total { total };
    FewDescriptors(Total, int limit) { apply(limit); }
    ~FewDescriptors() { ::setrlimit(RLIMIT_NOFILE, &saved_); }
    FewDescriptors(const FewDescriptors&) = delete;
    FewDescriptors& operator=(const FewDescriptors&) = delete;
    bool applied() const { return applied_; }

private:
    void apply(int limit)
    {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        rlimit low = saved_;
        low.rlim_cur = rlim_t(limit);
        applied_ = low.rlim_cur <= saved_.rlim_cur && ::setrlimit(RLIMIT_NOFILE, &low) == 0;
    }

    rlimit saved_{};
    bool applied_ = false;
};

}  // namespace tc::test
