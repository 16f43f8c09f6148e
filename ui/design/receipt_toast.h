#pragma once

#include "ui/design/button.h"
#include "ui/design/primitives.h"
#include "ui/design/style/action_models.h"

#include <QDateTime>

#include <functional>

namespace tc {

// The floating card that shows an action's outcome: status symbol, title, summary, what failed and why (when
// something did) and, while undo is possible and `onUndo` is given, the Undo button, which calls `onUndo`. The rest
// of the card is one click target calling `onTap` (nothing without it). It starts no timer: the Undo button is
// decided when the toast is built (or refreshed by the screen).
class DSReceiptToast : public DSClickable {
    Q_OBJECT
public:
    using Now = std::function<QDateTime()>;
    DSReceiptToast(const DSReceipt& receipt, std::function<void()> onTap = {}, Now now = {}, QWidget* parent = nullptr,
                   std::function<void()> onUndo = {});
    DSButton* undoButton() const { return undo_; }  // nullptr when undo is not possible
    // While an Undo runs the button shows it is busy and takes no click.
    void setUndoRunning(bool running);
    DSSymbol* statusSymbol() const { return symbol_; }
    DSText* failureLabel() const { return failure_; }  // nullptr when nothing failed

protected:
    void activate() override;
    std::optional<FrameSpec> frameFor(bool hovered) const override;

private:
    std::function<void()> onTap_;
    DSButton* undo_ = nullptr;
    DSText* failure_ = nullptr;
    DSSymbol* symbol_;
};

}  // namespace tc
