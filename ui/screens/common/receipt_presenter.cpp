#include "ui/screens/common/receipt_presenter.h"

#include "platform/clock.h"

#include <QPointer>

namespace tc {

ReceiptPresenter::ReceiptPresenter(Clock& clock, QObject* parent) : QObject(parent), clock_(clock) {}

ReceiptPresenter::~ReceiptPresenter()
{
    for (quint64 id : timers_) clock_.cancelScheduled(id);
}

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

void ReceiptPresenter::hideIfCurrent(const QUuid& id)
{
    if (current_ && current_->id == id) {
        current_.reset();
        emit changed();
    }
}

}  // namespace tc
