#include "ui/design/profile_chip.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tc {

DSProfileChip::DSProfileChip(const std::optional<QString>& domain, DSProfileChipSource* source, QWidget* parent)
    : DSClickable(parent), domain_(domain), source_(source)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(6);
    symbol_ = new DSSymbol(QString(), 11, token(&DSColors::primary), this);
    auto* symbolBox = new QVBoxLayout();
    symbolBox->setContentsMargins(0, 1, 0, 0);
    symbolBox->addWidget(symbol_);
    symbolBox->addStretch(1);
    row->addLayout(symbolBox);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(1);
    name_ = new DSText(QString(), DSFont::small(), token(&DSColors::textSecondary), this);
    evaluation_ = new DSText(QString(), DSFont::small(), token(&DSColors::textTertiary), this);
    texts->addWidget(name_);
    texts->addWidget(evaluation_);
    row->addLayout(texts, 1);
    if (source_) connect(source_, &DSProfileChipSource::changed, this, &DSProfileChip::rebuild);
    rebuild();
}

void DSProfileChip::rebuild()
{
    std::optional<QString> evaluation;
    if (domain_ && source_) evaluation = source_->evaluation(*domain_);
    texts_ = profileChipTexts(source_ ? source_->profileDisplayName() : QString(), evaluation);
    symbol_->setSymbolName(source_ ? source_->profileIcon() : QString());
    name_->setText(texts_.nameLine);
    evaluation_->setText(texts_.evaluationLine.value_or(QString()));
    evaluation_->setVisible(texts_.evaluationLine.has_value());
    setToolTip(texts_.tooltip);
    setAccessibleName(texts_.accessibleName);
    setAccessibleDescription(texts_.tooltip);
    updateGeometry();
    update();
}

void DSProfileChip::activate() { DSNavigation::shared().requestSelection(QStringLiteral("profiles")); }

std::optional<FrameSpec> DSProfileChip::frameFor(bool) const
{
    return FrameSpec{withOpacity(colors().primary(), 0.08), std::nullopt, 0, 4, {}};
}

}  // namespace tc
