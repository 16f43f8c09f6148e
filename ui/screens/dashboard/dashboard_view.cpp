#include "ui/screens/dashboard/dashboard_view.h"

#include "core/l10n.h"
#include "diagnosis/profiles/profile_detection_engine.h"
#include "diagnosis/profiles/profile_manager.h"
#include "platform/clock.h"
#include "ui/design/button.h"
#include "ui/screens/dashboard/dashboard_model.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tc {

namespace {
QString l10nText(const char* key) { return L10n::string(QString::fromLatin1(key)); }

ColorRole tinted(StatusTint tint, double opacity = 1.0)
{
    return [tint, opacity](const DSColors& c) { return withOpacity(tintColor(tint, c), opacity); };
}

// The look of the hoverable cards and rows: surface or surfaceSecondary, border or outlineBorder, shadow.
FrameFn hoverCardFrame(double restRadius, double restDy, double hotRadius, double hotDy)
{
    return [=](const DSColors& c, bool hovered) {
        return frame(hovered ? c.surfaceSecondary() : c.surface(), hovered ? c.outlineBorder() : c.border(), 8,
                     blackShadow(c, 0.04, 0.2, hovered ? hotRadius : restRadius, hovered ? hotDy : restDy));
    };
}

QWidget* heading(const char* key, QWidget* parent)
{
    return makeText(l10nText(key), DSFont::subheadline(), token(&DSColors::textPrimary), parent);
}

const QMargins kShadowRoom(4, 2, 4, 6);
}  // namespace

ComputerDashboardView::ComputerDashboardView(ScreenEnvironment env, QWidget* parent)
    : ScreenPage(parent), env_(std::move(env))
{
    setObjectName(QStringLiteral("dashboardScreen"));
    connect(env_.data, &ScreenData::changed, this, &ScreenPage::scheduleRebuild);
    if (env_.profiles)
        connect(env_.profiles, &ProfileManager::currentProfileChanged, this, &ScreenPage::scheduleRebuild);
    if (env_.detector)
        connect(env_.detector, &ProfileDetectionEngine::suggestionChanged, this, &ScreenPage::scheduleRebuild);
    rebuild();
}

void ComputerDashboardView::select(const QString& item) const
{
    if (env_.onSelect)
        env_.onSelect(item);
}

void ComputerDashboardView::build()
{
    sections()->addWidget(buildHeader());
    if (env_.detector && env_.detector->suggestion())
        sections()->addWidget(buildSuggestion());
    sections()->addWidget(buildFocus());
    sections()->addWidget(buildQuickActions());
    sections()->addWidget(buildModules());
}

QWidget* ComputerDashboardView::buildHeader()
{
    auto* header = new QWidget(content());
    header->setObjectName(QStringLiteral("dashboardHeader"));
    auto* row = makeRow(12, QMargins(0, 0, 0, 4));
    header->setLayout(row);
    auto* left = makeColumn(3);
    const QDateTime now = env_.clock ? env_.clock->now() : QDateTime::currentDateTimeUtc();
    auto* greeting = makeText(L10n::string(greetingKeyAt(now)), DSFont::title(), token(&DSColors::textPrimary), header);
    greeting->setObjectName(QStringLiteral("greeting"));
    left->addWidget(greeting);

    const UserProfile profile = env_.profiles ? env_.profiles->currentProfile() : UserProfile::general();
    auto* profileLine = new ScreenBox({}, header);
    profileLine->setObjectName(QStringLiteral("profileLine"));
    auto* lineRow = makeRow(5);
    profileLine->setLayout(lineRow);
    lineRow->addWidget(new DSSymbol(profile.icon, 10, token(&DSColors::textSecondary), profileLine));
    lineRow->addWidget(makeText(L10n::format(QStringLiteral("dashboard.evaluatedFor"), {L10n::arg(profile.displayName())}),
                                DSFont::small(), token(&DSColors::textSecondary), profileLine, 1));
    lineRow->addWidget(new DSSymbol(QStringLiteral("chevron.right"), 8, token(&DSColors::textSecondary), profileLine));
    profileLine->setToolTip(l10nText("dashboard.changeProfile"));
    profileLine->setOnClick([this] { select(QStringLiteral("profiles")); });
    auto* lineHolder = makeRow(0);
    lineHolder->addWidget(profileLine);
    lineHolder->addStretch(1);
    left->addLayout(lineHolder);
    row->addLayout(left, 1);

    if (const auto updated = updateTimeText(env_.data->reports())) {
        auto* pill = new ScreenBox([](const DSColors& c, bool) { return frame(c.surfaceSecondary(), std::nullopt, -1); },
                                   header);
        pill->setObjectName(QStringLiteral("updatePill"));
        auto* pillRow = makeRow(0, QMargins(8, 4, 8, 4));
        pill->setLayout(pillRow);
        auto* text = makeText(*updated, DSFont::small(), token(&DSColors::textTertiary), pill);
        text->setSingleLine();
        pillRow->addWidget(text);
        row->addWidget(pill, 0, Qt::AlignVCenter);
    }
    return header;
}

QWidget* ComputerDashboardView::buildSuggestion()
{
    const UserProfile suggested = *env_.detector->suggestion();
    auto* banner = new ScreenBox(
        [](const DSColors& c, bool) { return frame(withOpacity(c.primary(), 0.08), withOpacity(c.primary(), 0.3), 8); },
        content());
    banner->setObjectName(QStringLiteral("suggestionBanner"));
    auto* row = makeRow(12, QMargins(16, 16, 16, 16));
    banner->setLayout(row);
    row->addWidget(new DSSymbol(suggested.icon, 20, token(&DSColors::primary), banner), 0, Qt::AlignVCenter);
    auto* texts = makeColumn(2);
    const QString name = suggested.displayName();
    texts->addWidget(makeText(L10n::format(QStringLiteral("dashboard.suggestProfileTitle"), {L10n::arg(name)}),
                              DSFont::bodyMedium(), token(&DSColors::textPrimary), banner));
    texts->addWidget(makeText(L10n::format(QStringLiteral("dashboard.suggestProfileBody"), {L10n::arg(name)}),
                              DSFont::small(), token(&DSColors::textSecondary), banner));
    row->addLayout(texts, 1);
    ProfileDetectionEngine* detector = env_.detector;
    auto* accept = new DSButton(l10nText("dashboard.suggestSwitch"), std::nullopt, DSButtonVariant::primary, DSButtonSize::sm,
                                [detector] { detector->acceptSuggestion(); }, banner);
    accept->setObjectName(QStringLiteral("suggestionAccept"));
    row->addWidget(accept, 0, Qt::AlignVCenter);
    auto* later = new ScreenBox({}, banner);
    later->setObjectName(QStringLiteral("suggestionDismiss"));
    auto* laterRow = makeRow(0);
    later->setLayout(laterRow);
    auto* laterText = makeText(l10nText("common.notNow"), DSFont::body(), token(&DSColors::textSecondary), later);
    laterText->setSingleLine();
    laterRow->addWidget(laterText);
    later->setOnClick([detector] { detector->dismissSuggestion(); });
    row->addWidget(later, 0, Qt::AlignVCenter);
    return banner;
}

QWidget* ComputerDashboardView::buildFocus()
{
    const PrimaryFocus focus = primaryFocus(env_.data->reports());
    auto* card = new ScreenBox(
        [](const DSColors& c, bool) { return frame(c.surface(), c.border(), 8, blackShadow(c, 0.04, 0.2, 4, 2)); },
        content());
    card->setObjectName(QStringLiteral("focusCard"));
    card->setShadowMargins(kShadowRoom);
    auto* row = makeRow(16, QMargins(16, 16, 16, 16) + kShadowRoom);
    card->setLayout(row);
    auto* bar = new ScreenBox([t = focus.tint](const DSColors& c, bool) { return frame(tintColor(t, c), std::nullopt, 2); },
                              card);
    bar->setFixedWidth(4);
    bar->setMinimumHeight(48);
    row->addWidget(bar);
    auto* circle = new ScreenBox(
        [t = focus.tint](const DSColors& c, bool) { return frame(withOpacity(tintColor(t, c), 0.12), std::nullopt, -1); },
        card);
    circle->setFixedSize(48, 48);
    auto* circleRow = makeRow(0);
    circle->setLayout(circleRow);
    auto* icon = new DSSymbol(focus.icon, 22, tinted(focus.tint), circle);
    icon->setObjectName(QStringLiteral("focusIcon"));
    circleRow->addWidget(icon, 0, Qt::AlignCenter);
    row->addWidget(circle, 0, Qt::AlignVCenter);
    auto* texts = makeColumn(2);
    auto* title = makeText(focus.title, DSFont::subheadline(), token(&DSColors::textPrimary), card);
    title->setObjectName(QStringLiteral("focusTitle"));
    auto* subtitle = makeText(focus.subtitle, DSFont::body(), token(&DSColors::textSecondary), card, 2);
    subtitle->setObjectName(QStringLiteral("focusSubtitle"));
    texts->addWidget(title);
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);
    if (focus.destination) {
        row->addWidget(new DSSymbol(QStringLiteral("chevron.right"), 14, token(&DSColors::textTertiary), card), 0,
                       Qt::AlignVCenter);
        card->setOnClick([this, to = *focus.destination] { select(to); });
    }
    return card;
}

QWidget* ComputerDashboardView::buildQuickActions()
{
    auto* section = new QWidget(content());
    auto* column = makeColumn(12);
    section->setLayout(column);
    column->addWidget(heading("dashboard.quickActions", section));
    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(12);
    const auto actions = quickActions(env_.data->reports());
    for (std::size_t i = 0; i < actions.size(); ++i) {
        const QuickAction& a = actions[i];
        auto* card = new ScreenBox(hoverCardFrame(3, 1, 6, 2), section);
        card->setObjectName(QStringLiteral("quickAction%1").arg(i));
        card->setHoverAnimation(150);
        card->setShadowMargins(kShadowRoom);
        card->setFixedHeight(100 + kShadowRoom.top() + kShadowRoom.bottom());
        card->setMinimumWidth(10);
        auto* body = makeColumn(8, QMargins(12, 12, 12, 12) + kShadowRoom);
        card->setLayout(body);
        auto* top = makeRow(8);
        top->addWidget(new DSSymbol(a.icon, 20, tinted(a.tint), card));
        top->addStretch(1);
        top->addWidget(new DSSymbol(QStringLiteral("chevron.right"), 12, token(&DSColors::textTertiary), card));
        body->addLayout(top);
        body->addStretch(1);
        body->addWidget(makeText(a.title, DSFont::bodyMedium(), token(&DSColors::textPrimary), card, 1));
        auto* subtitle = makeText(a.subtitle, DSFont::small(), token(&DSColors::textSecondary), card, 1);
        subtitle->setObjectName(QStringLiteral("quickActionSubtitle"));
        body->addWidget(subtitle);
        card->setOnClick([this, to = a.destination] { select(to); });
        grid->addWidget(card, 0, int(i));
        grid->setColumnStretch(int(i), 1);
    }
    column->addLayout(grid);
    return section;
}

QWidget* ComputerDashboardView::buildModules()
{
    auto* section = new QWidget(content());
    auto* column = makeColumn(12);
    section->setLayout(column);
    column->addWidget(heading("dashboard.systemModules", section));
    auto* rows = makeColumn(8);
    const auto items = moduleItems(env_.data->reports());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const ModuleItem& item = items[i];
        const VerdictPill verdict = verdictPill(item.status);
        auto* rowBox = new ScreenBox(hoverCardFrame(2, 1, 4, 1), section);
        rowBox->setObjectName(QStringLiteral("moduleRow%1").arg(i));
        rowBox->setHoverAnimation(150);
        rowBox->setShadowMargins(QMargins(2, 1, 2, 3));
        auto* row = makeRow(12, QMargins(12, 12, 12, 12) + QMargins(2, 1, 2, 3));
        rowBox->setLayout(row);

        auto* tile = new ScreenBox(
            [t = verdict.tint](const DSColors& c, bool) { return frame(withOpacity(tintColor(t, c), 0.1), std::nullopt, 6); },
            rowBox);
        tile->setFixedSize(40, 40);
        auto* tileRow = makeRow(0);
        tile->setLayout(tileRow);
        tileRow->addWidget(new DSSymbol(item.icon, 18, tinted(verdict.tint), tile), 0, Qt::AlignCenter);
        row->addWidget(tile, 0, Qt::AlignVCenter);

        auto* texts = makeColumn(2);
        texts->addWidget(makeText(item.title, DSFont::bodyMedium(), token(&DSColors::textPrimary), rowBox, 1));
        texts->addWidget(makeText(item.observation, DSFont::small(), token(&DSColors::textSecondary), rowBox, 1));
        row->addLayout(texts, 1);

        auto* pill = new ScreenBox(
            [t = verdict.tint](const DSColors& c, bool) { return frame(withOpacity(tintColor(t, c), 0.12), std::nullopt, -1); },
            rowBox);
        auto* pillRow = makeRow(4, QMargins(8, 3, 8, 3));
        pill->setLayout(pillRow);
        pillRow->addWidget(new DSSymbol(verdict.symbol, 10, tinted(verdict.tint), pill));
        auto* verdictText = makeText(L10n::string(verdict.verdictKey), DSFont::system(11, QFont::Medium), tinted(verdict.tint), pill);
        verdictText->setSingleLine();
        verdictText->setObjectName(QStringLiteral("verdict"));
        pillRow->addWidget(verdictText);
        row->addWidget(pill, 0, Qt::AlignVCenter);

        const bool attention = item.status == DomainStatus::yellow || item.status == DomainStatus::red;
        const auto actionColor = attention ? &DSColors::primary : &DSColors::textSecondary;
        auto* actionPill = new ScreenBox(
            [actionColor](const DSColors& c, bool) { return frame(withOpacity((c.*actionColor)(), 0.1), std::nullopt, -1); },
            rowBox);
        auto* actionRow = makeRow(0, QMargins(8, 4, 8, 4));
        actionPill->setLayout(actionRow);
        auto* actionText = makeText(item.action, DSFont::small(), token(actionColor), actionPill);
        actionText->setSingleLine();
        actionRow->addWidget(actionText);
        row->addWidget(actionPill, 0, Qt::AlignVCenter);
        row->addWidget(new DSSymbol(QStringLiteral("chevron.right"), 12, token(&DSColors::textTertiary), rowBox), 0,
                       Qt::AlignVCenter);
        rowBox->setOnClick([this, to = item.destination] { select(to); });
        rows->addWidget(rowBox);
    }
    column->addLayout(rows);
    return section;
}

}  // namespace tc
