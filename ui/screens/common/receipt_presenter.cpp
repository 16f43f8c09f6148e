#include "ui/screens/common/receipt_presenter.h"

#include "cleanup/engine/receipt_undo.h"
#include "platform/async_task.h"
#include "platform/clock.h"
#include "platform/off_main.h"

#include <QPointer>

namespace tc {

namespace {

Task<void> runUndo(QPointer<ReceiptPresenter> self, ActionReceipt receipt, QDateTime now,
                   std::function<void(const ActionReceipt&)> done)
{
    ActionReceipt result =
        co_await runOffMain(QoS::userInitiated, [receipt, now] { return undoTrashMoves(receipt, now); });
    if (self) done(result);
}

}  // namespace

ReceiptPresenter::ReceiptPresenter(Clock& clock, QObject* parent) : QObject(parent), clock_(clock) {}

ReceiptPresenter::~ReceiptPresenter()
{
    for (quint64 id : timers_) clock_.cancelScheduled(id);
}

QDateTime ReceiptPresenter::now() const { return clock_.now(); }

void ReceiptPresenter::show(const ActionReceipt& receipt)
{
    current_ = receipt;
    emit changed();
    QPointer<ReceiptPresenter> self(this);
    const QUuid id = receipt.id;
    auto slot = std::make_shared<quint64>(0);
    const quint64 timer = clock_.schedule(kHideDelay, [self, id, slot] {
        if (!self) return;
        std::erase(self->timers_, *slot);
        self->hideIfCurrent(id);
    });
    *slot = timer;
    timers_.push_back(timer);
}

void ReceiptPresenter::tap()
{
    if (!current_) return;
    current_.reset();
    emit changed();
}

void ReceiptPresenter::undo()
{
    if (undoing_ || !current_ || !current_->canUndo(clock_.now())) return;
    undoing_ = true;
    const ActionReceipt receipt = *current_;
    // The receipt's Undo is used up: a second tap while it runs, or on this receipt later, does nothing.
    current_->undoAvailable = false;
    emit changed();
    QPointer<ReceiptPresenter> self(this);
    spawn(runUndo(self, receipt, clock_.now(), [self](const ActionReceipt& result) {
        self->undoing_ = false;
        self->show(result);
        emit self->undone(result);
    }));
}

void ReceiptPresenter::hideIfCurrent(const QUuid& id)
{
    if (current_ && current_->id == id) {
        current_.reset();
        emit changed();
    }
}

}  // namespace tc
