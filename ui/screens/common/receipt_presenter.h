#pragma once

// The receipt toast's state: which receipt is shown, and its removal 5 s after it was shown unless a newer
// receipt replaced it or a tap already took it away. Timers come from the injected clock. Main thread only.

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

    // Shows `receipt` in place of any shown one and schedules its own removal.
    void show(const ActionReceipt& receipt);
    // The toast was tapped: hides it at once.
    void tap();

signals:
    // Whether and which receipt is shown changed.
    void changed();

private:
    void hideIfCurrent(const QUuid& id);

    Clock& clock_;
    std::optional<ActionReceipt> current_;
    std::vector<quint64> timers_;
};

}  // namespace tc
