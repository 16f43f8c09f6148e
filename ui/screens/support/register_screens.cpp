#include "ui/screens/common/screen_registry.h"
#include "ui/screens/support/report_issue_services.h"
#include "ui/screens/support/report_issue_view.h"

namespace tc {

void registerScreenArea_support(ScreenRegistry& registry)
{
    // The form's services are the application's support services (settings, sign-in, support function, bundle,
    // zip, reveal and mail opener), made once on first use.
    registry.add(DetailScreen::reportIssue, [](const ScreenEnvironment& env, QWidget* parent) -> QWidget* {
        return new ReportIssueView(env, &SystemReportIssueServices::shared(), parent);
    });
}

}  // namespace tc
