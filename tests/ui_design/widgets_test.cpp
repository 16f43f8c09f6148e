#include "ui/design/action_hints.h"
#include "ui/design/badge.h"
#include "ui/design/button.h"
#include "ui/design/cards.h"
#include "ui/design/collapsible_section.h"
#include "ui/design/containers.h"
#include "ui/design/preflight_view.h"
#include "ui/design/profile_chip.h"
#include "ui/design/quick_wins.h"
#include "ui/design/receipt_toast.h"
#include "ui/design/reveal.h"
#include "ui/design/safety.h"
#include "ui/design/security_section.h"

#include "core/l10n.h"

#include <QApplication>
#include <QEnterEvent>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QVariantAnimation>

#include <gtest/gtest.h>

namespace tc {
namespace {

class DesignWidgets : public ::testing::Test {
protected:
    void SetUp() override { DSAppearance::shared().setScheme(ColorScheme::light); }
    void TearDown() override { DSAppearance::shared().setScheme(ColorScheme::light); }

    static void hover(QWidget* w, bool in)
    {
        if (in) {
            QEnterEvent e(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
            QApplication::sendEvent(w, &e);
        } else {
            QEvent e(QEvent::Leave);
            QApplication::sendEvent(w, &e);
        }
    }
    static void show(QWidget* w)
    {
        w->resize(w->sizeHint().expandedTo(QSize(420, 10)));
        w->show();
    }
};

DSQuickWin quickWin(DSSafetyTier tier, DSQuickWinCategory cat = DSQuickWinCategory::storage)
{
    DSQuickWin q;
    q.title = QStringLiteral("Clear build caches");
    q.description = QStringLiteral("Remove caches that are rebuilt on the next build.");
    q.category = cat;
    q.safetyTier = tier;
    q.impact.freedBytes = 2'400'000'000;
    q.impactText = QStringLiteral("2.4 GB");
    q.actionLabel = QStringLiteral("Clean");
    return q;
}

TEST_F(DesignWidgets, CompactQuickWinShowsANewStateInPlace)
{
    int exec = 0;
    DSQuickWinCompact row(quickWin(DSSafetyTier::safe), [&] { ++exec; });
    DSQuickWin next = quickWin(DSSafetyTier::dangerous, DSQuickWinCategory::memory);
    next.title = QStringLiteral("Quit Browser");
    next.impactText = QStringLiteral("1.2 GB");
    next.actionLabel = QStringLiteral("Quit");
    row.setQuickWin(next);
    QStringList shown;
    for (DSText* t : row.findChildren<DSText*>()) shown << t->text();
    EXPECT_TRUE(shown.contains("Quit Browser"));
    EXPECT_TRUE(shown.contains("1.2 GB"));
    EXPECT_TRUE(shown.contains("Quit"));
    EXPECT_FALSE(shown.contains("Clear build caches"));
    EXPECT_EQ(row.findChild<DSSafetyBadge*>()->tier(), DSSafetyTier::dangerous);
    EXPECT_EQ(row.findChild<DSSymbol*>()->symbolName(),
              quickWinCategoryInfo(DSQuickWinCategory::memory, DSColors()).symbol);
    EXPECT_EQ(row.accessibleName(), "Quit Browser, 1.2 GB");
    row.actionButton()->click();
    EXPECT_EQ(exec, 1);
}

TEST_F(DesignWidgets, CardWithEmptyContentIsTwicePadding)
{
    DSCard card(nullptr, 16);
    card.resize(card.sizeHint());
    EXPECT_EQ(card.frameRect().size(), QSize(32, 32));
}

TEST_F(DesignWidgets, AppearanceSwitchRecoloursAtOnce)
{
    DSText text(QStringLiteral("Hello"), DSFont::body(), token(&DSColors::textPrimary));
    DSBadge badge(QStringLiteral("Tag"), DSBadgeVariant::defaultVariant);
    EXPECT_EQ(text.color().name(), QStringLiteral("#0d47a1"));
    EXPECT_EQ(badge.style().fill.name(), QStringLiteral("#1565c0"));
    DSAppearance::shared().setScheme(ColorScheme::dark);
    EXPECT_EQ(text.color().name(), QStringLiteral("#e0e3e3"));
    EXPECT_EQ(badge.style().fill.name(), QStringLiteral("#90caf9"));
    EXPECT_EQ(badge.style().text.name(), QStringLiteral("#0d47a1"));
    EXPECT_EQ(badge.accessibleName(), QStringLiteral("Tag"));
}

TEST_F(DesignWidgets, ButtonClicksAndStates)
{
    int presses = 0;
    DSButton button(QStringLiteral("Scan"), QStringLiteral("magnifier.unknown"), DSButtonVariant::outline,
                    DSButtonSize::md, [&] { ++presses; });
    show(&button);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(button.height(), 36);
    button.setLoading(true);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(presses, 1);
    EXPECT_DOUBLE_EQ(button.currentStyle().opacity, 1.0);
    button.setLoading(false);
    button.setDisabledState(true);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(presses, 1);
    hover(&button, true);
    EXPECT_TRUE(button.isHovered());
    EXPECT_EQ(button.currentStyle().fill, DSColors().accent());  // disabled still shows the hover fill
    hover(&button, false);
    EXPECT_FALSE(button.isHovered());

    DSButton iconOnly(QStringLiteral("Settings"), std::nullopt, DSButtonVariant::ghost, DSButtonSize::icon, {});
    EXPECT_EQ(iconOnly.sizeHint(), QSize(16, 36));
    EXPECT_EQ(iconOnly.accessibleName(), QStringLiteral("Settings"));
    DSButton withIcon(QStringLiteral("Settings"), QStringLiteral("gear"), DSButtonVariant::ghost, DSButtonSize::icon,
                      {});
    EXPECT_EQ(withIcon.sizeHint().height(), 36);
    EXPECT_GT(withIcon.sizeHint().width(), 16);
}

TEST_F(DesignWidgets, HintsBar)
{
    DSActionHintsBar empty({});
    EXPECT_TRUE(empty.isHidden());
    EXPECT_EQ(empty.sizeHint(), QSize(0, 0));
    int a = 0, b = 0;
    std::vector<ActionHintItem> items(2);
    items[0].title = QStringLiteral("Open Activity");
    items[0].icon = QStringLiteral("chart.bar");
    items[0].action = [&] { ++a; };
    items[1].title = QStringLiteral("Startup items");
    items[1].icon = QStringLiteral("power");
    items[1].subtitle = QStringLiteral("3 enabled");
    items[1].action = [&] { ++b; };
    DSActionHintsBar bar(items);
    show(&bar);
    ASSERT_EQ(bar.chips().size(), 2u);
    EXPECT_EQ(bar.caption()->text(), L10n::string(QStringLiteral("ds.suggestedActions")));
    QTest::mouseClick(bar.chips()[1], Qt::LeftButton);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(bar.chips()[1]->accessibleName(), QStringLiteral("Startup items, 3 enabled"));
    // Hover animates the frame towards the hovered fill.
    hover(bar.chips()[0], true);
    bar.chips()[0]->finishAnimations();
    EXPECT_EQ(bar.chips()[0]->currentFrame()->fill, DSColors().surfaceSecondary());
}

TEST_F(DesignWidgets, PreflightView)
{
    DSActionPreflight pf;
    pf.actionTitle = QStringLiteral("Move caches to Trash");
    pf.description = QStringLiteral("Moves the selected caches to the Trash.");
    pf.safetyTier = DSSafetyTier::safe;
    int confirm = 0, cancel = 0;
    {
        DSPreflightView empty(
            pf, [&] { ++confirm; }, [&] { ++cancel; });
        EXPECT_EQ(empty.countLabel()->text(), QStringLiteral("0"));
        EXPECT_EQ(empty.itemList(), nullptr);
        EXPECT_EQ(empty.warningsBox(), nullptr);
        show(&empty);
        QTest::mouseClick(empty.cancelButton(), Qt::LeftButton);
        EXPECT_EQ(cancel, 1);
        EXPECT_EQ(confirm, 0);
        QTest::mouseClick(empty.proceedButton(), Qt::LeftButton);
        EXPECT_EQ(confirm, 1);
        EXPECT_EQ(cancel, 1);
    }
    for (int i = 0; i < 300; ++i) {
        DSAffectedItem item;
        item.id = QUuid::createUuid();
        item.name = QStringLiteral("cache-%1").arg(i);
        if (i % 2) item.sizeBytes = 1'500'000;
        item.itemType = DSAffectedItemType::cache;
        pf.itemsToProcess.push_back(item);
    }
    pf.warnings = {QStringLiteral("One"), QStringLiteral("Two")};
    DSPreflightView many(pf, {}, {});
    show(&many);
    EXPECT_EQ(many.rowCount(), 300);
    EXPECT_EQ(many.countLabel()->text(), QStringLiteral("300"));
    ASSERT_NE(many.itemList(), nullptr);
    EXPECT_LE(many.itemList()->height(), 200);
    EXPECT_NE(many.warningsBox(), nullptr);
    PreflightItemRow sized(pf.itemsToProcess[1]);
    ASSERT_NE(sized.sizeLabel(), nullptr);
    EXPECT_EQ(sized.sizeLabel()->text(), QStringLiteral("1.5 MB"));
    EXPECT_EQ(PreflightItemRow(pf.itemsToProcess[0]).sizeLabel(), nullptr);
}

TEST_F(DesignWidgets, ReceiptToast)
{
    const QDateTime now = QDateTime(QDate(2025, 1, 31), QTime(12, 0), Qt::UTC);
    auto clock = [now] { return now; };
    DSReceipt r;
    r.actionTitle = QStringLiteral("Cleaned caches");
    r.summaryText = QStringLiteral("No changes");
    r.status = DSReceiptStatus::cancelled;
    r.undoAvailable = true;
    r.undoExpiresAt = now;
    int taps = 0;
    int undos = 0;
    const auto undo = [&] { ++undos; };
    EXPECT_EQ(DSReceiptToast(r, {}, clock, nullptr, undo).undoButton(), nullptr);
    r.undoExpiresAt = now.addSecs(1);
    EXPECT_EQ(DSReceiptToast(r, {}, clock).undoButton(), nullptr);  // nothing to call: no button that does nothing
    DSReceiptToast toast(
        r, [&] { ++taps; }, clock, nullptr, undo);
    show(&toast);
    ASSERT_NE(toast.undoButton(), nullptr);
    EXPECT_EQ(toast.statusSymbol()->color(), DSColors().textSecondary());
    // The Undo button undoes and only that; the rest of the card takes the toast away.
    QTest::mouseClick(toast.undoButton(), Qt::LeftButton);
    EXPECT_EQ(undos, 1);
    EXPECT_EQ(taps, 0);
    toast.setUndoRunning(true);
    QTest::mouseClick(toast.undoButton(), Qt::LeftButton);
    EXPECT_EQ(undos, 1);
    QTest::mouseClick(&toast, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(taps, 1);
    DSReceiptToast silent(r, {}, clock);
    show(&silent);
    QTest::mouseClick(&silent, Qt::LeftButton);  // no closure: nothing happens, nothing breaks
    EXPECT_TRUE(silent.accessibleName().startsWith(QStringLiteral("Cleaned caches, No changes")));
}

TEST_F(DesignWidgets, SafetyBadgeAndLegend)
{
    DSSafetyBadge compact(DSSafetyTier::dangerous, true);
    EXPECT_TRUE(compact.label().isEmpty());
    DSSafetyBadge full(DSSafetyTier::dangerous, false);
    EXPECT_EQ(full.label(), L10n::string(QStringLiteral("safety.manual")));
    EXPECT_LT(compact.sizeHint().width(), full.sizeHint().width());
    DSSafetyLegend legend;
    ASSERT_EQ(legend.badges().size(), 3u);
    EXPECT_EQ(legend.badges()[0]->tier(), DSSafetyTier::safe);
    EXPECT_EQ(legend.badges()[2]->tier(), DSSafetyTier::dangerous);
}

TEST_F(DesignWidgets, QuickWinCardsRouteTaps)
{
    int exec = 0, pre = 0;
    DSQuickWinCard review(
        quickWin(DSSafetyTier::review), [&] { ++exec; }, [&] { ++pre; });
    show(&review);
    EXPECT_TRUE(review.showsChevron());
    EXPECT_NE(review.savingsLabel(), nullptr);
    QTest::mouseClick(review.actionButton(), Qt::LeftButton);
    EXPECT_EQ(pre, 1);
    EXPECT_EQ(exec, 0);
    DSQuickWinCard reviewNoPreflight(quickWin(DSSafetyTier::review), [&] { ++exec; });
    reviewNoPreflight.actionButton()->click();
    EXPECT_EQ(exec, 0);
    DSQuickWinCard dangerous(
        quickWin(DSSafetyTier::dangerous), [&] { ++exec; }, [&] { ++pre; });
    EXPECT_FALSE(dangerous.showsChevron());
    dangerous.actionButton()->click();
    EXPECT_EQ(exec, 1);
    DSQuickWinCompact compact(quickWin(DSSafetyTier::review), [&] { ++exec; });
    compact.actionButton()->click();
    EXPECT_EQ(exec, 2);
    EXPECT_EQ(pre, 1);

    DSRecommendedAction rec(quickWin(DSSafetyTier::review, DSQuickWinCategory::cleanup), [&] { ++exec; });
    rec.click();
    EXPECT_EQ(exec, 2);  // review without a pre-flight closure does nothing
    EXPECT_EQ(rec.headerLabel()->displayedText(), QLocale().toUpper(L10n::string(QStringLiteral("ds.recommended"))));
    DSRecommendedAction recSafe(
        quickWin(DSSafetyTier::safe), [&] { ++exec; }, [&] { ++pre; });
    recSafe.click();
    EXPECT_EQ(exec, 3);
    DSRecommendedActionCompact recCompact(quickWin(DSSafetyTier::review), [&] { ++exec; });
    recCompact.click();
    EXPECT_EQ(exec, 4);
    // Hover of the full recommended card animates to the hovered style; compact rows switch at once.
    hover(&rec, true);
    rec.finishAnimations();
    EXPECT_NEAR(rec.currentFrame()->fill.alphaF(), 0.08, 0.01);
    hover(&compact, true);
    EXPECT_EQ(compact.currentFrame()->fill, DSColors().surfaceSecondary());
}

class FakeChipSource : public DSProfileChipSource {
public:
    QString profileIcon() const override { return QStringLiteral("person.crop.circle"); }
    QString profileDisplayName() const override { return name; }
    std::optional<QString> evaluation(const QString& domain) const override
    {
        ++calls;
        if (domain == QLatin1String("memory")) return QStringLiteral("Memory use is normal for a developer.");
        return std::nullopt;
    }
    void announce() { emit changed(); }
    QString name = QStringLiteral("Developer");
    mutable int calls = 0;
};

TEST_F(DesignWidgets, ProfileChip)
{
    FakeChipSource source;
    DSProfileChip plain(std::nullopt, &source);
    EXPECT_EQ(source.calls, 0);
    EXPECT_FALSE(plain.texts().evaluationLine.has_value());
    EXPECT_TRUE(plain.evaluationLabel()->isHidden());
    EXPECT_EQ(plain.toolTip(), L10n::string(QStringLiteral("profile.evaluatedForHelp")));
    DSProfileChip memory(QStringLiteral("memory"), &source);
    EXPECT_EQ(memory.texts().evaluationLine, QStringLiteral("Memory use is normal for a developer."));
    source.name = QStringLiteral("Writer");
    source.announce();
    EXPECT_TRUE(memory.nameLabel()->text().contains(QStringLiteral("Writer")));
    QSignalSpy spy(&DSNavigation::shared(), &DSNavigation::selectionRequested);
    memory.click();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("profiles"));
}

TEST_F(DesignWidgets, EmptyStateAndTable)
{
    DSEmptyState two(QStringLiteral("app"), QStringLiteral("No applications"));
    EXPECT_EQ(two.messageLabel(), nullptr);
    DSEmptyState three(QStringLiteral("app"), QStringLiteral("No applications"), QStringLiteral("Nothing runs."));
    EXPECT_EQ(three.accessibleName(), QStringLiteral("No applications, Nothing runs."));
    DSTable untitled(new DSEmptyState(QStringLiteral("app"), QStringLiteral("Empty")));
    EXPECT_EQ(untitled.titleLabel(), nullptr);
    DSTable titled(new QWidget(), QStringLiteral("Devices"));
    ASSERT_NE(titled.titleLabel(), nullptr);
    EXPECT_EQ(titled.titleLabel()->text(), QStringLiteral("Devices"));
}

DSSecurityStatus securityStatus()
{
    DSSecurityStatus s;
    auto add = [&](const QString& name, const QString& tech, DSSecurityCategory cat, DSFeatureState state) {
        DSSecurityFeature f;
        f.id = QUuid::createUuid().toString();
        f.humanName = name;
        f.humanDescription = name + QStringLiteral(" description");
        f.technicalName = tech;
        f.category = cat;
        f.icon = QStringLiteral("shield.fill");
        f.state = state;
        s.features.push_back(f);
    };
    add("Malware Protection", "ClamAV", DSSecurityCategory::malwareProtection, DSFeatureState::active);
    add("Disk Encryption", "dm-crypt", DSSecurityCategory::systemProtection, DSFeatureState::unknown);
    add("Network Protection", "Firewall", DSSecurityCategory::systemProtection, DSFeatureState::inactive);
    s.overallStatus = DSSecurityOverall::attention;
    s.summaryText = QStringLiteral("1 security feature needs attention.");
    return s;
}

TEST_F(DesignWidgets, SecuritySectionRowsAndExpansion)
{
    DSSecuritySection section(securityStatus());
    EXPECT_EQ(section.groupTitles(),
              QStringList({QStringLiteral("MALWARE PROTECTION"), QStringLiteral("SYSTEM PROTECTION")}));
    ASSERT_EQ(section.rows().size(), 3);
    EXPECT_EQ(section.rows()[0]->separator(), nullptr);  // only row of its card
    EXPECT_NE(section.rows()[1]->separator(), nullptr);
    EXPECT_EQ(section.rows()[2]->separator(), nullptr);
    EXPECT_EQ(section.headerStyle().title, QStringLiteral("Needs Attention"));

    auto* firewall = section.rows()[2];
    EXPECT_FALSE(firewall->isExpanded());
    firewall->line()->click();
    EXPECT_TRUE(firewall->isExpanded());
    EXPECT_EQ(firewall->chevron()->symbolName(), QStringLiteral("chevron.up"));
    const QList<QWidget*> parts = firewall->expandedParts();
    ASSERT_EQ(parts.size(), 3);
    EXPECT_EQ(parts[1], firewall->issueBox());
    EXPECT_EQ(parts[2], firewall->networkLink());
    // The host firewall's button opens our own Firewall pane.
    ASSERT_NE(firewall->actionButton(), nullptr);
    EXPECT_TRUE(firewall->actionButton()->acceptsClicks());
    QSignalSpy settings(&DSNavigation::shared(), &DSNavigation::settingsRequested);
    firewall->actionButton()->click();
    ASSERT_EQ(settings.count(), 1);
    EXPECT_EQ(settings.at(0).at(0).toString(), QStringLiteral("firewall"));
    QSignalSpy spy(&DSNavigation::shared(), &DSNavigation::selectionRequested);
    firewall->networkLink()->click();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("network"));

    auto* unknown = section.rows()[1];
    EXPECT_EQ(unknown->style().stateLabel, QStringLiteral("Unknown"));
    EXPECT_EQ(unknown->issueBox(), nullptr);

    // A new status with the same ids keeps the expansion; new ids start collapsed.
    section.setStatus(securityStatus());  // new ids
    EXPECT_FALSE(section.rows()[2]->isExpanded());
    const DSSecurityStatus same = securityStatus();
    section.setStatus(same);
    section.rows()[2]->line()->click();
    section.setStatus(same);
    EXPECT_TRUE(section.rows()[2]->isExpanded());
    section.rows()[2]->line()->click();
    EXPECT_FALSE(section.rows()[2]->isExpanded());
    EXPECT_EQ(section.rows()[2]->chevron()->symbolName(), QStringLiteral("chevron.down"));

    DSSecurityStatus nothing;
    nothing.overallStatus = DSSecurityOverall::unknown;
    section.setStatus(nothing);
    EXPECT_TRUE(section.groupTitles().isEmpty());
    EXPECT_EQ(section.headerStyle().title, QStringLiteral("Status Unknown"));
}

TEST_F(DesignWidgets, SignalCardAndStatCard)
{
    int taps = 0;
    DSSignalCard idle(QStringLiteral("cpu"), QStringLiteral("Processor"), QStringLiteral("Busy"),
                      DSSignalStateLevel::busy, QStringLiteral("62%"), QStringLiteral("Several apps are busy."), false);
    show(&idle);
    QTest::mouseClick(&idle, Qt::LeftButton);  // no action: ignored
    hover(&idle, true);
    EXPECT_EQ(idle.style().background, DSColors().surfaceSecondary());
    EXPECT_EQ(idle.badge()->variant(), DSBadgeVariant::warning);
    EXPECT_EQ(idle.descriptionLabel()->maxLines(), 2);
    DSSignalCard tappable(QStringLiteral("memorychip"), QStringLiteral("Memory"), QStringLiteral("Constrained"),
                          DSSignalStateLevel::constrained, QStringLiteral("92%"), QString(), true, [&] { ++taps; });
    show(&tappable);
    QTest::mouseClick(&tappable, Qt::LeftButton);
    EXPECT_EQ(taps, 1);
    hover(&tappable, true);
    EXPECT_DOUBLE_EQ(tappable.style().strokeWidth, 1.5);  // emphasis wins over hover

    DSStatCard both(QStringLiteral("Download"), QStringLiteral("1.2 MB/s"), QStringLiteral("Peak today"),
                    Trend{TrendDirection::up, QStringLiteral("+4%")}, QStringLiteral("arrow.down.circle"),
                    StatusType::success, BaselineIndicator::normal);
    EXPECT_EQ(both.footer(), StatFooter::baseline);
    EXPECT_EQ(both.subtitleLabel(), nullptr);
    EXPECT_TRUE(both.accessibleName().contains(QStringLiteral("Normal for you")));
    DSStatCard sub(QStringLiteral("Upload"), QStringLiteral("0 KB/s"), QStringLiteral("Idle"));
    ASSERT_NE(sub.subtitleLabel(), nullptr);
    EXPECT_EQ(sub.subtitleLabel()->maxLines(), 2);
    EXPECT_EQ(sub.symbol(), nullptr);
}

TEST_F(DesignWidgets, CollapsibleSectionFollowsItsBinding)
{
    DSBoolBinding expanded(false);
    DSCollapsibleSection section(&expanded, QStringLiteral("Top processes"), std::nullopt, QStringLiteral("cpu"),
                                 new QWidget());
    show(&section);
    EXPECT_FALSE(section.isContentShown());
    QTest::mouseClick(section.header(), Qt::LeftButton);
    EXPECT_TRUE(expanded.value());
    EXPECT_TRUE(section.isContentShown());
    section.finishAnimations();
    EXPECT_DOUBLE_EQ(section.chevron()->rotation(), 90);
    expanded.setValue(false);  // from outside
    EXPECT_FALSE(section.isContentShown());
    section.finishAnimations();
    EXPECT_DOUBLE_EQ(section.chevron()->rotation(), 0);
}

// Drives a reveal animation to its middle and end: half-way the content is partly revealed, faded and
// above its final place; at the end it is fully shown, or hidden once closed.
void expectRevealRuns(QVariantAnimation* animation, DSReveal* reveal, int durationMs, bool opening)
{
    ASSERT_EQ(animation->state(), QAbstractAnimation::Running);
    EXPECT_EQ(animation->duration(), durationMs);
    EXPECT_EQ(animation->easingCurve().type(), QEasingCurve::InOutQuad);
    EXPECT_FALSE(reveal->isHidden());
    animation->setCurrentTime(durationMs / 2);
    EXPECT_GT(reveal->progress(), 0.0);
    EXPECT_LT(reveal->progress(), 1.0);
    EXPECT_LT(reveal->contentOpacity(), 1.0);
    EXPECT_LT(reveal->contentOffset(), 0);  // slid up towards the top edge
    const int w = 300;
    EXPECT_LT(reveal->heightForWidth(w), reveal->content()->heightForWidth(w));
    animation->setCurrentTime(durationMs);
    EXPECT_EQ(animation->state(), QAbstractAnimation::Stopped);
    EXPECT_EQ(reveal->isHidden(), !opening);
    EXPECT_DOUBLE_EQ(reveal->progress(), opening ? 1.0 : 0.0);
    if (opening) {
        EXPECT_DOUBLE_EQ(reveal->contentOpacity(), 1.0);
        EXPECT_EQ(reveal->contentOffset(), 0);
    }
}

TEST_F(DesignWidgets, CollapsibleSectionAnimatesItsContentOnAClick)
{
    DSBoolBinding expanded(false);
    auto* content =
        new DSText(QStringLiteral("chrome 12 %, mail 3 %, notes 1 %"), DSFont::body(), token(&DSColors::textPrimary));
    DSCollapsibleSection section(&expanded, QStringLiteral("Top processes"), std::nullopt, std::nullopt, content);
    show(&section);
    QTest::mouseClick(section.header(), Qt::LeftButton);
    EXPECT_TRUE(expanded.value());
    EXPECT_TRUE(section.isContentShown());
    expectRevealRuns(section.contentAnimation(), section.contentReveal(), 250, true);
    EXPECT_TRUE(section.isContentShown());

    QTest::mouseClick(section.header(), Qt::LeftButton);
    EXPECT_FALSE(expanded.value());
    EXPECT_TRUE(section.isContentShown());  // still leaving
    expectRevealRuns(section.contentAnimation(), section.contentReveal(), 250, false);
    EXPECT_FALSE(section.isContentShown());

    // With no duration the click switches at once.
    section.setContentAnimationDuration(0);
    QTest::mouseClick(section.header(), Qt::LeftButton);
    EXPECT_EQ(section.contentAnimation()->state(), QAbstractAnimation::Stopped);
    EXPECT_TRUE(section.isContentShown());
    EXPECT_DOUBLE_EQ(section.contentReveal()->progress(), 1.0);
}

TEST_F(DesignWidgets, SecurityRowAnimatesItsExpandedBlock)
{
    DSSecurityStatus status = securityStatus();
    ExpandableSecurityFeatureRow row(status.features[2], true);  // the firewall: details, issue box, link
    show(&row);
    EXPECT_FALSE(row.isBlockShown());
    row.line()->click();
    EXPECT_TRUE(row.isExpanded());
    EXPECT_EQ(row.chevron()->symbolName(), QStringLiteral("chevron.up"));  // at once
    expectRevealRuns(row.expandAnimation(), row.blockReveal(), 200, true);
    EXPECT_TRUE(row.isBlockShown());

    row.line()->click();
    EXPECT_FALSE(row.isExpanded());
    EXPECT_EQ(row.chevron()->symbolName(), QStringLiteral("chevron.down"));
    EXPECT_TRUE(row.isBlockShown());
    expectRevealRuns(row.expandAnimation(), row.blockReveal(), 200, false);
    EXPECT_FALSE(row.isBlockShown());

    // Reopened and closed before it ends: finishing lands on the last state asked for.
    row.line()->click();
    row.expandAnimation()->setCurrentTime(50);
    row.line()->click();
    row.finishAnimations();
    EXPECT_FALSE(row.isBlockShown());

    // A change in code, or no duration, does not animate.
    row.setExpanded(true);
    EXPECT_EQ(row.expandAnimation()->state(), QAbstractAnimation::Stopped);
    EXPECT_TRUE(row.isBlockShown());
    row.setExpandAnimationDuration(0);
    row.line()->click();
    EXPECT_FALSE(row.isBlockShown());
}

TEST_F(DesignWidgets, TextLineLimits)
{
    DSText two(QString(40, QLatin1Char('w')).replace(QLatin1String("wwww"), QLatin1String("www ")), DSFont::small(),
               token(&DSColors::textTertiary));
    two.setMaxLines(2);
    EXPECT_EQ(two.lineCountForWidth(60), 2);
    two.setMaxLines(0);
    EXPECT_GT(two.lineCountForWidth(60), 2);
    DSText upper(QStringLiteral("Malware Protection"), DSFont::small(), token(&DSColors::textSecondary));
    upper.setUpperCase(true, 0.5);
    EXPECT_EQ(upper.displayedText(), QStringLiteral("MALWARE PROTECTION"));
    EXPECT_EQ(upper.text(), QStringLiteral("Malware Protection"));
}

// A text asks for the room its words take as the lines lay them out: in a joined script (Arabic) that is more than
// the font metrics measure, and a word given only that much broke in two.
TEST_F(DesignWidgets, TextAsksForTheRoomItsWordsTakeLaidOut)
{
    for (const char* words : {"الرفع", "التنزيل", "Upload"}) {
        DSText text(QString::fromUtf8(words), DSFont::caption(), token(&DSColors::textSecondary));
        EXPECT_EQ(text.lineCountForWidth(text.sizeHint().width()), 1) << words;
        EXPECT_EQ(text.lineCountForWidth(text.minimumSizeHint().width()), 1) << words;
    }
}

// A text its line limit cuts short carries the whole text as its tooltip, for as long as it is cut; a tooltip of
// its own stays.
TEST_F(DesignWidgets, TextCutShortCarriesItsWholeTextAsTooltip)
{
    const QString words = QStringLiteral("Temporary data that applications make again when they need it");
    struct Case {
        const char* name;
        int maxLines;
        int width;
        bool cut;
    };
    const Case cases[] = {
        {"one line, narrow", 1, 80, true},
        {"one line, wide", 1, 900, false},
        {"two lines, narrow", 2, 80, true},
        {"two lines, room for both", 2, 260, false},
        {"no limit, narrow", 0, 80, false},
    };
    for (const Case& c : cases) {
        DSText text(words, DSFont::small(), token(&DSColors::textSecondary));
        text.setMaxLines(c.maxLines);
        text.resize(c.width, 40);
        text.show();
        EXPECT_EQ(text.toolTip().toStdString(), (c.cut ? words : QString()).toStdString()) << c.name;
    }
    DSText text(words, DSFont::small(), token(&DSColors::textSecondary));
    text.setMaxLines(1);
    text.resize(80, 20);
    text.show();
    text.resize(900, 20);
    EXPECT_EQ(text.toolTip(), QString()) << "widened: no longer cut";
    text.resize(80, 20);
    text.setText(QStringLiteral("Caches of the package managers of JavaScript development"));
    EXPECT_EQ(text.toolTip(), QStringLiteral("Caches of the package managers of JavaScript development")) << "new text";
    text.setToolTip(QStringLiteral("Own"));
    text.resize(60, 20);
    EXPECT_EQ(text.toolTip(), QStringLiteral("Own"));
}

}  // namespace
}  // namespace tc
