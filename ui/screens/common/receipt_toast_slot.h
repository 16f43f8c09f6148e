#pragma once

// Where a screen shows its receipts: one toast at the bottom centre of the screen's viewport that slides and fades
// in when the presenter shows a receipt and out when it goes (or a newer one replaces it). Main thread only.

#include <QPointer>
#include <QUuid>

#include <optional>

class QAbstractScrollArea;

namespace tc {

class DSReceiptToast;
class ReceiptPresenter;

class ReceiptToastSlot {
public:
    // Both must outlive the slot; the toast is a child of `page`.
    ReceiptToastSlot(ReceiptPresenter& presenter, QAbstractScrollArea& page) : presenter_(presenter), page_(page) {}

    // Follows the presenter: shows its current receipt, or takes the toast away.
    void sync();
    // Puts the toast back in place (after the page changed size).
    void place();
    DSReceiptToast* toast() const;

private:
    ReceiptPresenter& presenter_;
    QAbstractScrollArea& page_;
    QPointer<DSReceiptToast> toast_;
    std::optional<QUuid> shown_;
};

}  // namespace tc
