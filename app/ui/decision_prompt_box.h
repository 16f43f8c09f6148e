#pragma once

// The firewall's question as a three-button message box, opened with open() so the event loop keeps running.

#include "network/firewall/filter_decision_center.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace tc {

class MessageBoxDecisionPrompt : public DecisionPrompt {
public:
    // `parent` gives the window the box belongs to (may give null).
    explicit MessageBoxDecisionPrompt(std::function<QWidget*()> parent = nullptr) : parent_(std::move(parent)) {}
    void ask(const DecisionPromptTexts& texts, std::function<void(int button)> done) override;

private:
    std::function<QWidget*()> parent_;
};

}  // namespace tc
