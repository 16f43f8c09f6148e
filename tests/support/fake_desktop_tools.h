#pragma once

#include "telemetry/workspace/desktop_tools.h"

#include <set>
#include <vector>

namespace tc::test {

// The desktop's tools as a test sets them: the installed ones answer, opening one is only recorded.
class FakeDesktopTools final : public DesktopTools {
public:
    std::set<DesktopTool> installed;
    mutable std::vector<DesktopTool> opened;

    bool isAvailable(DesktopTool tool) const override { return installed.count(tool) > 0; }
    bool open(DesktopTool tool) const override
    {
        if (!installed.count(tool)) return false;
        opened.push_back(tool);
        return true;
    }
};

}  // namespace tc::test
