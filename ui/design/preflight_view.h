#pragma once

#include "ui/design/primitives.h"
#include "ui/design/style/action_models.h"

#include <functional>

class QScrollArea;

namespace tc {

// One affected item: type symbol in a 20-wide column, name on one line, size when known.
class PreflightItemRow : public DSWidget {
    Q_OBJECT
public:
    explicit PreflightItemRow(const DSAffectedItem& item, QWidget* parent = nullptr);
    DSText* sizeLabel() const { return size_; }  // nullptr without a size

private:
    DSText* size_ = nullptr;
};

// The pre-flight confirmation: header with the review prompt and safety badge, description, impact box,
// list of affected items (at most 200 high, scrolling), warnings, and Cancel / Proceed. It performs
// nothing itself: the buttons call the creator's callbacks. Screens show it in a window-modal dialog
// 500 wide with 16 of margin.
class DSPreflightView : public DSWidget {
    Q_OBJECT
public:
    DSPreflightView(const DSActionPreflight& preflight, std::function<void()> onConfirm, std::function<void()> onCancel,
                    QWidget* parent = nullptr);

    DSClickable* cancelButton() const { return cancel_; }
    DSClickable* proceedButton() const { return proceed_; }
    QScrollArea* itemList() const { return list_; }     // nullptr without items
    QWidget* warningsBox() const { return warnings_; }  // nullptr without warnings
    DSText* countLabel() const { return count_; }
    DSText* impactLabel() const { return impact_; }
    int rowCount() const { return rows_; }

protected:
    std::optional<FrameSpec> frameFor(bool hovered) const override;

private:
    DSClickable* cancel_;
    DSClickable* proceed_;
    QScrollArea* list_ = nullptr;
    QWidget* warnings_ = nullptr;
    DSText* count_;
    DSText* impact_;
    int rows_ = 0;
};

}  // namespace tc
