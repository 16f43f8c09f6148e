#include "ui/screens/startup/startup_view.h"
#include "ui/screens/common/screen_shorthands.h"

#include "core/l10n.h"
#include "ui/design/button.h"
#include "ui/design/confirmation.h"
#include "ui/design/containers.h"
#include "ui/design/controls.h"
#include "ui/design/painting.h"
#include "ui/design/profile_chip.h"
#include "ui/design/security_section.h"
#include "ui/design/style/tokens.h"
#include "ui/screens/common/app_icons.h"
#include "ui/screens/common/screen_environment.h"

#include <QFileInfo>
#include <QPainter>

#include <set>

namespace tc {

using namespace startup;

namespace {

ColorRole tintRole(StartupTint tint)
{
    switch (tint) {
    case StartupTint::success: return token(&DSColors::success);
    case StartupTint::warning: return token(&DSColors::warning);
    case StartupTint::error: return token(&DSColors::error);
    case StartupTint::textSecondary: break;
    }
    return token(&DSColors::textSecondary);
}

class Divider : public DSWidget {
public:
    explicit Divider(QWidget* parent) : DSWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), colors().border()); }
};

class VerticalDivider : public DSWidget {
public:
    explicit VerticalDivider(QWidget* parent) : DSWidget(parent) { setFixedSize(1, 50); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), colors().border()); }
};

// A list frame: surface, rounded 8, border.
ScreenBox* makeListBox(QWidget* parent)
{
    auto* box = new ScreenBox(
        [](const DSColors& c, bool) { return std::optional<FrameSpec>(frame(c.surface(), c.border(), 8)); }, parent);
    box->setHoverAnimation(-1);
    return box;
}

// The empty state of a list: symbol over message, centred, on the list frame.
QWidget* makeEmptyState(const QString& symbol, const QString& message, QWidget* parent)
{
    auto* box = makeListBox(parent);
    auto* column = makeColumn(8, QMargins(24, 24, 24, 24));
    box->setLayout(column);
    column->addWidget(new DSSymbol(symbol, 24, token(&DSColors::success), box), 0, Qt::AlignHCenter);
    auto* text = makeText(message, DSFont::body(), token(&DSColors::textSecondary), box);
    text->setTextAlignment(Qt::AlignHCenter);
    column->addWidget(text);
    return box;
}

}  // namespace

// A login item's icon: the application's image stretched to 32 × 32, else the "app" symbol.
class ItemIcon : public DSWidget {
public:
    explicit ItemIcon(QWidget* parent) : DSWidget(parent) { setFixedSize(32, 32); }
    void setImage(std::optional<QImage> image)
    {
        image_ = std::move(image);
        update();
    }
    bool hasImage() const { return image_ && !image_->isNull(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (hasImage())
            p.drawImage(QRectF(0, 0, 32, 32), *image_);
        else
            drawSymbol(p, QStringLiteral("app"), QRectF(0, 0, 32, 32), 24, colors().textSecondary());
    }

private:
    std::optional<QImage> image_;
};

ImpactBadge::ImpactBadge(QWidget* parent) : DSWidget(parent)
{
    auto* row = makeRow(0, QMargins(6, 2, 6, 2));
    setLayout(row);
    text_ = makeText({}, DSFont::system(10, QFont::Medium), token(&DSColors::textSecondary), this, 1);
    text_->setSingleLine();
    row->addWidget(text_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setImpact(StartupImpact::unknown);
}

void ImpactBadge::setImpact(StartupImpact impact)
{
    impact_ = impact;
    text_->setText(impactLabel(impact));
    text_->setColorRole(tintRole(impactTint(impact)));
    update();
}

// The tint is the badge's frame, so its text knows what it is drawn on and takes a shade that reads there.
std::optional<FrameSpec> ImpactBadge::frameFor(bool) const
{
    return FrameSpec{withOpacity(tintRole(impactTint(impact_))(colors()), 0.15), std::nullopt, 0, -1, {}};
}

LoginItemRow::LoginItemRow(AppIconCache* icons, QWidget* parent) : QWidget(parent), icons_(icons)
{
    auto* column = makeColumn(0);
    setLayout(column);
    auto* row = makeRow(12, QMargins(12, 12, 12, 12));
    icon_ = new ItemIcon(this);
    row->addWidget(icon_, 0, Qt::AlignVCenter);
    auto* texts = makeColumn(2);
    name_ = makeText({}, DSFont::bodyMedium(), token(&DSColors::textPrimary), this, 1);
    texts->addWidget(name_);
    path_ = makeText({}, DSFont::small(), token(&DSColors::textSecondary), this, 1);
    texts->addWidget(path_);
    row->addLayout(texts, 1);
    badge_ = new ImpactBadge(this);
    row->addWidget(badge_, 0, Qt::AlignVCenter);
    state_ = named(makeText({}, DSFont::small(), token(&DSColors::success), this, 1), "loginItemState");
    state_->setSingleLine();
    row->addWidget(state_, 0, Qt::AlignVCenter);
    column->addLayout(row);
    divider_ = new Divider(this);
    column->addWidget(divider_);
}

void LoginItemRow::fill(const LoginItem& item, bool isLast)
{
    std::optional<QImage> image;
    if (item.icon && icons_) image = icons_->icon(item.id);
    icon_->setImage(image);
    name_->setText(item.name);
    path_->setVisible(item.path.has_value());
    // One line, shortened in the middle.
    path_->setText(item.path.value_or(QString()));
    path_->setToolTip(plainToolTip(item.path.value_or(QString())));
    badge_->setImpact(item.impact);
    state_->setText(item.isEnabled ? l10n("startup.enabled") : l10n("startup.disabled"));
    state_->setColorRole(item.isEnabled ? token(&DSColors::success) : token(&DSColors::textSecondary));
    divider_->setVisible(!isLast);
}

LaunchAgentRow::LaunchAgentRow(QWidget* parent) : QWidget(parent)
{
    auto* column = makeColumn(0);
    setLayout(column);
    auto* row = makeRow(12, QMargins(12, 12, 12, 12));
    auto* kindBox = new DSBox(token(&DSColors::surfaceSecondary), std::nullopt, 4, this);
    kindBox->setFixedSize(32, 32);
    auto* kindRow = makeRow(0);
    kindBox->setLayout(kindRow);
    kind_ = new DSSymbol({}, 16, token(&DSColors::textSecondary), kindBox);
    kindRow->addWidget(kind_, 0, Qt::AlignCenter);
    row->addWidget(kindBox, 0, Qt::AlignVCenter);
    auto* texts = makeColumn(2);
    label_ = makeText({}, DSFont::body(), token(&DSColors::textPrimary), this, 1);
    texts->addWidget(label_);
    detail_ = makeText({}, DSFont::small(), token(&DSColors::textSecondary), this, 1);
    texts->addWidget(detail_);
    row->addLayout(texts, 1);
    auto* badge = new DSBox(tokenAt(&DSColors::warning, 0.15), std::nullopt, -1, this);
    auto* badgeRow = makeRow(0, QMargins(6, 2, 6, 2));
    badge->setLayout(badgeRow);
    auto* badgeText = makeText(l10n("startup.runsAtBoot"), DSFont::small(), token(&DSColors::warning), badge, 1);
    badgeText->setSingleLine();
    badgeRow->addWidget(badgeText);
    badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    runsAtBoot_ = named(badge, "runsAtBoot");
    row->addWidget(badge, 0, Qt::AlignVCenter);
    dot_ = named(makeDot(8, token(&DSColors::textSecondary), this), "runningDot");
    row->addWidget(dot_, 0, Qt::AlignVCenter);
    column->addLayout(row);
    divider_ = new Divider(this);
    column->addWidget(divider_);
}

void LaunchAgentRow::fill(const LaunchAgent& agent, bool isLast)
{
    kind_->setSymbolName(agent.isSystem ? QStringLiteral("gearshape.fill") : QStringLiteral("person.fill"));
    kind_->setColorRole(agent.isSystem ? token(&DSColors::primary) : token(&DSColors::textSecondary));
    label_->setText(agent.label);
    const QString detail = agent.bundleIdentifier.value_or(agent.path);
    detail_->setText(detail);
    detail_->setToolTip(plainToolTip(detail));
    runsAtBoot_->setVisible(agent.runAtLoad);
    const bool running = agent.isRunning;
    dot_->setFrame([running](const DSColors& c, bool) {
        return std::optional<FrameSpec>(frame(running ? c.success() : c.textSecondary(), std::nullopt, 4));
    });
    dot_->setAccessibleName(L10n::string(QString::fromLatin1(running ? "startup.agent.running" : "startup.agent.notRunning")));
    divider_->setVisible(!isLast);
}

RecommendationCard::RecommendationCard(QWidget* parent)
    : ScreenBox([](const DSColors& c, bool) { return std::optional<FrameSpec>(frame(c.surface(), c.border(), 8)); },
                parent)
{
    setHoverAnimation(-1);
    auto* row = makeRow(12, QMargins(12, 12, 12, 12));
    setLayout(row);
    icon_ = new DSSymbol({}, 20, token(&DSColors::primary), this);
    icon_->setFixedWidth(32);
    row->addWidget(icon_, 0, Qt::AlignVCenter);
    auto* texts = makeColumn(4);
    title_ = makeText({}, DSFont::bodyMedium(), token(&DSColors::textPrimary), this);
    texts->addWidget(title_);
    description_ = makeText({}, DSFont::caption(), token(&DSColors::textSecondary), this);
    texts->addWidget(description_);
    row->addLayout(texts, 1);
    actionHolder_ = makeRow(0);
    row->addLayout(actionHolder_);
}

void RecommendationCard::fill(const StartupRecommendation& recommendation, DSUrlOpening* opener)
{
    icon_->setSymbolName(recommendation.icon);
    title_->setText(recommendation.title);
    description_->setText(recommendation.description);
    delete action_;
    action_ = nullptr;
    if (recommendation.action) {
        auto handler = recommendation.action->handler;
        action_ = new DSButton(
            recommendation.action->label, std::nullopt, DSButtonVariant::outline, DSButtonSize::sm,
            [handler] {
                if (handler) handler();
            },
            this);
        action_->setObjectName(QStringLiteral("recommendationAction"));
        // The only action opens the Login Items pane.
        if (const auto reason = opener->unavailableReason(StartupViewModel::loginItemsSettingsAddress())) {
            action_->setDisabledState(true);
            action_->setToolTip(plainToolTip(*reason));
        }
        actionHolder_->addWidget(action_, 0, Qt::AlignVCenter);
    }
}

// ---------------------------------------------------------------------------------------------------------------

StartupView::StartupView(const ScreenEnvironment& env, QWidget* parent)
    : ScreenPage(parent), opener_(env.urlOpener ? env.urlOpener : &DSUrlOpening::standard())
{
    setObjectName(QStringLiteral("startupView"));
    auto probes = env.startup ? env.startup : StartupProbes::system();
    DSUrlOpening* opener = opener_;
    model_ = new StartupViewModel(
        std::move(probes),
        [opener](const QString& address) {
            if (!opener->unavailableReason(address)) opener->open(address);
        },
        this);
    icons_ = new AppIconCache(env.workspace, this);
    connect(model_, &StartupViewModel::published, this, &StartupView::requestRefresh);
    connect(model_, &StartupViewModel::filterChanged, this, &StartupView::requestRefresh);
    connect(icons_, &AppIconCache::iconReady, this, [this] { requestRefresh(); });

    addSection(makeHeader(env));
    addSection(makeUptimeCard());
    addSection(makeLoginItems());
    addSection(makeAgents());
    addSection(makeRecommendations());
    refreshNow();
}

void StartupView::showEvent(QShowEvent* event)
{
    ScreenPage::showEvent(event);
    if (!loaded_) {
        loaded_ = true;
        model_->refresh();
    }
}

QWidget* StartupView::makeHeader(const ScreenEnvironment& env)
{
    auto* header = new QWidget(content());
    auto* column = makeColumn(8);
    header->setLayout(column);
    auto* top = makeRow(8);
    top->addWidget(new DSSymbol(QStringLiteral("power"), 24, token(&DSColors::primary), header));
    top->addWidget(makeText(l10n("startup.title"), DSFont::title(), token(&DSColors::textPrimary), header, 1));
    top->addStretch(1);
    auto* refresh = named(new ScreenBox({}, header), "startupRefresh");
    auto* refreshRow = makeRow(0);
    refresh->setLayout(refreshRow);
    refreshRow->addWidget(
        new DSSymbol(QStringLiteral("arrow.clockwise"), 14, token(&DSColors::textSecondary), refresh));
    refresh->setOnClick([this] { model_->refresh(); });
    refresh->setAccessibleName(L10n::string(QStringLiteral("startup.refresh")));
    top->addWidget(refresh);
    column->addLayout(top);
    column->addWidget(makeText(l10n("startup.subtitle"), DSFont::body(), token(&DSColors::textSecondary), header));
    if (env.profiles && env.data) {
        auto* chipRow = makeRow(0, QMargins(0, 2, 0, 0));
        chipRow->addWidget(new DSProfileChip(QStringLiteral("startup"),
                                             new ScreenProfileChipSource(*env.profiles, *env.data, this), header));
        chipRow->addStretch(1);
        column->addLayout(chipRow);
    }
    return header;
}

QWidget* StartupView::makeUptimeCard()
{
    auto* inner = new QWidget();
    auto* row = makeRow(24);
    inner->setLayout(row);
    row->addStretch(1);
    auto addColumn = [&](DSText*& value, const QFont& font, const char* captionKey, const char* name) {
        auto* column = makeColumn(4);
        value = named(makeText(QStringLiteral("0"), font, token(&DSColors::textPrimary), inner, 1), name);
        value->setSingleLine();
        column->addWidget(value, 0, Qt::AlignHCenter);
        auto* caption = makeText(l10n(captionKey), DSFont::small(), token(&DSColors::textSecondary), inner, 1);
        caption->setSingleLine();
        column->addWidget(caption, 0, Qt::AlignHCenter);
        row->addLayout(column);
    };
    QFont mono(DSFont::monoFamily());
    mono.setPixelSize(36);
    mono.setWeight(QFont::DemiBold);
    addColumn(uptime_, mono, "startup.uptime", "startupUptime");
    row->addWidget(new VerticalDivider(inner), 0, Qt::AlignVCenter);
    addColumn(loginCount_, DSFont::system(36, QFont::DemiBold), "startup.loginItems", "startupLoginCount");
    row->addWidget(new VerticalDivider(inner), 0, Qt::AlignVCenter);
    addColumn(agentCount_, DSFont::system(36, QFont::DemiBold), "startup.backgroundAgents", "startupAgentCount");
    row->addStretch(1);
    return named(new DSCard(inner, 16, content()), "startupUptimeCard");
}

QWidget* StartupView::makeLoginItems()
{
    auto* section = new QWidget(content());
    auto* column = makeColumn(12);
    section->setLayout(column);
    auto* head = makeRow(8);
    head->addWidget(
        makeText(l10n("startup.loginItemsTitle"), DSFont::subheadline(), token(&DSColors::textPrimary), section, 1));
    head->addStretch(1);
    const QString address = StartupViewModel::loginItemsSettingsAddress();
    auto* open = named(new DSButton(
                           l10n("startup.openSystemSettings"), std::nullopt, DSButtonVariant::link, DSButtonSize::sm,
                           [this] { model_->openLoginItemsSettings(); }, section),
                       "startupOpenSettings");
    if (const auto reason = opener_->unavailableReason(address)) {
        open->setDisabledState(true);
        open->setToolTip(plainToolTip(*reason));
    }
    head->addWidget(open);
    column->addLayout(head);
    loginEmpty_ = named(makeEmptyState(QStringLiteral("checkmark.circle"), l10n("startup.noLoginItems"), section),
                        "loginItemsEmpty");
    column->addWidget(loginEmpty_);
    loginList_ = named(makeListBox(section), "loginItemsList");
    auto* list = makeColumn(0);
    loginList_->setLayout(list);
    column->addWidget(loginList_);
    loginRows_ = std::make_unique<KeyedRows<QString, LoginItemRow>>(list);
    return section;
}

QWidget* StartupView::makeAgents()
{
    auto* section = new QWidget(content());
    auto* column = makeColumn(12);
    section->setLayout(column);
    auto* head = makeRow(8);
    head->addWidget(
        makeText(l10n("startup.launchAgentsTitle"), DSFont::subheadline(), token(&DSColors::textPrimary), section, 1));
    head->addStretch(1);
    filter_ = named(new DSSegmentedControl(
                        {l10n("startup.filterAll"), l10n("startup.filterUser"), l10n("startup.filterSystem")}, 0,
                        [this](int index) {
                            model_->setAgentFilter(index == 1   ? AgentFilter::user
                                                   : index == 2 ? AgentFilter::system
                                                                : AgentFilter::all);
                        },
                        section),
                    "agentFilter");
    filter_->setFixedWidth(std::max(200, filter_->sizeHint().width()));
    head->addWidget(filter_);
    column->addLayout(head);
    agentEmpty_ = named(makeEmptyState(QStringLiteral("tray"), l10n("startup.noAgents"), section), "agentsEmpty");
    column->addWidget(agentEmpty_);
    agentList_ = named(makeListBox(section), "agentsList");
    auto* list = makeColumn(0);
    agentList_->setLayout(list);
    column->addWidget(agentList_);
    agentRows_ = std::make_unique<KeyedRows<QString, LaunchAgentRow>>(list);
    return section;
}

QWidget* StartupView::makeRecommendations()
{
    recommendations_ = named(new QWidget(content()), "startupRecommendations");
    auto* column = makeColumn(12);
    recommendations_->setLayout(column);
    column->addWidget(makeText(l10n("startup.recommendations"), DSFont::subheadline(), token(&DSColors::textPrimary),
                               recommendations_, 1));
    recommendationRows_ = std::make_unique<KeyedRows<QString, RecommendationCard>>(column, 1);
    recommendations_->hide();
    return recommendations_;
}

void StartupView::refresh()
{
    uptime_->setText(formatDuration(model_->lastBootDuration()));
    loginCount_->setText(QString::number(model_->loginItems().size()));
    agentCount_->setText(QString::number(model_->launchAgents().size()));

    const auto& items = model_->loginItems();
    loginEmpty_->setVisible(items.empty());
    loginList_->setVisible(!items.empty());
    loginRows_->sync(
        items, [](const LoginItem& i) { return i.id; },
        [this](const LoginItem&) { return new LoginItemRow(icons_, loginList_); },
        [count = items.size()](LoginItemRow* row, const LoginItem& item, std::size_t index) {
            row->fill(item, index + 1 == count);
        });

    const std::vector<LaunchAgent> agents = model_->filteredAgents();
    agentEmpty_->setVisible(agents.empty());
    agentList_->setVisible(!agents.empty());
    // The same label can be in the user's and the machine's folders: each file keeps its own row.
    auto keyOf = [](const LaunchAgent& a) {
        return (a.isSystem ? QStringLiteral("s:") : QStringLiteral("u:")) + a.label + QLatin1Char('\n') + a.path;
    };
    std::vector<LaunchAgent> unique;
    std::set<QString> seen;
    for (const LaunchAgent& a : agents) {
        if (seen.insert(keyOf(a)).second) unique.push_back(a);
    }
    agentRows_->sync(
        unique, keyOf, [this](const LaunchAgent&) { return new LaunchAgentRow(agentList_); },
        [count = unique.size()](LaunchAgentRow* row, const LaunchAgent& agent, std::size_t index) {
            row->fill(agent, index + 1 == count);
        });
    const int filterIndex = model_->agentFilter() == AgentFilter::user     ? 1
                            : model_->agentFilter() == AgentFilter::system ? 2
                                                                           : 0;
    filter_->setCurrentIndex(filterIndex);

    const auto& recs = model_->recommendations();
    recommendations_->setVisible(!recs.empty());
    recommendationRows_->sync(
        recs, [](const StartupRecommendation& r) { return r.id; },
        [this](const StartupRecommendation&) { return new RecommendationCard(recommendations_); },
        [this](RecommendationCard* card, const StartupRecommendation& r, std::size_t) { card->fill(r, opener_); });
}

}  // namespace tc
