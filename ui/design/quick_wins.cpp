#include "ui/design/quick_wins.h"

#include "core/l10n.h"
#include "ui/design/painting.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tc {
namespace {

DSText* singleLine(DSText* text);

// Runs the closure chosen by a tap route.
void route(TapRoute r, const std::function<void()>& execute, const std::function<void()>& preflight)
{
    switch (r) {
    case TapRoute::execute:
        if (execute) execute();
        break;
    case TapRoute::preflight:
        if (preflight) preflight();
        break;
    case TapRoute::nothing: break;
    }
}

// The full quick-win card's action button: tier tint at 0.15 behind the label in the tint.
class TintButton : public DSClickable {
public:
    TintButton(DSSafetyTier tier, std::function<void()> onTap, QWidget* parent)
        : DSClickable(parent), tier_(tier), onTap_(std::move(onTap))
    {}

protected:
    void activate() override
    {
        if (onTap_) onTap_();
    }
    std::optional<FrameSpec> frameFor(bool) const override
    {
        return FrameSpec{withOpacity(quickWinTierTint(tier_, colors()), 0.15), std::nullopt, 0, 6, {}};
    }

private:
    DSSafetyTier tier_;
    std::function<void()> onTap_;
};

// A plain text button (no background) with a token colour.
class TextButton : public DSClickable {
public:
    TextButton(const QString& text, std::function<void()> onTap, QWidget* parent)
        : DSClickable(parent), onTap_(std::move(onTap))
    {
        auto* box = new QHBoxLayout(this);
        box->setContentsMargins(0, 0, 0, 0);
        box->addWidget(singleLine(new DSText(text, DSFont::caption(), token(&DSColors::primary), this)));
        setAccessibleName(text);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void activate() override
    {
        if (onTap_) onTap_();
    }

private:
    std::function<void()> onTap_;
};

DSText* singleLine(DSText* text)
{
    text->setSingleLine();
    return text;
}

QString categoryName(DSQuickWinCategory category)
{
    return L10n::format(quickWinCategoryInfo(category, DSColors()).nameKey, {});
}

}  // namespace

DSQuickWinCard::DSQuickWinCard(const DSQuickWin& qw, std::function<void()> onExecute,
                               std::function<void()> onShowPreflight, QWidget* parent)
    : DSWidget(parent)
{
    enableHover(150);
    const DSQuickWinCategory cat = qw.category;
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(12, 12, 12, 12);
    box->setSpacing(8);

    auto* header = new QHBoxLayout();
    header->setSpacing(8);
    header->addWidget(new DSSymbol(
                          quickWinCategoryInfo(cat, DSColors()).symbol, 14,
                          [cat](const DSColors& c) { return quickWinCategoryInfo(cat, c).tint; }, this),
                      0, Qt::AlignVCenter);
    header->addWidget(new DSText(categoryName(cat), DSFont::caption(), token(&DSColors::textSecondary), this), 0,
                      Qt::AlignVCenter);
    header->addStretch(1);
    header->addWidget(new DSSafetyBadge(qw.safetyTier, false, this), 0, Qt::AlignVCenter);
    box->addLayout(header);

    auto* title = new DSText(qw.title, DSFont::subheadline(), token(&DSColors::textPrimary), this);
    title->setMaxLines(2);
    box->addWidget(title);
    auto* description = new DSText(qw.description, DSFont::small(), token(&DSColors::textTertiary), this);
    description->setMaxLines(2);
    box->addWidget(description);

    auto* impact = new QHBoxLayout();
    impact->setContentsMargins(0, 2, 0, 0);
    impact->setSpacing(4);
    impact->addWidget(
        new DSSymbol(quickWinCategoryInfo(cat, DSColors()).impactSymbol, 11, token(&DSColors::success), this), 0,
        Qt::AlignVCenter);
    impact->addWidget(singleLine(new DSText(qw.impactText, DSFont::monoCaption(), token(&DSColors::success), this)), 0,
                      Qt::AlignVCenter);
    if (showsPotentialSavings(qw.impact)) {
        savings_ = new DSText(L10n::format(QStringLiteral("quickwin.potentialSavings"), {}), DSFont::small(),
                              token(&DSColors::textSecondary), this);
        impact->addWidget(savings_, 0, Qt::AlignVCenter);
    }
    impact->addStretch(1);
    box->addLayout(impact);
    box->addStretch(1);

    const TapRoute r = fullCardTapRoute(qw.safetyTier, bool(onShowPreflight));
    button_ = new TintButton(
        qw.safetyTier, [r, onExecute, onShowPreflight] { route(r, onExecute, onShowPreflight); }, this);
    auto* label = new QHBoxLayout(button_);
    label->setContentsMargins(0, 8, 0, 8);
    label->setSpacing(4);
    label->addStretch(1);
    const DSSafetyTier tier = qw.safetyTier;
    const ColorRole tint = [tier](const DSColors& c) { return quickWinTierTint(tier, c); };
    label->addWidget(new DSText(qw.actionLabel, DSFont::bodyMedium(), tint, button_), 0, Qt::AlignVCenter);
    if (tier == DSSafetyTier::review) {
        chevron_ = new DSSymbol(QStringLiteral("chevron.right"), 10, tint, button_);
        label->addWidget(chevron_, 0, Qt::AlignVCenter);
    }
    label->addStretch(1);
    button_->setAccessibleName(qw.actionLabel);
    box->addWidget(button_);

    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setAccessibleName(categoryName(cat) + QStringLiteral(", ") + qw.title + QStringLiteral(", ") + qw.description +
                      QStringLiteral(", ") + qw.impactText);
}

std::optional<FrameSpec> DSQuickWinCard::frameFor(bool hovered) const
{
    const DSColors c = colors();
    return FrameSpec{hovered ? c.surfaceSecondary() : c.surface(), hovered ? c.outlineBorder() : c.border(), 1, 8, {}};
}

namespace {

// The tinted circle behind a compact row's category symbol.
class CategoryDisc : public DSWidget {
public:
    CategoryDisc(DSQuickWinCategory cat, QWidget* parent) : DSWidget(parent), cat_(cat) { setFixedSize(32, 32); }
    void setCategory(DSQuickWinCategory cat)
    {
        if (cat == cat_) return;
        cat_ = cat;
        update();
    }

protected:
    std::optional<FrameSpec> frameFor(bool) const override
    {
        return FrameSpec{withOpacity(quickWinCategoryInfo(cat_, colors()).tint, 0.15), std::nullopt, 0, -1, {}};
    }

private:
    DSQuickWinCategory cat_;
};

}  // namespace

DSQuickWinCompact::DSQuickWinCompact(const DSQuickWin& qw, std::function<void()> onExecute, QWidget* parent)
    : DSWidget(parent), quickWin_(qw), onExecute_(std::move(onExecute))
{
    enableHover(0);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(12);

    disc_ = new CategoryDisc(qw.category, this);
    mark_ =
        new DSSymbol(quickWinCategoryInfo(qw.category, DSColors()).symbol, 14, token(&DSColors::textPrimary), disc_);
    mark_->setFrameSide(32);
    auto* discBox = new QHBoxLayout(disc_);
    discBox->setContentsMargins(0, 0, 0, 0);
    discBox->addWidget(mark_, 0, Qt::AlignCenter);
    row->addWidget(disc_, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    title_ = new DSText(qw.title, DSFont::bodyMedium(), token(&DSColors::textPrimary), this);
    texts->addWidget(title_);
    auto* impact = new QHBoxLayout();
    impact->setSpacing(8);
    impact_ = singleLine(new DSText(qw.impactText, DSFont::monoCaption(), token(&DSColors::success), this));
    impact->addWidget(impact_, 0, Qt::AlignVCenter);
    badge_ = new DSSafetyBadge(qw.safetyTier, true, this);
    impact->addWidget(badge_, 0, Qt::AlignVCenter);
    impact->addStretch(1);
    texts->addLayout(impact);
    row->addLayout(texts, 1);

    // The route follows the tier shown now.
    button_ = new TextButton(
        qw.actionLabel, [this] { route(compactTapRoute(quickWin_.safetyTier), onExecute_, {}); }, this);
    actionText_ = button_->findChild<DSText*>();
    row->addWidget(button_, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setQuickWin(qw);
}

void DSQuickWinCompact::setQuickWin(const DSQuickWin& qw)
{
    quickWin_ = qw;
    const DSQuickWinCategory cat = qw.category;
    static_cast<CategoryDisc*>(disc_)->setCategory(cat);
    mark_->setSymbolName(quickWinCategoryInfo(cat, DSColors()).symbol);
    mark_->setColorRole([cat](const DSColors& c) { return quickWinCategoryInfo(cat, c).tint; });
    title_->setText(qw.title);
    impact_->setText(qw.impactText);
    badge_->setTier(qw.safetyTier);
    actionText_->setText(qw.actionLabel);
    button_->setAccessibleName(qw.actionLabel);
    setAccessibleName(qw.title + QStringLiteral(", ") + qw.impactText);
}

std::optional<FrameSpec> DSQuickWinCompact::frameFor(bool hovered) const
{
    return FrameSpec{hovered ? colors().surfaceSecondary() : QColor(Qt::transparent), std::nullopt, 0, 6, {}};
}

DSRecommendedAction::DSRecommendedAction(const DSQuickWin& qw, std::function<void()> onExecute,
                                         std::function<void()> onShowPreflight, QWidget* parent)
    : DSClickable(parent), quickWin_(qw), onExecute_(std::move(onExecute)), onShowPreflight_(std::move(onShowPreflight))
{
    enableHover(150);
    const DSQuickWinCategory cat = qw.category;
    const ColorRole accent = [cat](const DSColors& c) { return recommendedAccent(cat, c); };
    setShadowRoom(shadowMargins(ShadowSpec{QColor(Qt::black), 12, 0, 4}));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(shadowRoom() + QMargins(16, 16, 16, 16));
    row->setSpacing(12);

    class Disc : public DSWidget {
    public:
        Disc(DSQuickWinCategory cat, QWidget* parent) : DSWidget(parent), cat_(cat) { setFixedSize(44, 44); }

    protected:
        std::optional<FrameSpec> frameFor(bool) const override
        {
            return FrameSpec{withOpacity(recommendedAccent(cat_, colors()), 0.15), std::nullopt, 0, -1, {}};
        }

    private:
        DSQuickWinCategory cat_;
    };
    auto* disc = new Disc(cat, this);
    auto* discBox = new QHBoxLayout(disc);
    discBox->setContentsMargins(0, 0, 0, 0);
    discBox->addWidget(new DSSymbol(quickWinCategoryInfo(cat, DSColors()).symbol, 20, accent, disc), 0,
                       Qt::AlignCenter);
    row->addWidget(disc, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    auto* header = new QHBoxLayout();
    header->setSpacing(8);
    header_ = new DSText(L10n::format(QStringLiteral("ds.recommended"), {}), DSFont::small(), accent, this);
    header_->setUpperCase(true);
    header->addWidget(header_, 0, Qt::AlignVCenter);
    header->addWidget(new DSSafetyBadge(qw.safetyTier, true, this), 0, Qt::AlignVCenter);
    header->addStretch(1);
    texts->addLayout(header);
    texts->addWidget(new DSText(qw.title, DSFont::subheadline(), token(&DSColors::textPrimary), this));
    auto* description = new DSText(qw.description, DSFont::caption(), token(&DSColors::textSecondary), this);
    description->setMaxLines(1);
    texts->addWidget(description);
    row->addLayout(texts, 1);

    auto* right = new QVBoxLayout();
    right->setSpacing(8);
    auto* impact = new QHBoxLayout();
    impact->setSpacing(4);
    impact->addStretch(1);
    impact->addWidget(new DSSymbol(QStringLiteral("arrow.down.circle.fill"), 12, token(&DSColors::success), this), 0,
                      Qt::AlignVCenter);
    impact->addWidget(singleLine(new DSText(qw.impactText, DSFont::mono(), token(&DSColors::success), this)), 0,
                      Qt::AlignVCenter);
    right->addLayout(impact);
    auto* action = new QHBoxLayout();
    action->setSpacing(4);
    action->addStretch(1);
    action->addWidget(singleLine(new DSText(qw.actionLabel, DSFont::bodyMedium(), token(&DSColors::primary), this)), 0,
                      Qt::AlignVCenter);
    action->addWidget(new DSSymbol(QStringLiteral("chevron.right"), 10, token(&DSColors::primary), this), 0,
                      Qt::AlignVCenter);
    right->addLayout(action);
    row->addLayout(right);

    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setAccessibleName(header_->displayedText() + QStringLiteral(", ") + qw.title + QStringLiteral(", ") +
                      qw.description + QStringLiteral(", ") + qw.impactText + QStringLiteral(", ") + qw.actionLabel);
}

void DSRecommendedAction::activate()
{
    route(fullCardTapRoute(quickWin_.safetyTier, bool(onShowPreflight_)), onExecute_, onShowPreflight_);
}

std::optional<FrameSpec> DSRecommendedAction::frameFor(bool hovered) const
{
    const RecommendedCardStyle s = recommendedCardStyle(quickWin_.category, scheme(), hovered);
    return FrameSpec{s.background, s.border, 1.5, 8, s.shadow};
}

DSRecommendedActionCompact::DSRecommendedActionCompact(const DSQuickWin& qw, std::function<void()> onExecute,
                                                       QWidget* parent)
    : DSClickable(parent), onExecute_(std::move(onExecute))
{
    enableHover(0);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);
    row->addWidget(
        new DSSymbol(quickWinCategoryInfo(qw.category, DSColors()).symbol, 14, token(&DSColors::success), this), 0,
        Qt::AlignVCenter);
    auto* title = new DSText(qw.title, DSFont::bodyMedium(), token(&DSColors::textPrimary), this);
    title->setMaxLines(1);
    row->addWidget(title, 1, Qt::AlignVCenter);
    row->addWidget(singleLine(new DSText(qw.impactText, DSFont::monoCaption(), token(&DSColors::success), this)), 0,
                   Qt::AlignVCenter);
    row->addWidget(new DSSymbol(QStringLiteral("chevron.right"), 10, token(&DSColors::textSecondary), this), 0,
                   Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setAccessibleName(qw.title + QStringLiteral(", ") + qw.impactText);
}

void DSRecommendedActionCompact::activate()
{
    if (onExecute_) onExecute_();
}

std::optional<FrameSpec> DSRecommendedActionCompact::frameFor(bool hovered) const
{
    const DSColors c = colors();
    return FrameSpec{hovered ? c.surfaceSecondary() : c.surface(), withOpacity(c.success(), 0.3), 1, 6, {}};
}

}  // namespace tc
