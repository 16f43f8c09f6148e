#pragma once

#include "ui/design/primitives.h"
#include "ui/design/style/component_styles.h"

#include <optional>

namespace tc {

// A capsule label with an optional symbol in one of six colour variants. Shows its text verbatim.
class DSBadge : public DSWidget {
    Q_OBJECT
public:
    DSBadge(const QString& text, DSBadgeVariant variant, const std::optional<QString>& icon = std::nullopt,
            QWidget* parent = nullptr);

    QString text() const { return text_; }
    DSBadgeVariant variant() const { return variant_; }
    std::optional<QString> icon() const { return icon_; }
    void setText(const QString& text);
    void setVariant(DSBadgeVariant variant);
    // The colours in force for the current appearance.
    BadgeStyle style() const { return badgeStyle(variant_, scheme()); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    DSBadgeVariant variant_;
    std::optional<QString> icon_;
};

// A muted remark with an information symbol, under a figure that is estimated rather than measured.
class DSEstimatedNote : public DSWidget {
    Q_OBJECT
public:
    explicit DSEstimatedNote(const QString& text, QWidget* parent = nullptr);
    DSText* textLabel() const { return text_; }
    DSSymbol* symbol() const { return symbol_; }

private:
    DSSymbol* symbol_;
    DSText* text_;
};

}  // namespace tc
