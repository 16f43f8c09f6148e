#pragma once

#include "ui/design/primitives.h"

#include <QUuid>

#include <functional>
#include <optional>
#include <vector>

namespace tc {

// One suggested action of the hints bar.
struct ActionHintItem {
    QUuid id = QUuid::createUuid();
    QString title;  // localised
    QString icon;   // symbol name
    std::optional<QString> subtitle;
    std::function<void()> action;
};

// One clickable hint chip: symbol, title and optional subtitle; runs its action when clicked.
class DSActionHint : public DSClickable {
    Q_OBJECT
public:
    DSActionHint(const QString& title, const QString& icon, const std::optional<QString>& subtitle,
                 std::function<void()> action, QWidget* parent = nullptr);

protected:
    void activate() override;
    std::optional<FrameSpec> frameFor(bool hovered) const override;

private:
    std::function<void()> action_;
};

// A caption ("ds.suggestedActions") over a row of hint chips; nothing at all when the list is empty.
class DSActionHintsBar : public DSWidget {
    Q_OBJECT
public:
    explicit DSActionHintsBar(const std::vector<ActionHintItem>& hints, QWidget* parent = nullptr);
    const std::vector<DSActionHint*>& chips() const { return chips_; }
    DSText* caption() const { return caption_; }  // nullptr when empty

    QSize sizeHint() const override;

private:
    std::vector<DSActionHint*> chips_;
    DSText* caption_ = nullptr;
};

}  // namespace tc
