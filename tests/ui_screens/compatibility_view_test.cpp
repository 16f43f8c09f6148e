#include "ui/screens/compatibility/compatibility_view.h"

#include "compatibility/software_catalog.h"
#include "core/l10n.h"
#include "ui/design/button.h"
#include "ui/design/controls.h"
#include "ui/screens/common/screen_environment.h"
#include "tests/ui_screens/compatibility_fixtures.h"

#include <QComboBox>
#include <QCheckBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QKeyEvent>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace tc {
namespace {

using namespace compat;

class CompatibilityViewTest : public ::testing::Test {
protected:
    test::CompatWorld world;
    std::unique_ptr<CompatibilityView> view;

    void TearDown() override
    {
        view.reset();
        world.dropStore();
    }

    ScreenEnvironment env()
    {
        ScreenEnvironment e;
        e.defaults = &world.defaults;
        e.writes = &world.writer;
        return e;
    }
    CompatibilityView& show()
    {
        view = std::make_unique<CompatibilityView>(env(), world.store.get());
        view->resize(820, 900);
        view->show();
        settle();
        return *view;
    }
    void settle()
    {
        test::pumpUntil([&] { return !view->refreshPending() && VerdictCard::pendingLookUps() == 0; });
        QCoreApplication::processEvents();
    }
    template <class W> W* find(const char* name) const { return view->findChild<W*>(QString::fromLatin1(name)); }
    CheckTab* checkTab() const { return qobject_cast<CheckTab*>(view->tabView()); }
    AIModelsTab* modelsTab() const { return qobject_cast<AIModelsTab*>(view->tabView()); }
    RecentRow* rowFor(const QString& software) const
    {
        for (RecentRow* r : recentRows())
            if (r->card() ? r->card()->verdict().software == software : r->button()->accessibleName() == software)
                return r;
        return nullptr;
    }
    std::vector<RecentRow*> recentRows() const
    {
        std::vector<RecentRow*> rows;
        for (RecentRow* r : view->tabView()->findChildren<RecentRow*>(QStringLiteral("recentRow")))
            if (!r->isHidden()) rows.push_back(r);
        return rows;
    }
};

TEST_F(CompatibilityViewTest, MachineCardExpandsStaysExpandedAcrossTabsAndReprobesWhenShown)
{
    show();
    EXPECT_EQ(find<DSText>("machineSummary")->text(), machineSummary(test::appleProfile()));
    auto* details = find<QWidget>("machineDetails");
    EXPECT_TRUE(details->isHidden());
    find<TextButton>("machineMore")->click();
    EXPECT_FALSE(details->isHidden());
    EXPECT_EQ(find<TextButton>("machineMore")->text(), L10n::string(QStringLiteral("compat.thisMac.less")));
    view->selectTab(Tab::measured);
    view->selectTab(Tab::check);
    EXPECT_TRUE(view->machineExpanded());
    EXPECT_FALSE(details->isHidden());
    // Linux figures: no GPU row, no bandwidth row.
    EXPECT_FALSE(find<QWidget>("compat.mac.gpu")->isHidden());

    // Leaving and coming back probes again (off the UI thread) and shows the fresh profile.
    // (The probe of the first showing lands first: the store drops a probe overtaken by another.)
    ASSERT_TRUE(test::pumpUntil([&] { return world.probes.load() >= 2; }));
    test::pumpFor(50);
    const int before = world.probes.load();
    world.profile = test::linuxProfile();
    view->hide();
    view->show();
    ASSERT_TRUE(test::pumpUntil([&] { return world.store->machine() == test::linuxProfile(); }));
    settle();
    EXPECT_GT(world.probes.load(), before);
    EXPECT_EQ(find<DSText>("machineSummary")->text(), machineSummary(test::linuxProfile()));
    EXPECT_FALSE(find<QWidget>("compat.mac.gpu")->isHidden());  // the graphics devices, by name
    EXPECT_TRUE(find<QWidget>("compat.mac.media")->isHidden());
    EXPECT_TRUE(find<QWidget>("compat.mac.bandwidth")->isHidden());
}

TEST_F(CompatibilityViewTest, CheckTabSearchCatalogueToggleAndClear)
{
    show();
    auto* field = find<QLineEdit>("checkField");
    auto* button = find<DSButton>("checkButton");
    EXPECT_FALSE(find<QWidget>("recentEmpty")->isHidden());
    field->setText(QStringLiteral("   "));
    EXPECT_TRUE(button->isDisabledState());
    test::pressReturn(field);
    EXPECT_TRUE(world.store->recentChecks().empty());

    field->setText(QStringLiteral("  Blender\t"));
    EXPECT_FALSE(button->isDisabledState());
    test::pressReturn(field);
    settle();
    ASSERT_EQ(world.store->recentChecks().size(), 1u);
    EXPECT_EQ(world.store->recentChecks().front().software, QStringLiteral("Blender"));
    EXPECT_TRUE(field->text().isEmpty());
    ASSERT_EQ(recentRows().size(), 1u);
    ASSERT_NE(recentRows().front()->card(), nullptr);
    EXPECT_TRUE(find<QWidget>("recentEmpty")->isHidden());

    // A category, then a catalogue row: the check runs on its name, the category goes back to all, the text stays.
    field->setText(QStringLiteral("half"));
    find<CategoryChip>("chip.games")->click();
    settle();
    EXPECT_TRUE(find<CategoryChip>("chip.games")->isSelected());
    EXPECT_FALSE(find<QWidget>("catalogue")->isHidden());
    const auto games = catalogEntries(SoftwareCategory::games);
    auto rows = find<QWidget>("catalogue")->findChildren<ScreenBox*>(QStringLiteral("catalogueRow"));
    ASSERT_EQ(rows.size(), qsizetype(games.size()));
    rows.front()->click();
    settle();
    EXPECT_EQ(world.store->recentChecks().front().software, games.front().name);
    EXPECT_EQ(field->text(), QStringLiteral("half"));
    EXPECT_TRUE(find<CategoryChip>("chip.all")->isSelected());
    EXPECT_TRUE(find<QWidget>("catalogue")->isHidden());
    ASSERT_EQ(recentRows().size(), 2u);
    RecentRow* game = rowFor(games.front().name);
    RecentRow* blender = rowFor(QStringLiteral("Blender"));
    ASSERT_TRUE(game && blender);
    EXPECT_NE(game->card(), nullptr);                             // the new one is open
    EXPECT_EQ(blender->card(), nullptr);                          // one open card at a time
    EXPECT_EQ(game->parentWidget()->layout()->indexOf(game), 1);  // first below the header

    // Pressing the open row closes it; pressing the other opens that one.
    game->button()->click();
    settle();
    EXPECT_EQ(game->card(), nullptr);
    blender->button()->click();
    settle();
    EXPECT_NE(blender->card(), nullptr);
    game->button()->click();
    settle();
    EXPECT_NE(game->card(), nullptr);
    EXPECT_EQ(blender->card(), nullptr);

    // Clear: list and card go, the empty state shows; the file holds the empty list.
    find<TextButton>("clearRecent")->click();
    settle();
    EXPECT_TRUE(recentRows().empty());
    EXPECT_FALSE(find<QWidget>("recentEmpty")->isHidden());
    view.reset();
    world.dropStore();
    QFile file(world.reportsDir() + QStringLiteral("/compatibility-recent.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QJsonDocument::fromJson(file.readAll()).array().isEmpty());
    world.makeStore();
}

TEST_F(CompatibilityViewTest, ChangingTabsDropsTheCheckTabsState)
{
    show();
    find<QLineEdit>("checkField")->setText(QStringLiteral("Blender"));
    test::pressReturn(find<QLineEdit>("checkField"));
    find<QLineEdit>("checkField")->setText(QStringLiteral("typed"));
    find<CategoryChip>("chip.video")->click();
    settle();
    view->selectTab(Tab::aiModels);
    settle();
    view->selectTab(Tab::check);
    settle();
    EXPECT_TRUE(find<QLineEdit>("checkField")->text().isEmpty());
    EXPECT_FALSE(checkTab()->state().category);
    EXPECT_FALSE(checkTab()->state().expandedID);
    ASSERT_EQ(recentRows().size(), 1u);
    EXPECT_EQ(recentRows().front()->card(), nullptr);
}

TEST_F(CompatibilityViewTest, MeasurementRegionFollowsTheRunningApplicationAndTheStore)
{
    world.defaults.setInt(QStringLiteral("compat.measureDurationSeconds"), 30);
    show();
    find<QLineEdit>("checkField")->setText(QStringLiteral("Blender"));
    test::pressReturn(find<QLineEdit>("checkField"));
    settle();
    VerdictCard* card = recentRows().front()->card();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->measurementState(), MeasurementState::notRunning);

    // The application starts; a publication of the store asks again (off the UI thread). The card stays open.
    world.setRunning({QStringLiteral("Blender")});
    world.store->check(QStringLiteral("Other"));
    settle();
    ASSERT_EQ(rowFor(QStringLiteral("Blender"))->card(), card);
    ASSERT_TRUE(test::pumpUntil([&] { return card->measurementState() == MeasurementState::measureButton; }));
    auto* measure = card->findChild<DSButton*>(QStringLiteral("verdictMeasure"));
    EXPECT_EQ(measure->title(), measureButtonText(30));
    EXPECT_FALSE(measure->isDisabledState());

    measure->click();
    settle();
    EXPECT_TRUE(world.store->isMeasuring());
    EXPECT_EQ(world.store->measuringName(), QStringLiteral("Blender"));
    EXPECT_EQ(card->measurementState(), MeasurementState::measuring);
    ASSERT_TRUE(test::driveClock(world.clock, [&] { return !world.store->isMeasuring(); }));
    settle();
    EXPECT_EQ(card->measurementState(), MeasurementState::measured);
    ASSERT_EQ(world.store->measuredHistory().size(), 1u);
}

TEST_F(CompatibilityViewTest, SourceLinkOnlyForWebAddresses)
{
    show();
    const struct {
        std::optional<QString> url;
        bool link;
    } cases[] = {{QStringLiteral("https://example.org/requirements"), true},
                 {QStringLiteral("javascript:alert(1)"), false},
                 {std::nullopt, false}};
    for (const auto& c : cases) {
        VerdictCard card(world.context());
        RunVerdict v;
        v.id = newVerdictId();
        v.software = QStringLiteral("<b>Bold</b>");
        v.tierRaw = QStringLiteral("green");
        v.source = RequirementProvenance::catalog;
        v.sourceURL = c.url;
        card.fill(v);
        EXPECT_EQ(!card.findChild<QWidget*>(QStringLiteral("verdictSourceLink"))->isHidden(), c.link);
        EXPECT_EQ(!card.findChild<QWidget*>(QStringLiteral("verdictSource"))->isHidden(), !c.link);
        // Stored texts are shown as they stand.
        EXPECT_EQ(card.findChild<DSText*>(QStringLiteral("verdictSoftware"))->text(), QStringLiteral("<b>Bold</b>"));
    }
}

// Requirement and machine labels are shown whole ("System ver…" and "Graphics m…" were cut at a fixed 70).
TEST_F(CompatibilityViewTest, LabelsAreShownWhole)
{
    show();
    VerdictCard card(world.context());
    RunVerdict v;
    v.id = newVerdictId();
    v.software = QStringLiteral("Editor");
    v.tierRaw = QStringLiteral("green");
    v.requirements = std::vector<RequirementCheck>{
        {L10n::string(QStringLiteral("compat.req.macOS")), QStringLiteral("Linux"), QStringLiteral("Debian 12"),
         "green"},
        {L10n::string(QStringLiteral("compat.req.vram")), QStringLiteral("4 GB"), QStringLiteral("8 GB"), "green"},
        {L10n::string(QStringLiteral("compat.req.memory")), QStringLiteral("8 GB"), QStringLiteral("16 GB"), "green"},
    };
    card.fill(v);
    card.resize(520, 600);
    card.show();
    QCoreApplication::processEvents();
    const QList<QWidget*> rows = card.findChildren<QWidget*>(QStringLiteral("requirementRow"));
    ASSERT_EQ(rows.size(), 3);
    for (QWidget* row : rows) {
        const auto texts = row->findChildren<DSText*>();
        ASSERT_FALSE(texts.isEmpty());
        DSText* label = texts.front();
        SCOPED_TRACE(label->text().toStdString());
        EXPECT_GE(label->width(), label->sizeHint().width() - 1);
    }

    find<TextButton>("machineMore")->click();
    settle();
    for (QWidget* row : find<QWidget>("machineDetails")->findChildren<QWidget*>()) {
        if (!row->objectName().startsWith(QStringLiteral("compat.mac."))) continue;
        DSText* label = row->findChildren<DSText*>().front();
        SCOPED_TRACE(label->text().toStdString());
        EXPECT_GE(label->width(), label->sizeHint().width() - 1);
    }
}

TEST_F(CompatibilityViewTest, ModelsTabFollowsItsSettingsBothWays)
{
    world.defaults.setInt(QStringLiteral("compat.defaultContext"), 3000);
    show();
    view->selectTab(Tab::aiModels);
    settle();
    AIModelsTab* tab = modelsTab();
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->selectedModel(), QStringLiteral("Llama 3.1 8B"));
    auto* quant = find<DSSegmentedControl>("quantPicker");
    auto* context = find<QComboBox>("contextPicker");
    EXPECT_EQ(quant->currentIndex(), 0);     // no setting: Q4
    EXPECT_EQ(context->currentIndex(), -1);  // 3000 is not offered
    EXPECT_FALSE(find<QWidget>("hubHint")->isHidden());

    // The check uses the stored context, records the verdict and shows it.
    tab->runCheck();
    settle();
    ASSERT_TRUE(tab->lastVerdict());
    EXPECT_EQ(world.store->recentChecks().front().id, tab->lastVerdict()->id);
    EXPECT_EQ(tab->lastVerdict()->software, QStringLiteral("Llama 3.1 8B Q4"));
    EXPECT_FALSE(find<QWidget>("modelVerdict")->isHidden());
    EXPECT_FALSE(find<QWidget>("modelVerdict")->findChild<QWidget*>(QStringLiteral("verdictFit"))->isHidden());

    // A choice here becomes the setting once the writer runs.
    quant->select(4);
    EXPECT_EQ(world.writer.pendingCount(), 1u);
    world.writer.flush();
    EXPECT_EQ(world.defaults.stringValue(QStringLiteral("compat.defaultQuant")), QStringLiteral("FP16"));
    // A change made elsewhere (the settings window) shows here.
    world.defaults.setString(QStringLiteral("compat.defaultQuant"), QStringLiteral("Q6"));
    world.defaults.setInt(QStringLiteral("compat.defaultContext"), 131072);
    settle();
    EXPECT_EQ(quant->currentIndex(), 2);
    EXPECT_EQ(context->currentText(), QStringLiteral("128K"));
    // The verdict stays until the next check.
    EXPECT_FALSE(find<QWidget>("modelVerdict")->isHidden());

    // Custom size: the label reads "8 B", the name the custom template.
    find<QCheckBox>("customToggle")->setChecked(true);
    settle();
    auto* params = find<ParamsSpinBox>("customParams");
    EXPECT_EQ(params->text(), QStringLiteral("8 B"));
    params->setValue(7.5);
    EXPECT_EQ(params->text(), QStringLiteral("7.5 B"));
    params->setValue(0.1);
    EXPECT_EQ(params->value(), 0.5);
    params->setValue(900);
    EXPECT_EQ(params->value(), 700);
    params->setValue(7.5);
    tab->runCheck();
    EXPECT_EQ(tab->lastVerdict()->software,
              L10n::format(QStringLiteral("compat.aiModels.customName"),
                           {L10n::arg(QStringLiteral("7.5")), L10n::arg(QStringLiteral("Q6"))}));
}

TEST_F(CompatibilityViewTest, HubListReplacesPresetsAndAFailureSaysSo)
{
    world.defaults.setBool(QStringLiteral("compat.allowHuggingFace"), true);
    world.hub.body = R"([{"id":"org/Qwen2.5-1.5B-Instruct-GGUF","downloads":10},{"id":"org/Llama-3.1-8B-GGUF"}])";
    show();
    view->selectTab(Tab::aiModels);
    ASSERT_TRUE(test::pumpUntil([&] { return !world.store->hfModels().empty() && !world.store->isLoadingHF(); }));
    settle();
    auto* picker = find<QComboBox>("modelPicker");
    ASSERT_EQ(picker->count(), 2);
    EXPECT_EQ(picker->itemText(0), QStringLiteral("Qwen2.5-1.5B-Instruct-GGUF \u00B7 1B"));
    EXPECT_EQ(modelsTab()->selectedModel(), QStringLiteral("Qwen2.5-1.5B-Instruct-GGUF"));
    EXPECT_TRUE(find<QWidget>("hubHint")->isHidden());
    EXPECT_TRUE(find<QWidget>("hubFailed")->isHidden());
    ASSERT_EQ(world.hub.requests.size(), 1u);  // one load on appearance

    // A search: the text reaches the hub only as an encoded query item.
    world.hub.status = 500;
    find<QLineEdit>("hubField")->setText(QStringLiteral("C++ & co"));
    test::pressReturn(find<QLineEdit>("hubField"));
    EXPECT_TRUE(find<DSButton>("hubButton")->isDisabledState());  // while it loads
    ASSERT_TRUE(test::pumpUntil([&] { return !world.store->isLoadingHF(); }));
    settle();
    ASSERT_EQ(world.hub.requests.size(), 2u);
    const QUrl target(QString::fromLatin1(world.hub.target(1)));
    EXPECT_EQ(QUrlQuery(target).queryItemValue(QStringLiteral("search"), QUrl::FullyDecoded),
              QStringLiteral("C++ & co"));
    EXPECT_EQ(QUrlQuery(target).queryItemValue(QStringLiteral("filter")), QStringLiteral("gguf"));

    // The failed load falls back to the presets with a line that says why.
    EXPECT_FALSE(find<QWidget>("hubFailed")->isHidden());
    EXPECT_EQ(picker->count(), 12);
    EXPECT_EQ(modelsTab()->selectedModel(), QStringLiteral("Llama 3.1 8B"));
}

TEST_F(CompatibilityViewTest, MeasuredTabShowsCardsOrTheEmptyText)
{
    show();
    view->selectTab(Tab::measured);
    settle();
    EXPECT_FALSE(find<QWidget>("measuredEmpty")->isHidden());
    EXPECT_TRUE(find<QWidget>("measuredTabTitle")->isHidden());

    world.setRunning({QStringLiteral("Blender")});
    RunVerdict v = *world.store->check(QStringLiteral("Blender"));
    world.store->measure(v, 3);
    ASSERT_TRUE(test::driveClock(world.clock, [&] { return !world.store->isMeasuring(); }));
    settle();
    EXPECT_TRUE(find<QWidget>("measuredEmpty")->isHidden());
    const auto cards = view->findChildren<MeasuredCard*>(QStringLiteral("measuredCard"));
    ASSERT_EQ(cards.size(), 1);
    EXPECT_EQ(cards.front()->findChild<DSText*>(QStringLiteral("measuredTitle"))->text(),
              L10n::format(QStringLiteral("compat.measured.cardTitle"), {L10n::arg(QStringLiteral("Blender"))}));
}

}  // namespace
}  // namespace tc
