#include "ui/screens/onboarding/how_it_works_blocks.h"

#include "core/l10n.h"
#include "ui/design/primitives.h"
#include "ui/design/style/tokens.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tc::howitworks {

namespace {

// A box of a fill at an opacity, clipped to a rounded rectangle; optionally outlined.
ScreenBox* tintedBox(ColorRole fill, double radius, QWidget* parent, std::optional<ColorRole> border = std::nullopt)
{
    auto* box = new ScreenBox(
        [fill, border, radius](const DSColors& c, bool) {
            std::optional<QColor> outline;
            if (border) outline = (*border)(c);
            return std::optional<FrameSpec>(frame(fill(c), outline, radius));
        },
        parent);
    box->setHoverAnimation(-1);
    return box;
}

// A circle of `side` filled with `fill`, a symbol centred on it.
ScreenBox* symbolDisc(int side, ColorRole fill, const QString& icon, double pointSize, ColorRole color, QWidget* parent)
{
    ScreenBox* disc = tintedBox(std::move(fill), -1, parent);
    disc->setFixedSize(side, side);
    auto* layout = makeRow(0);
    disc->setLayout(layout);
    layout->addWidget(new DSSymbol(icon, pointSize, std::move(color), disc), 0, Qt::AlignCenter);
    return disc;
}

ColorRole fixedAt(const QColor& color, double opacity) { return fixedColor(withOpacity(color, opacity)); }

}  // namespace

// ---- ExpandableSection ----

ExpandableSection::ExpandableSection(const QString& title, const QString& icon, ColorRole iconColor,
                                     std::function<void()> toggle, std::function<QWidget*(QWidget*)> content,
                                     QWidget* parent)
    : ScreenBox([](const DSColors& c, bool) { return std::optional<FrameSpec>(frame(c.surface(), c.border(), 12)); },
                parent),
      makeContent_(std::move(content))
{
    setHoverAnimation(-1);
    box_ = makeColumn(0);
    setLayout(box_);

    header_ = new ScreenBox({}, this);
    header_->setObjectName(QStringLiteral("sectionHeader"));
    header_->setHoverAnimation(-1);
    header_->setCursor(Qt::PointingHandCursor);
    header_->setFocusPolicy(Qt::StrongFocus);
    auto* row = makeRow(12, QMargins(16, 16, 16, 16));
    header_->setLayout(row);
    ColorRole badgeFill = [iconColor](const DSColors& c) { return withOpacity(iconColor(c), 0.15); };
    row->addWidget(symbolDisc(36, badgeFill, icon, 16, iconColor, header_));
    auto* titleText = new DSText(title, DSFont::subheadline(), token(&DSColors::textPrimary), header_);
    titleText->setObjectName(QStringLiteral("sectionTitle"));
    row->addWidget(titleText, 1, Qt::AlignVCenter);
    chevron_ = new DSSymbol(QStringLiteral("chevron.down"), 14, token(&DSColors::textSecondary), header_);
    chevron_->setObjectName(QStringLiteral("sectionChevron"));
    row->addWidget(chevron_);
    header_->setOnClick(std::move(toggle));
    box_->addWidget(header_);
}

void ExpandableSection::setExpanded(bool expanded)
{
    if (expanded == expanded_) return;
    expanded_ = expanded;
    chevron_->setSymbolName(expanded ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"));
    if (expanded) {
        rebuildContent();
    } else if (content_) {
        box_->removeWidget(content_);
        content_->hide();
        content_->deleteLater();
        content_ = nullptr;
    }
}

void ExpandableSection::rebuildContent()
{
    if (!expanded_) return;
    if (content_) {
        box_->removeWidget(content_);
        content_->hide();
        content_->deleteLater();
        content_ = nullptr;
    }
    content_ = new QWidget(this);
    content_->setObjectName(QStringLiteral("sectionContent"));
    auto* padding = makeColumn(0, QMargins(16, 0, 16, 16));
    content_->setLayout(padding);
    if (makeContent_) {
        ++builds_;
        if (QWidget* body = makeContent_(content_)) padding->addWidget(body);
    }
    box_->addWidget(content_);
    content_->show();
}

// ---- The cards and rows ----

QWidget* makePrivacyFeatureCard(const QString& icon, const QString& title, const QString& description, QWidget* parent)
{
    ScreenBox* card = tintedBox(tokenAt(&DSColors::surfaceSecondary, 0.5), 6, parent);
    auto* row = makeRow(12, QMargins(12, 12, 12, 12));
    card->setLayout(row);
    auto* symbol = new DSSymbol(icon, 20, token(&DSColors::success), card);
    symbol->setFrameWidth(28);
    row->addWidget(symbol);
    auto* texts = makeColumn(2);
    texts->addWidget(new DSText(title, DSFont::bodyMedium(), token(&DSColors::textPrimary), card));
    texts->addWidget(new DSText(description, DSFont::small(), token(&DSColors::textSecondary), card));
    row->addLayout(texts, 1);
    return card;
}

QWidget* makeMetricCard(const QString& title, const QString& icon, const QString& source, const QString& formula,
                        const QString& interval, const QString& threshold, QWidget* parent)
{
    ScreenBox* card = tintedBox(tokenAt(&DSColors::surfaceSecondary, 0.3), 6, parent);
    auto* column = makeColumn(12, QMargins(12, 12, 12, 12));
    card->setLayout(column);

    auto* titleRow = makeRow(8);
    titleRow->addWidget(new DSSymbol(icon, 16, token(&DSColors::primary), card));
    auto* titleText = new DSText(title, DSFont::bodyMedium(), token(&DSColors::textPrimary), card);
    titleRow->addWidget(titleText, 1);
    ScreenBox* pill = tintedBox(tokenAt(&DSColors::primary, 0.1), -1, card);
    auto* pillRow = makeRow(0, QMargins(8, 2, 8, 2));
    pill->setLayout(pillRow);
    auto* pillText = new DSText(L10n::format(QStringLiteral("howItWorks.metrics.threshold"), {L10n::arg(threshold)}),
                                DSFont::monoCaption(), token(&DSColors::primary), pill);
    pillText->setObjectName(QStringLiteral("thresholdPill"));
    pillText->setSingleLine();
    pillRow->addWidget(pillText);
    titleRow->addWidget(pill);
    column->addLayout(titleRow);

    auto* facts = makeRow(24);
    const struct {
        const char* key;
        const QString& value;
        const QFont& font;
    } cells[] = {
        {"howItWorks.metrics.source", source, DSFont::monoCaption()},
        {"howItWorks.metrics.formula", formula, DSFont::monoCaption()},
        {"howItWorks.metrics.update", interval, DSFont::caption()},
    };
    for (const auto& cell : cells) {
        auto* fact = makeColumn(2);
        fact->addWidget(new DSText(L10n::string(QString::fromLatin1(cell.key)), DSFont::small(),
                                   token(&DSColors::textSecondary), card));
        fact->addWidget(new DSText(cell.value, cell.font, token(&DSColors::textPrimary), card));
        facts->addLayout(fact);
    }
    facts->addStretch(1);
    column->addLayout(facts);
    return card;
}

QWidget* makeStorageItemRow(const QString& text, const QString& icon, bool isProtected, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = makeRow(8);
    row->setLayout(layout);
    auto* symbol = new DSSymbol(icon, 12, isProtected ? token(&DSColors::error) : token(&DSColors::success), row);
    symbol->setObjectName(QStringLiteral("storageItemSymbol"));
    symbol->setFrameWidth(16);
    layout->addWidget(symbol);
    layout->addWidget(new DSText(text, DSFont::caption(), token(&DSColors::textPrimary), row), 1);
    return row;
}

QWidget* makeBaselineStep(const QString& number, const QString& text, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = makeRow(8);
    row->setLayout(layout);
    ScreenBox* disc = tintedBox(tokenAt(&DSColors::primary, 0.15), -1, row);
    disc->setFixedSize(20, 20);
    auto* discLayout = makeRow(0);
    disc->setLayout(discLayout);
    auto* numberText = new DSText(number, DSFont::monoCaption(), token(&DSColors::primary), disc);
    numberText->setSingleLine();
    discLayout->addWidget(numberText, 0, Qt::AlignCenter);
    layout->addWidget(disc);
    auto* label = new DSText(text, DSFont::caption(), token(&DSColors::textSecondary), row);
    layout->addWidget(label, 1);
    return row;
}

QWidget* makeThresholdBadge(const QString& label, const QString& description, const QColor& color, QWidget* parent)
{
    ScreenBox* badge = tintedBox(fixedAt(color, 0.1), 6, parent);
    badge->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = makeColumn(4, QMargins(12, 12, 12, 12));
    badge->setLayout(column);
    auto* labelText = new DSText(label, DSFont::bodyMedium(), fixedColor(color), badge);
    labelText->setObjectName(QStringLiteral("badgeLabel"));
    labelText->setTextAlignment(Qt::AlignHCenter);
    column->addWidget(labelText);
    auto* desc = new DSText(description, DSFont::small(), token(&DSColors::textSecondary), badge);
    desc->setTextAlignment(Qt::AlignHCenter);
    column->addWidget(desc);
    return badge;
}

QWidget* makeLANFeature(const QString& icon, const QString& text, bool isPositive, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = makeRow(4);
    row->setLayout(layout);
    auto* symbol =
        new DSSymbol(icon, 10, isPositive ? token(&DSColors::success) : token(&DSColors::textSecondary), row);
    symbol->setObjectName(QStringLiteral("lanSymbol"));
    layout->addWidget(symbol);
    layout->addWidget(new DSText(text, DSFont::small(), token(&DSColors::textSecondary), row), 1);
    return row;
}

QHBoxLayout* makeThresholdRowLayout()
{
    auto* layout = new QHBoxLayout;
    layout->setContentsMargins(12, 8, 12, 8);  // the platform's default spacing between the cells
    return layout;
}

QWidget* makeThresholdTableRow(const QString& metric, const QStringList& values, QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("thresholdRow"));
    QHBoxLayout* layout = makeThresholdRowLayout();
    row->setLayout(layout);
    auto* metricText = new DSText(metric, DSFont::caption(), token(&DSColors::textPrimary), row);
    metricText->setFixedWidth(kThresholdMetricWidth);
    layout->addWidget(metricText);
    for (const QString& value : values) {
        auto* cell = new DSText(value, DSFont::monoCaption(), token(&DSColors::textSecondary), row);
        cell->setTextAlignment(Qt::AlignHCenter);
        cell->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        layout->addWidget(cell, 1);
    }
    return row;
}

QWidget* makeProfileFeature(const QString& icon, const QString& title, QWidget* parent)
{
    ScreenBox* card = tintedBox(tokenAt(&DSColors::surfaceSecondary, 0.5), 6, parent);
    auto* row = makeRow(8, QMargins(12, 12, 12, 12));
    card->setLayout(row);
    row->addWidget(new DSSymbol(icon, 14, token(&DSColors::primary), card));
    row->addWidget(new DSText(title, DSFont::caption(), token(&DSColors::textPrimary), card), 1);
    return card;
}

QWidget* makeMessageBubble(const QString& profile, const QString& icon, const QString& message, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = makeRow(12);
    row->setLayout(layout);
    layout->addWidget(symbolDisc(32, tokenAt(&DSColors::primary, 0.15), icon, 14, token(&DSColors::primary), row), 0,
                      Qt::AlignTop);
    ScreenBox* bubble = tintedBox(tokenAt(&DSColors::surfaceSecondary, 0.5), 6, row);
    auto* column = makeColumn(2, QMargins(12, 12, 12, 12));
    bubble->setLayout(column);
    column->addWidget(new DSText(profile, DSFont::small(), token(&DSColors::primary), bubble));
    column->addWidget(new DSText(message, DSFont::caption(), token(&DSColors::textPrimary), bubble));
    layout->addWidget(bubble);
    layout->addStretch(1);
    return row;
}

}  // namespace tc::howitworks
