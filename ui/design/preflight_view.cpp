#include "ui/design/preflight_view.h"

#include "core/format.h"
#include "core/l10n.h"
#include "ui/design/safety.h"

#include <QHBoxLayout>
#include <QPalette>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace tc {
namespace {

// A full-width plain button: a centred label in a filled, optionally bordered rounded rectangle.
class PanelButton : public DSClickable {
public:
    PanelButton(const QString& text, ColorRole fill, ColorRole textColor, std::optional<ColorRole> border,
                std::function<void()> onTap, QWidget* parent)
        : DSClickable(parent), fill_(std::move(fill)), border_(std::move(border)), onTap_(std::move(onTap))
    {
        auto* box = new QHBoxLayout(this);
        box->setContentsMargins(0, 8, 0, 8);
        box->addStretch(1);
        box->addWidget(new DSText(text, DSFont::bodyMedium(), std::move(textColor), this));
        box->addStretch(1);
        setAccessibleName(text);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void activate() override
    {
        if (onTap_) onTap_();
    }
    std::optional<FrameSpec> frameFor(bool) const override
    {
        const DSColors c = colors();
        FrameSpec f{fill_(c), std::nullopt, 1, 6, {}};
        if (border_) f.border = (*border_)(c);
        return f;
    }

private:
    ColorRole fill_;
    std::optional<ColorRole> border_;
    std::function<void()> onTap_;
};

// The scroll area of the affected items: as high as its rows, at most 200.
class ItemList : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    QSize sizeHint() const override
    {
        const int rows = widget() ? widget()->sizeHint().height() : 0;
        return QSize(QScrollArea::sizeHint().width(), std::min(200, rows));
    }
    QSize minimumSizeHint() const override { return QSize(0, sizeHint().height()); }
};

QVBoxLayout* column(int spacing)
{
    auto* box = new QVBoxLayout();
    box->setSpacing(spacing);
    box->setContentsMargins(0, 0, 0, 0);
    return box;
}

}  // namespace

PreflightItemRow::PreflightItemRow(const DSAffectedItem& item, QWidget* parent) : DSWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(8);
    auto* symbol = new DSSymbol(affectedItemSymbol(item.itemType), 12, token(&DSColors::textSecondary), this);
    symbol->setFrameWidth(20);
    row->addWidget(symbol, 0, Qt::AlignVCenter);
    auto* name = new DSText(item.name, DSFont::caption(), token(&DSColors::textPrimary), this);
    name->setMaxLines(1);
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(name, 1, Qt::AlignVCenter);
    QString spoken = item.name;
    if (item.sizeBytes) {
        const QString text = fmt::byteCount(*item.sizeBytes, fmt::ByteStyle::file);
        size_ = new DSText(text, DSFont::monoCaption(), token(&DSColors::textSecondary), this);
        size_->setSingleLine();
        row->addWidget(size_, 0, Qt::AlignVCenter);
        spoken += QStringLiteral(", ") + text;
    }
    setAccessibleName(spoken);
}

DSPreflightView::DSPreflightView(const DSActionPreflight& pf, std::function<void()> onConfirm,
                                 std::function<void()> onCancel, QWidget* parent)
    : DSWidget(parent)
{
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(16, 16, 16, 16);
    box->setSpacing(16);

    // Header.
    auto* header = new QHBoxLayout();
    header->setSpacing(12);
    auto* disc = new DSBox(tokenAt(&DSColors::warning, 0.15), std::nullopt, -1, this);
    disc->setFixedSize(40, 40);
    auto* discBox = new QHBoxLayout(disc);
    discBox->setContentsMargins(0, 0, 0, 0);
    discBox->addWidget(new DSSymbol(QStringLiteral("eye.fill"), 18, token(&DSColors::warning), disc), 0,
                       Qt::AlignCenter);
    header->addWidget(disc, 0, Qt::AlignVCenter);
    auto* titles = column(2);
    const QString prompt = L10n::format(QStringLiteral("ds.reviewBeforeProceeding"), {});
    titles->addWidget(new DSText(prompt, DSFont::subheadline(), token(&DSColors::textPrimary), this));
    titles->addWidget(new DSText(pf.actionTitle, DSFont::caption(), token(&DSColors::textSecondary), this));
    header->addLayout(titles, 1);
    header->addWidget(new DSSafetyBadge(pf.safetyTier, false, this), 0, Qt::AlignVCenter);
    box->addLayout(header);

    // Description.
    box->addWidget(new DSText(pf.description, DSFont::body(), token(&DSColors::textSecondary), this));

    // Impact box.
    auto* impactBox = new DSBox(token(&DSColors::surface), std::nullopt, 6, this);
    auto* impactRow = new QHBoxLayout(impactBox);
    impactRow->setContentsMargins(12, 12, 12, 12);
    impactRow->setSpacing(16);
    auto* left = column(2);
    left->addWidget(new DSText(L10n::format(QStringLiteral("ds.estimatedImpact"), {}), DSFont::small(),
                               token(&DSColors::textTertiary), impactBox));
    impact_ = new DSText(pf.impactText, DSFont::subheadline(), token(&DSColors::success), impactBox);
    left->addWidget(impact_);
    impactRow->addLayout(left, 1);
    auto* right = column(2);
    right->addWidget(new DSText(L10n::format(QStringLiteral("ds.itemsAffected"), {}), DSFont::small(),
                                token(&DSColors::textTertiary), impactBox),
                     0, Qt::AlignRight);
    count_ = new DSText(L10n::format(QStringLiteral("%lld"), {L10n::Arg(qint64(pf.itemsToProcess.size()))}),
                        DSFont::subheadline(), token(&DSColors::textPrimary), impactBox);
    count_->setSingleLine();
    right->addWidget(count_, 0, Qt::AlignRight);
    impactRow->addLayout(right);
    box->addWidget(impactBox);

    // Affected items.
    if (!pf.itemsToProcess.empty()) {
        auto* section = column(8);
        section->addWidget(new DSText(L10n::format(QStringLiteral("ds.followingItemsAffected"), {}), DSFont::caption(),
                                      token(&DSColors::textSecondary), this));
        auto* rows = new QWidget();
        auto* rowsBox = new QVBoxLayout(rows);
        rowsBox->setContentsMargins(0, 0, 0, 0);
        rowsBox->setSpacing(0);
        for (const DSAffectedItem& item : pf.itemsToProcess) {
            rowsBox->addWidget(new PreflightItemRow(item, rows));
            ++rows_;
        }
        list_ = new ItemList(this);
        list_->setFrameShape(QFrame::NoFrame);
        list_->setWidgetResizable(true);
        list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // A list taller than 200 scrolls with its scroll bar always shown (a fixed viewport width keeps
        // the rows from reaching under the bar); a shorter list shows every row and no bar.
        list_->setVerticalScrollBarPolicy(rows->sizeHint().height() > 200 ? Qt::ScrollBarAlwaysOn
                                                                          : Qt::ScrollBarAlwaysOff);
        // The list shows the panel's own background in both appearances.
        QPalette clear = list_->palette();
        clear.setColor(QPalette::Window, Qt::transparent);
        clear.setColor(QPalette::Base, Qt::transparent);
        list_->setPalette(clear);
        list_->viewport()->setPalette(clear);
        list_->viewport()->setAutoFillBackground(false);
        rows->setPalette(clear);
        rows->setAutoFillBackground(false);
        list_->setWidget(rows);
        list_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        list_->setMaximumHeight(200);
        section->addWidget(list_);
        box->addLayout(section);
    }

    // Warnings.
    if (!pf.warnings.isEmpty()) {
        warnings_ = new DSBox(tokenAt(&DSColors::warning, 0.1), std::nullopt, 6, this);
        auto* lines = new QVBoxLayout(warnings_);
        lines->setContentsMargins(8, 8, 8, 8);
        lines->setSpacing(4);
        for (const QString& w : pf.warnings) {
            auto* line = new QHBoxLayout();
            line->setSpacing(4);
            line->addWidget(
                new DSSymbol(QStringLiteral("exclamationmark.triangle.fill"), 11, token(&DSColors::warning), warnings_),
                0, Qt::AlignVCenter);
            line->addWidget(new DSText(w, DSFont::small(), token(&DSColors::warning), warnings_), 1, Qt::AlignVCenter);
            lines->addLayout(line);
        }
        box->addWidget(warnings_);
    }

    // Buttons.
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(12);
    cancel_ = new PanelButton(L10n::format(QStringLiteral("actions.cancel"), {}), token(&DSColors::surface),
                              token(&DSColors::textPrimary), token(&DSColors::border), std::move(onCancel), this);
    // Its label in the ink that reads on the warning fill (white on yellow did not, in either appearance).
    proceed_ = new PanelButton(
        L10n::format(QStringLiteral("ds.proceed"), {}),
        [](const DSColors& c) { return proceedButtonStyle(c.colorScheme()).fill; },
        [](const DSColors& c) { return proceedButtonStyle(c.colorScheme()).ink; }, std::nullopt, std::move(onConfirm),
        this);
    buttons->addWidget(cancel_, 1);
    buttons->addWidget(proceed_, 1);
    box->addLayout(buttons);

    setAccessibleName(prompt + QStringLiteral(", ") + pf.actionTitle);
}

std::optional<FrameSpec> DSPreflightView::frameFor(bool) const
{
    const DSColors c = colors();
    return FrameSpec{c.background(), c.border(), 1, 12, {}};
}

}  // namespace tc
