#pragma once

#include "ui/design/primitives.h"
#include "ui/design/style/action_models.h"

#include <QDateTime>

#include <functional>

namespace tc {

// The floating card that shows an action's outcome: status symbol, title, summary, what failed and why (when
// something did) and, while undo is possible, the undo label. The whole card is one click target calling `onTap` (nothing without it). It
// starts no timer: the undo label is decided when the toast is built (or refreshed by the screen).
class DSReceiptToast : public DSClickable {
    Q_OBJECT
public:
    using Now = std::function<QDateTime()>;
    DSReceiptToast(const DSReceipt& receipt, std::function<void()> onTap = {}, Now now = {}, QWidget* parent = nullptr);
    DSText* undoLabel() const { return undo_; }  // nullptr when undo is not possible
    DSSymbol* statusSymbol() const { return symbol_; }
    DSText* failureLabel() const { return failure_; }  // nullptr when nothing failed

protected:
    void activate() override;
    std::optional<FrameSpec> frameFor(bool hovered) const override;

private:
    std::function<void()> onTap_;
    DSText* undo_ = nullptr;
    DSText* failure_ = nullptr;
    DSSymbol* symbol_;
};

}  // namespace tc
