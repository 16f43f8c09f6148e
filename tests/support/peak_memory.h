#pragma once

// How much resident memory a piece of work adds at its peak, from the kernel's high-water mark.

#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

namespace tc::test {

// Peak growth of the process's resident memory while `work` runs, in bytes: the high-water mark (VmHWM) is
// reset through /proc/self/clear_refs before and read after. Nothing where the mark cannot be reset (`work`
// runs all the same).
inline std::optional<std::int64_t> peakResidentGrowth(const std::function<void()>& work)
{
    auto status = [](const char* field) -> std::int64_t {
        std::ifstream in("/proc/self/status");
        std::string line;
        while (std::getline(in, line))
            if (line.rfind(field, 0) == 0) return std::stoll(line.substr(std::strlen(field))) * 1024;
        return -1;
    };
    std::ofstream reset("/proc/self/clear_refs");
    reset << "5";
    reset.flush();
    const bool resettable = bool(reset);
    const std::int64_t before = status("VmRSS:");
    work();
    const std::int64_t peak = status("VmHWM:");
    if (!resettable || before < 0 || peak < 0) return std::nullopt;
    return peak - before;
}

}  // namespace tc::test
