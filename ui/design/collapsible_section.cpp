#include "ui/design/collapsible_section.h"

#include "ui/design/reveal.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace tc {
namespace {

// The header lies on the section's own surface fill, so it paints nothing itself (a fill of its own
// would cover the section's border).
class SectionHeader : public DSClickable {
public:
    explicit SectionHeader(QWidget* parent) : DSClickable(parent) {}
};

class Divider : public DSWidget {
public:
    explicit Divider(QWidget* parent) : DSWidget(parent)
    {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), colors().border());
    }
};

}  // namespace

DSCollapsibleSection::DSCollapsibleSection(DSBoolBinding* isExpanded, const QString& title,
                                           const std::optional<QString>& subtitle, const std::optional<QString>& icon,
                                           QWidget* content, QWidget* parent)
    : DSWidget(parent), binding_(isExpanded)
{
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);

    header_ = new SectionHeader(this);
    auto* row = new QHBoxLayout(header_);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(8);
    if (icon) {
        auto* symbol = new DSSymbol(*icon, 14, token(&DSColors::textSecondary), header_);
        symbol->setFrameWidth(20);
        row->addWidget(symbol, 0, Qt::AlignVCenter);
    }
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    texts->addWidget(new DSText(title, DSFont::bodyMedium(), token(&DSColors::textPrimary), header_));
    if (subtitle) texts->addWidget(new DSText(*subtitle, DSFont::caption(), token(&DSColors::textSecondary), header_));
    row->addLayout(texts, 1);
    chevron_ = new DSSymbol(QStringLiteral("chevron.right"), 12, token(&DSColors::textSecondary), header_);
    row->addWidget(chevron_, 0, Qt::AlignVCenter);
    header_->setAccessibleName(subtitle ? title + QStringLiteral(", ") + *subtitle : title);
    box->addWidget(header_);

    divider_ = new Divider(this);
    box->addWidget(divider_);
    body_ = new QWidget(this);
    auto* bodyBox = new QVBoxLayout(body_);
    bodyBox->setContentsMargins(12, 12, 12, 12);
    if (content) bodyBox->addWidget(content);
    reveal_ = new DSReveal(body_, this);
    box->addWidget(reveal_);

    chevronAnimation_ = new QVariantAnimation(this);
    chevronAnimation_->setDuration(150);
    chevronAnimation_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(chevronAnimation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { chevron_->setRotation(v.toDouble()); });

    const bool expanded = binding_ && binding_->value();
    chevron_->setRotation(expanded ? 90 : 0);
    contentAnimator_ = new DSRevealAnimator(250, expanded, this);
    contentAnimator_->setReveal(reveal_);
    divider_->setVisible(expanded);
    // The divider comes and goes with the content (it has no fade or slide of its own).
    connect(contentAnimator_, &DSRevealAnimator::shownChanged, divider_, &QWidget::setVisible);

    connect(header_, &DSClickable::clicked, this, [this] {
        if (!binding_) return;
        clicking_ = true;
        binding_->setValue(!binding_->value());
        clicking_ = false;
    });
    if (binding_) connect(binding_, &DSBoolBinding::valueChanged, this, &DSCollapsibleSection::follow);
    setAccessibleName(title);
}

bool DSCollapsibleSection::isContentShown() const { return !reveal_->isHidden(); }

void DSCollapsibleSection::setContentAnimationDuration(int ms) { contentAnimator_->setDuration(ms); }

QVariantAnimation* DSCollapsibleSection::contentAnimation() const { return contentAnimator_->animation(); }

void DSCollapsibleSection::follow(bool expanded)
{
    chevronAnimation_->stop();
    chevronAnimation_->setStartValue(chevron_->rotation());
    chevronAnimation_->setEndValue(expanded ? 90.0 : 0.0);
    chevronAnimation_->start();
    // Only the header's own click animates the content; a hidden section has nothing to animate.
    contentAnimator_->setOpen(expanded, clicking_ && isVisible());
}

void DSCollapsibleSection::finishAnimations()
{
    DSWidget::finishAnimations();
    chevronAnimation_->stop();
    chevron_->setRotation(binding_ && binding_->value() ? 90 : 0);
    contentAnimator_->finish();
}

std::optional<FrameSpec> DSCollapsibleSection::frameFor(bool) const
{
    const DSColors c = colors();
    return FrameSpec{c.surface(), c.border(), 1, 8, {}};
}

}  // namespace tc
