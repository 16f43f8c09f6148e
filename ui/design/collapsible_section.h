#pragma once

#include "ui/design/primitives.h"

#include <QObject>

#include <optional>

class QVariantAnimation;

namespace tc {

class DSReveal;
class DSRevealAnimator;

// A Boolean owned by the caller that a component reads and sets (a two-way binding).
class DSBoolBinding : public QObject {
    Q_OBJECT
public:
    explicit DSBoolBinding(bool value = false, QObject* parent = nullptr) : QObject(parent), value_(value) {}
    bool value() const { return value_; }
    // Sets the value; emits valueChanged only on a change.
    void setValue(bool value)
    {
        if (value == value_) return;
        value_ = value;
        emit valueChanged(value_);
    }

signals:
    void valueChanged(bool value);

private:
    bool value_;
};

// A bordered panel with a clickable header (optional symbol, title, optional subtitle, chevron) under
// which the caller's content shows while the bound flag is true. A click on the header flips the flag
// and the content fades in sliding down from the top edge (or out, back up) over 0.25 s; a change of the
// flag from outside shows or hides the content at once. The chevron turns over 0.15 s either way.
class DSCollapsibleSection : public DSWidget {
    Q_OBJECT
public:
    DSCollapsibleSection(DSBoolBinding* isExpanded, const QString& title, const std::optional<QString>& subtitle,
                         const std::optional<QString>& icon, QWidget* content, QWidget* parent = nullptr);

    DSClickable* header() const { return header_; }
    DSSymbol* chevron() const { return chevron_; }
    // True while the divider and the content are shown (a closing content counts until its animation ends).
    bool isContentShown() const;
    void finishAnimations() override;
    // The duration of the content's open/close animation in ms (250 by default; 0 switches at once).
    void setContentAnimationDuration(int ms);
    // The content's open/close animation and its container (for tests).
    QVariantAnimation* contentAnimation() const;
    DSReveal* contentReveal() const { return reveal_; }

protected:
    std::optional<FrameSpec> frameFor(bool hovered) const override;

private:
    void follow(bool expanded);

    DSBoolBinding* binding_;
    DSClickable* header_;
    DSSymbol* chevron_;
    QWidget* divider_;
    QWidget* body_;
    DSReveal* reveal_;
    DSRevealAnimator* contentAnimator_;
    QVariantAnimation* chevronAnimation_;
    bool clicking_ = false;
};

}  // namespace tc
