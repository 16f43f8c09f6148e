#include "ui/screens/common/screen_registry.h"
#include "ui/screens/support/report_issue_view.h"

namespace tc {

void registerScreenArea_support(ScreenRegistry& registry)
{
    registry.add<ReportIssueView>(DetailScreen::reportIssue);
}

}  // namespace tc
