#include "ui/design/receipt_toast.h"

#include "core/l10n.h"
#include "ui/design/painting.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tc {

DSReceiptToast::DSReceiptToast(const DSReceipt& receipt, std::function<void()> onTap, Now now, QWidget* parent,
                               std::function<void()> onUndo)
    : DSClickable(parent), onTap_(std::move(onTap))
{
    const ShadowSpec shadow{withOpacity(DSColors::black(), 0.1), 8, 0, 4};
    setShadowRoom(shadowMargins(shadow));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(shadowRoom() + QMargins(12, 12, 12, 12));
    row->setSpacing(8);
    const DSReceiptStatus status = receipt.status;
    symbol_ = new DSSymbol(
        receiptStatusInfo(status, DSColors()).symbol, 14,
        [status](const DSColors& c) { return receiptStatusInfo(status, c).color; }, this);
    row->addWidget(symbol_, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(0);
    texts->addWidget(new DSText(receipt.actionTitle, DSFont::bodyMedium(), token(&DSColors::textPrimary), this));
    texts->addWidget(new DSText(receipt.summaryText, DSFont::small(), token(&DSColors::textSecondary), this));
    QString spoken = receipt.actionTitle + QStringLiteral(", ") + receipt.summaryText;
    if (!receipt.failureText.isEmpty()) {
        failure_ = new DSText(receipt.failureText, DSFont::small(), token(&DSColors::error), this);
        failure_->setObjectName(QStringLiteral("receiptFailure"));
        texts->addWidget(failure_);
        spoken += QStringLiteral(", ") + receipt.failureText;
    }
    row->addLayout(texts, 1);
    const QDateTime current = now ? now() : QDateTime::currentDateTimeUtc();
    if (onUndo && receiptCanUndo(receipt, current)) {
        undo_ = new DSButton(L10n::format(QStringLiteral("ds.undo"), {}), std::nullopt, DSButtonVariant::link,
                             DSButtonSize::sm, std::move(onUndo), this);
        undo_->setObjectName(QStringLiteral("receiptUndo"));
        row->addWidget(undo_, 0, Qt::AlignVCenter);
        spoken += QStringLiteral(", ") + undo_->title();
    }
    setAcceptsClicks(true);
    setAccessibleName(spoken);
}

void DSReceiptToast::setUndoRunning(bool running)
{
    if (!undo_) return;
    undo_->setLoading(running);
    undo_->setDisabledState(running);
}

void DSReceiptToast::activate()
{
    if (onTap_) onTap_();
}

std::optional<FrameSpec> DSReceiptToast::frameFor(bool) const
{
    const DSColors c = colors();
    return FrameSpec{c.surface(), c.border(), 1, 8, ShadowSpec{withOpacity(DSColors::black(), 0.1), 8, 0, 4}};
}

}  // namespace tc
