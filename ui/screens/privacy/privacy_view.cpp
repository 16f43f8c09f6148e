#include "ui/screens/privacy/privacy_view.h"
#include "ui/screens/common/screen_shorthands.h"

#include "core/l10n.h"
#include "ui/design/button.h"
#include "ui/design/containers.h"
#include "ui/design/painting.h"
#include "ui/design/profile_chip.h"
#include "ui/design/security_section.h"
#include "ui/design/style/tokens.h"
#include "ui/screens/common/app_icons.h"
#include "ui/screens/common/screen_environment.h"
#include "ui/screens/privacy/privacy_parts.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>

namespace tc {

using namespace privacy_parts;

PrivacyView::PrivacyView(const ScreenEnvironment& env, QWidget* parent)
    : ScreenPage(parent),
      ownOpener_(std::make_unique<SettingsToolOpening>(env.urlOpener ? env.urlOpener : &DSUrlOpening::standard(),
                                                       env.quickWins)),
      opener_(ownOpener_.get())
{
    setObjectName(QStringLiteral("privacyView"));
    auto probes = env.privacy ? env.privacy : PrivacyProbes::system();
    DSUrlOpening* opener = opener_;
    model_ = new PrivacyViewModel(
        std::move(probes),
        [opener](const QString& address) {
            if (!opener->unavailableReason(address)) opener->open(address);
        },
        this);
    icons_ = new AppIconCache(env.workspace, this);
    connect(model_, &PrivacyViewModel::refreshed, this, &PrivacyView::requestRefresh);
    connect(icons_, &AppIconCache::iconReady, this, [this] { requestRefresh(); });

    addSection(makeHeader(env));
    addSection(makeScoreCard());
    addSection(makeBanner());
    addSection(makePermissions());
    addSection(makeConcerns());
    addSection(makeRecommendations());
    refreshNow();
}

void PrivacyView::showEvent(QShowEvent* event)
{
    ScreenPage::showEvent(event);
    if (!loaded_) {
        loaded_ = true;
        model_->refresh();  // each time the screen is made visible for the first time
    }
}

QWidget* PrivacyView::makeHeader(const ScreenEnvironment& env)
{
    auto* header = new QWidget(content());
    auto* column = makeColumn(8);
    header->setLayout(column);
    auto* top = makeRow(8);
    top->addWidget(new DSSymbol(QStringLiteral("hand.raised.fill"), 24, token(&DSColors::primary), header));
    top->addWidget(makeText(l10n("privacy.title"), DSFont::title(), token(&DSColors::textPrimary), header, 1));
    top->addStretch(1);
    auto* refresh = named(new ScreenBox({}, header), "privacyRefresh");
    auto* refreshRow = makeRow(0);
    refresh->setLayout(refreshRow);
    refreshRow->addWidget(
        new DSSymbol(QStringLiteral("arrow.clockwise"), 14, token(&DSColors::textSecondary), refresh));
    refresh->setOnClick([this] { model_->refresh(); });
    refresh->setAccessibleName(l10n("privacy.refresh"));
    top->addWidget(refresh);
    column->addLayout(top);
    column->addWidget(makeText(l10n("privacy.subtitle"), DSFont::body(), token(&DSColors::textSecondary), header));
    if (env.profiles && env.data) {
        auto* chipRow = makeRow(0, QMargins(0, 2, 0, 0));
        chipRow->addWidget(
            new DSProfileChip(std::nullopt, new ScreenProfileChipSource(*env.profiles, *env.data, this), header));
        chipRow->addStretch(1);
        column->addLayout(chipRow);
    }
    return header;
}

QWidget* PrivacyView::makeScoreCard()
{
    auto* inner = new QWidget();
    auto* row = makeRow(24);
    inner->setLayout(row);
    gauge_ = named(new PrivacyScoreGauge(inner), "privacyGauge");
    row->addWidget(gauge_, 0, Qt::AlignVCenter);
    auto* texts = makeColumn(12);
    scoreLabel_ =
        named(makeText({}, DSFont::subheadline(), token(&DSColors::textPrimary), inner, 1), "privacyScoreLabel");
    texts->addWidget(scoreLabel_);
    texts->addWidget(
        makeText(l10n("privacy.scoreExplanation"), DSFont::caption(), token(&DSColors::textSecondary), inner));
    notChecked_ = named(makeText({}, DSFont::caption(), token(&DSColors::warning), inner), "privacyNotChecked");
    notChecked_->hide();
    texts->addWidget(notChecked_);
    auto* components = makeRow(16);
    const char* keys[] = {"privacy.permissions", "privacy.exposure", "privacy.protection"};
    for (int i = 0; i < 3; ++i) {
        components_[i] = new ScoreComponent(l10n(keys[i]), inner);
        components->addWidget(components_[i]);
    }
    components->addStretch(1);
    texts->addLayout(components);
    row->addLayout(texts, 1);
    return named(new DSCard(inner, 16, content()), "privacyScoreCard");
}

QWidget* PrivacyView::makeBanner()
{
    banner_ = named(new ScreenBox(
                        [](const DSColors& c, bool) {
                            return std::optional<FrameSpec>(
                                frame(withOpacity(c.warning(), 0.1), withOpacity(c.warning(), 0.3), 8));
                        },
                        content()),
                    "privacyBanner");
    static_cast<ScreenBox*>(banner_)->setHoverAnimation(-1);
    auto* row = makeRow(12, QMargins(12, 12, 12, 12));
    banner_->setLayout(row);
    row->addWidget(
        new DSSymbol(QStringLiteral("exclamationmark.triangle.fill"), 20, token(&DSColors::warning), banner_), 0,
        Qt::AlignVCenter);
    auto* texts = makeColumn(4);
    texts->addWidget(
        makeText(l10n("privacy.limitedDataTitle"), DSFont::bodyMedium(), token(&DSColors::textPrimary), banner_));
    texts->addWidget(
        makeText(l10n("privacy.limitedDataDesc"), DSFont::small(), token(&DSColors::textSecondary), banner_));
    row->addLayout(texts, 1);
    const QString address = privacyPaneAddress(QStringLiteral("AllFiles"));
    DSUrlOpening* opener = opener_;
    auto* enable = makeOpenButton(
        l10n("privacy.enable"), std::nullopt, address, DSButtonVariant::primary, opener_,
        [opener, address] { opener->open(address); }, banner_);
    enable->setObjectName(QStringLiteral("privacyBannerEnable"));
    // Where no settings page answers for the grants there is nothing to enable from here.
    enable->setVisible(!opener_ || !opener_->unavailableReason(address));
    row->addWidget(enable, 0, Qt::AlignVCenter);
    banner_->hide();
    return banner_;
}

QWidget* PrivacyView::makePermissions()
{
    auto* section = new QWidget(content());
    auto* column = makeColumn(12);
    section->setLayout(column);
    auto* head = makeRow(8);
    head->addWidget(
        makeText(l10n("privacy.permissionsTitle"), DSFont::subheadline(), token(&DSColors::textPrimary), section, 1));
    head->addStretch(1);
    const QString address = permissionSettingsAddress(QString());
    DSUrlOpening* opener = opener_;
    auto* open = makeOpenButton(
        l10n("privacy.openSettings"), std::nullopt, address, DSButtonVariant::link, opener_,
        [opener, address] { opener->open(address); }, section);
    open->setObjectName(QStringLiteral("privacyOpenSettings"));
    head->addWidget(open);
    column->addLayout(head);
    grid_ = new QGridLayout();
    grid_->setHorizontalSpacing(12);
    grid_->setVerticalSpacing(12);
    for (int c = 0; c < 3; ++c) grid_->setColumnStretch(c, 1);
    column->addLayout(grid_);
    return section;
}

QWidget* PrivacyView::makeConcerns()
{
    concerns_ = named(new QWidget(content()), "privacyConcerns");
    auto* column = makeColumn(12);
    concerns_->setLayout(column);
    auto* head = makeRow(8);
    head->addWidget(
        new DSSymbol(QStringLiteral("exclamationmark.triangle.fill"), 14, token(&DSColors::warning), concerns_));
    head->addWidget(
        makeText(l10n("privacy.concerns"), DSFont::subheadline(), token(&DSColors::textPrimary), concerns_, 1));
    head->addStretch(1);
    column->addLayout(head);
    concernRows_ = std::make_unique<KeyedRows<QString, ConcernCard>>(column, 1);
    concerns_->hide();
    return concerns_;
}

QWidget* PrivacyView::makeRecommendations()
{
    recommendations_ = named(new QWidget(content()), "privacyRecommendations");
    auto* column = makeColumn(12);
    recommendations_->setLayout(column);
    column->addWidget(makeText(l10n("privacy.recommendations"), DSFont::subheadline(), token(&DSColors::textPrimary),
                               recommendations_, 1));
    recommendationRows_ = std::make_unique<KeyedRows<QString, RecommendationRow>>(column, 1);
    recommendations_->hide();
    return recommendations_;
}

void PrivacyView::showPermission(const QString& id)
{
    const auto& permissions = model_->current().permissions;
    const auto it =
        std::find_if(permissions.begin(), permissions.end(), [&](const PrivacyPermission& p) { return p.id == id; });
    if (it == permissions.end()) return;
    if (sheet_) sheet_->close();
    DSUrlOpening* opener = opener_;
    sheet_ = new PermissionDetailSheet(
        *it, icons_,
        [opener](const QString& permissionId) {
            const QString address = permissionSettingsAddress(permissionId);
            if (!opener->unavailableReason(address)) opener->open(address);
        },
        opener_, this);
    sheet_->setAttribute(Qt::WA_DeleteOnClose);
    sheet_->open();
}

void PrivacyView::refresh()
{
    const PrivacyResult& r = model_->current();
    gauge_->setScore(r.privacyScore);
    scoreLabel_->setText(scoreLabel(r.privacyScore));
    components_[0]->setValue(r.permissionScore);
    components_[1]->setValue(r.exposureScore);
    components_[2]->setValue(r.protectionScore);
    const QString unchecked = notCheckedText(r.notChecked);
    notChecked_->setText(unchecked);
    notChecked_->setVisible(!unchecked.isEmpty());
    // The banner belongs to an unreadable database, but only once a refresh has said so.
    banner_->setVisible(!r.canReadTCC && !r.permissions.empty());

    for (std::size_t i = 0; i < r.permissions.size(); ++i) {
        const PrivacyPermission& p = r.permissions[i];
        PermissionCard*& card = cards_[p.id];
        if (!card) {
            card = new PermissionCard(icons_, content());
            card->setObjectName(QStringLiteral("permission_") + p.id);
        }
        const int at = int(i);
        if (grid_->indexOf(card) < 0 || grid_->itemAtPosition(at / 3, at % 3) == nullptr ||
            grid_->itemAtPosition(at / 3, at % 3)->widget() != card) {
            grid_->removeWidget(card);
            grid_->addWidget(card, at / 3, at % 3);
        }
        const QString id = p.id;
        card->fill(p, [this, id] { showPermission(id); });
    }

    concerns_->setVisible(!r.concerns.empty());
    concernRows_->sync(
        r.concerns, [](const PrivacyConcern& c) { return c.id; },
        [this](const PrivacyConcern&) { return new ConcernCard(opener_, concerns_); },
        [](ConcernCard* card, const PrivacyConcern& c, std::size_t) { card->fill(c); });
    recommendations_->setVisible(!r.recommendations.empty());
    recommendationRows_->sync(
        r.recommendations, [](const PrivacyRecommendation& rec) { return rec.id; },
        [this](const PrivacyRecommendation&) { return new RecommendationRow(opener_, recommendations_); },
        [](RecommendationRow* row, const PrivacyRecommendation& rec, std::size_t) { row->fill(rec); });

    if (sheet_) {
        const auto it = std::find_if(r.permissions.begin(), r.permissions.end(),
                                     [&](const PrivacyPermission& p) { return p.id == sheet_->permission().id; });
        if (it != r.permissions.end()) sheet_->setPermission(*it);
    }
}

}  // namespace tc
