#include "ui/screens/compatibility/compatibility_view.h"
#include "ui/screens/common/screen_shorthands.h"

#include "compatibility/compatibility_store.h"
#include "core/l10n.h"
#include "ui/design/controls.h"
#include "ui/design/style/tokens.h"
#include "ui/screens/common/screen_environment.h"
#include "ui/screens/compatibility/compatibility_parts.h"

#include <QShowEvent>

#include <algorithm>

namespace tc {

using namespace compat;

CompatibilityView::CompatibilityView(const ScreenEnvironment& env, CompatibilityStore* store, QWidget* parent)
    : ScreenPage(parent)
{
    context_.store = store;
    context_.defaults = env.defaults;
    context_.writes = env.writes;
    context_.opener = env.urlOpener;

    auto* header = new QWidget(content());
    auto* headerColumn = makeColumn(4);
    header->setLayout(headerColumn);
    headerColumn->addWidget(makeText(l10n("compat.title"), DSFont::title(), token(&DSColors::textPrimary), header));
    headerColumn->addWidget(makeText(l10n("compat.subtitle"), DSFont::body(), token(&DSColors::textSecondary), header));
    addSection(header);

    addSection(makeMachineCard());

    QStringList titles;
    for (Tab t : allTabs()) titles << l10n(tabTitleKey(t));
    tabs_ = named(new DSSegmentedControl(
                      titles, 0, [this](int index) { selectTab(allTabs().at(std::size_t(index))); }, content()),
                  "compatTabs");
    auto* tabBar = new QWidget(content());
    auto* tabRow = makeRow(0);
    tabBar->setLayout(tabRow);
    tabRow->addWidget(tabs_);
    tabRow->addStretch(1);
    addSection(tabBar);

    auto* holder = new QWidget(content());
    tabHolder_ = makeColumn(0);
    holder->setLayout(tabHolder_);
    addSection(holder);

    auto* disclaimer = new QWidget(content());
    auto* disclaimerColumn = makeColumn(0, QMargins(0, 8, 0, 0));
    disclaimer->setLayout(disclaimerColumn);
    disclaimerColumn->addWidget(
        makeText(l10n("compat.disclaimer"), DSFont::small(), token(&DSColors::textTertiary), disclaimer));
    addSection(disclaimer);

    if (context_.store) {
        CompatibilityStore* store = context_.store;
        for (auto signal : {&CompatibilityStore::machineChanged, &CompatibilityStore::recentChecksChanged,
                            &CompatibilityStore::measuredHistoryChanged, &CompatibilityStore::isMeasuringChanged,
                            &CompatibilityStore::hfModelsChanged, &CompatibilityStore::isLoadingHFChanged,
                            &CompatibilityStore::lastListingFailedChanged, &CompatibilityStore::loaded})
            connect(store, signal, this, &CompatibilityView::requestRefresh);
    }
    selectTab(Tab::check);
    refreshNow();
}

QWidget* CompatibilityView::makeMachineCard()
{
    auto* card = named(new ScreenBox([](const DSColors& c,
                                        bool) { return std::optional<FrameSpec>(frame(c.surface(), c.border(), 8)); },
                                     content()),
                       "machineCard");
    card->setHoverAnimation(-1);
    auto* column = makeColumn(8, QMargins(16, 16, 16, 16));
    card->setLayout(column);

    auto* title = makeRow(8);
    title->addWidget(new DSSymbol(QStringLiteral("cpu"), 14, token(&DSColors::accent), card), 0, Qt::AlignVCenter);
    title->addWidget(makeCaption(l10n("compat.thisMac"), card), 0, Qt::AlignVCenter);
    title->addStretch(1);
    more_ = named(new TextButton(
                      l10n("compat.thisMac.more"), DSFont::small(), token(&DSColors::accent),
                      [this] { setMachineExpanded(!machineExpanded_); }, card),
                  "machineMore");
    title->addWidget(more_, 0, Qt::AlignVCenter);
    column->addLayout(title);

    summary_ = named(makeText({}, DSFont::bodyMedium(), token(&DSColors::textPrimary), card), "machineSummary");
    column->addWidget(summary_);

    details_ = named(new QWidget(card), "machineDetails");
    auto* detailColumn = makeColumn(8);
    details_->setLayout(detailColumn);
    detailColumn->addWidget(new Divider(details_));
    auto* table = makeColumn(6);
    const auto keys = {"compat.mac.chip",      "compat.mac.cores", "compat.mac.gpu",   "compat.mac.memory",
                       "compat.mac.bandwidth", "compat.mac.disk",  "compat.mac.macos", "compat.mac.media"};
    int labelWidth = 120;  // at least; wider when a label needs it
    for (const char* key : keys) labelWidth = std::max(labelWidth, labelColumnWidth(l10n(key), DSFont::small()));
    for (const char* key : keys) {
        auto* row = new QWidget(details_);
        row->setObjectName(QString::fromLatin1(key));
        auto* h = makeRow(8);
        row->setLayout(h);
        auto* label = makeText(l10n(key), DSFont::small(), token(&DSColors::textSecondary), row, 1);
        label->setFixedWidth(labelWidth);
        h->addWidget(label, 0, Qt::AlignTop);
        auto* value = makeText({}, DSFont::small(), token(&DSColors::textPrimary), row);
        h->addWidget(value, 1, Qt::AlignTop);
        table->addWidget(row);
        rows_.emplace_back(QString::fromLatin1(key), std::make_pair(row, value));
    }
    detailColumn->addLayout(table);
    column->addWidget(details_);
    details_->hide();
    return card;
}

void CompatibilityView::setMachineExpanded(bool expanded)
{
    machineExpanded_ = expanded;
    details_->setVisible(expanded);
    more_->setText(l10n(expanded ? "compat.thisMac.less" : "compat.thisMac.more"));
}

void CompatibilityView::selectTab(Tab tab)
{
    tab_ = tab;
    tabs_->setCurrentIndex(int(std::find(allTabs().begin(), allTabs().end(), tab) - allTabs().begin()));
    // Only the chosen tab exists: the one left behind goes with its view state.
    // (Never called from inside a tab, so the tab can go at once.)
    if (tabView_) {
        tabHolder_->removeWidget(tabView_);
        delete tabView_.data();
    }
    QWidget* holder = tabHolder_->parentWidget();
    auto changed = [this] { requestRefresh(); };
    switch (tab) {
    case Tab::check: tabView_ = new CheckTab(context_, changed, holder); break;
    case Tab::aiModels: tabView_ = new AIModelsTab(context_, changed, holder); break;
    case Tab::measured: tabView_ = new MeasuredTab(context_, holder); break;
    }
    tabView_->setObjectName(QStringLiteral("tab.") + rawValue(tab));
    tabHolder_->addWidget(tabView_);
    tabView_->refresh();
}

void CompatibilityView::refresh()
{
    const MachineProfile machine = context_.store ? context_.store->machine() : MachineProfile{};
    summary_->setText(machineSummary(machine));
    const std::vector<MachineRow> rows = machineRows(machine);
    for (auto& [key, widgets] : rows_) {
        const auto it = std::find_if(rows.begin(), rows.end(), [&key = key](const MachineRow& r) { return r.labelKey == key; });
        widgets.first->setVisible(it != rows.end());
        if (it != rows.end()) widgets.second->setText(it->value);
    }
    setMachineExpanded(machineExpanded_);
    if (tabView_) tabView_->refresh();
}

void CompatibilityView::showEvent(QShowEvent* event)
{
    ScreenPage::showEvent(event);
    // Each time the screen is shown: a fresh probe (off the UI thread) and fresh running-application answers.
    if (context_.store) context_.store->refreshMachine();
    if (tabView_) tabView_->reappeared();
}

}  // namespace tc
