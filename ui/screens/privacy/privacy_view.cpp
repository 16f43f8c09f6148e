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

#include <QGridLayout>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>

namespace tc {

namespace {

ColorRole tintRole(PrivacyTint tint)
{
    switch (tint) {
    case PrivacyTint::primary: return token(&DSColors::primary);
    case PrivacyTint::success: return token(&DSColors::success);
    case PrivacyTint::warning: return token(&DSColors::warning);
    case PrivacyTint::error: return token(&DSColors::error);
    case PrivacyTint::textSecondary: break;
    }
    return token(&DSColors::textSecondary);
}

QColor tintColor(PrivacyTint tint, const DSColors& c)
{
    return tintRole(tint)(c);
}

// A button that opens a settings address, drawn disabled with the reason when the system has no such pane.
DSButton* makeOpenButton(const QString& title, const std::optional<QString>& icon, const QString& address,
                         DSButtonVariant variant, DSUrlOpening* opener, std::function<void()> action, QWidget* parent)
{
    auto* button = new DSButton(title, icon, variant, DSButtonSize::sm, std::move(action), parent);
    if (const auto reason = opener->unavailableReason(address)) {
        button->setDisabledState(true);
        button->setToolTip(*reason);
    }
    return button;
}

// A circle of the status colour at 0.15 with the permission symbol.
class PermissionIconWidget : public DSWidget {
public:
    PermissionIconWidget(int diameter, double symbolSize, QWidget* parent)
        : DSWidget(parent), diameter_(diameter), symbolSize_(symbolSize)
    {
        setFixedSize(diameter, diameter);
    }
    void set(const QString& symbol, PrivacyTint tint)
    {
        symbol_ = symbol;
        tint_ = tint;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor color = tintColor(tint_, colors());
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(color, 0.15));
        p.drawEllipse(QRectF(0, 0, diameter_, diameter_));
        drawSymbol(p, symbol_, QRectF(0, 0, diameter_, diameter_), symbolSize_, color);
    }

private:
    int diameter_;
    double symbolSize_;
    QString symbol_;
    PrivacyTint tint_ = PrivacyTint::textSecondary;
};

// A capsule: text on its colour at 0.15.
class CapsuleBadge : public DSWidget {
public:
    CapsuleBadge(const QFont& font, const QMargins& padding, QWidget* parent) : DSWidget(parent)
    {
        auto* row = makeRow(0, padding);
        setLayout(row);
        text_ = makeText({}, font, token(&DSColors::textSecondary), this, 1);
        text_->setSingleLine();
        row->addWidget(text_);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    void set(const QString& text, ColorRole color, double fillOpacity)
    {
        text_->setText(text);
        text_->setColorRole(color);
        color_ = color;
        fillOpacity_ = fillOpacity;
        update();
    }
    DSText* text() const { return text_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(color_(colors()), fillOpacity_));
        p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    }

private:
    DSText* text_;
    ColorRole color_ = token(&DSColors::textSecondary);
    double fillOpacity_ = 0.15;
};

// The application icon of an entry, or "app.fill".
void paintAppTile(QPainter& p, const QRectF& box, const std::optional<QImage>& image, double radius,
                  const DSColors& c, double symbolSize, bool outline)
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
    if (outline)
        strokeRounded(p, box, radius, c.surface(), 1.5);
    p.restore();
}

std::optional<QImage> entryIcon(AppIconCache* icons, const TCCDatabaseReader::AppEntry& e)
{
    if (!icons || e.isPathBased)
        return std::nullopt;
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
        if (icons_)
            connect(icons_, &AppIconCache::iconReady, this, [this] { update(); });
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
        // From the top (90° in Qt's counter-clockwise angles), clockwise.
        p.drawArc(ring, 90 * 16, -int(std::lround(share * 360 * 16)));
    }
    p.setPen(c.textPrimary());
    QFont big = DSFont::system(28, QFont::Bold);
    p.setFont(big);
    const QString number = score_ ? QString::number(*score_) : QStringLiteral("\u2014");
    p.drawText(QRectF(0, 22, 100, 36), Qt::AlignCenter, number);
    p.setPen(c.textSecondary());
    p.setFont(DSFont::small());
    p.drawText(QRectF(0, 58, 100, 16), Qt::AlignCenter, QStringLiteral("/100"));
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

AppPermissionRow::AppPermissionRow(const TCCDatabaseReader::AppEntry& app, bool isAllowed, AppIconCache* icons,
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
    row->addWidget(new DSSymbol(isAllowed ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("xmark.circle.fill"),
                                12, isAllowed ? token(&DSColors::success) : token(&DSColors::error), this),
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
    detail_ = named(makeText({}, DSFont::system(10), token(&DSColors::textTertiary), this, 2), "permissionDetail");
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
        allowed_->setText(L10n::format(QStringLiteral("privacy.countAllowed"), {L10n::arg(qint64(permission.allowedApps.size()))}));
        allowed_->setVisible(!permission.allowedApps.empty());
        denied_->setText(L10n::format(QStringLiteral("privacy.countDenied"), {L10n::arg(qint64(permission.deniedApps.size()))}));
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

int PermissionCard::shownIcons() const
{
    return int(iconRow_->row().shown.size());
}

// ---------------------------------------------------------------------------------------------------------------

namespace {

class Divider : public DSWidget {
public:
    explicit Divider(QWidget* parent) : DSWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), colors().border()); }
};

}  // namespace

PermissionDetailSheet::PermissionDetailSheet(const PrivacyPermission& permission, AppIconCache* icons,
                                             std::function<void(const QString&)> onOpenSettings, DSUrlOpening* opener,
                                             QWidget* parent)
    : QDialog(parent), permission_(permission), icons_(icons)
{
    setObjectName(QStringLiteral("permissionDetailSheet"));
    setFixedSize(460, 580);
    setWindowTitle(permission.name);
    auto* outer = new DSBox(token(&DSColors::background), std::nullopt, 0, this);
    auto* dialogLayout = makeColumn(0);
    setLayout(dialogLayout);
    dialogLayout->addWidget(outer);
    auto* column = makeColumn(0);
    outer->setLayout(column);

    auto* header = makeRow(12, QMargins(12, 12, 12, 12));
    auto* icon = new PermissionIconWidget(40, 18, outer);
    icon->set(permission.icon, permissionStatusTint(permission.status));
    header->addWidget(icon, 0, Qt::AlignVCenter);
    auto* titles = makeColumn(2);
    titles->addWidget(makeText(permission.name, DSFont::subheadline(), token(&DSColors::textPrimary), outer, 1));
    summary_ = named(makeText({}, DSFont::small(), token(&DSColors::textSecondary), outer, 1), "sheetSummary");
    titles->addWidget(summary_);
    header->addLayout(titles, 1);
    auto* close = named(new ScreenBox({}, outer), "sheetClose");
    auto* closeRow = makeRow(0);
    close->setLayout(closeRow);
    closeRow->addWidget(new DSSymbol(QStringLiteral("xmark.circle.fill"), 18, token(&DSColors::textSecondary), close));
    close->setOnClick([this] { reject(); });
    close->setAccessibleName(QStringLiteral("Close"));
    header->addWidget(close, 0, Qt::AlignVCenter);
    column->addLayout(header);
    column->addWidget(new Divider(outer));

    searchBar_ = new QWidget(outer);
    auto* searchColumn = makeColumn(0);
    searchBar_->setLayout(searchColumn);
    auto* searchRow = makeRow(8, QMargins(12, 8, 12, 8));
    searchRow->addWidget(new DSSymbol(QStringLiteral("magnifyingglass"), 12, token(&DSColors::textSecondary), searchBar_));
    search_ = new QLineEdit(searchBar_);
    search_->setObjectName(QStringLiteral("sheetSearch"));
    search_->setFrame(false);
    search_->setPlaceholderText(l10n("common.search"));
    searchRow->addWidget(search_, 1);
    searchColumn->addLayout(searchRow);
    searchColumn->addWidget(new Divider(searchBar_));
    column->addWidget(searchBar_);
    connect(search_, &QLineEdit::textChanged, this, [this] { rebuildList(); });

    auto* scroll = new QScrollArea(outer);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_ = new QWidget(scroll);
    list_->setAutoFillBackground(false);
    listLayout_ = makeColumn(12, QMargins(12, 12, 12, 12));
    list_->setLayout(listLayout_);
    scroll->setWidget(list_);
    scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(scroll, 1);
    column->addWidget(new Divider(outer));

    auto* footer = makeRow(8, QMargins(12, 12, 12, 12));
    footer->addStretch(1);
    const QString id = permission.id;
    auto* open = makeOpenButton(l10n("privacy.openSettings"), QStringLiteral("gearshape"),
                                permissionSettingsAddress(id), DSButtonVariant::primary, opener,
                                [onOpenSettings, id] {
                                    if (onOpenSettings)
                                        onOpenSettings(id);
                                },
                                outer);
    open->setObjectName(QStringLiteral("sheetOpenSettings"));
    footer->addWidget(open);
    column->addLayout(footer);

    setPermission(permission);
}

void PermissionDetailSheet::setPermission(const PrivacyPermission& permission)
{
    permission_ = permission;
    summary_->setText(summaryText(permission_));
    searchBar_->setVisible(!permission_.allowedApps.empty() || !permission_.deniedApps.empty());
    rebuildList();
}

void PermissionDetailSheet::rebuildList()
{
    // The list is a filtered view of a few dozen rows, made again for each query.
    while (QLayoutItem* item = listLayout_->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    const QString query = search_->text();
    if (permission_.allowedApps.empty() && permission_.deniedApps.empty()) {
        auto* none = makeText(l10n("privacy.noApps"), DSFont::small(), token(&DSColors::textSecondary), list_, 1);
        none->setTextAlignment(Qt::AlignHCenter);
        none->setContentsMargins(0, 24, 0, 0);
        none->setObjectName(QStringLiteral("sheetNoApps"));
        listLayout_->addWidget(none);
    }
    auto section = [&](const std::vector<TCCDatabaseReader::AppEntry>& entries, const char* titleKey, ColorRole color,
                       bool allowed) {
        if (entries.empty())
            return;
        auto* head = new QWidget(list_);
        head->setObjectName(QStringLiteral("sheetSection"));
        auto* row = makeRow(4);
        head->setLayout(row);
        auto* title = makeText(l10n(titleKey), DSFont::small(), color, head, 1);
        title->setSingleLine();
        row->addWidget(title);
        auto* count = makeText(QString::number(entries.size()), DSFont::small(), token(&DSColors::textSecondary), head, 1);
        count->setSingleLine();
        row->addWidget(count);
        row->addStretch(1);
        head->setAccessibleName(title->text() + QLatin1Char(' ') + count->text());
        listLayout_->addWidget(head);
        for (const auto& e : entries)
            listLayout_->addWidget(new AppPermissionRow(e, allowed, icons_, list_));
    };
    section(filterEntries(permission_.allowedApps, query), "privacy.granted", token(&DSColors::success), true);
    section(filterEntries(permission_.deniedApps, query), "privacy.denied", token(&DSColors::error), false);
    listLayout_->addStretch(1);
}

QStringList PermissionDetailSheet::shownTexts() const
{
    QStringList texts;
    for (int i = 0; i < listLayout_->count(); ++i) {
        QWidget* w = listLayout_->itemAt(i)->widget();
        if (!w)
            continue;
        if (w->objectName() == QLatin1String("sheetSection"))
            texts.append(w->accessibleName());
        else if (w->objectName() == QLatin1String("appPermissionRow"))
            texts.append(w->toolTip());
        else if (auto* t = qobject_cast<DSText*>(w))
            texts.append(t->text());
    }
    return texts;
}

// ---------------------------------------------------------------------------------------------------------------

ConcernCard::ConcernCard(DSUrlOpening* opener, QWidget* parent) : ScreenBox({}, parent)
{
    Q_UNUSED(opener);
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
    description_ = makeText({}, DSFont::caption(), token(&DSColors::textSecondary), this, 3);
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
    description_->setText(concern.description);
    const QString names = concern.affectedApps.join(QStringLiteral(", "));
    affected_->setVisible(!concern.affectedApps.isEmpty());
    affected_->setText(L10n::format(QStringLiteral("privacy.affectedApps"), {L10n::arg(names)}));
    affected_->setToolTip(concern.affectedApps.isEmpty() ? QString() : names);

    const QString key = concern.action ? concern.action->label + concern.action->address : QString();
    if (key != actionKey_ || (concern.action && !action_) || (!concern.action && action_)) {
        delete action_;
        action_ = nullptr;
        if (concern.action) {
            auto handler = concern.action->handler;
            action_ = makeOpenButton(concern.action->label, std::nullopt, concern.action->address,
                                     DSButtonVariant::outline, &DSUrlOpening::standard(),
                                     [handler] {
                                         if (handler)
                                             handler();
                                     },
                                     this);
            actionHolder_->addWidget(action_, 0, Qt::AlignVCenter);
        }
        actionKey_ = key;
    }
}

RecommendationRow::RecommendationRow(DSUrlOpening* opener, QWidget* parent)
    : ScreenBox([](const DSColors& c, bool) { return std::optional<FrameSpec>(frame(c.surface(), c.border(), 8)); },
                parent)
{
    Q_UNUSED(opener);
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
    description_->setText(recommendation.description);
    const QString key =
        recommendation.action ? recommendation.action->label + recommendation.action->address : QString();
    if (key != actionKey_ || (recommendation.action && !action_) || (!recommendation.action && action_)) {
        delete action_;
        action_ = nullptr;
        if (recommendation.action) {
            auto handler = recommendation.action->handler;
            action_ = makeOpenButton(recommendation.action->label, std::nullopt, recommendation.action->address,
                                     DSButtonVariant::outline, &DSUrlOpening::standard(),
                                     [handler] {
                                         if (handler)
                                             handler();
                                     },
                                     this);
            action_->setObjectName(QStringLiteral("recommendationAction"));
            actionHolder_->addWidget(action_, 0, Qt::AlignVCenter);
        }
        actionKey_ = key;
    }
}

// ---------------------------------------------------------------------------------------------------------------

PrivacyView::PrivacyView(const ScreenEnvironment& env, QWidget* parent)
    : ScreenPage(parent), opener_(env.urlOpener ? env.urlOpener : &DSUrlOpening::standard())
{
    setObjectName(QStringLiteral("privacyView"));
    auto probes = env.privacy ? env.privacy : PrivacyProbes::system();
    DSUrlOpening* opener = opener_;
    model_ = new PrivacyViewModel(std::move(probes),
                                  [opener](const QString& address) {
                                      if (!opener->unavailableReason(address))
                                          opener->open(address);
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
    refreshRow->addWidget(new DSSymbol(QStringLiteral("arrow.clockwise"), 14, token(&DSColors::textSecondary), refresh));
    refresh->setOnClick([this] { model_->refresh(); });
    refresh->setAccessibleName(QStringLiteral("Refresh"));
    top->addWidget(refresh);
    column->addLayout(top);
    column->addWidget(makeText(l10n("privacy.subtitle"), DSFont::body(), token(&DSColors::textSecondary), header));
    if (env.profiles && env.data) {
        auto* chipRow = makeRow(0, QMargins(0, 2, 0, 0));
        chipRow->addWidget(new DSProfileChip(std::nullopt, new ScreenProfileChipSource(*env.profiles, *env.data, this), header));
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
    scoreLabel_ = named(makeText({}, DSFont::subheadline(), token(&DSColors::textPrimary), inner, 1), "privacyScoreLabel");
    texts->addWidget(scoreLabel_);
    texts->addWidget(makeText(l10n("privacy.scoreExplanation"), DSFont::caption(), token(&DSColors::textSecondary), inner));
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
    banner_ = named(new ScreenBox([](const DSColors& c, bool) {
                        return std::optional<FrameSpec>(
                            frame(withOpacity(c.warning(), 0.1), withOpacity(c.warning(), 0.3), 8));
                    },
                                  content()),
                    "privacyBanner");
    static_cast<ScreenBox*>(banner_)->setHoverAnimation(-1);
    auto* row = makeRow(12, QMargins(12, 12, 12, 12));
    banner_->setLayout(row);
    row->addWidget(new DSSymbol(QStringLiteral("exclamationmark.triangle.fill"), 20, token(&DSColors::warning), banner_),
                   0, Qt::AlignVCenter);
    auto* texts = makeColumn(4);
    texts->addWidget(makeText(l10n("privacy.limitedDataTitle"), DSFont::bodyMedium(), token(&DSColors::textPrimary), banner_));
    texts->addWidget(makeText(l10n("privacy.limitedDataDesc"), DSFont::small(), token(&DSColors::textSecondary), banner_));
    row->addLayout(texts, 1);
    const QString address = privacyPaneAddress(QStringLiteral("AllFiles"));
    DSUrlOpening* opener = opener_;
    auto* enable = makeOpenButton(l10n("privacy.enable"), std::nullopt, address, DSButtonVariant::primary, opener_,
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
    head->addWidget(makeText(l10n("privacy.permissionsTitle"), DSFont::subheadline(), token(&DSColors::textPrimary), section, 1));
    head->addStretch(1);
    const QString address = permissionSettingsAddress(QString());
    DSUrlOpening* opener = opener_;
    auto* open = makeOpenButton(l10n("privacy.openSettings"), std::nullopt, address, DSButtonVariant::link, opener_,
                                [opener, address] { opener->open(address); }, section);
    open->setObjectName(QStringLiteral("privacyOpenSettings"));
    head->addWidget(open);
    column->addLayout(head);
    grid_ = new QGridLayout();
    grid_->setHorizontalSpacing(12);
    grid_->setVerticalSpacing(12);
    for (int c = 0; c < 3; ++c)
        grid_->setColumnStretch(c, 1);
    column->addLayout(grid_);
    return section;
}

QWidget* PrivacyView::makeConcerns()
{
    concerns_ = named(new QWidget(content()), "privacyConcerns");
    auto* column = makeColumn(12);
    concerns_->setLayout(column);
    auto* head = makeRow(8);
    head->addWidget(new DSSymbol(QStringLiteral("exclamationmark.triangle.fill"), 14, token(&DSColors::warning), concerns_));
    head->addWidget(makeText(l10n("privacy.concerns"), DSFont::subheadline(), token(&DSColors::textPrimary), concerns_, 1));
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
    const auto it = std::find_if(permissions.begin(), permissions.end(), [&](const PrivacyPermission& p) { return p.id == id; });
    if (it == permissions.end())
        return;
    if (sheet_)
        sheet_->close();
    DSUrlOpening* opener = opener_;
    sheet_ = new PermissionDetailSheet(*it, icons_,
                                       [opener](const QString& permissionId) {
                                           const QString address = permissionSettingsAddress(permissionId);
                                           if (!opener->unavailableReason(address))
                                               opener->open(address);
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
        if (it != r.permissions.end())
            sheet_->setPermission(*it);
    }
}

}  // namespace tc
