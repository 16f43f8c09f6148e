#include "ui/screens/dashboard/dashboard_view.h"
#include "ui/screens/common/screen_shorthands.h"

#include "core/l10n.h"
#include "diagnosis/profiles/profile_detection_engine.h"
#include "diagnosis/profiles/profile_manager.h"
#include "platform/clock.h"
#include "ui/design/button.h"
#include "ui/screens/dashboard/dashboard_model.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tc {

namespace {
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

FrameFn tintFrame(StatusTint tint, double opacity, double radius)
{
    return
        [=](const DSColors& c, bool) { return frame(withOpacity(tintColor(tint, c), opacity), std::nullopt, radius); };
}

QWidget* heading(const char* key, QWidget* parent)
{
    return makeText(l10n(key), DSFont::subheadline(), token(&DSColors::textPrimary), parent);
}

const QMargins kShadowRoom(4, 2, 4, 6);
}  // namespace

ComputerDashboardView::ComputerDashboardView(ScreenEnvironment env, QWidget* parent)
    : ScreenPage(parent), env_(std::move(env))
{
    setObjectName(QStringLiteral("dashboardScreen"));
    addSection(makeHeader());
    addSection(makeSuggestion());
    addSection(makeFocus());
    addSection(makeQuickActions());
    addSection(makeModules());
    connect(env_.data, &ScreenData::changed, this, &ScreenPage::requestRefresh);
    if (env_.profiles)
        connect(env_.profiles, &ProfileManager::currentProfileChanged, this, &ScreenPage::requestRefresh);
    if (env_.detector)
        connect(env_.detector, &ProfileDetectionEngine::suggestionChanged, this, &ScreenPage::requestRefresh);
    refreshNow();
}

void ComputerDashboardView::select(SidebarItem item) const { env_.navigate(item); }

QWidget* ComputerDashboardView::makeHeader()
{
    auto* header = named(new QWidget(content()), "dashboardHeader");
    auto* row = makeRow(12, QMargins(0, 0, 0, 4));
    header->setLayout(row);
    auto* left = makeColumn(3);
    greeting_ = named(makeText({}, DSFont::title(), token(&DSColors::textPrimary), header), "greeting");
    left->addWidget(greeting_);

    auto* profileLine = named(new ScreenBox({}, header), "profileLine");
    auto* lineRow = makeRow(5);
    profileLine->setLayout(lineRow);
    profileIcon_ = new DSSymbol(QString(), 10, token(&DSColors::textSecondary), profileLine);
    lineRow->addWidget(profileIcon_);
    profileText_ = makeText({}, DSFont::small(), token(&DSColors::textSecondary), profileLine, 1);
    lineRow->addWidget(profileText_);
    lineRow->addWidget(new DSSymbol(QStringLiteral("chevron.right"), 8, token(&DSColors::textSecondary), profileLine));
    profileLine->setToolTip(l10n("dashboard.changeProfile"));
    profileLine->setOnClick([this] { select(SidebarItem::profiles); });
    auto* lineHolder = makeRow(0);
    lineHolder->addWidget(profileLine);
    lineHolder->addStretch(1);
    left->addLayout(lineHolder);
    row->addLayout(left, 1);

    updatePill_ = named(
        new ScreenBox([](const DSColors& c, bool) { return frame(c.surfaceSecondary(), std::nullopt, -1); }, header),
        "updatePill");
    auto* pillRow = makeRow(0, QMargins(8, 4, 8, 4));
    updatePill_->setLayout(pillRow);
    updateText_ = makeText({}, DSFont::small(), token(&DSColors::textTertiary), updatePill_);
    updateText_->setSingleLine();
    pillRow->addWidget(updateText_);
    row->addWidget(updatePill_, 0, Qt::AlignVCenter);
    return header;
}

QWidget* ComputerDashboardView::makeSuggestion()
{
    suggestion_ = named(
        new ScreenBox([](const DSColors& c,
                         bool) { return frame(withOpacity(c.primary(), 0.08), withOpacity(c.primary(), 0.3), 8); },
                      content()),
        "suggestionBanner");
    auto* row = makeRow(12, QMargins(16, 16, 16, 16));
    suggestion_->setLayout(row);
    suggestionIcon_ = new DSSymbol(QString(), 20, token(&DSColors::primary), suggestion_);
    row->addWidget(suggestionIcon_, 0, Qt::AlignVCenter);
    auto* texts = makeColumn(2);
    suggestionTitle_ = makeText({}, DSFont::bodyMedium(), token(&DSColors::textPrimary), suggestion_);
    suggestionBody_ = makeText({}, DSFont::small(), token(&DSColors::textSecondary), suggestion_);
    texts->addWidget(suggestionTitle_);
    texts->addWidget(suggestionBody_);
    row->addLayout(texts, 1);
    auto* accept = named(new DSButton(
                             l10n("dashboard.suggestSwitch"), std::nullopt, DSButtonVariant::primary, DSButtonSize::sm,
                             [this] {
                                 if (env_.detector) env_.detector->acceptSuggestion();
                             },
                             suggestion_),
                         "suggestionAccept");
    row->addWidget(accept, 0, Qt::AlignVCenter);
    auto* later = named(new ScreenBox({}, suggestion_), "suggestionDismiss");
    auto* laterRow = makeRow(0);
    later->setLayout(laterRow);
    auto* laterText = makeText(l10n("common.notNow"), DSFont::body(), token(&DSColors::textSecondary), later);
    laterText->setSingleLine();
    laterRow->addWidget(laterText);
    later->setOnClick([this] {
        if (env_.detector) env_.detector->dismissSuggestion();
    });
    row->addWidget(later, 0, Qt::AlignVCenter);
    return suggestion_;
}

QWidget* ComputerDashboardView::makeFocus()
{
    focusCard_ =
        named(new ScreenBox([](const DSColors& c,
                               bool) { return frame(c.surface(), c.border(), 8, blackShadow(c, 0.04, 0.2, 4, 2)); },
                            content()),
              "focusCard");
    focusCard_->setShadowMargins(kShadowRoom);
    auto* row = makeRow(16, QMargins(16, 16, 16, 16) + kShadowRoom);
    focusCard_->setLayout(row);
    focusBar_ = new ScreenBox({}, focusCard_);
    focusBar_->setFixedWidth(4);
    focusBar_->setMinimumHeight(48);
    row->addWidget(focusBar_);
    focusCircle_ = new ScreenBox({}, focusCard_);
    focusCircle_->setFixedSize(48, 48);
    auto* circleRow = makeRow(0);
    focusCircle_->setLayout(circleRow);
    focusIcon_ = named(new DSSymbol(QString(), 22, token(&DSColors::textSecondary), focusCircle_), "focusIcon");
    circleRow->addWidget(focusIcon_, 0, Qt::AlignCenter);
    row->addWidget(focusCircle_, 0, Qt::AlignVCenter);
    auto* texts = makeColumn(2);
    focusTitle_ = named(makeText({}, DSFont::subheadline(), token(&DSColors::textPrimary), focusCard_), "focusTitle");
    focusSubtitle_ =
        named(makeText({}, DSFont::body(), token(&DSColors::textSecondary), focusCard_, 2), "focusSubtitle");
    texts->addWidget(focusTitle_);
    texts->addWidget(focusSubtitle_);
    row->addLayout(texts, 1);
    focusChevron_ = new DSSymbol(QStringLiteral("chevron.right"), 14, token(&DSColors::textTertiary), focusCard_);
    row->addWidget(focusChevron_, 0, Qt::AlignVCenter);
    return focusCard_;
}

QWidget* ComputerDashboardView::makeQuickActions()
{
    auto* section = new QWidget(content());
    auto* column = makeColumn(12);
    section->setLayout(column);
    column->addWidget(heading("dashboard.quickActions", section));
    auto* cards = makeRow(12);
    column->addLayout(cards);
    quickActions_ = std::make_unique<KeyedRows<QString, ScreenBox>>(cards, 0, 1);
    return section;
}

ScreenBox* ComputerDashboardView::makeQuickActionCard(const QuickAction& a)
{
    auto* card = new ScreenBox(hoverCardFrame(3, 1, 6, 2), content());
    card->setHoverAnimation(150);
    card->setShadowMargins(kShadowRoom);
    card->setFixedHeight(100 + kShadowRoom.top() + kShadowRoom.bottom());
    card->setMinimumWidth(10);
    auto* body = makeColumn(8, QMargins(12, 12, 12, 12) + kShadowRoom);
    card->setLayout(body);
    auto* top = makeRow(8);
    top->addWidget(named(new DSSymbol(a.icon, 20, tinted(a.tint), card), "quickActionIcon"));
    top->addStretch(1);
    top->addWidget(new DSSymbol(QStringLiteral("chevron.right"), 12, token(&DSColors::textTertiary), card));
    body->addLayout(top);
    body->addStretch(1);
    body->addWidget(
        named(makeText(a.title, DSFont::bodyMedium(), token(&DSColors::textPrimary), card, 1), "quickActionTitle"));
    body->addWidget(
        named(makeText({}, DSFont::small(), token(&DSColors::textSecondary), card, 1), "quickActionSubtitle"));
    return card;
}

void ComputerDashboardView::fillQuickActionCard(ScreenBox* card, const QuickAction& a)
{
    auto* icon = card->findChild<DSSymbol*>(QStringLiteral("quickActionIcon"));
    icon->setSymbolName(a.icon);
    icon->setColorRole(tinted(a.tint));
    card->findChild<DSText*>(QStringLiteral("quickActionTitle"))->setText(a.title);
    card->findChild<DSText*>(QStringLiteral("quickActionSubtitle"))->setText(a.subtitle);
    card->setOnClick([this, to = a.destination] { select(to); });
}

QWidget* ComputerDashboardView::makeModules()
{
    auto* section = new QWidget(content());
    auto* column = makeColumn(12);
    section->setLayout(column);
    column->addWidget(heading("dashboard.systemModules", section));
    auto* rows = makeColumn(8);
    column->addLayout(rows);
    modules_ = std::make_unique<KeyedRows<QString, ScreenBox>>(rows);
    return section;
}

ScreenBox* ComputerDashboardView::makeModuleRow(const ModuleItem& item)
{
    auto* rowBox = new ScreenBox(hoverCardFrame(2, 1, 4, 1), content());
    rowBox->setHoverAnimation(150);
    rowBox->setShadowMargins(QMargins(2, 1, 2, 3));
    auto* row = makeRow(12, QMargins(12, 12, 12, 12) + QMargins(2, 1, 2, 3));
    rowBox->setLayout(row);

    auto* tile = named(new ScreenBox({}, rowBox), "moduleTile");
    tile->setFixedSize(40, 40);
    auto* tileRow = makeRow(0);
    tile->setLayout(tileRow);
    tileRow->addWidget(named(new DSSymbol(item.icon, 18, token(&DSColors::textSecondary), tile), "moduleIcon"), 0,
                       Qt::AlignCenter);
    row->addWidget(tile, 0, Qt::AlignVCenter);

    auto* texts = makeColumn(2);
    texts->addWidget(
        named(makeText(item.title, DSFont::bodyMedium(), token(&DSColors::textPrimary), rowBox, 1), "moduleTitle"));
    texts->addWidget(named(makeText({}, DSFont::small(), token(&DSColors::textSecondary), rowBox, 2), "observation"));
    row->addLayout(texts, 1);

    auto* pill = named(new ScreenBox({}, rowBox), "verdictPill");
    auto* pillRow = makeRow(4, QMargins(8, 3, 8, 3));
    pill->setLayout(pillRow);
    pillRow->addWidget(named(new DSSymbol(QString(), 10, token(&DSColors::textSecondary), pill), "verdictSymbol"));
    auto* verdictText =
        named(makeText({}, DSFont::system(11, QFont::Medium), token(&DSColors::textSecondary), pill), "verdict");
    verdictText->setSingleLine();
    pillRow->addWidget(verdictText);
    row->addWidget(pill, 0, Qt::AlignVCenter);

    auto* actionPill = named(new ScreenBox({}, rowBox), "actionPill");
    auto* actionRow = makeRow(0, QMargins(8, 4, 8, 4));
    actionPill->setLayout(actionRow);
    auto* actionText = named(makeText({}, DSFont::small(), token(&DSColors::textSecondary), actionPill), "actionText");
    actionText->setSingleLine();
    actionRow->addWidget(actionText);
    row->addWidget(actionPill, 0, Qt::AlignVCenter);
    row->addWidget(new DSSymbol(QStringLiteral("chevron.right"), 12, token(&DSColors::textTertiary), rowBox), 0,
                   Qt::AlignVCenter);
    return rowBox;
}

void ComputerDashboardView::fillModuleRow(ScreenBox* row, const ModuleItem& item)
{
    const VerdictPill verdict = verdictPill(item.status);
    row->findChild<ScreenBox*>(QStringLiteral("moduleTile"))->setFrame(tintFrame(verdict.tint, 0.1, 6));
    auto* icon = row->findChild<DSSymbol*>(QStringLiteral("moduleIcon"));
    icon->setSymbolName(item.icon);
    icon->setColorRole(tinted(verdict.tint));
    row->findChild<DSText*>(QStringLiteral("moduleTitle"))->setText(item.title);
    row->findChild<DSText*>(QStringLiteral("observation"))->setText(item.observation);
    row->findChild<ScreenBox*>(QStringLiteral("verdictPill"))->setFrame(tintFrame(verdict.tint, 0.12, -1));
    auto* symbol = row->findChild<DSSymbol*>(QStringLiteral("verdictSymbol"));
    symbol->setSymbolName(verdict.symbol);
    symbol->setColorRole(tinted(verdict.tint));
    auto* verdictText = row->findChild<DSText*>(QStringLiteral("verdict"));
    verdictText->setText(L10n::string(verdict.verdictKey));
    verdictText->setColorRole(tinted(verdict.tint));
    const bool attention = item.status == DomainStatus::yellow || item.status == DomainStatus::red;
    const auto actionColor = attention ? &DSColors::primary : &DSColors::textSecondary;
    row->findChild<ScreenBox*>(QStringLiteral("actionPill"))->setFrame([actionColor](const DSColors& c, bool) {
        return frame(withOpacity((c.*actionColor)(), 0.1), std::nullopt, -1);
    });
    auto* actionText = row->findChild<DSText*>(QStringLiteral("actionText"));
    actionText->setText(item.action);
    actionText->setColorRole(token(actionColor));
    row->setOnClick([this, to = item.destination] { select(to); });
}

void ComputerDashboardView::refresh()
{
    const auto& reports = env_.data->reports();

    // Header.
    const QDateTime now = env_.clock ? env_.clock->now() : QDateTime::currentDateTimeUtc();
    greeting_->setText(L10n::string(greetingKeyAt(now)));
    const UserProfile profile = env_.profiles ? env_.profiles->currentProfile() : UserProfile::general();
    profileIcon_->setSymbolName(profile.icon);
    profileText_->setText(L10n::format(QStringLiteral("dashboard.evaluatedFor"), {L10n::arg(profile.displayName())}));
    const auto updated = updateTimeText(reports);
    updatePill_->setVisible(bool(updated));
    if (updated) updateText_->setText(*updated);

    // Suggestion.
    std::optional<UserProfile> suggested;
    if (env_.detector) suggested = env_.detector->suggestion();
    suggestion_->setVisible(bool(suggested));
    if (suggested) {
        const QString name = suggested->displayName();
        suggestionIcon_->setSymbolName(suggested->icon);
        suggestionTitle_->setText(L10n::format(QStringLiteral("dashboard.suggestProfileTitle"), {L10n::arg(name)}));
        suggestionBody_->setText(L10n::format(QStringLiteral("dashboard.suggestProfileBody"), {L10n::arg(name)}));
    }

    // Focus.
    const PrimaryFocus focus = primaryFocus(reports);
    focusBar_->setFrame(tintFrame(focus.tint, 1.0, 2));
    focusCircle_->setFrame(tintFrame(focus.tint, 0.12, -1));
    focusIcon_->setSymbolName(focus.icon);
    focusIcon_->setColorRole(tinted(focus.tint));
    focusTitle_->setText(focus.title);
    focusSubtitle_->setText(focus.subtitle);
    focusChevron_->setVisible(bool(focus.destination));
    if (focus.destination)
        focusCard_->setOnClick([this, to = *focus.destination] { select(to); });
    else
        focusCard_->setOnClick({});

    const auto titleOfAction = [](const QuickAction& a) { return a.title; };
    quickActions_->sync(
        quickActions(reports), titleOfAction, [this](const QuickAction& a) { return makeQuickActionCard(a); },
        [this](ScreenBox* card, const QuickAction& a, std::size_t i) {
            card->setObjectName(QStringLiteral("quickAction%1").arg(i));
            fillQuickActionCard(card, a);
        });
    const auto titleOfModule = [](const ModuleItem& m) { return m.title; };
    modules_->sync(
        moduleItems(reports), titleOfModule, [this](const ModuleItem& m) { return makeModuleRow(m); },
        [this](ScreenBox* row, const ModuleItem& m, std::size_t i) {
            row->setObjectName(QStringLiteral("moduleRow%1").arg(i));
            fillModuleRow(row, m);
        });
}

}  // namespace tc
