#include "ui/screens/common/receipt_toast_slot.h"

#include "ui/design/receipt_toast.h"
#include "ui/screens/common/ds_inputs.h"
#include "ui/screens/common/receipt_presenter.h"

#include <QAbstractScrollArea>
#include <QGraphicsOpacityEffect>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>

#include <algorithm>

namespace tc {

namespace {

constexpr int kSlideMs = 300;
constexpr int kMargin = 16;

void animate(QParallelAnimationGroup* group, QWidget* toast, QGraphicsOpacityEffect* effect, QPoint to, double opacity)
{
    auto* move = new QPropertyAnimation(toast, "pos", group);
    move->setDuration(kSlideMs);
    move->setEasingCurve(QEasingCurve::InOutQuad);
    move->setEndValue(to);
    if (effect) {
        auto* fade = new QPropertyAnimation(effect, "opacity", group);
        fade->setDuration(kSlideMs);
        fade->setEasingCurve(QEasingCurve::InOutQuad);
        fade->setEndValue(opacity);
    }
}

}  // namespace

DSReceiptToast* ReceiptToastSlot::toast() const { return toast_; }

void ReceiptToastSlot::sync()
{
    const auto& current = presenter_.current();
    if (current && shown_ == current->id) {
        if (toast_) toast_->setUndoRunning(presenter_.undoing());
        return;
    }
    // Slide and fade the old toast out.
    if (toast_) {
        DSReceiptToast* old = toast_.data();
        toast_ = nullptr;
        auto* group = new QParallelAnimationGroup(old);
        animate(group, old, qobject_cast<QGraphicsOpacityEffect*>(old->graphicsEffect()),
                old->pos() + QPoint(0, old->height() + kMargin), 0.0);
        QObject::connect(group, &QAbstractAnimation::finished, old, &QObject::deleteLater);
        group->start();
    }
    shown_.reset();
    if (!current) return;
    shown_ = current->id;
    ReceiptPresenter* presenter = &presenter_;
    auto* toast = new DSReceiptToast(
        toDSReceipt(*current), [presenter] { presenter->tap(); }, [presenter] { return presenter->now(); }, &page_,
        [presenter] { presenter->undo(); });
    toast->setObjectName(QStringLiteral("receiptToast"));
    auto* effect = new QGraphicsOpacityEffect(toast);
    effect->setOpacity(0);
    toast->setGraphicsEffect(effect);
    toast_ = toast;
    place();
    const QPoint end = toast->pos();
    toast->move(end + QPoint(0, toast->height() + kMargin));
    toast->show();
    toast->raise();
    auto* group = new QParallelAnimationGroup(toast);
    animate(group, toast, effect, end, 1.0);
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void ReceiptToastSlot::place()
{
    if (!toast_) return;
    const QWidget* viewport = page_.viewport();
    const QSize hint = toast_->sizeHint();
    const int w = std::min(hint.width(), std::max(0, viewport->width() - 2 * kMargin));
    const int h = toast_->hasHeightForWidth() ? toast_->heightForWidth(w) : hint.height();
    toast_->setGeometry((viewport->width() - w) / 2, viewport->height() - h - kMargin, w, h);
}

}  // namespace tc
