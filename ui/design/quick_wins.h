#pragma once

// The quick-win card and row, and the recommended-action card and row.

#include "ui/design/primitives.h"
#include "ui/design/safety.h"
#include "ui/design/style/action_models.h"

#include <functional>

namespace tc {

// A bordered card for one quick win with a full-width action button tinted by the safety tier. The
// button executes, or for the review tier asks for the pre-flight confirmation.
class DSQuickWinCard : public DSWidget {
    Q_OBJECT
public:
    DSQuickWinCard(const DSQuickWin& quickWin, std::function<void()> onExecute,
                   std::function<void()> onShowPreflight = {}, QWidget* parent = nullptr);
    DSClickable* actionButton() const { return button_; }
    // The potential-savings label, nullptr when the impact does not pass the savings test.
    DSText* savingsLabel() const { return savings_; }
    bool showsChevron() const { return chevron_ != nullptr; }

protected:
    std::optional<FrameSpec> frameFor(bool hovered) const override;

private:
    DSClickable* button_;
    DSText* savings_ = nullptr;
    DSSymbol* chevron_ = nullptr;
};

// A one-line row for one quick win whose text button always executes.
class DSQuickWinCompact : public DSWidget {
    Q_OBJECT
public:
    DSQuickWinCompact(const DSQuickWin& quickWin, std::function<void()> onExecute, QWidget* parent = nullptr);
    DSClickable* actionButton() const { return button_; }
    // Shows another state of the quick win in place (texts, category, tier and the button's route), so hover and
    // focus survive a new evaluation.
    void setQuickWin(const DSQuickWin& quickWin);
    const DSQuickWin& quickWin() const { return quickWin_; }

protected:
    std::optional<FrameSpec> frameFor(bool hovered) const override;

private:
    DSQuickWin quickWin_;
    std::function<void()> onExecute_;
    DSWidget* disc_;
    DSSymbol* mark_;
    DSText* title_;
    DSText* impact_;
    DSSafetyBadge* badge_;
    DSText* actionText_;
    DSClickable* button_;
};

// A full-width card, tinted by the category, that is one button as a whole.
class DSRecommendedAction : public DSClickable {
    Q_OBJECT
public:
    DSRecommendedAction(const DSQuickWin& quickWin, std::function<void()> onExecute,
                        std::function<void()> onShowPreflight = {}, QWidget* parent = nullptr);
    DSText* headerLabel() const { return header_; }

protected:
    void activate() override;
    std::optional<FrameSpec> frameFor(bool hovered) const override;

private:
    DSQuickWin quickWin_;
    std::function<void()> onExecute_;
    std::function<void()> onShowPreflight_;
    DSText* header_;
};

// A bordered one-line row that is one button and always executes.
class DSRecommendedActionCompact : public DSClickable {
    Q_OBJECT
public:
    DSRecommendedActionCompact(const DSQuickWin& quickWin, std::function<void()> onExecute, QWidget* parent = nullptr);

protected:
    void activate() override;
    std::optional<FrameSpec> frameFor(bool hovered) const override;

private:
    std::function<void()> onExecute_;
};

}  // namespace tc
