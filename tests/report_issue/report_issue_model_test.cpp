#include "ui/screens/support/report_issue_model.h"

#include "core/l10n.h"
#include "tests/report_issue/report_issue_fakes.h"

#include <QJsonDocument>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace tc {
namespace {

QString tr(const char* key) { return L10n::string(QString::fromLatin1(key)); }

ReportIssueState edited(const QString& name, const QString& email, const QString& description)
{
    ReportIssueState s;
    s.userName = name;
    s.userEmail = email;
    s.description = description;
    s.hasEditedName = s.hasEditedEmail = s.hasEditedDescription = true;
    return s;
}

TEST(ReportIssueValidation, EmailChecksInOrder)
{
    struct Case {
        QString email;
        const char* error;  // nullptr: none
        bool valid;
    } cases[] = {
        {QString(), "reportIssue.enterEmail", false},
        {QStringLiteral(" \t "), "reportIssue.enterEmail", false},
        {QStringLiteral("ana.gmail.com"), "reportIssue.invalidEmailMissingAt", false},
        {QStringLiteral("ana@"), "reportIssue.invalidEmail", false},
        {QStringLiteral("ana@x@"), "reportIssue.invalidEmail", false},
        // Nothing before the "@" is no address.
        {QStringLiteral("@gmail.com"), "reportIssue.invalidEmail", false},
        {QStringLiteral(" @gmail.com"), "reportIssue.invalidEmail", false},
        {QStringLiteral("ana@gmail.com"), nullptr, true},
        {QStringLiteral("Ana@GMAIL.Com \t"), nullptr, true},
        // Any provider's well-formed address, not only a list of known ones.
        {QStringLiteral("alice@debian.org"), nullptr, true},
        {QStringLiteral("test@example.com"), nullptr, true},
        {QStringLiteral("first.last+tag@mail.example.co.uk"), nullptr, true},
        {QStringLiteral("ana@b\u00FCcher.example"), nullptr, true},  // an international domain name
        {QStringLiteral("o'brien@example.ie"), nullptr, true},
        // A sane syntax still holds.
        {QStringLiteral("a@b@gmail.com"), "reportIssue.invalidEmail", false},
        {QStringLiteral("ana@localhost"), "reportIssue.invalidEmail", false},
        {QStringLiteral("ana@example"), "reportIssue.invalidEmail", false},
        {QStringLiteral("ana@192.168.1.1"), "reportIssue.invalidEmail", false},
        {QStringLiteral("ana@-example.org"), "reportIssue.invalidEmail", false},
        {QStringLiteral("ana@example..org"), "reportIssue.invalidEmail", false},
        {QStringLiteral("an a@example.org"), "reportIssue.invalidEmail", false},
        {QStringLiteral(".ana@example.org"), "reportIssue.invalidEmail", false},
        {QStringLiteral("an..a@example.org"), "reportIssue.invalidEmail", false},
        {QStringLiteral("ana<x>@example.org"), "reportIssue.invalidEmail", false},
        {QStringLiteral("ana@exa_mple.org"), "reportIssue.invalidEmail", false},
        {QString(65, QLatin1Char('a')) + QStringLiteral("@example.org"), "reportIssue.invalidEmail", false},
    };
    for (const Case& c : cases) {
        const ReportIssueState s = edited(QStringLiteral("Ana"), c.email, QStringLiteral("x"));
        const std::optional<QString> error = emailError(s);
        if (c.error)
            EXPECT_EQ(error, tr(c.error)) << c.email.toStdString();
        else
            EXPECT_EQ(error, std::nullopt) << c.email.toStdString();
        EXPECT_EQ(isFormValid(s), c.valid) << c.email.toStdString();
    }
    EXPECT_EQ(emailDomain(QStringLiteral(" A@B@Gmail.COM ")), QStringLiteral("gmail.com"));
    EXPECT_EQ(emailDomain(QStringLiteral("a@")), std::nullopt);
}

TEST(ReportIssueValidation, BlankTextsCountAsEmptyAndMessagesWaitForAnEdit)
{
    struct Case {
        QString name;
        QString description;
        bool nameMissing;
        bool descriptionMissing;
    } cases[] = {
        {QStringLiteral("Ana"), QStringLiteral("Crash"), false, false},
        {QStringLiteral(" \t"), QStringLiteral("Crash"), true, false},
        {QStringLiteral("Ana"), QStringLiteral("   "), false, true},
        // Line breaks alone are no description either.
        {QStringLiteral("Ana"), QStringLiteral("\n\n \r\n"), false, true},
        {QStringLiteral("Ana"), QStringLiteral("\n x \n"), false, false},
    };
    for (const Case& c : cases) {
        ReportIssueState s = edited(c.name, QStringLiteral("ana@gmail.com"), c.description);
        EXPECT_EQ(nameError(s).has_value(), c.nameMissing) << c.name.toStdString();
        EXPECT_EQ(descriptionError(s).has_value(), c.descriptionMissing) << c.description.toStdString();
        EXPECT_EQ(isFormValid(s), !c.nameMissing && !c.descriptionMissing);
        const std::optional<QString> hint = requiredHint(s);
        EXPECT_EQ(hint.has_value(), c.nameMissing || c.descriptionMissing);
        s.hasEditedName = s.hasEditedEmail = s.hasEditedDescription = false;
        EXPECT_FALSE(nameError(s) || emailError(s) || descriptionError(s));
    }
}

TEST(ReportIssueValidation, HintListsTheMissingItemsInOrder)
{
    struct Case {
        QString name, email, description;
        QStringList items;
    } cases[] = {
        {QString(),
         QString(),
         QString(),
         {tr("reportIssue.name"), tr("reportIssue.email"), tr("reportIssue.description")}},
        {QStringLiteral("Ana"), QStringLiteral("ana"), QStringLiteral("x"), {tr("reportIssue.validEmail")}},
        {QStringLiteral("Ana"), QStringLiteral("ana@example"), QStringLiteral("x"), {tr("reportIssue.validEmail")}},
        {QStringLiteral("Ana"),
         QStringLiteral("ana@"),
         QStringLiteral("\n"),
         {tr("reportIssue.validEmail"), tr("reportIssue.description")}},
    };
    for (const Case& c : cases) {
        const auto hint = requiredHint(edited(c.name, c.email, c.description));
        ASSERT_TRUE(hint);
        EXPECT_EQ(*hint, L10n::format(QStringLiteral("reportIssue.required"),
                                      {L10n::arg(c.items.join(QStringLiteral(", ")))}));
    }
    EXPECT_FALSE(requiredHint(edited(QStringLiteral("Ana"), QStringLiteral("ana@gmail.com"), QStringLiteral("x"))));
    EXPECT_FALSE(requiredHint(edited(QStringLiteral("Ana"), QStringLiteral("ana@example.org"), QStringLiteral("x"))));
}

TEST(ReportIssueComposition, ReportTextHoldsOnlyTheSelectedCategorysDetails)
{
    ReportIssueState s;
    s.description = QStringLiteral("  It crashed ");
    s.steps = QString();
    s.expectedBehavior = QString();
    s.useCase = QStringLiteral("use");
    s.whatYouTried = QStringLiteral("tried");
    const QString bug = tr("reportIssue.category.bug");
    EXPECT_EQ(buildReportText(s),
              QStringLiteral("Type: ") + bug +
                  QStringLiteral("\n\nDescription:\n  It crashed \n\nSteps to Reproduce:\nNot provided"));
    s.steps = QStringLiteral(" ");
    s.expectedBehavior = QStringLiteral("No crash");
    EXPECT_EQ(buildReportText(s), QStringLiteral("Type: ") + bug +
                                      QStringLiteral("\n\nDescription:\n  It crashed \n\nSteps to Reproduce:\n \n\n"
                                                     "Expected Behavior:\nNo crash"));
    s.selectedCategory = IssueCategory::feature;
    EXPECT_EQ(buildReportText(s), QStringLiteral("Type: ") + tr("reportIssue.category.feature") +
                                      QStringLiteral("\n\nDescription:\n  It crashed \n\nUse Case:\nuse"));
    s.selectedCategory = IssueCategory::question;
    EXPECT_TRUE(buildReportText(s).endsWith(QStringLiteral("\n\nWhat I've Tried:\ntried")));
    s.selectedCategory = IssueCategory::other;
    EXPECT_EQ(buildReportText(s), QStringLiteral("Type: ") + tr("reportIssue.category.other") +
                                      QStringLiteral("\n\nDescription:\n  It crashed "));
    s.selectedCategory = IssueCategory::bug;
    EXPECT_EQ(reportSubject(s, QStringLiteral("1.2")), QStringLiteral("[") + bug + QStringLiteral("] Tesmir v1.2"));
}

TEST(ReportIssueComposition, FallbackBodyAddsTheSystemLinesAndThePaperclip)
{
    test::FakeReportIssueServices services;
    ReportIssueState s;
    s.selectedCategory = IssueCategory::other;
    s.description = QStringLiteral("Hi");
    const QString base =
        buildReportText(s) + QStringLiteral("\n\n---\nSystem: Debian GNU/Linux 12 (bookworm)\nHardware: ThinkPad X1\n"
                                            "Tesmir: 1.2 (build 42)\nProfile: Developer");
    EXPECT_EQ(fallbackBody(s, services.bundle), base + QStringLiteral("\n\n") + QString::fromUtf8("\xF0\x9F\x93\x8E") +
                                                    QStringLiteral(" Diagnostic bundle attached separately"));
    s.attachDiagnostic = false;
    EXPECT_EQ(fallbackBody(s, services.bundle), base);
}

// ---------------------------------------------------------------------------------------------------------------

class ReportIssueControllerTest : public ::testing::Test {
protected:
    test::FakeReportIssueServices services;
    ReportIssueController controller{services};

    void fillValid()
    {
        controller.setUserName(QStringLiteral(" Ana "));
        controller.setUserEmail(QStringLiteral("Ana@Gmail.com "));
        controller.setDescription(QStringLiteral("It crashed &cc=evil@x.example"));
    }
    QUrlQuery openedQuery() const
    {
        return services.opened.empty() ? QUrlQuery() : QUrlQuery(services.opened.back().query(QUrl::FullyEncoded));
    }
};

TEST_F(ReportIssueControllerTest, SendingAnInvalidFormOnlyMarksTheFields)
{
    EXPECT_FALSE(controller.pressSend());
    const ReportIssueState& s = controller.state();
    EXPECT_TRUE(s.hasEditedName && s.hasEditedEmail && s.hasEditedDescription);
    EXPECT_FALSE(s.isSubmitting);
    EXPECT_EQ(services.bundlesCollected, 0);
    EXPECT_TRUE(services.sent.empty());
}

TEST_F(ReportIssueControllerTest, SubmitsTrimmedContactWithTheSubjectAndBundleAfterCollectingOffTheUIThread)
{
    services.holdBundles = true;
    fillValid();
    ASSERT_TRUE(controller.pressSend());
    EXPECT_TRUE(controller.state().isSubmitting);
    EXPECT_FALSE(controller.pressSend());  // no second submission while one runs
    EXPECT_TRUE(services.sent.empty());    // nothing goes out before the bundle is there
    EXPECT_EQ(services.bundlesCollected, 1);
    services.releaseBundles();
    ASSERT_EQ(services.sent.size(), 1u);
    const auto& sent = services.sent[0];
    EXPECT_EQ(sent.name, QStringLiteral("Ana"));
    EXPECT_EQ(sent.email, QStringLiteral("Ana@Gmail.com"));
    EXPECT_EQ(sent.reason, QStringLiteral("[") + tr("reportIssue.category.bug") + QStringLiteral("] Tesmir v1.2"));
    EXPECT_EQ(sent.message, buildReportText(controller.state()));
    ASSERT_TRUE(sent.diagnosticInfo);
    EXPECT_EQ(QJsonDocument::fromJson(sent.diagnosticInfo->toUtf8())
                  .object()
                  .value(QStringLiteral("tesmirVersion"))
                  .toString(),
              QStringLiteral("1.2"));
    EXPECT_FALSE(controller.state().isSubmitting);
    EXPECT_TRUE(controller.state().showSuccessAlert);
    EXPECT_FALSE(controller.state().usedFallback);
    EXPECT_EQ(controller.state().userName, QStringLiteral(" Ana "));  // kept until the alert is confirmed

    controller.confirmSuccess();
    const ReportIssueState& s = controller.state();
    EXPECT_FALSE(s.showSuccessAlert);
    EXPECT_TRUE(s.userName.isEmpty() && s.userEmail.isEmpty() && s.description.isEmpty());
    EXPECT_FALSE(s.hasEditedName || s.hasEditedEmail || s.hasEditedDescription);
    EXPECT_TRUE(s.attachDiagnostic);
    EXPECT_EQ(s.selectedCategory, IssueCategory::bug);
}

TEST_F(ReportIssueControllerTest, WithoutDiagnosticsTheBundleIsStillCollectedForTheSubject)
{
    fillValid();
    controller.setAttachDiagnostic(false);
    ASSERT_TRUE(controller.pressSend());
    ASSERT_EQ(services.sent.size(), 1u);
    EXPECT_FALSE(services.sent[0].diagnosticInfo);
    EXPECT_TRUE(services.sent[0].reason.endsWith(QStringLiteral("v1.2")));
    EXPECT_EQ(services.bundlesCollected, 1);
}

TEST_F(ReportIssueControllerTest, FailuresShowTheAlertOrFallBackToMail)
{
    using K = SendEmailError::Kind;
    struct Case {
        SendEmailError error;
        bool configured;
        bool fallback;
    } cases[] = {
        {{K::notAuthenticated, {}, 0}, false, true},
        {{K::notAuthenticated, {}, 0}, true, false},
        {{K::rateLimited, {}, 0}, false, false},
        {{K::serverError, QStringLiteral("Mailbox full"), 0}, true, false},
        {{K::networkError, QStringLiteral("Connection refused"), 0}, false, false},
    };
    for (const Case& c : cases) {
        test::FakeReportIssueServices fakes;
        fakes.configured = c.configured;
        fakes.result = SendEmailResult(c.error);
        ReportIssueController form(fakes);
        form.setUserName(QStringLiteral("Ana"));
        form.setUserEmail(QStringLiteral("ana@gmail.com"));
        form.setDescription(QStringLiteral("x"));
        ASSERT_TRUE(form.pressSend());
        const ReportIssueState& s = form.state();
        SCOPED_TRACE(c.error.description().toStdString());
        EXPECT_FALSE(s.isSubmitting);
        EXPECT_EQ(s.usedFallback, c.fallback);
        EXPECT_EQ(s.showSuccessAlert, c.fallback);
        EXPECT_EQ(s.showErrorAlert, !c.fallback);
        EXPECT_EQ(fakes.opened.size(), c.fallback ? 1u : 0u);
        if (!c.fallback) {
            EXPECT_EQ(s.errorMessage, c.error.description());
        }
        // The fallback reuses the bundle of the submission.
        EXPECT_EQ(fakes.bundlesCollected, 1);
    }
}

TEST_F(ReportIssueControllerTest, FallbackMailKeepsUserTextInsideTheBodyAndRevealsTheZip)
{
    fillValid();
    controller.openEmailFallback(nullptr);
    EXPECT_EQ(services.bundlesCollected, 1);
    ASSERT_EQ(services.opened.size(), 1u);
    const QUrl url = services.opened[0];
    EXPECT_EQ(url.scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(url.path(), QStringLiteral("help@support.example"));
    const QUrlQuery query = openedQuery();
    EXPECT_EQ(query.queryItems().size(), 2);
    EXPECT_FALSE(query.hasQueryItem(QStringLiteral("cc")));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded)
                  .replace(QStringLiteral("\r\n"), QStringLiteral("\n")),
              fallbackBody(controller.state(), services.bundle));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
              reportSubject(controller.state(), QStringLiteral("1.2")));
    EXPECT_EQ(services.zipped, std::vector<QString>{QStringLiteral("1.2")});
    EXPECT_EQ(services.revealed, std::vector<QString>{*services.zipPath});
    EXPECT_TRUE(controller.state().usedFallback);
    EXPECT_TRUE(controller.state().showSuccessAlert);

    // Without diagnostics: no zip, no reveal; no zip made: no reveal either.
    test::FakeReportIssueServices other;
    other.zipPath.reset();
    ReportIssueController form(other);
    form.openEmailFallback(nullptr);
    EXPECT_EQ(other.zipped.size(), 1u);
    EXPECT_TRUE(other.revealed.empty());
    form.setAttachDiagnostic(false);
    form.confirmSuccess();
    form.setAttachDiagnostic(false);
    form.openEmailFallback(nullptr);
    EXPECT_EQ(other.zipped.size(), 1u);
    EXPECT_EQ(other.opened.size(), 2u);
}

TEST_F(ReportIssueControllerTest, AMailProgramThatCannotBeOpenedIsAFailureNotASuccess)
{
    services.openSucceeds = false;
    fillValid();
    controller.openEmailFallback(nullptr);
    const ReportIssueState& s = controller.state();
    EXPECT_FALSE(s.usedFallback);
    EXPECT_FALSE(s.showSuccessAlert);
    EXPECT_TRUE(s.showErrorAlert);
    EXPECT_TRUE(s.errorMessage.startsWith(tr("reportIssue.mailOpenFailed"))) << s.errorMessage.toStdString();
    EXPECT_TRUE(s.errorMessage.contains(QStringLiteral("status 3")));
    // The form keeps what the user wrote, and the prepared message and the address are there to copy.
    EXPECT_TRUE(s.mailHandoffFailed);
    EXPECT_FALSE(s.userName.isEmpty());
    EXPECT_FALSE(s.description.isEmpty());
    EXPECT_EQ(s.handoffAddress, QStringLiteral("help@support.example"));
    EXPECT_TRUE(s.handoffText.startsWith(QStringLiteral("To: help@support.example\nSubject: ")));
    EXPECT_TRUE(s.handoffText.contains(s.description));
    controller.dismissError();
    EXPECT_FALSE(controller.state().mailHandoffFailed);
    EXPECT_FALSE(controller.state().description.isEmpty());
}

TEST_F(ReportIssueControllerTest, UseEmailInsteadCollectsAFreshBundle)
{
    services.result = SendEmailResult(SendEmailError{SendEmailError::Kind::serverError, QStringLiteral("down"), 0});
    fillValid();
    ASSERT_TRUE(controller.pressSend());
    ASSERT_TRUE(controller.state().showErrorAlert);
    services.bundle.tesmirVersion = QStringLiteral("1.3");
    controller.useEmailInstead();
    EXPECT_FALSE(controller.state().showErrorAlert);
    EXPECT_EQ(services.bundlesCollected, 2);
    EXPECT_TRUE(
        openedQuery().queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded).endsWith(QStringLiteral("v1.3")));
    EXPECT_TRUE(controller.state().usedFallback);

    // No support address set up: no mail without a recipient is handed over; the text is offered instead.
    controller.confirmSuccess();
    fillValid();
    services.address.clear();
    const std::size_t opened = services.opened.size();
    controller.openEmailFallback(nullptr);
    EXPECT_EQ(services.opened.size(), opened);
    EXPECT_TRUE(controller.state().showErrorAlert);
    EXPECT_TRUE(controller.state().mailHandoffFailed);
    EXPECT_EQ(controller.state().errorMessage, tr("reportIssue.noSupportAddress"));
    EXPECT_TRUE(controller.state().handoffAddress.isEmpty());
    EXPECT_TRUE(controller.state().handoffText.startsWith(QStringLiteral("Subject: ")));
    EXPECT_FALSE(controller.state().userName.isEmpty());
}

TEST_F(ReportIssueControllerTest, ChoosingACategoryEmptiesEveryDetailText)
{
    controller.setSteps(QStringLiteral("1. open"));
    controller.setExpectedBehavior(QStringLiteral("works"));
    controller.setUseCase(QStringLiteral("u"));
    controller.setWhatYouTried(QStringLiteral("t"));
    controller.setDescription(QStringLiteral("kept"));
    controller.selectCategory(IssueCategory::bug);  // the selected one, again
    const ReportIssueState& s = controller.state();
    EXPECT_TRUE(s.steps.isEmpty() && s.expectedBehavior.isEmpty() && s.useCase.isEmpty() && s.whatYouTried.isEmpty());
    EXPECT_EQ(s.description, QStringLiteral("kept"));
    controller.selectCategory(IssueCategory::question);
    EXPECT_EQ(controller.state().selectedCategory, IssueCategory::question);
    EXPECT_EQ(issueCategoryDescriptionTitle(IssueCategory::question), tr("reportIssue.needHelpWith"));
}

}  // namespace
}  // namespace tc
