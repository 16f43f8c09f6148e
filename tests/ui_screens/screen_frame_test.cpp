#include "tests/support/screenshots.h"
#include "tests/support/screen_fakes.h"
#include "ui/screens/common/screen_frame.h"
#include "ui/screens/dashboard/applications_view.h"
#include "ui/screens/dashboard/dashboard_view.h"
#include "ui/screens/dashboard/insights_view.h"

#include "tests/ui_screens/screen_fixture_data.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QThread>

#include <atomic>

#include "ui/design/button.h"
#include "ui/design/primitives.h"
#include "ui/design/quick_wins.h"

#include <gtest/gtest.h>

namespace tc {
namespace {

// A page with a text field above a long keyed list, as a settings or form screen would have.
class FormPage : public ScreenPage {
public:
    explicit FormPage(FixedScreenData& data) : data_(data)
    {
        field = new QLineEdit(content());
        addSection(field);
        auto* list = new QWidget(content());
        auto* column = makeColumn(8);
        list->setLayout(column);
        rows = std::make_unique<KeyedRows<QString, DSText>>(column);
        addSection(list);
        connect(&data_, &ScreenData::changed, this, &ScreenPage::requestRefresh);
        refreshNow();
    }
    QLineEdit* field;
    std::unique_ptr<KeyedRows<QString, DSText>> rows;

protected:
    void refresh() override
    {
        std::vector<QString> keys;
        for (int i = 0; i < 60; ++i) keys.push_back(QStringLiteral("row %1 of %2").arg(i).arg(data_.reports().size()));
        rows->sync(
            keys, [](const QString& k) { return k.section(QLatin1Char(' '), 0, 1); },
            [this](const QString&) { return makeText({}, DSFont::body(), token(&DSColors::textPrimary), content()); },
            [](DSText* t, const QString& k, std::size_t) { t->setText(k); });
    }

private:
    FixedScreenData& data_;
};

TEST(ScreenFrameTest, PublicationsKeepScrollFocusAndTypedText)
{
    FixedScreenData data;
    FormPage page(data);
    page.resize(500, 300);
    page.show();
    page.activateWindow();
    page.field->setFocus();
    page.field->setText(QStringLiteral("half-typed"));
    ASSERT_TRUE(test::pumpUntil([&] { return page.verticalScrollBar()->maximum() > 400; }));
    page.verticalScrollBar()->setValue(400);
    DSText* firstRow = page.rows->widgets().front();

    for (int i = 0; i < 2; ++i) {
        data.setReports(test::problemReports());
        ASSERT_TRUE(test::pumpUntil([&] { return !page.refreshPending(); }));
    }
    EXPECT_EQ(page.verticalScrollBar()->value(), 400);
    EXPECT_EQ(page.field->text(), QStringLiteral("half-typed"));
    EXPECT_TRUE(page.field->hasFocus());
    // The rows were refreshed, not made again.
    EXPECT_EQ(page.rows->widgets().front(), firstRow);
    EXPECT_EQ(firstRow->text(), QStringLiteral("row 0 of 5"));
}

TEST(ScreenFrameTest, KeyedRowsAddMoveAndRemoveOnlyWhatChanged)
{
    QWidget holder;
    auto* column = makeColumn(0);
    holder.setLayout(column);
    KeyedRows<int> rows(column);
    int made = 0;
    const auto sync = [&](std::vector<int> keys) {
        rows.sync(
            keys, [](int k) { return k; },
            [&](int) {
                ++made;
                return new QWidget(&holder);
            },
            [](QWidget* w, int k, std::size_t) { w->setObjectName(QString::number(k)); });
    };
    sync({1, 2, 3});
    QWidget* two = rows.widget(2);
    sync({3, 2, 4});  // 1 goes, 4 comes, 3 and 2 move
    EXPECT_EQ(made, 4);
    EXPECT_EQ(rows.widget(2), two);
    EXPECT_FALSE(rows.widget(1));
    ASSERT_EQ(rows.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(column->itemAt(i)->widget(), rows.widgets()[std::size_t(i)]);
    EXPECT_EQ(column->itemAt(0)->widget()->objectName(), "3");
    EXPECT_EQ(column->itemAt(2)->widget()->objectName(), "4");
}

TEST(ScreenFrameTest, DashboardKeepsItsWidgetsAndScrollThroughPublications)
{
    test::ScreenWorld world;
    world.data.setReports(test::problemReports());
    ComputerDashboardView view(world.environment());
    view.resize(900, 300);
    view.show();
    ASSERT_TRUE(test::pumpUntil([&] { return view.verticalScrollBar()->maximum() > 200; }));
    view.verticalScrollBar()->setValue(200);
    auto* row = view.findChild<ScreenBox*>("moduleRow1");
    ASSERT_TRUE(row);
    row->setFocus();
    const int widgets = int(view.findChildren<QWidget*>().size());

    for (int i = 0; i < 2; ++i) {
        world.data.setReports(test::problemReports());
        ASSERT_TRUE(test::pumpUntil([&] { return !view.refreshPending(); }));
    }
    EXPECT_EQ(view.verticalScrollBar()->value(), 200);
    EXPECT_EQ(view.findChild<ScreenBox*>("moduleRow1"), row);
    EXPECT_TRUE(row->hasFocus());
    EXPECT_EQ(int(view.findChildren<QWidget*>().size()), widgets);
}

// Counts the paints and layout requests of a widget and everything below it.
class RepaintCounter : public QObject {
public:
    explicit RepaintCounter(QWidget* root)
    {
        root->installEventFilter(this);
        for (QWidget* w : root->findChildren<QWidget*>()) w->installEventFilter(this);
    }
    int paints = 0;
    int layouts = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint;
        layouts += event->type() == QEvent::LayoutRequest;
        return false;
    }
};

// Lets every posted event (refreshes, layout requests, update requests and the paints they bring) run.
void settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// The dashboard store publishes every pass; a pass that changes nothing must not lay out or paint the screen
// again (texts, symbols, colours and frames are set only when they differ).
TEST(ScreenFrameTest, ARefreshThatChangesNothingLaysOutAndPaintsNothing)
{
    test::ScreenWorld world;
    world.data.setReports(test::problemReports());
    ComputerDashboardView view(world.environment());
    view.resize(900, 700);
    view.show();
    ASSERT_TRUE(test::pumpUntil([&] { return !view.refreshPending(); }));
    settle();
    RepaintCounter counter(&view);
    const int before = view.refreshCount();
    for (int i = 0; i < 3; ++i) {
        world.data.setReports(test::problemReports());
        ASSERT_TRUE(test::pumpUntil([&] { return !view.refreshPending(); }));
        settle();
    }
    EXPECT_EQ(view.refreshCount(), before + 3);
    EXPECT_EQ(counter.paints, 0);
    EXPECT_EQ(counter.layouts, 0);

    // A real change is drawn.
    auto reports = test::problemReports();
    reports.front().diagnostic.observation = QStringLiteral("Something else entirely");
    world.data.setReports(reports);
    ASSERT_TRUE(test::pumpUntil([&] { return !view.refreshPending(); }));
    settle();
    EXPECT_GT(counter.paints, 0);
}

// A page of wrapping texts is as tall as its sections at its width, not as tall as the texts would be at their
// narrowest: it does not scroll on into blank space below the last section.
TEST(ScreenFrameTest, APageEndsWhereItsLastSectionEnds)
{
    class TextPage : public ScreenPage {
    public:
        TextPage()
        {
            for (int i = 0; i < 6; ++i) {
                auto* text = makeText(QString(QStringLiteral("A sentence of several words that wraps. ")).repeated(12),
                                      DSFont::body(), token(&DSColors::textPrimary), content());
                addSection(text);
                last = text;
            }
        }
        QWidget* last = nullptr;

    protected:
        void refresh() override {}
    };
    TextPage page;
    for (const int width : {600, 900, 1400}) {
        SCOPED_TRACE(width);
        page.resize(width, 300);
        page.show();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        const int end = page.last->geometry().bottom() + 1 + 24;
        EXPECT_LE(page.content()->height(), std::max(end, page.viewport()->height()) + 1);
        EXPECT_GE(page.content()->height(), end);
    }
}

TEST(ScreenFrameTest, HiddenScreenDoesNoWorkAndCatchesUpOnceWhenShown)
{
    test::ScreenWorld world;
    ComputerDashboardView view(world.environment());
    view.resize(900, 900);
    view.show();
    ASSERT_TRUE(test::pumpUntil([&] { return !view.refreshPending(); }));
    const int before = view.refreshCount();

    view.hide();  // as when the window is closed to the tray
    for (int i = 0; i < 3; ++i) world.data.setReports(test::problemReports());
    test::pumpFor(50);
    EXPECT_EQ(view.refreshCount(), before);
    EXPECT_TRUE(view.refreshPending());

    view.show();
    ASSERT_TRUE(test::pumpUntil([&] { return !view.refreshPending(); }));
    test::pumpFor(20);
    EXPECT_EQ(view.refreshCount(), before + 1);
    EXPECT_TRUE(view.findChild<ScreenBox*>("focusCard")->isClickEnabled());
}

// Counts where the process table is read from.
class ThreadRecordingWorkspace final : public Workspace {
public:
    explicit ThreadRecordingWorkspace(const Workspace& inner) : inner_(inner) {}
    std::vector<WorkspaceApplication> runningApplications() const override
    {
        ++calls;
        if (QThread::currentThread() == QCoreApplication::instance()->thread()) ++onUiThread;
        return inner_.runningApplications();
    }
    std::optional<InstalledApplication> applicationForBundleIdentifier(const QString& id) const override
    {
        return inner_.applicationForBundleIdentifier(id);
    }
    mutable std::atomic<int> calls{0};
    mutable std::atomic<int> onUiThread{0};

private:
    const Workspace& inner_;
};

TEST(ApplicationsViewTest, QuickWinsReadTheProcessTableOffTheUiThread)
{
    test::ScreenWorld world;
    world.workspace.setRunningApplications({WorkspaceApplication{101, "Browser", "org.example.Browser", {}}});
    ThreadRecordingWorkspace recording(world.workspace);
    ScreenEnvironment env = world.environment();
    QuickWinServices services = env.quickWins->services();
    services.workspace = &recording;
    env.quickWins = std::make_shared<QuickWinEngine>(services);
    world.data.setSnapshots(test::busySnapshots(world.clock.now()));
    ApplicationsView view(env);
    view.resize(1000, 900);
    view.show();
    ASSERT_TRUE(test::pumpUntil([&] { return !view.quickWinsPending(); }));
    EXPECT_GT(recording.calls.load(), 0);
    EXPECT_EQ(recording.onUiThread.load(), 0);
    EXPECT_FALSE(view.quickWins().empty());
    EXPECT_TRUE(view.findChild<QWidget*>("quickWinRow"));
}

// A new evaluation with other figures shows them in the rows that are there (hover and focus stay).
TEST(ApplicationsViewTest, QuickWinRowsShowNewFiguresInPlace)
{
    test::ScreenWorld world;
    world.workspace.setRunningApplications({WorkspaceApplication{101, "Browser", "org.example.Browser", {}}});
    world.data.setSnapshots(test::busySnapshots(world.clock.now()));
    ApplicationsView view(world.environment());
    view.resize(1000, 900);
    view.show();
    ASSERT_TRUE(test::pumpUntil([&] { return !view.quickWinsPending(); }));
    const QList<DSQuickWinCompact*> before = view.findChildren<DSQuickWinCompact*>("quickWinRow");
    ASSERT_FALSE(before.isEmpty());
    std::map<DSQuickWinCompact*, QString> impacts;
    for (DSQuickWinCompact* row : before) impacts[row] = row->quickWin().impactText;

    dashboard::SnapshotMap heavier = test::busySnapshots(world.clock.now());
    for (auto& p : std::get<MemoryTelemetry>(heavier.at(Domain::memory)).topProcesses)
        if (p.value) *p.value *= 2;
    world.data.setSnapshots(heavier);
    ASSERT_TRUE(test::pumpUntil([&] {
        for (DSQuickWinCompact* row : view.findChildren<DSQuickWinCompact*>("quickWinRow"))
            if (impacts.count(row) && row->quickWin().impactText != impacts[row]) return !view.quickWinsPending();
        return false;
    }));
    for (DSQuickWinCompact* row : view.findChildren<DSQuickWinCompact*>("quickWinRow"))
        EXPECT_TRUE(impacts.count(row)) << row->quickWin().title.toStdString();  // no row was made again
}

TEST(InsightsViewTest, DismissAndRestoreWriteThroughTheWriterInOrder)
{
    test::ScreenWorld world;
    world.data.setReports(test::problemReports());
    InsightsView view(world.environment());
    view.show();
    view.dismissInsight(test::problemReports()[0]);
    // Nothing was written on the UI thread; the write waits in the writer's queue.
    EXPECT_EQ(world.writer.pendingCount(), 1u);
    EXPECT_FALSE(world.defaults->objectValue(kInsightsDismissedKey));
    view.restoreInsight(QStringLiteral("disk"));
    view.dismissInsight(test::problemReports()[0]);
    world.writer.flush();
    // The last state holds.
    EXPECT_EQ(world.defaults->objectValue(kInsightsDismissedKey)->value("disk").toString(), "yellow");
    EXPECT_EQ(readInsightsHistory(*world.defaults).size(), 1u);
}

}  // namespace
}  // namespace tc

namespace tc {
namespace {

// "Open System Monitor" on an insight opens the desktop's system monitor where one is installed, and is not offered
// where none is; an action that only describes what to do stays as text.
TEST(InsightsViewTest, AnOpenActionOpensTheInstalledToolOrIsAbsent)
{
    for (const bool installed : {false, true}) {
        SCOPED_TRACE(installed ? "monitor installed" : "none installed");
        test::ScreenWorld world;
        if (installed) world.desktopTools.installed = {DesktopTool::systemMonitor};
        DomainReport cpu;
        cpu.domain = Domain::cpu;
        cpu.status = DomainStatus::red;
        cpu.diagnostic.observation = QStringLiteral("The processor is busy");
        ActionSuggestion monitor;
        monitor.title = QStringLiteral("Open System Monitor");
        monitor.actionType = ActionType::openSystemPrefs(QStringLiteral("x-apple.systempreferences:com.apple.Activity-Monitor"));
        ActionSuggestion advice;
        advice.title = QStringLiteral("Quit what you do not use");
        advice.actionType = ActionType::informational();
        cpu.actions = {monitor, advice};
        world.data.setReports({cpu});
        InsightsView view(world.environment());
        view.resize(900, 1200);
        view.show();
        ASSERT_TRUE(test::pumpUntil([&] { return !view.refreshPending(); }));
        QStringList texts;
        for (DSText* t : view.findChildren<DSText*>())
            if (t->isVisibleTo(&view)) texts << t->text();
        EXPECT_TRUE(texts.contains(advice.title));
        EXPECT_FALSE(texts.contains(monitor.title));  // never a title that reads as a button but does nothing
        DSButton* open = nullptr;
        for (DSButton* b : view.findChildren<DSButton*>(QStringLiteral("actionOpen")))
            if (b->isVisibleTo(&view)) open = b;
        ASSERT_EQ(open != nullptr, installed);
        if (const QString dir = screenshotFolder(); !dir.isEmpty())
            saveShot(&view, dir, installed ? "i73-insights-open-monitor" : "i73-insights-no-monitor");
        if (!installed) continue;
        EXPECT_EQ(open->title(), monitor.title);
        open->click();
        EXPECT_EQ(world.desktopTools.opened, std::vector{DesktopTool::systemMonitor});
    }
}

}  // namespace
}  // namespace tc
