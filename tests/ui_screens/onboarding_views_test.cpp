#include "ui/screens/onboarding/how_it_works_blocks.h"
#include "ui/screens/onboarding/how_it_works_model.h"
#include "ui/screens/onboarding/how_it_works_view.h"
#include "ui/screens/onboarding/onboarding_cards.h"
#include "ui/screens/onboarding/onboarding_view.h"
#include "ui/design/style/contrast.h"

#include "ui/design/primitives.h"
#include "ui/design/security_section.h"

#include "tests/ui_screens/screen_fixtures.h"

#include <QAbstractAnimation>

#include <gtest/gtest.h>

#include <atomic>

namespace tc {
namespace {

using namespace onboarding;
using std::chrono::milliseconds;

// An opener that knows no settings page and counts the requests.
class CountingOpener : public DSUrlOpening {
public:
    std::optional<QString> unavailableReason(const std::optional<QString>&) const override { return reason; }
    void open(const QString& address) override { opened.push_back(address); }
    std::optional<QString> reason;
    std::vector<QString> opened;
};

struct OnboardingFixture : ::testing::Test {
    test::ScreenWorld world;
    CountingOpener opener;
    int finished = 0;

    std::unique_ptr<OnboardingView> make(MachineSnapshot snapshot = {5, 42'500'000'000, std::nullopt})
    {
        ScreenEnvironment env = world.environment();
        env.urlOpener = &opener;
        auto view = std::make_unique<OnboardingView>(env, [this] { ++finished; });
        view->setSnapshotReader([snapshot] { return snapshot; });
        view->resize(1100, 800);
        return view;
    }
};

TEST_F(OnboardingFixture, SnapshotArrivesOffTheUiThreadAndTheTimetableRevealsStep1)
{
    auto view = make();
    view->show();
    EXPECT_TRUE(view->state().showHeader);
    EXPECT_FALSE(view->card(0)->isAnimated());
    ASSERT_TRUE(test::pumpUntil([&] { return view->state().snapshotApps == 5; }));
    EXPECT_EQ(view->state().snapshotFreeGB, 42);
    EXPECT_TRUE(view->snapshotLine()->isVisible());
    EXPECT_EQ(view->snapshotLine()->text(), QStringLiteral("5 apps running · 42 GB free"));

    // A hidden card already takes its full place: revealing it moves nothing.
    const QRect before = view->card(1)->geometry();
    EXPECT_DOUBLE_EQ(view->card(1)->currentOpacity(), 0);
    EXPECT_DOUBLE_EQ(view->card(1)->currentOffset(), 10);
    world.clock.advance(milliseconds(600));
    view->finishAnimations();
    EXPECT_TRUE(view->card(3)->isAnimated());
    EXPECT_EQ(view->card(1)->geometry(), before);
    EXPECT_DOUBLE_EQ(view->card(1)->currentOffset(), 0);
    EXPECT_DOUBLE_EQ(view->card(0)->currentOffset(), 0);
    EXPECT_DOUBLE_EQ(view->continueButton()->revealProgress(), 0);
    world.clock.advance(milliseconds(1100));
    EXPECT_TRUE(view->continueButton()->isBreathing());

    // The first hover ends the breathing for good.
    view->continueButton()->setHovered(true);
    view->continueButton()->finishAnimations();
    EXPECT_FALSE(view->continueButton()->isBreathing());
    EXPECT_DOUBLE_EQ(view->continueButton()->currentScale(), 1.03);
    view->continueButton()->setHovered(false);
    view->continueButton()->finishAnimations();
    EXPECT_DOUBLE_EQ(view->continueButton()->currentScale(), 1.0);
    EXPECT_FALSE(view->state().ctaBreathing);
}

// The cards' white title and subtitle read (4.5:1) on every colour of their gradients, over either appearance's
// background.
TEST(OnboardingCardsTest, WhiteTextReadsOnEveryCard)
{
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        const QColor page = DSColors(scheme).background();
        for (const onboarding::GuideCard& c : onboarding::guideCards()) {
            const onboarding::GradientCardMetrics& m =
                c.hero ? onboarding::heroCardMetrics() : onboarding::secondaryCardMetrics();
            const onboarding::GradientCardContent content{{}, {}, {}, c.gradientStart, c.gradientEnd};
            EXPECT_GE(onboarding::worstTextContrast(content, m, page), kTextContrast)
                << c.objectName << (scheme == ColorScheme::dark ? " dark" : " light");
        }
    }
}

// The guide left open draws the eye for a few seconds, then comes to rest: no animation of it runs forever (the
// continue button's breathing kept the guide repainting, at about 13 % of a core, for as long as it was open).
TEST_F(OnboardingFixture, TheGuideComesToRestAfterItsTimetable)
{
    auto view = make();
    view->show();
    ASSERT_TRUE(test::pumpUntil([&] { return view->state().snapshotApps == 5; }));
    world.clock.advance(milliseconds(1700));
    ASSERT_TRUE(view->continueButton()->isBreathing());

    for (QAbstractAnimation* animation : view->findChildren<QAbstractAnimation*>()) {
        EXPECT_GE(animation->totalDuration(), 0) << "an endless animation: " << animation->metaObject()->className();
        if (animation->state() == QAbstractAnimation::Running && animation->totalDuration() >= 0)
            animation->setCurrentTime(animation->totalDuration());
    }
    test::pumpUntil([&] { return !view->continueButton()->isBreathing(); }, 1000);
    EXPECT_FALSE(view->continueButton()->isBreathing());
    EXPECT_DOUBLE_EQ(view->continueButton()->currentScale(), 1.0);
    for (QAbstractAnimation* animation : view->findChildren<QAbstractAnimation*>())
        EXPECT_NE(animation->state(), QAbstractAnimation::Running) << animation->metaObject()->className();
}

TEST_F(OnboardingFixture, NoAppsCountedNoSnapshotLine)
{
    auto view = make({0, 10'000'000'000, std::nullopt});
    view->show();
    ASSERT_TRUE(test::pumpUntil([&] { return view->state().snapshotFreeGB == 10; }));
    EXPECT_FALSE(view->snapshotLine()->isVisible());
}

// Where the system has no access gate for files, step 2 says access is granted and its button ends the guide.
TEST_F(OnboardingFixture, WithoutAnAccessGateAccessIsGrantedAndTheGuideMovesOn)
{
    opener.reason = QStringLiteral("This settings page is not available on this system.");
    auto view = make();
    view->show();
    view->continueButton()->click();
    ASSERT_TRUE(view->step2());
    EXPECT_EQ(view->state().currentStep, 1);
    EXPECT_TRUE(view->accessGranted());
    GradientButton* start = view->openSettingsButton();
    EXPECT_FALSE(start->isUnavailable());
    EXPECT_EQ(start->text(), L10n::string(QStringLiteral("onboarding.getStarted")));
    EXPECT_FALSE(view->skipButton()->isVisibleTo(view.get()));
    auto* desc = view->step2Content()->findChild<DSText*>(QStringLiteral("accessDescription"));
    ASSERT_TRUE(desc);
    EXPECT_EQ(desc->text(), L10n::string(QStringLiteral("onboarding.accessGrantedDesc")));
    start->click();
    EXPECT_TRUE(opener.opened.empty());
    EXPECT_EQ(finished, 1);
}

// A home folder that cannot be listed (mode 0311) is not access granted: the step says so, offers to check again,
// and turns to granted once the folder can be read.
TEST_F(OnboardingFixture, AHomeThatCannotBeListedIsNotGranted)
{
    opener.reason = QStringLiteral("This settings page is not available on this system.");
    auto readable = std::make_shared<std::atomic<bool>>(false);
    ScreenEnvironment env = world.environment();
    env.urlOpener = &opener;
    auto view = std::make_unique<OnboardingView>(env, [this] { ++finished; });
    view->setSnapshotReader([readable] {
        MachineSnapshot snapshot{5, 42'500'000'000, std::nullopt};
        snapshot.homeReadable = readable->load();
        return snapshot;
    });
    view->resize(1100, 800);
    view->show();
    ASSERT_TRUE(test::pumpUntil([&] { return view->state().snapshotApps == 5; }));
    view->continueButton()->click();
    ASSERT_TRUE(view->step2());
    EXPECT_FALSE(view->accessGranted());
    EXPECT_EQ(view->openSettingsButton()->text(), L10n::string(QStringLiteral("onboarding.checkAgain")));
    auto* desc = view->step2Content()->findChild<DSText*>(QStringLiteral("accessDescription"));
    ASSERT_TRUE(desc);
    EXPECT_NE(desc->text(), L10n::string(QStringLiteral("onboarding.accessGrantedDesc")));
    EXPECT_TRUE(view->skipButton()->isVisibleTo(view.get()));

    readable->store(true);
    view->openSettingsButton()->click();
    ASSERT_TRUE(test::pumpUntil([&] { return view->accessGranted(); }));
    EXPECT_EQ(view->openSettingsButton()->text(), L10n::string(QStringLiteral("onboarding.getStarted")));
    EXPECT_TRUE(opener.opened.empty());
    EXPECT_EQ(finished, 0);
}

TEST_F(OnboardingFixture, WhereTheSettingsPageExistsItOpensAndTheGuideStays)
{
    auto view = make();
    view->show();
    view->showAccessStep();
    EXPECT_FALSE(view->accessGranted());
    EXPECT_EQ(view->openSettingsButton()->text(), L10n::string(QStringLiteral("onboarding.openSystemSettings")));
    view->openSettingsButton()->click();
    view->openSettingsButton()->click();
    EXPECT_EQ(opener.opened.size(), 2u);
    EXPECT_EQ(finished, 0);
    EXPECT_EQ(view->state().currentStep, 1);
}

// Mend: skipping keeps the first launch's date and records its own time under "onboardingCompletedDate".
TEST_F(OnboardingFixture, SkipEndsTheGuideAndKeepsTheFirstLaunchDate)
{
    const QDateTime firstLaunch(QDate(2024, 12, 1), QTime(9, 30), Qt::UTC);
    world.defaults->setDate(QStringLiteral("firstLaunchDate"), firstLaunch);
    auto view = make();
    view->show();
    view->showAccessStep();
    world.clock.advance(milliseconds(200));
    EXPECT_TRUE(view->state().showStep2);
    auto* skip = qobject_cast<ScreenBox*>(view->skipButton());
    ASSERT_TRUE(skip);
    world.clock.advance(milliseconds(60'000));
    skip->click();
    EXPECT_EQ(finished, 1);
    world.writer.flush();
    EXPECT_EQ(world.defaults->dateValue(QStringLiteral("firstLaunchDate")), firstLaunch);
    EXPECT_EQ(world.defaults->dateValue(QStringLiteral("onboardingCompletedDate")), world.clock.now());

    // Without a recorded first launch, the press records it.
    test::ScreenWorld fresh;
    ScreenEnvironment env = fresh.environment();
    env.urlOpener = &opener;
    OnboardingView second(env, [] {});
    second.completeOnboarding();
    fresh.writer.flush();
    EXPECT_EQ(fresh.defaults->dateValue(QStringLiteral("firstLaunchDate")), fresh.clock.now());
}

struct HowItWorksFixture : ::testing::Test {
    test::ScreenWorld world;

    std::unique_ptr<HowItWorksView> make()
    {
        auto view = std::make_unique<HowItWorksView>(world.environment());
        view->resize(900, 900);
        view->show();
        test::pumpUntil([&] { return !view->refreshPending(); });
        test::pumpFor(30);
        return view;
    }
};

TEST_F(HowItWorksFixture, CollapsedSectionsAreTheirHeaderAndBuildNothing)
{
    auto view = make();
    EXPECT_EQ(view->expandedSection(), QStringLiteral("privacy"));
    for (const char* id : {"metrics", "storage", "network", "thresholds", "profiles"}) {
        SCOPED_TRACE(id);
        howitworks::ExpandableSection* s = view->section(QString::fromLatin1(id));
        ASSERT_TRUE(s);
        EXPECT_FALSE(s->isExpanded());
        EXPECT_EQ(s->builds(), 0);
        EXPECT_EQ(s->content(), nullptr);
        EXPECT_EQ(s->height(), 68);
        EXPECT_EQ(s->chevron()->symbolName(), QStringLiteral("chevron.down"));
    }
    howitworks::ExpandableSection* privacy = view->section(QStringLiteral("privacy"));
    EXPECT_EQ(privacy->builds(), 1);
    EXPECT_EQ(privacy->chevron()->symbolName(), QStringLiteral("chevron.up"));
    EXPECT_GT(privacy->height(), 68);

    // Header taps follow the rule: one open at most; reopening builds again.
    view->section(QStringLiteral("metrics"))->header()->click();
    EXPECT_EQ(view->expandedSection(), QStringLiteral("metrics"));
    EXPECT_FALSE(privacy->isExpanded());
    EXPECT_EQ(privacy->content(), nullptr);
    view->section(QStringLiteral("metrics"))->header()->click();
    EXPECT_EQ(view->expandedSection(), std::nullopt);
    privacy->header()->click();
    EXPECT_EQ(privacy->builds(), 2);
    test::pumpFor(30);
    EXPECT_EQ(view->section(QStringLiteral("metrics"))->height(), 68);
}

TEST_F(HowItWorksFixture, MetricsAndThresholdsFollowTheCurrentProfile)
{
    auto view = make();
    view->toggle(QStringLiteral("metrics"));
    const auto pills = [&] {
        QStringList texts;
        for (DSText* t : view->section(QStringLiteral("metrics"))
                             ->content()
                             ->findChildren<DSText*>(QStringLiteral("thresholdPill")))
            texts << t->text();
        return texts;
    };
    const QString general = howitworks::profilePercentage(world.profiles->currentProfile().normalMemoryUsagePercent);
    EXPECT_EQ(pills(), QStringList({QStringLiteral("Threshold ") + general, QStringLiteral("Threshold ") + general}));
    const UserProfile developer = *UserProfile::builtIn(QString::fromLatin1(UserProfile::developerId));
    world.profiles->selectProfile(developer);
    test::pumpFor(20);
    const QString expected =
        QStringLiteral("Threshold ") + howitworks::profilePercentage(developer.normalMemoryUsagePercent);
    EXPECT_EQ(pills(), QStringList({expected, expected}));

    view->toggle(QStringLiteral("thresholds"));
    auto* pill =
        view->section(QStringLiteral("thresholds"))->content()->findChild<DSText*>(QStringLiteral("profilePillText"));
    ASSERT_TRUE(pill);
    EXPECT_EQ(pill->text(), howitworks::profilePillText(developer.displayName()));
    // The header row and the value rows share the metric column and four equal columns.
    auto rows =
        view->section(QStringLiteral("thresholds"))->content()->findChildren<QWidget*>(QStringLiteral("thresholdRow"));
    ASSERT_EQ(rows.size(), 3);
    test::pumpFor(20);
    auto cells = rows[0]->findChildren<DSText*>();
    ASSERT_EQ(cells.size(), 5);
    EXPECT_EQ(cells[0]->width(), 80);
    for (int i = 2; i < 5; ++i) EXPECT_NEAR(cells[i]->width(), cells[1]->width(), 1);
}

}  // namespace
}  // namespace tc
