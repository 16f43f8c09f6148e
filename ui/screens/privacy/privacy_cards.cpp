// The privacy screen's cards and rows: the score gauge and its components, the permission cards and their
// application rows, the concern cards and the recommendation rows.

#include "ui/screens/privacy/privacy_view.h"
#include "ui/screens/common/screen_shorthands.h"

#include "core/l10n.h"
#include "ui/design/containers.h"
#include "ui/design/painting.h"
#include "ui/design/style/tokens.h"
#include "ui/screens/common/app_icons.h"
#include "ui/screens/privacy/privacy_parts.h"

#include <QPainter>

namespace tc {

using namespace privacy_parts;

namespace {

// The application icon of an entry, or "app.fill".
void paintAppTile(QPainter& p, const QRectF& box, const std::optional<QImage>& image, double radius, const DSColors& c,
                  double symbolSize, bool outline)
{
    p.save();
    QPainterPath clip = roundedRectPath(box, radius);
    if (image && !image->isNull()) {
        p.setClipPath(clip);
        p.drawImage(box, *image);
        p.setClipping(false);
    } else {
        drawSymbol(p, QStringLiteral("app.fill"), box.adjusted(3, 3, -3, -3), symbolSize, c.textSecondary());
    }
    if (outline) strokeRounded(p, box, radius, c.surface(), 1.5);
    p.restore();
}

std::optional<QImage> entryIcon(AppIconCache* icons, const PermissionGrants::AppEntry& e)
{
    if (!icons || e.isPathBased) return std::nullopt;
    return icons->icon(e.bundleIdentifier);
}

}  // namespace

// The card's icon row: up to four overlapping tiles (6 of overlap) and "+N".
class IconRowWidget : public DSWidget {
public:
    IconRowWidget(AppIconCache* icons, QWidget* parent) : DSWidget(parent), icons_(icons)
    {
        setFixedHeight(22);
        auto* row = makeRow(0);
        setLayout(row);
        row->addStretch(1);
        row->addSpacing(0);
        more_ = makeText({}, DSFont::system(9, QFont::Medium), token(&DSColors::textSecondary), this, 1);
        more_->setSingleLine();
        row->addWidget(more_, 0, Qt::AlignVCenter);
        row->addStretch(1);
        if (icons_) connect(icons_, &AppIconCache::iconReady, this, [this] { update(); });
    }
    void set(const IconRow& row)
    {
        row_ = row;
        more_->setText(row.overflow > 0 ? QStringLiteral("+%1").arg(row.overflow) : QString());
        more_->setVisible(row.overflow > 0);
        const int tiles = int(row.shown.size());
        const int tilesWidth = tiles > 0 ? 20 + (tiles - 1) * 14 : 0;
        auto* box = static_cast<QHBoxLayout*>(layout());
        box->itemAt(1)->spacerItem()->changeSize(tilesWidth + (row.overflow > 0 ? 8 : 0), 22, QSizePolicy::Fixed);
        box->invalidate();
        update();
    }
    const IconRow& row() const { return row_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const int tiles = int(row_.shown.size());
        const int overflowWidth = row_.overflow > 0 ? 8 + more_->sizeHint().width() : 0;
        const int total = (tiles > 0 ? 20 + (tiles - 1) * 14 : 0) + overflowWidth;
        double x = (width() - total) / 2.0;
        for (const auto& e : row_.shown) {
            paintAppTile(p, QRectF(x, 1, 20, 20), entryIcon(icons_, e), 5, colors(), 12, true);
            x += 14;
        }
    }

private:
    AppIconCache* icons_;
    DSText* more_;
    IconRow row_;
};

// The severity badge of a concern card.
class SeverityBadge : public CapsuleBadge {
public:
    using CapsuleBadge::CapsuleBadge;
};

class PermissionIcon : public PermissionIconWidget {
public:
    using PermissionIconWidget::PermissionIconWidget;
};

// ---------------------------------------------------------------------------------------------------------------

PrivacyScoreGauge::PrivacyScoreGauge(QWidget* parent) : DSWidget(parent)
{
    setFixedSize(100, 100);
    setAccessibleName(l10n("privacy.scoreA11y"));
    setScore(0);
}

void PrivacyScoreGauge::setScore(std::optional<qint64> score)
{
    score_ = score;
    setAccessibleDescription(score ? L10n::format(QStringLiteral("privacy.scoreA11yValue"), {L10n::arg(*score)})
                                   : l10n("privacy.scoreNotChecked"));
    update();
}

void PrivacyScoreGauge::paintEvent(QPaintEvent*)
{
    const DSColors c = colors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF ring(5, 5, 90, 90);
    QPen track(c.surfaceSecondary(), 10, Qt::SolidLine, Qt::FlatCap);
    p.setPen(track);
    p.drawEllipse(ring);
    const double share = score_ ? std::clamp(double(*score_) / 100.0, 0.0, 1.0) : 0.0;
    if (share > 0) {
        QPen arc(tintColor(scoreTint(*score_), c), 10, Qt::SolidLine, Qt::RoundCap);
        p.setPen(arc);
        // From the top, clockwise (counter-clockwise in a right-to-left layout).
        p.drawArc(ring, 90 * 16, ringFillSpan(layoutDirection(), share));
    }
    p.setPen(c.textPrimary());
    QFont big = DSFont::system(28, QFont::Bold);
    p.setFont(big);
    const QString number = score_ ? QString::number(*score_) : QStringLiteral("\u2014");
    p.drawText(QRectF(0, 22, 100, 36), Qt::AlignCenter, number);
    p.setPen(c.textSecondary());
    p.setFont(DSFont::small());
    // Left to right in every language (a leading mark): "/100", never "100/".
    p.drawText(QRectF(0, 58, 100, 16), Qt::AlignCenter, QStringLiteral("\u200E/100"));
}

ScoreComponent::ScoreComponent(const QString& label, QWidget* parent) : QWidget(parent)
{
    auto* column = makeColumn(4);
    setLayout(column);
    value_ = makeText(QStringLiteral("0"), DSFont::mono(), token(&DSColors::error), this, 1);
    value_->setSingleLine();
    column->addWidget(value_, 0, Qt::AlignHCenter);
    auto* caption = makeText(label, DSFont::small(), token(&DSColors::textSecondary), this, 1);
    caption->setSingleLine();
    column->addWidget(caption, 0, Qt::AlignHCenter);
}

void ScoreComponent::setValue(std::optional<qint64> value)
{
    value_->setText(value ? QString::number(*value) : QStringLiteral("\u2014"));
    value_->setColorRole(value ? tintRole(scoreTint(*value)) : token(&DSColors::textSecondary));
}

// ---------------------------------------------------------------------------------------------------------------

namespace {

class AppTile : public DSWidget {
public:
    AppTile(std::optional<QImage> image, QWidget* parent) : DSWidget(parent), image_(std::move(image))
    {
        setFixedSize(20, 20);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintAppTile(p, QRectF(0, 0, 20, 20), image_, 4, colors(), 14, false);
    }

private:
    std::optional<QImage> image_;
};

}  // namespace

AppPermissionRow::AppPermissionRow(const PermissionGrants::AppEntry& app, bool isAllowed, AppIconCache* icons,
                                   QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("appPermissionRow"));
    auto* row = makeRow(8, QMargins(8, 2, 8, 2));
    setLayout(row);
    row->addWidget(new AppTile(entryIcon(icons, app), this), 0, Qt::AlignVCenter);
    auto* texts = makeColumn(1);
    auto* name = makeText(app.displayName, DSFont::small(), token(&DSColors::textPrimary), this, 1);
    texts->addWidget(name);
    if (app.subtitle) {
        auto* sub = makeText(*app.subtitle, DSFont::system(10), token(&DSColors::textTertiary), this, 1);
        texts->addWidget(sub);
    }
    row->addLayout(texts, 1);
    if (app.isPathBased) {
        // "System" on surfaceSecondary, in a capsule.
        auto* badge = new DSBox(token(&DSColors::surfaceSecondary), std::nullopt, -1, this);
        auto* badgeRow = makeRow(0, QMargins(6, 1, 6, 1));
        badge->setLayout(badgeRow);
        auto* badgeText = makeText(l10n("privacy.systemComponent"), DSFont::system(9, QFont::Medium),
                                   token(&DSColors::textSecondary), badge, 1);
        badgeText->setSingleLine();
        badgeRow->addWidget(badgeText);
        badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        badge->setObjectName(QStringLiteral("systemComponentBadge"));
        row->addWidget(badge, 0, Qt::AlignVCenter);
    }
    row->addWidget(
        new DSSymbol(isAllowed ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("xmark.circle.fill"), 12,
                     isAllowed ? token(&DSColors::success) : token(&DSColors::error), this),
        0, Qt::AlignVCenter);
    setToolTip(app.subtitle.value_or(app.displayName));
}

// ---------------------------------------------------------------------------------------------------------------

PermissionCard::PermissionCard(AppIconCache* icons, QWidget* parent)
    : ScreenBox([](const DSColors& c, bool) { return std::optional<FrameSpec>(frame(c.surface(), c.border(), 8)); },
                parent)
{
    setHoverAnimation(-1);
    setMinimumHeight(168 + 24);
    auto* column = makeColumn(8, QMargins(12, 12, 12, 12));
    setLayout(column);
    icon_ = new PermissionIcon(48, 20, this);
    column->addWidget(icon_, 0, Qt::AlignHCenter);
    name_ = makeText({}, DSFont::caption(), token(&DSColors::textPrimary), this, 2);
    name_->setTextAlignment(Qt::AlignHCenter);
    column->addWidget(name_);
    status_ = makeText({}, DSFont::small(), token(&DSColors::textSecondary), this, 1);
    status_->setTextAlignment(Qt::AlignHCenter);
    column->addWidget(status_);
    // The reason a card lists nothing wraps whole: the card grows to hold it (it was cut after two lines).
    detail_ = named(makeText({}, DSFont::system(10), token(&DSColors::textTertiary), this), "permissionDetail");
    detail_->setTextAlignment(Qt::AlignHCenter);
    column->addWidget(detail_);
    counts_ = new QWidget(this);
    auto* countRow = makeRow(4);
    counts_->setLayout(countRow);
    countRow->addStretch(1);
    allowed_ = makeText({}, DSFont::system(10), token(&DSColors::success), counts_, 1);
    allowed_->setSingleLine();
    denied_ = makeText({}, DSFont::system(10), token(&DSColors::error), counts_, 1);
    denied_->setSingleLine();
    countRow->addWidget(allowed_);
    countRow->addWidget(denied_);
    countRow->addStretch(1);
    column->addWidget(counts_);
    column->addStretch(1);
    iconRow_ = new IconRowWidget(icons, this);
    column->addWidget(iconRow_);
}

void PermissionCard::fill(const PrivacyPermission& permission, std::function<void()> onTap)
{
    const PrivacyTint tint = permissionStatusTint(permission.status);
    icon_->set(permission.icon, tint);
    name_->setText(permission.name);
    status_->setText(permissionStatusLabel(permission.status));
    status_->setColorRole(tintRole(tint));
    const bool hasEntries = !permission.allowedApps.empty() || !permission.deniedApps.empty();
    if (permission.dataError) {
        detail_->setText(*permission.dataError);
        detail_->setColorRole(token(&DSColors::textTertiary));
        detail_->show();
        counts_->hide();
    } else if (hasEntries) {
        detail_->hide();
        counts_->show();
        allowed_->setText(
            L10n::format(QStringLiteral("privacy.countAllowed"), {L10n::arg(qint64(permission.allowedApps.size()))}));
        allowed_->setVisible(!permission.allowedApps.empty());
        denied_->setText(
            L10n::format(QStringLiteral("privacy.countDenied"), {L10n::arg(qint64(permission.deniedApps.size()))}));
        denied_->setVisible(!permission.deniedApps.empty());
    } else {
        detail_->setText(l10n("privacy.noApps"));
        detail_->setColorRole(token(&DSColors::textSecondary));
        detail_->show();
        counts_->hide();
    }
    // Without entries the row stays as a clear 22 high placeholder.
    iconRow_->set(hasEntries ? iconRow(permission) : IconRow{});
    setToolTip(permission.name + QStringLiteral(" — ") + permissionStatusLabel(permission.status));
    setAccessibleName(permission.name);
    setOnClick(std::move(onTap));
}

QString PermissionCard::overflowText() const
{
    return iconRow_->row().overflow > 0 ? QStringLiteral("+%1").arg(iconRow_->row().overflow) : QString();
}

int PermissionCard::shownIcons() const { return int(iconRow_->row().shown.size()); }

// ---------------------------------------------------------------------------------------------------------------

ConcernCard::ConcernCard(DSUrlOpening* opener, QWidget* parent) : ScreenBox({}, parent), opener_(opener)
{
    setHoverAnimation(-1);
    auto* row = makeRow(12, QMargins(12, 12, 12, 12));
    setLayout(row);
    icon_ = new DSSymbol({}, 20, token(&DSColors::primary), this);
    icon_->setFixedWidth(32);
    row->addWidget(icon_, 0, Qt::AlignVCenter);
    auto* texts = makeColumn(4);
    auto* titleRow = makeRow(8);
    title_ = makeText({}, DSFont::bodyMedium(), token(&DSColors::textPrimary), this, 2);
    titleRow->addWidget(title_, 1, Qt::AlignTop);
    titleRow->addSpacing(8);
    badgeBox_ = new SeverityBadge(DSFont::system(10, QFont::Medium), QMargins(6, 2, 6, 2), this);
    badge_ = badgeBox_->text();
    titleRow->addWidget(badgeBox_, 0, Qt::AlignTop);
    texts->addLayout(titleRow);
    description_ = makeText({}, DSFont::caption(), token(&DSColors::textSecondary), this, 5);
    texts->addWidget(description_);
    affected_ = named(makeText({}, DSFont::small(), token(&DSColors::textSecondary), this, 1), "concernAffected");
    texts->addWidget(affected_);
    row->addLayout(texts, 1);
    actionHolder_ = makeRow(0);
    row->addLayout(actionHolder_);
}

void ConcernCard::fill(const PrivacyConcern& concern)
{
    const PrivacyTint tint = severityTint(concern.severity);
    setFrame([tint](const DSColors& c, bool) {
        const QColor color = tintColor(tint, c);
        return std::optional<FrameSpec>(frame(withOpacity(color, 0.05), withOpacity(color, 0.3), 8));
    });
    icon_->setSymbolName(concern.icon);
    icon_->setColorRole(tintRole(tint));
    title_->setText(concern.title);
    static_cast<CapsuleBadge*>(badgeBox_)->set(severityLabel(concern.severity), tintRole(tint), 0.15);
    // An action this system cannot carry out is no button: the card says why instead.
    const std::optional<QString> missing =
        concern.action ? opener_->unavailableReason(concern.action->address) : std::nullopt;
    description_->setText(missing ? concern.description + QLatin1Char(' ') + *missing : concern.description);
    const QString names = concern.affectedApps.join(QStringLiteral(", "));
    affected_->setVisible(!concern.affectedApps.isEmpty());
    affected_->setText(L10n::format(QStringLiteral("privacy.affectedApps"), {L10n::arg(names)}));
    affected_->setToolTip(concern.affectedApps.isEmpty() ? QString() : names);

    const bool offered = concern.action && !missing;
    const QString key = offered ? concern.action->label + concern.action->address : QString();
    if (key != actionKey_ || (offered && !action_) || (!offered && action_)) {
        delete action_;
        action_ = nullptr;
        if (offered) {
            auto handler = concern.action->handler;
            action_ = makeOpenButton(
                concern.action->label, std::nullopt, concern.action->address, DSButtonVariant::outline, opener_,
                [handler] {
                    if (handler) handler();
                },
                this);
            actionHolder_->addWidget(action_, 0, Qt::AlignVCenter);
        }
        actionKey_ = key;
    }
}

RecommendationRow::RecommendationRow(DSUrlOpening* opener, QWidget* parent)
    : ScreenBox([](const DSColors& c, bool) { return std::optional<FrameSpec>(frame(c.surface(), c.border(), 8)); },
                parent),
      opener_(opener)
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

void RecommendationRow::fill(const PrivacyRecommendation& recommendation)
{
    icon_->setSymbolName(recommendation.icon);
    title_->setText(recommendation.title);
    const std::optional<QString> missing =
        recommendation.action ? opener_->unavailableReason(recommendation.action->address) : std::nullopt;
    description_->setText(missing ? recommendation.description + QLatin1Char(' ') + *missing
                                  : recommendation.description);
    const bool offered = recommendation.action && !missing;
    const QString key = offered ? recommendation.action->label + recommendation.action->address : QString();
    if (key != actionKey_ || (offered && !action_) || (!offered && action_)) {
        delete action_;
        action_ = nullptr;
        if (offered) {
            auto handler = recommendation.action->handler;
            action_ = makeOpenButton(
                recommendation.action->label, std::nullopt, recommendation.action->address, DSButtonVariant::outline,
                opener_,
                [handler] {
                    if (handler) handler();
                },
                this);
            action_->setObjectName(QStringLiteral("recommendationAction"));
            actionHolder_->addWidget(action_, 0, Qt::AlignVCenter);
        }
        actionKey_ = key;
    }
}

}  // namespace tc
