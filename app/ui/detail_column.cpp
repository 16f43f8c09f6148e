#include "app/ui/detail_column.h"

#include "app/shell/navigation.h"
#include "app/ui/screens.h"
#include "core/l10n.h"
#include "ui/design/painting.h"
#include "ui/design/style/appearance.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace tc {

DetailColumn::DetailColumn(NavigationCoordinator& navigation, const QString& language, QWidget* parent,
                           DetailScreenFactory factory)
    : QWidget(parent), navigation_(navigation), factory_(std::move(factory)), language_(language)
{
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    toolbar_ = new QWidget(this);
    toolbar_->setObjectName(QStringLiteral("detailToolbar"));
    toolbar_->setFixedHeight(40);
    auto* toolbarLayout = new QHBoxLayout(toolbar_);
    toolbarLayout->setContentsMargins(16, 6, 16, 6);
    toolbarLayout->addStretch(1);
    layout_->addWidget(toolbar_);
    rebuildToolbar();
    // The chip's colours are drawn for one scheme: draw it again when the scheme changes.
    connect(&DSAppearance::shared(), &DSAppearance::schemeChanged, this, [this] { rebuildToolbar(); });
    refresh();
}

void DetailColumn::refresh()
{
    const auto selection = navigation_.selection();
    const QString identity = detailColumnIdentity(selection, language_);
    if (identity == identity_ && current_) return;
    identity_ = identity;
    screen_ = detailScreenFor(selection);
    if (current_) {
        layout_->removeWidget(current_);
        current_->deleteLater();
    }
    current_ = factory_ ? factory_(screen_, selection, this) : nullptr;
    if (!current_) current_ = makeDetailScreen(screen_, selection, this);
    current_->setProperty("columnIdentity", identity_);
    layout_->addWidget(current_, 1);
}

void DetailColumn::setProfile(const ShellProfile& profile)
{
    profile_ = profile;
    rebuildToolbar();
}

void DetailColumn::rebuildToolbar()
{
    if (chip_) {
        chip_->hide();
        chip_->deleteLater();
        chip_ = nullptr;
    }
    if (!showsProfileChip(profile_.id)) return;
    chip_ = new QToolButton(toolbar_);
    chip_->setObjectName(QStringLiteral("profileChip"));
    chip_->setAutoRaise(true);
    chip_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QFont font = DSFont::system(11, QFont::Medium);
    chip_->setFont(font);
    chip_->setText(profile_.displayName);
    const DSColors c = DSAppearance::shared().colors();
    QPixmap pixmap(QSize(14, 14) * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    {
        QPainter p(&pixmap);
        drawSymbol(p, profile_.icon, QRectF(0, 0, 14, 14), 10, c.textSecondary());
    }
    chip_->setIcon(QIcon(pixmap));
    chip_->setToolTip(L10n::format(QStringLiteral("profile.currentProfile"), {L10n::arg(profile_.displayName)}));
    chip_->setStyleSheet(QStringLiteral("QToolButton { border-radius: 11px; padding: 4px 8px; background: %1; }")
                             .arg(withOpacity(c.textSecondary(), 0.15).name(QColor::HexArgb)));
    connect(chip_, &QToolButton::clicked, this, [this] { navigation_.setSelection(SidebarItem::profiles); });
    static_cast<QHBoxLayout*>(toolbar_->layout())->addWidget(chip_);
}

}  // namespace tc
