#include "ui/screens/dashboard/insights_view.h"
#include "ui/screens/common/screen_shorthands.h"

#include "cleanup/engine/quick_win_engine.h"
#include "core/l10n.h"
#include "ui/design/button.h"
#include "core/relative_date.h"
#include "diagnosis/profiles/profile_manager.h"
#include "platform/clock.h"
#include "platform/defaults.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tc {

namespace {
QWidget* divider(QWidget* parent)
{
    auto* line = new ScreenBox([](const DSColors& c, bool) { return frame(c.border(), std::nullopt, 0); }, parent);
    line->setFixedHeight(1);
    return line;
}

FrameFn surfaceBox()
{
    return [](const DSColors& c, bool) { return frame(c.surface(), c.border(), 8); };
}

// A caption above a text; the text is the holder's child named "value".
QWidget* labelled(const char* key, ColorRole color, QWidget* parent)
{
    auto* holder = new QWidget(parent);
    auto* stack = makeColumn(2);
    holder->setLayout(stack);
    stack->addWidget(makeText(l10n(key), DSFont::small(), token(&DSColors::textTertiary), holder));
    stack->addWidget(named(makeText({}, DSFont::body(), std::move(color), holder), "value"));
    return holder;
}

void setLabelled(QWidget* holder, const std::optional<QString>& text)
{
    holder->setVisible(bool(text));
    if (text) holder->findChild<DSText*>(QStringLiteral("value"))->setText(*text);
}

// One suggested action of a card.
class ActionRowView : public QWidget {
public:
    explicit ActionRowView(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("actionRow"));
        auto* column = makeColumn(4, QMargins(0, 4, 0, 4));
        setLayout(column);
        auto* titleRow = makeRow(4);
        title_ = makeText({}, DSFont::bodyMedium(), token(&DSColors::textPrimary), this);
        titleRow->addWidget(title_);
        // An action that opens one of the desktop's tools is a button that opens it.
        open_ = named(new DSButton(QString(), std::nullopt, DSButtonVariant::link, DSButtonSize::sm,
                                   [this] {
                                       if (opens_) opens_();
                                   },
                                   this),
                      "actionOpen");
        titleRow->addWidget(open_);
        warn_ = named(new DSSymbol(QStringLiteral("exclamationmark.triangle"), 12, token(&DSColors::warning), this),
                      "confirmationSymbol");
        titleRow->addWidget(warn_);
        titleRow->addStretch(1);
        column->addLayout(titleRow);
        detail_ = makeText({}, DSFont::small(), token(&DSColors::textSecondary), this);
        column->addWidget(detail_);
        auto* impact = makeRow(8);
        space_ = impactPart(impact, QStringLiteral("externaldrive"), token(&DSColors::primary), &spaceText_);
        memory_ = impactPart(impact, QStringLiteral("memorychip"), token(&DSColors::success), &memoryText_);
        impact->addStretch(1);
        column->addLayout(impact);
    }

    // `opens` (may be empty) carries the action out.
    void fill(const ActionSuggestion& action, std::function<void()> opens)
    {
        opens_ = std::move(opens);
        title_->setText(action.title);
        title_->setVisible(!opens_);
        open_->setTitle(action.title);
        open_->setVisible(bool(opens_));
        warn_->setVisible(action.requiresConfirmation);
        detail_->setText(action.detail);
        // Read in place: copies of the optional figures make g++ 12 warn (maybe-uninitialized) at -O2.
        const bool hasSpace = action.impact && action.impact->freedSpaceGB;
        const bool hasMemory = action.impact && action.impact->freedMemoryGB;
        space_->setVisible(hasSpace);
        if (hasSpace) spaceText_->setText(freedSpaceText(*action.impact->freedSpaceGB));
        memory_->setVisible(hasMemory);
        if (hasMemory) memoryText_->setText(freedMemoryText(*action.impact->freedMemoryGB));
    }

private:
    QWidget* impactPart(QHBoxLayout* row, const QString& symbol, ColorRole color, DSText** text)
    {
        auto* part = new QWidget(this);
        auto* line = makeRow(2);
        part->setLayout(line);
        line->addWidget(new DSSymbol(symbol, 10, color, part));
        *text = makeText({}, DSFont::small(), color, part);
        (*text)->setSingleLine();
        line->addWidget(*text);
        row->addWidget(part);
        return part;
    }

    DSText* title_;
    DSButton* open_;
    std::function<void()> opens_;
    DSSymbol* warn_;
    DSText* detail_;
    QWidget* space_;
    DSText* spaceText_ = nullptr;
    QWidget* memory_;
    DSText* memoryText_ = nullptr;
};
}  // namespace

// The card of one report, kept while its domain has a card and refreshed in place.
class InsightCard : public ScreenBox {
public:
    InsightCard(std::function<void(SidebarItem)> onSelect, std::shared_ptr<QuickWinEngine> engine, QWidget* parent)
        : ScreenBox(surfaceBox(), parent), onSelect_(std::move(onSelect)), engine_(std::move(engine))
    {
        auto* column = makeColumn(12, QMargins(16, 16, 16, 16));
        setLayout(column);

        auto* header = makeRow(8);
        dot_ = makeDot(10, token(&DSColors::textSecondary), this);
        header->addWidget(dot_);
        label_ = makeText({}, DSFont::bodySemibold(), token(&DSColors::textPrimary), this, 1);
        header->addWidget(label_);
        header->addStretch(1);
        badge_ = named(new ScreenBox({}, this), "certaintyBadge");
        auto* badgeRow = makeRow(4, QMargins(8, 2, 8, 2));
        badge_->setLayout(badgeRow);
        badgeSymbol_ = new DSSymbol(QString(), 10, token(&DSColors::textSecondary), badge_);
        badgeRow->addWidget(badgeSymbol_);
        badgeLabel_ = makeText({}, DSFont::small(), token(&DSColors::textSecondary), badge_);
        badgeLabel_->setSingleLine();
        badgeRow->addWidget(badgeLabel_);
        header->addWidget(badge_);
        dismiss_ = named(new ScreenBox({}, this), "dismissButton");
        auto* dismissRow = makeRow(0);
        dismiss_->setLayout(dismissRow);
        dismissRow->addWidget(new DSSymbol(QStringLiteral("xmark"), 11, token(&DSColors::textTertiary), dismiss_));
        dismiss_->setToolTip(l10n("insights.dismiss"));
        header->addWidget(dismiss_);
        column->addLayout(header);
        column->addWidget(divider(this));

        observation_ = labelled("insights.observation", token(&DSColors::textPrimary), this);
        interpretation_ = labelled("insights.interpretation", token(&DSColors::textSecondary), this);
        cause_ = labelled("insights.cause", token(&DSColors::textSecondary), this);
        column->addWidget(observation_);
        column->addWidget(interpretation_);
        column->addWidget(cause_);

        actionsDivider_ = divider(this);
        column->addWidget(actionsDivider_);
        actions_ = named(new QWidget(this), "actionsSection");
        auto* list = makeColumn(8);
        actions_->setLayout(list);
        list->addWidget(
            makeText(l10n("insights.suggestedAction"), DSFont::small(), token(&DSColors::textTertiary), actions_));
        actionRows_ = std::make_unique<KeyedRows<std::size_t, ActionRowView>>(list, 1);
        column->addWidget(actions_);
        column->addWidget(divider(this));

        auto* details = named(new ScreenBox({}, this), "viewDetails");
        auto* detailsRow = makeRow(4);
        details->setLayout(detailsRow);
        detailsRow->addStretch(1);
        auto* detailsText = makeText(l10n("insights.viewDetails"), DSFont::small(), token(&DSColors::primary), details);
        detailsText->setSingleLine();
        detailsRow->addWidget(detailsText);
        detailsRow->addWidget(new DSSymbol(QStringLiteral("arrow.right"), 10, token(&DSColors::primary), details));
        details->setOnClick([this] {
            if (onSelect_) onSelect_(insightDetailTarget(report_.domain));
        });
        column->addWidget(details);
    }

    void fill(const DomainReport& report, std::function<void()> onDismiss)
    {
        report_ = report;
        setObjectName(QStringLiteral("insightCard-") + rawText(report.domain));
        const StatusTint tint = insightStatusTint(report.status);
        dot_->setFrame([tint](const DSColors& c, bool) { return frame(tintColor(tint, c), std::nullopt, -1); });
        label_->setText(localizedLabel(report.domain));
        const CertaintyInfo info = certaintyInfo(report.diagnostic.certainty);
        badge_->setFrame(
            [color = info.color](const DSColors&, bool) { return frame(withOpacity(color, 0.15), std::nullopt, -1); });
        badgeSymbol_->setSymbolName(info.symbol);
        badgeSymbol_->setColorRole(fixedColor(info.color));
        badgeLabel_->setText(L10n::string(info.labelKey));
        badgeLabel_->setColorRole(fixedColor(info.color));
        dismiss_->setOnClick(std::move(onDismiss));
        setLabelled(observation_, report.diagnostic.observation);
        setLabelled(interpretation_, report.diagnostic.interpretation);
        setLabelled(cause_, report.diagnostic.possibleCause);

        // An action that opens a settings page or tool is offered only where this system has it (the desktop's
        // system monitor, found by its desktop entry), and then opens it; the others describe what to do.
        std::vector<std::size_t> indices;
        if (report.status != DomainStatus::green)
            for (std::size_t i = 0; i < report.actions.size(); ++i)
                if (openerOf(report.actions[i]) || !opensSettings(report.actions[i])) indices.push_back(i);
        const bool showActions = !indices.empty();
        actionsDivider_->setVisible(showActions);
        actions_->setVisible(showActions);
        actionRows_->sync(
            indices, [](std::size_t i) { return i; }, [this](std::size_t) { return new ActionRowView(actions_); },
            [this](ActionRowView* row, std::size_t i, std::size_t) {
                row->fill(report_.actions[i], openerOf(report_.actions[i]));
            });
    }

private:
    static bool opensSettings(const ActionSuggestion& action)
    {
        return std::holds_alternative<ActionType::OpenSystemPrefs>(action.actionType.kind);
    }
    // What carries an action out here: opening the desktop's tool its settings address stands for, where one is
    // installed; empty for every other action.
    std::function<void()> openerOf(const ActionSuggestion& action) const
    {
        const auto* prefs = std::get_if<ActionType::OpenSystemPrefs>(&action.actionType.kind);
        if (!prefs || !engine_ || !engine_->canOpenSettingsAddress(prefs->pane)) return {};
        return [engine = engine_, pane = prefs->pane] { engine->openSystemSettingsPane(pane); };
    }

    std::function<void(SidebarItem)> onSelect_;
    std::shared_ptr<QuickWinEngine> engine_;
    DomainReport report_;
    ScreenBox* dot_;
    DSText* label_;
    ScreenBox* badge_;
    DSSymbol* badgeSymbol_;
    DSText* badgeLabel_;
    ScreenBox* dismiss_;
    QWidget* observation_;
    QWidget* interpretation_;
    QWidget* cause_;
    QWidget* actionsDivider_;
    QWidget* actions_;
    std::unique_ptr<KeyedRows<std::size_t, ActionRowView>> actionRows_;
};

InsightsView::InsightsView(ScreenEnvironment env, QWidget* parent) : ScreenPage(parent), env_(std::move(env))
{
    setObjectName(QStringLiteral("insightsScreen"));
    if (env_.defaults) state_ = InsightsState::load(*env_.defaults);
    addSection(makeHeader());
    addSection(makeThresholdsNote());
    cards_ = new QWidget(content());
    auto* cardColumn = makeColumn(24);
    cards_->setLayout(cardColumn);
    cardRows_ = std::make_unique<KeyedRows<QString, InsightCard>>(cardColumn);
    addSection(cards_);
    addSection(makeHistory());
    addSection(makeAbout());
    connect(env_.data, &ScreenData::changed, this, &ScreenPage::requestRefresh);
    if (env_.profiles)
        connect(env_.profiles, &ProfileManager::currentProfileChanged, this, &ScreenPage::requestRefresh);
    refreshNow();
}

void InsightsView::storeState()
{
    if (!env_.writes || !env_.defaults) return;
    // A copy of the whole state: the writes run in order, the last one holds.
    env_.writes->write([defaults = env_.defaults, state = state_] { state.store(*defaults); });
}

void InsightsView::dismissInsight(const DomainReport& report)
{
    const QDateTime now = env_.clock ? env_.clock->now() : QDateTime::currentDateTimeUtc();
    tc::dismissInsight(state_, report, now);
    storeState();
    requestRefresh();
}

void InsightsView::restoreInsight(const QString& domain)
{
    tc::restoreInsight(state_, domain);
    storeState();
    requestRefresh();
}

QWidget* InsightsView::makeHeader()
{
    auto* header = new QWidget(content());
    auto* column = makeColumn(4);
    header->setLayout(column);
    auto* top = makeRow(12);
    top->addWidget(makeText(l10n("insights.title"), DSFont::title(), token(&DSColors::textPrimary), header));
    auto* chip = named(
        new ScreenBox([](const DSColors& c, bool) { return frame(withOpacity(c.primary(), 0.1), std::nullopt, -1); },
                      header),
        "profileChip");
    auto* chipRow = makeRow(4, QMargins(8, 4, 8, 4));
    chip->setLayout(chipRow);
    chipIcon_ = new DSSymbol(QString(), 10, token(&DSColors::primary), chip);
    chipRow->addWidget(chipIcon_);
    chipName_ = makeText({}, DSFont::system(11, QFont::Medium), token(&DSColors::primary), chip);
    chipName_->setSingleLine();
    chipRow->addWidget(chipName_);
    top->addWidget(chip, 0, Qt::AlignVCenter);
    top->addStretch(1);
    column->addLayout(top);
    summary_ = named(makeText({}, DSFont::body(), token(&DSColors::textSecondary), header), "insightsSummary");
    column->addWidget(summary_);
    return header;
}

QWidget* InsightsView::makeThresholdsNote()
{
    auto* note = named(
        new ScreenBox([](const DSColors& c,
                         bool) { return frame(withOpacity(c.primary(), 0.05), withOpacity(c.primary(), 0.2), 6); },
                      content()),
        "thresholdsNote");
    auto* row = makeRow(8, QMargins(12, 12, 12, 12));
    note->setLayout(row);
    row->addWidget(new DSSymbol(QStringLiteral("info.circle"), 14, token(&DSColors::primary), note), 0,
                   Qt::AlignVCenter);
    thresholds_ = makeText({}, DSFont::small(), token(&DSColors::textSecondary), note);
    row->addWidget(thresholds_, 1);
    return note;
}

QWidget* InsightsView::makeHistory()
{
    history_ = named(new QWidget(content()), "insightsHistory");
    auto* column = makeColumn(8);
    history_->setLayout(column);
    column->addWidget(
        makeText(l10n("insights.dismissedHistory"), DSFont::bodySemibold(), token(&DSColors::textPrimary), history_));
    auto* box = new ScreenBox(surfaceBox(), history_);
    historyBox_ = box;
    auto* rows = makeColumn(0, QMargins(0, 4, 0, 4));
    box->setLayout(rows);
    historyRows_ = std::make_unique<KeyedRows<QString>>(rows);
    column->addWidget(box);
    return history_;
}

QWidget* InsightsView::makeAbout()
{
    auto* box = named(new ScreenBox(surfaceBox(), content()), "aboutBox");
    auto* column = makeColumn(8, QMargins(16, 16, 16, 16));
    box->setLayout(column);
    column->addWidget(makeText(l10n("insights.aboutTitle"), DSFont::bodyMedium(), token(&DSColors::textPrimary), box));
    column->addWidget(
        makeText(l10n("insights.aboutDescription"), DSFont::small(), token(&DSColors::textSecondary), box));
    return box;
}

void InsightsView::refresh()
{
    const auto& reports = env_.data->reports();
    const UserProfile profile = env_.profiles ? env_.profiles->currentProfile() : UserProfile::general();
    chipIcon_->setSymbolName(profile.icon);
    chipName_->setText(profile.displayName());
    summary_->setText(insightSummaryText(reports));
    thresholds_->setText(thresholdsNoteText(profile));

    const std::vector<const DomainReport*> shown = insightCardReports(reports, state_.dismissed);
    cardRows_->sync(
        shown, [](const DomainReport* r) { return rawText(r->domain); },
        [this](const DomainReport*) {
            return new InsightCard([this](SidebarItem item) { env_.navigate(item); }, env_.quickWins, cards_);
        },
        [this](InsightCard* card, const DomainReport* r, std::size_t) {
            card->fill(*r, [this, copy = *r] { dismissInsight(copy); });
        });
    cards_->setVisible(!shown.empty());

    history_->setVisible(!state_.history.empty());
    const QDateTime now = env_.clock ? env_.clock->now() : QDateTime::currentDateTimeUtc();
    const auto field = [](const InsightsHistoryEntry& entry, const char* key) {
        const auto it = entry.find(QString::fromLatin1(key));
        return it == entry.end() ? QString() : it->second;
    };
    const auto keyOf = [&field](const InsightsHistoryEntry& entry) {
        return field(entry, "domain") + QLatin1Char('\n') + field(entry, "epoch") + QLatin1Char('\n') +
               field(entry, "title");
    };
    QWidget* historyBox = historyBox_;
    historyRows_->sync(
        state_.history, keyOf,
        [historyBox](const InsightsHistoryEntry&) {
            auto* rowWidget = new QWidget(historyBox);
            auto* row = makeRow(8, QMargins(12, 4, 12, 4));
            rowWidget->setLayout(row);
            row->addWidget(
                new DSSymbol(QStringLiteral("checkmark.circle"), 12, token(&DSColors::textSecondary), rowWidget));
            row->addWidget(
                named(makeText({}, DSFont::small(), token(&DSColors::textPrimary), rowWidget, 1), "historyTitle"), 1);
            auto* when =
                named(makeText({}, DSFont::small(), token(&DSColors::textSecondary), rowWidget), "historyTime");
            when->setSingleLine();
            row->addWidget(when);
            auto* restore = named(new ScreenBox({}, rowWidget), "restoreButton");
            auto* restoreRow = makeRow(0);
            restore->setLayout(restoreRow);
            auto* restoreText = makeText(l10n("insights.restore"), DSFont::small(), token(&DSColors::primary), restore);
            restoreText->setSingleLine();
            restoreRow->addWidget(restoreText);
            row->addWidget(restore);
            return rowWidget;
        },
        [this, now, field](QWidget* rowWidget, const InsightsHistoryEntry& entry, std::size_t i) {
            rowWidget->setObjectName(QStringLiteral("historyRow%1").arg(i));
            rowWidget->findChild<DSText*>(QStringLiteral("historyTitle"))->setText(historyEntryTitle(entry));
            auto* when = rowWidget->findChild<DSText*>(QStringLiteral("historyTime"));
            const auto date = historyEntryDate(entry);
            when->setVisible(bool(date));
            if (date) when->setText(fmt::relativeDateTime(*date, now, fmt::RelativeStyle::abbreviated));
            auto* restore = rowWidget->findChild<ScreenBox*>(QStringLiteral("restoreButton"));
            const QString domain = field(entry, "domain");
            if (entry.count(QStringLiteral("domain")))
                restore->setOnClick([this, domain] { restoreInsight(domain); });
            else
                restore->setOnClick({});
        });
}

}  // namespace tc
