// A new user's path through the form with the real sign-in client, backend sign-in and support service against
// the fake support server on 127.0.0.1: a report sent, a second one refused by the cooldown, a 401 with the
// backend configured, and the e-mail fallback when it is not.

#include "ui/screens/support/report_issue_model.h"

#include "core/logger.h"
#include "platform/clock.h"
#include "reporting/auth_client.h"
#include "reporting/backend_auth_manager.h"
#include "reporting/support_email_service.h"
#include "tests/reporting/fake_support_server.h"
#include "tests/support/manual_clock.h"
#include "tests/support/test_support.h"
#include "tests/report_issue/report_issue_fakes.h"

#include <gtest/gtest.h>

namespace tc {
namespace {

// The fakes for bundle, zip and mail, with the real support service behind send().
class WiredServices : public test::FakeReportIssueServices {
public:
    WiredServices(SupportEmailService& email, IdTokenSource& auth) : email_(email), auth_(auth) {}
    void send(const QString& name, const QString& email, const QString& reason, const QString& message,
              const std::optional<QString>& diagnosticInfo, std::function<void(SendEmailResult)> done) override
    {
        email_.send(name, email, reason, message, diagnosticInfo, std::move(done));
    }
    bool isConfigured() const override { return auth_.isConfigured(); }

private:
    SupportEmailService& email_;
    IdTokenSource& auth_;
};

struct Backend {
    explicit Backend(bool c) : configured(c)
    {
        server.script("/auth/anonymous", {{200, R"({"userId":"u1","refreshToken":"r1"})"}});
        server.script("/auth/token", {{200, R"({"idToken":"id1","expiresAt":1735700000})"}});
    }
    bool configured;
    test::FakeSupportServer server;
    SupportSettings settings =
        configured ? SupportSettings{server.url(QStringLiteral("/sendSupportEmail")), server.url(QString()), {}}
                   : SupportSettings{};
    ManualClock clock{QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC)};
    TesmirLogger logger{QString(), clock};
    HttpAuthClient client{settings, nullptr, 2000};
    BackendAuthManager auth{client, clock, logger};
    SupportEmailService email{settings.endpoint, auth, clock, logger, 2000};
    WiredServices services{email, auth};
    ReportIssueController form{services};

    void send()
    {
        form.setUserName(QStringLiteral("Ana"));
        form.setUserEmail(QStringLiteral("ana@gmail.com"));
        form.setDescription(QStringLiteral("The chart stays empty."));
        ASSERT_TRUE(form.pressSend());
        ASSERT_TRUE(test::pumpUntil([&] { return !form.state().isSubmitting; }));
    }
};

TEST(ReportIssueEndToEnd, SentThenRefusedByTheCooldown)
{
    Backend b(true);
    b.server.script("/sendSupportEmail", {{200, R"({"success":true,"emailId":"e1"})"}});
    b.send();
    EXPECT_TRUE(b.form.state().showSuccessAlert);
    EXPECT_FALSE(b.form.state().usedFallback);
    EXPECT_EQ(b.server.count("/sendSupportEmail"), 1u);
    EXPECT_EQ(b.server.requests.back().headers.at("authorization"), "Bearer id1");
    b.form.confirmSuccess();

    b.clock.advance(std::chrono::seconds(10));
    b.send();
    EXPECT_TRUE(b.form.state().showErrorAlert);
    EXPECT_EQ(b.form.state().errorMessage, QStringLiteral("Too many requests. Please wait 290 seconds."));
    EXPECT_EQ(b.server.count("/sendSupportEmail"), 1u);
}

TEST(ReportIssueEndToEnd, A401WithTheBackendConfiguredShowsTheFailureAlert)
{
    Backend b(true);
    b.server.script("/sendSupportEmail", {{401, R"({"success":false})"}});
    b.send();
    EXPECT_TRUE(b.form.state().showErrorAlert);
    EXPECT_EQ(b.form.state().errorMessage, QStringLiteral("Not authenticated. Please try again."));
    EXPECT_TRUE(b.services.opened.empty());
}

TEST(ReportIssueEndToEnd, AnUnconfiguredBackendFallsBackToMailWithoutTraffic)
{
    Backend b(false);
    b.send();
    EXPECT_TRUE(b.server.requests.empty());
    EXPECT_FALSE(b.form.state().showErrorAlert);
    EXPECT_TRUE(b.form.state().usedFallback);
    EXPECT_TRUE(b.form.state().showSuccessAlert);
    ASSERT_EQ(b.services.opened.size(), 1u);
    EXPECT_EQ(b.services.opened[0].scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(b.services.revealed.size(), 1u);
}

}  // namespace
}  // namespace tc
