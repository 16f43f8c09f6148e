// The problem-report form on fake services; with TC_SCREENSHOT_DIR set it also renders every state in both
// appearances (run offscreen inside a fresh network namespace).

#include "tests/support/screenshots.h"
#include "ui/screens/support/report_issue_view.h"

#include "core/l10n.h"
#include "tests/report_issue/report_issue_fakes.h"
#include "tests/ui_screens/screen_fixtures.h"
#include "ui/design/controls.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QCoreApplication>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace tc {
namespace {

class ReportIssueViewTest : public ::testing::Test {
protected:
    test::ScreenWorld world;
    test::FakeReportIssueServices services;
    std::unique_ptr<ReportIssueView> view;

    void SetUp() override
    {
        view = std::make_unique<ReportIssueView>(world.environment(), &services);
        view->resize(900, 1600);
        view->show();
        settle();
    }
    void TearDown() override
    {
        view.reset();
        DSAppearance::shared().setScheme(ColorScheme::light);
    }
    void settle()
    {
        test::pumpUntil([&] { return !view->refreshPending(); }, 1000);
    }
    template <class W> W* find(const char* name) const { return view->findChild<W*>(QString::fromLatin1(name)); }
    void fill(const QString& name, const QString& email, const QString& description)
    {
        find<QLineEdit>("nameField")->setText(name);
        find<QLineEdit>("emailField")->setText(email);
        find<QPlainTextEdit>("descriptionEditor")->setPlainText(description);
        settle();
    }
    QString shot(const char* name) const
    {
        const QString dir = qEnvironmentVariable("TC_SCREENSHOT_DIR");
        if (dir.isEmpty()) return {};
        QDir().mkpath(dir);
        const QString suffix =
            DSAppearance::shared().scheme() == ColorScheme::dark ? QStringLiteral("-dark") : QStringLiteral("-light");
        return QDir(dir).filePath(QStringLiteral("report-") + QString::fromLatin1(name) + suffix +
                                  QStringLiteral(".png"));
    }
    void save(QWidget* widget, const char* name) const
    {
        const QString path = shot(name);
        if (!path.isEmpty() && widget) widget->grab().save(path);
    }
};

TEST_F(ReportIssueViewTest, TypingUpdatesTheStateAndTheHintFollowsEveryEdit)
{
    auto* hint = find<QWidget>("requiredHint");
    ASSERT_TRUE(hint);
    EXPECT_TRUE(hint->isVisible());
    fill(QStringLiteral("Ana"), QStringLiteral("ana@gmail.com"), QStringLiteral("It crashed"));
    EXPECT_EQ(view->controller().state().userName, QStringLiteral("Ana"));
    EXPECT_TRUE(view->controller().state().hasEditedDescription);
    EXPECT_FALSE(hint->isVisible());
    find<QLineEdit>("emailField")->setText(QStringLiteral("alice@debian.org"));  // any provider's address
    settle();
    EXPECT_FALSE(hint->isVisible());
    find<QLineEdit>("emailField")->setText(QStringLiteral("ana@example"));
    settle();
    EXPECT_TRUE(hint->isVisible());
}

// The top of the form says where the report goes before anything is written; with nowhere to send it, it says so
// and what the user can do, and promises no answer.
TEST_F(ReportIssueViewTest, TheTopSaysWhereTheReportGoes)
{
    const struct {
        bool configured;
        QString address;
        const char* says;
        bool warning;
    } cases[] = {
        {true, QStringLiteral("help@support.example"), "support service", false},
        {false, QStringLiteral("help@support.example"), "help@support.example", false},
        {false, QString(), "No support address is set up", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        services.configured = c.configured;
        services.address = c.address;
        ReportIssueView form(world.environment(), &services);
        form.resize(900, 1600);
        form.show();
        ASSERT_TRUE(test::pumpUntil([&] { return !form.refreshPending(); }, 1000));
        auto* where = form.findChild<DSText*>(QStringLiteral("reportDestination"));
        ASSERT_TRUE(where && where->isVisibleTo(&form));
        EXPECT_TRUE(where->text().contains(QString::fromLatin1(c.says))) << where->text().toStdString();
        // Above the form: nothing has to be written before it is seen.
        EXPECT_LT(where->mapTo(&form, QPoint()).y(),
                  form.findChild<QWidget*>(QStringLiteral("formCard"))->mapTo(&form, QPoint()).y());
        if (c.warning) {
            EXPECT_TRUE(where->text().contains(QStringLiteral("support.fallbackAddress")));
            EXPECT_TRUE(where->text().contains(QStringLiteral("copy")));
        }
        EXPECT_EQ(form.findChild<QWidget*>(QStringLiteral("helpCard"))->isVisibleTo(&form), !c.warning);
        if (const QString dir = screenshotFolder(); !dir.isEmpty())
            saveShot(&form, dir, c.warning ? "i73-report-no-address" : c.configured ? "i73-report-service" : "i73-report-mail");
    }
}

TEST_F(ReportIssueViewTest, CategoriesShowTheirDetailFieldsAndTheBadgeFollowsTheSwitch)
{
    struct Case {
        const char* tile;
        bool steps, expected, useCase, tried, badge;
    } cases[] = {
        {"category_feature", false, false, true, false, false},
        {"category_question", false, false, false, true, false},
        {"category_other", false, false, false, false, false},
        {"category_bug", true, true, false, false, true},
    };
    find<QPlainTextEdit>("stepsEditor")->setPlainText(QStringLiteral("1. open"));
    settle();
    for (const Case& c : cases) {
        find<ScreenBox>(c.tile)->click();
        settle();
        EXPECT_EQ(find<QWidget>("stepsEditor")->isVisibleTo(view.get()), c.steps) << c.tile;
        EXPECT_EQ(find<QWidget>("expectedEditor")->isVisibleTo(view.get()), c.expected) << c.tile;
        EXPECT_EQ(find<QWidget>("useCaseEditor")->isVisibleTo(view.get()), c.useCase) << c.tile;
        EXPECT_EQ(find<QWidget>("whatYouTriedEditor")->isVisibleTo(view.get()), c.tried) << c.tile;
        EXPECT_EQ(find<QWidget>("recommendedBadge")->isVisibleTo(view.get()), c.badge) << c.tile;
    }
    EXPECT_TRUE(find<QPlainTextEdit>("stepsEditor")->toPlainText().isEmpty());
    find<DSSwitch>("attachDiagnosticSwitch")->toggle();
    settle();
    EXPECT_FALSE(view->controller().state().attachDiagnostic);
    EXPECT_FALSE(find<QWidget>("diagnosticPanel")->isVisibleTo(view.get()));
    EXPECT_FALSE(find<QWidget>("recommendedBadge")->isVisibleTo(view.get()));
}

TEST_F(ReportIssueViewTest, SendShowsTheSpinnerThenTheSuccessAlertWhoseOkResetsTheForm)
{
    services.holdSends = true;
    fill(QStringLiteral("Ana"), QStringLiteral(" ana@gmail.com"), QStringLiteral("It crashed"));
    find<ScreenBox>("sendButton")->click();
    settle();
    EXPECT_TRUE(view->controller().state().isSubmitting);
    EXPECT_FALSE(find<ScreenBox>("sendButton")->isClickEnabled());
    save(view.get(), "sending");
    services.pendingSend(SendEmailResult(SendEmailResponse{true, {}, {}, {}, {}}));
    settle();
    ASSERT_TRUE(view->successAlert());
    EXPECT_TRUE(view->successAlert()->informativeText().contains(QStringLiteral(" ana@gmail.com")));
    save(view->successAlert(), "success-alert");
    view->successAlert()->buttons().front()->click();
    settle();
    EXPECT_TRUE(find<QLineEdit>("nameField")->text().isEmpty());
    EXPECT_FALSE(view->controller().state().hasEditedName);  // the reset does not mark the fields again
    EXPECT_TRUE(find<ScreenBox>("sendButton")->isClickEnabled());
}

TEST_F(ReportIssueViewTest, FailureAlertOffersTheMailFallback)
{
    services.result = SendEmailResult(SendEmailError{SendEmailError::Kind::notAuthenticated, {}, 0});
    fill(QStringLiteral("Ana"), QStringLiteral("ana@gmail.com"), QStringLiteral("It crashed"));
    find<ScreenBox>("sendButton")->click();
    settle();
    ASSERT_TRUE(view->errorAlert());
    EXPECT_EQ(view->errorAlert()->informativeText(), QStringLiteral("Not authenticated. Please try again."));
    save(view->errorAlert(), "failure-alert");
    view->errorAlert()->findChild<QPushButton*>(QStringLiteral("useEmailButton"))->click();
    settle();
    test::pumpUntil([&] { return view->successAlert() != nullptr; }, 1000);
    ASSERT_TRUE(view->successAlert());
    EXPECT_EQ(view->successAlert()->informativeText(), L10n::string(QStringLiteral("reportIssue.fallbackMessage")));
    // Handed to the mail program is prepared, not sent.
    EXPECT_EQ(view->successAlert()->text(), L10n::string(QStringLiteral("reportIssue.messagePrepared")));
    EXPECT_EQ(services.opened.size(), 1u);
    save(view->successAlert(), "fallback-alert");
}

// No mail program took the report (xdg-open failed): the form says so, keeps every field, and offers the prepared
// text and the address to copy.
TEST_F(ReportIssueViewTest, AReportNoMailProgramTookStaysAndCanBeCopied)
{
    services.configured = false;
    services.openSucceeds = false;
    services.result = SendEmailResult(SendEmailError{SendEmailError::Kind::notAuthenticated, {}, 0});
    fill(QStringLiteral("Ana"), QStringLiteral("alice@debian.org"), QStringLiteral("It crashed"));
    find<ScreenBox>("sendButton")->click();
    settle();
    test::pumpUntil([&] { return view->errorAlert() != nullptr; }, 1000);
    ASSERT_TRUE(view->errorAlert());
    EXPECT_FALSE(view->successAlert());
    EXPECT_EQ(view->errorAlert()->objectName(), QStringLiteral("handoffAlert"));
    EXPECT_TRUE(view->errorAlert()->informativeText().contains(QStringLiteral("help@support.example")));
    save(view->errorAlert(), "handoff-alert");
    view->errorAlert()->findChild<QPushButton*>(QStringLiteral("copyReportTextButton"))->click();
    settle();
    const QString copied = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(copied.startsWith(QStringLiteral("To: help@support.example\n"))) << copied.toStdString();
    EXPECT_TRUE(copied.contains(QStringLiteral("It crashed")));
    EXPECT_EQ(find<QLineEdit>("nameField")->text(), QStringLiteral("Ana"));
    EXPECT_EQ(find<QPlainTextEdit>("descriptionEditor")->toPlainText(), QStringLiteral("It crashed"));
    EXPECT_FALSE(view->controller().state().showErrorAlert);

    // Again, this time for the address.
    find<ScreenBox>("sendButton")->click();
    settle();
    test::pumpUntil([&] { return view->errorAlert() != nullptr; }, 1000);
    ASSERT_TRUE(view->errorAlert());
    view->errorAlert()->findChild<QPushButton*>(QStringLiteral("copyAddressButton"))->click();
    settle();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("help@support.example"));
    EXPECT_EQ(find<QLineEdit>("emailField")->text(), QStringLiteral("alice@debian.org"));
}

TEST_F(ReportIssueViewTest, PreviewSheetShowsLoadingUntilTheBundleArrives)
{
    services.holdBundles = true;
    find<ScreenBox>("previewButton")->click();
    settle();
    ASSERT_TRUE(view->previewSheet());
    EXPECT_EQ(view->previewSheet()->size(), QSize(600, 500));
    EXPECT_EQ(view->previewSheet()->bundleJSON(), L10n::string(QStringLiteral("status.loading")));
    services.releaseBundles();
    EXPECT_TRUE(view->previewSheet()->bundleJSON().contains(QStringLiteral("\"tesmirVersion\": \"1.2\"")));
    save(view->previewSheet(), "preview");
    view->previewSheet()->findChild<ScreenBox*>(QStringLiteral("previewDone"))->click();
    test::pumpUntil([&] { return !view->controller().state().showBundlePreview; }, 1000);
    EXPECT_FALSE(view->controller().state().showBundlePreview);
}

TEST_F(ReportIssueViewTest, Screenshots)
{
    if (qEnvironmentVariable("TC_SCREENSHOT_DIR").isEmpty()) GTEST_SKIP() << "TC_SCREENSHOT_DIR not set";
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        DSAppearance::shared().setScheme(scheme);
        view = std::make_unique<ReportIssueView>(world.environment(), &services);
        view->resize(900, 1900);
        view->show();
        settle();
        test::pumpFor(50);
        save(view.get(), "empty");
        find<ScreenBox>("sendButton")->click();
        settle();
        save(view.get(), "invalid");
        fill(QStringLiteral("Ana"), QStringLiteral("ana@example.org"), QStringLiteral("\n"));
        save(view.get(), "invalid-email");
        fill(QStringLiteral("Ana"), QStringLiteral("ana@gmail.com"), QStringLiteral("The disk chart stays empty."));
        for (const char* tile : {"category_feature", "category_question", "category_other", "category_bug"}) {
            find<ScreenBox>(tile)->click();
            settle();
            save(view.get(), tile);
        }
        find<DSSwitch>("attachDiagnosticSwitch")->toggle();
        settle();
        save(view.get(), "switch-off");
        // The alerts and the sheet in this scheme.
        find<DSSwitch>("attachDiagnosticSwitch")->toggle();
        services.result = SendEmailResult(SendEmailResponse{true, {}, {}, {}, {}});
        find<ScreenBox>("sendButton")->click();
        settle();
        if (view->successAlert()) {
            save(view->successAlert(), "success-alert");
            view->successAlert()->buttons().front()->click();
            settle();
        }
        services.result =
            SendEmailResult(SendEmailError{SendEmailError::Kind::serverError, QStringLiteral("HTTP 500"), 0});
        fill(QStringLiteral("Ana"), QStringLiteral("ana@gmail.com"), QStringLiteral("The disk chart stays empty."));
        find<ScreenBox>("sendButton")->click();
        settle();
        if (view->errorAlert()) {
            save(view->errorAlert(), "failure-alert");
            view->errorAlert()->findChild<QPushButton*>(QStringLiteral("useEmailButton"))->click();
            settle();
            test::pumpUntil([&] { return view->successAlert() != nullptr; }, 1000);
            if (view->successAlert()) {
                save(view->successAlert(), "fallback-alert");
                view->successAlert()->buttons().front()->click();
                settle();
            }
        }
        find<ScreenBox>("previewButton")->click();
        settle();
        if (view->previewSheet()) {
            save(view->previewSheet(), "preview");
            view->previewSheet()->close();
            settle();
        }
    }
}

// The page ends where its last section ends: it never scrolls on into blank space (it scrolled about one and a
// half screens past the form), at the window's smallest and a large size, in both appearances.
TEST_F(ReportIssueViewTest, ThePageEndsWhereItsLastSectionEnds)
{
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        DSAppearance::shared().setScheme(scheme);
        for (const QSize size : {QSize(794, 652), QSize(1370, 952)}) {  // the detail column at 1024x700, 1600x1000
            SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
            view->resize(size);
            settle();
            QCoreApplication::processEvents();
            int bottom = 0;
            for (QWidget* section : view->content()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (section->isVisible()) bottom = std::max(bottom, section->geometry().bottom() + 1);
            const int contentHeight = view->content()->height();
            EXPECT_LE(contentHeight, bottom + 24 + 1)
                << "content " << contentHeight << ", last section ends at " << bottom;
            EXPECT_LE(view->verticalScrollBar()->maximum(), std::max(0, bottom + 24 - view->viewport()->height()) + 1);
        }
    }
}

}  // namespace
}  // namespace tc
