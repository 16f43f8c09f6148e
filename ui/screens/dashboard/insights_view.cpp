#include "ui/screens/dashboard/insights_view.h"

#include "core/l10n.h"
#include "core/relative_date.h"
#include "diagnosis/profiles/profile_manager.h"
#include "platform/clock.h"
#include "platform/defaults.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tc {

namespace {
QString l10nText(const char* key) { return L10n::string(QString::fromLatin1(key)); }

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

// A caption above a text.
QVBoxLayout* labelled(const char* key, const QString& text, ColorRole color, QWidget* parent)
{
    auto* stack = makeColumn(2);
    stack->addWidget(makeText(l10nText(key), DSFont::small(), token(&DSColors::textTertiary), parent));
    stack->addWidget(makeText(text, DSFont::body(), std::move(color), parent));
    return stack;
}

QWidget* certaintyBadge(DiagnosticCertainty certainty, QWidget* parent)
{
    const CertaintyInfo info = certaintyInfo(certainty);
    auto* badge = new ScreenBox(
        [color = info.color](const DSColors&, bool) { return frame(withOpacity(color, 0.15), std::nullopt, -1); }, parent);
    badge->setObjectName(QStringLiteral("certaintyBadge"));
    auto* row = makeRow(4, QMargins(8, 2, 8, 2));
    badge->setLayout(row);
    row->addWidget(new DSSymbol(info.symbol, 10, fixedColor(info.color), badge));
    auto* label = makeText(L10n::string(info.labelKey), DSFont::small(), fixedColor(info.color), badge);
    label->setSingleLine();
    row->addWidget(label);
    return badge;
}

QWidget* actionRow(const ActionSuggestion& action, QWidget* parent)
{
    auto* holder = new QWidget(parent);
    holder->setObjectName(QStringLiteral("actionRow"));
    auto* column = makeColumn(4, QMargins(0, 4, 0, 4));
    holder->setLayout(column);
    auto* titleRow = makeRow(4);
    titleRow->addWidget(makeText(action.title, DSFont::bodyMedium(), token(&DSColors::textPrimary), holder));
    if (action.requiresConfirmation) {
        auto* warn = new DSSymbol(QStringLiteral("exclamationmark.triangle"), 12, token(&DSColors::warning), holder);
        warn->setObjectName(QStringLiteral("confirmationSymbol"));
        titleRow->addWidget(warn);
    }
    titleRow->addStretch(1);
    column->addLayout(titleRow);
    column->addWidget(makeText(action.detail, DSFont::small(), token(&DSColors::textSecondary), holder));
    if (action.impact) {
        auto* impact = makeRow(8);
        const auto part = [&](const QString& symbol, const QString& text, ColorRole color) {
            auto* p = makeRow(2);
            p->addWidget(new DSSymbol(symbol, 10, color, holder));
            auto* t = makeText(text, DSFont::small(), color, holder);
            t->setSingleLine();
            p->addWidget(t);
            impact->addLayout(p);
        };
        if (action.impact->freedSpaceGB)
            part(QStringLiteral("externaldrive"), freedSpaceText(*action.impact->freedSpaceGB), token(&DSColors::primary));
        if (action.impact->freedMemoryGB)
            part(QStringLiteral("memorychip"), freedMemoryText(*action.impact->freedMemoryGB), token(&DSColors::success));
        impact->addStretch(1);
        column->addLayout(impact);
    }
    return holder;
}
}  // namespace

QWidget* makeInsightCard(const DomainReport& report, std::function<void(const QString&)> onSelect,
                         std::function<void()> onDismiss, QWidget* parent)
{
    auto* card = new ScreenBox(surfaceBox(), parent);
    card->setObjectName(QStringLiteral("insightCard-") + rawText(report.domain));
    auto* column = makeColumn(12, QMargins(16, 16, 16, 16));
    card->setLayout(column);

    auto* header = makeRow(8);
    const StatusTint tint = insightStatusTint(report.status);
    header->addWidget(makeDot(10, [tint](const DSColors& c) { return tintColor(tint, c); }, card));
    header->addWidget(makeText(localizedLabel(report.domain), DSFont::bodySemibold(), token(&DSColors::textPrimary), card, 1));
    header->addStretch(1);
    header->addWidget(certaintyBadge(report.diagnostic.certainty, card));
    auto* dismiss = new ScreenBox({}, card);
    dismiss->setObjectName(QStringLiteral("dismissButton"));
    auto* dismissRow = makeRow(0);
    dismiss->setLayout(dismissRow);
    dismissRow->addWidget(new DSSymbol(QStringLiteral("xmark"), 11, token(&DSColors::textTertiary), dismiss));
    dismiss->setToolTip(l10nText("insights.dismiss"));
    dismiss->setOnClick(std::move(onDismiss));
    header->addWidget(dismiss);
    column->addLayout(header);
    column->addWidget(divider(card));

    column->addLayout(labelled("insights.observation", report.diagnostic.observation, token(&DSColors::textPrimary), card));
    if (report.diagnostic.interpretation)
        column->addLayout(labelled("insights.interpretation", *report.diagnostic.interpretation,
                                   token(&DSColors::textSecondary), card));
    if (report.diagnostic.possibleCause)
        column->addLayout(labelled("insights.cause", *report.diagnostic.possibleCause, token(&DSColors::textSecondary), card));

    if (!report.actions.empty() && report.status != DomainStatus::green) {
        column->addWidget(divider(card));
        auto* actions = new QWidget(card);
        actions->setObjectName(QStringLiteral("actionsSection"));
        auto* list = makeColumn(8);
        actions->setLayout(list);
        list->addWidget(makeText(l10nText("insights.suggestedAction"), DSFont::small(), token(&DSColors::textTertiary), actions));
        for (const ActionSuggestion& action : report.actions)
            list->addWidget(actionRow(action, actions));
        column->addWidget(actions);
    }
    column->addWidget(divider(card));

    auto* details = new ScreenBox({}, card);
    details->setObjectName(QStringLiteral("viewDetails"));
    auto* detailsRow = makeRow(4);
    details->setLayout(detailsRow);
    detailsRow->addStretch(1);
    auto* detailsText = makeText(l10nText("insights.viewDetails"), DSFont::small(), token(&DSColors::primary), details);
    detailsText->setSingleLine();
    detailsRow->addWidget(detailsText);
    detailsRow->addWidget(new DSSymbol(QStringLiteral("arrow.right"), 10, token(&DSColors::primary), details));
    details->setOnClick([onSelect = std::move(onSelect), target = insightDetailTarget(report.domain)] {
        if (onSelect)
            onSelect(target);
    });
    column->addWidget(details);
    return card;
}

InsightsView::InsightsView(ScreenEnvironment env, QWidget* parent) : ScreenPage(parent), env_(std::move(env))
{
    setObjectName(QStringLiteral("insightsScreen"));
    if (env_.defaults)
        state_ = InsightsState::load(*env_.defaults);
    connect(env_.data, &ScreenData::changed, this, &ScreenPage::scheduleRebuild);
    if (env_.profiles)
        connect(env_.profiles, &ProfileManager::currentProfileChanged, this, &ScreenPage::scheduleRebuild);
    rebuild();
}

void InsightsView::dismissInsight(const DomainReport& report)
{
    const QDateTime now = env_.clock ? env_.clock->now() : QDateTime::currentDateTimeUtc();
    tc::dismissInsight(state_, report, now);
    if (env_.defaults)
        state_.store(*env_.defaults);
    scheduleRebuild();
}

void InsightsView::restoreInsight(const QString& domain)
{
    tc::restoreInsight(state_, domain);
    if (env_.defaults)
        state_.store(*env_.defaults);
    scheduleRebuild();
}

void InsightsView::build()
{
    sections()->addWidget(buildHeader());
    sections()->addWidget(buildThresholdsNote());
    for (const DomainReport* report : insightCardReports(env_.data->reports(), state_.dismissed)) {
        sections()->addWidget(makeInsightCard(
            *report, env_.onSelect, [this, copy = *report] { dismissInsight(copy); }, content()));
    }
    if (!state_.history.empty())
        sections()->addWidget(buildHistory());
    sections()->addWidget(buildAbout());
}

QWidget* InsightsView::buildHeader()
{
    auto* header = new QWidget(content());
    auto* column = makeColumn(4);
    header->setLayout(column);
    auto* top = makeRow(12);
    top->addWidget(makeText(l10nText("insights.title"), DSFont::title(), token(&DSColors::textPrimary), header));
    const UserProfile profile = env_.profiles ? env_.profiles->currentProfile() : UserProfile::general();
    auto* chip = new ScreenBox(
        [](const DSColors& c, bool) { return frame(withOpacity(c.primary(), 0.1), std::nullopt, -1); }, header);
    chip->setObjectName(QStringLiteral("profileChip"));
    auto* chipRow = makeRow(4, QMargins(8, 4, 8, 4));
    chip->setLayout(chipRow);
    chipRow->addWidget(new DSSymbol(profile.icon, 10, token(&DSColors::primary), chip));
    auto* name = makeText(profile.displayName(), DSFont::system(11, QFont::Medium), token(&DSColors::primary), chip);
    name->setSingleLine();
    chipRow->addWidget(name);
    top->addWidget(chip, 0, Qt::AlignVCenter);
    top->addStretch(1);
    column->addLayout(top);
    auto* summary = makeText(insightSummaryText(env_.data->reports()), DSFont::body(), token(&DSColors::textSecondary), header);
    summary->setObjectName(QStringLiteral("insightsSummary"));
    column->addWidget(summary);
    return header;
}

QWidget* InsightsView::buildThresholdsNote()
{
    auto* note = new ScreenBox(
        [](const DSColors& c, bool) { return frame(withOpacity(c.primary(), 0.05), withOpacity(c.primary(), 0.2), 6); },
        content());
    note->setObjectName(QStringLiteral("thresholdsNote"));
    auto* row = makeRow(8, QMargins(12, 12, 12, 12));
    note->setLayout(row);
    row->addWidget(new DSSymbol(QStringLiteral("info.circle"), 14, token(&DSColors::primary), note), 0, Qt::AlignVCenter);
    const UserProfile profile = env_.profiles ? env_.profiles->currentProfile() : UserProfile::general();
    row->addWidget(makeText(thresholdsNoteText(profile), DSFont::small(), token(&DSColors::textSecondary), note), 1);
    return note;
}

QWidget* InsightsView::buildHistory()
{
    auto* section = new QWidget(content());
    section->setObjectName(QStringLiteral("insightsHistory"));
    auto* column = makeColumn(8);
    section->setLayout(column);
    column->addWidget(makeText(l10nText("insights.dismissedHistory"), DSFont::bodySemibold(), token(&DSColors::textPrimary), section));
    auto* box = new ScreenBox(surfaceBox(), section);
    auto* rows = makeColumn(0, QMargins(0, 4, 0, 4));
    box->setLayout(rows);
    const QDateTime now = env_.clock ? env_.clock->now() : QDateTime::currentDateTimeUtc();
    for (std::size_t i = 0; i < state_.history.size(); ++i) {
        const InsightsHistoryEntry& entry = state_.history[i];
        auto* rowWidget = new QWidget(box);
        rowWidget->setObjectName(QStringLiteral("historyRow%1").arg(i));
        auto* row = makeRow(8, QMargins(12, 4, 12, 4));
        rowWidget->setLayout(row);
        row->addWidget(new DSSymbol(QStringLiteral("checkmark.circle"), 12, token(&DSColors::textSecondary), rowWidget));
        row->addWidget(makeText(historyEntryTitle(entry), DSFont::small(), token(&DSColors::textPrimary), rowWidget, 1), 1);
        if (const auto date = historyEntryDate(entry)) {
            auto* when = makeText(fmt::relativeDateTime(*date, now, fmt::RelativeStyle::abbreviated), DSFont::small(),
                                  token(&DSColors::textSecondary), rowWidget);
            when->setSingleLine();
            when->setObjectName(QStringLiteral("historyTime"));
            row->addWidget(when);
        }
        auto* restore = new ScreenBox({}, rowWidget);
        restore->setObjectName(QStringLiteral("restoreButton"));
        auto* restoreRow = makeRow(0);
        restore->setLayout(restoreRow);
        auto* restoreText = makeText(l10nText("insights.restore"), DSFont::small(), token(&DSColors::primary), restore);
        restoreText->setSingleLine();
        restoreRow->addWidget(restoreText);
        const auto domain = entry.find(QStringLiteral("domain"));
        if (domain != entry.end())
            restore->setOnClick([this, d = domain->second] { restoreInsight(d); });
        row->addWidget(restore);
        rows->addWidget(rowWidget);
    }
    column->addWidget(box);
    return section;
}

QWidget* InsightsView::buildAbout()
{
    auto* box = new ScreenBox(surfaceBox(), content());
    box->setObjectName(QStringLiteral("aboutBox"));
    auto* column = makeColumn(8, QMargins(16, 16, 16, 16));
    box->setLayout(column);
    column->addWidget(makeText(l10nText("insights.aboutTitle"), DSFont::bodyMedium(), token(&DSColors::textPrimary), box));
    column->addWidget(makeText(l10nText("insights.aboutDescription"), DSFont::small(), token(&DSColors::textSecondary), box));
    return box;
}

}  // namespace tc
