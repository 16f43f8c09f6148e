#pragma once

#include "ui/design/ds_widget.h"
#include "ui/design/style/component_styles.h"

#include <functional>
#include <optional>

class QTimer;

namespace tc {

// The general push button: six variants, four sizes, hover fill, spinner while loading, half opacity
// while disabled. The title is always the accessible name, also for the icon size where it is not drawn.
class DSButton : public DSClickable {
    Q_OBJECT
public:
    DSButton(const QString& title, const std::optional<QString>& icon, DSButtonVariant variant, DSButtonSize size,
             std::function<void()> action, QWidget* parent = nullptr);

    QString title() const { return title_; }
    DSButtonVariant variant() const { return variant_; }
    DSButtonSize buttonSize() const { return size_; }
    bool isDisabledState() const { return disabled_; }
    bool isLoading() const { return loading_; }
    void setDisabledState(bool disabled);
    void setLoading(bool loading);
    // A new title (also the accessible name); the button resizes to fit it.
    void setTitle(const QString& title);
    // The style in force (hover, disabled and loading included).
    ButtonStyle currentStyle() const;
    // What the title and icon are drawn in now: of the inks at rest and hovered, the one that stands out more
    // from the fill as it is painted now (mid-hover too) over what stands behind the button, in the shade of it
    // that reads there.
    QColor paintedColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void activate() override;
    void paintEvent(QPaintEvent* event) override;

private:
    void syncState();

    QString title_;
    std::optional<QString> icon_;
    DSButtonVariant variant_;
    DSButtonSize size_;
    std::function<void()> action_;
    bool disabled_ = false;
    bool loading_ = false;
    int spinnerPhase_ = 0;
    QTimer* spinnerTimer_;
};

}  // namespace tc
