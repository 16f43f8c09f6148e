#pragma once

// The plain containers: card, table, empty state and system banner.

#include "ui/design/primitives.h"
#include "ui/design/style/component_styles.h"

#include <optional>

namespace tc {

// The plain card: insets the content by `padding` on the surface colour, in a rounded (8), hairline-
// bordered, softly shadowed frame. The widget keeps room for the shadow around the frame (frameRect()).
class DSCard : public DSWidget {
    Q_OBJECT
public:
    DSCard(QWidget* content, double padding, QWidget* parent = nullptr);
    QWidget* content() const { return content_; }

protected:
    std::optional<FrameSpec> frameFor(bool hovered) const override;

private:
    QWidget* content_;
};

// A titled table frame: an optional title (bodySemibold, 16 pt side inset) above a card frame without
// inset that holds the rows.
class DSTable : public DSWidget {
    Q_OBJECT
public:
    DSTable(QWidget* content, const std::optional<QString>& title = std::nullopt, QWidget* parent = nullptr);
    DSText* titleLabel() const { return title_; }  // nullptr without a title
    QWidget* frame() const { return frame_; }

private:
    DSText* title_ = nullptr;
    QWidget* frame_;
};

// What a list shows when it has nothing: a large symbol, a title and an optional message, centred.
class DSEmptyState : public DSWidget {
    Q_OBJECT
public:
    DSEmptyState(const QString& icon, const QString& title, const std::optional<QString>& message = std::nullopt,
                 QWidget* parent = nullptr);
    DSSymbol* symbol() const { return symbol_; }
    DSText* titleLabel() const { return title_; }
    DSText* messageLabel() const { return message_; }  // nullptr without a message

private:
    DSSymbol* symbol_;
    DSText* title_;
    DSText* message_ = nullptr;
};

// The state banner at the head of a screen.
class DSSystemBanner : public DSWidget {
    Q_OBJECT
public:
    DSSystemBanner(DSBannerLevel level, const QString& title, const QString& subtitle, bool useRedStyling = false,
                   QWidget* parent = nullptr);
    BannerStyle style() const { return bannerStyle(level_, useRed_, scheme()); }
    DSSymbol* symbol() const { return symbol_; }

protected:
    std::optional<FrameSpec> frameFor(bool hovered) const override;

private:
    DSBannerLevel level_;
    bool useRed_;
    DSSymbol* symbol_;
};

}  // namespace tc
