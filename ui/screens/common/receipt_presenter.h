#pragma once

// The receipt toast's state: which receipt is shown, and its removal 5 s after it was shown unless a newer
// receipt replaced it or a tap already took it away; and the receipt's Undo, which puts back what its action moved
// to the Trash (undoTrashMoves(), off the main thread) and then shows the Undo's own receipt, naming what came back
// and what could not. Timers come from the injected clock. Main thread only.

#include "cleanup/model/action_receipt.h"

#include <QObject>

#include <chrono>
#include <optional>

namespace tc {

class Clock;

class ReceiptPresenter : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kHideDelay{5000};

    // `clock` must outlive the presenter.
    explicit ReceiptPresenter(Clock& clock, QObject* parent = nullptr);
    ~ReceiptPresenter() override;

    const std::optional<ActionReceipt>& current() const { return current_; }
    // The injected clock's now: what the toast judges the Undo's deadline by.
    QDateTime now() const;

    // Shows `receipt` in place of any shown one and schedules its own removal.
    void show(const ActionReceipt& receipt);
    // The toast was tapped: hides it at once.
    void tap();
    // The toast's Undo: when the shown receipt can still be undone (canUndo() at the clock's now), puts back what
    // it moved to the Trash and shows what came back. Does nothing while an Undo runs or when nothing can be undone.
    void undo();
    // An Undo is running.
    bool undoing() const { return undoing_; }

signals:
    // Whether and which receipt is shown changed.
    void changed();
    // An Undo ended; `result` is its receipt (its processed items are those put back, by their original paths).
    void undone(const ActionReceipt& result);

private:
    void hideIfCurrent(const QUuid& id);

    Clock& clock_;
    std::optional<ActionReceipt> current_;
    bool undoing_ = false;
    std::vector<quint64> timers_;
};

}  // namespace tc
