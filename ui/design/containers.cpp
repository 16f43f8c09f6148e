#include "ui/design/containers.h"

#include "ui/design/painting.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tc {
namespace {

FrameSpec cardFrame(ColorScheme scheme)
{
    const DSColors c(scheme);
    return FrameSpec{c.surface(), c.border(), 1, 8, cardShadow(scheme)};
}

QMargins plus(const QMargins& a, int all) { return a + QMargins(all, all, all, all); }

// The frame of a table: the card frame around the rows, without inset.
class TableFrame : public DSWidget {
public:
    TableFrame(QWidget* content, QWidget* parent) : DSWidget(parent)
    {
        setShadowRoom(shadowMargins(cardShadow(ColorScheme::dark)));
        auto* box = new QVBoxLayout(this);
        box->setSpacing(0);
        box->setContentsMargins(shadowRoom());
        if (content) box->addWidget(content);
    }

protected:
    std::optional<FrameSpec> frameFor(bool) const override { return cardFrame(scheme()); }
};

}  // namespace

DSCard::DSCard(QWidget* content, double padding, QWidget* parent) : DSWidget(parent), content_(content)
{
    setShadowRoom(shadowMargins(cardShadow(ColorScheme::dark)));
    auto* box = new QVBoxLayout(this);
    box->setSpacing(0);
    box->setContentsMargins(plus(shadowRoom(), int(padding)));
    if (content_) box->addWidget(content_);
}

std::optional<FrameSpec> DSCard::frameFor(bool) const { return cardFrame(scheme()); }

DSTable::DSTable(QWidget* content, const std::optional<QString>& title, QWidget* parent) : DSWidget(parent)
{
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(12);
    if (title) {
        title_ = new DSText(*title, DSFont::bodySemibold(), token(&DSColors::textPrimary), this);
        auto* titleRow = new QHBoxLayout();
        const int room = shadowMargins(cardShadow(ColorScheme::dark)).left();
        titleRow->setContentsMargins(16 + room, 0, 16 + room, 0);
        titleRow->addWidget(title_);
        box->addLayout(titleRow);
    }
    frame_ = new TableFrame(content, this);
    box->addWidget(frame_);
}

DSEmptyState::DSEmptyState(const QString& icon, const QString& title, const std::optional<QString>& message,
                           QWidget* parent)
    : DSWidget(parent)
{
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(32, 32, 32, 32);
    box->setSpacing(12);
    symbol_ = new DSSymbol(icon, 32, token(&DSColors::textSecondary), this);
    title_ = new DSText(title, DSFont::bodyMedium(), token(&DSColors::textPrimary), this);
    title_->setTextAlignment(Qt::AlignHCenter);
    box->addWidget(symbol_, 0, Qt::AlignHCenter);
    box->addWidget(title_, 0, Qt::AlignHCenter);
    QString name = title;
    if (message) {
        message_ = new DSText(*message, DSFont::small(), token(&DSColors::textSecondary), this);
        message_->setTextAlignment(Qt::AlignHCenter);
        box->addWidget(message_);
        name += QStringLiteral(", ") + *message;
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setAccessibleName(name);
}

DSSystemBanner::DSSystemBanner(DSBannerLevel level, const QString& title, const QString& subtitle, bool useRedStyling,
                               QWidget* parent)
    : DSWidget(parent), level_(level), useRed_(useRedStyling)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(12);
    symbol_ = new DSSymbol(
        bannerStyle(level, useRedStyling, ColorScheme::light).symbol, 24,
        [level, useRedStyling](const DSColors& c) { return bannerStyle(level, useRedStyling, c.colorScheme()).status; },
        this);
    symbol_->setFrameSide(32);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    texts->addWidget(new DSText(title, DSFont::subheadline(), token(&DSColors::textPrimary), this));
    texts->addWidget(new DSText(subtitle, DSFont::caption(), token(&DSColors::textSecondary), this));
    row->addWidget(symbol_, 0, Qt::AlignVCenter);
    row->addLayout(texts, 1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setAccessibleName(title + QStringLiteral(", ") + subtitle);
}

std::optional<FrameSpec> DSSystemBanner::frameFor(bool) const
{
    const BannerStyle s = style();
    return FrameSpec{withOpacity(s.status, s.fillOpacity), withOpacity(s.status, s.borderOpacity), 1, 8, {}};
}

}  // namespace tc
