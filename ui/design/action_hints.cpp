#include "ui/design/action_hints.h"

#include "core/l10n.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tc {

DSActionHint::DSActionHint(const QString& title, const QString& icon, const std::optional<QString>& subtitle,
                           std::function<void()> action, QWidget* parent)
    : DSClickable(parent), action_(std::move(action))
{
    enableHover(150);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(4);
    row->addWidget(new DSSymbol(icon, 12, token(&DSColors::textPrimary), this), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(0);
    texts->addWidget(new DSText(title, DSFont::bodyMedium(), token(&DSColors::textPrimary), this));
    if (subtitle) texts->addWidget(new DSText(*subtitle, DSFont::small(), token(&DSColors::textTertiary), this));
    row->addLayout(texts);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(subtitle ? title + QStringLiteral(", ") + *subtitle : title);
}

void DSActionHint::activate()
{
    if (action_) action_();
}

std::optional<FrameSpec> DSActionHint::frameFor(bool hovered) const
{
    const DSColors c = colors();
    return FrameSpec{hovered ? c.surfaceSecondary() : c.surface(), hovered ? c.outlineBorder() : c.border(), 1, 6, {}};
}

DSActionHintsBar::DSActionHintsBar(const std::vector<ActionHintItem>& hints, QWidget* parent) : DSWidget(parent)
{
    if (hints.empty()) {
        setVisible(false);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        return;
    }
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(8);
    caption_ = new DSText(L10n::format(QStringLiteral("ds.suggestedActions"), {}), DSFont::caption(),
                          token(&DSColors::textSecondary), this);
    box->addWidget(caption_);
    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    for (const ActionHintItem& item : hints) {
        auto* chip = new DSActionHint(item.title, item.icon, item.subtitle, item.action, this);
        chips_.push_back(chip);
        row->addWidget(chip, 0, Qt::AlignVCenter);
    }
    row->addStretch(1);
    box->addLayout(row);
}

QSize DSActionHintsBar::sizeHint() const
{
    if (chips_.empty()) return QSize(0, 0);
    return DSWidget::sizeHint();
}

}  // namespace tc
